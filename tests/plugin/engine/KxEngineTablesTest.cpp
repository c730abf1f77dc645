#include "KxEngineRig.h"

#include "KxLaneTable.h"

#include <cmath>
#include <thread>
#include <vector>

namespace kxtest {
namespace {

constexpr int kTick = 64;
constexpr int kReverbMix = 72;
constexpr int kReverbListA = 434;
constexpr int kReverbListB = 435;
constexpr int kReverbSmoothA = 99;
constexpr int kReverbSubPage = 463;
constexpr int kReverbRecord = 338;
constexpr float kFirstEntry = 0.16667667f; // menu entry 1 of a five-way selector

// Ticks from the first of a step at 4 steps per beat, 120 BPM, 44.1 kHz.
int firstTickOfStep(int step) { return static_cast<int>(std::ceil(step * 5512.5 / kTick)); }

class EngineTablesTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        plainStart();
        set(kReverbMix, 0.5f);
    }
    KxTableXY& table(KxLane l, bool b)
    {
        KxLaneState& state = client->lanes[static_cast<std::size_t>(l)];
        return *(b ? state.slotB.table : state.slotA.table);
    }
    // Step s of the current row holds values[s].
    void fill(KxTableXY& t, std::vector<float> values)
    {
        for (unsigned long s = 0; s < values.size(); ++s)
            t.setValue(s, values[s]);
    }
    float reverbMix() { return client->sound[kReverbMix].value; }
    // Renders until the tick that begins `tick` has run.
    void runToTick(int tick)
    {
        const int done = static_cast<int>(transport.position() * 22050.0 / kTick + 0.5);
        if (tick + 1 > done)
            silentAudio((tick + 1 - done) * kTick);
    }
    void silentAudio(int frames) { render(sine(static_cast<size_t>(frames), 300.0, kRate, 0.1f), {kTick}); }
    // The host state, as a host saves it with a session.
    std::vector<unsigned char> savedState()
    {
        void* data = nullptr;
        const VstInt32 size = client->getChunk(&data, false);
        const auto* bytes = static_cast<const unsigned char*>(data);
        return {bytes, bytes + (size > 0 ? size : 0)};
    }
};

TEST_F(EngineTablesTest, ATableDrivesItsDestinationStepByStep)
{
    fill(table(KxLane::Reverb, false), {0.1f, 0.2f, 0.3f, 0.4f});
    set(kReverbListA, kFirstEntry);
    runToTick(firstTickOfStep(0));
    EXPECT_FLOAT_EQ(reverbMix(), 0.1f);
    runToTick(firstTickOfStep(1) - 1);
    EXPECT_FLOAT_EQ(reverbMix(), 0.1f);
    runToTick(firstTickOfStep(1));
    EXPECT_FLOAT_EQ(reverbMix(), 0.2f);
    runToTick(firstTickOfStep(3));
    EXPECT_FLOAT_EQ(reverbMix(), 0.4f);
}

// The engine keeps what it read from a table while the step and the table stand still;
// an edit from another thread in the middle of a step still reaches the destination at
// the very next tick.
TEST_F(EngineTablesTest, ATableEditedOnAnotherThreadWithinAStepIsReadAtTheNextTick)
{
    KxTableXY& t = table(KxLane::Reverb, false);
    fill(t, {0.1f, 0.2f});
    t.setValue(0ul, 1ul, 0.8f);
    set(kReverbListA, kFirstEntry);
    int tick = firstTickOfStep(0) + 2;
    runToTick(tick);
    ASSERT_FLOAT_EQ(reverbMix(), 0.1f);
    const struct {
        const char* edit;
        float expected;
        void (*apply)(KxTableXY&);
    } edits[] = {
        {"a new value at the step", 0.6f, [](KxTableXY& x) { x.setValue(0ul, 0.6f); }},
        {"another pattern", 0.8f, [](KxTableXY& x) { x.setPosY(1ul); }},
        {"a resize that resets every row", 0.0f, [](KxTableXY& x) { x.setSize(16, kxTableReset); }},
    };
    for (const auto& e : edits) {
        std::thread editor([&] { e.apply(t); });
        editor.join();
        runToTick(++tick);
        EXPECT_FLOAT_EQ(reverbMix(), e.expected) << e.edit;
    }
    EXPECT_LT(tick, firstTickOfStep(1)) << "every edit landed within the first step";
}

