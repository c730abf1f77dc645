// The Delay lane's effect: a tempo-synchronised stereo echo (sixteen note
// values from 3/128 beat to 4 beats) with soft saturation inside the feedback
// loop, cross-feed between the channels and a right-channel offset of up to
// 64 samples. Time changes glide over 32 ms, bending the pitch of the tail.
#pragma once

#include "KxArray.h"
#include "KxEffect.h"
#include "KxRamp.h"
#include "KxRest.h"
#include "KxSystemInfo.h"

class KxLevelDelay : public KxEffect {
public:
    // [main thread] Allocates both lines; registers for tempo changes.
    KxLevelDelay(int id, KxSystemInfo& info, KxPowerSyncList* syncLists);
    ~KxLevelDelay() override;

    // [audio thread] Line length follows the tempo; a longer line is allocated
    // anew (empty), a shorter one keeps its storage. The delays then glide.
    void onBPMChange() override;
    // [main thread] as onBPMChange, but the delays jump to their new lengths
    void onSRATEChange() override;
    // [audio thread] no allocation
    void blockprocess(float* left, float* right, int frames) override;
    // [any thread] 0 Time, 1 diffusion, 2 feedback, 3 width, 4 dry level
    void setParameter(unsigned index, float value) override;
    // [audio thread] delay glides and ramps, wet and dry ramps
    void clock() override;
    bool needsClock() const override;
    // [audio thread] linear wet target
    void setdrywet(float amount) override;
    // [audio thread] True when the engine's tick with no wet level and the dry level
    // `dry` (setParameter(4, dry), clock(), setdrywet(0)) would change nothing.
    bool atRest(float dry) const {
        const float r = systemInfo->tickRecip;
        return kxIsPositiveZero(wetTarget) && kxramp::holds(wetLevel, wetTarget, wetStep, r) &&
               kxSameBits(values[4].load(), dry) && kxSameBits(raw[4].load(), boundedValue(4, dry)) &&
               kxramp::holds(dryLevel, raw[4].load(), dryStep, r) && tapRests(leftTap, r) && tapRests(rightTap, r);
    }
    // [audio thread] Given atRest(dry): true when processing audio keeps it so, that is
    // when a block only empties the echo memory and moves neither a ramp nor a tap.
    bool staysAtRest() const { return rampsIdle(); }
    // No wet level, the dry level at 1 and neither moving: the lane is off.
    bool rampsIdle() const { return wetLevel <= 0.0f && wetStep <= 0.0f && dryLevel == 1.0f && dryStep == 0.0f; }
    // [main thread] "todo" for every index
    void getParameterValueString(unsigned index, float value, char* out) override;

    // One delay time: its target, the 32 ms glide toward it, and the
    // per-sample ramp that follows the glide.
    struct Tap {
        KxShared<float> target = 0.0f;  // set where Time or width arrives
        float glideCurrent = 0.0f;
        float glideStep = 0.0f;
        float lastTarget = 0.0f;
        float counter = 0.0f;
        float smoothed = 0.0f;
        float smoothStep = 0.0f;
    };
    // A tap whose glide has landed on its target and whose smoothing would keep its
    // level and step.
    static bool tapRests(const Tap& tap, float r) {
        const float target = tap.target.load();
        return target == tap.lastTarget && tap.glideCurrent == tap.lastTarget &&
               kxramp::holds(tap.smoothed, tap.glideCurrent, tap.smoothStep, r);
    }

    static constexpr int kDivisorCount = 16;

    // Time, diffusion, feedback, width within 0..1, then the dry target, and what is
    // derived from them: written on whichever thread sets a parameter.
    KxShared<float> raw[5] = {0.0f, 0.2699f, 0.1499f, 0.7198f, 1.0f};
    float wetTarget = 0.0f;
    KxShared<float> oneMinusTime = 1.0f;
    KxShared<float> timeSteps = 15.0f;          // (1 − time) × 15
    KxShared<float> timeStepsRounded = 15.5f;   // (1 − time) × 15 + 0.5
    float divisors[kDivisorCount];
    int divisorCount = kDivisorCount;
    KxShared<float> divisor = 0.25f;
    Tap leftTap;
    KxShared<float> feedback = 0.0f;
    KxShared<float> diffusion = 0.0f;
    KxShared<float> time09 = 0.0f;              // 0.9 × time
    KxShared<float> oneMinusTime09 = 1.0f;      // 1 − 0.9 × time
    KxShared<float> widthOffset = 0.0f;
    Tap rightTap;
    float rightOutput = 0.0f;         // last value read from the right line
    int writeIndex = 0;
    int lineLength = 0;
    KxArray<float> lineA;             // the right channel's line
    float leftOutput = 0.0f;          // last value read from the left line
    KxArray<float> lineB;             // the left channel's line
    float wetLevel = 0.0f;
    float wetStep = 0.0f;
    float dryLevel = 0.0f;
    float dryStep = 0.0f;

private:
    void updateRightTarget();
};
