// A stereo flanger of the library: per channel a 256-sample feedback comb whose
// feedback tap a two-phase LFO moves (Width sets the right phase ahead of the left),
// read at the far end of the ring through a two-tap average. The LFO runs free in
// hertz or locked to the host tempo (attribute 0).
#pragma once

#include "KxEffect.h"

class KxFlanger : public KxEffect {
public:
    static constexpr int kRingSize = 256;
    static constexpr int kUpdateInterval = 16;

    // [main thread] Registers both rings with the memory manager and the effect with
    // the tempo listeners when the context has them.
    KxFlanger(int id, KxSystemInfo& info);
    ~KxFlanger() override;

    void onSRATEChange() override;                                        // [main thread]
    void blockprocess(float* left, float* right, int frames) override;     // [audio thread] no allocation
    void blockprocessWet(float* left, float* right, int frames) override;  // [audio thread] no allocation
    void setParameter(unsigned index, float value) override;              // [any thread]
    void setAttribute(int attribute, int value) override;                 // [any thread]
    void reset() override;                                                // [main thread]
    bool prepare() override;                                              // [main thread]
    using KxEffect::getParameterValueString;
    void getParameterValueString(unsigned index, float value, char* out) override;  // [main thread]

    // [any thread] Recomputes both LFO increments from a Rate value (free or synced).
    void setrate(float value);
    // [audio thread] One control update (tap offsets, then the phases move on).
    void internalUpdate();

    // Derived where a value arrives, on whichever thread sets it; the phases belong
    // to the audio thread except for the moment Width places the right one.
    KxShared<float> phaseL = 0.0f;
    KxShared<float> phaseR = 0.0f;
    KxShared<float> incrementL = 0.0f;
    KxShared<float> incrementR = 0.0f;
    float previousL = 0.0f;
    float previousR = 0.0f;
    float ringL[kRingSize] = {};
    float ringR[kRingSize] = {};
    int tapOffsetL = 0;
    int tapOffsetR = 0;
    int countdown = kUpdateInterval;
    KxShared<float> depth = 0.0f;
    KxShared<float> feedback = 0.0f;
    int writeIndex = 0;
    KxShared<int> offset = 8;
    KxShared<int> syncFlag = 0;
    float rateFactor = 0.0f;

private:
    template <bool kWithDry>
    void run(float* left, float* right, int frames);
};
