// The wet level that every buffer effect ramps once per control tick, and the
// equal-power dry/wet gains that the loop effects, Reverse and Stretch sweep
// across each control tick from it. One implementation serves all of them.
#pragma once

// True when a ramp step is small enough to land on its target at once:
// strictly inside (low, high).
inline bool kxInSnapWindow(float step, float low, float high) { return step > low && step < high; }

// Gains of one sweep: call advance() before each sample, then read wet and dry.
// After the last sample of a sweep the gains stop one increment short of its end
// values, where the next sweep starts.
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

struct KxWetRamp {
    float current = 0.0f;  // ramped wet level
    float step = 0.0f;     // per-sample increment

    // The sweep of the tick in progress: its gains where the last call left them,
    // and the frames of the tick still to come.
    KxEqualPowerGains gains;
    int sweepLeft = 0;

    // [audio thread] Once per control tick: step = (target - current) x tickRecip,
    // snapping onto the target inside the window (low, high). The next call opens
    // the new tick's sweep.
    void clock(float target, float tickRecip, float low, float high);
    bool silent() const { return current == 0.0f && step == 0.0f; }

    // [audio thread] Before a call of `frames` samples. The first call of a tick lays
    // the sweep out over the whole tick (tickFrames samples, or the call when it is
    // longer): the level moves to where the tick ends (limited to 0..1) and `gains`
    // interpolate from the tick's start level to its end level in tickFrames + 1
    // equal steps. Later calls of the same tick continue from where the previous call
    // left `gains`, so a tick that reaches the effect in pieces sounds as one that
    // comes whole. True for the call that opens a tick.
    bool sweep(int frames, int tickFrames);
};

// [audio thread] Multiplies a stereo block by the dry gain of each sample position,
// for effects that scale the dry signal in a pass of its own; `gains.dry` moves on
// across the block, the wet gain stays for the wet pass that follows (which then
// calls advanceWet per sample).
void kxApplyDryGain(KxEqualPowerGains& gains, float* left, float* right, int frames);