TEST_F(EngineTablesTest, WithoutADestinationATableWritesNothing)
{
    fill(table(KxLane::Reverb, false), {0.1f, 0.2f, 0.3f, 0.4f});
    fill(table(KxLane::Reverb, true), {0.9f, 0.8f, 0.7f, 0.6f});
    set(kReverbListA, 0.0f);
    set(kReverbListB, 0.0f);
    runToTick(firstTickOfStep(3));
    EXPECT_EQ(reverbMix(), 0.5f);
}

TEST_F(EngineTablesTest, ASmoothingTimeGlidesTheDestinationOverItsTicksAndSnapsAtTheEnd)
{
    fill(table(KxLane::Reverb, false), {0.2f, 0.8f});
    set(kReverbSmoothA, 0.1f); // 100 ms: 68.9 ticks at 44.1 kHz
    set(kReverbListA, kFirstEntry);
    runToTick(firstTickOfStep(0) + 80);
    ASSERT_FLOAT_EQ(reverbMix(), 0.2f);
    const int start = firstTickOfStep(1);
    const float ticks = 0.1f * 1000.0f * client->systemInfo.ticksPerMs;
    const float perTick = (0.8f - 0.2f) / ticks;
    for (int k = 0; k < 68; ++k) {
        runToTick(start + k);
        EXPECT_NEAR(reverbMix(), 0.2f + perTick * static_cast<float>(k + 1), 1e-5f) << k;
    }
    runToTick(start + 68);
    EXPECT_EQ(reverbMix(), 0.8f);
}

TEST_F(EngineTablesTest, OfTwoTablesOnOneDestinationTheOneThatChangedLastDecides)
{
    fill(table(KxLane::Reverb, false), {0.1f, 0.1f, 0.3f, 0.3f});
    fill(table(KxLane::Reverb, true), {0.6f, 0.7f, 0.7f, 0.7f});
    set(kReverbListA, kFirstEntry);
    set(kReverbListB, kFirstEntry);
    runToTick(firstTickOfStep(0));
    EXPECT_FLOAT_EQ(reverbMix(), 0.6f); // both changed: B comes second
    runToTick(firstTickOfStep(1));
    EXPECT_FLOAT_EQ(reverbMix(), 0.7f);
    runToTick(firstTickOfStep(2));
    EXPECT_FLOAT_EQ(reverbMix(), 0.3f);
    runToTick(firstTickOfStep(3));
    EXPECT_FLOAT_EQ(reverbMix(), 0.3f);
}

TEST_F(EngineTablesTest, TheRecordSwitchFreezesTheFrontTableAndRecordsItWhileTheKnobIsHeld)
{
    fill(table(KxLane::Reverb, false), {0.1f, 0.2f, 0.3f, 0.4f, 0.5f});
    set(kReverbSubPage, 0.0f); // table A in front
    set(kReverbListA, kFirstEntry);
    runToTick(firstTickOfStep(0));
    ASSERT_FLOAT_EQ(reverbMix(), 0.1f);
    set(kReverbRecord, 1.0f); // A's hold value 2: frozen
    runToTick(firstTickOfStep(1));
    EXPECT_FLOAT_EQ(reverbMix(), 0.1f);
    // The knob is held (its touch flag) and turned: every new step takes its value.
    client->sound[kReverbMix].touch = 1.0f;
    set(kReverbMix, 0.9f);
    runToTick(firstTickOfStep(2));
    runToTick(firstTickOfStep(3));
    EXPECT_FLOAT_EQ(table(KxLane::Reverb, false).getValue(2ul), 0.9f);
    EXPECT_FLOAT_EQ(table(KxLane::Reverb, false).getValue(3ul), 0.9f);
    EXPECT_FLOAT_EQ(table(KxLane::Reverb, false).getValue(4ul), 0.5f);
}

// While every slot stands still the ticks skip the slots; a knob held for recording in
// the middle of a step is still written at the very next tick.
TEST_F(EngineTablesTest, AKnobHeldForRecordingWithinAStepIsWrittenAtTheNextTick)
{
    fill(table(KxLane::Reverb, false), std::vector<float>(32, 0.3f));
    set(kReverbSubPage, 0.0f);
    set(kReverbListA, kFirstEntry);
    set(kReverbRecord, 1.0f);
    // The start-up tables of other lanes glide for a while before every slot is still.
    int tick = firstTickOfStep(1);
    runToTick(tick);
    while (!client->modulationStill.slots && tick < firstTickOfStep(28))
        runToTick(++tick);
    ASSERT_TRUE(client->modulationStill.slots) << "the slots never stood still";
    const unsigned long step = static_cast<unsigned long>(KxSequencerClock::stepIndex(client->sequencer.swungStep));
    ASSERT_LT(tick + 1, firstTickOfStep(static_cast<int>(step) + 1)) << "the next tick starts a new step";
    client->sound[kReverbMix].touch = 1.0f;
    set(kReverbMix, 0.9f);
    runToTick(++tick);
    EXPECT_FLOAT_EQ(table(KxLane::Reverb, false).getValue(step), 0.9f);
    EXPECT_FLOAT_EQ(table(KxLane::Reverb, false).getValue(step + 1), 0.3f);
}

