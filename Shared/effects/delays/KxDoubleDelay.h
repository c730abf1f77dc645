// A stereo feedback delay of the library with one line per channel, each tuned to a
// note length relative to the tempo (sixteen rates from a dotted 1/256 note to a whole
// note); the second time carries an extra offset of up to 32 samples (Width). A new
// time glides over 32 ms and is smoothed further per sample, so the lines can be swept
// without clicks. The left channel is delayed by the second time, the right by the first.
#pragma once

#include "KxArray.h"
#include "KxEffect.h"

#include <cstdint>

class KxDoubleDelay : public KxEffect {
public:
    static constexpr int kRateCount = 16;
    static constexpr std::uint32_t kRingLength = 250000;  // at 44.1 kHz; scales with the rate
    static constexpr float kGlideMs = 32.0f;

    // [main thread] Allocates both rings; registers them for memory reset and the
    // effect with the tempo listeners.
    KxDoubleDelay(int id, KxSystemInfo& info, KxPowerSyncList* syncLists);
    ~KxDoubleDelay() override;

    // [audio thread] No allocation: both times follow the new tempo.
    void onBPMChange() override;
    // [main thread] Allocates: the rings follow the rate (never shrinking) and are cleared.
    void onSRATEChange() override;
    void blockprocess(float* left, float* right, int frames) override;  // [audio thread] no allocation
    // [any thread] 0 Time_Left, 1 Time_Right, 2 Diff (kept, unused), 3 Feedback, 4 Width
    void setParameter(unsigned index, float value) override;
    // [audio thread] Once per control tick: mix ramp, time glides and their smoothing.
    void clock() override;
    bool needsClock() const override;
    // [audio thread] linear mix target
    void setdrywet(float amount) override;
    // [main thread] "todo" for every index
    using KxEffect::getParameterValueString;
    void getParameterValueString(unsigned index, float value, char* out) override;

    // What a time parameter derives on its way to a rate: 1 - v, 15 (1 - v), 15 (1 - v) + 0.5.
    struct TimeSteps {
        KxShared<float> oneMinus = 1.0f;
        KxShared<float> steps = 15.0f;
        KxShared<float> rounded = 15.5f;
    };

    // One delay time's 32 ms glide toward its target, followed per sample by smoothing.
    template <class Smooth>
    struct Glide {
        KxShared<float> target = 0.0f;  // set where the parameter arrives
        float value = 0.0f;
        float step = 0.0f;
        float lastTarget = 0.0f;
        float ticksLeft = 0.0f;
        Smooth smoothed = 0;
        Smooth smoothStep = 0;
    };

    KxShared<float> raw[5] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    KxShared<float> mixTarget = 0.48f;
    float mixCurrent = 0.0f;
    float mixStep = 0.0f;
    TimeSteps stepsA;
    TimeSteps stepsB;
    float rates[kRateCount];
    int rateCount = kRateCount;
    KxShared<float> rateA = 0.25f;
    Glide<float> timeA;
    KxShared<float> feedback = 0.0f;
    KxShared<float> diff = 0.0f;
    KxShared<float> rateB = 0.25f;
    KxShared<float> baseB = 0.0f;
    KxShared<float> widthOffset = 0.0f;
    Glide<double> timeB;
    float output1 = 0.0f;    // last read of the first line (the left channel's)
    KxArray<float> ring1;
    KxArray<float> ring2;
    float output2 = 0.0f;    // last read of the second line (the right channel's)
    std::uint32_t writeIndex = 0;
    std::uint32_t ringLength = kRingLength;

private:
    // The note-rate entry of a time value and the rate it names.
    float rateFor(TimeSteps& steps, float v);
};
