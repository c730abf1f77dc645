// The Crush lane's effect: blends a driven, shaped and filtered copy of the
// input into the dry signal (dist), holds the result at a reduced sample rate
// (srate) and quantises it to a coarse amplitude step (bit).
#pragma once

#include "KxEffect.h"
#include "KxRamp.h"
#include "KxRest.h"
#include "KxSystemInfo.h"

class KxBsmallfilter;

class KxBitCrushQuorm2 : public KxEffect {
public:
    // [main thread] Allocates the four filters; registers for tempo news.
    KxBitCrushQuorm2(int id, KxSystemInfo& info);
    ~KxBitCrushQuorm2() override;

    // [main thread] rate ratio and its inverse
    void onSRATEChange() override;
    // [audio thread] no allocation
    void blockprocess(float* left, float* right, int frames) override;
    // [any thread] 0 bit, 1 srate, 2 dist
    void setParameter(unsigned index, float value) override;
    // [main thread] clears the filters and restores their fixed coefficients
    void reset() override;
    // [audio thread] wet and dist ramps
    void clock() override;
    bool needsClock() const override;
    // [audio thread] linear wet target in the wet-gain field
    void setdrywet(float amount) override;
    // [audio thread] True when the engine's tick with no wet level (clock(),
    // setdrywet(0)) would change nothing: both ramps would keep level and step.
    bool atRest() const {
        const float r = systemInfo->tickRecip;
        return kxIsPositiveZero(wetGain.load()) && kxramp::holds(wetLevel, wetGain.load(), wetStep, r) &&
               kxramp::holds(distLevel, distTarget.load(), distStep, r);
    }
    // [audio thread] Given atRest(): true when processing audio keeps it so, that is
    // when a block returns at once.
    bool staysAtRest() const { return wetIdle(); }
    // No wet level and none on its way: a block passes the input untouched.
    bool wetIdle() const { return wetGain == 0.0f && wetStep == 0.0f; }
    // [main thread] leaves the text untouched
    void getParameterValueString(unsigned index, float value, char* out) override;

    float wetLevel = 0.0f;
    float wetStep = 0.0f;
    float distLevel = 0.0f;
    float distStep = 0.0f;
    KxBsmallfilter* leftPre = nullptr;    // high-pass before the shaper
    KxBsmallfilter* rightPre = nullptr;
    KxBsmallfilter* leftPost = nullptr;   // low-pass after it
    KxBsmallfilter* rightPost = nullptr;
    // What the parameter intake derives, on whichever thread sets a value; a new bit
    // depth also re-quantises the held samples there.
    KxShared<float> distTarget = 0.0f;
    KxShared<float> bit = 0.0f;
    KxShared<float> srate = 0.22f;
    KxShared<float> bitOver8 = 0.0f;
    KxShared<float> step = 0.0f;
    KxShared<float> srateLimited = 0.0f;
    KxShared<float> srateQuantised = 0.0f;
    float rateRatio = 0.0f;
    float inverseRatio = 0.0f;
    KxShared<float> holdIncrement = 0.0f;
    float holdPhase = 0.0f;        // 0 ≤ phase < 44100
    float holdIndex = 0.0f;
    KxShared<float> heldLeft = 0.0f;
    float lastHoldIndex = 0.0f;
    KxShared<float> quantisedLeft = 0.0f;
    KxShared<float> heldRight = 0.0f;
    KxShared<float> quantisedRight = 0.0f;
};
