// A one-knob tone control of the library: the left input split at 1160 Hz by a
// one-pole low-pass into its low part and the remaining high part, cross-faded from
// the low to the high part by the knob and written 1.6 times louder to both channels.
// Always fully wet; it follows neither the tempo nor the dry/wet setting.
#pragma once

#include "KxEffect.h"

class KxTone : public KxEffect {
public:
    // [main thread]
    KxTone(int id, KxSystemInfo& info, KxPowerSyncList* syncLists);
    ~KxTone() override;

    void onSRATEChange() override;                                     // [main thread] the pole
    void blockprocess(float* left, float* right, int frames) override;  // [audio thread] no allocation
    // [any thread] The sources and the fraction are picked up by the next sample.
    void setParameter(unsigned index, float value) override;
    void clock() override;                                              // does nothing
    bool needsClock() const override;
    void setdrywet(float amount) override;                              // does nothing
    using KxEffect::getParameterValueString;
    void getParameterValueString(unsigned index, float value, char* out) override;  // "todo"

    KxShared<float> toneValue = 1.0f;
    float twoPi = 6.2831855f;
    float x = 0.0f;
    float pole = 0.0f;
    float coefficient = 0.0f;
    float previous = 0.0f;
    float low = 0.0f;
    float high = 0.0f;
    float lastOut = 0.0f;
    // Low part, high part, high part: the knob's whole part picks two neighbours.
    float* sources[3] = {&low, &high, &high};
    KxShared<float> fraction = 0.0f;
    KxShared<float*> firstSource = &high;
    KxShared<float*> secondSource = &high;
    float lastLeft = 0.0f;
    float lastRight = 0.0f;
};
