/*
 * Steps two envelopes tick by tick and compares level, state and gate with values worked out by
 * hand. For the lane envelope, a zone number and a global gate go in, the level moves, and the
 * gate for the effect comes out as parity times switch times global gate. The attack-decay
 * envelope is driven by a single run() call per tick. In both, a changed non-zero gate value is a
 * new trigger, and the attack continues from the present level instead of dropping to zero.
 */
#include "KxAttackDecayEnvelope.h"
#include "LaneEnvelope.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// 44100 Hz with a 64-frame tick: 0.6890625 ticks per millisecond.
constexpr float kTicksPerMs = 44100.0f * 0.001f * (1.0f / 64.0f);
// Differs from 1, so the sent values show that the global gate really was multiplied in.
constexpr float kGlobalGate = 0.9988f;

struct Tick {
    float level;
    float sent;
};

// Runs a lane over a list of zone numbers (one per tick), as the control tick does.
std::vector<Tick> runLane(LaneEnvelope& lane, const std::vector<float>& zones, float attackMs,
                          float releaseMs, float globalGate = kGlobalGate)
{
    std::vector<Tick> out;
    for (float zone : zones) {
        // These three calls make up one tick and must stay in this order: the zone sets the gate,
        // the envelope reacts to it, and the gate is sent last. The recorded level is therefore
        // the one after the tick's movement.
        lane.takeZone(zone, globalGate);
        lane.runEnvelope(kTicksPerMs, attackMs, releaseMs);
        const float sent = lane.sendGate();
        out.push_back({lane.level, sent});
    }
    return out;
}

LaneEnvelope openLane()
{
    LaneEnvelope lane;
    // A lane with its switch at 0 gives no gate and its level stays at 0, so the tests that expect
    // movement need this.
    lane.laneSwitch = 1.0f;
    return lane;
}

TEST(LaneEnvelope, AFiveMillisecondAttackRisesOverThreeAndAHalfTicksAndIsFullAtTheFourth)
{
    LaneEnvelope lane = openLane();
    const auto ticks = runLane(lane, {1, 1, 1, 1, 1, 1}, 5.0f, 5.0f);
    const float length = kTicksPerMs * 5.0f; // 3.4453125 ticks
    EXPECT_EQ(ticks[0].level, 0.0f);          // the gate opens; the level moves from the next tick
    EXPECT_FLOAT_EQ(ticks[1].level, 1.0f / length);
    EXPECT_FLOAT_EQ(ticks[2].level, 2.0f / length);
    EXPECT_FLOAT_EQ(ticks[3].level, 3.0f / length);
    // The plain numbers do not depend on kTicksPerMs, so they also catch an error in that
    // constant: 1 / 3.445 is 0.29 and 3 / 3.445 is 0.87. A fourth step would reach 1.16 and is
    // held at 1.
    EXPECT_NEAR(ticks[1].level, 0.29f, 0.005f);
    EXPECT_NEAR(ticks[3].level, 0.87f, 0.005f);
    EXPECT_EQ(ticks[4].level, 1.0f);
    EXPECT_EQ(lane.state, LaneEnvelope::kFull);
    // The gate is 1 x parity 1 x switch x global gate from the first tick on.
    for (const Tick& t : ticks)
        EXPECT_EQ(t.sent, kGlobalGate);
}

