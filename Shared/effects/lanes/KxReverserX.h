// The Reverse lane's engine: records its input without pause into a ring of four
// beats and, while triggered, plays the newest stretch of a tempo-synchronised
// length backwards, segment after segment, each shaped by a fade window and an
// optional decay.
#pragma once

#include "KxBufferEffect.h"

#include <cstdint>

// A segment's fade window: rising over its first half-fade, falling over its last.
struct KxReverseWindow {
    float slope = 0.0f;
    int32_t fadeInEnd = 0;
    int32_t fadeOutStart = 0;

    // The gain at place k of the segment.
    float at(int64_t k) const {
        if (k > fadeOutStart) return 1.0f - static_cast<float>(k - fadeOutStart) * slope;
        return k < fadeInEnd ? static_cast<float>(k) * slope : 1.0f;
    }
};

class KxReverserX : public KxBufferEffect {
public:
    enum Parameter : unsigned { kSize, kXFade, kDecay, kTrigger, kParameterCount };

    // [main thread] Allocates its rings and registers for tempo news.
    KxReverserX(int id, KxSystemInfo& info, KxPowerSyncList* syncLists);
    ~KxReverserX() override;

    void onBPMChange() override;                                  // [audio thread] may grow the rings
    void onSRATEChange() override;                                // [main thread]
    void blockprocess(float* left, float* right, int frames) override;  // [audio thread]
    void setParameter(unsigned index, float value) override;      // [any thread]; the trigger: audio thread
    void reset() override;                                        // [main thread]
    void unprepare() override;                                    // [audio thread]
    using KxEffect::getParameterValueString;
    void getParameterValueString(unsigned index, float value, char* out) override;

    // [audio thread] Starts playing, or asks a playing effect for a level restart; returns 1.
    int internalprepare() override;
    // [audio thread] Records a block without playing.
    void recordAlwaysBuffer(float* left, float* right, int frames);
    // [main thread] Clears both rings.
    void nullbuffer();
    // Kept for the family's interface; they do nothing here.
    void recordLoopBuffer(float*, float*, int) {}
    void blockcontinuescall(float*, float*, int) {}
    void continuescall(float*, float*) {}
    void setattribute(int, int) {}
    void alloc() {}
    void dealloc() {}

    KxArray<float> ringLeft, ringRight;  // N + 1 samples each
    bool retrigger = false;
    float fadeShareInUse = 0.0f;
    uint32_t ringLength = 0;             // N: four whole beats
    size_t writePosition = 0;
    uint32_t readPosition = 0;           // ring index of the last sample played
    uint32_t segmentCounter = 0;
    // Shared with whichever thread sets a parameter: what it derives, and what it reads.
    KxShared<int32_t> segmentLength = 100;
    KxShared<int32_t> pendingLength = 100;
    KxShared<float> xFade = 0.0f;
    KxShared<float> decayFactor = 1.0f;
    float level = 1.0f;
    KxShared<float> levelStep = 0.0f;
    bool playing = false;
    KxShared<bool> lengthChange = false;
    // The fade window of the segment in use where the current control tick began.
    KxReverseWindow window;

protected:
    float decayStep() const;
    // [audio thread] At a segment boundary inside a block of `frames`, after sample j.
    void endSegment(int frames, int j);
    // [audio thread] The fade window of the segment in use, for the control tick that begins.
    void takeWindow();
    // [audio thread] Records the block; while playing, also lays out the tick's wet sweep
    // and window and scales the dry signal, leaving the wet gains in `gains`. False
    // when nothing plays.
    bool startBlock(float* left, float* right, int frames, KxEqualPowerGains& gains);
};
