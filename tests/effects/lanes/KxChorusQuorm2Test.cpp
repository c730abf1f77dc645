/*
 * Checks the chorus on three levels: the targets its parameters set, the glides and ramps that
 * carry those targets to the delays, and the sound that results. Parameters set targets, a clock
 * every 64 samples moves the LFO and works out per-sample steps, and the samples in between add
 * those steps while they write and read two delay lines per channel. Tests that look at settled
 * values therefore render some thousand samples first. Others write fields or call internalclock()
 * themselves to reach one exact state. The last test recomputes the whole sample loop and demands
 * equality to the bit.
 */
#include "KxChorusQuorm2.h"
#include "KxEffectDriver.h"
#include "KxEffectMeasures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

using namespace kxtest;

namespace {

// The chorus counts its own ticks, so the lane is marked as self-clocked; a clock from the driver
// on top would run the LFO and the glides too fast.
KxLaneCalls chorusLane() { return KxLaneCalls().selfClocked().onRate(KxLaneCalls::kSrate); }

KxChorusQuorm2& makeChorus(KxEffectDriver& d) { return d.emplace<KxChorusQuorm2>(chorusLane(), 185, d.info, nullptr); }

// The factor is 1 / 44100, so 48 kHz gives about 1.088. It is a float multiplication, not a
// division, because the depth test compares for equality.
float ratioAt(float rate) { return rate * 2.2675737e-5f; }

// The line-1 delay after each of a train of impulses, read from the first echo.
std::vector<double> echoDelays(KxEffectDriver& d, size_t pulses, size_t spacing) {
    Signal in(pulses * spacing, 0.0f);
    for (size_t k = 0; k < pulses; ++k) in[k * spacing] = 1.0f;
    const StereoSignal out = render(d, in, in);
    std::vector<double> delays;
    for (size_t k = 0; k < pulses; ++k) {
        // The search begins one sample after the pulse, so the dry pulse is not taken for its own
        // echo. With a spacing of 4096, a crossing at 8292 for pulse 2 gives a delay of 100. The
        // spacing has to exceed the last echo, or one pulse's echo is credited to the next.
        const long at = firstAbove(out.left, 0.3f, k * spacing + 1);
        delays.push_back(at < 0 ? -1.0 : static_cast<double>(at - static_cast<long>(k * spacing)));
    }
    return delays;
}

} // namespace

TEST(KxChorusQuorm2, IsBuiltWithItsParametersLinesAndRegistrations) {
    KxEffectDriver d;
    {
        // Built in a scope of its own, not through the driver, so that its destructor runs before
        // the closing checks, which expect its memory entries and its tempo registration to be
        // gone.
        KxChorusQuorm2 c(185, d.info, nullptr);
        EXPECT_STREQ(c.name, "kx_cr2");
        EXPECT_EQ(c.parameterCount, 4);
        const char* names[4] = {"rate", "depth", "feed", "width"};
        const float defaults[4] = {0.2899f, 0.0499f, 0.0f, 0.07f};
        for (unsigned i = 0; i < 4; ++i) {
            EXPECT_STREQ(c.getParameterName(i), names[i]);
            EXPECT_EQ(c.getDefaultValue(static_cast<int>(i)), defaults[i]);
            EXPECT_EQ(c.values[i], defaults[i]);
            EXPECT_EQ(c.raw[i], defaults[i]);
        }
        EXPECT_EQ(c.mixTarget, 0.0f); // setdrywet(0) at the end of construction
        // A full counter makes the first sample run a clock, so steps and targets are worked out
        // before anything is rendered.
        EXPECT_EQ(c.tickCounter, 64);
        EXPECT_EQ(c.beats[0], 16.0f);
        EXPECT_EQ(c.beats[6], 2.666664f);
        EXPECT_EQ(c.beats[26], 0.020833f);
        EXPECT_EQ(c.lineLengthInt, 2200);
        EXPECT_EQ(c.lineLength, 2200.0f * d.info.rateFactor);
        EXPECT_EQ(c.lineLengthC, c.lineLength);
        EXPECT_EQ(c.lineLengthD, c.lineLength);
        EXPECT_EQ(c.writeIndex, 0);
        EXPECT_EQ(c.inputLeftRef, &c.inputLeft);
        EXPECT_EQ(c.sumRightRef, &c.rightSum);
        EXPECT_EQ(c.lfoChoices[0], &c.lfo);
        EXPECT_EQ(c.lfoChoices[2], &c.negatedLfo);
        ASSERT_EQ(d.memory.entries.size(), 4u);
        for (const auto& e : d.memory.entries) EXPECT_EQ(e.byteCount, 2200u * 4u);
        EXPECT_EQ(d.memory.entries[0].pointer, c.lineA.data);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(c.lineD.data) % 16, 0u);
        EXPECT_TRUE(d.tempoListeners.isInside(&c));
        EXPECT_FALSE(c.needsClock());
        char out[KxEffect::kTextSize];
        for (unsigned i = 0; i < 6; ++i) {
            c.getParameterValueString(i, 0.5f, out);
            EXPECT_STREQ(out, "todo");
        }
    }
    EXPECT_TRUE(d.memory.entries.empty());
    EXPECT_TRUE(d.tempoListeners.clients.empty());
}

