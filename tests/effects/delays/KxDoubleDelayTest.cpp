/*
 * Tests a two-line delay whose times are picked from note rates, with crossed outputs: the first
 * time sets the right echo and the second, plus a width offset, the left one. The helpers build
 * the effect in a driver, let mix and glides settle on silence, then locate impulse echoes to a
 * fraction of a sample. The tests cover construction, the rate table, echo positions, gliding,
 * flushing at zero mix, and the ring's limits under slow tempos and changed sample rates.
 */
#include "KxDoubleDelay.h"
#include "KxEffectDriver.h"
#include "KxEffectMeasures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace kxtest;

namespace {

KxDoubleDelay& buildDouble(KxEffectDriver& d) { return d.emplace<KxDoubleDelay>(KxLaneCalls(), 314, d.info, nullptr); }

// Both times set, no feedback, then a while of silence: the mix fades in and the
// 32 ms glides land.
KxDoubleDelay& buildEcho(KxEffectDriver& d, float timeLeft, float timeRight, float width) {
    KxDoubleDelay& fx = buildDouble(d);
    d.setParameter(0, timeLeft);
    d.setParameter(1, timeRight);
    // Without feedback each line returns an impulse once, so no later round can fall into the
    // measuring window.
    d.setParameter(3, 0.0f);
    d.setParameter(4, width);
    render(d, silence(8192), silence(8192));
    return fx;
}

// Delays in samples counted from the impulse, with fractions, one for each output channel.
struct Echo {
    double left;
    double right;
};

// Where an impulse into both channels comes back in each, within a few samples of
// the expected times.
Echo measuredEchoes(KxEffectDriver& d, double expectLeft, double expectRight) {
    const size_t at = 64;
    // The longer of the two delays sets the length, and the 64 extra samples leave room for its
    // whole measuring window.
    const size_t frames = at + static_cast<size_t>(std::max(expectLeft, expectRight)) + 64;
    const StereoSignal out = render(d, impulse(frames, at), impulse(frames, at));
    auto around = [&](const Signal& x, double expect) {
        // Only the close surroundings of the expected time are examined. This confirms a predicted
        // echo; it does not search for one elsewhere.
        const size_t centre = at + static_cast<size_t>(expect);
        return echoCentroid(x, centre - 4, centre + 5) - static_cast<double>(at);
    };
    return {around(out.left, expectLeft), around(out.right, expectRight)};
}

} // namespace

TEST(KxDoubleDelay, IsBuiltWithItsNameParametersRingsAndRegistrations) {
    KxEffectDriver d;
    const size_t entries = d.memory.entries.size();
    {
        KxDoubleDelay fx(7, d.info, nullptr);
        EXPECT_STREQ(fx.name, "Doubledelay");
        const char* names[] = {"Time_Left", "Time_Right", "Diff", "Feedback", "Width"};
        const float defaults[] = {0.7697f, 0.6498f, 1.0f, 0.64f, 1.0f};
        for (unsigned i = 0; i < 5; ++i) {
            EXPECT_STREQ(fx.getParameterName(i), names[i]);
            EXPECT_EQ(fx.getDefaultValue(static_cast<int>(i)), defaults[i]);
            EXPECT_EQ(fx.values[i].load(), defaults[i]);
        }
        EXPECT_EQ(fx.ringLength, 250000u);
        EXPECT_EQ(fx.ring1.capacity, 250000u);
        // The mix starts at 0 and fades towards its 0.48 target, which is why the other tests
        // render silence before measuring.
        EXPECT_EQ(fx.mixTarget, 0.48f);
        EXPECT_EQ(fx.mixCurrent, 0.0f);
        EXPECT_FLOAT_EQ(fx.feedback, 0.8f * 0.64f);
        EXPECT_EQ(fx.diff, 0.25f);
        EXPECT_EQ(fx.widthOffset, 32.0f);
        EXPECT_TRUE(fx.needsClock());
        char text[32] = "";
        // Index 5 is one past the last parameter and gives the same text as the valid ones.
        for (unsigned i = 0; i < 6; ++i) {
            fx.getParameterValueString(i, 0.3f, text);
            EXPECT_STREQ(text, "todo");
        }
        EXPECT_EQ(d.memory.entries.size(), entries + 2);
        EXPECT_TRUE(d.tempoListeners.isInside(&fx));
    }
    EXPECT_EQ(d.memory.entries.size(), entries);
    EXPECT_TRUE(d.tempoListeners.clients.empty());
}

