// The Standard MIDI File writer, byte for byte and read back by a reader of our own.
#include "KxMidiFile.h"
#include "KxSmfReader.h"
#include "KxTestHome.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Status bytes from 0x80 up do not fit a signed char, so code that reads them back has to go
// through an unsigned byte.
VstMidiEvent midi(int status, int a, int b)
{
    VstMidiEvent e{};
    e.type = kVstMidiType;
    e.byteSize = sizeof(VstMidiEvent);
    e.deltaFrames = 1234; // the writer keeps its own time
    e.midiData[0] = static_cast<char>(status);
    e.midiData[1] = static_cast<char>(a);
    e.midiData[2] = static_cast<char>(b);
    return e;
}

class MidiFileTest : public kxtest::TempHomeTest {
protected:
    // Each call overwrites the same file in the temporary home, so a test may write in a loop and
    // still get only the latest bytes.
    std::string write(KxMidiFile& file)
    {
        const std::string path = homeFile("take.mid");
        EXPECT_EQ(file.writeFile(path.c_str()), 1);
        return kxtest::readFile(path);
    }
    // A parse error is recorded but does not stop the test, which is why most callers check the
    // counts before they index.
    kxtest::SmfFile parse(const std::string& bytes)
    {
        kxtest::SmfFile smf;
        std::string error;
        EXPECT_TRUE(kxtest::readSmf(bytes, smf, &error)) << error;
        return smf;
    }
};

TEST_F(MidiFileTest, AFileWithoutEventsHoldsOneTrackOfTempoSignatureAndEnd)
{
    KxMidiFile file(120, 16.0, 480);
    const std::string bytes = write(file);
    // The track length 19 is 7 bytes of tempo, 8 of signature and 4 of end mark. The tempo 07 A1
    // 20 is 60000000 / 120 = 500000 microseconds a beat, and 01 E0 is the division 480.
    const Bytes expected = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0, 'M', 'T', 'r', 'k', 0, 0, 0, 19,
                            0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x00, 0xFF, 0x58, 0x04, 0x04, 0x02, 0x18, 0x08,
                            0x00, 0xFF, 0x2F, 0x00};
    EXPECT_EQ(Bytes(bytes.begin(), bytes.end()), expected);
    EXPECT_EQ(file.getPath(), homeFile("take.mid"));
}

// At 480 ticks a beat one step is two ticks, so 2.5 beats are 600 steps and 1200 ticks. Negative
// beats and NaN land on tick 0.
TEST_F(MidiFileTest, BeatsAreQuantisedToA240thAndTurnedIntoTicks)
{
    struct Case {
        double beat;
        std::uint32_t tick;
    };
    const Case cases[] = {
        {1.002, 480},  // 240.48 steps round to 240
        {1.0021, 482}, // 240.504 steps round to 241: 241/240 beat
        {0.0, 0},
        {-3.0, 0},
        {std::numeric_limits<double>::quiet_NaN(), 0},
        {2.5, 1200},
    };
    for (const auto& c : cases) {
        KxMidiFile file(120, 16.0, 480);
        auto on = midi(0x90, 60, 100);
        file.addEvent(&on, c.beat);
        const auto smf = parse(write(file));
        ASSERT_EQ(smf.tracks.size(), 1u);
        // Tempo, signature, the note and the end mark: events of the test's own start at index 2.
        ASSERT_EQ(smf.tracks[0].size(), 4u) << c.beat;
        EXPECT_EQ(smf.tracks[0][2].tick, c.tick) << c.beat;
        EXPECT_EQ(smf.tracks[0][2].bytes, (Bytes{0x90, 60, 100}));
    }
}

TEST_F(MidiFileTest, EachChannelGetsItsTrackAndTheReaderFindsEveryEvent)
{
    KxMidiFile file(90, 8.0, 96);
    auto on = midi(0x93, 64, 90);
    auto bend = midi(0xE3, 0x00, 0x40);
    auto program = midi(0xC9, 5, 0);
    auto pressure = midi(0xD9, 33, 0);
    auto clock = midi(0xF8, 0, 0);
    auto off = midi(0x83, 64, 0);
    // The call also returns true for events that are dropped or ignored, so the result does not
    // tell whether anything was stored.
    EXPECT_TRUE(file.addEvent(&on, 0.5));
    EXPECT_TRUE(file.addEvent(&bend, 1.0));
    EXPECT_TRUE(file.addEvent(&program, 0.0));
    EXPECT_TRUE(file.addEvent(&pressure, 200.0)); // past the length: dropped
    EXPECT_TRUE(file.addEvent(&clock, 1.0));      // system: ignored
    EXPECT_TRUE(file.addEvent(&off, 9.0));        // past the length, yet a note-off
    EXPECT_EQ(file.getNumTracks(), 2);
    const std::string bytes = write(file);
    const auto smf = parse(bytes);
    EXPECT_EQ(smf.format, 1);
    EXPECT_EQ(smf.division, 96);
    ASSERT_EQ(smf.tracks.size(), 2u);
    // Channel 3 first, then channel 9; 60000000 / 90 = 666666 = 0A 2C 2A (the reader drops the length).
    EXPECT_EQ(smf.tracks[0][0].bytes, (Bytes{0xFF, 0x51, 0x0A, 0x2C, 0x2A}));
    ASSERT_EQ(smf.tracks[0].size(), 6u);
    // Half a beat at 96 ticks a beat.
    EXPECT_EQ(smf.tracks[0][2].tick, 48u);
    EXPECT_EQ(smf.tracks[0][2].bytes, (Bytes{0x93, 64, 90}));
    EXPECT_EQ(smf.tracks[0][3].tick, 96u);
    EXPECT_EQ(smf.tracks[0][3].bytes, (Bytes{0xE3, 0x00, 0x40}));
    // The note-off keeps its own time, 9 x 96 = 864, and is not pulled back to the length of 8
    // beats.
    EXPECT_EQ(smf.tracks[0][4].tick, 864u);
    EXPECT_EQ(smf.tracks[0][4].bytes, (Bytes{0x83, 64, 0}));
    // Two leading events, the program change and the end mark: the dropped pressure left nothing
    // behind.
    ASSERT_EQ(smf.tracks[1].size(), 4u);
    // A program change has a single data byte, so the third byte of the event must not reach the
    // file.
    EXPECT_EQ(smf.tracks[1][2].bytes, (Bytes{0xC9, 5}));
}

