/*
 * Sends values to the client through setParameter and checks the effects beyond the stored number:
 * lane edits, run gates, mix gains, stretcher speed, record modes, cleared zones and rewritten
 * tables. Buttons act when they are released, so the sequence of values matters. There are two
 * kinds of release. The global edit buttons need a fall from pressed to released, where 0.3
 * already counts as released; the lane init and randomize buttons act on a value of exactly 0.0.
 * The client's state carries over from one step to the next within a test, so cases that need a
 * clean start reset what they measure.
 */
#include "KxUniClientProbe.h"

#include "KxInitInterface.h"
#include "KxLaneControls.h"

#include <algorithm>

namespace
{
using kxtest::ProbedClientTest;
using L = KxLane;

// An init module that counts the commands it receives.
struct CountingModule : KxInitInterface
{
    explicit CountingModule(unsigned long layer) : KxInitInterface(layer) {}
    void doDimensionalInit() override { ++inits; }
    // A copy or paste counts only with the range 0 to 0. A call with other bounds leaves the
    // counter alone and fails the test that way.
    void doDimensionalCopy(unsigned long start, unsigned long end) override { copies += start == 0 && end == 0; }
    void doDimensionalPaste(unsigned long start, unsigned long end) override { pastes += start == 0 && end == 0; }
    void doDimensionalRandomize() override { ++randomizes; }
    int inits = 0, copies = 0, pastes = 0, randomizes = 0;
};

// Adds two counting modules to the client's module list, one on layer 1 and one on layer 0, to
// show which of them the global edit buttons reach.
class GlobalEditButtons : public ProbedClientTest
{
protected:
    void SetUp() override
    {
        ProbedClientTest::SetUp();
        client->systemInfo.initModules.push_back(&effectLane);
        client->systemInfo.initModules.push_back(&loopBar);
        // Drops a request that set-up may have raised, so that a later one can be traced to the
        // button.
        client->systemInfo.redrawRequest.store(false);
    }
    void TearDown() override
    {
        // The list holds plain pointers to members of this fixture. They are taken out before the
        // base class tears down, and the client's own modules stay in the list.
        auto& modules = client->systemInfo.initModules;
        modules.erase(std::remove_if(modules.begin(), modules.end(),
                                     [&](KxInitInterface* m) { return m == &effectLane || m == &loopBar; }),
                      modules.end());
        ProbedClientTest::TearDown();
    }
    void press(int id, std::initializer_list<float> values)
    {
        for (const float v : values)
            client->setParameter(id, v);
    }
    CountingModule effectLane{1};
    CountingModule loopBar{0};
};

TEST_F(GlobalEditButtons, ActOnceOnTheChangeFromPressedToReleasedOnEveryLayerOneModule)
{
    struct Case
    {
        int id;
        std::initializer_list<float> values;
        int inits, copies, pastes, randomizes;
    };
    // The second row has no press before its 0.0 and does nothing. The third holds the button for
    // two writes and still acts once. In the last, 0.4 follows a released state, so it is neither
    // a press nor a release.
    const Case cases[] = {
        {430, {1.0f, 0.0f}, 1, 0, 0, 0},
        {430, {0.0f, 0.0f}, 0, 0, 0, 0},
        {430, {1.0f, 1.0f, 0.0f}, 1, 0, 0, 0},
        {431, {1.0f, 0.3f}, 0, 1, 0, 0},
        {432, {0.9f, 0.0f}, 0, 0, 1, 0},
        {433, {1.0f, 0.0f}, 0, 0, 0, 1},
        {433, {0.4f}, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // Assigning a fresh module clears the counters but keeps the address, so the pointer in
        // the client's list remains valid.
        effectLane = CountingModule{1};
        loopBar = CountingModule{0};
        client->systemInfo.redrawRequest.store(false);
        press(c.id, c.values);
        EXPECT_EQ(effectLane.inits, c.inits) << c.id;
        EXPECT_EQ(effectLane.copies, c.copies) << c.id;
        EXPECT_EQ(effectLane.pastes, c.pastes) << c.id;
        EXPECT_EQ(effectLane.randomizes, c.randomizes) << c.id;
        EXPECT_EQ(loopBar.inits + loopBar.copies + loopBar.pastes + loopBar.randomizes, 0) << c.id;
        // A redraw is requested exactly when one of the four operations ran.
        EXPECT_EQ(client->systemInfo.redrawRequest.load(), c.inits + c.copies + c.pastes + c.randomizes > 0) << c.id;
    }
}

TEST_F(GlobalEditButtons, CopyThenPasteRunEachOperationOnceAtItsOwnRelease)
{
    press(431, {1.0f});
    EXPECT_EQ(effectLane.copies, 0);
    press(431, {0.0f});
    EXPECT_EQ(effectLane.copies, 1);
    press(432, {1.0f, 0.0f});
    EXPECT_EQ(effectLane.copies, 1);
    EXPECT_EQ(effectLane.pastes, 1);
    press(432, {1.0f, 0.0f});
    EXPECT_EQ(effectLane.copies, 1);
    EXPECT_EQ(effectLane.pastes, 2);
    // After the releases the remembered values are back at zero, so the next press is seen as a
    // new one.
    EXPECT_EQ(client->globalEditLast, (std::array<float, 4>{0, 0, 0, 0}));
    EXPECT_EQ(client->copyAllButton.value, 0.0f);
    EXPECT_EQ(client->pasteAllButton.state, 0);
}

TEST_F(ProbedClientTest, BypassAndTheRunSourceGateEveryLane)
{
    // rstMidi, note held, transport running, Bypass -> run source, run gate
    struct Case
    {
        float rstMidi, held, transport, bypass;
        float runSource, runGate;
    };
    // rstMidi selects the run source: the transport at 0, the held note at 1. The gate is that
    // source times the bypass value. In {1, 0, 1, 1} the held note is 0, so both results are 0
    // although the transport runs.
    const Case cases[] = {
        {0, 0, 1, 1, 1, 1}, {0, 1, 0, 1, 0, 0}, {1, 0, 1, 1, 0, 0},
        {1, 1, 0, 1, 1, 1}, {1, 1, 1, 0, 1, 0}, {0, 0, 1, 0, 1, 0},
    };
    for (const Case& c : cases) {
        // These two fields are written directly and trigger nothing. They come first because the
        // setParameter calls after them work out the source and the gate.
        client->heldNoteGate = c.held;
        client->systemInfo.transportRunning = c.transport;
        client->setParameter(418, c.bypass);
        client->setParameter(417, c.rstMidi);
        EXPECT_EQ(client->runSource, c.runSource);
        EXPECT_EQ(client->runGate, c.runGate);
        EXPECT_EQ(client->globalGate, c.runGate * 0.9988f);
    }
    // Checks that the bypass parameter closes the gate without a write to 417 after it.
    client->setParameter(418, 1.0f);
    client->setParameter(418, 0.0f);
    EXPECT_EQ(client->globalGate, 0.0f);
    EXPECT_EQ(client->bypassAll.stateF, 0.0f);
}

TEST_F(ProbedClientTest, PowerlawSwitchesTheMixBetweenLinearAndEqualPower)
{
    client->setParameter(101, 0.25f);
    client->setParameter(420, 1.0f);
    // Equal power takes square roots: sqrt(0.25) = 0.5 and sqrt(0.75) = 0.8660254, hence the small
    // tolerance. The linear mix gives 0.25 and 1 - 0.25 = 0.75 exactly.
    EXPECT_NEAR(client->wetGain, 0.5f, 2e-7f);
    EXPECT_NEAR(client->dryGain, 0.8660254f, 2e-7f);
    client->setParameter(420, 0.0f);
    EXPECT_EQ(client->wetGain, 0.25f);
    EXPECT_EQ(client->dryGain, 0.75f);
    client->setParameter(421, 0.7f);
    EXPECT_EQ(client->retrigger.state, 1);
}

TEST_F(ProbedClientTest, StretchSnapSendsTheSnappedOrTheRawSpeedToTheStretcher)
{
    kxtest::SpyEffect stretcher(client->systemInfo);
    client->laneEngines[static_cast<std::size_t>(L::Stretch)] = &stretcher;
    client->setParameter(22, 0.3f);
    // Setting the speed may already have sent a value, and only the effect of the snap switch is
    // wanted here.
    stretcher.received.clear();
    client->setParameter(395, 1.0f);
    client->setParameter(395, 0.0f);
    // Turning snap on sends 0.3 snapped to 0.25; turning it off sends the unsnapped 0.3 again, so
    // the raw value must have been kept.
    EXPECT_EQ(stretcher.received, (std::vector<std::pair<unsigned, float>>{{0u, 0.25f}, {0u, 0.3f}}));
    // The client holds a plain pointer to the local spy, so it has to be removed before the spy
    // goes out of scope.
    client->laneEngines[static_cast<std::size_t>(L::Stretch)] = nullptr;
}

TEST_F(ProbedClientTest, TheRecordSwitchArmsOnlyTheTableInFront)
{
    // lane, record id, sub-page id
    const std::tuple<L, int, int> lanes[] = {
        {L::Reverb, 338, 463}, {L::Phaser, 344, 464}, {L::Chorus, 350, 465}, {L::Delay, 356, 466},
        {L::Crush, 362, 467},  {L::Tonal, 368, 468},  {L::Stutter, 375, 469}, {L::Loop, 381, 471},
        {L::Reverse, 387, 472}, {L::Stretch, 393, 473}, {L::Vinyl, 400, 475}, {L::Scratch, 406, 476},
        {L::Filter, 413, 478}, {L::XLoop, 426, 481},
    };
    for (const auto& [l, recordId, subPageId] : lanes) {
        SCOPED_TRACE(recordId);
        client->setParameter(subPageId, 0.0f);
        client->setParameter(recordId, 1.0f);
        // The expected modes add up as 1 for the table in front plus 1 for an armed record switch.
        // Armed with A in front gives A = 2 and B = 1; disarmed with B in front gives A = 0 and B
        // = 1.
        EXPECT_EQ(laneOf(l).slotA.mode, 2.0f);
        EXPECT_EQ(laneOf(l).slotB.mode, 1.0f);
        EXPECT_EQ(laneOf(l).recordArm.state, 1);
        client->setParameter(subPageId, 1.0f);
        EXPECT_EQ(laneOf(l).slotA.mode, 1.0f);
        EXPECT_EQ(laneOf(l).slotB.mode, 2.0f);
        client->setParameter(recordId, 0.2f);
        EXPECT_EQ(laneOf(l).slotA.mode, 0.0f);
        EXPECT_EQ(laneOf(l).slotB.mode, 1.0f);
    }
    // A held destination knob adds its touch to the armed front table.
    KxLaneState& loop = laneOf(L::Loop);
    // Brings table A back to the front, since the loop above left B there.
    client->setParameter(471, 0.0f);
    client->setParameter(448, 0.4f); // slot A: LoopSize (index 2)
    client->sound[7].touch = 1.0f;
    client->setParameter(7, 0.6f);
    client->setParameter(381, 1.0f);
    // Slot A has mode 2 plus the touch of 1, which gives 3. Slot B is not in front and stays at
    // its mode of 1.
    EXPECT_EQ(loop.slotA.recordSum, 3.0f);
    EXPECT_EQ(loop.slotB.recordSum, 1.0f);
}

TEST_F(ProbedClientTest, LaneButtonsStoreTheirStateAndAskTheEditorToRedraw)
{
    const int buttons[] = {336, 340, 341, 342, 346, 370, 372, 377, 389, 396, 397, 402, 408, 415, 416, 419, 422, 423, 424, 428, 429};
    for (const int id : buttons) {
        // Goes on and off again, so the checks below should find the raw 0.3 as value and 0 as
        // state.
        client->setParameter(id, 0.6f);
        client->setParameter(id, 0.3f);
    }
    EXPECT_EQ(laneOf(L::Reverb).initButton.value, 0.3f);
    EXPECT_EQ(laneOf(L::Reverb).snapPrevButton.state, 0);
    EXPECT_EQ(laneOf(L::Tonal).snapPrevButton.value, 0.3f);
    EXPECT_EQ(laneOf(L::Stretch).snapPrevButton.value, 0.3f);
    EXPECT_EQ(laneOf(L::XLoop).snapNextButton.value, 0.3f);
    EXPECT_EQ(client->panelButton.value, 0.3f);
    EXPECT_EQ(client->presetPrevButton.value, 0.3f);
    client->setParameter(422, 1.0f);
    EXPECT_EQ(client->presetNextButton.state, 1);
    // Half way already counts as on.
    client->setParameter(411, 0.5f);
    EXPECT_EQ(client->envMode.state, 1);
}
} // namespace

namespace
{
using kxtest::ProbedClientTest;

// Adds up the 32 steps of a row. The tests use it as a change detector: an untouched row sums to
// 0, a randomized one to more than 0.
float rowSum(KxTableXY& table, unsigned long row)
{
    float sum = 0.0f;
    for (unsigned long s = 0; s < 32; ++s)
        sum += table.rows[row]->values[s];
    return sum;
}

TEST_F(ProbedClientTest, TheInitButtonClearsTheLanesCurrentPatternOnlyOnRelease)
{
    // The value is the pattern number over 12, so 3/12 selects pattern 3.
    client->setParameter(0, 3.0f / 12.0f); // pattern 3
    for (const KxLaneRow& row : KxLaneTable::rows) {
        const int initId = KxLaneControls::of(row.lane).initId;
        KxLaneZones& zones = *client->laneZones[static_cast<std::size_t>(row.lane)];
        KxZone* zone = zones.createZone(0);
        zone->setHiLoKey(2, 5);
        ASSERT_TRUE(zones.addZone(zone));
        // A zone in pattern 4 serves as a control, since clearing must stop at the selected
        // pattern.
        KxFloatZoneHandler& other = *zones.lanes[4];
        KxZone* kept = other.createZone(0);
        kept->setHiLoKey(0, 1);
        ASSERT_TRUE(other.addZone(kept));
        // None of these values may clear the zone. -0.0001 shows that a value merely at or below
        // zero is not enough; it must be 0.0.
        for (const float v : {1.0f, 0.3f, -0.0001f}) {
            client->setParameter(initId, v);
            EXPECT_EQ(zones.getNumZones(), 1u) << initId << " " << v;
        }
        client->setParameter(initId, 0.0f);
        EXPECT_EQ(zones.getNumZones(), 0u) << initId;
        EXPECT_EQ(other.getNumZones(), 1u) << "other patterns keep their zones";
    }
    // The loop bar's zones are separate from the lanes' and survive the whole series of init
    // buttons.
    EXPECT_EQ(client->loopBarZones->lanes[0]->getNumZones(), 1u);
}

TEST_F(ProbedClientTest, RandomizeButtonsRewriteTheirTablesCurrentRowOnRelease)
{
    client->setParameter(0, 7.0f / 12.0f); // pattern 7
    for (const KxLaneRow& row : KxLaneTable::rows) {
        for (const bool first : {true, false}) {
            const int id = first ? row.rndA : row.rndB;
            KxTableXY& table = *(first ? laneOf(row.lane).slotA.table : laneOf(row.lane).slotB.table);
            // Both tables of a lane must follow the pattern choice, otherwise the checks on row 7
            // would look at the wrong row.
            ASSERT_EQ(table.currentRow.load(), 7u);
            KxTableXY& sibling = *(first ? laneOf(row.lane).slotB.table : laneOf(row.lane).slotA.table);
            client->setParameter(id, 1.0f);
            client->setParameter(id, 0.3f);
            EXPECT_EQ(rowSum(table, 7), 0.0f) << id;
            client->setParameter(id, 0.0f);
            EXPECT_GT(rowSum(table, 7), 0.0f) << id;
            // The neighbouring row and the lane's other table act as controls, so a button that
            // rewrites too much is caught.
            EXPECT_EQ(rowSum(table, 6), 0.0f) << id;
            EXPECT_EQ(rowSum(sibling, 7), 0.0f) << id << " touches its own table only";
            // Clears the row again, because this table is the sibling in the next pass and must
            // then sum to 0.
            for (unsigned long s = 0; s < 32; ++s)
                table.rows[7]->values[s] = 0.0f;
        }
    }
    // Loop and Filter cross their identifiers: the higher one randomizes table A.
    EXPECT_EQ(laneOf(L::Loop).slotA.table, client->parameters.findByParamId(537)->object);
    // No press comes first: writing 0.0 is enough for these buttons, whereas the global edit
    // buttons ignore a 0.0 without a press before it.
    client->setParameter(382, 0.0f);
    EXPECT_GT(rowSum(*laneOf(L::Loop).slotA.table, 7), 0.0f);
    client->setParameter(414, 0.0f);
    EXPECT_GT(rowSum(*laneOf(L::Filter).slotA.table, 7), 0.0f);
    EXPECT_EQ(rowSum(*laneOf(L::Filter).slotB.table, 7), 0.0f);
}

TEST_F(ProbedClientTest, InitStutterReturnsThePanTableToItsDefaultsOnRelease)
{
    KxTable& pan = *client->stutterPanTable->rows[0];
    // Step 1 starts away from the 0.5 it gets on release, so the change is visible and the press
    // can be shown to do nothing.
    EXPECT_EQ(pan.values[1], 0.59375f);
    client->setParameter(373, 1.0f);
    EXPECT_EQ(pan.values[1], 0.59375f);
    client->setParameter(373, 0.0f);
    for (unsigned long s = 0; s < 8; ++s)
        EXPECT_EQ(pan.values[s], 0.5f) << s;
    // The level table's first step must read full level after the button, not the 0.5 given to the
    // pan steps.
    EXPECT_EQ(client->stutterLevelTable->rows[0]->values[0], 1.0f);
    EXPECT_EQ(client->initStutter.value, 0.0f);
}
} // namespace