struct ChorusRateCase {
    float rate;
    double bpm;
    float value;
    float beats;
};

class KxChorusRate : public ::testing::TestWithParam<ChorusRateCase> {};

// The LFO rate is in cycles per second: at 120 bpm and 44.1 kHz a beat is 22,050 samples, so 2
// beats give 44100 / 44100 = 1 Hz. The value is spread over table entries 0 to 26: 0.2692 × 26 =
// 7.0 is entry 7, and 0.2899 × 26 = 7.54 lands on entry 8.
TEST_P(KxChorusRate, PicksTheLfoPeriodFromTheBeatTable) {
    const ChorusRateCase c = GetParam();
    KxEffectDriver d(c.rate, c.bpm);
    auto& ch = makeChorus(d);
    d.setParameter(0, c.value);
    EXPECT_EQ(ch.lfoRate, d.info.sampleRate / (d.info.samplesPerBeat * c.beats));
}

INSTANTIATE_TEST_SUITE_P(WorkedValues, KxChorusRate,
                         ::testing::Values(ChorusRateCase{44100.0f, 120.0, 0.0f, 16.0f},
                                           ChorusRateCase{44100.0f, 120.0, 1.0f, 0.020833f},
                                           ChorusRateCase{44100.0f, 120.0, 0.2899f, 1.5f},  // entry 8
                                           ChorusRateCase{44100.0f, 120.0, 0.2692f, 2.0f},  // entry 7
                                           ChorusRateCase{44100.0f, 120.0, 0.5f, 0.5f},     // entry 13
                                           ChorusRateCase{48000.0f, 90.0, 0.2899f, 1.5f},
                                           ChorusRateCase{96000.0f, 120.0, 0.0f, 16.0f}));

struct ChorusDepthCase {
    float rate;
    float value;
    float depth;
};

class KxChorusDepth : public ::testing::TestWithParam<ChorusDepthCase> {};

// At 44.1 kHz a value of 0.5 gives 512 × 0.25 = 128 and a target of 160. The 32 is added after the
// rate ratio, so it stays 32 samples at every rate.
TEST_P(KxChorusDepth, DepthIs512TimesTheSquareTimesTheRateRatioPlus32) {
    const ChorusDepthCase c = GetParam();
    KxEffectDriver d(c.rate);
    auto& ch = makeChorus(d);
    d.setParameter(1, c.value);
    EXPECT_EQ(ch.ratio, ratioAt(c.rate));
    EXPECT_EQ(ch.depth, c.depth);
    EXPECT_EQ(ch.depthTarget, c.depth + 32.0f);
}

