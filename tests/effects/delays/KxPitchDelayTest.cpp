/*
 * Checks the pitch delay through its internal state and through rendered audio. The effect keeps a
 * ring one thirty-second note long and reads it with two heads that start half a ring apart. The
 * first parameter sets how fast the heads move, and with that the pitch; the second picks the
 * window, and the third the feedback. Parameter values act at once on the rate and the window
 * choice, while the window table and the mix are taken up only as blocks are processed, so several
 * tests must process before they look. A tempo change resizes the ring and resets the heads.
 */
#include "KxBPMChangeManager.h"
#include "KxDSPWindow.h"
#include "KxEffectDriver.h"
#include "KxEffectMeasures.h"
#include "KxPitchDelay.h"
#include "KxSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

using namespace kxtest;

namespace {

// A fully wet pitch delay on the driver's context.
KxPitchDelay& wetPitchDelay(KxEffectDriver& d, float left, float right, float feedback) {
    // The driver keeps the effect, so the returned reference must not be used after d is gone.
    KxPitchDelay& fx = d.emplace<KxPitchDelay>(KxLaneCalls().onRate(KxLaneCalls::kSrate), 1, d.info, nullptr);
    d.setParameter(0, left);
    d.setParameter(1, right);
    d.setParameter(2, feedback);
    return fx;
}

// The value "Delay_Left" needs for a head rate of (almost exactly) 0.
constexpr float kStill = 0.47368f;

// Returns an index into x, not one relative to from, and the first one if several samples are
// equally loud. The range is half-open and must lie within x.
size_t loudest(const Signal& x, size_t from, size_t to) {
    return static_cast<size_t>(std::max_element(x.begin() + static_cast<long>(from), x.begin() + static_cast<long>(to),
                                                [](float a, float b) { return std::fabs(a) < std::fabs(b); }) -
                               x.begin());
}

} // namespace

TEST(KxPitchDelay, IsBuiltAsDelay16WithTheSixteenthNoteDelaysParameterNames) {
    KxEffectDriver d;
    const size_t entries = d.memory.entries.size();
    {
        // Lives in its own scope so that its destructor has run before the registry is counted
        // again and the tempo changes once more.
        KxPitchDelay fx(9, d.info, nullptr);
        EXPECT_STREQ(fx.name, "Delay16");
        const char* names[] = {"Delay_Left", "Delay_Right", "Feedback"};
        const float defaults[] = {0.5f, 0.5f, 0.78f};
        for (unsigned i = 0; i < 3; ++i) {
            EXPECT_STREQ(fx.getParameterName(i), names[i]);
            EXPECT_EQ(fx.getDefaultValue(static_cast<int>(i)), defaults[i]);
            EXPECT_EQ(fx.values[i].load(), defaults[i]);
        }
        // Gives -0.05 at the default of 0.5, so the heads drift slowly even before a knob is
        // touched.
        EXPECT_DOUBLE_EQ(fx.headRate, 0.9 - 1.9 * 0.5);
        EXPECT_DOUBLE_EQ(fx.windowChoice, 2.0);
        EXPECT_EQ(fx.windowType.load(), kKxWindowHann);
        EXPECT_FLOAT_EQ(fx.feedback, 0.97f * 0.78f);
        // A thirty-second note at 120 BPM and 44.1 kHz; room for a sixteenth.
        EXPECT_EQ(fx.ringLength, 2756u);
        // A sixteenth is 22050 / 4 = 5512.5 samples, so 5513 slots hold it whole. The ring uses
        // half of that at 120 BPM and 5512 at 60 BPM.
        for (const KxArray<float>& ring : fx.rings) EXPECT_EQ(ring.capacity, 5513u);
        EXPECT_EQ(fx.h1, 2755.0f);
        EXPECT_EQ(fx.h2, 1378.0f);
        EXPECT_EQ(fx.window.from, 0);
        EXPECT_EQ(fx.window.to, 2756);
        EXPECT_TRUE(fx.needsClock());
        EXPECT_EQ(fx.mixTarget.load(), 0.0f);
        EXPECT_EQ(d.memory.entries.size(), entries + 4);
        char text[KxEffect::kTextSize] = "";
        fx.getParameterValueString(0, 0.3f, text);
        EXPECT_STREQ(text, "todo");
        // Registered with the tempo listeners: a tempo change reaches it.
        d.setTempo(60.0);
        EXPECT_EQ(fx.ringLength, 5512u);
    }
    EXPECT_EQ(d.memory.entries.size(), entries);
    // Unregistered with it: a later tempo change reaches nothing destroyed.
    d.setTempo(90.0);
}

