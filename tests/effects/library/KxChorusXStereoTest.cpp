/*
 * Runs the stereo chorus, mostly inside an effect driver, and compares its taps, mix and output
 * with values worked out by hand or with a stored hash. A control tick sets the targets and steps,
 * and the block after it moves the taps and the mix sample by sample. The order of tick, copy and
 * block therefore matters wherever taps are read. Taps 0 and 1 belong to the left channel, 2 and 3
 * to the right.
 */
#include "KxChorusXStereo.h"
#include "KxEffectDriver.h"
#include "KxOutputHash.h"
#include "KxSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

using namespace kxtest;

namespace {

const float kRates[] = {44100.0f, 48000.0f, 96000.0f};

// The driver owns the effect it builds here, so the reference is good only while d lives.
KxChorusXStereo& makeChorus(KxEffectDriver& d) {
    return d.emplace<KxChorusXStereo>(KxLaneCalls().onRate(KxLaneCalls::kSrate), 40, d.info, nullptr);
}

// Runs silence through the driver for the given time and records the four tap
// delays (in milliseconds) after every control tick.
std::vector<std::array<double, 4>> tapTrace(KxEffectDriver& d, double seconds) {
    // The cast needs a driver whose effect came from makeChorus.
    auto& fx = static_cast<KxChorusXStereo&>(d.effect());
    std::vector<std::array<double, 4>> trace;
    std::vector<float> left(KxEffectDriver::kTick), right(KxEffectDriver::kTick);
    const long ticks = static_cast<long>(seconds * d.info.sampleRate / KxEffectDriver::kTick);
    for (long t = 0; t < ticks; ++t) {
        std::fill(left.begin(), left.end(), 0.0f);
        std::fill(right.begin(), right.end(), 0.0f);
        d.process(left.data(), right.data(), KxEffectDriver::kTick);
        std::array<double, 4> ms{};
        // Taps are kept in samples; in milliseconds the same limits serve at each sample rate.
        for (int k = 0; k < 4; ++k) ms[static_cast<size_t>(k)] = fx.taps[k] / fx.samplesPerMs;
        trace.push_back(ms);
    }
    return trace;
}

// Frequency of one tap's swing, from its upward crossings of the middle.
double swingHertz(const std::vector<std::array<double, 4>>& trace, size_t tap, double ticksPerSecond) {
    double lo = 1e9, hi = -1e9;
    for (const auto& t : trace) lo = std::min(lo, t[tap]), hi = std::max(hi, t[tap]);
    const double middle = 0.5 * (lo + hi);
    std::vector<double> ups;
    for (size_t k = 1; k < trace.size(); ++k) {
        const double a = trace[k - 1][tap], b = trace[k][tap];
        if (a < middle && b >= middle) ups.push_back(static_cast<double>(k - 1) + (middle - a) / (b - a));
    }
    // A single crossing encloses no cycle; returning 0 fails the comparison instead of dividing
    // zero by zero.
    if (ups.size() < 2) return 0.0;
    return ticksPerSecond * static_cast<double>(ups.size() - 1) / (ups.back() - ups.front());
}

} // namespace

TEST(KxChorusXStereo, IsBuiltWithItsParametersRingsAndRegistration) {
    KxEffectDriver d(48000.0f);
    const size_t entries = d.memory.entries.size();
    {
        // The inner scope destroys the effect before the last count, which must be back at its
        // start once the four memory entries are gone.
        std::unique_ptr<KxChorusXStereo> fx(new KxChorusXStereo(40, d.info, nullptr));
        EXPECT_EQ(reinterpret_cast<uintptr_t>(fx.get()) % 32, 0u);
        EXPECT_STREQ(fx->name, "KxChorusXStereo");
        EXPECT_STREQ(fx->getParameterName(0u), "F");
        EXPECT_STREQ(fx->getParameterName(1u), "depth");
        EXPECT_EQ(fx->getDefaultValue(0), 1.0f);
        EXPECT_EQ(fx->getDefaultValue(1), 1.0f);
        EXPECT_EQ(fx->values[0].load(), 1.0f);
        // 48000 / 44100 * 1000 is 1088.4, cut to 1088.
        EXPECT_EQ(fx->ringLength, static_cast<int>(1000.0f * d.info.rateFactor));
        EXPECT_EQ(fx->ringLength, 1088);
        EXPECT_EQ(fx->mixTarget, 1.0f);
        // The mix starts dry and moves to the target of 1, so the first samples fade the wet
        // signal in.
        EXPECT_EQ(fx->mixCurrent, 0.0f);
        EXPECT_TRUE(fx->needsClock());
        EXPECT_EQ(d.memory.entries.size(), entries + 4);
        EXPECT_TRUE(d.tempoListeners.isInside(fx.get()));
        char text[KxEffect::kTextSize] = "";
        fx->getParameterValueString(0, 0.5f, text);
        EXPECT_STREQ(text, "todo");
    }
    EXPECT_EQ(d.memory.entries.size(), entries);
}