INSTANTIATE_TEST_SUITE_P(WorkedValues, KxChorusDepth,
                         ::testing::Values(ChorusDepthCase{44100.0f, 0.0f, 0.0f},
                                           ChorusDepthCase{44100.0f, 1.0f, 512.0f * ratioAt(44100.0f)},
                                           ChorusDepthCase{44100.0f, 0.5f, 512.0f * 0.5f * 0.5f * ratioAt(44100.0f)},
                                           ChorusDepthCase{48000.0f, 0.5f, 512.0f * 0.5f * 0.5f * ratioAt(48000.0f)},
                                           ChorusDepthCase{96000.0f, 1.0f, 512.0f * ratioAt(96000.0f)}));

TEST(KxChorusQuorm2, FeedbackAndWidthAndMixTargets) {
    KxEffectDriver d;
    auto& ch = makeChorus(d);
    ch.setParameter(2, 0.5f);
    EXPECT_EQ(ch.feedbackTarget, 0.4f);
    ch.setParameter(3, 0.3f);
    EXPECT_EQ(ch.raw[3], 0.3f);
    EXPECT_EQ(ch.values[3], 0.3f);
    // An index past the last parameter must be ignored, leaving the width stored just before as it
    // was.
    ch.setParameter(4, 0.9f); // nothing above index 3
    EXPECT_EQ(ch.raw[3], 0.3f);
    // The wet share stops short of 1: full level gives 0.99, and 0.5 gives 0.495.
    ch.setdrywet(0.5f);
    EXPECT_EQ(ch.mixTarget, 0.99f * 0.5f);
}

struct LineCase {
    float rate;
    int length;
};

class KxChorusLines : public ::testing::TestWithParam<LineCase> {};

// The scaled length is cut to whole samples: 2200 × 48000 / 44100 = 2394.6 becomes 2394. The
// buffer may be larger than the length in use, so only a lower bound is checked for it.
TEST_P(KxChorusLines, LinesHold2200SamplesScaledByTheRate) {
    KxEffectDriver d(GetParam().rate);
    auto& ch = makeChorus(d);
    EXPECT_EQ(ch.lineLengthInt, GetParam().length);
    EXPECT_GE(ch.lineA.size, static_cast<size_t>(GetParam().length));
}

INSTANTIATE_TEST_SUITE_P(Rates, KxChorusLines,
                         ::testing::Values(LineCase{44100.0f, 2200}, LineCase{48000.0f, 2394},
                                           LineCase{32000.0f, 1596}, LineCase{96000.0f, 4789},
                                           LineCase{22050.0f, 1100}));

TEST(KxChorusQuorm2, ARateChangeKeepsAValidWriteIndex) {
    KxEffectDriver d(96000.0f);
    auto& ch = makeChorus(d);
    // Written straight into the field: 3000 is valid in the 4789 samples of 96 kHz but lies
    // outside the 2200 of 44.1 kHz, where the next write would miss the line.
    ch.writeIndex = 3000;
    d.setSampleRate(44100.0f); // beyond the new length: back to 0
    EXPECT_EQ(ch.writeIndex, 0);
    EXPECT_EQ(ch.lineLengthInt, 2200);
    EXPECT_EQ(ch.lineA.capacity, 4789u); // the lines never shrink
    ch.writeIndex = 1000;
    d.setSampleRate(48000.0f); // a rise keeps it
    EXPECT_EQ(ch.writeIndex, 1000);
    d.setSampleRate(44100.0f); // within the new length: kept
    EXPECT_EQ(ch.writeIndex, 1000);
}

