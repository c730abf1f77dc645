// delays/: the library's delay-line, pitch-shifting and loop effects.
//
// A stereo feedback delay of the library whose line is one bar long at the current
// tempo. Its time is a share of the bar (free), a note value (synced) or the period of
// a note (a tuned comb). A new time either jumps the read head or glides it like tape
// (the head runs faster or slower until it reaches the new distance); in the synced
// mode the buffered echo is resampled to the new length at once. The wet signal passes
// a state-variable high-pass (Cutoff) and a stereo cross-mix (Width).
#pragma once

#include "KxArray.h"
#include "KxEffect.h"

#include <atomic>
#include <cstdint>

class KxBsmallfilter;

class KxDelay : public KxEffect {
public:
    enum TimeMode { kFree = 0, kSynced = 1, kNotePeriod = 2 };
    static constexpr int kSyncedRows = 15;
    static constexpr int kNotes = 127;
    static constexpr std::uint32_t kShortestFreeDelay = 128;

    // [main thread] Allocates both rings (one bar) and both filters; registers the
    // rings with the memory manager and the effect with the tempo listeners.
    KxDelay(int id, KxSystemInfo& info);
    ~KxDelay() override;

    // [audio thread] May allocate: a bar longer than the rings' capacity reallocates
    // (and clears) them; a shorter one keeps them. Then the time is derived again.
    void onBPMChange() override;
    // [main thread] onBPMChange, then reset.
    void onSRATEChange() override;
    void blockprocess(float* left, float* right, int frames) override;     // [audio thread] no allocation
    void blockprocessWet(float* left, float* right, int frames) override;  // [audio thread] no allocation
    // [any thread] 0 Delay, 1 Feedback, 2 Width, 3 Cutoff. A Delay value is taken up by
    // the audio thread at its next clock or block, since a new time moves the read head
    // and, synced, rewrites the rings.
    void setParameter(unsigned index, float value) override;
    // [main thread] attribute 0: time mode; attribute -1: glide (1) or jump (0)
    void setAttribute(int attribute, int value) override;
    // [main thread] Clears rings, filters and heads; the owner re-applies the parameters.
    void reset() override;
    // [audio thread] Once per control tick: a pending Delay value, then the read speed
    // that brings the head to the target distance.
    void clock() override;
    // [main thread] Empty line ahead of the read head: the distance is the delay.
    bool prepare() override;
    bool needsClock() const override;
    using KxEffect::getParameterValueString;
    void getParameterValueString(unsigned index, float value, char* out) override;  // [main thread]
    float getNumSteps(unsigned index, int) const override;

    // [audio thread] Derives the target distance from a Delay value in the current mode
    // and moves the read head (jump, glide, or resampled echo).
    void setsize(float value);

    std::uint32_t size = 0;          // ring length N: one bar
    std::uint32_t delayLength = 0;   // target distance d between write and read
    std::uint32_t writeIndex = 0;
    KxShared<int> glide = 1;
    KxShared<int> timeMode = kFree;
    KxShared<float> width = 0.0f;
    KxShared<float> oneMinusWidth = 1.0f;
    KxShared<float> feedback = 0.5f;
    // Double, so that a speed a little off 1 still moves the head in a ring of millions
    // of samples (a float position there would round it back to 1).
    double readPosition = 0.0;
    KxShared<float> readSpeed = 1.0f;   // also set by setAttribute
    KxArray<float> ringL;
    KxArray<float> ringR;
    KxBsmallfilter* filterL = nullptr;
    KxBsmallfilter* filterR = nullptr;
    std::uint32_t capacity = 0;      // allocated ring length

private:
    template <bool kWithGains>
    void run(float* left, float* right, int frames);
    // [audio thread] Takes up a Delay value that arrived since the last call.
    void applyPendingDelay();
    // Stretches or compresses the last d0 buffered samples into the last d.
    void resample(std::uint32_t d0, std::uint32_t d);
    void clearRings(std::uint32_t count);

    std::atomic<bool> delayPending_{false};
};
