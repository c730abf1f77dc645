// The wet level that every buffer effect ramps once per control tick, and the
// equal-power dry/wet gains that the loop effects, Reverse and Stretch sweep
// across each block from it. One implementation serves all of them.
#pragma once

// True when a ramp step is small enough to land on its target at once:
// strictly inside (low, high).
inline bool kxInSnapWindow(float step, float low, float high) { return step > low && step < high; }

struct KxWetRamp {
    float current = 0.0f;  // ramped wet level
    float step = 0.0f;     // per-sample increment

    // [audio thread] Once per control tick: step = (target - current) x tickRecip,
    // snapping onto the target inside the window (low, high).
    void clock(float target, float tickRecip, float low, float high);
    bool silent() const { return current == 0.0f && step == 0.0f; }
};

// Gains of one block: call advance() before each sample, then read wet and dry.
// After the last sample of a block the gains stop one increment short of the
// block's end values, where the next block starts.
struct KxEqualPowerGains {
    float wet = 0.0f;
    float dry = 1.0f;
    float wetIncrement = 0.0f;
    float dryIncrement = 0.0f;

    void advance() {
        wet += wetIncrement;
        dry += dryIncrement;
    }
    void advanceWet() { wet += wetIncrement; }
};

// [audio thread] Moves the ramp across a block of `frames` samples (the level is
// limited to 0..1) and returns the equal-power gains that interpolate from the
// block's start level to its end level in frames + 1 equal steps.
KxEqualPowerGains kxEqualPowerBlock(KxWetRamp& ramp, int frames);

// [audio thread] Multiplies a stereo block by the dry gain of each sample position,
// for effects that scale the dry signal in a pass of its own; `gains` stays as it
// was, for the wet pass that follows (which then calls advanceWet per sample).
void kxApplyDryGain(const KxEqualPowerGains& gains, float* left, float* right, int frames);
