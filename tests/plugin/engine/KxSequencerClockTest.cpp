/*
 * Drives a KxSequencerClock tick by tick and checks the step it gives, either from the host's song
 * position or from a phase that runs on its own steps. A test fills the rig's input, calls tick()
 * and reads the swung step, or the clock's fields for the undelayed step, the phase and the
 * release count. Clock, swing ring and flip value carry over between ticks, so the order of inputs
 * within a test matters.
 */
#include "KxSequencerClock.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace {

constexpr float kTicksPerMs = 44100.0f * 0.001f / 64.0f;

// Holds what the clock needs from its owner between ticks: the input, the ring of past steps a
// swing delay reads, its write position and the flip value.
struct ClockRig {
    KxSequencerClock clock;
    float flipValue = KxSequencerClock::kFlipLow;
    std::vector<float> ring = std::vector<float>(44100, 0.0f);
    int write = 0;
    KxClockInput in;

    ClockRig()
    {
        in.loopLo = 0.0f;
        in.loopHi = 31.0f;
        in.ticksPerMs = kTicksPerMs;
    }
    float tick()
    {
        // The clock reports that a flip is due but does not hold the value, so a dropped return
        // would lose the flip.
        if (clock.tick(in, KxSwingRingView{ring.data(), static_cast<int>(ring.size()), &write}))
            flipValue = KxSequencerClock::flipped(flipValue);
        return clock.swungStep;
    }
};

TEST(SequencerClock, TheHostPositionGivesTheStepModuloTheLoopLengthFromTheLoopStart)
{
    struct Case {
        float lo, hi, stepsPerBeat;
        double position;
        float step;
    };
    // The step is position x steps per beat, cut to a whole number, modulo hi - lo + 1, plus lo.
    // For 9..3 the length counts as 1: 20 mod 1 = 0, plus 9.
    const Case cases[] = {
        {0, 31, 4.0f, 9.0, 4.0f},     // 36 mod 32
        {4, 11, 4.0f, 9.0, 8.0f},     // 36 mod 8 = 4, plus 4
        {0, 15, 8.0f, 1.49, 11.0f},   // trunc(11.92)
        {0, 31, 1.3333f, 3.0, 3.0f},  // trunc(3.9999)
        {2, 2, 4.0f, 123.0, 2.0f},    // a one-step loop stays on its step
        {9, 3, 4.0f, 5.0, 9.0f},      // a loop bar drawn backwards counts as one step
        {0, 31, 4.0f, 0.0, 0.0f},
    };
    for (const Case& c : cases) {
        ClockRig rig;
        rig.in.loopLo = c.lo;
        rig.in.loopHi = c.hi;
        rig.in.stepsPerBeat = c.stepsPerBeat;
        rig.in.songPosition = c.position;
        rig.tick();
        EXPECT_EQ(rig.clock.stepNow, c.step) << c.lo << ".." << c.hi << " at " << c.position;
        EXPECT_EQ(rig.clock.swungStep, c.step);
    }
}

// Steps are cut to whole numbers and held within 0 to 127. NaN needs its own answer, as converting
// it to an integer is undefined.
TEST(SequencerClock, StepIndicesStayInsideTheZoneTables)
{
    EXPECT_EQ(KxSequencerClock::stepIndex(-3.0f), 0);
    EXPECT_EQ(KxSequencerClock::stepIndex(5.7f), 5);
    EXPECT_EQ(KxSequencerClock::stepIndex(200.0f), 127);
    EXPECT_EQ(KxSequencerClock::stepIndex(std::numeric_limits<float>::quiet_NaN()), 0);
}

TEST(SequencerClock, FreeRunningWithoutAHeldNoteStandsStillOnTheLoopStart)
{
    ClockRig rig;
    rig.in.freeRunning = true;
    rig.in.loopLo = 3.0f;
    rig.in.midiPhaseStep = 0.0f;
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(rig.tick(), 3.0f);
}

TEST(SequencerClock, FreeRunningAdvancesByThePhaseStepAndRestartsAtTheLoopEndWithoutRemainder)
{
    ClockRig rig;
    rig.in.freeRunning = true;
    rig.in.noNoteHeld = 0.0f;
    rig.in.loopLo = 0.0f;
    rig.in.loopHi = 3.0f; // four steps
    rig.in.midiPhaseStep = 0.75f;
    std::vector<float> steps;
    for (int i = 0; i < 8; ++i)
        steps.push_back(rig.tick());
    // Phases 0.75, 1.5, 2.25, 3, 3.75, then 4.5 is not below 4 and becomes 0.
    EXPECT_EQ(steps, (std::vector<float>{0, 1, 2, 3, 3, 0, 0, 1}));
}