// The file stores the distance from one event to the next, which cannot be negative, so events
// must be sorted before writing, and the sort has to be stable.
TEST_F(MidiFileTest, EventsAddedOutOfOrderAreWrittenInTimeOrder)
{
    KxMidiFile file(120, 16.0, 480);
    auto a = midi(0x90, 60, 100);
    auto b = midi(0x90, 62, 100);
    auto c = midi(0x90, 64, 100);
    file.addEvent(&a, 2.0);
    file.addEvent(&b, 1.0);
    file.addEvent(&c, 2.0);
    const auto smf = parse(write(file));
    ASSERT_EQ(smf.tracks[0].size(), 6u);
    EXPECT_EQ(smf.tracks[0][2].bytes[1], 62);
    EXPECT_EQ(smf.tracks[0][3].bytes[1], 60); // equal times keep the order they came in
    EXPECT_EQ(smf.tracks[0][4].bytes[1], 64);
    EXPECT_EQ(smf.tracks[0][4].tick, 960u);
}

TEST_F(MidiFileTest, FinishNoteOnEndsEveryHangingNoteEvenAtTheLength)
{
    KxMidiFile file(120, 8.0, 480);
    auto first = midi(0x92, 60, 100);
    auto second = midi(0x92, 67, 100);
    auto ended = midi(0x92, 72, 100);
    auto endedByZero = midi(0x92, 72, 0);
    file.addEvent(&first, 0.0);
    file.addEvent(&second, 1.0);
    file.addEvent(&ended, 2.0);
    file.addEvent(&endedByZero, 3.0);
    file.finishNoteOn(8.0);
    const auto smf = parse(write(file));
    const auto& track = smf.tracks[0];
    // Tempo, signature, the four events added, two note-offs made by finishNoteOn and the end
    // mark. Note 72 gets none, because a note-on of velocity 0 already ended it.
    ASSERT_EQ(track.size(), 9u);
    EXPECT_EQ(track[6].bytes, (Bytes{0x82, 60, 0}));
    EXPECT_EQ(track[7].bytes, (Bytes{0x82, 67, 0}));
    // 8 x 480 = 3840, exactly the length: note-offs at the limit are kept. They follow the order
    // of their note-ons and stay on channel 2.
    EXPECT_EQ(track[6].tick, 3840u);
}

TEST_F(MidiFileTest, VariableLengthQuantitiesAndFailuresAreExact)
{
    struct Case {
        int value;
        Bytes bytes;
    };
    const Case cases[] = {
        {0, {0x00}}, {127, {0x7F}}, {128, {0x81, 0x00}}, {8192, {0xC0, 0x00}}, {0x0FFFFFFF, {0xFF, 0xFF, 0xFF, 0x7F}},
    };
    // Whole beats are not changed by rounding to 1/240, so the distance is exactly the value under
    // test. The huge length keeps even beat 268435455 inside the file.
    for (const auto& c : cases) {
        // At one tick a beat, an event at beat n lies n ticks after one at 0.
        KxMidiFile file(120, 1e12, 1);
        auto on = midi(0x90, 60, 100);
        file.addEvent(&on, 0.0);
        file.addEvent(&on, static_cast<double>(c.value));
        const std::string bytes = write(file);
        // Header, track header, tempo and signature, then the first event's delta and bytes.
        const std::size_t at = 14 + 8 + 15 + 1 + 3;
        // The second event's delta starts at byte 41. For 128 it is 81 00: seven bits a byte, the
        // high bit set on all but the last.
        ASSERT_GE(bytes.size(), at + c.bytes.size());
        EXPECT_EQ(Bytes(bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(at + c.bytes.size())),
                  c.bytes)
            << c.value;
    }
    KxMidiFile file(120, 4.0, 480);
    EXPECT_EQ(file.writeFile(homeFile("no/such/folder/x.mid").c_str()), 0);
    // The parts of the writer can be called on their own, and they report 0 when no file is open.
    EXPECT_EQ(file.writeFileHeader(), 0); // no file open
    EXPECT_EQ(file.writeVarBit(5), 0);
    KxMidiFile noTempo(0, 4.0, 480);
    // A tempo of 0 has no length of a beat, since 60000000 would be divided by it. Writing fails
    // and leaves no file behind.
    EXPECT_EQ(noTempo.writeFile(homeFile("tempo0.mid").c_str()), 0);
    EXPECT_FALSE(kxtest::fileExists(homeFile("tempo0.mid")));
    // Nothing is checked afterwards; the call only has to return.
    file.doDrag();
}

} // namespace
