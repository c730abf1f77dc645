/*
 * Tests the fixed-size buffer that carries MIDI events between the AAX host and the plug-in.
 * Packets from the host replace the list on each successful take, with its length in
 * events->numEvents, whereas events from the plug-in are appended to the same records under the
 * separate counter count. Both stop at 256 records, and neither may disturb the fixed pointers.
 */
#include "KxAAXEventBuffer.h"
#include "KxAllocGuard.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The fourth byte is 0x7F on purpose: it must not reach the record, where the tests expect 0.
AAX_CMidiPacket packet(std::uint32_t at, unsigned char a, unsigned char b, unsigned char c, std::uint32_t length = 3) {
    return AAX_CMidiPacket{at, length, {a, b, c, 0x7F}, false};
}

// Starts from zeros, so the fields not set here have a known value.
VstMidiEvent midiEvent(VstInt32 at, char a, char b, char c) {
    VstMidiEvent event{};
    event.type = kVstMidiType;
    event.byteSize = sizeof(VstMidiEvent);
    event.deltaFrames = at;
    event.midiData[0] = a;
    event.midiData[1] = b;
    event.midiData[2] = c;
    return event;
}

} // namespace

TEST(KxAAXEventBuffer, HoldsTwoHundredFiftySixRealTimeMidiRecordsBehindFixedPointers) {
    KxAAXEventBuffer buffer;
    ASSERT_NE(buffer.events, nullptr);
    EXPECT_EQ(buffer.capacity, 256u);
    EXPECT_EQ(buffer.count, 0u);
    EXPECT_EQ(buffer.events->numEvents, 0);
    VstEvent* const* slots = buffer.events->events;
    // Every slot must point at its own record from the start, because later calls fill the records
    // and do not set up pointers again.
    for (std::uint32_t k = 0; k < 256; ++k) {
        EXPECT_EQ(slots[k], reinterpret_cast<VstEvent*>(&buffer.records[k]));
        EXPECT_EQ(buffer.records[k].type, kVstMidiType);
        EXPECT_EQ(buffer.records[k].byteSize, 32);
        EXPECT_EQ(buffer.records[k].flags, kVstMidiEventIsRealtime);
        EXPECT_EQ(buffer.records[k].deltaFrames, 0);
    }
    // The records follow the header with its 257 pointer slots.
    EXPECT_EQ(reinterpret_cast<unsigned char*>(buffer.records) - reinterpret_cast<unsigned char*>(buffer.events),
              static_cast<std::ptrdiff_t>(sizeof(VstEvents) + 255 * sizeof(VstEvent*)));
}

TEST(KxAAXEventBuffer, TheFirst256PacketsOfACallArriveInHostOrderAndTheNextCallStartsAgain) {
    KxAAXEventBuffer buffer;
    std::vector<AAX_CMidiPacket> packets;
    // 300 packets are 44 more than fit. The time stamps count up, so record 255 shows that the
    // first ones were kept and not the last.
    for (std::uint32_t i = 0; i < 300; ++i) {
        packets.push_back(packet(i, 0x90, static_cast<unsigned char>(i % 128), 1));
    }
    AAX_CMidiStream stream{300, packets.data()};
    ASSERT_TRUE(buffer.takePackets(&stream));
    EXPECT_EQ(buffer.events->numEvents, 256);
    // Taking packets moves only numEvents; count belongs to appendMidi.
    EXPECT_EQ(buffer.count, 0u);
    EXPECT_EQ(buffer.records[255].deltaFrames, 255);
    EXPECT_EQ(buffer.records[255].midiData[1], static_cast<char>(255 % 128));
    // The second call has to begin at record 0 again, not behind the 256 before it.
    AAX_CMidiPacket two[] = {packet(7, 0xC0, 5, 0x33, 2), packet(5000, 0x80, 60, 0)};
    AAX_CMidiStream next{2, two};
    ASSERT_TRUE(buffer.takePackets(&next));
    EXPECT_EQ(buffer.events->numEvents, 2);
    // A two-byte program change still brings its third byte along.
    EXPECT_EQ(buffer.records[0].deltaFrames, 7);
    // The cast matters where char is signed: the stored byte is then negative and would not equal
    // the plain 0xC0.
    EXPECT_EQ(buffer.records[0].midiData[0], static_cast<char>(0xC0));
    EXPECT_EQ(buffer.records[0].midiData[1], 5);
    EXPECT_EQ(buffer.records[0].midiData[2], 0x33);
    EXPECT_EQ(buffer.records[0].midiData[3], 0);
    EXPECT_EQ(buffer.records[1].deltaFrames, 5000); // not clamped to the block
}

