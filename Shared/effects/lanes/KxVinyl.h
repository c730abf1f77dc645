// The first engine of the Vinyl lane, a tempo-synchronised pitch wobble as of a
// warped record: the input runs through a short delay line whose delay time a
// shaped sine sweeps once per tempo division; the gate only restarts the sweep.
#pragma once

#include "KxArray.h"
#include "KxEffect.h"
#include "KxRest.h"
#include "KxWetRamp.h"

#include <cstdint>

// A value that moves to a new target in a straight line over a number of
// control ticks, landing on the target exactly.
struct KxTickGlide {
    float lastTarget = 0.0f;
    float step = 0.0f;
    float value = 0.0f;
    float ticksLeft = 0.0f;
};

class KxVinyl : public KxEffect {
public:
    enum Parameter : unsigned { kSpeed, kSize, kSlope, kGate, kParameterCount };

    // [main thread] Allocates its delay lines and registers for tempo news.
    KxVinyl(int id, KxSystemInfo& info, KxPowerSyncList* syncLists);
    ~KxVinyl() override;

    void onBPMChange() override;                                  // [audio thread]
    void onSRATEChange() override;                                // [main thread] may allocate
    void blockprocess(float* left, float* right, int frames) override;  // [audio thread]
    void setParameter(unsigned index, float value) override;      // [any thread]; the gate: audio thread
    void clock() override;                                        // [audio thread]
    bool needsClock() const override;
    void setdrywet(float amount) override;                        // [audio thread]
    // [audio thread] True when the engine's tick for a closed gate and no wet level
    // (setParameter(kGate, 0), clock(), setdrywet(0)) would change nothing.
    bool atRest() const {
        return kxIsPositiveZero(values[kGate].load()) && gateState == -1.0f && wet.current == 0.0f &&
               wet.step == 0.0f && kxIsPositiveZero(wetGain.load());
    }
    // [audio thread] Given atRest(): true when processing audio keeps it so, as it
    // always does: a block moves neither the gate nor a wet ramp whose step is 0.
    bool staysAtRest() const { return true; }
    using KxEffect::getParameterValueString;
    void getParameterValueString(unsigned index, float value, char* out) override;

    KxTickGlide sizeGlide;
    KxTickGlide slopeGlide;
    KxWetRamp wet;
    // Derived where a value arrives, on whichever thread sets it.
    KxShared<float> rate = 0.0f;               // sweep cycles per second
    float gateState = 0.0f;          // -1 closed, or the last gate value of at least 0.9
    float phase = 0.0f;              // 0..1
    KxShared<float> slopeTarget = 0.0f;        // exponent 3.5 v + 0.5
    float slopeFollow = 0.0f, slopeFollowStep = 0.0f;
    float sizeScale = 0.0f;          // 0.175 x sample rate
    KxShared<float> sizeTarget = 0.0f;         // largest delay in samples
    float sizeFollow = 0.0f, sizeFollowStep = 0.0f;
    float delayedLeft = 0.0f, delayedRight = 0.0f;
    uint32_t writePosition = 0;
    int32_t delayLength = 0;         // N
    KxArray<float> lineLeft, lineRight;

private:
    void takeSpeed(float v);
};
