// Host MIDI as a live host hands it over while a load or an edit holds the engine out: the
// host's blocks go on, the plug-in renders them silent, and every event is still taken in the
// order sent, a program change in its place among them. The program loader is a seam here: a
// change records its request and the engine stays held out while the test's load "runs",
// which ends after a set number of blocks by applying the program (a parameter write, as a
// load makes) and dropping the loader's flag.
#include "KxUniClientMidiRig.h"

#include "KxPresetSide.h"
#include "KxRelaxed.h"
#include "KxSignals.h"

#include <functional>
#include <string>
#include <vector>

namespace
{
using kxtest::Midi;
using kxtest::MidiTest;

constexpr std::uint8_t kController = 20; // linked: each event's value byte names it
constexpr int kLoadBlocks = 2;           // blocks a load keeps the engine out after the one it began in

struct Span
{
    int from = 0;
    int to = 0;
};

struct HeldEvent
{
    int frame; // of the render
    std::uint8_t status;
    std::uint8_t data1;
    std::uint8_t data2;
};

HeldEvent cc(int frame, int value)
{
    return {frame, 0xB0, kController, static_cast<std::uint8_t>(value)};
}

HeldEvent program(int frame, int number)
{
    return {frame, 0xC0, static_cast<std::uint8_t>(number), 0};
}

class MidiHoldTest : public MidiTest
{
protected:
    // Renders `frames` of silence in blocks of `block`, sending each event with the block
    // that holds its frame, holding the engine out with the edit lock over the blocks that
    // begin within `edit`, and ending each program load kLoadBlocks blocks after it began.
    void run(int block, int frames, const std::vector<HeldEvent>& events, Span edit = {},
             const std::function<void(int start)>& beforeBlock = {})
    {
        KxProgramLoader& loader = client->presetSide->loader;
        loader.startThread = [this](void (*)(void*), void*) {
            ++loadsStarted;
            return true;
        };
        int heldBlocks = 0;
        const kxtest::Signal silence(static_cast<std::size_t>(frames), 0.0f);
        kxtest::renderThrough(*client, transport, silence, silence, {block}, [&](std::size_t at) {
            const int start = static_cast<int>(at);
            if (client->programLoaderRunning.load() == 1 && ++heldBlocks > kLoadBlocks) {
                // The load applies the program and ends.
                const int loaded = client->requestedProgram.exchange(-1);
                client->setParameter(kLinked, static_cast<float>(loaded) / 127.0f);
                client->programLoaderRunning.store(0);
                heldBlocks = 0;
            }
            client->guiLockRequest.store(start >= edit.from && start < edit.to);
            if (beforeBlock)
                beforeBlock(start);
            std::vector<Midi> list;
            for (const HeldEvent& e : events)
                if (e.frame >= start && e.frame < start + block)
                    list.push_back({e.frame - start, e.status, e.data1, e.data2});
            if (!list.empty())
                send(list);
        });
        client->guiLockRequest.store(false);
    }

