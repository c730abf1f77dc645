/*
 * Checks the scripted transport and the saved-state container of the AAX host without loading a
 * plug-in. The transport tests set public fields, then read them back through the query calls or
 * move the position with Advance. The state tests run Encode and Decode against each other, first
 * on a valid state and then on damaged bytes. Every test builds its own objects, so none depends
 * on another having run.
 */
#include "host/AAXHostState.h"
#include "host/AAXHostTransport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

TEST(AAXHostTransport, AnswersTheScriptAndLeavesOutputsOfFailingQueriesAlone) {
    AAXHostTransport transport;
    transport.tempo = 133.0;
    transport.numerator = 7;
    transport.denominator = 8;
    // The position is set in quarters but queried in ticks: at 960000 ticks per quarter, 2.5
    // quarters must read back as 2400000.
    transport.SetPositionInQuarters(2.5);
    transport.playing = true;
    transport.looping = true;
    transport.loopStart = 960000;
    transport.loopEnd = 3840000;
    double bpm = 0.0;
    bool playing = false;
    bool looping = false;
    std::int32_t num = 0, den = 0;
    std::int64_t ticks = 0, start = 0, end = 0;
    std::uint32_t perQuarter = 0;
    EXPECT_EQ(transport.GetCurrentTempo(&bpm), AAX_SUCCESS);
    EXPECT_EQ(transport.IsTransportPlaying(&playing), AAX_SUCCESS);
    EXPECT_EQ(transport.GetCurrentMeter(&num, &den), AAX_SUCCESS);
    EXPECT_EQ(transport.GetCurrentTickPosition(&ticks), AAX_SUCCESS);
    EXPECT_EQ(transport.GetTicksPerQuarter(&perQuarter), AAX_SUCCESS);
    EXPECT_EQ(transport.GetCurrentLoopPosition(&looping, &start, &end), AAX_SUCCESS);
    EXPECT_EQ(bpm, 133.0);
    EXPECT_TRUE(playing);
    EXPECT_EQ(num, 7);
    EXPECT_EQ(den, 8);
    EXPECT_EQ(ticks, 2400000);
    EXPECT_EQ(perQuarter, 960000u);
    EXPECT_TRUE(looping);
    EXPECT_EQ(start, 960000);
    EXPECT_EQ(end, 3840000);

    // Each query has its own bit in the mask, so all six are made to fail together here while the
    // scripted values stay set.
    transport.failing = AAXHostTransport::kTempo | AAXHostTransport::kPlaying | AAXHostTransport::kMeter |
                        AAXHostTransport::kTickPosition | AAXHostTransport::kTicksPerQuarterQuery |
                        AAXHostTransport::kLoop;
    // The outputs are reset to values that differ from the script's answers (-1 against 133, 5
    // against 960000), so a failing query that still wrote its result would show up below.
    bpm = -1.0;
    playing = false;
    num = den = -1;
    ticks = start = end = -1;
    perQuarter = 5;
    looping = false;
    EXPECT_NE(transport.GetCurrentTempo(&bpm), AAX_SUCCESS);
    EXPECT_NE(transport.IsTransportPlaying(&playing), AAX_SUCCESS);
    EXPECT_NE(transport.GetCurrentMeter(&num, &den), AAX_SUCCESS);
    EXPECT_NE(transport.GetCurrentTickPosition(&ticks), AAX_SUCCESS);
    EXPECT_NE(transport.GetTicksPerQuarter(&perQuarter), AAX_SUCCESS);
    EXPECT_NE(transport.GetCurrentLoopPosition(&looping, &start, &end), AAX_SUCCESS);
    EXPECT_EQ(bpm, -1.0);
    EXPECT_FALSE(playing);
    EXPECT_EQ(num, -1);
    EXPECT_EQ(ticks, -1);
    EXPECT_EQ(perQuarter, 5u);
    EXPECT_EQ(end, -1);
}

TEST(AAXHostTransport, PlayingMovesThePositionByTheBlockAtTheTempoAndWrapsInTheLoop) {
    struct Case {
        double tempo;
        double rate;
        int frames;
        bool playing;
        bool looping;
        double expectedQuarters;
    };
    // Expected position is start + frames / rate * tempo / 60. At 90 beats per minute, 44100
    // frames at 44100 Hz last one second and add 1.5 quarters.
    const Case cases[] = {
        {120.0, 48000.0, 24000, true, false, 1.0 + 1.0},   // half a second at 2 beats per second
        {90.0, 44100.0, 44100, true, false, 1.0 + 1.5},
        {120.0, 48000.0, 24000, false, false, 1.0},        // stopped
        {120.0, 48000.0, 192000, true, true, 3.0}, // 1 + 8 quarters in a 1..4 loop: 9 -> 3
        {0.0, 48000.0, 24000, true, false, 1.0},           // no tempo, no movement
    };
    for (const Case& c : cases) {
        // A fresh transport for each row keeps the position and loop flag of the previous one from
        // carrying over.
        AAXHostTransport transport;
        transport.tempo = c.tempo;
        transport.playing = c.playing;
        transport.looping = c.looping;
        transport.loopStart = 960000;
        // The loop runs from quarter 1 to quarter 4, three quarters long. The looping row
        // overshoots to 9, which is 8 past the start; 8 modulo 3 leaves 2, so it lands on 3 after
        // wrapping more than once.
        transport.loopEnd = 4 * 960000;
        transport.SetPositionInQuarters(1.0);
        transport.Advance(c.frames, c.rate);
        EXPECT_NEAR(transport.PositionInQuarters(), c.expectedQuarters, 1e-9) << c.tempo << " " << c.frames;
    }
}

