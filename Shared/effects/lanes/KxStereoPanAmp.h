// Per-channel gain stage from 0 to 4 with its own smoothed gain per channel:
// the level and pan stage of the Stutter lane, whose gains the engine sets once
// per control tick.
#pragma once

#include "KxEffect.h"

class KxStereoPanAmp : public KxEffect {
public:
    // [main thread]
    KxStereoPanAmp(int id, KxSystemInfo& info);
    ~KxStereoPanAmp() override;

    // [any thread] Index 0 sets the left target, any other the right (4 × v).
    void setParameter(unsigned index, float value) override;
    // [audio thread]
    void clock() override;
    // [audio thread] no allocation
    void blockprocess(float* left, float* right, int frames) override;
    bool needsClock() const override;

    KxShared<float> leftTarget = 1.0f;
    KxShared<float> rightTarget = 1.0f;
    float leftGain = 1.0f;
    float leftStep = 0.0f;
    float rightGain = 1.0f;
    float rightStep = 0.0f;
};
