/*
 * Checks the state a freshly built client is in before a host has sent it anything: the host
 * structure, the tempo data, the engines, the parameter records and the tables, zones and
 * modulation slots bound to them. The expected numbers come partly from KxParameterTable and
 * KxLaneTable, so table and client are held against each other, and partly from literals here.
 * Records, tables and slots refer to each other by pointer, which is why many checks compare
 * addresses and not contents. A few tests also act on the client, through undo, a tempo change or
 * a MIDI recording. The last test builds its own home folder and host, because the preset folder
 * has to be filled before the constructor runs.
 */
#include "KxUniClientFixture.h"

#include "KxBeatStretcher.h"
#include "KxBitCrushQuorm2.h"
#include "KxChorusQuorm2.h"
#include "KxLevelDelay.h"
#include "KxLooperX.h"
#include "KxLooperX2.h"
#include "KxReverserX.h"
#include "KxScratchLooper.h"
#include "KxStereoPanAmp.h"
#include "KxVEXAFilter.h"
#include "KxVinyl.h"
#include "KxPhaser.h"
#include "KxTapeFingerX.h"
#include "KxReverb2.h"
#include "KxTonalDelay.h"
#include "KxUniClientEditor.h"
#include "KxChunkBankManager.h"
#include "KxOddEntries.h"
#include "KxPresetFixtures.h"

#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
using kxtest::UniClientTest;

TEST_F(UniClientTest, DescribesItselfAsTheProductToTheHost)
{
    AEffect* e = client->getAeffect();
    EXPECT_EQ(e->uniqueID, kVstFourCC('k', 'x', 'z', 'e'));
    EXPECT_EQ(e->numInputs, 2);
    EXPECT_EQ(e->numOutputs, 2);
    EXPECT_EQ(e->numPrograms, 128);
    EXPECT_EQ(e->numParams, 117);
    EXPECT_EQ(e->flags, effFlagsHasEditor | effFlagsCanReplacing | effFlagsProgramChunks);
    // The host structure keeps the address of the AudioEffect base. The cast selects that base
    // before the comparison, since a base class need not sit at the same address as the whole
    // object.
    EXPECT_EQ(e->object, static_cast<AudioEffect*>(client.get()));
}

TEST_F(UniClientTest, RunsAtTheProductsControlRateAndTempoOnceBuilt)
{
    EXPECT_EQ(client->lifeState.load(), 3);
    // These values depend on each other and must change together. The reciprocal is 1 / 64 =
    // 0.015625, and 22050 samples per beat at 120 beats per minute, two beats a second, means
    // 44100 samples per second.
    EXPECT_EQ(client->systemInfo.tickLength, 64.0f);
    EXPECT_EQ(client->systemInfo.tickLengthInt, 64);
    EXPECT_EQ(client->systemInfo.tickRecip, 0.015625f);
    EXPECT_EQ(client->systemInfo.tickCounter, 64);
    EXPECT_EQ(client->systemInfo.bpm, 120.0);
    EXPECT_EQ(client->systemInfo.samplesPerBeat, 22050.0f);
    EXPECT_EQ(client->systemInfo.owner, client.get());
    EXPECT_EQ(client->noteHoldValue, &client->systemInfo.lastVelocity);
    EXPECT_EQ(client->silenceWindow, 44100);
    EXPECT_EQ(client->silenceThreshold, 1.3218404e-4f);
    EXPECT_FALSE(client->noSleep);
    EXPECT_FALSE(client->followHostPosition);
    EXPECT_FALSE(client->allNotesOffAfterLoad);
    // The fade step belongs to the buffer length: 1 / 512 = 0.001953125, so 512 steps add up to
    // exactly 1.
    EXPECT_EQ(client->inputBufferFrames, 512);
    EXPECT_EQ(client->fadeStep, 0.001953125f);
    EXPECT_EQ(client->masterOutputGain, client->masterGain);
    EXPECT_EQ(client->masterGain, 1.0095f);
    EXPECT_EQ(client->programChunkName, "default");
    for (const std::string& name : client->parameters.layerPresetNames)
        EXPECT_EQ(name, "default");
    for (const KxUserEvent& event : client->midiQueue.events) {
        EXPECT_EQ(event.type, -1);
        EXPECT_EQ(event.header0, 100);
        EXPECT_EQ(event.header1, 1);
    }
    for (const auto& links : client->controllerLinks)
        EXPECT_TRUE(links.empty());
    // The loop above would also pass on an empty container, so the number of link lists is checked
    // on its own.
    EXPECT_EQ(client->controllerLinks.size(), 129u);
}