TEST(KxAAXEventBuffer, AMissingOrEmptyStreamLeavesTheListAsItWas) {
    KxAAXEventBuffer buffer;
    AAX_CMidiPacket one[] = {packet(3, 0x90, 60, 100)};
    AAX_CMidiStream stream{1, one};
    // Puts one event in the list, so that the refused calls below have something they could
    // wrongly clear.
    buffer.takePackets(&stream);
    AAX_CMidiStream empty{0, one};
    // Claims four packets without an array: the count alone must not be trusted.
    AAX_CMidiStream noPackets{4, nullptr};
    EXPECT_FALSE(buffer.takePackets(nullptr));
    EXPECT_FALSE(buffer.takePackets(&empty));
    EXPECT_FALSE(buffer.takePackets(&noPackets));
    EXPECT_EQ(buffer.events->numEvents, 1);
}

TEST(KxAAXEventBuffer, MidiOutIsAppendedUntilFullAndNeverSentOn) {
    KxAAXEventBuffer buffer;
    std::atomic<bool> busy{false};
    VstMidiEvent notes[3] = {midiEvent(1, char(0x90), 60, 100), midiEvent(2, char(0x80), 60, 0),
                             midiEvent(3, char(0xB0), 7, 99)};
    // An event that is not MIDI. It must be skipped without leaving a gap, so the second note
    // lands in record 1.
    VstEvent other{};
    other.type = 6;
    // VstEvents declares two pointer slots itself; the two behind it make room for four events.
    struct {
        VstEvents header;
        VstEvent* more[2];
    } list{};
    list.header.numEvents = 4;
    VstEvent** slots = list.header.events;
    slots[0] = reinterpret_cast<VstEvent*>(&notes[0]);
    slots[1] = &other;
    slots[2] = reinterpret_cast<VstEvent*>(&notes[1]);
    slots[3] = reinterpret_cast<VstEvent*>(&notes[2]);
    EXPECT_TRUE(buffer.appendMidi(&list.header, busy));
    // The flag is down again once the call returns.
    EXPECT_FALSE(busy.load());
    EXPECT_EQ(buffer.count, 3u);
    EXPECT_EQ(buffer.records[1].deltaFrames, 2);
    EXPECT_EQ(buffer.records[2].midiData[2], 99);
    // Each call brings three notes: 3 + 84 x 3 = 255, so the next call finds room for one only,
    // and the rest of the calls add nothing.
    for (int i = 0; i < 100; ++i) {
        buffer.appendMidi(&list.header, busy);
    }
    EXPECT_EQ(buffer.count, 256u);
    // A list with no MIDI event in it is answered with false, and so is a missing list.
    list.header.numEvents = 1;
    slots[0] = &other;
    EXPECT_FALSE(buffer.appendMidi(&list.header, busy));
    EXPECT_FALSE(buffer.appendMidi(nullptr, busy));
}

TEST(KxAAXEventBuffer, TakingPacketsDoesNotAllocate) {
    KxAAXEventBuffer buffer;
    // Built before the guard, so its own allocation is not counted. With 300 packets the full
    // buffer is covered too.
    std::vector<AAX_CMidiPacket> packets(300, packet(0, 0x90, 60, 100));
    AAX_CMidiStream stream{300, packets.data()};
    kxtest::AllocationGuard guard;
    buffer.takePackets(&stream);
    EXPECT_EQ(guard.count(), 0u);
}
