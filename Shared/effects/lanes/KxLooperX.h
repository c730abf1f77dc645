// The Loop lane's engine: records its input without pause and, when its gate
// opens, repeats what follows the gate moment as a loop of a tempo-synchronised
// length, at an adjustable speed through a speed-following low-pass, with its seam
// smoothed into the audio recorded just before the gate and an optional decay.
#pragma once

#include "KxBufferEffect.h"
#include "KxDampedLowpass.h"
#include "KxRing.h"

class KxLooperX : public KxBufferEffect {
public:
    enum Parameter : unsigned { kSize, kDirection, kXFade, kDecay, kGate, kParameterCount };

    // [main thread] Allocates its buffers and registers for tempo news.
    KxLooperX(int id, KxSystemInfo& info, KxPowerSyncList* syncLists);
    ~KxLooperX() override;

    void onBPMChange() override;                                  // [audio thread] may grow buffers
    void onSRATEChange() override;                                // [main thread]
    void blockprocess(float* left, float* right, int frames) override;  // [audio thread]
    void setParameter(unsigned index, float value) override;      // [any thread]; the gate: audio thread
    void setAttribute(int attribute, int value) override;
    void reset() override;                                        // [main thread]
    bool prepare() override;                                      // [audio thread]
    void unprepare() override;                                    // [audio thread]
    using KxEffect::getParameterValueString;
    void getParameterValueString(unsigned index, float value, char* out) override;
    bool getBipolarDisplay(unsigned index) override;
    // [audio thread] Captures a loop (or re-triggers a playing one); returns 1.
    int internalprepare() override;

    // [audio thread] Records a block without playing it.
    void blockcontinuescall(float* left, float* right, int frames);
    // [main thread] Clears the six buffers.
    void nullbuffer();

    KxDampedLowpass filterLeft, filterRight;
    KxArray<float> captureLeft, captureRight;  // audio from the gate moment on
    KxArray<float> ringLeft, ringRight;        // the last L samples, always recording
    KxArray<float> preRollLeft, preRollRight;  // the ring at the gate moment, oldest first
    KxRingSnapshot preRoll;                    // how much of it is saved yet
    float fadeCountdown = 1.0f;        // samples left of a re-trigger crossfade
    float heldLeft = 0.0f, heldRight = 0.0f;
    // Shared with whichever thread sets a parameter: what it derives, and what it reads.
    KxShared<float> decayFactor = 1.0f;          // d = 0.97 v + 0.03
    float level = 1.0f;                // linear decay envelope of the loop
    KxShared<float> levelStep = 0.0f;
    int fourBeats = 0;                 // L
    KxShared<int> loopLength = 0;
    KxShared<int> pendingLoopLength = 0;
    size_t ringPosition = 0;
    int capturePosition = 0;
    int capturing = 0;
    float readPosition = 0.0f;
    KxShared<float> speed = 1.0f;
    float seamLength = 0.0f;
    KxShared<float> xFade = 0.2f;
    bool playing = false;

private:
    void takeSize(float v);
    void takeDecay(float v);
    float decayStep() const;
};