TEST(LaneEnvelope, TheEffectKeepsTheLastGateThroughTheReleaseAndGetsZeroOneTickAfterSilence)
{
    LaneEnvelope lane = openLane();
    // Five ticks are the fewest that reach the full level, as the first one just opens the gate.
    runLane(lane, {1, 1, 1, 1, 1}, 5.0f, 5.0f);
    ASSERT_EQ(lane.level, 1.0f);
    const auto ticks = runLane(lane, {0, 0, 0, 0, 0, 0, 0}, 5.0f, 5.0f);
    // The step is about 0.29, so the levels run 1, 0.71, 0.42, 0.13 and then 0, where a further
    // step would go below zero.
    const float step = 1.0f / (kTicksPerMs * 5.0f);
    EXPECT_EQ(ticks[0].level, 1.0f); // release starts; the level moves from the next tick
    EXPECT_FLOAT_EQ(ticks[1].level, 1.0f - step);
    EXPECT_FLOAT_EQ(ticks[2].level, 1.0f - 2.0f * step);
    EXPECT_FLOAT_EQ(ticks[3].level, 1.0f - 3.0f * step);
    EXPECT_EQ(ticks[4].level, 0.0f);
    EXPECT_EQ(lane.state, LaneEnvelope::kSilent);
    // Tick 4 is included on purpose: the level is already 0 there, yet the old gate is still sent.
    // Zero follows at tick 5.
    for (int i = 0; i <= 4; ++i)
        EXPECT_EQ(ticks[static_cast<size_t>(i)].sent, kGlobalGate) << "tick " << i;
    EXPECT_EQ(ticks[5].sent, 0.0f);
    EXPECT_EQ(ticks[6].sent, 0.0f);
}

TEST(LaneEnvelope, TouchingZonesAlternateTheParitySoTheEffectGetsANewTriggerWithoutAGap)
{
    LaneEnvelope lane = openLane();
    // Steps 0..3 in zone 1, steps 4..7 in zone 2, then zone 3 after a gap.
    const auto ticks = runLane(lane, {1, 1, 2, 2, 0, 3}, 5.0f, 5.0f);
    // Zones 1 and 3 send parity 1 and zone 2 sends parity 2, so the value changes at tick 2
    // although no zero lies between.
    EXPECT_EQ(ticks[0].sent, 1.0f * kGlobalGate);
    EXPECT_EQ(ticks[2].sent, 2.0f * kGlobalGate);
    EXPECT_EQ(ticks[5].sent, 1.0f * kGlobalGate);
    // The parity flip is a gate change: the attack restarts from the present level.
    EXPECT_EQ(lane.state, LaneEnvelope::kAttack);
}

TEST(LaneEnvelope, ANewGateDuringTheReleaseResumesTheAttackFromThePresentLevel)
{
    LaneEnvelope lane = openLane();
    // The first 0 starts the release at level 1 and the second lowers it by one step, to about
    // 0.71.
    runLane(lane, {1, 1, 1, 1, 1, 0, 0}, 5.0f, 5.0f);
    const float present = lane.level;
    ASSERT_GT(present, 0.0f);
    ASSERT_LT(present, 1.0f);
    const auto ticks = runLane(lane, {2, 2}, 10.0f, 5.0f);
    EXPECT_EQ(ticks[0].level, present);
    const float length = kTicksPerMs * 10.0f;
    // The level is converted to a position in the new attack time: 0.7098 of 6.890625 ticks is
    // 4.890625. One more tick makes 5.890625, or a level of about 0.855.
    EXPECT_FLOAT_EQ(ticks[1].level, (present * 10.0f * kTicksPerMs + 1.0f) / length);
}

TEST(LaneEnvelope, ARetriggerChangesTheGateOfEveryOpenLaneAndRestartsItsAttack)
{
    LaneEnvelope lane = openLane();
    runLane(lane, {1, 1, 1, 1, 1}, 5.0f, 5.0f, 0.9988f);
    ASSERT_EQ(lane.state, LaneEnvelope::kFull);
    // The zone stays 1; the changed global gate alone makes the product differ and restarts the
    // attack.
    const auto first = runLane(lane, {1}, 5.0f, 5.0f, 0.999999f);
    EXPECT_EQ(first[0].sent, 0.999999f);
    EXPECT_EQ(lane.state, LaneEnvelope::kAttack);
    // Restarting from a full level keeps the level at 1.
    const auto second = runLane(lane, {1}, 5.0f, 5.0f, 0.999999f);
    EXPECT_EQ(second[0].level, 1.0f);
    EXPECT_EQ(lane.state, LaneEnvelope::kFull);
}

