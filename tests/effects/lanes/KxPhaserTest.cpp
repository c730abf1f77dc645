/*
 * Checks a stereo phaser lane in three ways: its construction and registrations, the mapping from
 * parameters to inner values, and the audio it produces. Parameters, sync mode and tempo set the
 * LFO step; clock() then advances the phase and derives the coefficients and the wet ramp, and
 * blockprocess runs the samples through the chain with them. Many tests therefore set fields by
 * hand, call clock() once and read the result. Exact comparisons depend on float arithmetic in the
 * same order as the effect, so regrouping an expected expression can break them.
 */
#include "DefSyncListCreator.h"
#include "KxEffectDriver.h"
#include "KxEffectMeasures.h"
#include "KxPhaser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace kxtest;

namespace {

// Float constants on purpose of exact comparison: with double values the expected steps and phases
// would round differently.
constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;

// The constructor leaves the phaser unsynced, so attribute 0 is written in both cases. It decides
// whether Rate picks a note length or a free period.
KxPhaser& makePhaser(KxEffectDriver& d, bool synced = true) {
    auto& p = d.emplace<KxPhaser>(KxLaneCalls(), 160, d.info, nullptr);
    p.setAttribute(0, synced ? 1 : 0);
    return p;
}

// The coefficient the sweep gives a phase, written out as a cross-check.
float sweepOf(float p, float lo, float hi) {
    // A parabola stands in for the sine and the next line refines it. At pi/2 it gives 2 − 1 = 1,
    // which the refinement leaves at 1, so the frequency reaches hi; at −pi/2 it reaches lo. A
    // higher frequency gives a smaller coefficient.
    float s = p * 1.2732395f - std::fabs(p) * p * 0.4052847f;
    s = (std::fabs(s) * s - s) * 0.225f + s;
    const float f = (s * 0.5f + 0.5f) * (hi - lo) + lo;
    return (1.0f - f) / (1.0f + f);
}

} // namespace

TEST(KxPhaser, IsBuiltWithItsParametersStateAndRegistrations) {
    KxEffectDriver d;
    {
        // Built in its own scope instead of through emplace, so that the destructor runs before
        // the checks below, which expect the memory entries and the tempo listener to be gone.
        KxPhaser p(160, d.info, nullptr);
        EXPECT_STREQ(p.name, "Phaser");
        EXPECT_EQ(p.parameterCount, 5);
        EXPECT_EQ(p.syncLists, getDefaultPowerSyncList());
        const char* names[5] = {"Rate", "Feedback", "Depth", "Stages", "Width"};
        const float initial[5] = {0.2f, 0.7f, 0.7f, 0.7f, 0.5f};
        for (unsigned i = 0; i < 5; ++i) {
            EXPECT_STREQ(p.getParameterName(i), names[i]);
            EXPECT_EQ(p.getDefaultValue(static_cast<int>(i)), 0.5f);
            EXPECT_EQ(p.values[i], initial[i]);
        }
        EXPECT_EQ(p.feedback, 0.85f * 0.7f);
        EXPECT_EQ(p.depth, 0.7f);
        EXPECT_EQ(p.stages, 5);
        // values[4] still holds 0.5 at this point, so the stored parameter and the working width
        // differ until parameter 4 is set again.
        EXPECT_EQ(p.width, 0.0f); // cleared after setParameter(4, 0.5)
        EXPECT_EQ(p.phase, 0.0f);
        EXPECT_EQ(p.synced, 0);
        EXPECT_EQ(p.wetGain, 0.0f);
        EXPECT_EQ(p.sweepMinimum, 880.0f / 44100.0f);
        EXPECT_EQ(p.sweepMaximum, 3200.0f / 44100.0f);
        // The 64 is the number of samples per clock. At the initial rate of 0.2 a cycle takes
        // 0.8001 seconds, which gives a step of about 0.0114 radians.
        EXPECT_EQ(p.phaseStep, 64.0f * kTwoPi / ((1.0001f - 0.2f) * 44100.0f));
        EXPECT_TRUE(p.needsClock());
        ASSERT_EQ(d.memory.entries.size(), 6u);
        // 32 bytes are eight floats, room for more stages than the five in use here. The order of
        // registration matters as well, since entry 4 must be lastLeft.
        const size_t bytes[6] = {32, 32, 32, 32, 4, 4};
        for (size_t i = 0; i < 6; ++i) EXPECT_EQ(d.memory.entries[i].byteCount, bytes[i]);
        EXPECT_EQ(d.memory.entries[4].pointer, &p.lastLeft);
        EXPECT_TRUE(d.tempoListeners.isInside(&p));
    }
    EXPECT_TRUE(d.memory.entries.empty());
    EXPECT_TRUE(d.tempoListeners.clients.empty());
}