    int loadsStarted = 0;
};

struct OrderCase
{
    const char* name;
    std::vector<HeldEvent> events;
    Span edit;
    std::vector<int> taken; // value bytes of the controllers, program numbers of the loads
};

TEST_F(MidiHoldTest, EventsAndProgramChangesAreTakenInTheOrderSentWhileTheEngineIsHeldOut)
{
    const std::vector<OrderCase> cases = {
        {"an event, then a program change less than a tick after it, then another",
         {cc(1000, 1), program(1010, 101), cc(1020, 2)},
         {},
         {1, 101, 2}},
        {"a program change, then two events one frame apart across two blocks its load holds out",
         {program(1024, 101), cc(1535, 1), cc(1536, 2)},
         {},
         {101, 1, 2}},
        {"two events one frame apart across two blocks an edit holds out",
         {cc(1535, 1), cc(1536, 2)},
         {1024, 2100},
         {1, 2}},
        {"a program change, an event, a second program change, an event",
         {program(1024, 101), cc(1030, 1), program(1040, 102), cc(1050, 2)},
         {},
         {101, 1, 102, 2}},
        {"events around a program change within an edit's hold",
         {cc(1100, 1), program(1200, 101), cc(1300, 2)},
         {1024, 1600},
         {1, 101, 2}},
    };
    for (const int block : {512, 100, 64, 37}) {
        for (const OrderCase& c : cases) {
            freshClient();
            link(kController, kLinked);
            client->record();
            run(block, 8192, c.events, c.edit);
            EXPECT_EQ(linkedValues(), c.taken) << c.name << ", blocks of " << block;
            EXPECT_EQ(client->midiQueue.pendingCount(), 0) << c.name << ", blocks of " << block;
        }
    }
}

struct NoteCase
{
    const char* name;
    std::vector<HeldEvent> events;
    Span edit;
    int lastNote;
    bool held;
};

// Under MIDI RESTART the last key pressed picks the pattern and holds the sequence: taken in
// reverse, a note-off and the re-press of its key leave nothing held.
TEST_F(MidiHoldTest, TheLastKeyPressedAcrossHeldOutBlocksIsTheOneHeld)
{
    const std::vector<NoteCase> cases = {
        {"a program change, then two keys one frame apart across the blocks its load holds out",
         {program(44032, 0), {44543, 0x90, 61, 100}, {44544, 0x90, 60, 100}},
         {},
         60,
         true},
        {"a key released and pressed again one frame later across the blocks an edit holds out",
         {{20000, 0x90, 60, 100}, {44543, 0x80, 60, 0}, {44544, 0x90, 60, 100}},
         {44032, 45600},
         60,
         true},
        {"a key released and pressed again across the blocks a load holds out",
         {{20000, 0x90, 60, 100}, program(44032, 0), {44543, 0x80, 60, 0}, {44544, 0x90, 60, 100}},
         {},
         60,
         true},
    };
    for (const int block : {512, 100}) {
        for (const NoteCase& c : cases) {
            freshClient();
            client->setParameter(417, 1.0f); // rstMidi: the sequence follows MIDI notes
            run(block, 48000, c.events, c.edit);
            const KxSystemInfo& info = client->systemInfo;
            EXPECT_EQ(kxr::get(info.lastNote), static_cast<float>(c.lastNote)) << c.name << ", blocks of " << block;
            EXPECT_EQ(kxr::get(info.lastVelocity) > 0.0f, c.held) << c.name << ", blocks of " << block;
            EXPECT_EQ(client->midiQueue.pendingCount(), 0) << c.name << ", blocks of " << block;
        }
    }
}

// A load that ends with all notes off (the preference) asks the audio thread for it; it goes
// where the engine stopped for the load: after what was sent before, also an event still
// waiting for a tick, and before what waited meanwhile.
TEST_F(MidiHoldTest, ALoadsAllNotesOffGoesWhereTheEngineStoppedForIt)
{
    struct Case
    {
        const char* name;
        int block;
        std::vector<HeldEvent> events;
        Span edit;
        bool held; // a note is held at the end
    };
    const std::vector<Case> cases = {
        {"a note before the load", 512, {{100, 0x90, 62, 100}}, {1024, 2048}, false},
        {"a note during the load", 512, {{100, 0x90, 60, 100}, {1100, 0x90, 62, 100}}, {1024, 2048}, true},
        // Blocks of 37: the block from 1036 holds no tick, so its note still waits when the
        // engine stops at 1073.
        {"a note waiting for a tick when the load begins", 37, {{1040, 0x90, 62, 100}}, {1073, 2048}, false},
        {"a note waiting for a tick, then one during the load", 37,
         {{1040, 0x90, 60, 100}, {1100, 0x90, 62, 100}}, {1073, 2048}, true},
    };
    for (const Case& c : cases) {
        freshClient();
        client->setParameter(417, 1.0f); // rstMidi
        // The load ends with all notes off while it holds the engine.
        client->allNotesOffRequested.store(false);
        const int last = c.edit.to - c.block;
        std::vector<HeldEvent> events = c.events;
        run(c.block, 4096, events, c.edit, [&](int start) {
            if (start >= c.edit.from && start >= last && start < c.edit.to)
                client->allNotesOffRequested.store(true);
        });
        EXPECT_EQ(kxr::get(client->systemInfo.lastVelocity) > 0.0f, c.held) << c.name;
        EXPECT_FALSE(client->allNotesOffRequested.load()) << c.name;
        EXPECT_EQ(client->midiQueue.pendingCount(), 0) << c.name;
    }
}

// A program change that the engine's next tick would take first starts its load before the
// block, as an offline host expects that hands it over just before the block at its frame;
// one due later, or behind an event the tick takes first, waits for its tick.
TEST_F(MidiHoldTest, AProgramChangeWithNothingBeforeItLoadsAtOnceAndAnyOtherAtItsTick)
{
    struct Case
    {
        const char* name;
        std::vector<Midi> list; // after one tick: the next tick is the block's first frame
        bool atOnce;
    };
    const std::vector<Case> cases = {
        {"alone at the next tick", {{0, 0xC0, 6, 0}}, true},
        {"alone a frame after the next tick", {{1, 0xC0, 6, 0}}, false},
        {"behind an event at the same frame", {{0, 0xB0, kController, 1}, {0, 0xC0, 6, 0}}, false},
        {"ahead of an event at a later frame", {{0, 0xC0, 6, 0}, {1, 0xB0, kController, 1}}, true},
    };
    for (const Case& c : cases) {
        freshClient();
        link(kController, kLinked);
        client->presetSide->loader.startThread = [](void (*)(void*), void*) { return true; };
        tick();
        send(c.list);
        EXPECT_EQ(client->requestedProgram.load(), c.atOnce ? 6 : -1) << c.name;
        EXPECT_EQ(client->midiQueue.pendingCount(), static_cast<int>(c.list.size()) - (c.atOnce ? 1 : 0)) << c.name;
        client->record();
        tick();
        EXPECT_EQ(client->requestedProgram.load(), 6) << c.name << ": taken by the tick at the latest";
        EXPECT_EQ(kxr::get(client->systemInfo.programNumber), 6.0f) << c.name;
        // The controller before the change is taken with it, the one after waits for the load.
        const bool before = c.list.front().status == 0xB0;
        EXPECT_EQ(linkedValues(), before ? std::vector<int>{1} : std::vector<int>{}) << c.name;
        client->programLoaderRunning.store(0);
        tick();
        EXPECT_EQ(client->midiQueue.pendingCount(), 0) << c.name;
    }
}

} // namespace
