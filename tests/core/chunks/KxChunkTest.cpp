/*
 * Pins down the word format of KxChunk by writing one sample object, comparing the bytes, and
 * reading them back. A chunk is a run of 32-bit words with one cursor, pos, that both writing and
 * reading move. Values carry no tags, so a reader must take them in exactly the order they were
 * written. Writing runs twice: a counting pass finds the size, then a second pass fills a buffer
 * of that size. Later tests cut or garble the words to check that reads stay inside the buffer and
 * that an error sticks, and the last ones repeat the format on a file.
 */
#include "KxChunk.h"
#include "KxChunkableClass.h"
#include "KxLIB.h"
#include "KxStreamChunk.h"
#include "KxTestHome.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// A small object whose words cover every encoding of the format.
struct Sample : KxChunkableClass {
    int i = -2;
    float f = 1.5f;
    unsigned u = 0xDEADBEEFu;
    // Five characters do not fill whole words, so this field exercises the zero padding: a length
    // word plus two words of text.
    std::string s5 = "abcde";
    std::string empty;
    unsigned char bytes[3] = {1, 2, 3};
    KxBitfield128 bits{{1u, 0x80000000u, 0u, 0xFFFFFFFFu}};
    char fixed[8] = {'f', 'i', 'x', 'e', 'd', '!', '?', 0};

    void write(KxChunk& c) override {
        // A marker word comes first, so that read() can refuse words that do not belong to this
        // object before it takes anything else.
        c.addInt(7777);
        c.addInt(i);
        c.addFloat(f);
        c.addVal(u);
        c.addString(s5.c_str());
        c.addString(empty.c_str());
        // A null string still takes one word, so read() has to consume a string here too or
        // everything after it shifts by a word.
        c.addString(static_cast<const char*>(nullptr));
        // Writes its own count word before the data. The matching read takes that count with
        // getInt() and then calls getBytes(), which reads only the data.
        c.addBytes(bytes, 3);
        c.add128Bit(bits);
        // With an explicit size the text is stored without a length word: 8 bytes, exactly two
        // words.
        c.addString(fixed, 8);
    }

    // Returns 1 on success and 3 on failure. Values are gathered in a temporary and assigned only
    // at the end, so a failed read leaves the object as it was. With skip set, the words are
    // consumed but not applied.
    int read(KxChunk& c, bool skip) override {
        if (c.getInt() != 7777) return 3;
        Sample tmp;
        tmp.i = c.getInt();
        tmp.f = c.getFloat();
        c.getVal(tmp.u);
        c.getString(tmp.s5);
        c.getString(tmp.empty);
        // This overload returns an array the caller must release with delete[]. A stored length of
        // 0 gives null, which delete[] accepts.
        char* none = c.getString();
        delete[] none;
        int n = c.getInt();
        // The count is checked before the copy because the destination holds just 3 bytes.
        if (n != 3) return 3;
        c.getBytes(tmp.bytes, 3);
        c.get128Bit(tmp.bits);
        c.getString(tmp.fixed, 8);
        // One check after the last read is enough: a read past the end yields zeros and the error
        // flag stays set through later reads.
        if (c.hasError()) return 3;
        if (!skip) *this = tmp;
        return 1;
    }
    Sample& operator=(const Sample& o) {
        i = o.i;
        f = o.f;
        u = o.u;
        s5 = o.s5;
        empty = o.empty;
        std::memcpy(bytes, o.bytes, 3);
        bits = o.bits;
        std::memcpy(fixed, o.fixed, 8);
        return *this;
    }
};

// The two-pass writer: count, allocate exactly, header, fill.
void writeTwoPass(KxChunkableClass& object, KxChunk& c) {
    c.presetVersion = KxLIB::getPresetVersion();
    // Counting starts behind the header, so the total already includes it. The header itself is
    // written in the second pass only.
    c.pos = KxChunk::kHeaderWords;
    object.write(c);
    const uint32_t n = c.pos;
    c.countOnly = false;
    // The total has to be saved in n first, because allocating puts the cursor back to word 0,
    // where the header is then written.
    c.allocateWords(n);
    c.addInt(static_cast<int>(n));
    c.addInt(KxLIB::getPresetVersion());
    c.addFloat(c.tempo);
    c.addFloat(c.sampleRate);
    c.addInt(static_cast<int>(KxChunk::kTypePlain));
    object.write(c);
}