struct SyncedRateCase {
    float rate;
    double bpm;
    float value;
    long long period; // samples of one LFO cycle; 0 stops the LFO
};

class KxPhaserSyncedRate : public ::testing::TestWithParam<SyncedRateCase> {};

// The value picks the nearest of 16 entries: 0.5 × 15 = 7.5 goes up to entry 8. The cycle is then
// cut to whole samples, so 0.125 beat at 120 BPM is 2756 and not 2756.25.
TEST_P(KxPhaserSyncedRate, PicksItsLengthFromTheSyncList) {
    const SyncedRateCase c = GetParam();
    KxEffectDriver d(c.rate, c.bpm);
    auto& p = makePhaser(d);
    p.setParameter(0, c.value);
    // "Off" has no period, so its step is 0 rather than the result of a division by zero.
    const float expected = c.period == 0 ? 0.0f : 64.0f * kTwoPi / static_cast<float>(c.period);
    EXPECT_EQ(p.phaseStep, expected);
}

// Full list: "Off", 16, 12, 8, 6, 4, 3, 2, 1.5, 1, 0.75, 0.5, 0.375, 0.25, 0.1875, 0.125 beats.
INSTANTIATE_TEST_SUITE_P(
    WorkedValues, KxPhaserSyncedRate,
    ::testing::Values(SyncedRateCase{44100.0f, 120.0, 0.0f, 0},         // "Off"
                      SyncedRateCase{44100.0f, 120.0, 0.2f, 176400},    // entry 3, 2 bars
                      SyncedRateCase{44100.0f, 120.0, 0.5f, 33075},     // entry 8, 1.5 beats
                      SyncedRateCase{44100.0f, 120.0, 0.6f, 22050},     // entry 9, 1 beat
                      SyncedRateCase{44100.0f, 120.0, 1.0f, 2756},      // entry 15, 0.125 beat
                      SyncedRateCase{48000.0f, 120.0, 0.6f, 24000},
                      SyncedRateCase{96000.0f, 120.0, 0.2f, 384000},
                      SyncedRateCase{44100.0f, 90.0, 0.6f, 29400}));

struct FreeRateCase {
    float value;
    float step;
};

class KxPhaserFreeRate : public ::testing::TestWithParam<FreeRateCase> {};

// At Rate 1 the cycle would last 0.0001 seconds, about 4.4 samples, and one clock would step far
// past a full turn. The limit of pi keeps a single subtraction of two pi enough to wrap the phase.
TEST_P(KxPhaserFreeRate, RunsAPeriodOfOnePointZeroZeroZeroOneMinusRateSeconds) {
    KxEffectDriver d;
    auto& p = makePhaser(d, false);
    const FreeRateCase c = GetParam();
    p.setParameter(0, c.value);
    EXPECT_EQ(p.phaseStep, c.step);
}

INSTANTIATE_TEST_SUITE_P(WorkedValues, KxPhaserFreeRate,
                         ::testing::Values(FreeRateCase{0.0f, 64.0f * kTwoPi / (1.0001f * 44100.0f)},
                                           FreeRateCase{0.5f, 64.0f * kTwoPi / ((1.0001f - 0.5f) * 44100.0f)},
                                           FreeRateCase{0.99f, 64.0f * kTwoPi / ((1.0001f - 0.99f) * 44100.0f)},
                                           FreeRateCase{1.0f, kPi})); // limited to pi

struct StagesCase {
    float value;
    int stages;
    const char* text;
};

class KxPhaserStages : public ::testing::TestWithParam<StagesCase> {};

