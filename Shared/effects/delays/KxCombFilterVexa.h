// A stereo feedback comb filter tuned by a frequency in hertz: a delay line one period
// long whose output is fed back through a soft clipper. A plain class, no effect: its
// owner sets the rate and tick length, the frequency and the feedback, resets it, clocks
// it once per control tick and runs its blocks. Tuning glides over 22 ms and is then
// smoothed per sample. All of it runs on the owner's audio thread.
#pragma once

#include "KxArray.h"

#include <cstdint>

class KxCombFilterVexa {
public:
    static constexpr std::uint32_t kInitialRingLength = 23520;

    // [main thread] Allocates both rings.
    KxCombFilterVexa();

    // [owner's thread] Glide length (22 ms of ticks) and smoothing (one tick) follow the
    // rate and the tick length in samples.
    void setSampleRate(float rate, float tickLength);
    // [owner's thread] 0: frequency in Hz (below 1 ignored); 1: feedback 0..1. A frequency
    // whose period exceeds the rings grows them, which allocates.
    void setParameter(int index, float value);
    // [owner's thread] Write index a little way in, the slots before it cleared, and the
    // glides and smoothing landed on their targets.
    void reset();
    // [audio thread] Once per control tick: glide step, then the per-sample steps.
    void clock();
    // Nothing depends on the rate beyond what setSampleRate sets.
    void onSRATEChange();
    // [audio thread] In place; the output is the delayed signal only. No allocation.
    void blockprocess(float* left, float* right, int n);

    float sampleRate = 44100.0f;
    float glideTicks = 30.31875f;   // 22 ms at 44.1 kHz in ticks of 32 samples
    float smoothingFactor = 0.03125f;
    float glideValue = 0.0f;
    float glideStep = 0.0f;
    float targetDelay = 0.0f;
    float glideTicksLeft = 0.0f;
    float smoothedDelay = 0.0f;
    float smoothedDelayStep = 0.0f;
    float smoothedFeedback = 0.0f;
    float feedbackStep = 0.0f;
    float feedbackTarget = 0.0f;
    std::uint32_t writeIndex = 0;
    std::uint32_t ringLength = kInitialRingLength;
    KxArray<float> leftRing;
    KxArray<float> rightRing;
};
