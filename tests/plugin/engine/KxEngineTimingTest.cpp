#include "KxEngineRig.h"

#include "KxLaneTable.h"

#include <cmath>

namespace kxtest {
namespace {

constexpr int kTick = 64;

// 44100 Hz, 64-frame ticks: the float ticks per millisecond the engine works with.
float ticksPerMs() { return 44100.0f * 0.001f * (1.0f / 64.0f); }

// First tick whose song position (at its first frame) lies in `step` at 4 steps per beat
// and 120 BPM: 5512.5 frames per step.
int firstTickOfStep(int step) { return static_cast<int>(std::ceil(step * 5512.5 / kTick)); }

class EngineTimingTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        plainStart();
        probe = std::make_unique<ProbeEffect>(client->systemInfo);
        client->laneEngines[static_cast<std::size_t>(KxLane::XLoop)] = probe.get();
    }
    void TearDown() override
    {
        client->laneEngines[static_cast<std::size_t>(KxLane::XLoop)] = nullptr;
        EngineTest::TearDown();
    }
    // The level the lane shows in each tick, recovered from the probe's output: the
    // probe writes the wet amount, which is the level with the lane's Mix at 1.
    Signal renderLevels(int ticks)
    {
        Signal input = sine(static_cast<size_t>(ticks * kTick), 440.0, kRate, 0.5f);
        return render(input, {kTick}).left;
    }
    // What the output must be when the lane's level per tick is `levels`.
    static Signal expectedOutput(const std::vector<float>& levels)
    {
        Signal x;
        for (float level : levels)
            x.insert(x.end(), kTick, level);
        return dcBlocked(x);
    }
    std::unique_ptr<ProbeEffect> probe;
};

// Levels of a 5 ms attack from the tick a gate opens, and of a 5 ms release.
std::vector<float> attackLevels()
{
    const float length = ticksPerMs() * 5.0f + 1e-18f;
    return {0.0f, 1.0f / length, 2.0f / length, 3.0f / length, 1.0f};
}

TEST_F(EngineTimingTest, AZoneSwitchesItsLaneInAtTheStepsSamplePositionWithTheAttackAndReleaseLevelsPerTick)
{
    drawZone(KxLane::XLoop, 2, 3);
    const int open = firstTickOfStep(2);  // 173
    const int close = firstTickOfStep(4); // 345
    const int ticks = close + 8;
    const Signal out = renderLevels(ticks);

    std::vector<float> levels(static_cast<size_t>(ticks), 0.0f);
    const auto attack = attackLevels();
    for (int k = open; k < close; ++k)
        levels[static_cast<size_t>(k)] = k - open < 4 ? attack[static_cast<size_t>(k - open)] : 1.0f;
    const float releaseStep = 1.0f / (ticksPerMs() * 5.0f + 1e-18f);
    float level = 1.0f;
    for (int k = close; k < ticks; ++k) {
        levels[static_cast<size_t>(k)] = level;
        level = std::max(0.0f, level - releaseStep);
    }
    const Signal expected = expectedOutput(levels);
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_NEAR(out[i], expected[i], 1e-6f) << "frame " << i;
    // The first frame of sound is the first frame after the tick that opened the gate.
    EXPECT_EQ(firstAbove(out, 1e-6f), static_cast<long>((open + 1) * kTick));
    EXPECT_EQ(open, 173);
}

TEST_F(EngineTimingTest, SwingDelaysAnOddStepByItsDelayTicksAndLeavesEvenStepsOnTime)
{
    struct Case {
        float swing;
        int lo, hi;
        int firstSoundTick;
    };
    // Swing 1 at 4 steps per beat: 5512.5 / 128 = 43.07 ticks of delay; an interpolated step
    // below 1 still reads as the step before, so step 1 opens 44 ticks late.
    const Case cases[] = {
        {0.0f, 1, 1, firstTickOfStep(1) + 1},
        {1.0f, 1, 1, firstTickOfStep(1) + 44 + 1},
        {0.0f, 2, 2, firstTickOfStep(2) + 1},
        {1.0f, 2, 2, firstTickOfStep(2) + 1},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        set(116, c.swing);
        drawZone(KxLane::XLoop, c.lo, c.hi);
        const Signal out = renderLevels(firstTickOfStep(4));
        EXPECT_EQ(firstAbove(out, 1e-6f), static_cast<long>(c.firstSoundTick * kTick))
            << "swing " << c.swing << " step " << c.lo;
    }
}

