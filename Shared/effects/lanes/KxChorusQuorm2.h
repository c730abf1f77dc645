// The Chorus lane's engine: per channel two modulated delay lines in series
// with feedback, fed by a high-passed copy of the input and swept by a
// tempo-synchronised sine LFO whose right copy the width scales. It clocks
// itself from inside blockprocess; the engine only writes its mix target.
#pragma once

#include "KxArray.h"
#include "KxEffect.h"

class KxChorusQuorm2 : public KxEffect {
public:
    static constexpr int kBeatCount = 27;

    // [main thread] Allocates and registers the four lines.
    KxChorusQuorm2(int id, KxSystemInfo& info, KxPowerSyncList* syncLists);
    ~KxChorusQuorm2() override;

    void onBPMChange() override;                                      // [audio thread]
    void onSRATEChange() override;                                    // [main thread] resizes the lines
    void blockprocess(float* left, float* right, int frames) override;  // [audio thread] no allocation
    void setParameter(unsigned index, float value) override;         // [any thread]
    void setdrywet(float amount) override;
    using KxEffect::getParameterValueString;
    void getParameterValueString(unsigned index, float value, char* out) override;

    // [audio thread] The coefficient work of one control tick.
    void internalclock();

    float beats[kBeatCount];
    int tickCounter = 0;
    float* inputLeftRef;
    float* inputRightRef;
    float* sumLeftRef;
    float* sumRightRef;
    // The parameter values within 0..1 and what is derived from them where they
    // arrive, on whichever thread sets them.
    KxShared<float> raw[4] = {0.2899f, 0.0499f, 0.0f, 0.07f};
    float mixTarget = 0.5299f;
    float mixLevel = 0.0f;
    float mixStep = 0.0f;
    float ratio = 0.0f;
    KxShared<float> depth = 0.0f;
    KxShared<float> depthTarget = 0.0f;
    float depthGlide = 0.0f;
    float depthGlideStep = 0.0f;
    float depthGlideLastTarget = 0.0f;
    float depthGlideCounter = 0.0f;
    KxShared<float> lfoRate = 0.0f;
    float lfo = 0.0f;
    float lfoPhase = 0.0f;
    float leftDelay1Target = 0.0f;
    float leftDelay1 = 0.0f;
    float leftDelay1Step = 0.0f;
    KxShared<float> feedbackTarget = 0.0f;
    float feedback = 0.0f;
    float feedbackStep = 0.0f;
    float leftX = 0.0f;
    float leftZ1 = 0.0f;
    float leftZ2 = 0.0f;
    float leftLine1Out = 0.0f;
    float lineLength = 0.0f;
    int lineLengthInt = 0;
    KxArray<float> lineA;
    float leftDelay2Target = 0.0f;
    float leftDelay2 = 0.0f;
    float leftDelay2Step = 0.0f;
    float leftLine2Out = 0.0f;
    KxArray<float> lineB;
    float leftSum = 0.0f;
    int writeIndex = 0;
    float widthGlide = 0.0f;
    float widthGlideStep = 0.0f;
    float widthGlideLastTarget = 0.0f;
    float widthGlideCounter = 0.0f;
    float negatedLfo = 0.0f;
    float rightLfo = 0.0f;
    const float* lfoChoices[3];
    float rightDelay1Base = 0.0f;
    float widthOffset = 0.0f;
    float rightDelay1Target = 0.0f;
    float rightDelay1 = 0.0f;
    float rightDelay1Step = 0.0f;
    float rightX = 0.0f;
    float rightZ1 = 0.0f;
    float rightZ2 = 0.0f;
    float rightLine1Out = 0.0f;
    float lineLengthC = 0.0f;
    KxArray<float> lineC;
    float rightDelay2Target = 0.0f;
    float rightDelay2 = 0.0f;
    float rightDelay2Step = 0.0f;
    float rightLine2Out = 0.0f;
    float lineLengthD = 0.0f;
    KxArray<float> lineD;
    float rightSum = 0.0f;
    float inputLeft = 0.0f;
    float inputRight = 0.0f;
    const float* sineTable;
    const float* sineStep;

private:
    void sizeLines();
    void recoverFromNonFinite();
    void silenceLines();
    // [audio thread] A start from silence: the LFO from phase 0, the filters, the line
    // outputs and the lines themselves from rest.
    void restart();
};
