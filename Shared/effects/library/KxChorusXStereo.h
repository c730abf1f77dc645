// A four-voice stereo chorus: each channel is pre-emphasised, written into two short
// rings and read back by two taps that a sine LFO moves in opposite directions around
// a centre delay. The left and right LFOs run at rates and depths in the ratios
// 4 : 3.236068 and 4 : 4.76394, so the sides never move in step. The owner clocks it
// every control tick and sets its mix through setdrywet.
#pragma once

#include "KxAligned.h"
#include "KxArray.h"
#include "KxEffect.h"

class KxChorusXStereo : public KxEffect, public KxAligned {
public:
    // [main thread] Allocates and registers the four rings; registers the effect with
    // the tempo listeners when the context has them.
    KxChorusXStereo(long id, KxSystemInfo& info, KxPowerSyncList* syncLists);
    ~KxChorusXStereo() override;

    void onSRATEChange() override;                                      // [main thread] may allocate
    void blockprocess(float* left, float* right, int frames) override;   // [audio thread] no allocation
    void setParameter(unsigned index, float value) override;            // [any thread]
    void clock() override;                                              // [audio thread] once per tick
    bool needsClock() const override;
    void setdrywet(float amount) override;                              // [audio thread]
    using KxEffect::getParameterValueString;
    void getParameterValueString(unsigned index, float value, char* out) override;

    // Raw values as they arrived.
    float rawRate = 0.0f;
    float rawDepth = 0.0f;
    KxShared<float> mixTarget = 1.0f;
    float mixCurrent = 0.0f;
    float mixStep = 0.0f;
    float gainConstants[3] = {};
    float inputGain = 0.0f;
    // Derived where a value arrives, read by clock().
    KxShared<float> rateBase = 0.0f;      // f
    KxShared<float> leftRate = 0.0f;      // 4 f, Hz
    KxShared<float> depthBase = 0.0f;     // d
    KxShared<float> leftDepthMs = 0.0f;   // 4 d
    float samplesPerMs = 0.0f;
    KxShared<float> leftCentre = 0.0f;    // c1, samples
    KxShared<float> leftSwing = 0.0f;     // c1 / 2
    float leftLfo = 0.0f;
    float leftPhase = 0.0f;
    float leftScaled = 0.0f;
    KxShared<float> rightRate = 0.0f;     // 3.236068 f, Hz
    KxShared<float> rightDepthMs = 0.0f;  // 4.76394 d
    KxShared<float> rightCentre = 0.0f;   // c2, samples
    KxShared<float> rightSwing = 0.0f;    // c2 / 2
    float rightLfo = 0.0f;
    float rightPhase = 0.0f;
    float rightScaled = 0.0f;
    // Left +, left -, right +, right -.
    float tapTargets[4] = {};
    alignas(16) float taps[4] = {};
    alignas(16) float tapSteps[4] = {};
    float emphasisL = 0.0f;
    float emphasisR = 0.0f;
    float tapOut[4] = {};
    int writeIndex = 0;
    int ringLength = 1000;
    // Rings 1 and 2 carry the left channel, 3 and 4 the right.
    KxArray<float> rings[4];
    // Samples left in the current tick's ramps; they stop on their targets after it.
    int rampLeft = 0;
};
