// The comb filter as an owner drives it, wrapped as an effect so that the catalog's
// harness, the robustness tests and the benchmarks can run it: the owner gives it the
// rate and tick length and resets it on a rate change, clocks it once per tick, maps
// its Frequency value to hertz and mixes the comb's output with the dry signal.
#pragma once

#include "KxCombFilterVexa.h"
#include "KxEffect.h"
#include "KxSystemInfo.h"

#include <algorithm>
#include <cmath>

namespace kxtest {

class KxCombFilterVexaEffect : public KxEffect {
public:
    KxCombFilterVexaEffect(int id, KxSystemInfo& info) : KxEffect(id, 2, info, nullptr) {
        setName("CombFilterVexa");
        describeParameter(0, "Frequency", 0.5f);
        describeParameter(1, "Feedback", 0.5f);
        onSRATEChange();
    }

    // Seven octaves from 27.5 Hz; values outside 0..1 reach the comb unbounded.
    static float frequencyOf(float v) { return 27.5f * std::exp2(7.0f * v); }

    void onSRATEChange() override {
        comb.setSampleRate(systemInfo->sampleRate, systemInfo->tickLength);
        comb.onSRATEChange();
        comb.reset();
    }
    void reset() override { comb.reset(); }
    void clock() override { comb.clock(); }
    bool needsClock() const override { return true; }
    // [audio thread] as the comb's owner calls it
    void setParameter(unsigned index, float value) override {
        if (index > 1) return;
        values[index] = value;
        comb.setParameter(static_cast<int>(index), index == 0 ? frequencyOf(value) : value);
    }
    void blockprocess(float* left, float* right, int frames) override {
        const float dry = dryGain, wet = wetGain;
        for (int done = 0; done < frames;) {
            const int n = std::min(frames - done, kScratch);
            float* l = left + done;
            float* r = right + done;
            std::copy_n(l, n, dryLeft_);
            std::copy_n(r, n, dryRight_);
            comb.blockprocess(l, r, n);
            for (int k = 0; k < n; ++k) {
                l[k] = dryLeft_[k] * dry + l[k] * wet;
                r[k] = dryRight_[k] * dry + r[k] * wet;
            }
            done += n;
        }
    }

    KxCombFilterVexa comb;

private:
    static constexpr int kScratch = 256;
    float dryLeft_[kScratch] = {};
    float dryRight_[kScratch] = {};
};

} // namespace kxtest
