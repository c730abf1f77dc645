// A stereo chorus of the library: each channel is written into a 512-sample ring and
// read back, with linear interpolation, at a distance that one LFO moves (the right
// channel reads it Width x pi later). Four LFO shapes, switched without a jump of the
// LFO's value; the rate runs free in hertz or locked to the host tempo (attribute 0).
// blockprocess cross-fades from dry to wet with a per-block ramp of the wet gain.
#pragma once

#include "KxEffect.h"

// LFO shapes of a phase x in 0..2 pi, each with its peaks at -1 and 1. [any thread]
float kxbsine(float x);
// Triangle 0, 1, 0, -1, 0 over the cycle.
float kxbtri(float x);
// The triangle cubed.
float kxbcubic(float x);
// A rounded wave: -1 at 3 pi/2, 1 at pi/2, -0.75 at 0.
float kxbcubic2(float x);

class KxChorus : public KxEffect {
public:
    using Shape = float (*)(float);
    static constexpr int kRingSize = 512;

    // [main thread] Registers both rings with the memory manager and the effect with
    // the tempo listeners when the context has them.
    KxChorus(int id, KxSystemInfo& info);
    ~KxChorus() override;

    void onSRATEChange() override;                                        // [main thread]
    void blockprocess(float* left, float* right, int frames) override;     // [audio thread] no allocation
    void blockprocessWet(float* left, float* right, int frames) override;  // [audio thread] no allocation
    void setParameter(unsigned index, float value) override;              // [any thread]
    void setAttribute(int attribute, int value) override;                 // [any thread]
    void reset() override;                                                // [main thread]
    void clock() override;                                                // does nothing
    bool prepare() override;                                              // [main thread]
    using KxEffect::getParameterValueString;
    void getParameterValueString(unsigned index, float value, char* out) override;  // [main thread]

    // [any thread] The LFO increment from a Rate value (free or synced).
    void setrate(float value);
    // [any thread] Picks the shape for a value and moves the phase so that the LFO
    // keeps its current value; the same shape again changes nothing.
    void setlfostyle(float value);

    float ringL[kRingSize] = {};
    float ringR[kRingSize] = {};
    // The phase belongs to the audio thread except for the moment a shape change
    // moves it.
    KxShared<float> phase = 0.0f;
    KxShared<float> increment = 0.0f;
    KxShared<float> depth = 0.0f;
    KxShared<float> width = 0.0f;
    float storedWet = 0.0f;
    KxShared<Shape> shape = kxbsine;
    KxShared<int> syncFlag = 0;
    int writeIndex = 0;
    float rateFactor = 0.0f;

private:
    // One sample of each channel into the rings, the LFO one step on, the two taps read.
    inline void step(float inL, float inR, Shape lfo, float rightShift, float amplitude, float inc, float& ph,
                     float& wetL, float& wetR);
};