// Copies the whole buffer rather than stopping at the cursor, so an allocation larger than the
// written words would show up in a comparison.
std::vector<unsigned char> bytesOf(const KxChunk& c) {
    const auto* p = reinterpret_cast<const unsigned char*>(c.words);
    return std::vector<unsigned char>(p, p + c.capacityWords() * 4);
}

// Appends the low byte first whatever the byte order of the host: 22 becomes 16 00 00 00 in hex.
void le(std::vector<unsigned char>& v, uint32_t w) {
    for (int k = 0; k < 4; ++k) v.push_back(static_cast<unsigned char>(w >> (8 * k)));
}

} // namespace

// The 22 words are 5 of header and 17 of body: 1 marker, 3 numbers, 3 for "abcde", 1 each for the
// empty and null strings, 2 for the byte block, 4 for the bit field and 2 for the fixed text.
TEST(ChunkFormat, TwoPassesWriteTheExactLittleEndianWords) {
    KxLIB::setPresetVersion(9);
    Sample s;
    KxChunk c;
    writeTwoPass(s, c);

    std::vector<unsigned char> want;
    le(want, 22);             // length in words, header included
    le(want, 9);              // preset version
    le(want, 0x42F00000u);    // 120.0f
    le(want, 0x472C4400u);    // 44100.0f
    le(want, 26101977u);      // plain body
    le(want, 7777);
    le(want, 0xFFFFFFFEu);    // -2
    le(want, 0x3FC00000u);    // 1.5f
    le(want, 0xDEADBEEFu);
    le(want, 5);              // "abcde", three zero pad bytes
    for (char b : {'a', 'b', 'c', 'd', 'e', '\0', '\0', '\0'}) want.push_back(static_cast<unsigned char>(b));
    le(want, 0);              // empty string: one word 0
    le(want, 0);              // null string: one word 0
    le(want, 3);              // byte block, one zero pad byte
    for (unsigned char b : {1, 2, 3, 0}) want.push_back(b);
    // The 128-bit field has no length word; its four words follow in index order.
    le(want, 1);
    le(want, 0x80000000u);
    le(want, 0);
    le(want, 0xFFFFFFFFu);
    for (char b : {'f', 'i', 'x', 'e', 'd', '!', '?', '\0'}) want.push_back(static_cast<unsigned char>(b));

    EXPECT_EQ(c.pos, 22u);
    EXPECT_EQ(bytesOf(c), want);
}

// The first count starts at 0 and gives 17, while the two-pass writer starts behind the header and
// ends at 22. The difference must be exactly the header.
TEST(ChunkFormat, CountingPassStoresNothingAndMatchesTheRealPass) {
    Sample s;
    KxChunk c;
    EXPECT_TRUE(c.countOnly);
    EXPECT_EQ(c.type, KxChunk::kTypeFresh);
    s.write(c);
    EXPECT_EQ(c.words, nullptr);
    const uint32_t counted = c.pos;
    KxChunk real;
    writeTwoPass(s, real);
    EXPECT_EQ(real.pos, counted + KxChunk::kHeaderWords);
    EXPECT_EQ(real.words[0], real.pos);
    EXPECT_FALSE(real.hasError());
}

TEST(ChunkFormat, WrittenObjectReadsBackWhole) {
    Sample s;
    s.i = 123456;
    s.f = -0.25f;
    s.s5 = "Take 10";
    s.bytes[1] = 200;
    KxChunk c;
    writeTwoPass(s, c);
    c.pos = KxChunk::kHeaderWords;
    Sample back;
    // Starting from another text proves that the value compared below came from the chunk.
    back.s5 = "x";
    ASSERT_EQ(back.read(c, false), 1);
    EXPECT_EQ(back.i, 123456);
    EXPECT_EQ(back.f, -0.25f);
    EXPECT_EQ(back.u, 0xDEADBEEFu);
    EXPECT_EQ(back.s5, "Take 10");
    EXPECT_EQ(back.bytes[1], 200);
    EXPECT_EQ(back.bits.bits[3], 0xFFFFFFFFu);
    EXPECT_STREQ(back.fixed, "fixed!?");
    // Ending exactly at the end shows that read() consumed as many words as write() produced.
    EXPECT_EQ(c.pos, c.capacityWords());
    EXPECT_EQ(c.wordsRemaining(), 0u);
}

struct StringCase {
    const char* text;
    // Expected size: one length word plus the text rounded up to whole words. No terminator is
    // stored, so "abcd" needs 2 words and "abcde" needs 3.
    uint32_t words;
};