// The chorus still carries the rate it worked out at 80 beats per minute, although the shared
// tempo already stands at 120. The old rate has to be read before onBPMChange, which recomputes it
// from the shared tempo: 120 / 80 gives the factor 1.5.
TEST_F(UniClientTest, TheEnginesLastHeardOfEightyBeatsPerMinute)
{
    // The chorus's LFO period follows the tempo it was last told about.
    const float told = client->chorus->lfoRate;
    client->chorus->onBPMChange();
    EXPECT_NEAR(client->chorus->lfoRate / told, 1.5f, 1e-5f);
}

// Lanes reach their engines through raw pointers in laneEngines, while the client owns the engines
// in separate members. The test ties both together, so an engine wired to the wrong lane shows up
// by address and by its id. Stutter has a null entry, so code that walks laneEngines must allow
// for null.
TEST_F(UniClientTest, EveryLaneButStutterDrivesItsOwnEngine)
{
    const struct
    {
        KxLane lane;
        KxEffect* engine;
        int id;
    } lanes[] = {
        {KxLane::XLoop, client->xloop.get(), 182},     {KxLane::Loop, client->loop.get(), 176},
        {KxLane::Scratch, client->scratch.get(), 184}, {KxLane::Reverse, client->reverser.get(), 181},
        {KxLane::Stretch, client->stretcher.get(), 177}, {KxLane::Vinyl, client->vinyl.get(), 190},
        {KxLane::Tonal, client->tonal.get(), 188},     {KxLane::Crush, client->crush.get(), 187},
        {KxLane::Filter, client->filter.get(), 179},   {KxLane::Phaser, client->phaser.get(), 160},
        {KxLane::Chorus, client->chorus.get(), 185},   {KxLane::Delay, client->delay.get(), 189},
        {KxLane::Reverb, client->reverb.get(), 191},
    };
    for (const auto& l : lanes) {
        EXPECT_EQ(client->laneEngines[static_cast<std::size_t>(l.lane)], l.engine);
        EXPECT_EQ(l.engine->id, l.id);
        // The engines share one systemInfo by pointer, which is how a tempo change in the client
        // becomes visible to them without a copy.
        EXPECT_EQ(l.engine->systemInfo, &client->systemInfo);
    }
    EXPECT_EQ(client->laneEngines[static_cast<std::size_t>(KxLane::Stutter)], nullptr);
    // The tape stop is not in the lane list. It is reached through a pointer of its own, which the
    // parameter entry uses next to the lane's engine.
    EXPECT_EQ(client->tapeEngine, client->tapeStop.get());
    EXPECT_EQ(client->tapeStop->id, 180);
    EXPECT_EQ(client->stutterOutput->id, 183);
    EXPECT_EQ(client->stutterOutput->parameterCount, 2);
}

