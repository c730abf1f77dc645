// MIDI events as they reach the plug-in object's state: held notes, velocity, the sustain
// pedal, the held-note gate and the free-running sequence, the pattern a note picks, pitch
// bend, controllers and pressure through their links, learning, and program changes.
#include "KxUniClientMidiRig.h"

#include "KxMidiValues.h"
#include "KxTableXY.h"

#include <thread>
#include <vector>

namespace
{
using kxtest::Midi;
using kxtest::MidiTest;

// Status bytes for the first channel. The low four bits carry the channel, and messages further
// down use others to show that events are taken from them too.
constexpr std::uint8_t kNoteOn = 0x90;
constexpr std::uint8_t kNoteOff = 0x80;
constexpr std::uint8_t kControl = 0xB0;

Midi on(int note, int velocity = 100)
{
    return {0, kNoteOn, static_cast<std::uint8_t>(note), static_cast<std::uint8_t>(velocity)};
}
Midi off(int note)
{
    return {0, kNoteOff, static_cast<std::uint8_t>(note), 0};
}
// Controller 64 is the sustain pedal; values from 64 up hold it down and lower ones release it.
Midi pedal(int value)
{
    return {0, kControl, 64, static_cast<std::uint8_t>(value)};
}

// Sets up a client in which a note both drives the sequence and picks a pattern.
class MidiNotes : public MidiTest
{
protected:
    void SetUp() override
    {
        MidiTest::SetUp();
        client->setParameter(417, 1.0f); // rstMidi: the sequence follows MIDI notes
        client->setParameter(480, 1.0f); // PatternOctave on
        client->setParameter(418, 1.0f); // Bypass switch: lanes run
        client->setParameter(501, 0.2f); // Tempo area: 4 steps per beat
    }
    float gate() const { return client->heldNoteGate; }
    // Every lane's playing and editing pattern and every modulation table's row.
    void expectPatternEverywhere(unsigned long p, const char* what)
    {
        // The pattern is kept in several places that must agree: a lane has one value for editing
        // and one for the engine, and the modulation tables hold it as a row number in a float.
        for (const auto& zones : client->laneZones) {
            EXPECT_EQ(zones->current.load(), p) << what;
            EXPECT_EQ(zones->engineCurrent.load(), p) << what;
        }
        for (const auto& table : client->modulationTables)
            EXPECT_EQ(table->posY.load(), static_cast<float>(p)) << what;
    }
};

TEST_F(MidiNotes, ANoteFillsTheSlotOpensTheGateAndRunsTheSequenceFree)
{
    // The phase is read before the note so that the check below can show it moved by exactly one
    // step. A note taken after the sequencer's step would leave it unchanged for that tick.
    const float phaseBefore = client->sequencer.midiPhase;
    play({on(60, 100)});
    const KxSystemInfo& context = client->systemInfo;
    EXPECT_EQ(context.voiceNote[0], 60.0f);
    // The velocity byte is divided by 128, not 127, and gets a tiny offset: 100 / 128 = 0.78125,
    // plus 0.0000012.
    EXPECT_EQ(context.voiceVelocity[0], 100.0f / 128.0f + 1.2e-6f);
    EXPECT_EQ(context.lastVelocity, context.voiceVelocity[0]);
    EXPECT_EQ(context.lastFrequency, context.noteTable[96].frequency);
    EXPECT_EQ(context.firstNote, 1.0f);
    EXPECT_EQ(context.retriggerCount, 0.125f);
    EXPECT_EQ(gate(), 1.0f);
    EXPECT_EQ(client->heldNoteGateOff, 0.0f);
    EXPECT_GT(client->stepsPerTick, 0.0f);
    EXPECT_EQ(client->midiPhaseStep, client->stepsPerTick);
    EXPECT_EQ(client->runSource, 1.0f);
    EXPECT_EQ(client->globalGate, client->flipValue);
    EXPECT_EQ(client->notePattern, 0.0f);
    EXPECT_EQ(client->sequencer.midiPhase, phaseBefore + client->stepsPerTick) << "the note ran before the step";

    // A second note replaces the single slot and picks its pattern; it is no first note.
    play({on(61, 100)});
    EXPECT_EQ(context.voiceNote[0], 61.0f);
    // The gate was already open, so this note does not count as the first of a phrase.
    EXPECT_EQ(context.firstNote, 0.0f);
    EXPECT_EQ(context.retriggerCount, 0.125f);
    EXPECT_EQ(client->currentPattern, 1.0f);
    expectPatternEverywhere(1, "after note 61");

    // The replaced note's note-off releases nothing.
    play({off(60)});
    EXPECT_EQ(gate(), 1.0f);
    // A note-off is matched with the note in the slot, so 61 closes the gate. Phase step, run
    // source and global gate all go to 0 with it, which stops the free-running sequence.
    play({off(61)});
    EXPECT_EQ(gate(), 0.0f);
    EXPECT_EQ(client->heldNoteGateOff, 1.0f);
    EXPECT_EQ(client->midiPhaseStep, 0.0f);
    EXPECT_EQ(client->runSource, 0.0f);
    EXPECT_EQ(client->globalGate, 0.0f);
}

TEST_F(MidiNotes, EqualVelocityBytesGiveDifferentVelocitiesInTurn)
{
    std::vector<float> velocities;
    for (int i = 0; i < 8; ++i) {
        play({on(60, 64)});
        velocities.push_back(client->systemInfo.lastVelocity);
    }
    // The byte 64 gives 64 / 128 = 0.5 and the offsets come round after seven notes, so the eighth
    // velocity equals the first.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(velocities[static_cast<std::size_t>(i)], 0.5f + KxMidiValues::kVelocityJitter[i % 7]) << i;
    EXPECT_NE(velocities[0], velocities[1]);
}

TEST_F(MidiNotes, PedalHoldsNoteOffsBackUntilItIsReleased)
{
    play({on(61), pedal(127)});
    play({off(61)});
    EXPECT_EQ(gate(), 1.0f);
    // The note-off is not lost while the pedal is down but noted under its key, and the pedal's
    // release carries it out.
    EXPECT_EQ(client->noteInput.pendingNoteOffs[61], 1);
    play({pedal(64)});
    EXPECT_EQ(gate(), 1.0f) << "64 still holds";
    play({pedal(63)});
    EXPECT_FALSE(client->noteInput.sustainPedal);
    EXPECT_EQ(client->noteInput.pendingNoteOffs[61], 0);
    EXPECT_EQ(gate(), 0.0f);
    EXPECT_EQ(client->runSource, 0.0f);
}

TEST_F(MidiNotes, AllNotesOffClosesTheGateButLeavesThePedalDown)
{
    play({on(62), pedal(100)});
    // Controller 123 is All Notes Off. It closes the gate at once although the pedal is down,
    // where an ordinary note-off would be held back.
    play({{0, kControl, 123, 0}});
    EXPECT_EQ(gate(), 0.0f);
    EXPECT_EQ(client->systemInfo.voiceVelocity[0], 0.0f);
    EXPECT_EQ(client->systemInfo.lastControllerValue, 0.0f);
    EXPECT_TRUE(client->noteInput.sustainPedal);
}

TEST_F(MidiNotes, ANotePicksItsPitchClassUnlessTheOctaveSwitchIsOff)
{
    struct Case
    {
        int note;
        float octaveSwitch;
        unsigned long pattern;
    };
    // The pattern is the note modulo 12: 127 gives 7 and 13 gives 1. With the switch off it is 0
    // whatever the note, and the row before the first such case leaves pattern 1, so a pattern
    // merely kept would show.
    const std::vector<Case> cases = {
        {60, 1.0f, 0}, {61, 1.0f, 1}, {62, 1.0f, 2}, {71, 1.0f, 11}, {127, 1.0f, 7}, {0, 1.0f, 0},
        {13, 1.0f, 1}, {64, 0.0f, 0}, {71, 0.0f, 0}, {65, 1.0f, 5},
    };
    for (const Case& c : cases) {
        client->setParameter(480, c.octaveSwitch);
        play({on(c.note)});
        // The note's own choice is recorded even with the switch off: note 64 stores 4 here while
        // the current pattern is 0.
        EXPECT_EQ(client->notePattern, static_cast<float>(c.note % 12)) << c.note;
        EXPECT_EQ(client->currentPattern, static_cast<float>(c.pattern)) << c.note;
        expectPatternEverywhere(c.pattern, "note");
    }
}

TEST_F(MidiNotes, APatternKeyWinsOverANoteUntilTheNextNote)
{
    play({on(62)});
    EXPECT_EQ(client->currentPattern, 2.0f);
    // The key range is split into twelve equal parts, and 5.5 / 12 lies in the middle of part 5,
    // well away from rounding at its borders.
    client->setParameter(0, 5.5f / 12.0f); // pattern key 5
    EXPECT_EQ(client->currentPattern, 5.0f);
    play({on(64)});
    EXPECT_EQ(client->currentPattern, 4.0f);
    // The same note again changes nothing: only a new pitch class counts as a choice.
    client->setParameter(0, 7.5f / 12.0f);
    // Note 64 has pitch class 4, the same as the last note, so pattern 7 from the key stays.
    play({on(64)});
    EXPECT_EQ(client->currentPattern, 7.0f);
}

TEST_F(MidiTest, PitchBendControllersAndPressureAreScaled)
{
    struct Bend
    {
        std::uint8_t lsb, msb;
        float value;
    };
    // The two 7-bit halves make msb x 128 + lsb, with the centre at 8192. Below it the distance is
    // divided by 8192, above it by 8191, so both ends reach exactly 1: 4096 gives -4096 / 8192 =
    // -0.5, and 16383 gives 8191 / 8191 = 1.
    for (const Bend& b : std::vector<Bend>{{0, 0, -1.0f}, {0, 64, 0.0f}, {127, 127, 1.0f}, {0, 32, -0.5f},
                                           {1, 64, 1.0f / 8191.0f}}) {
        play({{0, 0xE3, b.lsb, b.msb}});
        EXPECT_EQ(client->systemInfo.pitchBend, b.value) << int(b.lsb) << " " << int(b.msb);
    }

    link(7, kLinked);
    link(kPressureLinks, kLinked);
    client->record();
    struct Value
    {
        Midi message;
        float value;
    };
    // The factor 0.007874016 is 1 / 127, so 127 gives 1 and 64 gives about 0.504. Unlike velocity,
    // these values can reach full scale.
    const std::vector<Value> values = {
        {{0, 0xB0, 7, 127}, 1.0f},
        {{0, 0xB4, 7, 0}, 0.0f},
        {{0, 0xB0, 7, 64}, 64 * 0.007874016f},
        {{0, 0xD0, 127, 0}, 1.0f},
        {{0, 0xD9, 32, 0}, 32 * 0.007874016f},
    };
    for (const Value& v : values) {
        client->calls.clear();
        play({v.message});
        ASSERT_EQ(linkedCalls(), (std::vector<std::pair<int, float>>{{kLinked, v.value}}))
            << std::hex << int(v.message.status);
        // A controller's value is kept under its number, the channel pressure's in the last
        // controller value.
        if ((v.message.status & 0xF0) == 0xB0)
            EXPECT_EQ(client->systemInfo.controllers[7], v.value);
        else
            EXPECT_EQ(client->systemInfo.lastControllerValue, v.value);
    }
    // A controller without links only keeps its value.
    client->calls.clear();
    play({{0, 0xB0, 8, 127}});
    EXPECT_TRUE(linkedCalls().empty());
    EXPECT_EQ(client->systemInfo.controllers[8], 1.0f);
}

TEST_F(MidiTest, SustainControllerReachesItsLinkBeforeThePedalMoves)
{
    link(64, kLinked);
    client->watched = kLinked;
    client->record();
    play({pedal(127)});
    play({pedal(0)});
    // Each entry is the pedal's state while the linked parameter was being set: still up for the
    // press, still down for the release.
    EXPECT_EQ(client->pedalAtCall, (std::vector<bool>{false, true}));
    EXPECT_FALSE(client->noteInput.sustainPedal);
}

TEST_F(MidiTest, ArmedLearnLinksTheNextControllerOrPressureOnce)
{
    // The sub-index is stored before the parameter, since the parameter is what arms the learning
    // and the index must be in place by then.
    client->learnSubIndex.store(3);
    client->learnParameter.store(kLinked);
    client->record();
    // Both messages arrive in one go: the first takes the link and disarms the learning, so the
    // second finds nothing to learn.
    play({{0, 0xB0, 20, 127}, {0, 0xB0, 21, 127}});
    ASSERT_EQ(client->controllerLinks[20].size(), 1u);
    EXPECT_EQ(client->controllerLinks[20][0].parameter, kLinked);
    EXPECT_EQ(client->controllerLinks[20][0].subIndex, 3);
    EXPECT_TRUE(client->controllerLinks[21].empty());
    EXPECT_EQ(client->learnParameter.load(), -1);
    // The message that makes the link also goes through it at once, with 127 scaled to 1.
    EXPECT_EQ(linkedCalls(), (std::vector<std::pair<int, float>>{{kLinked, 1.0f}}));

    client->learnSubIndex.store(0);
    client->learnParameter.store(5);
    play({{0, 0xD0, 127, 0}});
    ASSERT_EQ(client->controllerLinks[kPressureLinks].size(), 1u);
    EXPECT_EQ(client->controllerLinks[kPressureLinks][0].parameter, 5);
    EXPECT_EQ(client->learnParameter.load(), -1);

    // The sustain controller can be learned like any other.
    client->learnParameter.store(kLinked);
    play({pedal(127)});
    EXPECT_EQ(client->controllerLinks[64].size(), 1u);
    EXPECT_TRUE(client->noteInput.sustainPedal);
}

TEST_F(MidiTest, ClearingLinksKeepsTheOthersInOrder)
{
    const int p = 30;
    link(1, p, 0);
    link(1, 9, 0);
    link(1, p, 3);
    link(2, p, 3);
    link(kPressureLinks, p, 4);
    link(kPressureLinks, p, 0);
    // Lists a controller's links as pairs of parameter and sub-index, in stored order, so that a
    // changed order fails as well as a missing link.
    auto ids = [&](std::size_t c) {
        std::vector<std::pair<int, int>> out;
        for (const intshort& l : client->controllerLinks[c])
            out.emplace_back(l.parameter, l.subIndex);
        return out;
    };
    using L = std::vector<std::pair<int, int>>;
    // With the last argument true the controller's links stay as they were, and the call still
    // reports success.
    EXPECT_TRUE(client->clearRemote(p, -1, true));
    EXPECT_EQ(ids(1), (L{{p, 0}, {9, 0}, {p, 3}}));
    // Sub-index 3 goes from controllers 1 and 2 alike, while parameter 9 keeps its place behind
    // the first link.
    EXPECT_TRUE(client->clearRemote(p, 3, false));
    EXPECT_EQ(ids(1), (L{{p, 0}, {9, 0}}));
    EXPECT_EQ(ids(2), L{});
    EXPECT_EQ(ids(kPressureLinks), (L{{p, 0}})) << "only the first pressure link goes";
    // A sub-index of -1 also takes the links that have sub-index 0.
    EXPECT_TRUE(client->clearRemote(p, -1, false));
    EXPECT_EQ(ids(1), (L{{9, 0}}));
    EXPECT_EQ(ids(kPressureLinks), L{});
    // Both flags must be down again after a clearing, since a raised editing flag holds program
    // changes back.
    EXPECT_FALSE(client->guiLockRequest.load());
    EXPECT_FALSE(client->midiMapEditing.load());
}

TEST_F(MidiTest, ClearingGivesUpWhenTheAudioThreadStaysInside)
{
    link(1, 30);
    // The test thread takes the audio thread's place inside the engine, so the clearing cannot get
    // in. It then reports failure and leaves the links as they were.
    ASSERT_TRUE(client->enterEngine());
    EXPECT_FALSE(client->clearRemote(30, -1, false));
    EXPECT_FALSE(client->guiLockRequest.load()) << "the request is withdrawn";
    client->leaveEngine();
    EXPECT_EQ(client->controllerLinks[1].size(), 1u);
    EXPECT_FALSE(client->hasMonsterConnection(0, 1));
    client->addMonsterRemote(0, 1);
    EXPECT_FALSE(client->hasMonsterConnection(0, 1)) << "no record carries remote tags";
}

TEST_F(MidiTest, ProgramChangesGoToTheLoaderUnlessIgnored)
{
    client->parameters.ignoreProgramChange = 1.0f;
    send({{0, 0xC0, 5, 0}});
    EXPECT_EQ(client->requestedProgram.load(), -1) << "ignored while the option is set";

    client->parameters.ignoreProgramChange = 0.0f;
    client->midiMapEditing.store(true);
    send({{0, 0xC0, 5, 0}});
    EXPECT_EQ(client->requestedProgram.load(), -1) << "not while links are edited";
    client->midiMapEditing.store(false);

    send({{0, 0xC3, 5, 0}});
    EXPECT_EQ(client->requestedProgram.load(), 5);
    // A program change is acted on when it is handed over, and nothing of it waits in the queue
    // for the next tick.
    EXPECT_EQ(client->midiQueue.pendingCount(), 0);
    // No MIDI program bank: the worker finds nothing and ends.
    while (client->programLoaderRunning.load() != 0)
        std::this_thread::yield();

    // A queued program change records the number in the context too.
    KxUserEvent event = KxMidiQueue::makeEvent(0, kKxProgramChange, 0xC0, 7, 0);
    // The event is given to the engine directly, the way one taken from the queue would be.
    client->processEvent(&event);
    EXPECT_EQ(client->systemInfo.programNumber, 7.0f);
    EXPECT_EQ(client->requestedProgram.load(), 7);
    // Waiting for the worker to end keeps it from running on into the teardown of the client.
    while (client->programLoaderRunning.load() != 0)
        std::this_thread::yield();
}

TEST_F(MidiTest, EventsOutsideTheEngineTypesOrWithBrokenBytesAreIgnored)
{
    const float bend = client->systemInfo.pitchBend;
    // The first two have types outside the engine's range, the last two a data byte above 127,
    // which MIDI does not allow. A bend of 0, 0 that got through would set the pitch bend to -1.
    for (KxUserEvent e : {KxMidiQueue::makeEvent(0, 199, 0xE0, 0, 0), KxMidiQueue::makeEvent(0, 207, 0xE0, 0, 0),
                          KxMidiQueue::makeEvent(0, kKxPitchBend, 0xE0, 0x80, 0),
                          KxMidiQueue::makeEvent(0, kKxController, 0xB0, 0xFF, 0)}) {
        client->processEvent(&e);
        EXPECT_EQ(client->systemInfo.pitchBend, bend);
    }
    for (const float value : client->systemInfo.controllers)
        EXPECT_EQ(value, 0.0f);
}

} // namespace
