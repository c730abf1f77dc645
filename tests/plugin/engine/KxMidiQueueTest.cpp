/*
 * Checks a queue of timed MIDI events that stores each event's time as a delta from the event
 * before it. An event is made with an offset in frames, addEvent sorts it in among those pending
 * and turns the offset into a delta, advance moves time on by one 64-frame tick, and takeDue then
 * hands out what has fallen due. The pending events lie between readIndex and endIndex, which some
 * tests read or set directly. The last tests check how raw MIDI bytes become event types and
 * records.
 */
#include "KxMidiQueue.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace
{

struct Arrival
{
    int offset;
    int note;
};

std::vector<std::pair<int, int>> pendingNotesAndDeltas(const KxMidiQueue& q)
{
    std::vector<std::pair<int, int>> out;
    for (int i = q.readIndex; i < q.endIndex; ++i)
        out.emplace_back(q.events[i].data1, q.events[i].delta);
    return out;
}

void queueNote(KxMidiQueue& q, int offset, int note)
{
    // The event goes in with its offset in the delta field; addEvent works out the real delta from
    // the events already pending.
    KxUserEvent e = KxMidiQueue::makeEvent(offset, kKxNoteOn, 0x90, static_cast<uint8_t>(note), 100);
    q.addEvent(e);
}

struct OrderCase
{
    const char* name;
    std::vector<Arrival> arrivals;
    std::vector<std::pair<int, int>> expected; // note, delta
};

TEST(KxMidiQueue, QueuesEventsInDueOrderWithDeltasFromTheEventBefore)
{
    // In the first case notes 1 and 2 wait with deltas 10 and 0. Note 3 at offset 5 goes in front
    // with delta 5, and note 1 drops from 10 to 5 so that it still falls at 10; note 2 keeps its
    // 0.
    const std::vector<OrderCase> cases = {
        {"same offsets keep arrival order", {{10, 1}, {10, 2}, {5, 3}}, {{3, 5}, {1, 5}, {2, 0}}},
        {"an earlier event goes before a pending one", {{100, 1}, {40, 2}}, {{2, 40}, {1, 60}}},
        {"in order", {{0, 1}, {7, 2}, {64, 3}}, {{1, 0}, {2, 7}, {3, 57}}},
        {"reverse order", {{30, 1}, {20, 2}, {10, 3}}, {{3, 10}, {2, 10}, {1, 10}}},
        {"into the middle", {{10, 1}, {50, 2}, {30, 3}}, {{1, 10}, {3, 20}, {2, 20}}},
        {"negative offset counts as now", {{8, 1}, {-5, 2}}, {{2, 0}, {1, 8}}},
    };
    for (const OrderCase& c : cases) {
        KxMidiQueue q;
        for (const Arrival& a : c.arrivals)
            queueNote(q, a.offset, a.note);
        EXPECT_EQ(pendingNotesAndDeltas(q), c.expected) << c.name;
    }
}

struct TickCase
{
    const char* name;
    std::vector<Arrival> arrivals;
    std::vector<std::vector<int>> dueNotesPerTick;
};

TEST(KxMidiQueue, HandsOutEachEventAtTheTickItFallsInto)
{
    // The first tick takes offsets up to and including 64. Offset 200 loses 64 in each of three
    // ticks, which leaves 8, so the fourth tick hands it out.
    const std::vector<TickCase> cases = {
        {"chain 30, 50", {{30, 1}, {80, 2}}, {{1}, {2}, {}}},
        {"a tick takes up to its own length", {{63, 1}, {64, 2}, {65, 3}}, {{1, 2}, {3}}},
        {"frame 64 alone", {{64, 1}}, {{1}}},
        {"frame 65 alone", {{65, 1}}, {{}, {1}}},
        {"frame 0", {{0, 1}}, {{1}, {}}},
        {"two in one tick, one three ticks later", {{5, 1}, {6, 2}, {200, 3}}, {{1, 2}, {}, {}, {3}}},
    };
    for (const TickCase& c : cases) {
        KxMidiQueue q;
        for (const Arrival& a : c.arrivals)
            queueNote(q, a.offset, a.note);
        for (std::size_t t = 0; t < c.dueNotesPerTick.size(); ++t) {
            q.advance();
            std::vector<int> due;
            KxUserEvent e;
            while (q.takeDue(e))
                due.push_back(e.data1);
            EXPECT_EQ(due, c.dueNotesPerTick[t]) << c.name << " tick " << t;
        }
    }
}

TEST(KxMidiQueue, AnEventPutInPlaceGoesAfterThatManyAndLeavesTheLaterOnesTheirTimes)
{
    struct Case
    {
        const char* name;
        std::vector<Arrival> arrivals;
        int position;
        int due; // at the front before it goes in
        std::vector<std::pair<int, int>> expected;
    };
    // The inserted event carries delta 0, so it falls due together with the event before it and no
    // later delta has to change. A position past the end counts as the end: behind note 1 at 10,
    // the new event is also due at 10.
    const std::vector<Case> cases = {
        {"into an empty queue", {}, 0, 0, {{9, 0}}},
        {"in front of all", {{0, 1}, {0, 2}, {30, 3}}, 0, 2, {{9, 0}, {1, 0}, {2, 0}, {3, 30}}},
        {"between two due at the front", {{0, 1}, {0, 2}, {30, 3}}, 1, 2, {{1, 0}, {9, 0}, {2, 0}, {3, 30}}},
        {"before a later one", {{0, 1}, {30, 3}}, 1, 1, {{1, 0}, {9, 0}, {3, 30}}},
        {"past the end: at the end", {{10, 1}}, 5, 0, {{1, 10}, {9, 0}}},
    };
    for (const Case& c : cases) {
        KxMidiQueue q;
        for (const Arrival& a : c.arrivals)
            queueNote(q, a.offset, a.note);
        EXPECT_EQ(q.dueAtFront(), c.due) << c.name;
        KxUserEvent e = KxMidiQueue::makeEvent(0, kKxAllNotesOff, 0, 9, 100);
        q.insertAt(c.position, e);
        EXPECT_EQ(pendingNotesAndDeltas(q), c.expected) << c.name;
    }
}

TEST(KxMidiQueue, OneTickLeavesTheSecondOfAChainAtSixteen)
{
    KxMidiQueue q;
    queueNote(q, 30, 1);
    queueNote(q, 80, 2);
    q.advance();
    // The tick's 64 frames use up the first delta of 30, and the other 34 come off the second
    // delta of 50, leaving 16.
    EXPECT_EQ(pendingNotesAndDeltas(q), (std::vector<std::pair<int, int>>{{1, 0}, {2, 16}}));
}

TEST(KxMidiQueue, EmptiedQueueStartsAgainAtSlotZero)
{
    KxMidiQueue q;
    queueNote(q, 0, 1);
    queueNote(q, 0, 2);
    q.advance();
    KxUserEvent e;
    EXPECT_TRUE(q.takeDue(e));
    EXPECT_EQ(q.readIndex, 1);
    EXPECT_TRUE(q.takeDue(e));
    // Taking the last pending event sets both indices back to 0, so an emptied queue fills from
    // the start again without a compaction.
    EXPECT_EQ(q.readIndex, 0);
    EXPECT_EQ(q.endIndex, 0);
    EXPECT_FALSE(q.takeDue(e));
}

TEST(KxMidiQueue, FreshSlotsHoldTheHeaderAndNoType)
{
    KxMidiQueue q;
    for (const KxUserEvent& e : q.events) {
        ASSERT_EQ(e.header0, 100);
        ASSERT_EQ(e.header1, 1);
        ASSERT_EQ(e.type, kKxEventNone);
        ASSERT_EQ(e.delta, 0);
    }
}

TEST(KxMidiQueue, CompactsAtTheEndAndDropsWhenMoreThan255ArePending)
{
    struct Case
    {
        const char* name;
        int readIndex;
        int endIndex;
        bool kept;
        int endAfter;
    };
    // With endIndex at 511 nothing more can be appended, so the pending events must first move to
    // the front. 255 pending move down and the new one makes endIndex 256; with 256 pending the
    // new event is dropped and the indices stay.
    const std::vector<Case> cases = {
        {"255 pending: compacted and kept", 256, 511, true, 256},
        {"256 pending: dropped", 255, 511, false, 511},
        {"below the end: no compaction", 100, 510, true, 511},
        {"all 511 pending: dropped", 0, 511, false, 511},
    };
    for (const Case& c : cases) {
        KxMidiQueue q;
        for (int i = c.readIndex; i < c.endIndex; ++i) {
            // Each pending delta is 1, so together they add up to the number of pending events.
            // The new event at 100000 is later than all of them and, with 255 pending, gets a
            // delta of 99745.
            q.events[i] = KxMidiQueue::makeEvent(1, kKxNoteOn, 0x90, static_cast<uint8_t>(i % 128), 1);
        }
        q.readIndex = c.readIndex;
        q.endIndex = c.endIndex;
        const KxUserEvent oldest = q.events[c.readIndex];
        KxUserEvent e = KxMidiQueue::makeEvent(100000, kKxController, 0xB0, 7, 99);
        q.addEvent(e);
        EXPECT_EQ(q.endIndex, c.endAfter) << c.name;
        EXPECT_EQ(q.events[q.readIndex].data1, oldest.data1) << c.name;
        EXPECT_EQ(q.events[q.endIndex - 1].type == kKxController, c.kept) << c.name;
        if (c.kept) {
            EXPECT_EQ(q.events[q.endIndex - 1].delta, 100000 - (c.endIndex - c.readIndex)) << c.name;
        }
    }
}

TEST(KxMidiQueue, MapsMidiMessagesToEngineTypes)
{
    struct Case
    {
        uint8_t status, d1, d2;
        bool mapEditing, ignorePc;
        int32_t type;
    };
    // A note on with velocity 0 counts as a note off, controller 123 is all notes off on the first
    // channel but a plain controller on the second, and a data byte above 127 gives no type. While
    // mapEditing is set, other controllers, program changes and channel pressure are held back,
    // but pitch bend and all notes off still pass.
    const std::vector<Case> cases = {
        {0x90, 60, 100, false, false, kKxNoteOn},
        {0x9F, 60, 100, false, false, kKxNoteOn},
        {0x90, 60, 0, false, false, kKxNoteOff},
        {0x95, 60, 0, false, false, kKxNoteOff},
        {0x80, 60, 64, false, false, kKxNoteOff},
        {0xB0, 123, 0, false, false, kKxAllNotesOff},
        {0xB0, 123, 0, true, false, kKxAllNotesOff},
        {0xB1, 123, 0, false, false, kKxController},
        {0xB0, 7, 100, false, false, kKxController},
        {0xB0, 7, 100, true, false, kKxEventNone},
        {0xC0, 5, 0, false, false, kKxProgramChange},
        {0xC0, 5, 0, false, true, kKxEventNone},
        {0xC0, 5, 0, true, false, kKxEventNone},
        {0xE0, 0, 64, false, false, kKxPitchBend},
        {0xE0, 0, 64, true, false, kKxPitchBend},
        {0xD0, 90, 0, false, false, kKxChannelPressure},
        {0xD0, 90, 0, true, false, kKxEventNone},
        {0xA0, 60, 10, false, false, kKxEventNone},
        {0xF8, 0, 0, false, false, kKxEventNone},
        {0xF0, 1, 2, false, false, kKxEventNone},
        {0x40, 1, 2, false, false, kKxEventNone},
        {0x90, 0x80, 100, false, false, kKxEventNone},
        {0x90, 60, 0xFF, false, false, kKxEventNone},
        {0xB0, 200, 1, false, false, kKxEventNone},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KxMidiQueue::engineType(c.status, c.d1, c.d2, c.mapEditing, c.ignorePc), c.type)
            << std::hex << int(c.status) << " " << int(c.d1) << " " << int(c.d2);
    }
}

TEST(KxMidiQueue, EventRecordCarriesChannelAndDataBytes)
{
    // The channel is the low four bits of the status byte, counted from 0, so 0xB9 gives 9.
    const KxUserEvent e = KxMidiQueue::makeEvent(17, kKxController, 0xB9, 64, 127);
    EXPECT_EQ(e.header0, 100);
    EXPECT_EQ(e.header1, 1);
    EXPECT_EQ(e.delta, 17);
    EXPECT_EQ(e.type, kKxController);
    EXPECT_EQ(e.data1, 64);
    EXPECT_EQ(e.data2, 127);
    EXPECT_EQ(e.flag, 0);
    EXPECT_EQ(e.channel, 9);
    for (uint8_t b : e.reserved)
        EXPECT_EQ(b, 0);
}

} // namespace
