// Host MIDI through the plug-in object: which messages become which queued events, their
// order and frame deltas, the control tick that runs each, and the drop rule of a full queue.
#include "KxUniClientMidiRig.h"

#include <algorithm>
#include <string>
#include <vector>

namespace
{
using kxtest::Midi;
using kxtest::MidiTest;

using Pending = std::vector<std::pair<int, int>>; // value byte, delta

// Controller 20 with the value byte as the event's name: its link shows when it ran.
Midi cc(int offset, int value)
{
    return {offset, 0xB0, 20, static_cast<std::uint8_t>(value)};
}

// Lists and pendingAfterList go together index by index; ranAtTick may be longer, and its extra
// entries are ticks that run with no new list.
struct QueueCase
{
    const char* name;
    std::vector<std::vector<Midi>> lists;   // list k arrives before block k
    std::vector<Pending> pendingAfterList;  // the queue right after list k
    std::vector<std::vector<int>> ranAtTick; // tick k: events run, in order
};

TEST_F(MidiTest, QueueOrdersHostEventsByFrameAndRunsEachAtItsTick)
{
    // A delta counts from the event before it, and the first one from the last tick: offsets 5,
    // 10, 10 become 5, 5, 0. Tick k runs what is due up to and including frame 64 * (k + 1). After
    // one tick an event at 100 is 36 frames away, so a new one at 10 goes before it and leaves it
    // a delta of 26.
    const std::vector<QueueCase> cases = {
        {"arrival out of order, equal offsets keep their order",
         {{cc(10, 1), cc(10, 2), cc(5, 3)}},
         {{{3, 5}, {1, 5}, {2, 0}}},
         {{3, 1, 2}, {}}},
        {"an earlier event goes before a pending one",
         {{cc(100, 1), cc(40, 2)}},
         {{{2, 40}, {1, 60}}},
         {{2}, {1}}},
        {"a chain of 30 and 80 frames",
         {{cc(30, 1), cc(80, 2)}},
         {{{1, 30}, {2, 50}}},
         {{1}, {2}}},
        {"100, 110 and 140 frames ahead",
         {{cc(100, 1), cc(110, 2), cc(140, 3)}},
         {{{1, 100}, {2, 10}, {3, 30}}},
         {{}, {1, 2}, {3}}},
        {"frame 64 still runs at the first tick, 65 at the second",
         {{cc(65, 2), cc(64, 1)}},
         {{{1, 64}, {2, 1}}},
         {{1}, {2}}},
        {"a later list inserts before an event still waiting",
         {{cc(100, 1)}, {cc(10, 2)}},
         {{{1, 100}}, {{2, 10}, {1, 26}}},
         {{}, {2, 1}}},
        {"a later list appends after one due at the same frame",
         {{cc(70, 1)}, {cc(6, 2)}},
         {{{1, 70}}, {{1, 6}, {2, 0}}},
         {{}, {1, 2}}},
    };
    for (const QueueCase& c : cases) {
        freshClient();
        link(20, kLinked);
        client->record();
        for (std::size_t k = 0; k < c.ranAtTick.size(); ++k) {
            if (k < c.lists.size()) {
                send(c.lists[k]);
                EXPECT_EQ(pending(), c.pendingAfterList[k]) << c.name << ", list " << k;
            }
            // Read and thrown away, so that the read after the tick holds that tick's events
            // alone.
            linkedValues();
            tick();
            EXPECT_EQ(linkedValues(), c.ranAtTick[k]) << c.name << ", tick " << k;
        }
        // A queue that has run empty starts again at its first slot, which keeps the free room at
        // its end.
        EXPECT_EQ(client->midiQueue.readIndex, 0) << c.name;
        EXPECT_EQ(client->midiQueue.endIndex, 0) << c.name;
    }
}

TEST_F(MidiTest, FullQueueDropsNewEventsUntilAtMost255ArePending)
{
    // After three ticks the events up to frame 192 have run and 318 are pending, still too many to
    // make room; after four, those up to frame 256 have run and 254 are left, so the extra event
    // is kept.
    struct Case
    {
        int ticksFirst; // ticks run before the extra event arrives
        bool kept;
    };
    // 511 events at frames 0..510 fill the slots; each tick runs the next 64 of them.
    for (const Case& c : std::vector<Case>{{0, false}, {1, false}, {3, false}, {4, true}, {8, true}}) {
        freshClient();
        std::vector<Midi> full;
        // The note number wraps at 128 to stay a valid data byte, and the velocity is 1 because 0
        // would turn the message into a note-off.
        for (int i = 0; i < 511; ++i)
            full.push_back({i, 0x90, static_cast<std::uint8_t>(i % 128), 1});
        send(full);
        // Every slot up to the end must be taken, or the extra event would simply find a free one
        // and the drop rule would go untested.
        ASSERT_EQ(client->midiQueue.endIndex, 511);
        for (int t = 0; t < c.ticksFirst; ++t)
            tick();
        const int pendingBefore = client->midiQueue.pendingCount();
        // Channel pressure occurs nowhere else in this queue, so the type of the last event tells
        // whether this one got in.
        send({{600, 0xD0, 99, 0}});
        const KxMidiQueue& q = client->midiQueue;
        EXPECT_EQ(q.pendingCount(), pendingBefore + (c.kept ? 1 : 0)) << c.ticksFirst;
        // The check of endIndex comes first, since an emptied queue has it at 0 and the index
        // would be -1.
        EXPECT_EQ(q.endIndex > 0 && q.events[q.endIndex - 1].type == kKxChannelPressure, c.kept) << c.ticksFirst;
        if (c.kept) {
            EXPECT_EQ(q.readIndex, 0) << "compacted to the front";
            // Frame 600, counted from the last tick and from the event before it (frame 510).
            EXPECT_EQ(q.events[q.endIndex - 1].delta, 600 - std::max(0, 510 - 64 * c.ticksFirst)) << c.ticksFirst;
        }
    }
}

// Channel is the low half of the status byte and counts from 0, while the case names count from 1.
struct TypeCase
{
    const char* name;
    Midi message;
    int type; // -1: never queued
    int channel;
};

TEST_F(MidiTest, MidiMessagesBecomeEngineEventsOrAreDropped)
{
    // Velocity 0 makes a note-on a note-off, and controller 123 means all notes off on the first
    // channel only; elsewhere it stays a controller. The program change is alone and due at the
    // next tick, so it starts its load at once and leaves nothing pending.
    const std::vector<TypeCase> plain = {
        {"note on", {0, 0x90, 60, 100}, kKxNoteOn, 0},
        {"note on velocity 0 on channel 4", {0, 0x93, 60, 0}, kKxNoteOff, 3},
        {"note off", {0, 0x85, 60, 64}, kKxNoteOff, 5},
        {"controller 123 on channel 1", {0, 0xB0, 123, 0}, kKxAllNotesOff, 0},
        {"controller 123 on channel 2", {0, 0xB1, 123, 0}, kKxController, 1},
        {"controller", {0, 0xBF, 7, 99}, kKxController, 15},
        {"pitch bend", {0, 0xE2, 0, 64}, kKxPitchBend, 2},
        {"channel pressure", {0, 0xD0, 50, 0}, kKxChannelPressure, 0},
        {"polyphonic pressure", {0, 0xA0, 60, 10}, -1, 0},
        {"clock", {0, 0xF8, 0, 0}, -1, 0},
        {"program change", {0, 0xC0, 5, 0}, -1, 0},
        {"data byte above 127", {0, 0x90, 0x80, 1}, -1, 0},
        {"velocity byte above 127", {0, 0x90, 60, 0xFF}, -1, 0},
    };
    for (const TypeCase& c : plain) {
        // A new queue for each message, so the count of 0 or 1 speaks for this message alone.
        client->midiQueue = KxMidiQueue();
        send({c.message});
        const KxMidiQueue& q = client->midiQueue;
        ASSERT_EQ(q.pendingCount(), c.type < 0 ? 0 : 1) << c.name;
        if (c.type < 0)
            continue;
        const KxUserEvent& e = q.events[q.readIndex];
        EXPECT_EQ(e.type, c.type) << c.name;
        EXPECT_EQ(e.channel, c.channel) << c.name;
        EXPECT_EQ(e.data1, c.message.data1) << c.name;
        EXPECT_EQ(e.data2, c.message.data2) << c.name;
        EXPECT_EQ(e.header0, 100) << c.name;
        EXPECT_EQ(e.header1, 1) << c.name;
    }

    // While links are edited, controllers and pressure stay away; notes still come.
    client->midiMapEditing.store(true);
    // Controller 123 still gets in on the first channel, because it counts as all notes off and
    // not as a controller.
    const std::vector<TypeCase> editing = {
        {"controller", {0, 0xB0, 7, 99}, -1, 0},
        {"pressure", {0, 0xD0, 50, 0}, -1, 0},
        {"all notes off", {0, 0xB0, 123, 0}, kKxAllNotesOff, 0},
        {"note", {0, 0x90, 60, 100}, kKxNoteOn, 0},
    };
    for (const TypeCase& c : editing) {
        client->midiQueue = KxMidiQueue();
        send({c.message});
        EXPECT_EQ(client->midiQueue.pendingCount(), c.type < 0 ? 0 : 1) << "editing: " << c.name;
    }
    // Cleared by hand because the same client goes on to the export check, where this flag would
    // keep the controller out by itself.
    client->midiMapEditing.store(false);

    // While an export renders, nothing comes in.
    client->exportRunning.store(true);
    client->midiQueue = KxMidiQueue();
    // A note and a controller, both of which would be queued at any other time.
    send({{0, 0x90, 60, 100}, {0, 0xB0, 1, 1}});
    EXPECT_EQ(client->midiQueue.pendingCount(), 0);
    client->exportRunning.store(false);
}

TEST_F(MidiTest, QueuedMidiWakesTheSleepingAudioPath)
{
    // Both are set by hand to values that a wake-up must change. The clock message is dropped and
    // so must leave the path asleep; the pitch bend is queued, which wakes it and restarts the
    // silence count.
    client->asleep = true;
    client->silenceCounter = 1000;
    send({{0, 0xF8, 0, 0}});
    EXPECT_TRUE(client->asleep);
    send({{3, 0xE0, 0, 64}});
    EXPECT_FALSE(client->asleep);
    EXPECT_EQ(client->silenceCounter, 0);
}

TEST_F(MidiTest, OwnNotesAreQueuedLikeHostMidi)
{
    struct Case
    {
        int status;
        char note;
        char velocity;
        int mode;
        int type; // -1: nothing queued
        int delta;
    };
    // In these cases the mode decides the delta: 1 puts the note one frame on, 0 at the current
    // frame. The byte 0xC8 is 200, above the highest note 127, and is dropped whether char is
    // signed or not.
    const std::vector<Case> cases = {
        {0x90, 60, 100, 1, kKxNoteOn, 1},
        {0x90, 60, 100, 0, kKxNoteOn, 0},
        {0x80, 61, 0, 0, kKxNoteOff, 0},
        {0xB0, 7, 100, 0, -1, 0},                         // other status bytes become 0: dropped
        {0x90, static_cast<char>(0xC8), 100, 0, -1, 0},   // no note
    };
    for (const Case& c : cases) {
        client->midiQueue = KxMidiQueue();
        client->sendmiditovst(c.status, 0, c.note, c.velocity, c.mode);
        const KxMidiQueue& q = client->midiQueue;
        // The note is cast to int so that a failure prints its number and not a character.
        ASSERT_EQ(q.pendingCount(), c.type < 0 ? 0 : 1) << c.status << " " << int(c.note);
        if (c.type < 0)
            continue;
        // Slot 0 is the right one to read, as the queue was new before this single event.
        EXPECT_EQ(q.events[0].type, c.type);
        EXPECT_EQ(q.events[0].delta, c.delta);
        EXPECT_EQ(q.events[0].data1, c.note);
    }
}

} // namespace
