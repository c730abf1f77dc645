// The Tonal-Delay lane's effect: a short stereo feedback delay whose length is
// the period of a note (MIDI 0..126), so the echoes ring at that pitch. A new
// note re-aims the read speed once per tick instead of jumping, bending the
// pitch of the tail; the feedback path carries a high-pass tone control per
// channel, width swaps the channels' echoes, and the output is soft-clipped.
#pragma once

#include "KxArray.h"
#include "KxEffect.h"
#include "KxRamp.h"
#include "KxRest.h"
#include "KxSystemInfo.h"

#include <cmath>

class KxBsmallfilter;

class KxTonalDelay : public KxEffect {
public:
    static constexpr int kLineLength = 21576;
    static constexpr int kNotes = 127;

    // [main thread] Allocates the lines and filters; registers for tempo news.
    KxTonalDelay(int id, KxSystemInfo& info);
    ~KxTonalDelay() override;

    // [main thread]
    void onSRATEChange() override;
    // [audio thread] no allocation
    void blockprocess(float* left, float* right, int frames) override;
    // [any thread] 0 Delay (note), 1 Feedback, 2 Width, 3 Cutoff, 4 Level (dry)
    void setParameter(unsigned index, float value) override;
    // [main thread] attribute −1: gliding (1) or jumping (0) read head
    void setAttribute(int attribute, int value) override;
    // [main thread] clears lines, filters and ramps; keeps the heads
    void reset() override;
    // [audio thread] ramps; re-aims the read speed toward the target delay
    void clock() override;
    // [main thread] empty lines, read head at 0, write head the target delay ahead
    bool prepare() override;
    bool needsClock() const override;
    // [audio thread] linear wet target in the wet-gain field
    void setdrywet(float amount) override;
    // [audio thread] True when the engine's tick with no wet level and the dry level
    // `dry` (setParameter(4, dry), clock(), setdrywet(0)) would change nothing: the
    // ramps and the read head's speed would stay as they are.
    bool atRest(float dry) const {
        return kxSameBits(values[4].load(), dry) && kxSameBits(dryTarget.load(), boundedValue(4, dry)) &&
               kxIsPositiveZero(wetGain.load()) && kxramp::holds(wetLevel, wetGain.load(), wetStep, systemInfo->tickRecip) &&
               kxramp::holds(dryLevel, dryTarget.load(), dryStep, systemInfo->tickRecip) && readHeadHolds();
    }
    // [audio thread] Given atRest(dry): true when processing audio keeps it so, that is
    // when a block returns at once and the heads stay where they are.
    bool staysAtRest() const { return rampsIdle(); }
    // No wet level, the dry level at 1 and neither moving: a block passes the input.
    bool rampsIdle() const { return wetLevel == 0.0f && wetStep == 0.0f && dryLevel == 1.0f && dryStep == 0.0f; }
    // [main thread] note name for Delay, "%3.2f %" for 1..3
    void getParameterValueString(unsigned index, float value, char* out) override;
    float getNumSteps(unsigned index, int) const override;

    // Delay in whole samples for note k at the context's rate, kept two cells
    // inside the line.
    int delayForNote(int note) const;

    float wetLevel = 0.0f;
    float wetStep = 0.0f;
    float dryLevel = 0.0f;
    float dryStep = 0.0f;
    int lineLength = kLineLength;
    // A new Delay note re-aims the read head where it arrives, on whichever thread
    // sets it; these and the other derived values are shared with the audio thread.
    KxShared<int> targetDelay = 0;
    KxShared<int> writeIndex = 0;
    KxShared<int> gliding = 1;
    KxShared<float> width = 0.0f;
    KxShared<float> oneMinusWidth = 1.0f;
    KxShared<float> feedback = 0.5f;
    KxShared<float> readPosition = 0.0f;
    KxShared<float> readSpeed = 1.0f;
    KxShared<float> dryTarget = 1.0f;
    KxArray<float> leftLine;
    KxArray<float> rightLine;
    KxBsmallfilter* leftFilter = nullptr;
    KxBsmallfilter* rightFilter = nullptr;

private:
    // Samples from the read head back to the write head, within the line.
    int lineDistance() const {
        const float distance = static_cast<float>(writeIndex) - readPosition;
        int d = std::isfinite(distance) ? static_cast<int>(distance) : 0;
        for (int n = 0; d < 0 && n < 4; ++n) d += lineLength;
        return d;
    }
    // The read speed that brings the head to the target delay within a tick.
    float readSpeedFor(int d) const {
        const KxSystemInfo& info = *systemInfo;
        const int tick = info.tickLengthInt;
        float speed = static_cast<float>(d + tick) / static_cast<float>(targetDelay + tick);
        // growing by more than a tick: slower still
        if (static_cast<float>(targetDelay - d) > info.tickLength) speed *= speed;
        return speed;
    }
    // clock() would leave the read speed as it is.
    bool readHeadHolds() const {
        const int d = lineDistance();
        return d == targetDelay || kxSameBits(readSpeed.load(), readSpeedFor(d));
    }
    bool ready() const;
    void clearLines();
};