TEST(KxChorusXStereo, WithFAtZeroTheSidesSwingAt016And0129443Hertz) {
    for (float rate : kRates) {
        KxEffectDriver d(rate);
        makeChorus(d);
        d.setParameter(0, 0.0f);
        // The right side's cycle lasts 1 / 0.129443 = 7.73 seconds, so 17 seconds hold 2.2 of
        // them, enough for the two upward crossings swingHertz needs.
        const auto trace = tapTrace(d, 17.0);
        const double ticksPerSecond = d.info.sampleRate / KxEffectDriver::kTick;
        EXPECT_NEAR(swingHertz(trace, 0, ticksPerSecond), 0.16, 0.16 * 0.003) << rate;
        EXPECT_NEAR(swingHertz(trace, 1, ticksPerSecond), 0.16, 0.16 * 0.003) << rate;
        EXPECT_NEAR(swingHertz(trace, 2, ticksPerSecond), 0.129443, 0.129443 * 0.003) << rate;
    }
}

TEST(KxChorusXStereo, AtDepthZeroTheTapsSwingAroundTheirCentres) {
    for (float rate : kRates) {
        KxEffectDriver d(rate);
        makeChorus(d);
        d.setParameter(0, 1.0f);  // 4.16 and 3.37 Hz: many cycles in two seconds
        d.setParameter(1, 0.0f);
        const auto trace = tapTrace(d, 2.0);
        std::array<double, 4> lo{1e9, 1e9, 1e9, 1e9}, hi{-1e9, -1e9, -1e9, -1e9};
        // The first four ticks are skipped so that the run-in of the taps doesn't count towards
        // their range.
        for (size_t k = 4; k < trace.size(); ++k)
            for (size_t t = 0; t < 4; ++t) lo[t] = std::min(lo[t], trace[k][t]), hi[t] = std::max(hi[t], trace[k][t]);
        for (size_t t = 0; t < 2; ++t) {
            EXPECT_NEAR(lo[t], 0.1, 0.002) << rate << " tap " << t;
            EXPECT_NEAR(hi[t], 0.3, 0.002) << rate << " tap " << t;
        }
        // The left taps swing 0.2 ms plus or minus 0.1; the right ones swing 0.238 ms plus or
        // minus 0.119, which is 1.19 times the left values.
        for (size_t t = 2; t < 4; ++t) {
            EXPECT_NEAR(lo[t], 0.119, 0.002) << rate << " tap " << t;
            EXPECT_NEAR(hi[t], 0.357, 0.002) << rate << " tap " << t;
        }
    }
}

TEST(KxChorusXStereo, AtMixZeroPassesTheInputExactly) {
    for (float rate : kRates) {
        KxEffectDriver d(rate);
        // The owner sets the mix before the first tick (the chorus starts at a target of 1).
        makeChorus(d).setdrywet(0.0f);
        d.setMix(0.0f);
        const Signal in = noise(20000, 9);
        Signal left = in, right = in;
        d.process(left, right);
        // The output is in + (wet - in) * mix, which at mix 0 adds nothing, so exact equality can
        // be asked for.
        EXPECT_EQ(left, in) << rate;
        EXPECT_EQ(right, in) << rate;
    }
}