TEST(KxPitchDelay, TheRingHoldsAThirtySecondNoteAtEachRateAndTempo) {
    struct Case {
        float rate;
        double bpm;
        unsigned length;
    };
    // The length is an eighth of a beat with the fraction dropped: 96000 * 60 / 140 / 8 = 5142.86
    // gives 5142, and 22050 * 60 / 200 / 8 = 826.875 gives 826.
    for (const Case& c : {Case{44100.0f, 120.0, 2756}, Case{48000.0f, 90.0, 4000}, Case{96000.0f, 140.0, 5142},
                          Case{22050.0f, 200.0, 826}}) {
        KxEffectDriver d(c.rate, c.bpm);
        KxPitchDelay& fx = wetPitchDelay(d, 0.5f, 0.5f, 0.5f);
        EXPECT_EQ(fx.ringLength, c.length) << c.rate << " Hz " << c.bpm << " BPM";
        EXPECT_EQ(fx.window.to, static_cast<int32_t>(c.length));
        // The division is done in float and then widened. Dividing in double would give a
        // different value and fail this comparison.
        EXPECT_DOUBLE_EQ(fx.window.step, static_cast<double>(1.0f / static_cast<float>(c.length)));
    }
}

TEST(KxPitchDelay, FeedbackFiltersAreA5000HzAndA70HzOnePole) {
    for (float rate : {44100.0f, 96000.0f}) {
        KxEffectDriver d(rate);
        KxPitchDelay& fx = wetPitchDelay(d, 0.5f, 0.5f, 0.5f);
        // The one-pole coefficient for a given cutoff, worked out here independently of the
        // effect. At 44.1 kHz it comes to about 0.495 for 5000 Hz and 0.0099 for 70 Hz.
        auto expected = [rate](double hz) {
            const double x = 2.0 - std::cos(2.0 * 3.14159265358979 * hz / rate);
            return 1.0 - (x - std::sqrt(x * x - 1.0));
        };
        EXPECT_NEAR(fx.filterA.coefficient, expected(5000.0), 1e-5);
        EXPECT_NEAR(fx.filterB.coefficient, expected(70.0), 1e-5);
        EXPECT_EQ(fx.filterC.coefficient, fx.filterA.coefficient);
        EXPECT_EQ(fx.filterD.coefficient, fx.filterB.coefficient);
    }
}

TEST(KxPitchDelay, StillHeadsReadAFixedDelayWithoutChangingThePitch) {
    KxEffectDriver d;
    KxPitchDelay& fx = wetPitchDelay(d, kStill, 0.0f, 0.0f);
    // 0.9 - 1.9 * 0.47368 = 0.000008, as close to standing still as this knob value gets.
    EXPECT_NEAR(fx.headRate, 0.0, 1e-5);
    // Two clicks a third of a second apart: the same echo, at the same distance.
    Signal in(22050, 0.0f);
    in[100] = 1.0f;
    in[15000] = 1.0f;
    const StereoSignal out = render(d, in, in);
    // The head half a ring back carries the echo at full window; a whole-numbered read
    // position reads the slot after it.
    for (size_t click : {size_t{100}, size_t{15000}}) {
        // Starts one sample after the click so the click itself cannot win, and reaches past a
        // full ring of 2756 samples.
        const size_t echo = loudest(out.left, click + 1, click + 3000);
        EXPECT_EQ(echo - click, 1377u);
        // The head's weight 0.77 times the click as the ring's saturation stores it.
        EXPECT_NEAR(out.left[echo], 0.77f * 0.75f, 1e-5f);
        EXPECT_EQ(out.right[echo], out.left[echo]);
    }

    KxEffectDriver s;
    wetPitchDelay(s, kStill, 0.0f, 0.5f);
    const Signal tone = sine(32768, 441.0, 44100.0, 0.4f);
    const StereoSignal shifted = render(s, tone, tone);
    // Leaves out the first 8192 samples, almost three rings, so that the start of the tone does
    // not affect the measurement.
    const Signal tail(shifted.left.begin() + 8192, shifted.left.end());
    EXPECT_NEAR(dominantFrequency(tail, 44100.0), 441.0, 0.5);
}

