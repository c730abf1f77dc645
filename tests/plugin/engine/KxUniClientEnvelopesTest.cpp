/*
 * Checks the values a plug-in client derives when a parameter is set: lane attack, release and
 * glide times, the global wet and dry gains, the lane switches and the swing delay. Each test sets
 * parameters by number through setParameter() and reads the derived fields back at once. Most
 * comparisons are exact, so a change in the order of the float arithmetic can fail them even where
 * the result sounds the same.
 */
#include "KxUniClientProbe.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace
{
using kxtest::ProbedClientTest;
using L = KxLane;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// One lane's release and attack parameter numbers, with the milliseconds added to each time after
// the cubic part.
struct EnvelopeIds
{
    L lane;
    int releaseId;
    float releaseOffset;
    int attackId;
    float attackOffset;
};

// The offset is 5 ms except for Tonal, which has 12 on both times, and the releases of Loop and
// Stretch, which have 10.
const EnvelopeIds kEnvelopes[] = {
    {L::Reverb, 117, 5, 118, 5},   {L::Phaser, 119, 5, 120, 5},   {L::Chorus, 121, 5, 122, 5},
    {L::Delay, 123, 5, 124, 5},    {L::Crush, 125, 5, 126, 5},    {L::Tonal, 127, 12, 128, 12},
    {L::Stutter, 129, 5, 130, 5},  {L::Loop, 131, 10, 132, 5},    {L::Reverse, 133, 5, 134, 5},
    {L::Stretch, 135, 10, 136, 5}, {L::Vinyl, 137, 5, 138, 5},    {L::Scratch, 139, 5, 140, 5},
    {L::Filter, 141, 5, 142, 5},   {L::XLoop, 143, 5, 144, 5},
};

TEST_F(ProbedClientTest, ReleaseAndAttackTimesAreTheCubeTimesAThousandPlusTheLanesOffset)
{
    // value, cubic part
    const std::pair<float, float> cases[] = {{0.0f, 0.0f}, {0.2f, 8.00000095f}, {0.5f, 125.0f}, {1.0f, 1000.0f}};
    for (const EnvelopeIds& e : kEnvelopes) {
        for (const auto& [v, cubic] : cases) {
            SCOPED_TRACE(testing::Message() << "release " << e.releaseId << " value " << v);
            client->setParameter(e.releaseId, v);
            client->setParameter(e.attackId, v);
            const KxLaneState& l = laneOf(e.lane);
            EXPECT_EQ(l.releaseValue, v);
            EXPECT_EQ(l.releaseCubicMs, cubic);
            EXPECT_EQ(l.releaseMs, cubic + e.releaseOffset);
            EXPECT_EQ(l.attackValue, v);
            EXPECT_EQ(l.attackCubicMs, cubic);
            EXPECT_EQ(l.attackMs, cubic + e.attackOffset);
        }
    }
    client->setParameter(131, 1.0f);
    EXPECT_EQ(laneOf(L::Loop).releaseMs, 1010.0f);
    client->setParameter(128, 1.0f);
    EXPECT_EQ(laneOf(L::Tonal).attackMs, 1012.0f);
}

TEST_F(ProbedClientTest, GlideTimesAreTheValueTimesAThousandForTheirLaneAndSlot)
{
    for (const KxLaneRow& row : KxLaneTable::rows) {
        for (const float v : {0.0f, 0.25f, 1.0f}) {
            // The two slots get opposite values, so that swapped slots would show at 0 and 0.25 as
            // well as at 1.
            client->setParameter(row.smoothA, v);
            client->setParameter(row.smoothB, 1.0f - v);
            EXPECT_EQ(laneOf(row.lane).slotA.glideValue, v);
            EXPECT_EQ(laneOf(row.lane).slotA.glideMs, v * 1000.0f) << row.smoothA;
            EXPECT_EQ(laneOf(row.lane).slotB.glideMs, (1.0f - v) * 1000.0f) << row.smoothB;
        }
    }
    // The value 0.5 gives 500 ms, linear where attack and release are cubic. Slot B still has the
    // 1 - 1 = 0 of the loop's last round.
    client->setParameter(73, 0.5f);
    EXPECT_EQ(laneOf(L::XLoop).slotA.glideMs, 500.0f);
    EXPECT_EQ(laneOf(L::XLoop).slotB.glideMs, 0.0f);
}

TEST_F(ProbedClientTest, GlobalWetGivesLinearOrEqualPowerGains)
{
    struct Case
    {
        float wet;
        float powerlaw;
        float wetGain;
        float dryGain;
    };
    // With powerlaw 0 the gains are wet and 1 - wet; with 1 they are the roots of these. A wet of
    // 0.25 gives 0.25 and 0.75, or 0.5 and 0.866.
    const Case cases[] = {
        {1.0f, 0.0f, 1.0f, 0.0f},      {1.0f, 1.0f, 1.0f, 0.0f},         {0.5f, 0.0f, 0.5f, 0.5f},
        {0.5f, 1.0f, 0.70710678f, 0.70710678f}, {0.25f, 0.0f, 0.25f, 0.75f}, {0.25f, 1.0f, 0.5f, 0.8660254f},
        {0.0f, 0.0f, 0.0f, 1.0f},      {0.0f, 1.0f, 0.0f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "wet " << c.wet << " powerlaw " << c.powerlaw);
        client->setParameter(420, c.powerlaw);
        client->setParameter(101, c.wet);
        EXPECT_EQ(client->globalWet, c.wet);
        // The roots are exactly rounded: these bits on every processor.
        EXPECT_EQ(client->wetGain, c.wetGain);
        EXPECT_EQ(client->dryGain, c.dryGain);
        EXPECT_EQ(client->globalDry, 1.0f - c.wet);
        if (c.powerlaw == 0.0f) {
            EXPECT_EQ(client->wetGain + client->dryGain, 1.0f);
        }
    }
    client->setParameter(101, 0.0f);
    EXPECT_EQ(client->globalWetSqrt, 0.0f);
    client->setParameter(101, 1.0f);
    EXPECT_EQ(client->globalDrySqrt, 0.0f);
}

// The mix's roots are rounded once, as the exact root is, over the whole range.
TEST_F(ProbedClientTest, GlobalWetAndDryRootsAreTheExactlyRoundedRootsOverTheRange)
{
    // A root taken in double and then rounded to float equals the exact root rounded once, since
    // double has more than twice the bits of float. That makes it a fit reference.
    const auto exactRoot = [](float x) { return static_cast<float>(std::sqrt(static_cast<double>(x))); };
    std::vector<float> sweep;
    for (int k = 0; k <= 8192; ++k)
        sweep.push_back(static_cast<float>(k) / 8192.0f);
    // The even steps above never go below 1/8192, so this run adds tiny values, still normal
    // floats, and their counterparts close to 1.
    for (float v = 0.5f; v > 1e-37f; v *= 0.37f) {
        sweep.push_back(v);
        sweep.push_back(1.0f - v);
    }
    client->setParameter(420, 1.0f);
    int mismatches = 0;
    for (const float v : sweep) {
        client->setParameter(101, v);
        // Comparing bits also tells 0 from -0, which an ordinary comparison takes as equal.
        const auto bits = [](float x) { return std::bit_cast<std::uint32_t>(x); };
        const bool same = bits(client->globalWetSqrt) == bits(exactRoot(v)) &&
                          bits(client->globalDrySqrt) == bits(exactRoot(1.0f - v)) &&
                          client->wetGain == client->globalWetSqrt && client->dryGain == client->globalDrySqrt;
        // The count goes up on mismatches alone, and the first five are printed, so a general
        // failure does not flood the log.
        if (!same && mismatches++ < 5) {
            ADD_FAILURE() << "wet " << v << ": roots " << client->globalWetSqrt << " and " << client->globalDrySqrt;
        }
    }
    EXPECT_EQ(mismatches, 0) << "of " << sweep.size();
}

TEST_F(ProbedClientTest, GlobalWetOutsideItsRangeGivesNoNaNRoots)
{
    client->setParameter(420, 1.0f);
    // At 1.5 the dry part is -0.5 and at -0.5 the wet part is negative, so a plain root would give
    // NaN. The last value is a denormal.
    for (const float w : {1.5f, -0.5f, kNaN, 1e-40f}) {
        client->setParameter(101, w);
        // A NaN takes the record's start value (1: wet only).
        EXPECT_EQ(client->globalWet, std::isnan(w) ? 1.0f : w);
        EXPECT_FALSE(std::isnan(client->globalWetSqrt)) << w;
        EXPECT_FALSE(std::isnan(client->globalDrySqrt)) << w;
    }
    // The stored wet and dry keep the value as given; only the gains are held to the range.
    // Without that, a wet of -0.5 would give a dry gain of 1.22.
    client->setParameter(101, 1.5f);
    EXPECT_EQ(client->globalDry, -0.5f);
    EXPECT_EQ(client->dryGain, 0.0f);
    client->setParameter(101, -0.5f);
    EXPECT_EQ(client->wetGain, 0.0f);
    // The gains are those of the range's end: a stored value beyond it is no louder.
    EXPECT_EQ(client->dryGain, 1.0f);
}

TEST_F(ProbedClientTest, LaneSwitchesAreOnFromOneHalf)
{
    const std::pair<int, L> switches[] = {
        {102, L::XLoop}, {103, L::Loop},    {104, L::Scratch}, {105, L::Reverse}, {106, L::Stretch},
        {107, L::Vinyl}, {108, L::Tonal},   {109, L::Stutter}, {110, L::Crush},   {111, L::Filter},
        {112, L::Phaser}, {113, L::Chorus}, {114, L::Delay},   {115, L::Reverb},
    };
    // A value that is no number takes the switch's start value (0.5: on).
    const std::pair<float, int> values[] = {{0.5f, 1}, {0.49999997f, 0}, {0.0f, 0}, {1.0f, 1},
                                             {7.0f, 1}, {-1.0f, 0},        {kNaN, 1}};
    for (const auto& [id, l] : switches) {
        EXPECT_EQ(laneOf(l).enable.state, 1) << "starts on: " << id;
        for (const auto& [v, s] : values) {
            client->setParameter(id, v);
            const KxSwitchState& enable = laneOf(l).enable;
            EXPECT_EQ(enable.state, s) << id << " " << v;
            EXPECT_EQ(enable.stateF, static_cast<float>(s)) << id << " " << v;
        }
    }
}

TEST_F(ProbedClientTest, SwingDelaysTheOddStepsByUpToHalfAStep)
{
    client->setParameter(501, 0.5f); // 2 steps per beat: 11025 samples per step at 44.1 kHz, 120 BPM
    ASSERT_EQ(client->samplesPerStep, 11025.0f);
    ASSERT_EQ(client->twoTickSamples, 128.0f);
    struct Case
    {
        float swing;
        float amount;
        float samples;
        float ticks;
    };
    // Ticks are samples / 128, not / 64: at full swing 11025 / 128 = 86.13 ticks of 64 samples,
    // half of the 172.27 ticks a step lasts.
    const Case cases[] = {
        {0.0f, 0.0f, 0.0f, 0.0f},
        {0.5f, 0.535886765f, 5908.15137f, 46.1574326f},
        {1.0f, 1.0f, 11025.0f, 86.1328125f},
        {-0.3f, 0.0f, 0.0f, 0.0f},
        {kNaN, 0.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        client->setParameter(116, c.swing);
        EXPECT_EQ(client->swingAmount, c.amount) << c.swing;
        EXPECT_EQ(client->swingSamples, c.samples) << c.swing;
        EXPECT_EQ(client->swingDelayTicks, c.ticks) << c.swing;
    }
    // A new step rate carries the stored swing along.
    client->setParameter(116, 1.0f);
    // This rate gives 8 steps per beat: 22050 / 8 = 2756.25 samples per step, all of it taken at
    // full swing.
    client->setParameter(501, 0.0f);
    EXPECT_EQ(client->swingDelayTicks, 2756.25f / 128.0f);
}

TEST_F(ProbedClientTest, IdentifierOneHundredFortyFiveChangesNothing)
{
    client->record();
    const float wet = client->wetGain;
    client->setParameter(145, 0.7f);
    EXPECT_EQ(client->wetGain, wet);
    EXPECT_EQ(client->calls.size(), 1u);
}
} // namespace