// The first delay is (2 + LFO) times the glided depth, which at depth 0 is still 32: an LFO of -1
// gives 32 and +1 gives 96. The second delay lies one more depth behind it.
TEST(KxChorusQuorm2, DepthZeroStillSweepsLineOneBetween32And96Samples) {
    KxEffectDriver d;
    auto& ch = makeChorus(d);
    d.setParameter(0, 1.0f); // fast LFO
    d.setParameter(1, 0.0f);
    d.setParameter(3, 0.0f);
    // 8192 samples are 128 ticks, well over the 25 or so that a glide takes.
    render(d, noise(8192, 1), noise(8192, 2)); // past the 36 ms glide
    float lo = 1e9f, hi = -1e9f;
    for (int t = 0; t < 400; ++t) {
        Signal l = noise(64, 3), r = noise(64, 4);
        d.process(l.data(), r.data(), 64);
        lo = std::min(lo, ch.leftDelay1Target);
        hi = std::max(hi, ch.leftDelay1Target);
        ASSERT_EQ(ch.leftDelay2Target, ch.leftDelay1Target + 32.0f);
    }
    EXPECT_EQ(ch.depthGlide, 32.0f);
    EXPECT_NEAR(lo, 32.0f, 0.1f);
    EXPECT_NEAR(hi, 96.0f, 0.1f);
}

// Width scales the LFO of the right side: at 0.5 the factor is zero, at 1 it is -1. What remains
// of the first right delay is twice the depth plus 16 × width, here 8; the second right delay does
// not get that offset.
TEST(KxChorusQuorm2, WidthHalfHoldsTheRightDelaysStill) {
    KxEffectDriver d;
    auto& ch = makeChorus(d);
    d.setParameter(0, 1.0f);
    d.setParameter(3, 0.5f);
    render(d, noise(8192, 1), noise(8192, 2));
    // Taken after the glides have ended, since from here on every tick must leave the delays equal
    // to the bit.
    const float r1 = ch.rightDelay1, r2 = ch.rightDelay2;
    for (int t = 0; t < 100; ++t) {
        Signal l = noise(64, 3), r = noise(64, 4);
        d.process(l.data(), r.data(), 64);
        ASSERT_EQ(ch.rightLfo, 0.0f);
        ASSERT_EQ(ch.rightDelay1, r1);
        ASSERT_EQ(ch.rightDelay2, r2);
    }
    EXPECT_EQ(ch.widthOffset, 8.0f);
    EXPECT_EQ(ch.rightDelay1Target, 2.0f * ch.depthGlide + 8.0f);
    EXPECT_EQ(ch.rightDelay2Target, 2.0f * ch.depthGlide + ch.depthGlide);
    // With their narrow snap window the right ramps may rest where a step no
    // longer moves the float, a few float steps short of their targets.
    EXPECT_NEAR(r1, ch.rightDelay1Target, 5e-4f);
    EXPECT_NEAR(r2, ch.rightDelay2Target, 5e-4f);
}

TEST(KxChorusQuorm2, WidthOneInvertsTheRightLfo) {
    KxEffectDriver d;
    auto& ch = makeChorus(d);
    d.setParameter(0, 1.0f);
    d.setParameter(3, 1.0f);
    render(d, noise(8192, 1), noise(8192, 2));
    EXPECT_EQ(ch.widthGlide, 1.0f);
    EXPECT_EQ(ch.rightLfo, -ch.lfo);
    // The left formula with the sign of the LFO turned, plus the full width offset of 16 samples.
    EXPECT_EQ(ch.rightDelay1Target, (2.0f - ch.lfo) * ch.depthGlide + 16.0f);
}

TEST(KxChorusQuorm2, GlidesDepthOver36Milliseconds) {
    KxEffectDriver d;
    auto& ch = makeChorus(d);
    render(d, noise(8192, 1), noise(8192, 2));
    const float from = ch.depthGlide;
    d.setParameter(1, 1.0f);
    const float ticks = d.info.ticksPerMs * 36.0f; // about 24.8 at 44.1 kHz
    int moving = 0;
    // One turn is one tick, so the count is the length of the glide in ticks: 44100 / 64 / 1000 ×
    // 36 = 24.8, and the 25th tick lands on the target. The limit of 100 only ends the loop if the
    // target is never met.
    while (ch.depthGlide != ch.depthTarget && moving < 100) {
        Signal l = noise(64, 3), r = noise(64, 4);
        d.process(l.data(), r.data(), 64);
        ++moving;
    }
    EXPECT_EQ(moving, static_cast<int>(std::ceil(ticks)));
    EXPECT_NE(from, ch.depthGlide);
}

