#include "KxEffectDriver.h"
#include "KxEffectMeasures.h"
#include "KxVEXAFilter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace kxtest;

namespace {

using L = KxLaneCalls;

KxVEXAFilter& buildFilter(KxEffectDriver& d) {
    return d.emplace<KxVEXAFilter>(L().onRate(L::kSrate), 179, d.info, nullptr);
}

// Cutoff value whose frequency is hz: fc = ((c + 0.13) × 0.87)³ × 16011.
float cutoffFor(double hz) { return static_cast<float>(std::cbrt(hz / 16011.0) / 0.87 - 0.13); }

double fcOf(double c) { return std::pow((c + 0.13) * 0.87, 3.0) * 16011.0; }

// A running lane (wet 1) with its cutoff glide landed.
KxVEXAFilter& buildRunning(KxEffectDriver& d, float cut, float res, int type, int vowel) {
    KxVEXAFilter& fx = buildFilter(d);
    d.setParameter(0, cut);
    d.setParameter(1, res);
    d.setParameter(2, 0.1f * static_cast<float>(type));
    d.setParameter(3, static_cast<float>(vowel));
    render(d, Signal(64 * 40, 0.0f), Signal(64 * 40, 0.0f));
    return fx;
}

// f and q of a stage at frequency hz and row value y, by bilinear reading of
// the grids in double precision (the stage extrapolates with fractions up to 1.5).
struct Coefficients {
    double f, q;
};
Coefficients expectedCoefficients(double hz, double y, double rate) {
    const double x = hz * 20.0 / rate;
    int ci = static_cast<int>(x - 0.5);
    double fx = x - ci;
    if (ci >= 10) {
        ci = 10;
        fx = 0.0;
    }
    const int ri = static_cast<int>(std::max(y - 0.5, 0.0));
    const double fy = y - ri;
    auto at = [](const KxFilterCell* grid, int row, int col) {
        return static_cast<double>(grid[std::min(11 * row + col, 120)].value);
    };
    auto read = [&](const KxFilterCell* g) {
        return (1 - fx) * (1 - fy) * at(g, ri, ci) + fx * (1 - fy) * at(g, ri, ci + 1) +
               (1 - fx) * fy * at(g, ri + 1, ci) + fx * fy * at(g, ri + 1, ci + 1);
    };
    return {read(get121Filter1()), read(get121Filter2())};
}

TEST(VEXAFilter, IsNamedAndDescribedAsConstructed) {
    KxEffectDriver d;
    KxVEXAFilter& fx = buildFilter(d);
    EXPECT_STREQ(fx.name, "filter");
    const char* names[4] = {"cut", "res", "ft10", "vm"};
    const float defaults[4] = {0.0f, 1.0f, 0.11f, 0.1499f};
    for (int i = 0; i < 4; ++i) {
        EXPECT_STREQ(fx.getParameterName(static_cast<unsigned>(i)), names[i]);
        EXPECT_EQ(fx.getDefaultValue(i), defaults[i]);
        EXPECT_EQ(fx.values[i], defaults[i]);
    }
    EXPECT_EQ(fx.filterType.load(), 1);
    EXPECT_EQ(fx.vowelMode.load(), 0);
    EXPECT_EQ(fx.plain.comb.length, 500u);
    EXPECT_EQ(fx.vowel.combA.length, 512u);
    EXPECT_FALSE(d.tempoListeners.isInside(&fx));
    char text[32] = "kept";
    fx.getParameterValueString(0, 0.5f, text);
    EXPECT_STREQ(text, "kept");
}

TEST(VEXAFilter, TypeAndModeFollowTheirLaws) {
    KxEffectDriver d;
    KxVEXAFilter& fx = buildFilter(d);
    for (int t = 0; t <= 9; ++t) {
        fx.setParameter(2, 0.1f * static_cast<float>(t));
        EXPECT_EQ(fx.filterType.load(), t);
    }
    fx.setParameter(2, 1.0f);
    EXPECT_EQ(fx.filterType.load(), 9);
    fx.setParameter(3, 0.5f);
    EXPECT_EQ(fx.vowelMode.load(), 1);
    fx.setParameter(3, 0.49f);
    EXPECT_EQ(fx.vowelMode.load(), 0);
    fx.setParameter(3, 1.0f);
    EXPECT_EQ(fx.vowelMode.load(), 1);
}

TEST(VEXAFilter, ResonanceSetsEveryRowAndTheCombFeedback) {
    KxEffectDriver d;
    KxVEXAFilter& fx = buildFilter(d);
    fx.setParameter(1, 1.0f);
    fx.clock(); // the stages take a new resonance on the audio thread, before they next run
    // plain single stages 9.4: row 8, fraction 1.4; first of a pair 4.512
    EXPECT_EQ(fx.plain.tone.stages[0].row, 8);
    EXPECT_NEAR(fx.plain.tone.stages[0].rowFraction, 1.4f, 1e-6);
    EXPECT_EQ(fx.plain.tone.stages[1].row, 4);
    EXPECT_NEAR(fx.plain.tone.stages[1].rowFraction, 0.512f, 1e-6);
    EXPECT_EQ(fx.plain.tone.stages[2].row, 8);
    EXPECT_EQ(fx.plain.bandStop[1].row, 8);
    // vowel single stages 9.8: row 9, fraction 0.8; first of a pair 4.704
    EXPECT_EQ(fx.vowel.toneB.stages[0].row, 9);
    EXPECT_NEAR(fx.vowel.toneB.stages[0].rowFraction, 0.8f, 1e-6);
    EXPECT_EQ(fx.vowel.toneA.stages[4].row, 4);
    EXPECT_NEAR(fx.vowel.toneA.stages[4].rowFraction, 0.704f, 1e-6);
    EXPECT_EQ(fx.plain.comb.feedback, -1.0f);
    EXPECT_EQ(fx.vowel.combB.feedback, -1.0f);
    fx.setParameter(1, 0.0f);
    fx.clock();
    EXPECT_EQ(fx.r, 0.0f);
    EXPECT_EQ(fx.plain.tone.stages[0].row, 0);
    EXPECT_EQ(fx.plain.tone.stages[0].rowFraction, 0.0f);
    EXPECT_EQ(fx.vowel.decimators[1].stageA.rowFraction, 0.0f);
    EXPECT_EQ(fx.plain.comb.feedback, 0.0f);
    fx.setParameter(1, 0.5f);
    fx.clock();
    EXPECT_FLOAT_EQ(fx.r, std::pow(0.5f, 0.84f));
}

TEST(VEXAFilter, FreshEffectStaysDryAndItsClockDoesNothing) {
    KxEffectDriver d;
    KxVEXAFilter& fx = buildFilter(d);
    fx.setParameter(0, 0.5f);
    fx.clock();
    EXPECT_EQ(fx.cutoffCurrent, 0.0f);
    EXPECT_EQ(fx.fc, 0.0f);
    EXPECT_EQ(fx.plain.tone.stages[0].f, 0.0f);
    EXPECT_EQ(fx.gainTarget, 0.0f);
    EXPECT_EQ(fx.plain.comb.target, 0.0f);
    const Signal in = noise(512, 4);
    Signal l = in, r = in;
    fx.blockprocess(l.data(), r.data(), 512);
    EXPECT_EQ(l, in);
    EXPECT_EQ(r, in);
}

// clock() calls until a new cutoff value is reached.
int clocksToReach(KxVEXAFilter& fx, float cut) {
    fx.setParameter(0, cut);
    int clocks = 0;
    while (fx.cutoffCurrent != cut && clocks < 1000) {
        fx.clock();
        ++clocks;
    }
    return clocks;
}

TEST(VEXAFilter, NewCutoffIsReachedAfterTwentyFourMillisecondsOfClocks) {
    // ticks left = ticksPerMs × 24 = 16.5375 at 44.1 kHz with 64-sample ticks, in a
    // filter that runs (one that wakes takes its cutoff at once)
    {
        KxEffectDriver d;
        KxVEXAFilter& fx = buildFilter(d);
        fx.setdrywet(1.0f);
        fx.clock();
        fx.setParameter(0, 0.5f);
        fx.clock();
        EXPECT_NEAR(fx.cutoffTicksLeft, 16.5375f - 1.0f, 1e-5);
        EXPECT_NEAR(fx.cutoffCurrent, 0.5f / 16.5375f, 1e-6);
        EXPECT_EQ(clocksToReach(fx, 0.5f), 16);   // 17 in all
        EXPECT_NEAR(fx.fc, fcOf(0.5), 0.01);
        EXPECT_EQ(clocksToReach(fx, 0.2f), 17);
        EXPECT_EQ(clocksToReach(fx, 0.9f), 17);
    }
    // At whole tick counts (18 at 48 kHz, 36 at 96 kHz) the float counter lies
    // a hair above the whole number: the value lands on the last whole tick by
    // its steps or on the next one by the counter.
    struct Case { float rate; int whole; };
    for (const Case c : {Case{48000.0f, 18}, Case{96000.0f, 36}, Case{22050.0f, 9}, Case{192000.0f, 72}}) {
        KxEffectDriver d(c.rate);
        KxVEXAFilter& fx = buildFilter(d);
        fx.setdrywet(1.0f);
        fx.clock();
        const int clocks = clocksToReach(fx, 0.5f);
        EXPECT_GE(clocks, c.whole) << c.rate;
        EXPECT_LE(clocks, c.whole + 1) << c.rate;
    }
}

struct CutoffCase {
    float cut;
    double hz;
    float gain;
    float formantA, formantB;
};

TEST(VEXAFilter, CutoffGivesFrequencyInputGainAndFormants) {
    const CutoffCase cases[] = {
        {0.0f, 23.2, 1.0f, 320.0f, 800.0f},     {0.25f, fcOf(0.25), 1.0f, 700.0f, 1150.0f},
        {0.3125f, fcOf(0.3125), 1.0f, 850.0f, 1275.0f},
        {0.5f, 2636.0, 0.5f, 1500.0f, 500.0f},  {0.5625f, fcOf(0.5625), 0.4f + 0.0625f * -0.1f, 1575.0f, 410.0f},
        {0.6f, fcOf(0.6), 0.36f, 1620.0f, 356.0f},
        {1.0f, 15200.0, 0.05f, 3200.0f, 320.0f},
    };
    for (const CutoffCase& c : cases) {
        KxEffectDriver d;
        // a first move away from 0 so that cutoff 0 is computed too
        KxVEXAFilter& fx = buildRunning(d, 0.1f, 0.5f, 1, 0);
        d.setParameter(0, c.cut);
        render(d, Signal(64 * 20, 0.0f), Signal(64 * 20, 0.0f));
        SCOPED_TRACE(c.cut);
        EXPECT_NEAR(fx.fc, c.hz, c.hz * 0.005);
        EXPECT_NEAR(fx.fc, fcOf(c.cut), fcOf(c.cut) * 1e-5);
        EXPECT_NEAR(fx.gainTarget, c.gain, 1e-5);
        EXPECT_NEAR(fx.gainCurrent, c.gain, 1e-5);
        EXPECT_NEAR(fx.formantA, c.formantA, 0.01f);
        EXPECT_NEAR(fx.formantB, c.formantB, 0.01f);
    }
}

TEST(VEXAFilter, StagesReadTheirCoefficientsFromTheGrids) {
    struct Case { float cut, res; };
    for (const Case c : {Case{0.5f, 1.0f}, Case{0.2f, 0.3f}, Case{0.8f, 0.7f}, Case{0.05f, 0.0f}}) {
        KxEffectDriver d;
        KxVEXAFilter& fx = buildRunning(d, c.cut, c.res, 1, 0);
        const double r = std::pow(static_cast<double>(c.res), 0.84);
        SCOPED_TRACE(testing::Message() << "cut " << c.cut << " res " << c.res);
        const Coefficients single = expectedCoefficients(fx.fc, 9.4 * r, 44100.0);
        const Coefficients first = expectedCoefficients(fx.fc, 4.512 * r, 44100.0);
        const KxFilterStage& s0 = fx.plain.tone.stages[0];   // type 0 (lead, not selected)
        const KxFilterStage& s1 = fx.plain.tone.stages[1];   // type 1, first of the pair
        const KxFilterStage& s2 = fx.plain.tone.stages[2];   // type 1, second of the pair
        EXPECT_NEAR(s0.f, single.f, 2e-5);
        EXPECT_NEAR(s1.f, first.f, 2e-5);
        EXPECT_NEAR(s1.q, first.q, 2e-5);
        EXPECT_NEAR(s2.f, single.f, 2e-5);
        EXPECT_NEAR(s2.q, single.q, 2e-5);
    }
}

TEST(VEXAFilter, HighestCutoffClampsTheBandStopHighPassTo16kHz) {
    KxEffectDriver d;
    KxVEXAFilter& fx = buildRunning(d, 1.0f, 0.5f, 7, 0);
    // 16000 Hz: x = 7.256, column 6 with fraction 1.256
    EXPECT_EQ(fx.plain.bandStop[0].column, 6);
    EXPECT_NEAR(fx.plain.bandStop[0].columnFraction, 16000.0f * 20.0f / 44100.0f - 6.0f, 1e-5);
    // fc / 2 ≈ 7.6 kHz: x = 3.45, column 2 with fraction 1.45
    EXPECT_EQ(fx.plain.bandStop[1].column, 2);
    EXPECT_NEAR(fx.plain.bandStop[1].columnFraction, static_cast<float>(fcOf(1.0) / 2.0 * 20.0 / 44100.0) - 2.0f, 1e-4);
}

TEST(VEXAFilter, LeadStagesFollowTheResonanceAtOnceTheOthersAtTheNextClock) {
    KxEffectDriver d;
    KxVEXAFilter& fx = buildRunning(d, 0.5f, 1.0f, 3, 0);
    const float secondOfType1 = fx.plain.tone.stages[2].f;
    const float secondOfType3 = fx.plain.tone.stages[5].f;
    const float qOfType3 = fx.plain.tone.stages[4].q;
    fx.setParameter(1, 0.2f);
    float none = 0.0f;
    fx.blockprocess(&none, &none, 0);                      // the audio thread takes it first
    EXPECT_NE(fx.plain.tone.stages[1].f, secondOfType1);   // lead of type 1 moved
    EXPECT_EQ(fx.plain.tone.stages[2].f, secondOfType1);   // its partner waits
    EXPECT_EQ(fx.plain.tone.stages[5].f, secondOfType3);
    EXPECT_EQ(fx.plain.tone.stages[4].q, qOfType3);
    fx.clock();                                            // type 3 is selected
    EXPECT_NE(fx.plain.tone.stages[5].f, secondOfType3);
    EXPECT_NE(fx.plain.tone.stages[4].q, qOfType3);
    EXPECT_EQ(fx.plain.tone.stages[2].f, secondOfType1);   // type 1 is not
}

TEST(VEXAFilter, CombDelayIsHalfAPeriodOfTheCutoff) {
    struct Case { float rate, cut; double samples; };
    const Case cases[] = {
        {44100.0f, 0.0f, 490.0}, {48000.0f, 0.0f, 48000.0 / 90.0},
        {44100.0f, 0.5f, 44100.0 / (2.0 * fcOf(0.5))}, {96000.0f, 0.3f, 96000.0 / (2.0 * fcOf(0.3))},
    };
    for (const Case& c : cases) {
        KxEffectDriver d(c.rate);
        KxVEXAFilter& fx = buildRunning(d, 0.1f, 1.0f, 6, 0);
        d.setParameter(0, c.cut);
        // the cutoff glides, then the comb delay glides to its last target
        render(d, Signal(64 * 100, 0.0f), Signal(64 * 100, 0.0f));
        EXPECT_NEAR(fx.plain.comb.target, c.samples, c.samples * 1e-5) << c.rate << " " << c.cut;
        EXPECT_EQ(fx.plain.comb.delay, fx.plain.comb.target);
        // the vowel combs are tuned to the formants
        EXPECT_NEAR(fx.vowel.combA.target, c.rate / (2.0 * std::max(fx.formantA, 45.0f)), 1e-3);
        EXPECT_NEAR(fx.vowel.combB.target, c.rate / (2.0 * std::max(fx.formantB, 45.0f)), 1e-3);
    }
}

TEST(VEXAFilter, CombRingsAtTheCutoffFrequency) {
    for (double hz : {100.0, 200.0, 500.0, 1000.0}) {
        KxEffectDriver d;
        KxVEXAFilter& fx = buildRunning(d, cutoffFor(hz), 1.0f, 6, 0);
        const StereoSignal out = render(d, impulse(16384, 0, 0.5f), impulse(16384, 0, 0.5f));
        // the loop adds a sample and the low-pass a little to the half period
        const double halfPeriod = fx.plain.comb.delay;
        const double ring = dominantFrequency(out.left, 44100.0);
        EXPECT_LE(ring, hz * 1.001) << hz;
        EXPECT_GE(ring, 44100.0 / (2.0 * (halfPeriod + 2.5))) << hz;
        EXPECT_NEAR(dominantFrequency(out.right, 44100.0), ring, 0.5);
    }
}

TEST(VEXAFilter, CombWithZeroDelayReadsTheSampleJustWritten) {
    KxFilterComb comb;
    comb.allocate(nullptr, 16);
    comb.setSampleRate(44100.0f);
    comb.feedback = 0.0f;
    float l, r;
    comb.process(0.5f, 0.25f, l, r);
    EXPECT_EQ(comb.readL, 0.5f * (1.0f - 0.125f));
    EXPECT_EQ(comb.readR, 0.25f * (1.0f - 0.0625f));
    // a delay between 0 and 1 interpolates towards the cell just written
    comb.delay = 0.5f;
    comb.process(0.0f, 0.0f, l, r);
    EXPECT_FLOAT_EQ(comb.readL, 0.5f * 0.4375f);
}

TEST(VEXAFilter, SampleAndHoldTakesTwiceTheCutoffValuesPerSecond) {
    KxEffectDriver d;
    KxVEXAFilter& fx = buildRunning(d, 0.5f, 0.5f, 8, 0);
    EXPECT_FLOAT_EQ(fx.plain.decimators[0].hold.increment, fx.fc * 2.0f / 44100.0f);
    const Signal in = noise(44100, 6);
    int plainTakes = 0;
    float last = fx.plain.decimators[0].held[0];
    for (size_t i = 0; i < in.size(); ++i) {
        float l = in[i], r = in[i];
        d.process(&l, &r, 1);
        plainTakes += fx.plain.decimators[0].held[0] != last ? 1 : 0;
        last = fx.plain.decimators[0].held[0];
    }
    EXPECT_NEAR(plainTakes, 2.0 * fx.fc, 2.0 * fx.fc * 0.005);

    // vowel mode at cutoff 0.5: the first hold at 2 A = 3000 Hz, the second at 2 B = 1000 Hz
    d.setParameter(3, 1.0f);
    d.setParameter(2, 0.9f);
    KxFilterVowelBank::Decimator& v = fx.vowel.decimators[1];
    int first = 0, second = 0;
    float lastU1 = v.u1[0], lastU2 = v.u2[0];
    for (size_t i = 0; i < in.size(); ++i) {
        float l = in[i], r = -in[i];
        d.process(&l, &r, 1);
        first += v.u1[0] != lastU1 ? 1 : 0;
        second += v.u2[0] != lastU2 ? 1 : 0;
        lastU1 = v.u1[0];
        lastU2 = v.u2[0];
        ASSERT_EQ(v.u1[1], -v.u1[0]);   // both channels take their values together
    }
    // each wrap of the phase at 16 drops its fraction, which costs a few takes
    EXPECT_NEAR(first, 3000, 15);
    EXPECT_NEAR(second, 1000, 5);
}

struct ShapeCase {
    float in, out;
};

TEST(VEXAFilter, OutputStageClampsAndBendsToPlusMinusOne) {
    // type 7 before the cutoff ever moved: both stages at f = 0 give the raw input
    const ShapeCase cases[] = {{3.0f, 1.0f}, {1.0f, 0.75f}, {0.5f, 0.4375f}, {-3.0f, -1.0f}, {2.0f, 1.0f}, {-2.0f, -1.0f}};
    KxEffectDriver d;
    KxVEXAFilter& fx = buildRunning(d, 0.0f, 1.0f, 7, 0);
    ASSERT_EQ(fx.wetCurrent, 1.0f);
    for (const ShapeCase& c : cases) {
        const StereoSignal out = render(d, Signal(64, c.in), Signal(64, c.in));
        EXPECT_EQ(out.left[63], c.out) << c.in;
        EXPECT_EQ(out.right[0], c.out) << c.in;
    }
    // a wet level just above 0: the dry part passes the same curve
    d.setMix(1e-6f);
    render(d, Signal(256, 0.0f), Signal(256, 0.0f));
    const StereoSignal out = render(d, Signal(64, 1.0f), Signal(64, 1.0f));
    EXPECT_NEAR(out.left[63], 0.75f, 1e-5);
}

TEST(VEXAFilter, StagesAtZeroFrequencyGiveTheDocumentedWetPairs) {
    struct Case { int type, vowel; float factor; };   // wet = factor × input
    const Case cases[] = {
        {0, 0, 0.0f}, {1, 0, 0.0f}, {2, 0, 0.0f}, {3, 0, 0.0f}, {4, 0, 0.0f}, {5, 0, 0.0f}, {7, 0, 1.0f},
        {8, 0, 0.0f}, {9, 0, 0.0f},
        {0, 1, 1.4f}, {1, 1, 1.4f}, {2, 1, 0.0f}, {3, 1, 0.0f}, {4, 1, 0.0f}, {5, 1, 0.0f}, {7, 1, 1.4f},
        {8, 1, 0.0f}, {9, 1, 0.0f},
    };
    for (const Case& c : cases) {
        KxEffectDriver d;
        buildRunning(d, 0.0f, 1.0f, c.type, c.vowel);
        const StereoSignal out = render(d, Signal(64, 0.25f), Signal(64, 0.25f));
        const float m = c.factor * 0.25f;
        EXPECT_NEAR(out.left[63], m * (1.0f - 0.25f * m), 1e-6) << c.type << " vowel " << c.vowel;
    }
}

// A lane that falls silent leaves the filter ringing and its cutoff glide where the zone
// left it, and the cutoff moves on meanwhile. At the next zone the filter starts at the
// new cutoff, and none of the old ringing comes back.
TEST(VEXAFilter, WakesFromASilenceAtItsCutoffAndFromRest) {
    struct Case { int type, vowel; };
    for (const Case c : {Case{2, 0}, Case{5, 0}, Case{6, 0}, Case{7, 0}, Case{9, 0}, Case{3, 1}, Case{6, 1}, Case{8, 1}}) {
        KxEffectDriver d;
        KxVEXAFilter& fx = buildRunning(d, 0.3f, 1.0f, c.type, c.vowel);
        render(d, noise(4096, 1), noise(4096, 2));
        d.setLevel(0.0f);
        render(d, silence(1024), silence(1024));
        ASSERT_EQ(fx.wetCurrent, 0.0f);
        d.setParameter(0, 0.6f);
        render(d, silence(1024), silence(1024));
        ASSERT_EQ(fx.cutoffCurrent, 0.3f); // the glide stands still
        d.setLevel(1.0f);
        StereoSignal woken = render(d, silence(64), silence(64)); // the tick that sets the wet level
        woken = render(d, silence(64), silence(64));               // the first one it runs
        EXPECT_EQ(fx.cutoffCurrent, 0.6f) << c.type << " vowel " << c.vowel;
        EXPECT_EQ(fx.plain.comb.delay, fx.plain.comb.target);
        EXPECT_EQ(fx.vowel.combB.delay, fx.vowel.combB.target);
        const StereoSignal after = render(d, silence(4096), silence(4096));
        EXPECT_EQ(std::max(peak(woken.left), peak(after.left)), 0.0f) << c.type << " vowel " << c.vowel;
        EXPECT_EQ(std::max(peak(woken.right), peak(after.right)), 0.0f) << c.type << " vowel " << c.vowel;
    }
}

// The first sample at which two renders part, or -1 where they agree to the bit.
long firstDifference(const StereoSignal& a, const StereoSignal& b) {
    for (size_t i = 0; i < std::min(a.left.size(), b.left.size()); ++i)
        if (std::memcmp(&a.left[i], &b.left[i], sizeof(float)) != 0 ||
            std::memcmp(&a.right[i], &b.right[i], sizeof(float)) != 0)
            return static_cast<long>(i);
    return a.left.size() == b.left.size() ? -1 : static_cast<long>(std::min(a.left.size(), b.left.size()));
}

// A zone that ends while the cutoff still glides to a value it then keeps: the next zone
// starts at that cutoff, as a filter whose glide landed before its zone ended does, not
// with the rest of the old glide. (Both cutoffs lie where the input gain stays 1.)
TEST(VEXAFilter, WakesAtTheCutoffItsGlideWasHeadingForWhenTheZoneEnded) {
    struct Case { int type, vowel; };
    for (const Case c : {Case{0, 0}, Case{2, 0}, Case{4, 0}, Case{6, 0}, Case{7, 0}, Case{8, 0}, Case{3, 1},
                         Case{6, 1}, Case{9, 1}}) {
        // The next zone of a filter whose cutoff moved `ticks` ticks before its zone ended,
        // at the same sample (the comb's read position rounds by its write position).
        const auto nextZone = [&](int ticks) {
            KxEffectDriver d;
            buildRunning(d, 0.05f, 0.8f, c.type, c.vowel);
            const size_t before = 64 * static_cast<size_t>(100 - ticks);
            render(d, noise(before, 1), noise(before, 2));
            d.setParameter(0, 0.3f);
            render(d, noise(64 * ticks, 3), noise(64 * ticks, 4));
            d.setLevel(0.0f);
            render(d, noise(1024, 5), noise(1024, 6));
            d.setLevel(1.0f);
            return render(d, noise(2048, 7), noise(2048, 8));
        };
        // 4 ticks and the 3 of the fade-out: 10 ms into the 24 ms glide
        EXPECT_EQ(firstDifference(nextZone(4), nextZone(40)), -1) << c.type << " vowel " << c.vowel;
    }
}

// The decimators hold a sample of each channel. Heard to the last sample of the zone, the
// held pair must not come back at the next zone's start in either channel.
TEST(VEXAFilter, DecimatorsWakeHoldingNothingOfTheLastZoneInEitherChannel) {
    struct Case { int type, vowel; };
    for (const Case c : {Case{8, 0}, Case{9, 0}, Case{8, 1}, Case{9, 1}}) {
        KxEffectDriver d;
        KxVEXAFilter& fx = buildRunning(d, 0.3f, 1.0f, c.type, c.vowel);
        render(d, noise(4096, 1), noise(4096, 2));
        d.setLevel(0.0f);
        // the fade-out tick filters sound to its last sample; the filter then rests
        render(d, noise(1024, 3), noise(1024, 4));
        ASSERT_EQ(fx.wetCurrent, 0.0f);
        d.setLevel(1.0f);
        const StereoSignal woken = render(d, silence(1024), silence(1024));
        EXPECT_EQ(peak(woken.left), 0.0f) << c.type << " vowel " << c.vowel;
        EXPECT_EQ(peak(woken.right), 0.0f) << c.type << " vowel " << c.vowel;
    }
}

TEST(VEXAFilter, TypeSwitchedAwayAndBackResumesItsRinging) {
    KxEffectDriver d;
    buildRunning(d, 0.4f, 1.0f, 2, 0);   // resonant band-pass
    render(d, impulse(256, 0), impulse(256, 0));
    d.setParameter(2, 0.4f);              // low-pass, fed silence
    render(d, Signal(256, 0.0f), Signal(256, 0.0f));
    d.setParameter(2, 0.2f);              // back to the band-pass
    const StereoSignal resumed = render(d, Signal(256, 0.0f), Signal(256, 0.0f));
    EXPECT_GT(peak(resumed.left), 1e-3f);
    // a band-pass that never rang stays silent on silence
    KxEffectDriver fresh;
    buildRunning(fresh, 0.4f, 1.0f, 2, 0);
    const StereoSignal quiet = render(fresh, Signal(256, 0.0f), Signal(256, 0.0f));
    EXPECT_EQ(peak(quiet.left), 0.0f);
}

TEST(VEXAFilter, RateChangeResizesAndClearsTheLinesOnly) {
    KxEffectDriver d;
    KxVEXAFilter& fx = buildRunning(d, 0.3f, 0.8f, 6, 0);
    render(d, noise(4096, 1), noise(4096, 2));
    const float f = fx.plain.tone.stages[0].f;
    const float bp = fx.plain.tone.stages[2].bp[0];
    d.setSampleRate(96000.0f);
    EXPECT_EQ(fx.plain.comb.length, static_cast<uint32_t>(d.info.rateFactor * 500.0f));
    EXPECT_EQ(fx.vowel.combA.length, static_cast<uint32_t>(d.info.rateFactor * 512.0f));
    EXPECT_EQ(peak(fx.plain.comb.lines[0].data, fx.plain.comb.lines[0].capacity), 0.0f);
    EXPECT_EQ(fx.plain.tone.stages[0].f, f);          // coefficients wait for the cutoff
    EXPECT_EQ(fx.plain.tone.stages[2].bp[0], bp);     // states are kept
    EXPECT_EQ(fx.plain.tone.stages[0].twentyOverRate, 20.0f / 96000.0f);
}

TEST(VEXAFilter, CombDelayFromAHigherRateIsReadInsideTheShorterLine) {
    KxEffectDriver d(96000.0f);
    KxVEXAFilter& fx = buildRunning(d, 0.01f, 1.0f, 6, 0);
    d.setParameter(0, 0.0f);
    render(d, noise(16384, 3), noise(16384, 4));
    ASSERT_NEAR(fx.plain.comb.delay, 96000.0f / 90.0f, 0.01f);
    d.setSampleRate(44100.0f);   // lines of 500 samples; the delay keeps 1066.7 until the cutoff moves
    ASSERT_EQ(fx.plain.comb.length, 500u);
    ASSERT_GT(fx.plain.comb.delay, 498.0f);
    const StereoSignal out = render(d, noise(8192, 5), noise(8192, 6));   // the sanitizers watch the reads
    EXPECT_TRUE(allFinite(out.left));
    EXPECT_TRUE(allFinite(out.right));
    EXPECT_LE(peak(out.left), 1.0f);
    d.setParameter(3, 1.0f);     // the vowel combs too
    const StereoSignal vowel = render(d, noise(8192, 7), noise(8192, 8));
    EXPECT_TRUE(allFinite(vowel.left));
}

TEST(VEXAFilter, MemoryResetClearsTheLinesButNotTheStages) {
    KxEffectDriver d;
    KxVEXAFilter& fx = buildRunning(d, 0.4f, 0.9f, 6, 0);
    render(d, noise(2048, 1), noise(2048, 2));
    fx.setParameter(2, 0.3f);
    render(d, noise(2048, 1), noise(2048, 2));
    const float state = fx.plain.tone.stages[4].lp[0];
    ASSERT_NE(state, 0.0f);
    d.memory.resetMemory();
    EXPECT_EQ(peak(fx.plain.comb.lines[0].data, fx.plain.comb.length), 0.0f);
    EXPECT_EQ(peak(fx.vowel.combB.lines[1].data, fx.vowel.combB.length), 0.0f);
    EXPECT_EQ(fx.plain.tone.stages[4].lp[0], state);
}

} // namespace