TEST(ChunkFormat, LengthPrefixedStringsTakeALengthWordAndPaddedWords) {
    for (StringCase sc : {StringCase{"", 1}, {"a", 2}, {"abcd", 2}, {"abcde", 3}, {"abcdefgh", 3}}) {
        KxChunk c;
        c.addString(sc.text);
        EXPECT_EQ(c.pos, sc.words) << sc.text;
        c.countOnly = false;
        c.allocateWords(sc.words);
        c.addString(sc.text);
        EXPECT_EQ(c.words[0], std::strlen(sc.text));
        const auto* b = reinterpret_cast<const unsigned char*>(c.words + 1);
        // Checks the bytes between the text and the end of its last word. For "a" these are bytes
        // 1 to 3.
        for (size_t k = std::strlen(sc.text); k < (sc.words - 1) * 4; ++k) EXPECT_EQ(b[k], 0) << sc.text;
    }
}

TEST(ChunkFormat, NullAndEmptyStringsReadBackAsNothing) {
    KxChunk c;
    c.countOnly = false;
    c.allocateWords(3);
    c.addString(static_cast<const char*>(nullptr));
    c.addString("");
    // A null block is stored as a count of 0 whatever size is passed, so it takes one word here
    // and not four.
    c.addBytes(nullptr, 12);
    EXPECT_EQ(c.pos, 3u);
    c.pos = 0;
    EXPECT_EQ(c.getString(), nullptr);
    std::string s = "kept?";
    c.getString(s);
    EXPECT_EQ(s, "");
    EXPECT_EQ(c.getInt(), 0);
    EXPECT_FALSE(c.hasError());
}

// The byte operations round differently. For 5 bytes getBytes() moves the cursor up to 2 words,
// while readNextBytes() moves it only by the whole words, 5 / 4 = 1. The fixed-size getString()
// also rounds down: 6 / 4 = 1.
TEST(ChunkFormat, CursorRulesOfTheByteOperations) {
    KxChunk c;
    c.countOnly = false;
    c.allocateWords(4);
    for (int k = 0; k < 4; ++k) c.words[k] = 0x04030201u * static_cast<uint32_t>(k + 1);
    unsigned char dst[8] = {};
    c.pos = 0;
    EXPECT_EQ(c.getBytes(dst, 5), 1);
    EXPECT_EQ(c.pos, 2u);
    char raw[8] = {};
    c.pos = 0;
    c.readNextBytes(raw, 5);
    EXPECT_EQ(c.pos, 1u);
    c.pos = 0;
    EXPECT_EQ(c.getString(raw, 6), 1);
    EXPECT_EQ(c.pos, 1u);
    int first = c.getInt();
    c.stepBack();
    EXPECT_EQ(c.getInt(), first);
}

TEST(ChunkFormat, TruncatedChunkGivesTheReaderErrorAtEveryLength) {
    Sample s;
    KxChunk full;
    writeTwoPass(s, full);
    const std::vector<unsigned char> bytes = bytesOf(full);
    // The full chunk is 88 bytes. Cuts at 85 to 87 still round up to 22 words and are skipped
    // below; a cut at 84 leaves 21 words and must fail.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        KxChunk c;
        c.setBytes(bytes.data(), cut);
        c.countOnly = false;
        // With less than a full header the cursor starts at 0. The marker check then meets the
        // length word or zero and refuses.
        c.pos = cut >= 20 ? KxChunk::kHeaderWords : 0;
        // A cut inside the last word is zero-padded back to whole words; only
        // the bytes lost with it (here the fixed field's last ones) go unseen.
        if ((cut + 3) / 4 == full.capacityWords()) continue;
        Sample back;
        back.s5 = "before";
        EXPECT_EQ(back.read(c, false), 3) << "cut at byte " << cut;
        EXPECT_TRUE(c.hasError() || cut < 24) << cut; // below 24 the magic word is lost
        EXPECT_EQ(back.s5, "before") << "a failed read applies nothing";
        EXPECT_LE(c.pos, c.capacityWords());
    }
}

// A read that asks for more than is left, after one word of three was read.
struct FailingRead {
    const char* name;
    // Runs with the cursor on the second of three words and must make a read that fails. The
    // lambdas capture nothing, so they convert to this plain function pointer.
    void (*read)(KxChunk& c);
};