TEST(KxDoubleDelay, TimeValuesPickNoteRatesFromFourBeatsDownToADotted256th) {
    struct Case {
        float value;
        float rate;
    };
    // The rate counts notes per beat, and the time is 22050 / rate: 0.25 gives 88200 samples and
    // 42.666668 about 516.8. Values near a step pick that step, so 0.03 matches 0 and 0.97 matches
    // 1.
    const Case cases[] = {{0.0f, 0.25f}, {1.0f, 42.666668f}, {0.5f, 2.666667f},  {0.7697f, 16.0f},
                          {0.6498f, 8.0f}, {0.4f, 2.0f},     {0.03f, 0.25f},     {0.97f, 42.666668f}};
    for (const Case& c : cases) {
        KxEffectDriver d;
        KxDoubleDelay& fx = buildDouble(d);
        d.setParameter(0, c.value);
        d.setParameter(1, c.value);
        d.setParameter(4, 0.25f);
        SCOPED_TRACE(c.value);
        EXPECT_EQ(fx.rateA, c.rate);
        EXPECT_EQ(fx.rateB, c.rate);
        EXPECT_EQ(fx.timeA.target, 22050.0f / c.rate);
        // The width moves only the second time: 0.25 * 32 = 8 samples. The targets are already in
        // place when setParameter returns, so no audio is rendered here.
        EXPECT_EQ(fx.timeB.target, 22050.0f / c.rate + 8.0f);
    }
}

TEST(KxDoubleDelay, EchoesTheRightChannelAfterTimeAAndTheLeftAfterTimeBPlusTheWidth) {
    struct Case {
        float timeLeft, timeRight, width;
        double right, left;  // samples at 120 BPM and 44.1 kHz
    };
    const Case cases[] = {
        {0.0f, 0.0f, 0.0f, 88200.0, 88200.0},
        {1.0f, 1.0f, 0.0f, 22050.0 / 42.666668f, 22050.0 / 42.666668f},
        {0.5f, 0.5f, 1.0f, 22050.0f / 2.666667f, 22050.0f / 2.666667f + 32.0},
        {0.5f, 1.0f, 0.5f, 22050.0f / 2.666667f, 22050.0f / 42.666668f + 16.0},
    };
    for (const Case& c : cases) {
        KxEffectDriver d;
        buildEcho(d, c.timeLeft, c.timeRight, c.width);
        // The last case tells the channels apart: the right echo takes the left time, about
        // 8268.75 samples, and the left echo takes the right time plus half the width, about 516.8
        // + 16 = 532.8.
        const Echo e = measuredEchoes(d, c.left, c.right);
        SCOPED_TRACE(testing::Message() << c.timeLeft << " " << c.timeRight << " " << c.width);
        EXPECT_NEAR(e.right, c.right, 0.01);
        EXPECT_NEAR(e.left, c.left, 0.01);
    }
}

TEST(KxDoubleDelay, ATimeChangeGlidesLinearlyOver32MsAndThenSettles) {
    for (float rate : {44100.0f, 48000.0f, 96000.0f}) {
        KxEffectDriver d(rate);
        KxDoubleDelay& fx = buildEcho(d, 0.5f, 0.5f, 0.0f);
        const float from = fx.timeA.value;
        d.setParameter(0, 0.4f);  // 1/2 beat
        const float to = fx.timeA.target;
        // Without a real change there would be no glide to measure, and the step comparison
        // further down would mean nothing.
        ASSERT_NE(from, to);
        std::vector<float> glide;
        Signal l(KxEffectDriver::kTick, 0.0f), r(KxEffectDriver::kTick, 0.0f);
        // The limit of 100 ticks ends the loop if the glide never lands exactly on its target; the
        // upper time bound then fails.
        for (int tick = 0; tick < 100 && (glide.empty() || glide.back() != to); ++tick) {
            d.process(l.data(), r.data(), KxEffectDriver::kTick);
            glide.push_back(fx.timeA.value);
        }
        const double ms = 1000.0 * static_cast<double>(glide.size()) * KxEffectDriver::kTick / rate;
        const double tickMs = 1000.0 * KxEffectDriver::kTick / rate;
        SCOPED_TRACE(rate);
        // The tick count is 32 times the (single-precision) ticks per millisecond, rounded up.
        EXPECT_GE(ms, 32.0);
        // At 44.1 kHz with ticks of 64 samples, 32 ms are 22.05 ticks, rounded up to 23 or about
        // 33.4 ms. The tiny extra term absorbs rounding in the double arithmetic.
        EXPECT_LE(ms, 32.0 + tickMs + 1e-9);
        // Equal steps until the last, which lands on the target.
        const float step = glide[1] - glide[0];
        for (size_t k = 2; k + 1 < glide.size(); ++k) EXPECT_NEAR(glide[k] - glide[k - 1], step, 0.01f) << k;
        // Per-sample smoothing then follows within a few ticks.
        render(d, silence(64 * 40), silence(64 * 40));
        EXPECT_NEAR(fx.timeA.smoothed, to, 0.02f);
    }
}