// The cases fit 1 + 6 × value cut to a whole number: 0.7 gives 5.2 and so 5 stages.
TEST_P(KxPhaserStages, MapToOneToSevenStages) {
    KxEffectDriver d;
    auto& p = makePhaser(d);
    const StagesCase c = GetParam();
    p.setParameter(3, c.value);
    EXPECT_EQ(p.stages, c.stages);
    char out[KxEffect::kTextSize];
    p.getParameterValueString(3, c.value, out);
    EXPECT_STREQ(out, c.text);
}

INSTANTIATE_TEST_SUITE_P(WorkedValues, KxPhaserStages,
                         ::testing::Values(StagesCase{0.0f, 1, "1 Stages"}, StagesCase{0.5f, 4, "4 Stages"},
                                           StagesCase{0.7f, 5, "5 Stages"}, StagesCase{1.0f, 7, "7 Stages"}));

TEST(KxPhaser, OtherParametersMapToFeedbackDepthAndWidth) {
    KxEffectDriver d;
    auto& p = makePhaser(d);
    // Feedback tops out at 0.85 and width at 0.5, while depth is taken over unchanged.
    p.setParameter(1, 1.0f);
    EXPECT_EQ(p.feedback, 0.85f);
    p.setParameter(2, 0.3f);
    EXPECT_EQ(p.depth, 0.3f);
    p.setParameter(4, 1.0f);
    EXPECT_EQ(p.width, 0.5f);
    p.setParameter(5, 0.9f); // nothing above index 4
    EXPECT_EQ(p.width, 0.5f);
}

TEST(KxPhaser, AStagesChangeClearsTheChain) {
    KxEffectDriver d;
    auto& p = makePhaser(d);
    d.setParameter(0, 0.6f);
    // Noise leaves the chain states non-zero; without it the checks for a cleared chain would pass
    // on a fresh phaser too.
    render(d, noise(2048, 1), noise(2048, 2));
    EXPECT_NE(p.leftStates[0], 0.0f);
    p.setParameter(3, 0.7f); // still 5 stages: nothing cleared
    EXPECT_NE(p.leftStates[0], 0.0f);
    p.setParameter(3, 1.0f);
    p.clock(); // the audio thread clears the chain before it next runs it
    EXPECT_EQ(p.leftStates[0], 0.0f);
    EXPECT_EQ(p.lastLeft, 0.0f);
}

TEST(KxPhaser, WidthPutsTheRightSweepAheadOfTheLeft) {
    KxEffectDriver d;
    auto& p = makePhaser(d);
    p.setParameter(0, 0.0f); // "Off": the phase stays where it is
    // Set directly, because a silent lane does not advance its LFO and would leave the
    // coefficients alone.
    p.wetGain = 1.0f;
    p.phase = -1.0f;
    p.setParameter(4, 1.0f);
    p.clock();
    EXPECT_EQ(p.phase, -1.0f);
    EXPECT_EQ(p.leftCoefficients[0], sweepOf(-1.0f, p.sweepMinimum, p.sweepMaximum));
    // Width is counted in units of pi, so the full setting of 0.5 puts the right side a quarter
    // turn ahead. From −1 that is about 0.571, which needs no wrapping.
    EXPECT_EQ(p.rightCoefficients[0], sweepOf(0.5f * kPi - 1.0f, p.sweepMinimum, p.sweepMaximum));
    EXPECT_EQ(p.rightCoefficients[4], p.rightCoefficients[0]);
    EXPECT_EQ(p.rightCoefficients[5], 0.0f); // beyond the five active stages
    p.setParameter(4, 0.0f);
    p.clock();
    EXPECT_EQ(p.rightCoefficients[0], p.leftCoefficients[0]);
}