TEST(KxPitchDelay, DelayRightPicksTheWindowAndItsTopKeepsTheOneBefore) {
    KxEffectDriver d;
    KxPitchDelay& fx = wetPitchDelay(d, 0.5f, 0.0f, 0.5f);
    struct Case {
        float value;
        KxDSPWindowTypes window;
    };
    // The order matters. The choice 4 * value is cut to a whole number: 0.2 gives 0, 0.3 gives 1,
    // 0.5 gives 2 and 0.8 gives 3. A value of 1.0 gives 4, which has no window, so the 1.0 entries
    // expect whatever the entry before them set.
    const Case cases[] = {{0.0f, kKxWindowTukey}, {0.3f, kKxWindowSine}, {1.0f, kKxWindowSine},
                          {0.5f, kKxWindowHann},  {0.8f, kKxWindowTriangle}, {1.0f, kKxWindowTriangle},
                          {0.2f, kKxWindowTukey}, {1.0f, kKxWindowTukey}};
    for (const Case& c : cases) {
        d.setParameter(1, c.value);
        EXPECT_DOUBLE_EQ(fx.windowChoice, 4.0 * c.value);
        EXPECT_EQ(fx.windowType.load(), c.window) << c.value;
        // The audio thread takes the table up at its next block.
        float l = 0.0f, r = 0.0f;
        d.process(&l, &r, 1);
        EXPECT_EQ(fx.window.table, KxDSPWindow::sharedTable(c.window)) << c.value;
    }
}

TEST(KxPitchDelay, AtTheTopOfDelayLeftTheEchoesClimbInPitchFromRepeatToRepeat) {
    KxEffectDriver d;
    // The head rate is 0.9 - 1.9 = -1: the distance to the write position shrinks by a sample per
    // sample, so the ring is read at double speed.
    wetPitchDelay(d, 1.0f, 0.0f, 0.78f);
    Signal in = sine(44100, 200.0, 44100.0, 0.5f);
    // Only the first 2000 samples sound; what is heard later is feedback alone, and its pitch can
    // be followed.
    std::fill(in.begin() + 2000, in.end(), 0.0f);
    const StereoSignal out = render(d, in, in);
    // Each window of 2048 samples holds about one repeat.
    std::vector<double> pitches;
    const double first = rms(out.left.data(), 2048);
    for (size_t w = 0; w + 2048 <= out.left.size(); w += 2048) {
        // Stops once a window falls under 2 % of the first one's level, where a dominant frequency
        // would mean little.
        if (rms(out.left.data() + w, 2048) < 0.02 * first) break;
        const Signal part(out.left.begin() + static_cast<long>(w), out.left.begin() + static_cast<long>(w + 2048));
        pitches.push_back(dominantFrequency(part, 44100.0));
    }
    ASSERT_GE(pitches.size(), 4u);
    // The first pass doubles the 200 Hz; the repeats climb on, octave after octave.
    EXPECT_NEAR(pitches.front(), 400.0, 25.0);
    // Allows 5 % downwards, since a window need not line up with a repeat.
    for (size_t k = 1; k < pitches.size(); ++k) EXPECT_GE(pitches[k], 0.95 * pitches[k - 1]) << k;
    EXPECT_GE(pitches.back(), 8.0 * pitches.front());
}