TEST_F(EngineTimingTest, AnOddStepEndsOnTimeUnderSwing)
{
    set(116, 1.0f);
    drawZone(KxLane::XLoop, 1, 1);
    const int end = firstTickOfStep(2);
    renderLevels(end);
    EXPECT_EQ(client->laneEnvelopes[0].state, LaneEnvelope::kFull);
    renderLevels(1);
    EXPECT_EQ(client->laneEnvelopes[0].state, LaneEnvelope::kRelease);
}

TEST_F(EngineTimingTest, AHundredFrameBufferIsProcessedAsSubBlocksOfSixtyFourAndThirtySix)
{
    const Signal input = sine(300, 440.0, kRate);
    render(input, {100});
    // First call: a tick at its first frame, then 64 and the 36 left at its end; the next
    // call ticks after 28 more frames.
    EXPECT_EQ(probe->blockSizes, (std::vector<int>{64, 36, 28, 64, 8, 56, 44}));
}

TEST_F(EngineTimingTest, ABlockOfNoFramesProcessesNothingAndCountsNoSilence)
{
    const int before = client->silenceCounter;
    float l = 0.0f, r = 0.0f;
    float* io[2] = {&l, &r};
    client->processReplacing(io, io, 0);
    EXPECT_TRUE(probe->blockSizes.empty());
    EXPECT_EQ(client->silenceCounter, before);
}

// --- host position and tempo ---

TEST_F(EngineTimingTest, AJumpOfLessThanHalfABeatIsAbsorbedByTheIncrementAndALargerOneResyncs)
{
    silentBlock(512);
    const double spb = client->systemInfo.samplesPerBeat;
    for (double jump : {0.4, 0.6}) {
        transport.setPosition(transport.position() + jump);
        const double engineBefore = client->systemInfo.songPositionD;
        const double host = transport.position();
        silentBlock(512);
        const double expectedEnd = host + 512.0 / spb;
        // Either way the engine meets the host at the block's end...
        EXPECT_NEAR(client->systemInfo.songPositionD, expectedEnd, 1e-9) << jump;
        // ...but only the larger jump moved it at the block's start.
        if (jump < 0.5) {
            EXPECT_LT(std::fabs(engineBefore - host), 0.5);
        }
    }
}

TEST_F(EngineTimingTest, ABlockCrossingTheCycleEndJumpsToTheCycleStartAtTheCrossingFrame)
{
    transport.setLoop(1.0, 2.0);
    transport.setPosition(1.99);
    silentBlock(64); // settles the engine on the host's position
    const double spb = client->systemInfo.samplesPerBeat;
    const double at = transport.position();
    silentBlock(512);
    // The engine reaches 2.0 after (2.0 - at) x spb frames and continues from 1.0.
    const double crossing = std::ceil((2.0 - at) * spb - 1e-9);
    EXPECT_NEAR(client->systemInfo.songPositionD, 1.0 + (512.0 - crossing) / spb, 2.0 / spb);
    EXPECT_NEAR(client->systemInfo.songPositionD, transport.position(), 2.0 / spb);
}

TEST_F(EngineTimingTest, AHostThatHasNotWrappedYetWithinATenthOfABeatIsNotFollowed)
{
    transport.setLoop(1.0, 2.0);
    transport.setPosition(1.0);
    silentBlock(64);
    const double engine = client->systemInfo.songPositionD;
    // The host still reports 0.1 beat past the cycle end.
    transport.setPosition(2.1);
    silentBlock(64);
    EXPECT_LT(client->systemInfo.songPositionD, engine + 0.1);
    // 0.2 past the end is no wrap: the engine follows the host.
    transport.setPosition(2.2);
    silentBlock(64);
    EXPECT_NEAR(client->systemInfo.songPositionD, 2.2 + 64.0 / client->systemInfo.samplesPerBeat, 1e-9);
}

