// The Stretch lane's engine, a granular time-stretcher: when its gate opens it
// captures the incoming audio and plays it through a grain reader that advances
// each grain by only a share of its length, stretching time at the same pitch.
#pragma once

#include "KxBufferEffect.h"
#include "KxGrainRead.h"

#include <cstdint>

class KxBeatStretcher : public KxBufferEffect {
public:
    enum Parameter : unsigned { kAmount, kGrainsize, kXFade, kGate, kParameterCount };

    // [main thread] Allocates its buffers and registers for tempo news.
    KxBeatStretcher(int id, KxSystemInfo& info, KxPowerSyncList* syncLists);
    ~KxBeatStretcher() override;

    void onBPMChange() override;                                  // [audio thread] may grow buffers
    void onSRATEChange() override;                                // [main thread]
    void blockprocess(float* left, float* right, int frames) override;  // [audio thread]
    void setParameter(unsigned index, float value) override;      // [any thread]; the gate: audio thread
    void reset() override;                                        // [main thread]
    bool prepare() override;                                      // [audio thread]
    void unprepare() override;                                    // [audio thread]
    using KxEffect::getParameterValueString;
    void getParameterValueString(unsigned index, float value, char* out) override;
    // [audio thread] Starts capture and grains (a restart while open); returns 1.
    int internalprepare() override;

    // [main thread] Clears the capture buffers and histories.
    void nullbuffer();
    // [audio thread] Captures and records a block without playing it.
    void blockcontinuescall(float* left, float* right, int frames);

    static constexpr uint32_t kShortestGrain = 1760;
    static constexpr int kRetriggerFade = 100;

    KxGrainRead reader;
    float lastGrainLeft = 0.0f, lastGrainRight = 0.0f;
    int32_t retriggerFade = 0;
    // Whether the current control tick began without a retrigger crossfade: its
    // last grain samples are then kept for the next one.
    bool keepLastGrain = true;
    KxArray<float> captureLeft, captureRight;  // [0, M): pre-roll; from M on: captured audio
    KxArray<float> historyLeft, historyRight;  // the last M input samples, as a ring
    KxArray<float> scratchLeft, scratchRight;  // grain output of one block
    // Derived where a value arrives, on whichever thread sets it; the grain reader
    // takes them at each grain start.
    KxShared<float> amount = 0.0f;
    KxShared<uint32_t> grainLength = 0;          // G
    KxShared<float> xFadeShare = 0.0f;           // 0.1 .. 1
    uint64_t grainMax = 0;             // M
    int32_t captureLength = 0;         // Lr: eight beats
    size_t historyPosition = 0;
    int32_t capturePosition = 0;
    int32_t capturing = 0;
    bool gateOpen = false;
    // Whether a sample of magnitude 2^126 or more, or one that is not finite, ever
    // reached the capture: only without one can a grain times a zero wet gain add
    // nothing but a signed zero.
    bool outsizedSeen = false;

private:
    void pointReader();
    // Notes what the input tells of silent passes (see outsizedSeen); true when the
    // wet ramp is silent and a chunk of these samples whose gains leave the dry signal
    // as it is can pass silently.
    bool noteInput(const float* left, const float* right, int frames);
    // Captures and records a block.
    void record(const float* left, const float* right, int frames);
    void playChunk(float* left, float* right, int frames, bool plainInput);
    // A chunk whose dry gain is 1 and whose wet gain is +0.0 throughout, on input that
    // holds no -0.0: played, it would leave every sample as it is. Moves the grains on
    // as playing would and keeps what a later tick can hear (the last grain sample,
    // the re-trigger countdown).
    void passSilently(int frames);
};