TEST(SequencerClock, ReleasingAllNotesHoldsForAboutAMillisecondAndRestartsThePhaseOnBothEdges)
{
    ClockRig rig;
    rig.in.freeRunning = true;
    rig.in.noNoteHeld = 0.0f;
    rig.in.midiPhaseStep = 1.0f;
    for (int i = 0; i < 5; ++i)
        rig.tick();
    ASSERT_EQ(rig.clock.stepNow, 5.0f);
    // The flag stays at 1 from here, yet the hold runs out and the phase moves again. The hold
    // thus starts on the change to 1, and standing still needs a phase step of 0.
    rig.in.noNoteHeld = 1.0f; // all notes released
    rig.in.midiPhaseStep = 0.0f;
    rig.tick();
    EXPECT_EQ(rig.clock.releaseHold, 1.0f);
    EXPECT_EQ(rig.clock.stepNow, 0.0f);
    // The count of 1 falls by 1 / 0.689 ticks per ms a tick: below 0 at the next.
    rig.in.midiPhaseStep = 1.0f; // even if the phase would move, the falling edge zeroes it
    rig.tick();
    EXPECT_EQ(rig.clock.releaseHold, 0.0f);
    EXPECT_EQ(rig.clock.midiPhase, 0.0f);
    rig.tick();
    EXPECT_EQ(rig.clock.midiPhase, 1.0f);
}

TEST(SequencerClock, SwingDelaysOddStepsByTheDelayTicksAndNeverTheEvenOnes)
{
    for (float delay : {0.0f, 10.0f, 43.0f}) {
        ClockRig rig;
        rig.in.swingDelayTicks = delay;
        rig.in.stepsPerBeat = 1.0f;
        // One step per 86 ticks: step s starts at tick 86 s.
        const double beatsPerTick = 1.0 / 86.0;
        std::vector<float> swung;
        for (int t = 0; t < 86 * 4; ++t) {
            // Half a tick in keeps the position clear of the step borders, where rounding could
            // pick either step.
            rig.in.songPosition = (t + 0.5) * beatsPerTick;
            swung.push_back(rig.tick());
        }
        const int d = static_cast<int>(delay);
        for (int t = 0; t < 86 * 4; ++t) {
            const int step = t / 86;
            const int into = t % 86;
            // With a delay of 10, ticks 86 to 95 still give step 0 and tick 96 gives step 1; step
            // 2 starts on time at tick 172.
            const float expected = (step % 2 == 1 && into < d) ? static_cast<float>(step - 1)
                                                               : static_cast<float>(step);
            ASSERT_EQ(swung[static_cast<size_t>(t)], expected) << "delay " << delay << " tick " << t;
        }
    }
}

TEST(SequencerClock, AFractionalSwingDelayInterpolatesBetweenTwoPastTicks)
{
    ClockRig rig;
    rig.in.swingDelayTicks = 2.25f;
    rig.in.stepsPerBeat = 1.0f;
    rig.in.songPosition = 0.0;
    rig.tick();
    rig.tick();
    rig.in.songPosition = 1.0; // step 1 from the third tick on
    // This is tick 2, which looks back to tick 0 and to the zeroed ring before it. By tick 5 both
    // points read lie in step 1.
    const float a = rig.tick();
    const float b = rig.tick();
    const float c = rig.tick();
    EXPECT_EQ(a, 0.0f);
    EXPECT_EQ(b, 0.0f);
    // r = 2 ticks back (step 1), o = 3 ticks back (step 0): 0 + (1 - 0) x 0.75.
    EXPECT_EQ(c, 0.75f);
    EXPECT_EQ(rig.tick(), 1.0f);
}

TEST(SequencerClock, ARetriggerAtTheLoopStartFlipsTheGlobalGateOncePerWrap)
{
    ClockRig rig;
    rig.in.retriggerSwitch = 1.0f;
    rig.in.stepsPerBeat = 4.0f;
    rig.in.loopHi = 7.0f;
    std::vector<float> flips;
    for (int step = 0; step < 20; ++step) {
        // Three ticks per step show that arriving at the loop start flips the gate and standing on
        // it does not.
        for (int t = 0; t < 3; ++t) {
            rig.in.songPosition = step / 4.0;
            rig.tick();
            flips.push_back(rig.flipValue);
        }
    }
    // Step 0 at the first tick is no return (the previous step was 0 too); the
    // wraps at steps 8 and 16 flip once each.
    EXPECT_EQ(flips[0], KxSequencerClock::kFlipLow);
    EXPECT_EQ(flips[8 * 3 - 1], KxSequencerClock::kFlipLow);
    EXPECT_EQ(flips[8 * 3], KxSequencerClock::kFlipHigh);
    EXPECT_EQ(flips[8 * 3 + 2], KxSequencerClock::kFlipHigh);
    EXPECT_EQ(flips[16 * 3], KxSequencerClock::kFlipLow);
}

TEST(SequencerClock, WithoutTheRetriggerSwitchTheGlobalGateNeverFlips)
{
    ClockRig rig;
    rig.in.loopHi = 3.0f;
    for (int step = 0; step < 12; ++step) {
        rig.in.songPosition = step / 4.0;
        rig.tick();
        EXPECT_EQ(rig.flipValue, KxSequencerClock::kFlipLow);
    }
}

// A value that is neither of the two, here 0.5, comes out as 0.9988, so the alternation recovers
// from it.
TEST(SequencerClock, TheRetriggerFactorAlternatesBetweenItsTwoValues)
{
    EXPECT_EQ(KxSequencerClock::flipped(0.9988f), 0.999999f);
    EXPECT_EQ(KxSequencerClock::flipped(0.999999f), 0.9988f);
    EXPECT_EQ(KxSequencerClock::flipped(0.5f), 0.9988f);
}

} // namespace
