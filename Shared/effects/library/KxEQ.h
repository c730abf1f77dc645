// A stereo three-band tone control of the library: two state-variable sections in
// series (about 525 Hz and 1050 Hz), each output the weighted sum of its low, band
// and high parts with the same three gains, so that the neutral gains 1, 2, 1 give
// back the input. The gains glide to new values with a 500 Hz one-pole smoother.
#pragma once

#include "KxEffect.h"

class KxEQ : public KxEffect {
public:
    // [main thread] Joins the tempo listeners when the context has them.
    KxEQ(int id, KxSystemInfo& info);
    ~KxEQ() override;

    void onSRATEChange() override;                                         // [main thread] then reset
    void blockprocess(float* left, float* right, int frames) override;     // [audio thread] no allocation
    void blockprocessWet(float* left, float* right, int frames) override;  // [audio thread] no allocation
    void setParameter(unsigned index, float value) override;               // [any thread] the targets
    void reset() override;                                                 // clears the filter states
    void clock() override;                                                 // does nothing
    bool prepare() override;                                               // reset
    using KxEffect::getParameterValueString;
    void getParameterValueString(unsigned index, float value, char* out) override;  // leaves the text
    bool getBipolarDisplay(unsigned index) override;                       // true

    // [main thread] The gains jump to their targets (no glide), then reset.
    void hardprepare();

    float smoothingLow = 0.0f, smoothingMid = 0.0f, smoothingHigh = 0.0f;
    float gainLow = 0.0f, gainMid = 0.0f, gainHigh = 0.0f;
    float f1 = 0.0f, f2 = 0.0f;
    KxShared<float> targetLow = 1.0f, targetMid = 2.0f, targetHigh = 1.0f;
    // Section 1 and 2 band and low states, left then right.
    float band1L = 0.0f, low1L = 0.0f, band2L = 0.0f, low2L = 0.0f;
    float band1R = 0.0f, low1R = 0.0f, band2R = 0.0f, low2R = 0.0f;

private:
    template <bool kWithDry>
    void run(float* left, float* right, int frames);
    void deriveRateConstants();
};