TEST(KxChorusXStereo, AtMixOneGivesTheScaledInputPlusTheChannelsTwoTaps) {
    KxEffectDriver d;
    auto& fx = makeChorus(d);
    // Let the mix fade in and the taps settle, then compare one tick sample by sample
    // with a delay line fed by the same pre-emphasised input.
    const Signal in = noise(64 * 40, 12);
    std::vector<float> emphasised;
    float e = 0.0f;
    for (float x : in) {
        // Each value depends on the one before, so this must run from the first sample on: an
        // input of 1 then 0 gives 0.8882, then -0.3109. One series serves both channels, as they
        // get the same input.
        e = 1.53846f * (x * 0.5773503f) - 0.35f * e;
        emphasised.push_back(e);
    }
    Signal left = in, right = in;
    for (size_t at = 0; at + 64 <= in.size(); at += 64) {
        // True for the 40th block alone, where at is 2496 and 2496 + 128 exceeds 2560.
        const bool last = at + 128 > in.size();
        d.tick();
        std::array<float, 4> before{};
        // Copied after the tick has set the steps and before the block moves the taps; later they
        // would already hold their end values.
        std::copy(std::begin(fx.taps), std::end(fx.taps), before.begin());
        const std::array<float, 4> steps{fx.tapSteps[0], fx.tapSteps[1], fx.tapSteps[2], fx.tapSteps[3]};
        const float mixBefore = fx.mixCurrent, mixStep = fx.mixStep;
        fx.blockprocess(left.data() + at, right.data() + at, 64);
        if (!last) continue;
        // The taps and the mix step on sample by sample, as the effect steps them.
        std::array<float, 4> tap = before;
        float mix = mixBefore;
        for (size_t i = 0; i < 64; ++i) {
            const size_t n = at + i;
            mix += mixStep;
            for (size_t k = 0; k < 4; ++k) tap[k] += steps[k];
            // On the last sample a moving tap or mix is set to its target, which drops the
            // rounding error of the 64 additions.
            if (i == 63) {
                if (mixStep != 0.0f) mix = fx.mixTarget;
                for (size_t k = 0; k < 4; ++k)
                    if (steps[k] != 0.0f) tap[k] = fx.tapTargets[k];
            }
            auto read = [&](float t) {
                const float delay = std::max(t, 0.0f);
                const float whole = std::trunc(delay);
                const long j = static_cast<long>(n) - static_cast<long>(whole);
                // A delay of 2.25 gives whole = 2 and weighs sample n - 2 by 0.75 and sample n - 3
                // by 0.25.
                const float a = emphasised[static_cast<size_t>(j - 1)], b = emphasised[static_cast<size_t>(j)];
                return a + (b - a) * (1.0f - (delay - whole));
            };
            const float x = in[n] * 0.5773503f;
            const float expected = in[n] + (x + read(tap[0]) + read(tap[1]) - in[n]) * mix;
            EXPECT_NEAR(left[n], expected, 1e-6f) << i;
            const float expectedR = in[n] + (x + read(tap[2]) + read(tap[3]) - in[n]) * mix;
            EXPECT_NEAR(right[n], expectedR, 1e-6f) << i;
        }
        EXPECT_EQ(fx.mixCurrent, 1.0f);
    }
}

TEST(KxChorusXStereo, ARateDropKeepsEveryReadInsideTheShorterRings) {
    KxEffectDriver d(192000.0f);
    makeChorus(d);
    d.setParameter(1, 1.0f);
    const Signal in = noise(8192, 2);
    Signal left = in, right = in;
    d.process(left, right);
    // The rings shrink to 250 samples; the old centre delays are still set until the
    // driver re-applies depth, and a block runs in between.
    auto& fx = static_cast<KxChorusXStereo&>(d.effect());
    d.info.setSampleRate(11050.0f);
    fx.onSRATEChange();
    // 11050 / 44100 * 1000 is 250.6, cut to 250, down from 4353 at 192000 Hz.
    EXPECT_EQ(fx.ringLength, 250);
    left = in;
    right = in;
    fx.blockprocess(left.data(), right.data(), 64);
    EXPECT_TRUE(allFinite(left));
    EXPECT_LT(peak(left), 8.0f);
}

// The chorus gives, to the bit, what it gave when this hash was taken: noise, silence,
// clicks and non-finite samples in host blocks of 1 to 200 frames, some longer than a
// tick so that the ramps land inside them, while rate, depth and mix move.
TEST(KxChorusXStereo, KeepsItsOutputToTheBit) {
    KxEffectDriver d(48000.0f);
    auto& fx = makeChorus(d);
    Signal left = noiseAndClicks(240000, 48000.0, 97), right = noiseAndClicks(240000, 48000.0, 98);
    left[1000] = std::numeric_limits<float>::infinity();
    right[2000] = std::numeric_limits<float>::quiet_NaN();
    // The seed and the order of the draws fix the parameter moves and block lengths; one draw more
    // or less changes the hash.
    KxHashRandom r(9);
    size_t sinceTick = 0;
    for (size_t at = 0; at < left.size();) {
        if (r.below(40) == 0) {
            fx.setParameter(0, r.unit());
            fx.setParameter(1, r.unit());
            fx.setdrywet(r.unit());
        }
        // A tick falls at a block start once 64 samples have passed, and the count restarts from
        // 0, so a block of 200 still brings a single tick.
        if (sinceTick >= 64) {
            fx.clock();
            sinceTick = 0;
        }
        const size_t n = std::min<size_t>(1 + r.below(200), left.size() - at);
        fx.blockprocess(left.data() + at, right.data() + at, static_cast<int>(n));
        at += n;
        sinceTick += n;
    }
    KxAudioHash hash;
    hash.add(left);
    hash.add(right);
    EXPECT_EQ(hash.value(), 0x5a63d282bfccf3fbull) << std::hex << hash.value();
}