TEST_F(EngineTimingTest, StoppingTheTransportZeroesThePositionAndReleasesEveryLane)
{
    drawZone(KxLane::XLoop, 0, 31);
    renderLevels(20);
    ASSERT_EQ(client->laneEnvelopes[0].level, 1.0f);
    EXPECT_EQ(client->systemInfo.transportRunning, 1.0f);
    transport.setPlaying(false);
    renderLevels(10);
    EXPECT_EQ(client->systemInfo.songPositionD, 0.0);
    EXPECT_EQ(client->systemInfo.transportRunning, 0.0f);
    EXPECT_EQ(client->globalGate, 0.0f);
    EXPECT_EQ(client->laneEnvelopes[0].level, 0.0f);
    EXPECT_EQ(probe->gates.back(), 0.0f);
}

TEST_F(EngineTimingTest, HostTempoLimits)
{
    struct Case {
        double host;
        double engine;
    };
    const Case cases[] = {
        {30.0, 45.0},        // slow tempos become 45
        {45.0, 45.0},
        {140.0, 140.0},
        {499.5, 499.5},
        {500.0, 499.5},      // 500 and more are not taken
        {1000.0, 499.5},
        {0.0, 499.5},        // no tempo at all: the last one stays
        {-120.0, 499.5},
        {std::nan(""), 499.5},
        {HUGE_VAL, 499.5},
        {0.001, 45.0},
    };
    for (const Case& c : cases) {
        transport.setTempo(c.host);
        silentBlock(64);
        EXPECT_EQ(client->systemInfo.bpm, c.engine) << c.host;
    }
}

TEST_F(EngineTimingTest, ATempoChangeRederivesTheStepClockWithinTheSameTick)
{
    transport.setTempo(140.0);
    silentBlock(64);
    const float samplesPerBeat = static_cast<float>(44100.0 * 60.0 / 140.0);
    EXPECT_FLOAT_EQ(client->systemInfo.samplesPerBeat, samplesPerBeat);
    EXPECT_FLOAT_EQ(client->samplesPerStep, samplesPerBeat / 4.0f);
}

TEST_F(EngineTimingTest, WithoutATimeRecordTheEngineKeepsItsTempoAndPosition)
{
    silentBlock(512);
    const double position = client->systemInfo.songPositionD;
    transport.setNoRecord(true);
    transport.setTempo(90.0);
    silentBlock(512);
    EXPECT_EQ(client->systemInfo.songPositionD, position);
    EXPECT_EQ(client->systemInfo.bpm, 120.0);
}

class EngineEffectLaneTest : public EngineTest
{
protected:
    Signal renderSine(int ticks, bool withZone)
    {
        TearDown();
        SetUp();
        plainStart();
        if (withZone)
            drawZone(KxLane::Phaser, 2, 3);
        return render(sine(static_cast<size_t>(ticks * kTick), 440.0, kRate, 0.5f), {kTick}).left;
    }
};

TEST_F(EngineEffectLaneTest, APhaserLaneChangesTheSoundFromTheTickAfterItsStepOpens)
{
    const int ticks = firstTickOfStep(4) + 4;
    const Signal plain = renderSine(ticks, false);
    const Signal phased = renderSine(ticks, true);
    long first = -1;
    for (size_t i = 0; i < plain.size(); ++i) {
        if (plain[i] != phased[i]) {
            first = static_cast<long>(i);
            break;
        }
    }
    // The gate opens at the tick of step 2 with level 0; the level (the phaser's wet)
    // rises at the next tick, after that tick's clock(), so the phaser starts its wet ramp
    // at the clock of the tick after that.
    const long open = (firstTickOfStep(2) + 2) * kTick;
    EXPECT_GE(first, open);
    EXPECT_LT(first, open + kTick);
    // While the lane is open the phaser is clearly heard.
    const size_t mid = static_cast<size_t>(firstTickOfStep(3) * kTick);
    double diff = 0.0;
    for (size_t i = mid; i < mid + 2048; ++i)
        diff += std::fabs(plain[i] - phased[i]);
    EXPECT_GT(diff / 2048.0, 0.01);
}

} // namespace
} // namespace kxtest