TEST(KxChorusQuorm2, LeftRampsSnapAtOneTenMillionthButRightRampsOnlyAtOneTenBillionth) {
    KxEffectDriver d;
    auto& ch = makeChorus(d);
    d.setParameter(1, 0.0f);
    d.setParameter(3, 0.2f);
    render(d, noise(8192, 1), noise(8192, 2));
    // With a rate of 0 the phase no longer moves, so the two clocks below compute the same targets
    // and the steps depend only on the delays set in between.
    ch.lfoRate = 0.0f; // the targets stay where they are
    ch.lfoPhase = 0.75f; // LFO -1: all delays between 32 and 64 samples
    ch.internalclock();
    ASSERT_EQ(ch.leftDelay1Target, 32.0f);
    // One float step below the targets gives per-sample steps of about 6e-8.
    ch.leftDelay1 = std::nextafter(ch.leftDelay1Target, 0.0f);
    ch.rightDelay1 = std::nextafter(ch.rightDelay1Target, 0.0f);
    ch.rightDelay2 = std::nextafter(ch.rightDelay2Target, 0.0f);
    ch.internalclock();
    // A gap of one float step, about 4e-6, spread over 64 samples is a step near 6e-8. That is
    // below the left limit of 1e-7, so the left delay jumps to its target, but far above the right
    // limit of 1e-10, so the right ramps keep running.
    EXPECT_EQ(ch.leftDelay1Step, 0.0f);
    EXPECT_EQ(ch.leftDelay1, ch.leftDelay1Target);
    EXPECT_GT(ch.rightDelay1Step, 0.0f);
    EXPECT_GT(ch.rightDelay2Step, 0.0f);
}

TEST(KxChorusQuorm2, ASilentLaneLeavesSamplesAndLfoAlone) {
    KxEffectDriver d;
    auto& ch = makeChorus(d);
    d.setLevel(0.0f);
    const Signal inL = noise(4096, 1), inR = noise(4096, 2);
    const StereoSignal out = render(d, inL, inR);
    EXPECT_EQ(out.left, inL);
    EXPECT_EQ(out.right, inR);
    // Bypass has to come before the clock and the line writes: neither the phase nor the write
    // index may move while the lane is silent.
    EXPECT_EQ(ch.lfoPhase, 0.0f);
    EXPECT_EQ(ch.writeIndex, 0);
}

// A lane that falls silent stops the chorus with the sound of its zone still going round
// the lines by the feedback; at the next zone none of it plays again.
TEST(KxChorusQuorm2, WakesFromARestWithNothingOfTheSoundItStoppedOn) {
    for (const float rate : {44100.0f, 96000.0f}) {
        KxEffectDriver d(rate);
        auto& ch = makeChorus(d);
        d.setParameter(2, 0.9f); // feedback
        render(d, noise(8192, 1, 0.5f), noise(8192, 2, 0.5f));
        d.setLevel(0.0f);
        render(d, silence(4096), silence(4096));
        ASSERT_EQ(ch.mixLevel, 0.0f) << rate;
        // Shows that the lines still hold sound at this point. If they had died away by
        // themselves, the silence after waking would prove nothing.
        ASSERT_GT(peak(ch.lineB.data, static_cast<size_t>(ch.lineLengthInt)), 1e-3f) << rate;
        d.setLevel(1.0f);
        // The input is silent, so whatever is heard now could come only from the lines; the checks
        // ask for exact zeros, not for a low level.
        const StereoSignal woken = render(d, silence(4096), silence(4096));
        EXPECT_EQ(peak(woken.left), 0.0f) << rate;
        EXPECT_EQ(peak(woken.right), 0.0f) << rate;
    }
}