TEST(AAXHostState, EncodesAndDecodesEveryChunk) {
    AAXHostState state;
    state.effectID = "com.example.aax.FakeGain";
    state.chunks.push_back({AAX_FourCC('k', 'x', 'z', 'e'), {1, 2, 3}});
    // A chunk without data must survive too: it still takes its 8 header bytes.
    state.chunks.push_back({AAX_FourCC('e', 'l', 'c', 'k'), {}});
    const std::vector<unsigned char> bytes = state.Encode();
    // The layout is pinned by its size: 12 bytes before the effect ID, the ID's 24 characters, a
    // 4-byte chunk count, then 8 header bytes plus the data for each chunk, 59 in all.
    ASSERT_EQ(bytes.size(), 4u + 4u + 4u + state.effectID.size() + 4u + (8u + 3u) + 8u);
    EXPECT_EQ(std::memcmp(bytes.data(), "AXHS", 4), 0);
    AAXHostState decoded;
    std::string error;
    ASSERT_TRUE(AAXHostState::Decode(bytes.data(), bytes.size(), decoded, &error)) << error;
    EXPECT_EQ(decoded.effectID, state.effectID);
    // ASSERT rather than EXPECT, because the lines below index into the chunks.
    ASSERT_EQ(decoded.chunks.size(), 2u);
    EXPECT_EQ(decoded.chunks[0].id, AAX_FourCC('k', 'x', 'z', 'e'));
    EXPECT_EQ(decoded.chunks[0].data, (std::vector<unsigned char>{1, 2, 3}));
    EXPECT_TRUE(decoded.chunks[1].data.empty());
    // Encoding the decoded state again must give identical bytes, which also covers what is not
    // compared singly above, such as the second chunk's ID.
    EXPECT_EQ(decoded.Encode(), bytes);
}

TEST(AAXHostState, HostileBytesAreRefusedAndLeaveTheStateAlone) {
    AAXHostState state;
    state.effectID = "id";
    state.chunks.push_back({7, {9, 9, 9, 9}});
    const std::vector<unsigned char> good = state.Encode();
    AAXHostState kept;
    kept.effectID = "kept";
    std::string error;
    // Tries every proper prefix of the 30 valid bytes, from empty to one byte short, so the cut
    // falls inside each field in turn.
    for (std::size_t cut = 0; cut < good.size(); ++cut) {
        EXPECT_FALSE(AAXHostState::Decode(good.data(), cut, kept, &error)) << cut;
        EXPECT_FALSE(error.empty());
    }
    std::vector<unsigned char> longer = good;
    longer.push_back(0);
    EXPECT_FALSE(AAXHostState::Decode(longer.data(), longer.size(), kept, &error));
    EXPECT_EQ(error, "host state has trailing bytes");
    std::vector<unsigned char> huge = good;
    // With the two-character ID "id" the count starts at 12 + 2 = 14; a longer ID would move these
    // offsets. Read as unsigned in either byte order, the four bytes claim over two billion
    // chunks, far more than the data holds.
    huge[14] = 0xFF; // the chunk count
    huge[15] = 0xFF;
    huge[16] = 0xFF;
    huge[17] = 0x7F;
    EXPECT_FALSE(AAXHostState::Decode(huge.data(), huge.size(), kept, &error));
    std::vector<unsigned char> wrong = good;
    wrong[0] = 'Q';
    EXPECT_FALSE(AAXHostState::Decode(wrong.data(), wrong.size(), kept, &error));
    EXPECT_EQ(error, "not a host state");
    EXPECT_FALSE(AAXHostState::Decode(nullptr, 3, kept, &error));
    // The fixed seed gives the same 200 mutations on every run, so a failure can be reproduced.
    std::mt19937 random(3);
    for (int i = 0; i < 200; ++i) {
        std::vector<unsigned char> bytes = good;
        bytes[random() % bytes.size()] = static_cast<unsigned char>(random());
        AAXHostState any;
        // The result is ignored because a changed byte may still leave a valid state, for instance
        // inside chunk data. Passing nullptr also exercises decoding without an error string.
        AAXHostState::Decode(bytes.data(), bytes.size(), any, nullptr); // must not crash
    }
    // The same object was the target of every refused decode above, so its ID shows that none of
    // them wrote a partial result into it.
    EXPECT_EQ(kept.effectID, "kept");
}
