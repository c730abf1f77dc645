// A stereo beat looper of the library. It records its input without pause into
// one-bar rings (forward and backward) and freezes a loop when its owner switches
// it in (prepare): played forward, the material from the trigger on, heard live on
// the first pass and repeated afterwards; played backward, the bar before the
// trigger in reverse. Length free, tempo-synchronised or a note's period; speed and
// direction from one bipolar knob; length changes fade from the last output sample.
#pragma once

#include "KxArray.h"
#include "KxEffect.h"

#include <cstdint>

class KxLoop : public KxEffect {
public:
    enum Parameter : unsigned { kSize, kDirection, kXFade, kParameterCount };
    enum SizeMode : int { kFree = 0, kSynced = 1, kNotePeriod = 2 };
    // Status words beside 0 (running).
    static constexpr int kAllocationFailed = 1;
    static constexpr int kResizing = 2;
    static constexpr int kNoBar = 3;
    // Samples over which a length change fades from the last output sample.
    static constexpr int kFadeSamples = 100;

    // [main thread] Allocates. The first form reads note periods from the owner's table
    // (frequencies indexed by note, at least 129 entries) and leaves tempo news to its
    // owner; the second has no table and listens to the tempo itself.
    KxLoop(int id, float* noteTable, KxSystemInfo& info);
    KxLoop(int id, KxSystemInfo& info);
    ~KxLoop() override;

    void onBPMChange() override;                                       // [audio thread] may grow the buffers
    void onSRATEChange() override;                                     // [main thread]
    void process(float* left, float* right) override;                  // does nothing
    void blockprocess(float* left, float* right, int frames) override;  // [audio thread] no allocation
    void setParameter(unsigned index, float value) override;           // [any thread]
    void setAttribute(int attribute, int value) override;              // [any thread]
    void reset() override;                                             // [main thread]
    void clock() override;                                             // does nothing
    bool prepare() override;                                           // [audio thread] the trigger; no allocation
    using KxEffect::getParameterValueString;
    void getParameterValueString(unsigned index, float value, char* out) override;  // [main thread]
    bool getBipolarDisplay(unsigned index) override;

    // [main thread] Allocates the eight buffers for the current bar and registers them.
    void alloc();
    // [any thread while not processing] Takes the buffers out of the memory registry and clears them.
    void nullbuffer();
    // [main thread] Frees the eight buffers.
    void dealloc();
    // [audio thread] The recording pass: the owner calls it for every block, before or
    // after blockprocess. No allocation.
    void blockcontinuescall(float* left, float* right, int frames);
    // [any thread] The loop length from a Size value in the current mode.
    void setsize(float value);

    // Loop buffers (2N), continuous rings (2N and N), second loop buffers (N).
    KxArray<float> backwardPlayL, backwardPlayR;
    KxArray<float> backwardRingL, backwardRingR;
    KxArray<float> forwardPlayL, forwardPlayR;
    KxArray<float> forwardRingL, forwardRingR;
    float lastOutL = 0.0f;
    float lastOutR = 0.0f;
    uint32_t barLength = 0;  // N: one bar in samples
    // Derived where a parameter arrives, read by the audio thread.
    KxShared<int32_t> loopLength = 0;
    int32_t forwardWrite = 0;
    int32_t captureIndex = 0;
    int32_t backwardWrite = 0;
    KxShared<int32_t> sizeMode = kFree;
    int32_t capturing = 0;
    int32_t direction = 1;
    KxShared<float> playPosition = 0.0f;
    KxShared<float> speed = 0.0f;
    KxShared<float> fade = 0.0f;
    KxShared<float> crossFadeLength = 0.0f;
    KxShared<float> directionValue = 0.0f;
    float* noteTable = nullptr;

private:
    void build();
    // [audio thread inside onBPMChange] Sizes the buffers for the bar, allocating only
    // to grow, without touching the memory registry.
    bool sizeBuffers();
    template <class Visit>
    void forEachBuffer(Visit visit);
    void setDirection(float value);
};