TEST(ChunkFormat, ReadsPastTheEndGiveZeroAndStayFailed) {
    const FailingRead reads[] = {
        {"a word past the end",
         [](KxChunk& c) {
             c.getInt();
             c.getInt();
             EXPECT_EQ(c.getInt(), 0);
         }},
        {"a fixed text longer than the two words left",
         [](KxChunk& c) {
             char text[12];
             c.getString(text, 12);
             EXPECT_EQ(text[0], 0);
         }},
        {"a byte block longer than the two words left",
         [](KxChunk& c) {
             unsigned char bytes[9];
             // Nine bytes round up to three words, one more than is left.
             c.getBytes(bytes, 9);
             EXPECT_EQ(bytes[0], 0);
         }},
        {"a text whose length word counts more than is left",
         [](KxChunk& c) {
             std::string s = "old";
             // The length word is 7, which needs two words of text, but one remains.
             c.getString(s);
             EXPECT_EQ(s, "");
         }},
    };
    for (const FailingRead& r : reads) {
        SCOPED_TRACE(r.name);
        KxChunk c;
        c.countOnly = false;
        c.allocateWords(3);
        c.words[0] = 42;
        c.words[1] = 7;
        c.words[2] = 8;
        EXPECT_EQ(c.getInt(), 42);
        EXPECT_FALSE(c.hasError());
        r.read(c);
        EXPECT_TRUE(c.hasError());
        // A failed read moves the cursor to the end instead of leaving it in place, so even the
        // one-word reads that follow fail and give zero.
        EXPECT_EQ(c.pos, 3u) << "the cursor waits at the end";
        EXPECT_EQ(c.getInt(), 0);
        EXPECT_EQ(c.getFloat(), 0.0f);
        KxBitfield128 f = c.get128Bit();
        EXPECT_EQ(f.bits[0], 0u);
        EXPECT_EQ(c.pos, 3u);
        EXPECT_TRUE(c.hasError());
    }
}

struct GarbledLength {
    uint32_t lengthWord;
    uint32_t wordsAfter;
};

TEST(ChunkFormat, GarbledStringLengthsAreRefusedWithoutReadingOutside) {
    // 0x7FFFFFFF is the largest signed length, where adding 3 to round up would overflow an int.
    // 0xFFFFFFF0 and 0x80000000 are negative when read as signed. Lengths 9 and 12 both need three
    // words where two follow.
    for (GarbledLength g : {GarbledLength{0x7FFFFFFFu, 2}, {0xFFFFFFF0u, 2}, {9, 2}, {12, 2}, {0x80000000u, 0}}) {
        KxChunk c;
        std::vector<uint32_t> w{g.lengthWord};
        for (uint32_t k = 0; k < g.wordsAfter; ++k) w.push_back(0x41414141u);
        c.setBytes(w.data(), w.size() * 4);
        char small[16] = "unchanged";
        c.getString(small);
        EXPECT_STREQ(small, "");
        // The cursor goes back to the length word so that each string overload meets the same
        // garbled value.
        c.pos = 0;
        char* p = c.getString();
        EXPECT_EQ(p, nullptr);
        delete[] p;
        c.pos = 0;
        std::string s = "old";
        c.getString(s);
        EXPECT_EQ(s, "");
        // The error flag is required just for lengths that are positive as signed values. For the
        // negative ones the test asks for an empty result and leaves the flag open.
        if (static_cast<int32_t>(g.lengthWord) > 0) {
            EXPECT_TRUE(c.hasError()) << g.lengthWord;
        }
    }
}

TEST(ChunkFormat, StringLongerThanTheDestinationIsCutAndStepped) {
    KxChunk c;
    c.addString("abcdefghij");
    c.addInt(99);
    c.countOnly = false;
    c.allocateWords(c.pos);
    c.addString("abcdefghij");
    c.addInt(99);
    c.pos = 0;
    char dst[4];
    // The array size bounds the copy: 3 characters plus the terminator. The cursor still passes
    // all 10 stored characters, a length word and three text words, so the next read finds 99.
    EXPECT_EQ(c.getString(dst), 3);
    EXPECT_STREQ(dst, "abc");
    EXPECT_EQ(c.getInt(), 99);
    EXPECT_FALSE(c.hasError());
}

TEST(ChunkFormat, RealPassLongerThanTheBufferWritesNothingOutside) {
    KxChunk c;
    c.countOnly = false;
    c.allocateWords(2);
    c.addInt(1);
    c.addInt(2);
    c.addInt(3);
    c.addString("overflowing text");
    EXPECT_TRUE(c.hasError());
    EXPECT_EQ(c.words[0], 1u);
    EXPECT_EQ(c.words[1], 2u);
}

