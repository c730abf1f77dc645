// A stereo pitch shifter in the rotating-tape-head manner: two read taps move
// through a short delay line at a speed that differs from the write speed, half a
// window apart, and an equal-power cross-fade hides each tap's jump back. One knob
// sets the speed from 0.5 (an octave down) through 1 to 2 (an octave up).
#pragma once

#include "KxAligned.h"
#include "KxEffect.h"

class KxPitcher : public KxEffect, public KxAligned {
public:
    static constexpr int kRingSize = 1024;
    static constexpr int kWindow = 512;

    // [main thread] Registers both rings with the memory manager when the context has
    // one. "Pitch" keeps the value 0 until one arrives; the speed starts at 1.
    KxPitcher(int id, KxSystemInfo& info);
    ~KxPitcher() override;

    void blockprocess(float* left, float* right, int frames) override;  // [audio thread] no allocation
    void setParameter(unsigned index, float value) override;            // [any thread]
    void setAttribute(int attribute, int value) override;               // [any thread] changes nothing
    void reset() override;                                               // [main thread]
    void clock() override;                                               // [audio thread] nothing to do
    using KxEffect::getParameterValueString;
    void getParameterValueString(unsigned index, float value, char* out) override;  // [main thread]
    bool getBipolarDisplay(unsigned index) override;

    // Entries 0..1023 are the ring; entry 1024 repeats entry 0, so the interpolating
    // read of the last entry needs no wrap.
    alignas(32) float ringL[kRingSize + 1] = {};
    alignas(32) float ringR[kRingSize + 1] = {};
    int window = kWindow;
    // Offset change per sample: the playback speed is 1 + rate.
    KxShared<float> rate = 0.0f;
    // 0 <= offset < window.
    float offset = 0.0f;
    int writeIndex = kWindow;
};