TEST(KxChorusQuorm2, ClocksItselfEveryTickWhateverTheBlocks) {
    KxEffectDriver d1, d2;
    auto& a = makeChorus(d1);
    auto& b = makeChorus(d2);
    for (KxChorusQuorm2* c : {&a, &b}) {
        // Set on the effect directly, because this test calls blockprocess itself and picks the
        // block sizes.
        c->setParameter(0, 0.8f);
        c->setParameter(1, 0.4f);
        c->setParameter(2, 0.5f);
        c->setdrywet(1.0f);
    }
    Signal l1 = noise(5000, 1), r1 = noise(5000, 2);
    Signal l2 = l1, r2 = r1;
    a.blockprocess(l1.data(), r1.data(), 5000);
    // 37 does not divide 64, so clocks fall in the middle of blocks and a tick spans several of
    // them. The last block is 5 samples long, hence the min().
    for (int i = 0; i < 5000; i += 37) b.blockprocess(l2.data() + i, r2.data() + i, std::min(37, 5000 - i));
    EXPECT_EQ(l1, l2);
    EXPECT_EQ(r1, r2);
    // 5000 samples from a fade-in run 79 clocks (the first at sample 0).
    EXPECT_EQ(a.lfoPhase, b.lfoPhase);
    EXPECT_NEAR(a.lfoPhase, std::fmod(79.0 * d1.info.tickTime * a.lfoRate, 1.0), 1e-5);
}

struct RangeCase {
    float rate;
    float depth;
};

class KxChorusRange : public ::testing::TestWithParam<RangeCase> {};

// The delay runs over (2 ± 1) × depth: a value of 0.5 at 44.1 kHz has a depth of 128 + 32 = 160
// and sweeps from 160 to 480 samples. Feedback is off so that only the two direct echoes follow a
// pulse.
TEST_P(KxChorusRange, TheEchoDelaySweepsFromOneToThreeTimesTheDepth) {
    const RangeCase c = GetParam();
    KxEffectDriver d(c.rate);
    auto& ch = makeChorus(d);
    d.setParameter(0, 0.0f); // 16 beats per cycle
    d.setParameter(1, c.depth);
    d.setParameter(2, 0.0f);
    d.setParameter(3, 0.0f);
    render(d, silence(16384), silence(16384));
    // Both echoes of a pulse (the second after up to 7 × depth) come before the next.
    const size_t spacing = 4096;
    // Enough pulses for one whole LFO cycle and a little more: at 120 bpm and 44.1 kHz 16 beats
    // are 352,800 samples, or 86 pulses, plus 2. Fewer could miss an end of the sweep.
    const size_t pulses = static_cast<size_t>(16.0 * d.info.samplesPerBeatD / spacing) + 2;
    const std::vector<double> delays = echoDelays(d, pulses, spacing);
    const double depth = 512.0f * c.depth * c.depth * ch.ratio + 32.0f;
    // A missing echo is marked -1 and would otherwise pass for the shortest delay.
    ASSERT_TRUE(std::none_of(delays.begin(), delays.end(), [](double v) { return v < 0; }));
    EXPECT_NEAR(*std::min_element(delays.begin(), delays.end()), depth, 1.5);
    EXPECT_NEAR(*std::max_element(delays.begin(), delays.end()), 3.0 * depth, 1.5);
}

INSTANTIATE_TEST_SUITE_P(RatesAndDepths, KxChorusRange,
                         ::testing::Values(RangeCase{44100.0f, 0.0f}, RangeCase{44100.0f, 0.5f},
                                           RangeCase{44100.0f, 0.8f}, RangeCase{48000.0f, 0.5f},
                                           RangeCase{96000.0f, 0.5f}, RangeCase{96000.0f, 0.25f}));

struct PeriodCase {
    float rate;
    float value;
    double beats;
};

class KxChorusPeriod : public ::testing::TestWithParam<PeriodCase> {};

