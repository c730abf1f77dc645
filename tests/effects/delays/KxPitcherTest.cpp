/*
 * Drives a pitch shifter that reads a delay ring through two moving taps, and checks its
 * parameter, its delay, its frequency scaling and its state handling. The pitch value sets a rate,
 * the rate moves an offset through a 512-sample window on each sample, and the offset's wrap is
 * where a tap switch becomes visible. Tests that need output render signals through a driver,
 * while others call the effect directly and read its public fields. Expected values follow from
 * speed = 1 + rate and from the 511-sample delay at rate 0.
 */
#include "KxEffectDriver.h"
#include "KxEffectMeasures.h"
#include "KxPitcher.h"
#include "KxSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using namespace kxtest;

namespace {

// A fully wet pitcher on a driver at 44.1 kHz.
KxPitcher& wetPitcher(KxEffectDriver& d, float pitch) {
    // The reference points into the driver, so it must not outlive d.
    KxPitcher& fx = d.emplace<KxPitcher>(KxLaneCalls().onRate(KxLaneCalls::kReset), 1, d.info);
    d.setParameter(0, pitch);
    return fx;
}

// Offsets after each sample of silence run one sample at a time.
std::vector<float> offsets(KxPitcher& fx, size_t frames) {
    std::vector<float> out;
    // The same two floats go in on every call and are never cleared, so the input stays silent
    // only if the rings are empty: pass a freshly built pitcher.
    float l = 0.0f, r = 0.0f;
    for (size_t i = 0; i < frames; ++i) {
        fx.blockprocess(&l, &r, 1);
        out.push_back(fx.offset);
    }
    return out;
}

} // namespace

TEST(KxPitcher, IsBuiltAlignedWithOnePitchParameterAndItsRingsRegistered) {
    KxEffectDriver d;
    // Counted relative to the driver's own entries. The inner scope destroys the pitcher, so the
    // last check proves that both rings are unregistered again.
    const size_t before = d.memory.entries.size();
    {
        // Allocated on the heap because the 32-byte alignment has to hold for new as well, not
        // just for objects on the stack.
        std::unique_ptr<KxPitcher> fx(new KxPitcher(3, d.info));
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(fx.get()) % 32, 0u);
        EXPECT_STREQ(fx->name, "KxEffect unspecified");
        EXPECT_EQ(fx->parameterCount, 1);
        EXPECT_STREQ(fx->getParameterName(0u), "Pitch");
        EXPECT_EQ(fx->getDefaultValue(0), 0.5f);
        // The stored value starts at 0 although the default is 0.5; construction does not apply
        // the default.
        EXPECT_EQ(fx->values[0].load(), 0.0f);
        EXPECT_EQ(fx->window, 512);
        EXPECT_EQ(fx->offset, 0.0f);
        EXPECT_EQ(fx->writeIndex, 512);
        EXPECT_TRUE(fx->getBipolarDisplay(0));
        EXPECT_FALSE(fx->getBipolarDisplay(1));
        EXPECT_FALSE(fx->needsClock());
        EXPECT_EQ(d.memory.entries.size(), before + 2);
    }
    EXPECT_EQ(d.memory.entries.size(), before);
}

TEST(KxPitcher, PitchSetsTheOffsetRateAndItsTextInSemitones) {
    KxEffectDriver d;
    KxPitcher fx(3, d.info);
    // The rate has two slopes: value - 0.5 below the middle and 2 * (value - 0.5) above it, so
    // 0.25 gives -0.25 but 0.75 gives 0.5. The text has one slope, 24 * (value - 0.5).
    struct Case {
        float value;
        float rate;
        const char* text;
    };
    for (const Case& c : {Case{0.0f, -0.5f, "-12.00"}, Case{0.25f, -0.25f, "-6.00"}, Case{0.5f, 0.0f, "0.00"},
                          Case{0.75f, 0.5f, "6.00"}, Case{1.0f, 1.0f, "12.00"}}) {
        fx.setParameter(0, c.value);
        EXPECT_EQ(fx.rate.load(), c.rate) << c.value;
        char text[KxEffect::kTextSize] = "untouched";
        fx.getParameterValueString(0, c.value, text);
        EXPECT_STREQ(text, c.text);
    }
    char text[KxEffect::kTextSize] = "untouched";
    // Index 1 is no parameter, and the caller's buffer must then keep its content.
    fx.getParameterValueString(1, 0.5f, text);
    EXPECT_STREQ(text, "untouched");
}

TEST(KxPitcher, PitchOneHalfDelaysTheInputBy511SamplesThroughTapAAlone) {
    KxEffectDriver d;
    wetPitcher(d, 0.5f);
    // Impulses on both sides of the ring's wrap, so every write position is crossed.
    const size_t frames = 6000;
    Signal in(frames, 0.0f);
    // Neighbours lie at least 600 samples apart, more than the delay, so each echo falls before
    // the next impulse. The last one comes out at 3900 + 511 = 4411, well inside the render.
    const size_t at[] = {100, 700, 1300, 2100, 3000, 3900};
    for (size_t a : at) in[a] = 1.0f;
    const StereoSignal out = render(d, in, in, 97);
    for (size_t i = 0; i < frames; ++i) {
        bool echo = false;
        for (size_t a : at) echo = echo || i == a + 511;
        ASSERT_EQ(out.left[i], echo ? 1.0f : 0.0f) << i;
        ASSERT_EQ(out.right[i], echo ? 1.0f : 0.0f) << i;
    }
}

