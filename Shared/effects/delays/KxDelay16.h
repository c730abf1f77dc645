// A stereo feedback delay of the library whose left and right times are whole
// sixteenth notes, 1 to 16, with a soft saturation in each feedback path. The mix and
// both times are smoothed per sample, advanced together as one four-float vector.
#pragma once

#include "KxArray.h"
#include "KxEffect.h"

#include <cstdint>

class KxDelay16 : public KxEffect {
public:
    // Lanes of the current and step vectors.
    enum Lane { kMix = 0, kLeftTime = 1, kRightTime = 2, kWork = 3 };

    // [main thread] Allocates both rings (four beats and four samples); registers them
    // for memory reset and the effect with the tempo listeners.
    KxDelay16(int id, KxSystemInfo& info, KxPowerSyncList* syncLists);
    ~KxDelay16() override;

    // [audio thread] May allocate: a ring shorter than four beats at the new tempo is
    // replaced by a zeroed one. Both times follow the tempo.
    void onBPMChange() override;
    void onSRATEChange() override;                                       // [main thread]
    void blockprocess(float* left, float* right, int frames) override;  // [audio thread] no allocation
    // [any thread] 0 Delay_Left, 1 Delay_Right, 2 Feedback
    void setParameter(unsigned index, float value) override;
    // [audio thread] Once per control tick: the mix and both times head for their targets.
    void clock() override;
    bool needsClock() const override;
    // [audio thread] linear mix target
    void setdrywet(float amount) override;
    // [main thread] "todo" for every index
    using KxEffect::getParameterValueString;
    void getParameterValueString(unsigned index, float value, char* out) override;

    KxShared<float> leftTarget = 0.0f;
    KxShared<float> rightTarget = 0.0f;
    KxShared<float> feedback = 0.0f;
    KxShared<float> mixTarget = 0.0f;
    std::uint32_t writeIndex = 0;
    std::uint32_t ringLength = 0;
    float leftOutput = 0.0f;
    float rightOutput = 0.0f;
    alignas(16) float current[4] = {};
    alignas(16) float steps[4] = {};
    KxArray<float> ringL;
    KxArray<float> ringR;

private:
    // Sixteenths in samples for a time value: (trunc(15 v + 0.5) + 1) x 0.25 beat.
    float timeFor(unsigned index, float value) const;
};