TEST_P(KxChorusPeriod, TheEchoDelayRepeatsWithTheRate) {
    const PeriodCase c = GetParam();
    KxEffectDriver d(c.rate);
    makeChorus(d);
    d.setParameter(0, c.value);
    d.setParameter(1, 0.25f);
    d.setParameter(3, 0.0f);
    render(d, silence(16384), silence(16384)); // past the fade-in and the depth glide
    // The delays grow with the rate, so the spacing does too: 512 samples at 44.1 kHz, 1536 at 96
    // kHz, where the factor of 2.18 rounds up to 3. At 44.1 kHz the depth is 64, and the second
    // echo comes after at most 7 × 64 = 448 samples, before the next pulse.
    const size_t spacing = 512 * static_cast<size_t>(std::ceil(d.info.rateFactor));
    const double period = c.beats * d.info.samplesPerBeatD;
    const size_t pulses = static_cast<size_t>(4.0 * period / spacing);
    const std::vector<double> delays = echoDelays(d, pulses, spacing);
    // The search covers half to one and a half periods, counted in pulses, so neither two periods
    // nor a small fraction of one can be picked; the result is turned back into samples by the
    // spacing.
    const double measured = repetitionPeriod(delays, static_cast<size_t>(0.5 * period / spacing),
                                             static_cast<size_t>(1.5 * period / spacing)) * spacing;
    EXPECT_NEAR(measured, period, period * 0.02);
}

INSTANTIATE_TEST_SUITE_P(Rates, KxChorusPeriod,
                         ::testing::Values(PeriodCase{44100.0f, 0.2692f, 2.0}, PeriodCase{44100.0f, 0.3846f, 1.0},
                                           PeriodCase{48000.0f, 0.2692f, 2.0}, PeriodCase{96000.0f, 0.2692f, 2.0},
                                           PeriodCase{96000.0f, 0.3846f, 1.0}));

TEST(KxChorusQuorm2, DelaysStayInsideTheLinesAtLowRates) {
    // At 32 kHz the longest sweep (4 × (512 × ratio + 32) = 1614) exceeds the
    // 1596-sample lines; the read holds the delay at the line length - 2.
    KxEffectDriver d(32000.0f);
    auto& ch = makeChorus(d);
    d.setParameter(1, 1.0f);
    d.setParameter(2, 0.9f);
    d.setParameter(0, 1.0f);
    float longest = 0.0f;
    bool finite = true;
    for (int t = 0; t < 1000; ++t) {
        // New seeds for every tick, so the input does not repeat from one block to the next.
        Signal l = noise(64, 1 + t), r = noise(64, 2 + t);
        d.process(l.data(), r.data(), 64);
        longest = std::max(longest, ch.leftDelay2Target);
        finite = finite && allFinite(l) && allFinite(r);
    }
    // Proves that the run reached the case it is about: a delay target longer than the line can
    // serve.
    EXPECT_GT(longest, ch.lineLength - 2.0f);
    EXPECT_TRUE(finite);
}

TEST(KxChorusQuorm2, RecoversFromANonFiniteInputWithinATick) {
    KxEffectDriver d;
    makeChorus(d);
    d.setParameter(2, 0.9f);
    Signal in = noise(4096, 1, 0.5f);
    render(d, in, in);
    Signal poisoned = in;
    // At a feedback of 0.9 one NaN would go round the lines and the filter state for good if
    // nothing cleared it.
    poisoned[100] = std::numeric_limits<float>::quiet_NaN();
    render(d, poisoned, poisoned);
    const StereoSignal out = render(d, in, in);
    // Only the first 64 samples of the next render, one tick, are left out; from there on both
    // channels must be finite.
    EXPECT_TRUE(allFinite(out.left.data() + 64, out.left.size() - 64));
    EXPECT_TRUE(allFinite(out.right.data() + 64, out.right.size() - 64));
}

