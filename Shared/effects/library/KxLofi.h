// A stereo degrader of the library: mixes noise into the signal, holds samples to
// lower the effective rate, quantises the amplitude to coarse steps and blends in a
// drive path (high-pass, soft saturation with a hard ceiling, low-pass, scaled down).
#pragma once

#include "KxEffect.h"

class KxBsmallfilter;

class KxLofi : public KxEffect {
public:
    // [main thread] Builds and registers the four filters, then reset().
    KxLofi(int id, KxSystemInfo& info);
    ~KxLofi() override;

    // [audio thread] No allocation. Noise from the library's shared generator, which
    // a block at wet gain 0 leaves as it was.
    void blockprocess(float* left, float* right, int frames) override;
    // [audio thread] No allocation. Noise from the C library's rand().
    void blockprocessWet(float* left, float* right, int frames) override;
    void setParameter(unsigned index, float value) override;  // [any thread]
    // [main thread] Back to the start settings (step 1.0 quantises everything below
    // full scale to 0): the owner applies the parameters again afterwards.
    void reset() override;
    using KxEffect::getParameterValueString;
    void getParameterValueString(unsigned index, float value, char* out) override;  // [main thread]

    KxBsmallfilter* highPassL = nullptr;
    KxBsmallfilter* highPassR = nullptr;
    KxBsmallfilter* lowPassL = nullptr;
    KxBsmallfilter* lowPassR = nullptr;
    float heldL = 0.0f;
    float heldR = 0.0f;
    int holdCounter = 0;
    KxShared<int> holdLength = 0;
    KxShared<float> step = 1.0f;
    KxShared<float> noise = 0.0f;
    KxShared<float> distortion = 0.5f;

private:
    template <bool kWithGains, class Noise>
    void run(float* left, float* right, int frames, Noise&& nextNoise);
};