TEST(KxPhaser, SweepsBetweenItsCoefficientsAt44100Hz) {
    KxEffectDriver d;
    auto& p = makePhaser(d);
    EXPECT_NEAR(p.sweepMinimum, 0.019955, 1e-6);
    EXPECT_NEAR(p.sweepMaximum, 0.072562, 1e-6);
    EXPECT_NEAR(sweepOf(-kPi / 2, p.sweepMinimum, p.sweepMaximum), 0.96087, 1e-5);
    EXPECT_NEAR(sweepOf(kPi / 2, p.sweepMinimum, p.sweepMaximum), 0.86469, 1e-5);
    p.setParameter(0, 0.0f);
    p.wetGain = 1.0f;
    // The lowest point of the sweep. Rate is "Off", so the clock leaves the phase here and the
    // coefficient must be that of 880 Hz.
    p.phase = -kPi / 2;
    p.clock();
    EXPECT_NEAR(p.leftCoefficients[0], 0.96087, 1e-5);
}

TEST(KxPhaser, PhaseWrapsIntoMinusPiToPi) {
    KxEffectDriver d;
    auto& p = makePhaser(d, false);
    p.setParameter(0, 1.0f); // step pi
    p.wetGain = 1.0f;
    p.phase = 0.5f;
    p.clock();
    // 0.5 + pi is about 3.64 and lies above pi, so two pi is taken off and the phase ends near
    // −2.64.
    EXPECT_EQ(p.phase, 0.5f + kPi - kTwoPi);
    EXPECT_GE(p.phase, -kPi);
    EXPECT_LT(p.phase, kPi);
}

TEST(KxPhaser, ASilentLaneNeitherAdvancesTheLfoNorTouchesTheSamples) {
    KxEffectDriver d;
    auto& p = makePhaser(d);
    d.setParameter(0, 1.0f);
    // With the level at 0 the output must equal the input bit for bit, and the LFO must stand
    // still even though Rate is at its fastest.
    d.setLevel(0.0f);
    const float phase = p.phase;
    const Signal inL = noise(4096, 4), inR = noise(4096, 5);
    const StereoSignal out = render(d, inL, inR);
    EXPECT_EQ(p.phase, phase);
    EXPECT_EQ(out.left, inL);
    EXPECT_EQ(out.right, inR);
}

struct WetSnapCase {
    float step;
    bool snaps;
};

class KxPhaserWetSnap : public ::testing::TestWithParam<WetSnapCase> {};

// The step per sample is the gap between wetGain and wetLevel divided by 64. The window is
// lopsided: a rising step of 2e-8 still ramps, while a falling one of 5e-8 already snaps.
TEST_P(KxPhaserWetSnap, WetRampSnapsBetweenMinus1e7And1e8) {
    KxEffectDriver d;
    auto& p = makePhaser(d);
    p.wetLevel = 0.5f;
    // Sets the gap so that dividing it by 64 gives back the wanted step, apart from float rounding
    // near 0.5.
    p.wetGain = 0.5f + GetParam().step * 64.0f;
    p.clock();
    EXPECT_EQ(p.wetStep == 0.0f, GetParam().snaps);
    if (GetParam().snaps) {
        EXPECT_EQ(p.wetLevel, p.wetGain);
    }
}

INSTANTIATE_TEST_SUITE_P(Windows, KxPhaserWetSnap,
                         ::testing::Values(WetSnapCase{5e-9f, true}, WetSnapCase{2e-8f, false},
                                           WetSnapCase{-5e-8f, true}, WetSnapCase{-2e-7f, false}));

