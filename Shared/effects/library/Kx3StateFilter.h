// A stereo two-pole state-variable filter of the library whose "Filter type" morphs
// from low-pass through band-pass to high-pass by weighting the three filter states.
// The cutoff follows the knob on a squared scale or, in note mode (attribute 0 set to
// 2), the frequency of a note from the context's note table.
#pragma once

#include "KxEffect.h"

class Kx3StateFilter : public KxEffect {
public:
    static constexpr int kNoteMode = 2;
    // The highest coefficient of the squared scale: (0.98 + 0.008)^2.
    static constexpr double kMaxF = 0.988 * 0.988;

    // [main thread] Registers the states, the spare and the gains for memory resets.
    Kx3StateFilter(int id, KxSystemInfo& info);
    ~Kx3StateFilter() override;

    void blockprocess(float* left, float* right, int frames) override;     // [audio thread] no allocation
    void blockprocessWet(float* left, float* right, int frames) override;  // [audio thread] no allocation
    void setParameter(unsigned index, float value) override;               // [any thread]
    // [any thread] Attribute 0: the cutoff mode, taken up when Cutoff is set again.
    void setAttribute(int attribute, int value) override;
    // [main thread] Silent until the parameters are applied again.
    void reset() override;
    using KxEffect::getParameterValueString;
    void getParameterValueString(unsigned index, float value, char* out) override;  // [main thread]

    double lowL = 0.0, highL = 0.0, bandL = 0.0;
    double lowR = 0.0, highR = 0.0, bandR = 0.0;
    KxShared<double> f = 0.0;
    KxShared<double> q = 0.0;
    double spare = 0.0;
    KxShared<double> highGain = 0.0;
    KxShared<double> lowGain = 0.0;
    KxShared<double> bandGain = 0.0;
    KxShared<int> mode = 0;

private:
    template <bool kWithDry>
    void run(float* left, float* right, int frames);
    double* registered(int k);
};