// A recording writes the step it starts on (step 0 too), each new step while the knob is
// held, and the step it ends on once more, with the value the knob had as it was let go.
TEST_F(EngineTablesTest, ARecordingWritesTheStepItStartsOnEachNewStepAndOnceAsItEnds)
{
    fill(table(KxLane::Reverb, false), {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f});
    set(kReverbSubPage, 0.0f);
    set(kReverbListA, kFirstEntry);
    set(kReverbRecord, 1.0f);
    runToTick(0); // the frozen table's first tick sets its destination to 0
    client->sound[kReverbMix].touch = 1.0f;
    set(kReverbMix, 0.9f);
    runToTick(firstTickOfStep(3) + 2);
    client->sound[kReverbMix].touch = 0.0f;
    set(kReverbMix, 0.7f);
    runToTick(firstTickOfStep(5) + 1);
    const float expected[] = {0.9f, 0.9f, 0.9f, 0.7f, 0.5f, 0.6f};
    for (unsigned long s = 0; s < 6; ++s)
        EXPECT_FLOAT_EQ(table(KxLane::Reverb, false).getValue(s), expected[s]) << "step " << s;
}

// A host opening a session loads its state into a new instance before the first tick;
// nothing records there, so the tables keep every step, the first one played included.
TEST_F(EngineTablesTest, AStateLoadedBeforeTheFirstTickKeepsBothStutterTablesAtTheStepPlaybackStartsOn)
{
    table(KxLane::Stutter, false).setValue(0ul, 0.48f);
    table(KxLane::Stutter, true).setValue(0ul, 0.764706f);
    std::vector<unsigned char> state = savedState();
    for (int session = 0; session < 2; ++session) {
        newClient();
        void* bytes = state.data();
        ASSERT_EQ(client->setChunk(bytes, static_cast<VstInt32>(state.size()), false), 0);
        runToTick(4);
        ASSERT_EQ(KxSequencerClock::stepIndex(client->sequencer.swungStep), 0);
        EXPECT_EQ(table(KxLane::Stutter, false).getValue(0ul), 0.48f) << "session " << session;
        EXPECT_EQ(table(KxLane::Stutter, true).getValue(0ul), 0.764706f) << "session " << session;
        state = savedState();
    }
}

TEST_F(EngineTablesTest, TheFilterCutoffFollowsItsEnvelopeAndStaysWithinItsRange)
{
    drawZone(KxLane::Filter, 0, 3);
    set(44, 0.3f);  // FilterCutoff
    set(46, 1.0f);  // FilterPeak: depth +2
    set(47, 0.0f);  // FilterAttack: none
    set(48, 0.5f);  // FilterDecay: 250 ms
    set(411, 0.0f); // env mode off: the cut-off envelope
    runToTick(0);
    EXPECT_EQ(client->filterCutoff, 1.0f); // 0.3 + 1 x 2, held at 1
    const float decayTicks = 250.0f * client->systemInfo.ticksPerMs;
    runToTick(static_cast<int>(decayTicks * 0.75f));
    const float level = client->cutoffEnv.level;
    EXPECT_GT(level, 0.1f);
    EXPECT_LT(level, 0.5f);
    EXPECT_FLOAT_EQ(client->filterCutoff, std::min(1.0f, 0.3f + level * 2.0f));
    set(46, 0.0f);  // depth -2: the cut-off falls below 0 and is held at 0
    runToTick(static_cast<int>(decayTicks * 0.75f) + 1);
    EXPECT_EQ(client->filterCutoff, std::max(0.0f, 0.3f - client->cutoffEnv.level * 2.0f));
}

TEST_F(EngineTablesTest, InEnvelopeModeTheCutoffFollowsTheInput)
{
    drawZone(KxLane::Filter, 0, 31);
    set(44, 0.0f);
    set(46, 0.75f); // depth +1
    set(411, 1.0f); // env mode: the follower
    render(Signal(4096, 0.6f), {256});
    EXPECT_NEAR(client->filterCutoff, 0.6f, 0.05f);
    EXPECT_NEAR(client->follower.followerOut, 0.6f, 0.05f);
}

} // namespace
} // namespace kxtest
