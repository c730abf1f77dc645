// The Scratch lane's engine: records its input without pause into a ring of two
// beats and, when its gate opens, freezes it and moves a read head back and forth
// over the newest stretch of a tempo-synchronised length, like a hand pushing a
// record: backwards first, then forwards, each direction with its own speed and curve.
#pragma once

#include "KxBufferEffect.h"
#include "KxRing.h"

#include <atomic>

class KxScratchLooper : public KxBufferEffect {
public:
    enum Parameter : unsigned { kSize, kFwdSpin, kFwdSlope, kBwdSpin, kBwdSlope, kGate, kParameterCount };

    // [main thread] Allocates its buffers and registers for tempo news.
    KxScratchLooper(int id, KxSystemInfo& info, KxPowerSyncList* syncLists);
    ~KxScratchLooper() override;

    void onBPMChange() override;                                  // [audio thread] may grow buffers
    void onSRATEChange() override;                                // [main thread]
    void blockprocess(float* left, float* right, int frames) override;  // [audio thread]
    void setParameter(unsigned index, float value) override;      // [any thread]; the gate: audio thread
    bool prepare() override;                                      // [audio thread]
    void unprepare() override;                                    // [audio thread]
    void setdrywet(float amount) override;                        // [audio thread]
    // [audio thread] As the other buffer effects; setdrywet(0) also sets the dry gain 1.
    bool atRest(unsigned gateIndex) const {
        return KxBufferEffect::atRest(gateIndex) && kxSameBits(dryGain.load(), 1.0f);
    }
    using KxEffect::getParameterValueString;
    void getParameterValueString(unsigned index, float value, char* out) override;
    bool getBipolarDisplay(unsigned index) override;

    // [audio thread] Captures the ring (or re-arms a playing scratch); returns 1.
    int internalprepare() override;
    // [audio thread, inside a tempo change] Grows the four arrays to R + 2.
    void alloc();
    // [audio thread] Records a block without playing.
    void recordAlwaysBuffer(float* left, float* right, int frames);

    static constexpr int kShortestRing = 1024;
    static constexpr int kRearmFade = 1024;
    // Gain patterns, one row per selector step; no movement applies them.
    static const float amp[10][17];

    KxArray<float> ringLeft, ringRight;  // always recording, R samples in use
    KxArray<float> playLeft, playRight;  // the ring at the last capture, oldest first, R + 2 in use
    KxRingSnapshot play;                 // how much of it is saved yet
    size_t writePosition = 0;
    int ringLength = 0;                  // R: two beats, at least 1024
    KxShared<int> loopLength = 0;                  // stretch in use
    KxShared<int> pendingLoopLength = 0;           // stretch asked for by Size, on any thread
    float phase = 0.0f;                  // 0 <= phase < 2 pi
    float fwdSpin = 0.0f, fwdSlope = 0.0f, bwdSpin = 0.0f, bwdSlope = 0.0f;  // in use
    float asked[4] = {0.5f, 0.5f, 0.5f, 0.5f};  // Fwd Spin, Fwd Slope, Bwd Spin, Bwd Slope
    float forwardStep = 0.0f, backwardStep = 0.0f;
    float patternSelectorInUse = 0.0f, patternSelectorAsked = 0.0f;
    const float* patternRow = amp[0];
    float heldLeft = 0.0f, heldRight = 0.0f;
    int crossfadeCountdown = 0;
    bool playing = false;
    // Raised by parameter changes on any thread, served by blockprocess.
    std::atomic<bool> rearmRequest{false};

private:
    void latch(float spinBoost);
    float stepForSpin(float spin, float spinBoost) const;
    float askedValue(unsigned index) const;
};