TEST_F(UniClientTest, KeepsItsUndoHistoryAndPresetBanks)
{
    EXPECT_EQ(client->systemInfo.undoManager, &client->undoManager);
    EXPECT_EQ(client->undoManager.plugin, client.get());
    ASSERT_NE(client->bankManager, nullptr);
    EXPECT_EQ(client->bankManager->extension, "kxe");
    EXPECT_EQ(client->bankManager->productCode, 110108);

    client->setParameter(1, 0.3f);
    // The undo point has to be taken while the level is still 0.3; taken after the next call it
    // would hold 0.9 and the undo would change nothing.
    client->undoManager.createUndo(1, &client->masterlevel);
    client->setParameter(1, 0.9f);
    client->hostUndo();
    EXPECT_EQ(client->masterlevel, 0.3f);
    // Undo must restore more than the stored parameter. The gain is derived as twice the level, 2
    // * 0.3 = 0.6, and would stay at 1.8 if only the raw float were written back.
    EXPECT_EQ(client->masterOutputGain, 0.6f);
}

// Nothing records MIDI into a file here; a recording handed over goes with the object
// (the leak check of the sanitizer build sees it freed).
TEST_F(UniClientTest, HoldsNoMidiRecordingUntilOneIsHandedOver)
{
    EXPECT_EQ(client->midiFile, nullptr);
    // Ownership moves to the client here, so the test keeps no pointer of its own and frees
    // nothing.
    client->midiFile = std::make_unique<KxMidiFile>(120, 8.0, 480);
    VstMidiEvent on{};
    // 0x90 is a note-on on the first MIDI channel, followed by key 60 and velocity 100. The cast
    // is needed because 0x90 is above 127 and does not fit a signed char.
    on.midiData[0] = static_cast<char>(0x90);
    on.midiData[1] = 60;
    on.midiData[2] = 100;
    client->midiFile->addEvent(&on, 1.0);
    EXPECT_EQ(client->midiFile->getNumTracks(), 1);
}

// The editor object exists before any window is opened, so the client can hand it out at once
// while isOpen still reports false. Both accessors must give the same object, and the editor must
// point back at this client.
TEST_F(UniClientTest, OwnsItsEditorFromConstructionOnWithOnlyKeyZeroVisible)
{
    ASSERT_NE(client->editor(), nullptr);
    EXPECT_EQ(client->getEditor(), client->editor());
    EXPECT_EQ(client->editor()->plugin, client.get());
    EXPECT_FALSE(client->editor()->isOpen());
    EXPECT_TRUE(client->getVisibleKeyMaskBit(0));
}

// Row i of the static table describes record i of the client, so the two must keep the same order.
// A record is bound either to a float or to an object, and the other pointer stays null; code can
// tell the two sorts apart by that.
TEST_F(UniClientTest, EveryRecordIsBoundAndEveryFloatHoldsItsStartValue)
{
    for (std::size_t i = 0; i < KxParameterTable::kRecordCount; ++i) {
        const KxParameterRow& row = KxParameterTable::rows[i];
        const KxParameterObject& r = client->parameters.parameterRecords[i];
        SCOPED_TRACE(row.paramId);
        if (row.boundToFloat()) {
            // The comparison below reads through this pointer, so a null has to end the test here
            // and not crash it.
            ASSERT_NE(r.value, nullptr);
            EXPECT_EQ(r.object, nullptr);
            // The bytes are compared instead of the numbers, so that a start value of -0.0 would
            // not pass for 0.0.
            EXPECT_EQ(std::memcmp(r.value, &row.startValue, sizeof(float)), 0);
        } else {
            EXPECT_EQ(r.value, nullptr);
            ASSERT_NE(r.object, nullptr);
        }
        EXPECT_EQ(r.isSwitch(), row.isSwitch);
    }
    // The host addresses a parameter by its position, and the rest of the client by its
    // identifier. For the 117 host parameters the two are the same number, so no translation is
    // needed between them.
    for (int i = 0; i < 117; ++i)
        EXPECT_EQ(client->parameters.hostParameters[static_cast<std::size_t>(i)]->paramId, i);
}