TEST(KxPitcher, PitchScalesTheDominantFrequencyBySpeed) {
    struct Case {
        float value;
        double speed;
    };
    for (const Case& c : {Case{0.0f, 0.5}, Case{0.25f, 0.75}, Case{0.5f, 1.0}, Case{1.0f, 2.0}})
        for (float rate : {44100.0f, 48000.0f}) {
            KxEffectDriver d(rate);
            wetPitcher(d, c.value);
            // Five cycles per window: both taps then read the same phase, so the
            // switches modulate the level only and the shifted sine stands alone.
            const double hz = 5.0 * rate / 512.0;
            const Signal in = sine(32768 + 4096, hz, rate, 0.5f);
            const StereoSignal out = render(d, in, in);
            // Drops the start, where the rings are still filling, and leaves 32768 samples to
            // measure.
            const Signal tail(out.left.begin() + 4096, out.left.end());
            EXPECT_NEAR(dominantFrequency(tail, rate), hz * c.speed, 0.005 * hz * c.speed)
                << "Pitch " << c.value << " at " << rate;
        }
}

// The period is the window divided by the size of the rate: 512 / 1 = 512 samples at pitch 1 and
// 512 / 0.5 = 1024 at pitch 0.
TEST(KxPitcher, TheOffsetWrapsEveryWindowAtDoubleSpeedAndEveryTwoWindowsAtHalfSpeed) {
    struct Case {
        float value;
        size_t period;
    };
    for (const Case& c : {Case{1.0f, 512}, Case{0.0f, 1024}}) {
        KxEffectDriver d;
        KxPitcher& fx = wetPitcher(d, c.value);
        const std::vector<float> o = offsets(fx, 8192);
        std::vector<size_t> wraps;
        // An ordinary step is at most 1, so a jump of more than half the window can only be a
        // wrap.
        for (size_t i = 1; i < o.size(); ++i)
            if (std::fabs(o[i] - o[i - 1]) > 256.0f) wraps.push_back(i);
        ASSERT_GE(wraps.size(), 4u) << c.value;
        for (size_t k = 1; k < wraps.size(); ++k) EXPECT_EQ(wraps[k] - wraps[k - 1], c.period) << c.value;
        for (float v : o) {
            EXPECT_GE(v, 0.0f);
            EXPECT_LT(v, 512.0f);
        }
    }
}

TEST(KxPitcher, TheSwitchBetweenTheTapsLeavesNoStepLargerThanTheShiftedSinesOwnChange) {
    const double hz = 100.0, rate = 44100.0;
    const float amplitude = 0.8f;
    for (float pitch : {0.0f, 0.3f, 0.8f, 1.0f}) {
        KxEffectDriver d;
        KxPitcher& fx = wetPitcher(d, pitch);
        const double speed = 1.0 + fx.rate.load();
        // The largest sample-to-sample change of the sine at its shifted frequency.
        const double ownChange = 2.0 * amplitude * std::sin(3.14159265358979 * hz * speed / rate);
        const Signal in = sine(16384, hz, rate, amplitude);
        float worst = 0.0f;
        size_t switches = 0;
        float previousOffset = fx.offset;
        float previousOut = 0.0f;
        for (size_t i = 0; i < in.size(); ++i) {
            // Copies, because process overwrites them with the output; single-sample blocks let
            // the offset be read after every sample.
            float l = in[i], r = in[i];
            d.process(&l, &r, 1);
            // From the second window on, when both taps read the sine.
            if (i > 2048 && std::fabs(fx.offset - previousOffset) > 256.0f) {
                worst = std::max(worst, std::fabs(l - previousOut));
                ++switches;
            }
            previousOffset = fx.offset;
            previousOut = l;
        }
        // Without this a run with no switches would pass with worst still 0. Slow rates wrap
        // rarely: -0.2 needs 2560 samples per wrap, so shortening the input can fail here.
        ASSERT_GT(switches, 5u) << pitch;
        // The rising gain adds at most a few per cent where the sine is steepest.
        EXPECT_LE(worst, 1.05 * ownChange) << pitch;
    }
}

TEST(KxPitcher, ResetReturnsToTheStateAfterConstruction) {
    KxEffectDriver d;
    KxPitcher& fx = wetPitcher(d, 0.8f);
    const Signal in = noise(3000, 5);
    render(d, in, in);
    // Shows that the render moved the state, so the checks after the reset mean something.
    EXPECT_NE(fx.offset, 0.0f);
    fx.reset();
    EXPECT_EQ(fx.offset, 0.0f);
    EXPECT_EQ(fx.writeIndex, 512);
    for (float v : fx.ringL) ASSERT_EQ(v, 0.0f);
    for (float v : fx.ringR) ASSERT_EQ(v, 0.0f);
}

TEST(KxPitcher, AMemoryResetSilencesTheRings) {
    KxEffectDriver d;
    KxPitcher& fx = wetPitcher(d, 0.5f);
    const Signal in = noise(3000, 5);
    render(d, in, in);
    d.memory.resetMemory();
    // 2048 samples outlast the 511-sample delay, so leftover noise would be heard.
    const StereoSignal out = render(d, silence(2048), silence(2048));
    EXPECT_EQ(peak(out.left), 0.0f);
    EXPECT_EQ(peak(out.right), 0.0f);
    EXPECT_EQ(fx.ringL[1024], 0.0f);
}

TEST(KxPitcher, MixesTheDryInputWithTheBaseEqualPowerLaw) {
    KxEffectDriver d;
    wetPitcher(d, 0.5f);
    d.setMix(0.25f);
    Signal in(2048, 0.0f);
    in[10] = 1.0f;
    const StereoSignal out = render(d, in, in);
    // The dry gain is sqrt(1 - mix), about 0.866, and the wet gain sqrt(mix) = 0.5, so their
    // squares add up to 1. The wet impulse arrives at 10 + 511 = 521.
    EXPECT_FLOAT_EQ(out.left[10], std::sqrt(0.75f));
    EXPECT_FLOAT_EQ(out.left[521], std::sqrt(0.25f));
}
