// The dry/wet mixer as an owner uses it, wrapped as an effect so that the catalog's
// harness, the robustness tests and the benchmarks can run it: the owner's "effect"
// swaps the channels (a wet signal plainly unlike the dry one), and the mixer mixes it
// with the input at the owner's wet level times its Amount, by the law that Law picks.
#pragma once

#include "KxDryWetMixer.h"
#include "KxEffect.h"
#include "KxTruncate.h"

#include <algorithm>

namespace kxtest {

class KxDryWetMixerEffect : public KxEffect {
public:
    KxDryWetMixerEffect(int id, KxSystemInfo& info) : KxEffect(id, 2, info, nullptr) {
        setName("DryWetMixer");
        describeParameter(0, "Amount", 0.5f);
        // Law 1, equal power.
        describeParameter(1, "Law", 0.2f);
        for (unsigned i = 0; i < 2; ++i) setParameter(i, defaults[i]);
    }

    // The law a Law value picks: trunc(8 v) within 0..7.
    static uint32_t lawOf(float v) { return static_cast<uint32_t>(kxTruncateIndex(8.0f * v, 0, 7)); }

    // [audio thread] as the mixer's owner calls it
    void setParameter(unsigned index, float value) override {
        if (index > 1) return;
        values[index] = value;
        if (index == 1) mixer.mode = lawOf(boundedValue(1, value));
        mixer.setdrywet(level_ * boundedValue(0, values[0]));
    }
    void setdrywet(float amount) override {
        level_ = amount;
        mixer.setdrywet(level_ * boundedValue(0, values[0]));
    }
    void blockprocess(float* left, float* right, int frames) override {
        for (int done = 0; done < frames;) {
            const int n = std::min(frames - done, kScratch);
            std::copy_n(right + done, n, wetLeft_);
            std::copy_n(left + done, n, wetRight_);
            mixer.doMix(left + done, right + done, wetLeft_, wetRight_, static_cast<unsigned>(n));
            done += n;
        }
    }

    KxDryWetMixer mixer;

private:
    static constexpr int kScratch = 256;
    float level_ = 1.0f;
    float wetLeft_[kScratch] = {};
    float wetRight_[kScratch] = {};
};

} // namespace kxtest