TEST_F(UniClientTest, BoundObjectsAreOfTheirKind)
{
    for (std::size_t i = 0; i < KxParameterTable::kRecordCount; ++i) {
        const KxParameterRow& row = KxParameterTable::rows[i];
        const KxParameterObject& r = client->parameters.parameterRecords[i];
        // The object's kind number must agree with the binding named in the table: 6 for a mouse
        // area, 5 for a step table, 0 for a zone container. Other bindings give -1, which means no
        // expectation and skips the check. Code that casts the object by its binding relies on
        // this match.
        const int expected = row.binding == KxParameterBinding::MouseArea ? 6
                             : row.binding == KxParameterBinding::StepTable ? 5
                             : row.binding == KxParameterBinding::ZoneContainer ? 0
                                                                               : -1;
        if (expected >= 0) {
            EXPECT_EQ(r.object->kind, expected) << row.paramId;
        }
    }
    // The kind alone would not notice two objects of the same sort being swapped, as with the pan
    // and the level table, so these three are compared by address.
    EXPECT_EQ(client->parameters.findByParamId(519)->object, client->loopBarZones.get());
    EXPECT_EQ(client->parameters.findByParamId(534)->object, client->stutterPanTable.get());
    EXPECT_EQ(client->parameters.findByParamId(533)->object, client->stutterLevelTable.get());
}

TEST_F(UniClientTest, LayerListsHoldTheirEffectsRecords)
{
    // The fifteen lengths add up to 352, while allParameters holds 274, so the layer lists are not
    // a partition of it. A new parameter can therefore change several of these numbers at once.
    const std::size_t sizes[15] = {245, 7, 7, 8, 6, 7, 8, 9, 6, 11, 8, 7, 8, 8, 7};
    for (std::size_t layer = 0; layer < 15; ++layer)
        EXPECT_EQ(client->parameters.layerParameters[layer].size(), sizes[layer]) << layer;
    EXPECT_EQ(client->parameters.allParameters.size(), 274u);
    // Stops the test when the list is shorter, because the next line reads its third entry.
    ASSERT_EQ(client->parameters.resetParameters.size(), 3u);
    EXPECT_EQ(client->parameters.resetParameters[2]->paramId, 101);
    EXPECT_EQ(client->layerInfos.size(), 15u);
}

TEST_F(UniClientTest, ModulationTablesHaveTwelveRowsOfThirtyTwoSteps)
{
    for (std::size_t r = 0; r < KxLaneTable::rows.size(); ++r) {
        const KxLaneRow& row = KxLaneTable::rows[r];
        for (int side = 0; side < 2; ++side) {
            // The tables lie in pairs, the A table of table row r at 2 * r and the B table right
            // behind it. For r = 3 that is 6 and 7.
            KxTableXY& t = *client->modulationTables[2 * r + static_cast<std::size_t>(side)];
            const int id = side ? row.tableB : row.tableA;
            SCOPED_TRACE(id);
            EXPECT_EQ(client->parameters.findByParamId(id)->object, &t);
            EXPECT_EQ(t.sizeY.load(), 12u);
            EXPECT_EQ(t.size, 32u);
            EXPECT_EQ(t.min, 0.0f);
            EXPECT_EQ(t.max, 1.0f);
            EXPECT_EQ(t.flags.load(), 0x20200u);
            EXPECT_EQ(t.copyKey, 1u);
            EXPECT_EQ(t.dimensionalCopyKey, side ? row.tableDimensionB : row.tableDimensionA);
            EXPECT_EQ(t.stripHeight, 10);
            EXPECT_EQ(t.minLoopLength, 1);
            EXPECT_EQ(t.currentRow.load(), 0u);
            EXPECT_EQ(t.initLayer, 1u);
            // Each pattern row carries its own size, flags and maximum beside those of the table,
            // so both levels have to be set and are checked separately.
            for (unsigned long y = 0; y < 12; ++y) {
                EXPECT_EQ(t.rows[y]->size, 32u);
                EXPECT_EQ(t.rows[y]->flags.load(), 0x20200u);
                EXPECT_EQ(t.rows[y]->max, 1.0f);
            }
        }
    }
}

