/*
 * Checks the stutter's path from lane level, mix and gate to the left and right gain targets of a
 * pan stage. Each tick moves a repeat phase, which picks one of eight steps in the pan and level
 * tables and restarts an envelope when a new repeat begins. Phase and envelope live in the stutter
 * object, so results depend on the ticks run before.
 */
#include "KxStutter.h"

#include "KxStereoPanAmp.h"
#include "KxSystemInfo.h"
#include "KxTableXY.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The system info is declared first because the tables and the stage are constructed with it, and
// members are built in declaration order.
class StutterTest : public ::testing::Test {
protected:
    KxSystemInfo info{1, nullptr, nullptr, nullptr};
    KxTableXY pan{info, 8, 0, true};
    KxTableXY level{info, 8, 0, true};
    KxStereoPanAmp stage{183, info};
    KxStutter stutter;

    void SetUp() override
    {
        info.tickLength = 64.0f;
        info.tickLengthInt = 64;
        info.tickRecip = 1.0f / 64.0f;
        info.deriveRateConstants();
        fill(pan, {1, 0.59375f, 0.5f, 0.4375f, 0, 0.5f, 0.75f, 0.625f});
        fill(level, {1, 1, 0.5625f, 0.5625f, 0.5625f, 0.5625f, 0, 0});
    }
    static void fill(KxTableXY& table, const std::vector<float>& values)
    {
        for (unsigned long i = 0; i < values.size(); ++i)
            table.setValue(i, 0ul, values[i]);
    }
    KxStutterInput input(float laneLevel, float mix, float gate) const
    {
        KxStutterInput in;
        in.laneLevel = laneLevel;
        in.mix = mix;
        in.gate = gate;
        // A quarter repeat per tick makes a repeat four ticks long, and all eight steps 32 ticks.
        in.repeatPhaseStep = 0.25f;
        in.ticksPerMs = info.ticksPerMs;
        in.attackMs = 0.0f;
        in.decayMs = 1000.0f;
        return in;
    }
};

TEST_F(StutterTest, WithoutWetBothGainsAreExactlyOne)
{
    // Either factor at zero is enough to take the wet part away, whatever the other one is.
    for (auto [laneLevel, mix] : {std::pair{0.0f, 1.0f}, std::pair{1.0f, 0.0f}}) {
        for (int i = 0; i < 20; ++i)
            stutter.tick(input(laneLevel, mix, 0.9988f), &pan, &level, stage);
        EXPECT_EQ(stage.leftTarget, 1.0f);
        EXPECT_EQ(stage.rightTarget, 1.0f);
        EXPECT_EQ(stutter.stutterPan, 1.0f); // index 0 while the stutter is silent
    }
}

TEST_F(StutterTest, APanOfAQuarterGivesHalfTheGainLeftAndFullGainRight)
{
    fill(pan, {0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f});
    fill(level, {1, 1, 1, 1, 1, 1, 1, 1});
    stutter.tick(input(1.0f, 1.0f, 0.9988f), &pan, &level, stage);
    const float env = stutter.repeatEnv.level;
    ASSERT_EQ(env, 1.0f); // no attack: the repeat starts at full level
    // Left is 4 x 0.5 x 0.25 = 0.5 and right is 4 x 1 x 0.25 = 1.
    EXPECT_FLOAT_EQ(stage.leftTarget, 4.0f * (0.5f * 0.25f * env));
    EXPECT_FLOAT_EQ(stage.rightTarget, 4.0f * (1.0f * 0.25f * env));
}

TEST_F(StutterTest, TheRepeatsWalkTheEightStepsAndANewGateRestartsAtTheFirst)
{
    std::vector<float> pans;
    for (int i = 0; i < 40; ++i) {
        stutter.tick(input(1.0f, 1.0f, 0.9988f), &pan, &level, stage);
        pans.push_back(stutter.stutterPan);
    }
    // The first tick's new gate zeroes the phase; then 0.25 repeats per tick.
    EXPECT_EQ(pans[0], 1.0f);
    EXPECT_EQ(pans[4], 0.59375f);  // phase 1.0
    EXPECT_EQ(pans[8], 0.5f);      // phase 2.0
    EXPECT_EQ(pans[28], 0.625f);   // phase 7.0
    EXPECT_EQ(pans[32], 1.0f);     // phase 8.0 wraps to step 0
    // The gate goes from one nonzero value to another, with no zero between, and still counts as
    // new: the change itself restarts the phase.
    stutter.tick(input(1.0f, 1.0f, 2.0f * 0.9988f), &pan, &level, stage);
    EXPECT_EQ(stutter.repeatPhase, 0.0f);
    EXPECT_EQ(stutter.stutterPan, 1.0f);
}

TEST_F(StutterTest, EachNewRepeatRetriggersItsEnvelope)
{
    KxStutterInput in = input(1.0f, 1.0f, 0.9988f);
    in.attackMs = 0.0f;
    in.decayMs = 2.0f; // shorter than a repeat: the level falls to 0 inside it
    std::vector<float> env;
    for (int i = 0; i < 9; ++i) {
        stutter.tick(in, &pan, &level, stage);
        env.push_back(stutter.repeatEnv.level);
    }
    EXPECT_EQ(env[0], 1.0f);
    EXPECT_EQ(env[3], 0.0f);
    EXPECT_EQ(env[4], 1.0f); // repeat 2 starts at phase 1.0
    EXPECT_EQ(env[8], 1.0f); // repeat 3 at phase 2.0
    EXPECT_EQ(stutter.repeatEnv.state, KxAttackDecayEnvelope::kDecay);
}

TEST_F(StutterTest, ClosingTheLaneReleasesTheRepeatAtOnce)
{
    for (int i = 0; i < 3; ++i)
        stutter.tick(input(1.0f, 1.0f, 0.9988f), &pan, &level, stage);
    // With a decay of 1000 ms the level could not reach 0 in two ticks, so the closed gate must be
    // what ends it.
    stutter.tick(input(1.0f, 1.0f, 0.0f), &pan, &level, stage);
    stutter.tick(input(1.0f, 1.0f, 0.0f), &pan, &level, stage);
    EXPECT_EQ(stutter.repeatEnv.level, 0.0f);
}

} // namespace