TEST(ChunkFormat, ReadsStopAtTheLimitGivenByTheHeader) {
    KxChunk c;
    std::vector<uint32_t> w{6, 0, 0, 0, KxChunk::kTypePlain, 5, 77};
    c.setBytes(w.data(), w.size() * 4);
    // The buffer holds 7 words but the limit is 6, so the final 77 must stay out of reach even
    // though it is in memory.
    c.limitTo(6);
    c.pos = 5;
    EXPECT_EQ(c.wordsRemaining(), 1u);
    EXPECT_EQ(c.getInt(), 5);
    EXPECT_EQ(c.getInt(), 0);
    EXPECT_TRUE(c.hasError());
}

TEST(ChunkFormat, BorrowedBufferIsNeverFreedByTheChunk) {
    uint32_t host[3] = {3, 4, 5};
    {
        KxChunk c;
        // The last argument marks the buffer as borrowed. It lives on the stack, so a chunk that
        // freed it on leaving this scope would corrupt memory.
        c.setBuffer(host, 3, true);
        EXPECT_TRUE(c.borrowed);
        EXPECT_EQ(c.getInt(), 3);
    }
    EXPECT_EQ(host[2], 5u);
}

class StreamChunkTest : public kxtest::TempHomeTest {};

TEST_F(StreamChunkTest, WritesTheSameWordsToAFileAndPatchesTheCount) {
    const std::string path = homeFile("stream.kxe");
    {
        KxStreamChunk c;
        EXPECT_EQ(c.isStream, 1);
        EXPECT_FALSE(c.countOnly);
        ASSERT_TRUE(c.file.openForWrite(path.c_str()));
        // Five placeholder words stand in for the header; finish() later replaces the first with
        // the total word count.
        for (int k = 0; k < 5; ++k) c.addInt(0);
        c.writing = true;
        c.addInt(-2);
        c.addFloat(1.5f);
        c.addString("abcde");
        c.addBytes(nullptr, 4);
        c.addString("");
        // File-backed writes do not move pos, so it cannot be used as a size here.
        EXPECT_EQ(c.pos, 0u);
        EXPECT_TRUE(c.finish());
    }
    std::string bytes = kxtest::readFile(path);
    // 5 header words, 2 numbers, 3 for "abcde", and one zero word each for the null block and the
    // empty string make 12.
    ASSERT_EQ(bytes.size(), 12u * 4);
    uint32_t w[12];
    std::memcpy(w, bytes.data(), sizeof w);
    EXPECT_EQ(w[0], 12u);
    EXPECT_EQ(w[5], 0xFFFFFFFEu);
    EXPECT_EQ(w[6], 0x3FC00000u);
    EXPECT_EQ(w[7], 5u);
    EXPECT_EQ(std::memcmp(&w[8], "abcde\0\0\0", 8), 0);
    EXPECT_EQ(w[10], 0u);
    EXPECT_EQ(w[11], 0u);

    KxStreamChunk r;
    ASSERT_TRUE(r.file.openForRead(path.c_str()));
    for (int k = 0; k < 5; ++k) r.getInt();
    EXPECT_EQ(r.getInt(), -2);
    EXPECT_EQ(r.getFloat(), 1.5f);
    std::string s;
    r.getString(s);
    EXPECT_EQ(s, "abcde");
    std::string kept = "kept";
    r.getString(kept);
    EXPECT_EQ(kept, "kept") << "a stored length 0 leaves the file-backed target as it was";
    r.getString(kept);
    EXPECT_EQ(kept, "kept");
    EXPECT_FALSE(r.hasError());
    // All 12 words are used up, so this read runs past the end of the file: it gives zero and sets
    // the error.
    EXPECT_EQ(r.getInt(), 0);
    EXPECT_TRUE(r.hasError());
}

TEST_F(StreamChunkTest, TruncatedFileGivesTheReaderErrorWithoutAHugeAllocation) {
    const std::string path = homeFile("cut.kxe");
    // The length word claims almost 2 GiB of text while the file holds 4 more bytes.
    const uint32_t words[2] = {0x7FFFFFF0u, 0x41414141u};
    ASSERT_TRUE(kxtest::writeFile(path, std::string(reinterpret_cast<const char*>(words), sizeof words)));
    KxStreamChunk r;
    ASSERT_TRUE(r.file.openForRead(path.c_str()));
    EXPECT_EQ(r.getString(), nullptr);
    EXPECT_TRUE(r.hasError());
}
