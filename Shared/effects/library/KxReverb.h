// The library's stereo room reverb: eight damped feedback combs in parallel and four
// all-passes in series per channel, fed with the mono sum of the input, with a stereo
// width and a high-pass "Cutoff" on the wet output. Switched fully dry it lets the
// dry signal through and clears its lines progressively instead of running them.
#pragma once

#include "KxAligned.h"
#include "KxEffect.h"
#include "KxReverbNetwork.h"

class KxBsmallfilter;

class KxReverb : public KxEffect, public KxAligned {
public:
    static constexpr int kCombs = kxreverb::kCombs;
    static constexpr int kAllPasses = kxreverb::kAllPasses;

    // [main thread] Allocates and registers the lines.
    KxReverb(int id, KxSystemInfo& info);
    ~KxReverb() override;

    // [audio thread] One sample, added to the input as wet gain x filtered wet signal.
    void process(float* left, float* right) override;
    // [audio thread] No allocation. At dry gain exactly 1 the samples stay untouched and
    // the lines are cleared over the length of the longest of them.
    void blockprocess(float* left, float* right, int frames) override;
    void blockprocessWet(float* left, float* right, int frames) override;  // [audio thread] no gains
    // [any thread] An index above 4 shows a notice that does not wait and changes nothing.
    void setParameter(unsigned index, float value) override;
    void reset() override;                     // [main thread] filters, then mute()
    void clock() override;                     // wet1, wet2 and damp2 from wet, width and damp1
    bool prepare() override;
    bool needsClock() const override;
    void setdrywet(float amount) override;     // linear; the stored amount is its cube
    using KxEffect::getParameterValueString;
    void getParameterValueString(unsigned index, float value, char* out) override;  // [main thread]

    // Clears every line, index and comb state; the filters keep theirs.
    void mute();
    // [audio thread] One step of one channel's network.
    float processleft(float x);
    float processright(float x);

    float fixedGain = 0.015f;
    KxShared<float> room = 0.84f;
    KxShared<float> wet = 0.333333f;
    KxShared<float> wet1 = 0.0f;
    KxShared<float> wet2 = 0.0f;
    KxShared<float> width = 1.0f;
    KxShared<float> damp1 = 0.0f;
    KxShared<float> damp2 = 1.0f;
    float* combL[kCombs] = {};
    float* combR[kCombs] = {};
    int combIndexL[kCombs] = {};
    int combIndexR[kCombs] = {};
    float combStoreL[kCombs] = {};
    float combStoreR[kCombs] = {};
    float* allPassL[kAllPasses] = {};
    float* allPassR[kAllPasses] = {};
    int allPassIndexL[kAllPasses] = {};
    int allPassIndexR[kAllPasses] = {};
    KxBsmallfilter* filterL = nullptr;
    KxBsmallfilter* filterR = nullptr;
    // Samples of the dry-only clear-out still to do; 0 = not started, -1 = done.
    int clearCounter = 0;

private:
    kxreverb::Network leftNetwork() {
        return {combL, combIndexL, combStoreL, allPassL, allPassIndexL, kxreverb::kCombLengthsL, kxreverb::kAllPassLengthsL};
    }
    kxreverb::Network rightNetwork() {
        return {combR, combIndexR, combStoreR, allPassR, allPassIndexR, kxreverb::kCombLengthsR, kxreverb::kAllPassLengthsR};
    }
    template <bool kWet>
    void run(float* left, float* right, int frames);
    void clearOut(int frames);
};
