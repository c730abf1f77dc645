// The library's repeater: captures a tempo-sized loop of its input when its gate
// opens and then plays it repeatedly over the input, each repetition quieter by the
// feedback factor. Its repeat count, play position and gated dry gain start at 0 and
// nothing sets them, so while the gate is on the input is scaled by 0 and no
// repetition sounds; with the gate off the audio passes unchanged.
#pragma once

#include "KxBufferEffect.h"

#include <cstdint>

class KxRepeater : public KxBufferEffect {
public:
    enum Parameter : unsigned { kSize, kRepeats, kFeedback, kDry, kGate, kParameterCount };

    // [main thread] Allocates its loop buffers and registers for tempo news.
    KxRepeater(int id, KxSystemInfo& info, KxPowerSyncList* syncLists);
    ~KxRepeater() override;

    void onBPMChange() override;                                        // [audio thread] may grow the buffers
    void onSRATEChange() override;                                      // [main thread]
    void blockprocess(float* left, float* right, int frames) override;  // [audio thread] no allocation
    void setParameter(unsigned index, float value) override;           // [any thread]; the gate: audio thread
    void setAttribute(int attribute, int value) override;              // does nothing
    void reset() override;                                              // [main thread]
    void clock() override;                                              // does nothing
    bool prepare() override;                                            // [audio thread]
    void unprepare() override;                                          // [audio thread]
    using KxEffect::getParameterValueString;
    void getParameterValueString(unsigned index, float value, char* out) override;  // writes nothing
    bool getBipolarDisplay(unsigned index) override;

    // [audio thread] Opens the gate: captures a new loop unless one is held; returns 1.
    int internalprepare() override;
    // [main thread] Clears both loop buffers.
    void nullbuffer();

    KxArray<float> loopLeft, loopRight;  // four beats each, registered and aligned
    float loopAmplitude = 1.0f;
    uint32_t recordPosition = 0;
    uint32_t loopLength = 0;
    int32_t repeatCount = 0;
    uint32_t playPosition = 0;
    float gatedDryGain = 0.0f;  // the factor on the input while the gate is on
    bool gated = false;
    bool recording = false;

private:
    size_t fourBeats() const;
};