TEST(KxPhaser, ProcessesEachSampleAsTheStatedChainAndMix) {
    KxEffectDriver d;
    auto& p = makePhaser(d);
    d.setParameter(0, 0.6f);
    d.setParameter(1, 0.5f);
    d.setParameter(2, 0.8f);
    d.setParameter(3, 0.2f); // 2 stages
    d.setLevel(0.75f);
    // Ten ticks of noise fill the states and the feedback memory, so the comparison does not start
    // from zeros.
    render(d, noise(640, 1), noise(640, 2));
    // One more tick by hand, then a block compared with the arithmetic written out.
    p.clock();
    float a[2], stL[2], stR[2], b[2];
    // The copies are taken after clock(), which sets the coefficients, and before blockprocess,
    // which overwrites the states.
    std::memcpy(a, p.leftCoefficients, sizeof a);
    std::memcpy(b, p.rightCoefficients, sizeof b);
    std::memcpy(stL, p.leftStates, sizeof stL);
    std::memcpy(stR, p.rightStates, sizeof stR);
    float lastL = p.lastLeft, lastR = p.lastRight, w = p.wetLevel;
    const Signal inL = noise(64, 7), inR = noise(64, 8);
    Signal outL = inL, outR = inR;
    p.blockprocess(outL.data(), outR.data(), 64);
    auto chain = [](float in, float fb, float& last, const float* k, float* st) {
        // Each stage is a first-order allpass: the output of one is the input of the next, and the
        // last output feeds back into the following sample. The 1e-10 offsets belong to the
        // compared arithmetic.
        float x = (in + 1e-10f) + fb * last;
        for (int s = 0; s < 2; ++s) {
            const float y = st[s] - k[s] * x;
            st[s] = k[s] * y + x + 1e-10f;
            x = y;
        }
        last = x;
        return x;
    };
    for (size_t i = 0; i < 64; ++i) {
        const float cL = chain(inL[i], p.feedback, lastL, a, stL);
        const float cR = chain(inR[i], p.feedback, lastR, b, stR);
        // The ramp moves before the mix, so the first sample already uses one step. The constant
        // 7.5e-11 in the mix is 0.75 times the input offset of 1e-10.
        w += p.wetStep;
        ASSERT_EQ(outL[i], inL[i] * (1.0f - w) + (0.75f * inL[i] + 7.5e-11f + p.depth * cL) * w) << i;
        ASSERT_EQ(outR[i], inR[i] * (1.0f - w) + (0.75f * inR[i] + 7.5e-11f + p.depth * cR) * w) << i;
    }
}

TEST(KxPhaser, WetOnlyProcessingHasNoRampAndNoSilenceTest) {
    KxEffectDriver d;
    auto& p = makePhaser(d);
    p.setParameter(3, 0.0f); // one stage
    float none = 0.0f;
    p.blockprocessWet(&none, &none, 0); // the audio thread takes the new chain
    // Written after the empty call above, so that taking over the new stage count cannot disturb
    // these values.
    p.leftCoefficients[0] = 0.5f;
    p.rightCoefficients[0] = 0.5f;
    float l = 1.0f, r = 1.0f;
    p.blockprocessWet(&l, &r, 1);
    const float x = (1.0f + 1e-10f) + p.feedback * 0.0f;
    // With the state at zero the stage gives about −0.5, and at the initial depth of 0.7 the
    // output is 0.75 − 0.35 = 0.4.
    const float y = 0.0f - 0.5f * x;
    EXPECT_EQ(l, 0.75f * 1.0f + 7.5e-11f + p.depth * y);
    EXPECT_EQ(r, l);
}

TEST(KxPhaser, TextsMenusAndStepCounts) {
    KxEffectDriver d;
    auto& p = makePhaser(d, false);
    char out[KxEffect::kTextSize];
    p.getParameterValueString(0, 0.25f, out);
    EXPECT_STREQ(out, "25.00");
    // The same parameter changes its text with the sync switch: a plain number when free, the name
    // of the list entry when synced.
    p.setAttribute(0, 1);
    p.getParameterValueString(0, 0.2f, out);
    EXPECT_STREQ(out, "2 bars");
    p.getParameterValueString(0, 0.0f, out);
    EXPECT_STREQ(out, "Off");
    for (unsigned i : {1u, 2u, 4u}) {
        p.getParameterValueString(i, 0.333f, out);
        EXPECT_STREQ(out, "33.30 %");
    }
    // An index past the last parameter must leave the caller's buffer as it was.
    std::strcpy(out, "kept");
    p.getParameterValueString(5, 0.5f, out);
    EXPECT_STREQ(out, "kept");
    std::vector<std::string> menu;
    p.fillParamMenu(0, menu);
    ASSERT_EQ(menu.size(), 16u);
    EXPECT_EQ(menu[0], "Off");
    EXPECT_EQ(menu[15], "1//32");
    menu.clear();
    p.fillParamMenu(3, menu);
    ASSERT_EQ(menu.size(), 8u);
    EXPECT_EQ(menu[0], "1 Stage");
    EXPECT_EQ(menu[7], "8 Stage");
    EXPECT_EQ(p.getNumSteps(3, 0), 8.0f);
    EXPECT_EQ(p.getNumSteps(0, 0), 16.0f);
    // 0 steps stands for a continuous parameter; Rate reports the length of the current sync list.
    EXPECT_EQ(p.getNumSteps(1, 0), 0.0f);
}

