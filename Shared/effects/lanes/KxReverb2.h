// The Reverb lane's engine: a stereo reverberator of eight damped feedback
// combs and four all-passes per channel (the right lines 23 samples longer),
// with width, a high-pass Cutoff on the wet signal and a ramped dry gain.
#pragma once

#include "KxEffect.h"
#include "KxRamp.h"
#include "KxRest.h"
#include "KxReverbNetwork.h"
#include "KxSystemInfo.h"

class KxBsmallfilter;

class KxReverb2 : public KxEffect {
public:
    static constexpr int kCombs = kxreverb::kCombs;
    static constexpr int kAllPasses = kxreverb::kAllPasses;
    static constexpr const int* combsLsize = kxreverb::kCombLengthsL;
    static constexpr const int* combsRsize = kxreverb::kCombLengthsR;
    static constexpr const int* allPassLsize = kxreverb::kAllPassLengthsL;
    static constexpr const int* allPassRsize = kxreverb::kAllPassLengthsR;

    // [main thread] Allocates and registers the lines.
    KxReverb2(int id, KxSystemInfo& info);
    ~KxReverb2() override;

    void process(float* left, float* right) override;                  // [audio thread]
    void blockprocess(float* left, float* right, int frames) override;     // [audio thread] no allocation
    void blockprocessWet(float* left, float* right, int frames) override;  // does nothing
    void setParameter(unsigned index, float value) override;            // [any thread]
    void reset() override;                                               // [main thread]
    void clock() override;                                               // [audio thread]
    bool prepare() override;
    bool needsClock() const override;
    void setdrywet(float amount) override;                               // [audio thread]
    // [audio thread] True when the engine's tick with no wet level and the dry level
    // `dry` (setParameter(5, dry), clock(), setdrywet(0)) would change nothing.
    bool atRest(float dry) const {
        return kxSameBits(values[5].load(), dry) && kxSameBits(dryGain.load(), boundedValue(5, dry)) &&
               kxSameBits(wet1.load(), leftWet()) && kxSameBits(wet2.load(), rightWet()) &&
               kxSameBits(damp2.load(), 1.0f - damp1) && kxIsPositiveZero(wetGain.load()) &&
               kxramp::holds(wetLevel, wetGain.load(), wetStep, systemInfo->tickRecip) &&
               kxramp::holds(width, widthTarget.load(), widthStep, systemInfo->tickRecip) &&
               kxramp::holds(dryLevel, dryGain.load(), dryStep, systemInfo->tickRecip);
    }
    // [audio thread] Given atRest(dry): true when processing audio keeps it so, that is
    // when a block at most clears the network and moves no ramp.
    bool staysAtRest() const { return rampsIdle(); }
    // No wet level, the dry level at 1 and neither moving: a block passes the input.
    bool rampsIdle() const { return wetLevel == 0.0f && wetStep == 0.0f && dryLevel == 1.0f && dryStep == 0.0f; }
    using KxEffect::getParameterValueString;
    void getParameterValueString(unsigned index, float value, char* out) override;

    // Clears the network like reset(), but keeps the filters.
    void mute();

    float fixedGain = 0.015f;
    // A new value re-runs the tick's ramps at once, on whichever thread sets it.
    KxShared<float> room = 0.84f;
    KxShared<float> wet = 0.33333334f;
    KxShared<float> wet1 = 0.0f;
    KxShared<float> wet2 = 0.0f;
    KxShared<float> widthTarget = 1.0f;
    KxShared<float> damp1 = 0.0f;
    KxShared<float> damp2 = 1.0f;
    KxShared<float> wetLevel = 0.0f;
    KxShared<float> wetStep = 0.0f;
    KxShared<float> width = 0.0f;
    KxShared<float> widthStep = 0.0f;
    KxShared<float> dryLevel = 1.0f;
    KxShared<float> dryStep = 0.0f;
    float* combL[kCombs] = {};
    int combIndexL[kCombs] = {};
    float combStoreL[kCombs] = {};
    float* combR[kCombs] = {};
    int combIndexR[kCombs] = {};
    float combStoreR[kCombs] = {};
    float* allPassL[kAllPasses] = {};
    int allPassIndexL[kAllPasses] = {};
    float* allPassR[kAllPasses] = {};
    int allPassIndexR[kAllPasses] = {};
    KxBsmallfilter* leftFilter = nullptr;
    KxBsmallfilter* rightFilter = nullptr;
    int cleared = 0;

private:
    // The channels' wet gains as the width shares them out.
    float leftWet() const { return (widthTarget * 0.5f + 0.5f) * wet; }
    float rightWet() const { return (0.5f - widthTarget * 0.5f) * wet; }
    kxreverb::Network leftNetwork() { return {combL, combIndexL, combStoreL, allPassL, allPassIndexL, combsLsize, allPassLsize}; }
    kxreverb::Network rightNetwork() { return {combR, combIndexR, combStoreR, allPassR, allPassIndexR, combsRsize, allPassRsize}; }
    void clearNetwork();
};
