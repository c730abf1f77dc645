// The library's older bit crusher: quantises each channel to a step ("bit") and
// holds the quantised samples at a reduced rate ("srate") counted on a 44.1 kHz
// clock, so the held rate is the same at every sample rate; the result is mixed
// linearly with the input.
#pragma once

#include "KxEffect.h"

class KxBitCrushQuorm : public KxEffect {
public:
    // [main thread] Joins the tempo listeners when the context has them.
    KxBitCrushQuorm(int id, KxSystemInfo& info);
    ~KxBitCrushQuorm() override;

    // [main thread] The hold increment follows at the next "srate" value.
    void onSRATEChange() override;
    void blockprocess(float* left, float* right, int frames) override;  // [audio thread] no allocation
    void setParameter(unsigned index, float value) override;            // [any thread] 0 bit, 1 srate
    void clock() override;                                              // does nothing
    void setdrywet(float amount) override;                              // [audio thread] linear mix
    using KxEffect::getParameterValueString;
    void getParameterValueString(unsigned index, float value, char* out) override;  // "todo"

    KxShared<float> mix = 1.0f;
    KxShared<double> q = 0.0;
    float rateRatio = 0.0f;
    KxShared<float> holdIncrement = 0.0f;
    float holdPhase = 0.0f;
    float lastWholePhase = 0.0f;
    float heldLeft = 0.0f;
    float heldRight = 0.0f;
    KxShared<double> inverseQ = 0.0;
};
