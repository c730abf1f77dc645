// The direct filter as an owner drives it, wrapped as an effect so that the catalog's
// harness, the robustness tests and the benchmarks can run it: one filter mode, the
// owner's Cutoff and Resonance values handed to the filter with every block (Cutoff as
// a knob value) after gliding an eighth of the way there per block (the band-pass and
// the ladder take new coefficients at once, and a jump of a resonant band-pass rings
// loudly), the filter prepared where the owner starts it and after a rate change, and
// the filtered signal mixed with the dry one.
#pragma once

#include "KxDirectFilter.h"
#include "KxEffect.h"
#include "KxFinite.h"
#include "KxSystemInfo.h"

#include <algorithm>
#include <cmath>

namespace kxtest {

class KxDirectFilterEffect : public KxEffect {
public:
    KxDirectFilterEffect(int id, KxSystemInfo& info, int mode) : KxEffect(id, 2, info, nullptr), filter(info), mode_(mode) {
        setName("DirectFilter");
        describeParameter(0, "Cutoff", 0.5f);
        describeParameter(1, "Resonance", 0.5f);
        for (unsigned i = 0; i < 2; ++i) setParameter(i, defaults[i]);
        prepare();
    }

    // [main thread] as the filter's owner calls it
    void onSRATEChange() override { filter.onSRATEChange(); }
    bool prepare() override {
        cutoffNow_ = cutoff();
        resonanceNow_ = resonance();
        filter.prepare(mode_, cutoffNow_, resonanceNow_);
        return true;
    }
    void reset() override { prepare(); }
    // [audio thread]
    void blockprocess(float* left, float* right, int frames) override {
        const float dry = dryGain, wet = wetGain;
        for (int done = 0; done < frames;) {
            const int n = std::min(frames - done, kScratch);
            float* l = left + done;
            float* r = right + done;
            // The owner keeps samples that are no number out of the filter's states.
            for (int k = 0; k < n; ++k) {
                dryLeft_[k] = wetLeft_[k] = kxFiniteOrZero(l[k]);
                dryRight_[k] = wetRight_[k] = kxFiniteOrZero(r[k]);
            }
            glide(cutoffNow_, cutoff());
            glide(resonanceNow_, resonance());
            filter.blockprocessWet(wetLeft_, wetRight_, n, mode_, cutoffNow_, resonanceNow_);
            const float level = wet * bandPassLevel();
            for (int k = 0; k < n; ++k) {
                l[k] = dryLeft_[k] * dry + wetLeft_[k] * level;
                r[k] = dryRight_[k] * dry + wetRight_[k] * level;
            }
            done += n;
        }
    }

    KxDirectFilter filter;

private:
    static void glide(float& now, float target) {
        now += (target - now) * 0.125f;
        if (std::fabs(target - now) < 1e-4f) now = target;
    }
    float cutoff() const { return boundedValue(0, values[0]); }
    // The band-pass peaks at 0.5 / (1 - 0.97 r^0.9) (+24 dB at full resonance) and keeps
    // its state when the resonance jumps: its owner uses nine tenths of the range and
    // evens the peak out to unity.
    float resonance() const {
        const float r = boundedValue(1, values[1]);
        return mode_ == KxDirectFilter::kBandPass ? 0.9f * r : r;
    }
    float bandPassLevel() const {
        if (mode_ != KxDirectFilter::kBandPass) return 1.0f;
        return 2.0f * (1.0f - 0.97f * std::pow(resonanceNow_, 0.9f));
    }

    static constexpr int kScratch = 256;
    int mode_;
    float cutoffNow_ = 0.5f;
    float resonanceNow_ = 0.5f;
    float dryLeft_[kScratch] = {};
    float dryRight_[kScratch] = {};
    float wetLeft_[kScratch] = {};
    float wetRight_[kScratch] = {};
};

} // namespace kxtest