TEST(KxPitchDelay, ATempoChangeResizesTheRingAndPutsTheHeadsBack) {
    KxEffectDriver d;
    KxPitchDelay& fx = wetPitchDelay(d, 0.9f, 0.5f, 0.5f);
    const Signal in = noise(5000, 4, 0.5f);
    render(d, in, in);
    // Shows that the heads have left their start positions; otherwise the reset checked below
    // could pass without happening.
    EXPECT_NE(fx.h1, 2755.0f);
    struct Case {
        double bpm;
        unsigned length;
    };
    for (const Case& c : {Case{100.0, 3307}, Case{200.0, 1653}, Case{61.0, 5422}}) {
        d.setTempo(c.bpm);
        EXPECT_EQ(fx.ringLength, c.length) << c.bpm;
        EXPECT_EQ(fx.h1, static_cast<float>(c.length - 1));
        // Half the length keeps its fraction: 3307 * 0.5 = 1653.5.
        EXPECT_EQ(fx.h2, static_cast<float>(c.length) * 0.5f);
        // Matters most when the ring shrinks, as from 3307 to 1653: an old write position could
        // lie past the new end.
        EXPECT_LT(fx.writeIndex, fx.ringLength);
        EXPECT_GE(fx.rings[0].capacity, c.length);
        EXPECT_EQ(fx.window.to, static_cast<int32_t>(c.length));
        const StereoSignal out = render(d, in, in);
        EXPECT_TRUE(allFinite(out.left));
    }
}

TEST(KxPitchDelay, IsDryUntilItsMixRisesAndRampsTheMixPerTick) {
    KxEffectDriver d;
    KxPitchDelay& fx = wetPitchDelay(d, 0.2f, 0.5f, 0.5f);
    d.setMix(0.0f);
    const Signal in = noise(4096, 8, 0.5f);
    const StereoSignal dry = render(d, in, in);
    EXPECT_EQ(dry.left, in);
    EXPECT_EQ(dry.right, in);
    EXPECT_EQ(fx.mixCurrent, 0.0);
    // The owner clocks before it sends the new mix: the next tick ramps it over its
    // 64 samples, the one after snaps it onto its target.
    d.setMix(0.6f);
    Signal l(64, 0.0f), r(64, 0.0f);
    d.process(l.data(), r.data(), 64);
    EXPECT_EQ(fx.mixCurrent, 0.0);
    d.process(l.data(), r.data(), 64);
    EXPECT_NEAR(fx.mixCurrent, 0.6, 1e-6);
    d.process(l.data(), r.data(), 64);
    // 0.6f widened to double is not the double 0.6, so the cast is needed for an exact match. The
    // tick before ends within 1e-6 of it, and this one lands on it.
    EXPECT_EQ(fx.mixCurrent, static_cast<double>(0.6f));
    EXPECT_EQ(fx.mixStep, 0.0);
}

TEST(KxPitchDelay, ANonFiniteInputNeverEntersTheRings) {
    KxEffectDriver d;
    KxPitchDelay& fx = wetPitchDelay(d, 1.0f, 0.5f, 1.0f);
    Signal in = noise(8192, 8, 0.5f);
    in[300] = std::nanf("");
    in[301] = INFINITY;
    const StereoSignal out = render(d, in, in);
    // Begins after the two bad samples. With feedback at its top, a NaN stored once would keep
    // coming back in later passes.
    for (size_t i = 302; i < out.left.size(); ++i) ASSERT_TRUE(std::isfinite(out.left[i])) << i;
    // By now 8192 samples have gone through a ring of 2756, so this finds what the feedback kept
    // alive, not the original slots.
    for (uint32_t i = 0; i < fx.ringLength; ++i) ASSERT_TRUE(std::isfinite(fx.rings[0][i]));
}