// Goes through the steps of every modulation table and counts those that are not zero. For tables
// 537, 541 and 550 the list is complete, so an unlisted step there is an error. For 535 and 536
// the list names only ten steps, and the rest are covered by the total alone.
TEST_F(UniClientTest, OnlyFiveModulationTablesStartWithSteps)
{
    struct Step
    {
        int table;
        unsigned long row;
        unsigned long step;
        float value;
    };
    const Step nonZero[] = {
        {535, 0, 0, 0.48f}, {535, 0, 1, 1.0f}, {535, 0, 7, 1.0f}, {535, 0, 8, 0.96f},
        {535, 0, 9, 0.82f}, {535, 0, 10, 0.34f}, {536, 0, 0, 0.764706f}, {536, 0, 3, 0.980392f},
        {536, 0, 6, 0.901961f}, {536, 0, 9, 0.529412f}, {537, 2, 5, 0.9149f}, {541, 2, 31, 0.04f},
        {550, 4, 5, 0.02f},
    };
    int nonZeroSteps = 0;
    for (std::size_t r = 0; r < KxLaneTable::rows.size(); ++r)
        for (int side = 0; side < 2; ++side) {
            KxTableXY& t = *client->modulationTables[2 * r + static_cast<std::size_t>(side)];
            const int id = side ? KxLaneTable::rows[r].tableB : KxLaneTable::rows[r].tableA;
            for (unsigned long y = 0; y < 12; ++y)
                for (unsigned long s = 0; s < 32; ++s) {
                    const float v = t.rows[y]->values[s];
                    if (v == 0.0f)
                        continue;
                    ++nonZeroSteps;
                    bool listed = false;
                    for (const Step& n : nonZero)
                        if (n.table == id && n.row == y && n.step == s) {
                            EXPECT_EQ(v, n.value);
                            listed = true;
                        }
                    // Tables 535 and 536 may hold further steps that the list does not name.
                    if (id != 535 && id != 536) {
                        EXPECT_TRUE(listed) << id << " row " << y << " step " << s;
                    }
                }
        }
    // Three steps belong to tables 537, 541 and 550. The other 21 are in 535 and 536 together, ten
    // of them listed above with their values.
    EXPECT_EQ(nonZeroSteps, 11 + 10 + 3);
}

// These two tables differ from the modulation tables in shape: one row instead of twelve and eight
// steps instead of 32. Flags and default value are stored in the table as well as in its row and
// must agree, so both places are compared.
TEST_F(UniClientTest, StutterRepeatTablesHoldOneRowOfEightStartSteps)
{
    const struct
    {
        KxTableXY* table;
        unsigned flags;
        unsigned long dimension;
        float steps[8];
    } cases[] = {
        {client->stutterPanTable.get(), 0x60700, 1698, {1.0f, 0.59375f, 0.5f, 0.4375f, 0.0f, 0.5f, 0.75f, 0.625f}},
        {client->stutterLevelTable.get(), 0x60300, 1702, {1.0f, 1.0f, 0.5625f, 0.5625f, 0.5625f, 0.5625f, 0.0f, 0.0f}},
    };
    for (const auto& c : cases) {
        KxTableXY& t = *c.table;
        EXPECT_EQ(t.sizeY.load(), 1u);
        EXPECT_EQ(t.size, 8u);
        EXPECT_EQ(t.flags.load(), c.flags);
        EXPECT_EQ(t.rows[0]->flags.load(), c.flags);
        EXPECT_EQ(t.defaultValue, 0.5f);
        EXPECT_EQ(t.rows[0]->defaultValue, 0.5f);
        EXPECT_EQ(t.defaultProbability, 0.0f);
        EXPECT_EQ(t.dimensionalCopyKey, c.dimension);
        EXPECT_EQ(t.copyKey, 1u);
        EXPECT_EQ(t.initLayer, 0u);
        for (unsigned long s = 0; s < 8; ++s)
            EXPECT_EQ(t.rows[0]->values[s], c.steps[s]) << s;
    }
}

