// The X-Loop lane's engine, a repeat effect: when its gate opens it records the
// input that follows and plays it back again and again from its start, each
// repetition a fade-in, a body whose length Env sets, a fade-out and a silent gap;
// from one repetition to the next the pitch drifts by P.Chng and the length by S.Chng.
#pragma once

#include "KxBufferEffect.h"

#include <cstdint>

class KxLooperX2 : public KxBufferEffect {
public:
    enum Parameter : unsigned { kSize, kEnv, kSizeChange, kPitchChange, kGate, kParameterCount };
    enum class Phase { fadeIn, body, fadeOut, gap };

    // [main thread] Allocates its buffers, registers for tempo news and ends armed.
    KxLooperX2(int id, KxSystemInfo& info, KxPowerSyncList* syncLists);
    ~KxLooperX2() override;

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
    // [audio thread] Captures (or re-triggers); returns 1.
    int internalprepare() override;

    // [main thread] Clears both buffers over L + 1 samples.
    void nullbuffer();

    // Repetition lengths stay within these bounds (in samples; at most L).
    static constexpr uint32_t kShortestLength = 322;
    static constexpr int kFadeLength = 40;

    uint32_t counter = 0;              // samples counted in the current repetition
    int32_t soundLength = 0;           // counter value at which the fade-out ends
    uint32_t triggerCounter = 0;       // counter value at the last re-trigger
    KxArray<float> loopLeft, loopRight;  // recording from the gate moment on (L + 1 with the guard)
    Phase phase = Phase::body;
    float fadeOutLevel = 0.0f;
    float fadeInLevel = 0.0f;
    // Derived where a value arrives, on whichever thread sets it.
    KxShared<float> envFactor = 0.999999f;       // 0.899999 v + 0.1
    KxShared<float> pitchChange = 1.0f;          // P = 0.3 v + 0.85
    KxShared<float> sizeChange = 1.0f;           // S = v + 0.5, exactly 1 near the centre
    uint32_t fourBeats = 0;            // L
    uint32_t loopLength = 0;
    KxShared<uint32_t> requestedLength = 0;
    uint32_t recording = 0;
    uint32_t recordPosition = 0;
    float playPosition = 0.0f;
    // The last value read in the current control tick, which a position at or beyond
    // L repeats (0 before the tick's first read).
    float lastReadLeft = 0.0f, lastReadRight = 0.0f;
    float rate = 1.0f;
    bool playing = false;
    bool retriggerPending = false;

private:
    uint32_t limitLength(uint32_t length) const;
    void startCapture();
    int32_t firstSoundLength() const;
    void serveRetrigger();
    void newRepetition();
    void takeSize(float v);
    void clearBuffers();
};