// A second copy of the sample loop, started from the effect's own state and run beside it. The
// comparison is exact, so the float operations here must keep the order used in the effect;
// regrouping a sum in either place can break it.
TEST(KxChorusQuorm2, ProcessesEachSampleAsTheStatedLinesAndMix) {
    KxEffectDriver d;
    auto& ch = makeChorus(d);
    d.setParameter(0, 0.7f);
    d.setParameter(1, 0.3f);
    d.setParameter(2, 0.6f);
    d.setParameter(3, 0.8f);
    d.setLevel(0.8f);
    render(d, noise(3000, 1), noise(3000, 2));
    // Clocked by hand to settle the steps for this tick. With the counter then at 0, the 63
    // samples end just before the next clock and the steps stay constant throughout.
    ch.internalclock();
    ch.tickCounter = 0; // the next 63 samples run without a clock
    const int n = ch.lineLengthInt;
    // The lines are copied before blockprocess runs, since that call overwrites them.
    std::vector<float> A(ch.lineA.data, ch.lineA.data + n), B(ch.lineB.data, ch.lineB.data + n);
    std::vector<float> C(ch.lineC.data, ch.lineC.data + n), D(ch.lineD.data, ch.lineD.data + n);
    // Reads between two neighbouring samples. With the write index at 10 and a delay of 100.25 the
    // position is -90.25; adding a length of 2200 gives 2109.75, three quarters of the way from
    // sample 2109 to 2110. At the last sample the neighbour is sample 0.
    auto read = [n](const std::vector<float>& line, float pos, float len) {
        if (!(pos > -1.0f)) pos += len;
        const int i = static_cast<int>(pos);
        const int j = i + 1 == n ? 0 : i + 1;
        return line[i] + (pos - static_cast<float>(i)) * (line[j] - line[i]);
    };
    struct Channel {
        float z1, z2, o1, o2, d1, d2;
    };
    Channel l{ch.leftZ1, ch.leftZ2, ch.leftLine1Out, ch.leftLine2Out, ch.leftDelay1, ch.leftDelay2};
    Channel r{ch.rightZ1, ch.rightZ2, ch.rightLine1Out, ch.rightLine2Out, ch.rightDelay1, ch.rightDelay2};
    float mix = ch.mixLevel, fb = ch.feedback;
    int w = ch.writeIndex;
    const Signal inL = noise(63, 5), inR = noise(63, 6);
    Signal outL = inL, outR = inR;
    ch.blockprocess(outL.data(), outR.data(), 63);
    // The order matters. The input, scaled by the mix and freed of its low end by the two filter
    // states, is written to the first line with the feedback of that line's previous output. Only
    // then is the line read, and the new output feeds the second line in the same sample. The
    // result blends from the dry input to the sum of both outputs.
    auto channel = [&](Channel& c, std::vector<float>& first, std::vector<float>& second, float in, float step1,
                       float step2) {
        c.d1 += step1;
        const float x = in * mix - (c.z1 + c.z2);
        c.z1 = x * 0.03f + c.z1;
        c.z2 = c.z1 * 0.03f + c.z2;
        first[w] = fb * c.o1 + x;
        c.o1 = read(first, static_cast<float>(w) - c.d1, ch.lineLength);
        c.d2 += step2;
        second[w] = fb * c.o2 + c.o1;
        c.o2 = read(second, static_cast<float>(w) - c.d2, ch.lineLength);
        const float sum = c.o2 + c.o1;
        return in + (sum - in) * mix;
    };
    for (int i = 0; i < 63; ++i) {
        // Mix and feedback step once per sample, before the left channel, and both channels use
        // the same values. The write index is shared as well and moves on only after both have
        // written.
        mix += ch.mixStep;
        fb += ch.feedbackStep;
        ASSERT_EQ(outL[i], channel(l, A, B, inL[i], ch.leftDelay1Step, ch.leftDelay2Step)) << i;
        ASSERT_EQ(outR[i], channel(r, C, D, inR[i], ch.rightDelay1Step, ch.rightDelay2Step)) << i;
        w = w + 1 == n ? 0 : w + 1;
    }
    // No clock ran inside the block; otherwise the steps read from the effect would not be those
    // it had used.
    EXPECT_EQ(ch.tickCounter, 63);
}