// A lane starts with twelve empty patterns, whereas the loop bar comes with zones in patterns 0, 6
// and 10. The loop bar also differs in its copy settings: its dimensional copying is off and its
// initLayer is 0 instead of 1.
TEST_F(UniClientTest, EveryLaneHasTwelvePatternsAndTheLoopBarItsStartZones)
{
    for (const KxLaneRow& row : KxLaneTable::rows) {
        const KxLaneZones& zones = *client->laneZones[static_cast<std::size_t>(row.lane)];
        EXPECT_EQ(zones.laneCount, 12u);
        EXPECT_EQ(zones.maxSteps, 32u);
        EXPECT_EQ(zones.dimensionalCopyKey, row.zoneDimensionId);
        EXPECT_EQ(zones.initLayer, 1u);
        EXPECT_TRUE(zones.dimensionalEnabled);
        EXPECT_EQ(zones.current.load(), 0u);
        for (unsigned long p = 0; p < 12; ++p)
            EXPECT_EQ(zones.lanes[p]->getNumZones(), 0u);
    }
    const KxLaneZones& bar = *client->loopBarZones;
    EXPECT_EQ(bar.laneCount, 12u);
    EXPECT_EQ(bar.maxSteps, 32u);
    EXPECT_EQ(bar.dimensionalCopyKey, 49u);
    EXPECT_FALSE(bar.dimensionalEnabled);
    EXPECT_EQ(bar.initLayer, 0u);
    const unsigned long zoneCounts[12] = {1, 0, 0, 0, 0, 0, 3, 0, 0, 0, 2, 0};
    for (unsigned long p = 0; p < 12; ++p) {
        EXPECT_EQ(bar.lanes[p]->getNumZones(), zoneCounts[p]) << p;
        // The flag is set exactly for the patterns that start without a zone, so it has to follow
        // the counts above: false for patterns 0, 6 and 10, true for the other nine.
        EXPECT_EQ(bar.lanes[p]->noDefaultZone, zoneCounts[p] == 0) << p;
    }
    EXPECT_EQ(bar.lanes[0]->stepZoneAt(31), 1.0f);
    EXPECT_EQ(bar.lanes[6]->stepZoneAt(17), 2.0f);
    // In pattern 10 the answer depends on the step: 25 gives 2, while 18 gives 0 although the
    // pattern holds two zones.
    EXPECT_EQ(bar.lanes[10]->stepZoneAt(25), 2.0f);
    EXPECT_EQ(bar.lanes[10]->stepZoneAt(18), 0.0f);
}

TEST_F(UniClientTest, ModulationSlotsStartOnTheirListsDestinations)
{
    const struct
    {
        KxLane lane;
        int a;
        int b;
    } cases[] = {{KxLane::Reverb, 5, 0}, {KxLane::XLoop, 5, 1}, {KxLane::Reverse, 4, 0},
                 {KxLane::Scratch, 2, 0}, {KxLane::Loop, 0, 0},  {KxLane::Filter, 0, 0}};
    for (const auto& c : cases) {
        const KxLaneState& l = client->lanes[static_cast<std::size_t>(c.lane)];
        EXPECT_EQ(l.slotA.destIndex, c.a);
        // The destination is kept as an integer and as a float, and the two must hold the same
        // number.
        EXPECT_EQ(l.slotA.destIndexF, static_cast<float>(c.a));
        EXPECT_EQ(l.slotB.destIndex, c.b);
    }
    for (const KxLaneRow& row : KxLaneTable::rows) {
        const KxLaneState& l = client->lanes[static_cast<std::size_t>(row.lane)];
        for (const KxModSlot* s : {&l.slotA, &l.slotB}) {
            EXPECT_EQ(s->output, 0.000321f);
            EXPECT_EQ(s->target, 0.000123f);
            EXPECT_EQ(s->recordStep, row.lane == KxLane::Stutter ? -1.0f : 0.0f);
            // Each pointer must lead into the array of the same slot. If a slot were copied or
            // moved after its pointers were set, they would still lead to the old slot, and this
            // comparison would catch it.
            for (std::size_t i = 0; i < s->slotValues.size(); ++i)
                EXPECT_EQ(s->slotValuePtrs[i], &s->slotValues[i]);
        }
        EXPECT_EQ(l.slotA.table, client->parameters.findByParamId(row.tableA)->object);
        EXPECT_EQ(l.slotB.table, client->parameters.findByParamId(row.tableB)->object);
        // The sample-rate preparation has merged every destination once.
        for (int d = 1; d <= row.destinationCount; ++d) {
            const KxDestMerge& m = l.merge[static_cast<std::size_t>(d - 1)];
            EXPECT_EQ(m.lastA, l.slotA.slotValues[static_cast<std::size_t>(d)]);
            EXPECT_EQ(m.lastB, l.slotB.slotValues[static_cast<std::size_t>(d)]);
            // Equal values mean that the last merge result is already booked as sent, so nothing
            // is left waiting after construction.
            EXPECT_EQ(m.applied, m.merged);
        }
    }
}