TEST(KxDoubleDelay, WhileTheMixRestsAtZeroTheLinesAreFlushedAndTheAudioPasses) {
    KxEffectDriver d;
    KxDoubleDelay& fx = buildEcho(d, 1.0f, 1.0f, 0.0f);
    // Full feedback keeps the noise circulating, so leftovers would be easy to hear if the lines
    // were not flushed.
    d.setParameter(3, 1.0f);
    const Signal in = noise(8192, 5, 0.5f);
    render(d, in, in);
    d.setMix(0.0f);
    render(d, in, in);
    // The mix must have finished its fade, with no step pending, before the bypass checks below
    // are meaningful.
    ASSERT_EQ(fx.mixCurrent, 0.0f);
    ASSERT_EQ(fx.mixStep, 0.0f);
    const StereoSignal idle = render(d, in, in);
    EXPECT_EQ(idle.left, in);
    EXPECT_EQ(idle.right, in);
    // Faded in again, the lines start from silence.
    d.setMix(1.0f);
    // With silence going in, anything coming out would be old line content. The lines are about
    // 517 samples long, so 2048 samples cover several rounds.
    const StereoSignal after = render(d, silence(2048), silence(2048));
    EXPECT_LT(peak(after.left), 1e-6f);
    EXPECT_LT(peak(after.right), 1e-6f);
}

TEST(KxDoubleDelay, FourBeatsBelowAbout42BpmAreHeldTwoSlotsInsideTheRing) {
    KxEffectDriver d(44100.0f, 20.0);
    KxDoubleDelay& fx = buildEcho(d, 0.0f, 0.0f, 0.0f);
    // At 20 BPM a beat is 132300 samples and four are 529200, far beyond the 250000 slots. The
    // target keeps the full time and the limit acts on the reading, at 249998. Four beats fill the
    // ring at about 42.3 BPM.
    EXPECT_EQ(fx.timeA.target, 529200.0f);
    render(d, silence(4096), silence(4096));
    const Echo e = measuredEchoes(d, 249998.0, 249998.0);
    EXPECT_NEAR(e.left, 249998.0, 0.01);
    EXPECT_NEAR(e.right, 249998.0, 0.01);
}

TEST(KxDoubleDelay, TheRingsFollowTheSampleRateAndATempoChangeMovesBothTimes) {
    KxEffectDriver d;
    KxDoubleDelay& fx = buildDouble(d);
    d.setSampleRate(96000.0f);
    // The expected length repeats the same single-precision product and cast, so rounding cannot
    // make the two differ.
    EXPECT_EQ(fx.ringLength, static_cast<std::uint32_t>(d.info.rateFactor * 250000.0f));
    EXPECT_GE(fx.ring1.capacity, fx.ringLength);
    EXPECT_LT(fx.writeIndex, fx.ringLength);
    d.setParameter(0, 0.5f);
    const float before = fx.timeA.target;
    d.setTempo(60.0);
    // Half the tempo doubles the beat, and the first time carries no width offset, so it doubles
    // exactly along with it.
    EXPECT_FLOAT_EQ(fx.timeA.target, 2.0f * before);
    d.setSampleRate(22050.0f);
    EXPECT_EQ(fx.ringLength, static_cast<std::uint32_t>(d.info.rateFactor * 250000.0f));
    // Lowering the rate is the critical direction: the ring gets shorter, and a write position
    // from the longer one could lie past its end.
    EXPECT_LT(fx.writeIndex, fx.ringLength);
}