TEST(KxPhaser, SyncModeSelectsASubListAndATempoChangeRederivesTheRate) {
    KxEffectDriver d;
    auto& p = makePhaser(d);
    d.setParameter(0, 1.0f);
    // This list has no "Off", so value 0 now means one bar of 88200 samples instead of a stopped
    // LFO. Value 1 picks 0.125 beat in both lists.
    p.setSyncMode(kSyncFilterStraight); // "bar" .. "1//32", 6 entries
    EXPECT_EQ(p.getNumSteps(0, 0), 6.0f);
    EXPECT_EQ(p.phaseStep, 64.0f * kTwoPi / 2756.0f);
    p.setParameter(0, 0.0f);
    EXPECT_EQ(p.phaseStep, 64.0f * kTwoPi / 88200.0f); // "bar"
    // No parameter is set again here: the tempo change alone must double the cycle to 176400
    // samples.
    d.setTempo(60.0);
    EXPECT_EQ(p.phaseStep, 64.0f * kTwoPi / 176400.0f);
}

TEST(KxPhaser, PrepareRestartsThePhaseAndClearsTheChain) {
    KxEffectDriver d;
    auto& p = makePhaser(d);
    d.setParameter(0, 1.0f);
    render(d, noise(4096, 1), noise(4096, 2));
    EXPECT_NE(p.phase, 0.0f);
    EXPECT_TRUE(p.prepare());
    // Index 2 is within the five active stages, so the noise has passed through it.
    EXPECT_EQ(p.leftStates[2], 0.0f);
    EXPECT_EQ(p.lastRight, 0.0f);
    EXPECT_EQ(p.phase, p.phaseStep); // prepare's own clock advanced it once
}

struct LfoCase {
    float rate;
    float value; // synced Rate
    double beats;
};

class KxPhaserLfo : public ::testing::TestWithParam<LfoCase> {};

// Feedback is off and depth full, and the 1500 Hz tone lies inside the sweep from 880 to 3200 Hz,
// so its level follows the LFO. Five cycles are rendered so that the pattern has repeats to
// compare.
TEST_P(KxPhaserLfo, TheSweepRepeatsWithTheSyncedRate) {
    const LfoCase c = GetParam();
    KxEffectDriver d(c.rate);
    makePhaser(d);
    d.setParameter(0, c.value);
    d.setParameter(1, 0.0f);
    d.setParameter(2, 1.0f);
    const double period = c.beats * d.info.samplesPerBeatD;
    const size_t frames = static_cast<size_t>(period * 5);
    const Signal in = sine(frames, 1500.0, c.rate, 0.5f);
    const StereoSignal out = render(d, in, in);
    // The level of a steady tone rises and falls as the notches sweep past it.
    const size_t window = static_cast<size_t>(c.rate / 200.0f);
    const std::vector<double> env = envelope(out.left, window);
    // The lags run from half to one and a half cycles, which shuts out a match at two cycles. For
    // one beat at 44.1 kHz the window is 220 samples and the lags are 50 to 150 windows. The
    // tolerance of 2 % is then about two windows.
    const double measured = repetitionPeriod(env, static_cast<size_t>(0.5 * period / window), static_cast<size_t>(1.5 * period / window)) * window;
    EXPECT_NEAR(measured, period, period * 0.02);
}

// The values reach their entries by rounding: 0.47 × 15 = 7.05 picks entry 7, 2 beats, and 0.4 ×
// 15 = 6 picks 3 beats.
INSTANTIATE_TEST_SUITE_P(Rates, KxPhaserLfo,
                         ::testing::Values(LfoCase{44100.0f, 0.6f, 1.0}, LfoCase{44100.0f, 0.5f, 1.5},
                                           LfoCase{44100.0f, 0.47f, 2.0}, LfoCase{48000.0f, 0.6f, 1.0},
                                           LfoCase{96000.0f, 0.6f, 1.0}, LfoCase{96000.0f, 0.4f, 3.0}));
