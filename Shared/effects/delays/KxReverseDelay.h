// A stereo reverse delay of the library, laid out as a fixed network of small signal
// nodes evaluated once per sample: the input is cut into segments of Size x 4 beats;
// while one segment records forwards into one buffer, the previous one plays backwards
// from the other, the buffers swap at every boundary, a smoothed switch cross-fades
// between their outputs and a 31-sample gain dip covers the end of each segment.
// The buffers are four step tables used as sample memories.
//
// The network ends in a switch between the input (0) and the reversed signal (1).
// It is held at 1 here, through a one-pole at the segment cross-fade's cut-off, so the
// effect glides into the reversed signal after a reset; the mix is the base's
// equal-power dry/wet law.
#pragma once

#include "KxEffect.h"
#include "KxTable.h"

#include <memory>

class KxReverseDelay : public KxEffect {
public:
    static constexpr int kDipLength = 32;
    // Seconds of audio each buffer holds (192000 samples at 44.1 kHz).
    static constexpr float kBufferSeconds = 4.3537416f;
    static constexpr unsigned long kInitialSteps = 192000;

    // One bilinear one-pole low-pass: y = (x' + x) b + y' a.
    struct Smoother {
        float a = 0.0f;
        float b = 0.0f;
        float lastIn = 0.0f;
        float lastOut = 0.0f;
        // [audio thread]
        float step(float x) {
            const float y = (lastIn + x) * b + lastOut * a;
            // The delay chain keeps a tiny offset, so that it never decays into denormals.
            lastIn = x + 1e-16f;
            lastOut = y + 1e-16f;
            return y;
        }
    };

    // [main thread] Allocates its four buffers and registers for tempo news.
    KxReverseDelay(int id, KxSystemInfo& info);
    ~KxReverseDelay() override;

    void onBPMChange() override;                                            // [audio thread] no allocation
    void onSRATEChange() override;                                          // [main thread] resizes the buffers
    void blockprocess(float* left, float* right, int frames) override;      // [audio thread] no allocation
    void blockprocessWet(float* left, float* right, int frames) override;   // does nothing
    void setParameter(unsigned index, float value) override;               // [any thread]
    void reset() override;                                                  // [main thread]
    void clock() override;                                                  // does nothing
    bool prepare() override;                                                // returns true

    float inputL = 0.0f;
    float inputR = 0.0f;
    KxShared<float> sizeValue = 1.0f;
    float cutoffFloor = 24.0f;
    float cutoffRatioLow = 2.156f;
    float cutoffRatioHigh = 24576.0f;
    Smoother segmentFade;   // the segment counter, smoothed: the cross-fade between the buffers
    Smoother outputSwitch;  // the control of the output switch
    float switchControl = 0.0f;
    // Derived where Size arrives, read by the audio thread.
    KxShared<float> segmentLength = 0.0f;
    KxShared<int> segmentSamples = 0;
    KxShared<int> dipStart = -kDipLength;
    float counterA = 0.0f;
    float counterB = 0.0f;
    float smoothedB = 0.0f;
    float dipCounter = 0.0f;
    float dipMemory = 0.0f;
    float dipTable[kDipLength] = {};
    // Buffers 0 and 1 for the left channel, 2 and 3 for the right.
    std::unique_ptr<KxTable> tables[4];

private:
    void applySize(float value);
};
