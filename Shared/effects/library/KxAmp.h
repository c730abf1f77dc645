// A stereo gain stage of the library: an equal-power pan, a per-sample gain ramp that
// stops on its target, and a level gate that opens and closes the signal from a level
// the owner keeps up to date (an input meter, for instance). The owner clocks it each
// control tick and sends Gate each tick, which runs one gate step.
#pragma once

#include "KxEffect.h"

#include <atomic>

// The library-wide level that an amp built without a level of its own follows;
// nothing writes it.
extern float _eflevel;

class KxAmp : public KxEffect {
public:
    // [main thread] The gate follows the caller's level, which must outlive the amp.
    KxAmp(int id, float& level, KxSystemInfo& info);
    // [main thread] The gate follows the library-wide level.
    KxAmp(int id, KxSystemInfo& info);
    ~KxAmp() override;

    void blockprocess(float* left, float* right, int frames) override;  // [audio thread] no allocation
    // [any thread] for Amp and Pan; [audio thread] for Gate, whose every value runs
    // one gate step (the owner's control tick).
    void setParameter(unsigned index, float value) override;
    void reset() override;                                              // [main thread]
    void clock() override;                                              // [audio thread] once per tick
    void setdrywet(float amount) override;                              // [audio thread] once per tick
    bool needsClock() const override;
    using KxEffect::getParameterValueString;
    void getParameterValueString(unsigned index, float value, char* out) override;  // [main thread]
    bool getBipolarDisplay(unsigned index) override;

    float gainL = 0.0f;
    float gainR = 0.0f;
    float gain = 0.0f;
    float step = 0.0f;
    KxShared<float> pan = 0.5f;
    float gateLevel = 1.0f;
    int gateOpen = 1;
    int hold = 0;
    float envelope = 1.0f;
    float* levelSource;
    // The last Amp value: the ramp runs towards it and stops there. A new value is
    // taken up by the audio thread at its next block.
    KxShared<float> target = 0.0f;
    std::atomic<unsigned> targetSerial{0};

private:
    void gateStep(float value);
    void takeTarget();
    unsigned takenSerial_ = 0;
    // Set where the pan or the wet level moves: the next tick computes gainL and gainR
    // again.
    std::atomic<bool> gainsStale_{true};
};