TEST(LaneEnvelope, ASwitchedOffLaneOrAZeroGlobalGateGivesNoGate)
{
    struct Case {
        float laneSwitch;
        float globalGate;
    };
    // Either factor at zero makes the product zero, and the level must then stay at 0 as well.
    for (Case c : {Case{0.0f, kGlobalGate}, Case{1.0f, 0.0f}}) {
        LaneEnvelope lane;
        lane.laneSwitch = c.laneSwitch;
        const auto ticks = runLane(lane, {1, 1, 1, 1, 1, 1}, 5.0f, 5.0f, c.globalGate);
        for (const Tick& t : ticks) {
            EXPECT_EQ(t.level, 0.0f);
            EXPECT_EQ(t.sent, 0.0f);
        }
    }
}

using Release = KxAttackDecayEnvelope::Release;

TEST(AttackDecayEnvelope, WithoutAttackItJumpsToOneAndDecaysLinearlyToItsEnd)
{
    KxAttackDecayEnvelope env;
    const float decayMs = 10.0f;
    const float length = kTicksPerMs * decayMs; // 6.890625 ticks
    // With no attack time the level is 1 after this very call, unlike the lane envelope, whose
    // first tick leaves it at 0.
    env.run(1.0f, kTicksPerMs, 0.0f, decayMs, Release::OverDecay);
    EXPECT_EQ(env.level, 1.0f);
    EXPECT_EQ(env.state, KxAttackDecayEnvelope::kDecay);
    for (int n = 1; n <= 6; ++n) {
        env.run(1.0f, kTicksPerMs, 0.0f, decayMs, Release::OverDecay);
        EXPECT_FLOAT_EQ(env.level, 1.0f - static_cast<float>(n) / length) << n;
    }
    // The seventh step passes the length of 6.89 ticks, so the level stops at 0. The gate is still
    // held, and the state is kEnded and not kSilent.
    env.run(1.0f, kTicksPerMs, 0.0f, decayMs, Release::OverDecay);
    EXPECT_EQ(env.level, 0.0f);
    EXPECT_EQ(env.state, KxAttackDecayEnvelope::kEnded);
}

TEST(AttackDecayEnvelope, AReleaseFallsOverTheDecayTimeOrAtOnce)
{
    for (Release mode : {Release::OverDecay, Release::AtOnce}) {
        KxAttackDecayEnvelope env;
        const float attackMs = 5.0f;
        // Three runs are fewer than the 3.445 ticks of the attack, so the release starts from a
        // partial level.
        for (int i = 0; i < 3; ++i)
            env.run(1.0f, kTicksPerMs, attackMs, 100.0f, mode);
        const float present = env.level;
        ASSERT_GT(present, 0.5f);
        env.run(0.0f, kTicksPerMs, attackMs, 100.0f, mode);
        EXPECT_EQ(env.state, KxAttackDecayEnvelope::kRelease);
        // The first run without a gate changes just the state, even with AtOnce; the level falls
        // from the second run on.
        EXPECT_EQ(env.level, present);
        env.run(0.0f, kTicksPerMs, attackMs, 100.0f, mode);
        if (mode == Release::AtOnce) {
            EXPECT_EQ(env.level, 0.0f);
            EXPECT_EQ(env.state, KxAttackDecayEnvelope::kSilent);
        } else {
            // The step is a share of the level at release, so the fall takes the whole decay time,
            // here 68.9 ticks, from whatever level it starts.
            EXPECT_FLOAT_EQ(env.level, present - present / (kTicksPerMs * 100.0f));
        }
    }
}

TEST(AttackDecayEnvelope, ANewTriggerDuringTheDecayAttacksFromThePresentLevel)
{
    KxAttackDecayEnvelope env;
    env.run(1.0f, kTicksPerMs, 0.0f, 10.0f, Release::OverDecay);
    env.run(1.0f, kTicksPerMs, 0.0f, 10.0f, Release::OverDecay);
    const float present = env.level;
    env.run(2.0f, kTicksPerMs, 20.0f, 10.0f, Release::OverDecay);
    EXPECT_EQ(env.state, KxAttackDecayEnvelope::kAttack);
    // The triggering run sets the counter but does not advance it. The present level is about
    // 0.855, and of 13.78 ticks that is 11.78.
    EXPECT_FLOAT_EQ(env.counter, present * 20.0f * kTicksPerMs);
}

} // namespace
