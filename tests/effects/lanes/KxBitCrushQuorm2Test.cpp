/*
 * Checks the bit crusher by setting its three parameters through the driver, rendering short
 * signals and comparing both the output and the effect's own fields with worked values. The tests
 * follow the signal: a phase decides when an input sample is taken and held, the held value is
 * truncated to a step, and a filtered and shaped copy is blended in. Most tests start from
 * buildCrush, which also runs the ramps out, so that a later render shows settled behaviour. The
 * last tests cover the fade to bypass and the reset.
 */
#include "KxBitCrushQuorm2.h"
#include "KxBsmallfilter.h"
#include "KxEffectDriver.h"
#include "KxEffectMeasures.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace kxtest;

namespace {

// The crush lane: on a rate change the engine resets the filters, then onSRATEChange.
KxBitCrushQuorm2& buildCrush(KxEffectDriver& d, float bit, float srate, float dist) {
    using L = KxLaneCalls;
    KxBitCrushQuorm2& fx = d.emplace<KxBitCrushQuorm2>(L().onRate(L::kReset | L::kSrate), 187, d.info);
    d.setParameter(0, bit);
    d.setParameter(1, srate);
    d.setParameter(2, dist);
    // Silence for 256 samples is four ticks of 64. Without it the first samples of a test would
    // still be blended with the wet and dist ramps on their way.
    Signal l(256, 0.0f), r(256, 0.0f);
    d.process(l, r);   // ramps settle: wet 1, dist as set
    return fx;
}

TEST(BitCrush, IsNamedAndStartsAsConstructed) {
    KxEffectDriver d;
    KxBitCrushQuorm2& fx = d.emplace<KxBitCrushQuorm2>(KxLaneCalls(), 187, d.info);
    EXPECT_STREQ(fx.name, "bitchcrush_c");
    const char* names[3] = {"bit", "srate", "dist"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_STREQ(fx.getParameterName(static_cast<unsigned>(i)), names[i]);
        EXPECT_EQ(fx.getDefaultValue(i), 0.5f);
    }
    // The starting values differ from the 0.5 that getDefaultValue reports, so a lane that should
    // sound at the defaults has to set them.
    EXPECT_EQ(fx.values[0], 0.0f);
    EXPECT_EQ(fx.values[1], 0.22f);
    EXPECT_EQ(fx.values[2], 0.22f);
    EXPECT_EQ(fx.wetGain, 0.0f);
    // The coefficient is a double filled from a float constant. The cast from 0.011859f gives the
    // same bits; the double literal 0.011859 would not compare equal.
    EXPECT_EQ(fx.leftPre->f, static_cast<double>(0.011859f));
    EXPECT_EQ(fx.rightPost->f, static_cast<double>(0.38f));
    // The filter before the shaper hands out its high-pass output, the one after it its low-pass
    // output.
    EXPECT_EQ(fx.leftPre->output, &fx.leftPre->high);
    EXPECT_EQ(fx.leftPost->output, &fx.leftPost->low);
    EXPECT_TRUE(d.tempoListeners.isInside(&fx));
    // The call leaves the buffer as it was, so a caller has to fill it beforehand.
    char text[32] = "kept";
    fx.getParameterValueString(0, 0.7f, text);
    EXPECT_STREQ(text, "kept");
}

// The step is an eighth of the value but at least 1e-6: 0.25 gives 0.03125, while 1e-7 would give
// 1.25e-8 and is raised to the floor, as 0 is.
TEST(BitCrush, BitSetsTheQuantisationStep) {
    struct Case { float bit, step; };
    const Case cases[] = {{0.0f, 1e-6f}, {1.0f, 0.125f}, {0.5f, 0.0625f}, {1e-7f, 1e-6f}, {0.25f, 0.03125f}};
    KxEffectDriver d;
    KxBitCrushQuorm2& fx = d.emplace<KxBitCrushQuorm2>(KxLaneCalls(), 187, d.info);
    for (const Case& c : cases) {
        fx.setParameter(0, c.bit);
        EXPECT_EQ(fx.step, c.step) << c.bit;
    }
}

TEST(BitCrush, SrateIsQuantisedToEightiethsOfTheHoldRate) {
    struct Case { float rate, srate, q; };
    const Case cases[] = {
        {44100.0f, 0.0f, 0.0125f},  {44100.0f, 0.0125f, 0.0125f}, {44100.0f, 0.22f, 0.2125f},
        {44100.0f, 1.0f, 1.0f},     {48000.0f, 0.5f, 0.5f},        {96000.0f, 0.22f, 0.2125f},
    };
    for (const Case& c : cases) {
        KxEffectDriver d(c.rate);
        KxBitCrushQuorm2& fx = buildCrush(d, 0.0f, c.srate, 0.0f);
        EXPECT_FLOAT_EQ(fx.srateQuantised, c.q) << c.srate;
        EXPECT_FLOAT_EQ(fx.holdIncrement, c.q * 44100.0f / c.rate) << c.rate;
        EXPECT_FLOAT_EQ(fx.rateRatio, c.rate / 44100.0f);
    }
}

struct QuantCase {
    float bit, in, out;
};

// Truncation goes towards zero on both sides: 0.74 / 0.125 = 5.92 keeps 5 steps, 0.625, and -0.3 /
// 0.125 = -2.4 keeps -2 steps, -0.25. At bit 0 the step of 1e-6 stays within the tolerance.
TEST(BitCrush, HeldValuesAreTruncatedToTheStep) {
    const QuantCase cases[] = {
        {1.0f, 0.3f, 0.25f},   {1.0f, -0.3f, -0.25f}, {1.0f, 0.1f, 0.0f},     {1.0f, 0.74f, 0.625f},
        {0.5f, 0.3f, 0.25f},   {0.5f, 0.2f, 0.1875f}, {0.0f, 0.3f, 0.3f},
    };
    for (const QuantCase& c : cases) {
        KxEffectDriver d;
        buildCrush(d, c.bit, 1.0f, 0.0f);   // every sample held, dry signal only
        const StereoSignal out = render(d, Signal(256, c.in), Signal(256, c.in));
        EXPECT_NEAR(out.left[255], c.out, 1e-6) << c.bit << " " << c.in;
        EXPECT_NEAR(out.right[255], c.out, 1e-6) << c.bit << " " << c.in;
    }
}

// No sample is processed between the change and the checks, so the effect must requantise from the
// unquantised value it holds. At the lowest srate the next hold could be 80 samples away.
TEST(BitCrush, ChangingBitRequantisesTheHeldValueAtOnce) {
    KxEffectDriver d;
    KxBitCrushQuorm2& fx = buildCrush(d, 0.0f, 1.0f, 0.0f);
    render(d, Signal(64, 0.3f), Signal(64, 0.3f));
    fx.setParameter(0, 1.0f);
    EXPECT_FLOAT_EQ(fx.quantisedLeft, 0.25f);
    EXPECT_FLOAT_EQ(fx.quantisedRight, 0.25f);
}

// Number of value changes in one second of a rising ramp.
int holdsPerSecond(float rate, float srate) {
    KxEffectDriver d(rate);
    buildCrush(d, 0.0f, srate, 0.0f);
    const size_t n = static_cast<size_t>(rate);
    Signal ramp(n);
    // The ramp rises by at least 5.2e-6 per sample, at 96 kHz, which is more than the step of 1e-6
    // at bit 0. Each hold therefore yields a new value, and counting changes counts holds.
    for (size_t i = 0; i < n; ++i) ramp[i] = 0.5f * static_cast<float>(i) / static_cast<float>(n);
    const StereoSignal out = render(d, ramp, ramp);
    int changes = 0;
    for (size_t i = 1; i < n; ++i) changes += out.left[i] != out.left[i - 1] ? 1 : 0;
    return changes;
}

// The counts are the whole part of q × 44100: 0.0125 gives 551.25 and 0.2125 gives 9371.25,
// whatever the sample rate.
TEST(BitCrush, HoldRateIsQTimes44100PerSecondAtEveryRate) {
    struct Case { float rate, srate; int holds; };
    const Case cases[] = {
        {44100.0f, 1.0f, 44100}, {44100.0f, 0.0f, 551},  {44100.0f, 0.22f, 9371},
        {48000.0f, 0.22f, 9371}, {96000.0f, 0.22f, 9371}, {96000.0f, 0.0f, 551},
    };
    for (const Case& c : cases) {
        // the phase is a float: its rounding moves the count by a few per mille
        EXPECT_NEAR(holdsPerSecond(c.rate, c.srate), c.holds, 1 + c.holds / 1000) << c.rate << " " << c.srate;
    }
}

TEST(BitCrush, MinimumSrateHoldsEveryEightiethSample) {
    KxEffectDriver d;
    buildCrush(d, 0.0f, 0.0f, 0.0f);
    Signal ramp(2000);
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = 0.0001f * static_cast<float>(i);
    const StereoSignal out = render(d, ramp, ramp);
    std::vector<size_t> changes;
    for (size_t i = 1; i < out.left.size(); ++i)
        if (out.left[i] != out.left[i - 1]) changes.push_back(i);
    ASSERT_GE(changes.size(), 20u);
    // 0.0125 per sample in a float phase: 80 samples, give or take the rounding
    for (size_t i = 1; i < changes.size(); ++i) {
        EXPECT_GE(changes[i] - changes[i - 1], 79u);
        EXPECT_LE(changes[i] - changes[i - 1], 81u);
    }
    // The gaps add up to last minus first, so the rounding of single gaps cancels out and the mean
    // can be held to a much tighter bound than each gap.
    const double mean = static_cast<double>(changes.back() - changes.front()) / static_cast<double>(changes.size() - 1);
    EXPECT_NEAR(mean, 80.0, 0.05);
}

TEST(BitCrush, DistBlendsFromTheDryInputToTheShapedSignalAlone) {
    const Signal dc(8192, 0.5f);
    {
        KxEffectDriver d;
        buildCrush(d, 0.0f, 1.0f, 0.0f);
        const StereoSignal out = render(d, dc, dc);
        EXPECT_NEAR(out.left.back(), 0.5f, 1e-6);
    }
    {
        // the drive's high-pass removes a constant input: nothing is left
        KxEffectDriver d;
        buildCrush(d, 0.0f, 1.0f, 1.0f);
        const StereoSignal out = render(d, dc, dc);
        EXPECT_NEAR(out.left.back(), 0.0f, 1e-4);
        // a tone is driven into the shaper (at most ±2.5) and scaled by 0.1
        const StereoSignal tone = render(d, sine(8192, 2000.0, 44100.0, 0.5f), sine(8192, 2000.0, 44100.0, 0.5f));
        EXPECT_GT(peak(tone.left), 0.1f);
        EXPECT_LT(peak(tone.left), 0.35f);
    }
}

TEST(BitCrush, StoppedLaneRunsUntilTheWetLevelHasSnappedToZero) {
    KxEffectDriver d;
    KxBitCrushQuorm2& fx = buildCrush(d, 1.0f, 0.3f, 0.5f);
    d.setLevel(0.0f);
    // Exactly one tick long, so that each render below shows one state of the fade: not yet begun,
    // falling by 1/64 per sample, and finished.
    const Signal in = noise(64, 8);
    // The test is on the wet target: right after setdrywet(0) the step is still
    // 0, so this tick's samples pass untouched ...
    const StereoSignal held = render(d, in, in);
    EXPECT_EQ(held.left, in);
    EXPECT_EQ(fx.wetLevel, 1.0f);
    // ... the next clock starts the ramp down, which is processed ...
    const StereoSignal fading = render(d, in, in);
    EXPECT_NE(fading.left, in);
    EXPECT_EQ(fx.wetStep, -0.015625f);
    // ... and once it has snapped to 0 the samples pass untouched again.
    const StereoSignal stopped = render(d, in, in);
    EXPECT_EQ(fx.wetLevel, 0.0f);
    EXPECT_EQ(fx.wetStep, 0.0f);
    EXPECT_EQ(stopped.left, in);
    EXPECT_EQ(stopped.right, in);
}

TEST(BitCrush, ResetClearsTheFiltersAndRestoresTheirCoefficients) {
    KxEffectDriver d;
    KxBitCrushQuorm2& fx = buildCrush(d, 0.5f, 0.5f, 0.5f);
    render(d, noise(1024, 3), noise(1024, 4));
    // Moves the coefficient off its built value; otherwise the check after reset() would pass even
    // if reset() left it alone.
    fx.leftPre->f = 0.3;
    fx.reset();
    EXPECT_EQ(fx.leftPre->low, 0.0);
    EXPECT_EQ(fx.rightPost->band, 0.0);
    EXPECT_EQ(fx.leftPre->f, static_cast<double>(0.011859f));
    EXPECT_EQ(fx.leftPost->f, static_cast<double>(0.38f));
}

} // namespace
