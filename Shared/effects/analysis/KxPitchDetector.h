// analysis/: pitch detectors, windows, note names.
//
// Finds the dominant note of a monophonic signal with 64 resonant state-variable
// filters tuned a semitone apart: each band's band-pass output drives a peak
// follower, and every 32 samples the smoothed peaks are compared; the strongest band
// becomes the detected note when it clearly beats the band of the note held so far.
// The result is a note number (currentNote). Nothing is allocated after construction.
#pragma once

#include "KxFilterTables.h"

class KxSystemInfo;

// The detector's frequency and damping grids: the direct filter's tuning grids, read
// in the same layout (cell 11 r + b; the end cell 121 is zero in both).
inline const KxFilterGrid& sftable146table = s121FILTER1;
inline const KxFilterGrid& sftable183table = s121FILTER2;

class KxPitchDetector {
public:
    static constexpr int kBands = 64;
    static constexpr int kDecisionInterval = 32;
    // Decisions that must pass after a change (or a reset) before the next one.
    static constexpr int kHoldDecisions = 61;

    // [main thread] Builds the bank for the notes baseNote .. baseNote + 63; baseNote is
    // held to -36 .. 94, the notes the context's frequency table covers.
    KxPitchDetector(KxSystemInfo& context, int baseNote);

    // [any thread] Clears every per-band quantity and restores the default resonance,
    // release and threshold without recomputing: calcinit and setParameter(0 and 1)
    // must follow before analyse gives results.
    void init();
    // [any thread] Band frequencies and grid positions, at the rate kept at construction.
    void calcinit(KxSystemInfo& context);
    // [any thread] 0 resonance, 1 release, 2 threshold, 3 level decay; values 0..1 (the
    // indices they derive are held inside the grids, NaN counts as 0). Others are ignored.
    void setParameter(int index, float value);
    // [any thread] Starts a new decision history; the filters keep ringing.
    void reset();
    // [any thread] No allocation, no lock. Nothing happens for count < 1.
    void analyse(const float* samples, int count);

    int currentNote = 0;
    int tickCounter = 0;
    int ticksSinceChange = 0;
    float levelDecay = 0.0f;
    float currentLevel = 0.0f;
    int baseNote = 0;
    // 2 picks the strongest band; 0 the lowest and 1 the highest band above the
    // threshold, whose level then stands for the note of the strongest band.
    int selectMode = 2;
    float samplesPerMs = 0.0f;
    float sampleRate = 0.0f;
    float releaseMs = 109.5f;
    float releaseParameter = 0.05f;
    float resonance = 0.9964f;
    float gridRow = 0.0f;
    float gridRowWeight = 0.0f;
    float threshold = 1.0f;
    const KxFilterGrid& frequencyGrid = sftable146table;
    const KxFilterGrid& dampingGrid = sftable183table;

    alignas(16) float bandLevel[kBands] = {};
    alignas(16) float bandFrequency[kBands] = {};
    alignas(16) float gridBand[kBands] = {};
    alignas(16) float gridWeight[kBands] = {};
    alignas(16) float frequencyCoefficient[kBands] = {};
    alignas(16) float dampingCoefficient[kBands] = {};
    alignas(16) float bandPass[kBands] = {};
    alignas(16) float lowPass[kBands] = {};
    alignas(16) float highPass[kBands] = {};
    alignas(16) float peak[kBands] = {};
    alignas(16) float peakStep[kBands] = {};
    alignas(16) float releaseRate[kBands] = {};
    alignas(16) float bandNote[kBands] = {};

private:
    void setReleaseRates();
    void decide();
    // The grid corners and weights of each band, kept so that the resonance update
    // runs as 64-wide loops.
    alignas(16) int corner_[kBands] = {};
    alignas(16) float weights_[4][kBands] = {};
};