TEST_F(UniClientTest, TheConstructionsMergesLeaveTheDestinationsAtTheirStartValues)
{
    // X-Loop's second slot starts on XloopMix with its start output, which the merge
    // books as sent; the parameter and what the window shows keep the start value
    // until the first control tick.
    const KxLaneState& xloop = client->lanes[static_cast<std::size_t>(KxLane::XLoop)];
    // The rest of the test rests on this start destination; with another one the merge entry below
    // would prove nothing.
    ASSERT_EQ(xloop.slotB.destIndex, 1);
    EXPECT_EQ(xloop.merge[0].applied, 0.000321f);
    const float start = KxParameterTable::rows[static_cast<std::size_t>(KxParameterTable::rowOfParamId(6))].startValue;
    EXPECT_EQ(start, 1.0f);
    EXPECT_EQ(client->getParameter(6), start);
    char shown[KxUniClient::kDisplayBufferSize] = {};
    char expected[KxUniClient::kDisplayBufferSize] = {};
    // One call formats the value the client holds now, the other a value passed in. Comparing the
    // two texts shows that the display still uses the start value, without spelling out its format
    // here.
    client->getParameterDisplay(6, shown);
    client->getParameterDisplayByValue(6, start, expected);
    EXPECT_STREQ(shown, expected);
}

// A mouse area holds no numbers of its own, only seven pointers into an array of the client.
// Writing through the area therefore changes the client's floats directly, and the arrays must
// stay where they are for as long as the areas are used.
TEST_F(UniClientTest, MouseAreasStoreSevenFloatsOfThePlugin)
{
    const struct
    {
        KxMouseAreaChunk* area;
        float* floats;
    } cases[] = {{&client->mouseArea, client->mouseAreaValues.data()},
                 {&client->tempoArea, client->tempoAreaValues.data()},
                 {&client->patternKeysArea, client->patternKeysValues.data()}};
    for (const auto& c : cases) {
        EXPECT_EQ(c.area->kind, 6);
        for (std::size_t i = 0; i < 7; ++i)
            EXPECT_EQ(c.area->values[i], c.floats + i);
    }
}

TEST_F(UniClientTest, EnginesGetTheirStartSettings)
{
    EXPECT_EQ(client->phaser->synced, 1);
    EXPECT_EQ(client->tonal->gliding, 1);
    EXPECT_EQ(client->tapeStop->getAttribute(0), 0);
    EXPECT_EQ(client->reverb->values[1], 1.0f);
    // The engines hold derived values, not the knob positions. The chorus gets 0.6 of its knob,
    // 0.19 * 0.6 = 0.114, and the reverb damping is inverted, 1 - 0.7044 = 0.2956.
    EXPECT_EQ(client->chorus->values[0], 0.19f * 0.6f);
    EXPECT_EQ(client->reverb->values[2], 1.0f - 0.7044f);
}

