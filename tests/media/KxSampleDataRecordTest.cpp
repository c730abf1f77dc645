// The sample record in a chunk: its words exactly, both forms, the oldest layout,
// the empty record, skipping, and hostile records that claim more than they hold.
#include "KxAllocGuard.h"
#include "KxChunk.h"
#include "KxNoticeRecorder.h"
#include "KxSampleData.h"
#include "KxSampleTestData.h"

#include <gtest/gtest.h>

#include <climits>
#include <limits>
#include <vector>

namespace {

using kxtest::floatWord;
using kxtest::pair;
using kxtest::recordWords;
using kxtest::setWords;
using kxtest::stringWords;
using Words = std::vector<std::uint32_t>;

// Tells the two layouts apart: a record that opens with any other word is read as the oldest
// layout, and that word is its frame count.
constexpr std::uint32_t kMagic = 0xE6D0324Au;

// Joins the parts in order, so an expected record can be spelled as header and sample words
// followed by its string.
Words concat(std::initializer_list<Words> parts) {
    Words all;
    for (const Words& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// Pins the order of the words: magic, version 1, frames, embedded flag, loop start, loop end, loop
// switch, rate, channel count, samples two to a word, then the name.
TEST(SampleDataRecord, AnEmbeddedMonoRecordIsWordForWordTheFormat) {
    KxSampleData s;
    kxtest::makeSample(s, {1, -2, 3}, {}, 48000.0f, "kick");
    s.embedded = true;
    // The loop fields are set after makeSample has loaded the data, and setting them does not
    // refill the guards. That is why the expected padding half is sample 0, which is 1, and not
    // the sample at loopStart, which is -2.
    s.loopStart = 1;
    s.loopEnd = 2;
    s.loopOn = true;
    // Three samples: the last word's high half holds the first guard sample (sample 0).
    const Words expected = concat({{kMagic, 1, 3, 1, 1, 2, 1, floatWord(48000.0f), 1, pair(1, -2), pair(3, 1)},
                                   stringWords("kick")});
    EXPECT_EQ(recordWords(s), expected);
}

// With embedded left false the flag word is 0 and the path follows the loop switch directly: no
// rate, channel count, samples or name. The frame count of 4 is still written.
TEST(SampleDataRecord, APathRecordCarriesOnlyThePath) {
    KxSampleData s;
    kxtest::makeSample(s, {5, 6, 7, 8});
    s.path = "/samples/pad.wav";
    s.loopEnd = 4;
    EXPECT_EQ(recordWords(s), concat({{kMagic, 1, 4, 0, 0, 4, 0}, stringWords("/samples/pad.wav")}));
}

// The channels are stored one after the other, not interleaved, and each starts on a word of its
// own. With five frames the spare half of each channel's third word holds that channel's first
// guard, giving pair(7, 100) on the left and pair(-5, -1) on the right.
TEST(SampleDataRecord, AnOddLengthStereoRecordRoundTripsSampleForSample) {
    const std::vector<short> l{100, -200, 32767, -32768, 7}, r{-1, 2, -3, 4, -5};
    KxSampleData s;
    kxtest::makeSample(s, l, r, 22050.0f, "odd");
    s.embedded = true;
    s.loopStart = 1;
    s.loopEnd = 4;
    const Words words = recordWords(s);
    // ceil(5 / 2) = 3 words per channel.
    const Words expected = concat({{kMagic, 1, 5, 1, 1, 4, 0, floatWord(22050.0f), 2, pair(100, -200),
                                    pair(32767, -32768), pair(7, 100), pair(-1, 2), pair(-3, 4), pair(-5, -1)},
                                   stringWords("odd")});
    EXPECT_EQ(words, expected);

    KxChunk chunk;
    setWords(chunk, words);
    KxSampleData back;
    ASSERT_EQ(back.read(chunk, false), 1);
    // The position counts words, so a full read ends at the size of the vector.
    EXPECT_EQ(chunk.pos, words.size());
    EXPECT_EQ(back.frames, 5);
    EXPECT_EQ(back.framesF, 5.0f);
    EXPECT_EQ(kxtest::leftOf(back), l);
    EXPECT_EQ(kxtest::rightOf(back), r);
    EXPECT_EQ(back.sampleRate, 22050.0f);
    EXPECT_EQ(back.name, "odd");
    EXPECT_EQ(back.path, "empty");
    EXPECT_EQ(back.loopStart, 1);
    EXPECT_EQ(back.loopEnd, 4);
    EXPECT_TRUE(back.loaded);
    // Without the loop switch the guards repeat samples 0 to 3.
    EXPECT_EQ(std::vector<short>(back.left + 5, back.left + 9), (std::vector<short>{100, -200, 32767, -32768}));
    // The flag makes the second write carry the samples again. Its words match the first ones down
    // to the padding halves, so the guards after the last frame must hold what they held before.
    back.embedded = true;
    EXPECT_EQ(recordWords(back), words);
}

// The loop end is exclusive: with points 3 and 6 the loop is samples 3, 4 and 5, and four guards
// run 13, 14, 15 and wrap to 13. Six samples fill three words exactly, so no guard travels in the
// record and the ones checked here were filled by read.
TEST(SampleDataRecord, WithTheLoopOnTheGuardsRepeatTheLoop) {
    KxSampleData s;
    kxtest::makeSample(s, {10, 11, 12, 13, 14, 15});
    s.embedded = true;
    s.loopOn = true;
    s.loopStart = 3;
    s.loopEnd = 6;
    KxChunk chunk;
    setWords(chunk, recordWords(s));
    KxSampleData back;
    ASSERT_EQ(back.read(chunk, false), 1);
    EXPECT_EQ(std::vector<short>(back.left + 6, back.left + 10), (std::vector<short>{13, 14, 15, 13}));
}

// The six header words are frames 2, embedded 1, loop start 0, loop end 2, loop switch 0 and one
// channel. There is no version and no rate, so the sample ends up at 44100.
TEST(SampleDataRecord, ARecordWithoutTheMagicTakesItsFirstWordAsFramesAndHasNoRate) {
    const Words words = concat({{2, 1, 0, 2, 0, 1, pair(-7, 9)}, stringWords("old")});
    KxChunk chunk;
    setWords(chunk, words);
    KxSampleData s;
    ASSERT_EQ(s.read(chunk, false), 1);
    EXPECT_EQ(chunk.pos, words.size());
    EXPECT_EQ(s.frames, 2);
    EXPECT_EQ(kxtest::leftOf(s), (std::vector<short>{-7, 9}));
    EXPECT_EQ(s.right, nullptr);
    EXPECT_EQ(s.sampleRate, 44100.0f);
    EXPECT_EQ(s.name, "old");
}

// The writeEmpty switch wins over the embedded samples, and the record ends after seven words with
// neither a path nor a name.
TEST(SampleDataRecord, WriteEmptyGivesTheMagicTheVersionAndFiveZerosWhichReadBackEmpty) {
    KxSampleData s;
    kxtest::makeSample(s, {1, 2, 3}, {4, 5, 6}, 44100.0f, "full");
    s.embedded = true;
    s.writeEmpty = true;
    const Words words = recordWords(s);
    EXPECT_EQ(words, (Words{kMagic, 1, 0, 0, 0, 0, 0}));

    KxChunk chunk;
    setWords(chunk, words);
    KxSampleData back;
    // The reader starts with samples of its own, so the checks below show that an empty record
    // clears old data instead of leaving it in place.
    kxtest::makeSample(back, {9, 9});
    EXPECT_EQ(back.read(chunk, false), 1);
    EXPECT_EQ(back.frames, 0);
    EXPECT_EQ(back.left, nullptr);
    EXPECT_EQ(back.name, "empty");
    EXPECT_TRUE(back.loaded);
}

// Each record followed by a marker word: a skipping read stops exactly at the
// marker and leaves the reading record as it was.
TEST(SampleDataRecord, ASkippingReadConsumesExactlyTheRecordAndChangesNothing) {
    struct Case {
        const char* name;
        Words words;
    };
    KxSampleData stereo;
    kxtest::makeSample(stereo, {1, 2, 3, 4, 5}, {5, 4, 3, 2, 1}, 96000.0f, "stereo");
    stereo.embedded = true;
    KxSampleData mono;
    kxtest::makeSample(mono, {1, 2, 3, 4}, {}, 44100.0f, "mono");
    mono.embedded = true;
    KxSampleData byPath;
    kxtest::makeSample(byPath, {1, 2, 3});
    byPath.path = "/nowhere/at/all.wav";
    KxSampleData empty;
    KxSampleData writeEmpty;
    writeEmpty.writeEmpty = true;
    // With zero channels the 8 frames claimed call for no sample words, so the name follows the
    // channel count. In the oldest layout, three stereo frames take two words per channel.
    const std::vector<Case> cases{
        {"stereo odd", recordWords(stereo)},
        {"mono even", recordWords(mono)},
        {"path", recordWords(byPath)},
        {"empty", recordWords(empty)},
        {"writeEmpty", recordWords(writeEmpty)},
        {"oldest layout", concat({{3, 1, 0, 3, 0, 2, pair(1, 2), pair(3, 0), pair(4, 5), pair(6, 0)}, stringWords("v0")})},
        {"no channels", concat({{kMagic, 1, 8, 1, 0, 0, 0, floatWord(1.0f), 0}, stringWords("named only")})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Words words = c.words;
        words.push_back(0xDEADBEEFu);
        KxChunk chunk;
        setWords(chunk, words);
        KxSampleData reader;
        kxtest::makeSample(reader, {42, -42}, {}, 32000.0f, "kept");
        reader.embedded = true;
        // The record's own words serve as the snapshot. Because embedded is set they include the
        // samples, rate and name, so a change to any of these shows in the comparison after the
        // skip.
        const Words before = recordWords(reader);
        // Skipping a path record also answers 1, although its file does not exist: the result
        // depends on the words alone.
        EXPECT_EQ(reader.read(chunk, true), 1);
        EXPECT_EQ(chunk.pos, c.words.size());
        EXPECT_EQ(static_cast<std::uint32_t>(chunk.getInt()), 0xDEADBEEFu);
        EXPECT_EQ(recordWords(reader), before);

        // The reading form stops at the same word (a path record fails to load its file).
        KxChunk again;
        setWords(again, words);
        KxSampleData fresh;
        fresh.read(again, false);
        EXPECT_EQ(again.pos, c.words.size());
    }
}

// The answers of read differ by cause: 1 for a record taken, 0 when the words are sound but the
// file at the path does not load, 3 when the words themselves are refused. The frame count of 3 in
// the record is not kept without its data.
TEST(SampleDataRecord, APathRecordWhoseFileIsMissingAnswersZeroAndKeepsThePath) {
    KxSampleData s;
    kxtest::makeSample(s, {1, 2, 3});
    s.path = "/nowhere/gone.wav";
    KxChunk chunk;
    setWords(chunk, recordWords(s));
    KxSampleData back;
    EXPECT_EQ(back.read(chunk, false), 0);
    EXPECT_EQ(back.path, "/nowhere/gone.wav");
    EXPECT_EQ(back.frames, 0);
    EXPECT_TRUE(back.loaded);
}

// Records whose counts claim more than the words present: refused with 3 before
// anything is allocated, and the record is empty afterwards.
TEST(SampleDataRecord, HostileCountsAreRefusedWithoutAllocating) {
    struct Case {
        const char* name;
        Words words;
    };
    // Six stereo frames need 3 words per channel, 6 in all, and only 4 are there. The case of
    // three channels is different: its 3 sample words and an empty name are all present, so it is
    // the channel count itself that must be refused. At 2^31-1 frames, adding one to round up to
    // whole words would overflow an int.
    const std::vector<Case> cases{
        {"frames 2^31-1", {kMagic, 1, 0x7FFFFFFF, 1, 0, 0, 0, floatWord(44100.0f), 1, 0, 0}},
        {"frames beyond the words", {kMagic, 1, 100, 1, 0, 0, 0, floatWord(44100.0f), 1, 1, 2, 3, 4, 5}},
        {"stereo beyond the words", {kMagic, 1, 6, 1, 0, 0, 0, floatWord(44100.0f), 2, 1, 2, 3, 4}},
        {"negative frames", {kMagic, 1, 0xFFFFFFF0u, 1, 0, 0, 0, floatWord(44100.0f), 1}},
        {"frames 2^31", {kMagic, 1, 0x80000000u, 1, 0, 0, 0}},
        {"three channels", {kMagic, 1, 2, 1, 0, 0, 0, floatWord(44100.0f), 3, 1, 1, 1, 0}},
        {"channels 2^31-1", {kMagic, 1, 2, 1, 0, 0, 0, floatWord(44100.0f), 0x7FFFFFFF, 1, 1, 1, 0}},
        {"oldest layout beyond the words", {50000, 1, 0, 0, 0, 1, 0}},
        {"header cut", {kMagic, 1, 4, 1}},
        {"only the magic", {kMagic}},
        {"nothing", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KxChunk chunk;
        setWords(chunk, c.words);
        KxChunk skipChunk;
        setWords(skipChunk, c.words);
        KxSampleData s;
        KxSampleData skipper;
        int result = 0, skipped = 0;
        {
            // The chunks and both samples are built before the guard, so its count covers the two
            // reads and nothing of the setup.
            kxtest::AllocationGuard guard;
            result = s.read(chunk, false);
            skipped = skipper.read(skipChunk, true);
            EXPECT_EQ(guard.count(), 0u);
        }
        EXPECT_EQ(result, 3);
        EXPECT_EQ(skipped, 3);
        EXPECT_EQ(s.frames, 0);
        EXPECT_EQ(s.left, nullptr);
        EXPECT_EQ(s.right, nullptr);
        EXPECT_LE(chunk.pos, c.words.size());
    }
}

// A valid record cut at every word: never read beyond the words, never accepted
// with data missing.
TEST(SampleDataRecord, ARecordCutAtEveryWordIsRefusedOrReadWithinItsWords) {
    KxSampleData s;
    kxtest::makeSample(s, {1, -1, 2, -2, 3, -3, 4}, {7, 6, 5, 4, 3, 2, 1}, 44100.0f, "a longer name");
    s.embedded = true;
    const Words words = recordWords(s);
    // The full record has 22 words: 9 of header, 4 for each channel of seven frames, and 5 for the
    // name. A cut at 17 keeps every sample but loses the name, and must still give 3 with no
    // samples left behind.
    for (std::size_t cut = 0; cut < words.size(); ++cut) {
        SCOPED_TRACE(cut);
        const Words part(words.begin(), words.begin() + static_cast<long>(cut));
        KxChunk chunk;
        setWords(chunk, part);
        KxSampleData back;
        EXPECT_EQ(back.read(chunk, false), 3);
        EXPECT_EQ(back.frames, 0);
        EXPECT_EQ(back.left, nullptr);
        KxChunk skipChunk;
        setWords(skipChunk, part);
        EXPECT_EQ(back.read(skipChunk, true), 3);
    }
}

// Loop points far outside the data are held to it: the guard fill and every later
// edit stay inside the buffers.
TEST(SampleDataRecord, LoopPointsOutsideTheDataAreHeldToIt) {
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> loops{
        {1000000000u, 5}, {0x80000000u, 0xFFFFFFFFu}, {4, 4000}, {0xFFFFFFFEu, 0x7FFFFFFFu}};
    kxtest::NoticeRecorder notices;
    for (const auto& [start, end] : loops) {
        SCOPED_TRACE(testing::Message() << start << " " << end);
        const Words words = concat(
            {{kMagic, 1, 5, 1, start, end, 1, floatWord(44100.0f), 1, pair(1, 2), pair(3, 4), pair(5, 0)},
             stringWords("x")});
        KxChunk chunk;
        setWords(chunk, words);
        KxSampleData s;
        ASSERT_EQ(s.read(chunk, false), 1);
        EXPECT_GE(s.loopStart, 0);
        EXPECT_LE(s.loopStart, 5);
        EXPECT_GE(s.loopEnd, 0);
        EXPECT_LE(s.loopEnd, 5);
        // The edits run in turn on the same sample, each on the data and loop points the one
        // before it left. Four of the five frames remain at the end.
        s.xfade(2);
        s.setLoop(-1, -1);
        s.prevZero(true, -1);
        s.prevZero(false, -1);
        s.cutEnd(1);
        s.normalize(1.0f);
        s.mult(3.0f);
        EXPECT_EQ(s.frames, 4);
    }
}

TEST(SampleDataRecord, ARateNoPlayerCouldUseLeavesTheRecordsRate) {
    // NaN fails every ordered comparison and infinity is above zero, so a plain check for a
    // positive rate does not settle all four. Unlike a bad count, a bad rate does not refuse the
    // record: read answers 1 and the rate stays 44100.
    for (float rate : {0.0f, -44100.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        const Words words = concat({{kMagic, 1, 2, 1, 0, 2, 0, floatWord(rate), 1, pair(1, 2)}, stringWords("r")});
        KxChunk chunk;
        setWords(chunk, words);
        KxSampleData s;
        ASSERT_EQ(s.read(chunk, false), 1);
        EXPECT_EQ(s.sampleRate, 44100.0f);
    }
}

} // namespace