TEST_F(UniClientTest, SwitchBlocksAndSelectorsStartInTheirStates)
{
    for (std::size_t i = 0; i < client->switchBlocks.size(); ++i) {
        const int id = KxSwitchBlock::keyRows[i].paramId;
        // Only these three switches start on. Identifier 480 is the one that lets keys and notes
        // choose a pattern.
        const bool on = id == 476 || id == 480 || id == 481;
        EXPECT_EQ(client->switchBlocks[i].index, on ? 1 : 0) << id;
    }
    // The lane selection has moved the page selector from Reverb to X-Loop.
    EXPECT_EQ(client->pageSelector.value, 0.0f);
    EXPECT_EQ(client->pageSelector.page, 0);
    EXPECT_EQ(client->filterTypeSelector.index, 3);
    // The selector's value goes with its index in quarters: 3 / 4 = 0.75.
    EXPECT_EQ(client->filterTypeSelector.value, 0.75f);
}
} // namespace

// A named pipe called like a preset in the "Midi Programs" folder once held the
// constructor for good; links out of the folder and device-like entries are passed
// over as well, and the folder's presets are still the MIDI programs.
TEST(UniClientPresetFolder, OddEntriesInTheMidiProgramsFolderNeitherHoldTheConstructionNorHideThePresets)
{
    // The temporary home has to exist before the client is built, since the constructor reads the
    // preset folder. That is why this test does without the fixture, which brings a client of its
    // own.
    kxtest::TempHome home;
    // The product's own preset folder, where a fresh installation looks.
    const std::string midi = home.file("Documents/Quintavelle/Zelvatrem/Presets/Midi Programs/");
    // In name order the entries starting with 0_ come before these two, so a scan in that order
    // meets the odd ones first.
    for (const char* name : {"1_a.kxe", "2_b.kxe"})
        ASSERT_TRUE(kxtest::writePresetFile(midi + name));
    // The link's target is a proper preset, so it can only be left out for being a link out of the
    // folder and not for its content.
    ASSERT_TRUE(kxtest::writePresetFile(home.file("Outside/Out.kxe")));
    // Opening a pipe for reading normally waits until somebody opens it for writing. Nobody writes
    // here, so the constructor may not even open it, and the watcher counts readers to show that.
    kxtest::FifoWatch pipe(midi + "0_x.kxe");
    ASSERT_TRUE(pipe.created());
    ASSERT_EQ(symlink(home.file("Outside/Out.kxe").c_str(), (midi + "0_y.kxe").c_str()), 0);
    // This device delivers zero bytes without end, so reading it to the end of file would never
    // finish.
    ASSERT_EQ(symlink("/dev/zero", (midi + "0_z.kxe").c_str()), 0);
    ASSERT_TRUE(kxtest::makeSocketEntry(midi + "0_s.kxe"));
    // Creating a device node normally needs special rights, so the test goes on whether or not
    // this entry came about.
    kxtest::makeDeviceEntry(midi + "0_d.kxe");

    // The host is declared before the client and so outlives it, which keeps the callback usable
    // until the client is destroyed.
    kxtest::FakeHost host;
    auto client = std::make_unique<KxUniClient>(host.callback(), false);
    EXPECT_EQ(pipe.readersSeen(), 0);
    std::vector<std::string> programs;
    // The folder holds at most seven entries, two presets and five odd ones. Asking for eight
    // programs would therefore reveal any odd entry that had been taken in; positions without a
    // program give null and are skipped.
    for (unsigned long k = 0; k < 8; ++k)
        if (const KxChunkEntry* entry = client->bankManager->getMidiPrg(k))
            programs.push_back(entry->name);
    EXPECT_EQ(programs, (std::vector<std::string>{"1_a", "2_b"}));
}
