/*
 * Tests the zlib helpers first on plain byte arrays and then on chunks whose body is stored
 * compressed. Bodies come from a seeded generator, are compressed, and are wrapped in a header
 * with a byte count that a test may falsify. The inflating call expects the cursor on that count
 * word and the chunk's type already set, which the install helper arranges. On success the plain
 * body takes the place of the count and stream; on refusal the tests expect the type, and where
 * they check them the buffer and cursor, to be unchanged.
 */
#include "KxAllocGuard.h"
#include "KxChunk.h"
#include "KxCompression.h"
#include "KxStreamChunk.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

// The same size and seed give the same bytes on every platform, since the standard fixes the
// output of mt19937. Bytes 0 to 63 are 0, 64 to 127 are noise, 128 to 191 are 2, and so on.
std::vector<unsigned char> patternBytes(size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<unsigned char> v(n);
    // Half noise, half runs, so the stream has both literal and matched data.
    for (size_t i = 0; i < n; ++i) v[i] = (i / 64) % 2 ? static_cast<unsigned char>(rng()) : static_cast<unsigned char>(i / 64);
    return v;
}

// A chunk as a compressed preset is stored: header, optional description words,
// the byte count N, then the zlib stream zero-padded to whole words.
std::vector<uint32_t> compressedChunkWords(const std::vector<unsigned char>& body, uint32_t declaredN,
                                           const std::vector<uint32_t>& description = {}) {
    std::vector<unsigned char> stream;
    compress_memory(body.data(), body.size(), stream);
    // Word 0 is a placeholder: the total length is known only after the stream has been appended.
    std::vector<uint32_t> w = {0, 9, std::bit_cast<uint32_t>(120.0f), std::bit_cast<uint32_t>(44100.0f),
                               description.empty() ? KxChunk::kTypeCompressed : KxChunk::kTypeCompressedWithDescription};
    w.insert(w.end(), description.begin(), description.end());
    // The count is passed in separately from the body, so that tests can declare a size the stream
    // does not have.
    w.push_back(declaredN);
    const size_t at = w.size();
    // Rounds up to whole words and zero-fills the tail: a 13-byte stream takes 4 words, the last
    // with 3 pad bytes.
    w.resize(at + (stream.size() + 3) / 4, 0);
    std::memcpy(w.data() + at, stream.data(), stream.size());
    w[0] = static_cast<uint32_t>(w.size());
    return w;
}

// Installs a copy of the words and stands the cursor on the count word, as the
// preset reader leaves it after the header (and description).
void installAt(KxChunk& chunk, const std::vector<uint32_t>& w, uint32_t countWord, uint32_t lengthWords = 0) {
    chunk.countOnly = false;
    // A lengthWords of 0 installs everything; another value keeps just that many leading words, to
    // imitate a truncated chunk.
    chunk.setBytes(w.data(), (lengthWords ? lengthWords : w.size()) * 4);
    // The type is held in the chunk as well as in word 4, so it has to be copied over here before
    // inflating.
    chunk.type = w[4];
    chunk.pos = countWord;
}

} // namespace

TEST(KxCompression, BodiesOfEverySizeRoundTripThroughLevelNineStreams) {
    for (size_t n : {size_t{0}, size_t{1}, size_t{8191}, size_t{8192}, size_t{8193}, size_t{100000}, size_t{300001}}) {
        SCOPED_TRACE(n);
        const auto body = patternBytes(n, static_cast<unsigned>(n));
        // The leftover byte checks that compressing replaces the old content of the vector: the
        // first byte must be the zlib header below.
        std::vector<unsigned char> stream = {0xAA};
        compress_memory(body.data(), body.size(), stream);
        // Even an empty body needs 2 header bytes, 2 bytes of deflate data and 4 of checksum.
        ASSERT_GE(stream.size(), 8u);
        EXPECT_EQ(stream[0], 0x78); // zlib header: deflate, 32 KiB window
        EXPECT_EQ(stream[1], 0xDA); // ... maximum compression
        // One spare byte makes the buffer larger than the body, so the returned value must be the
        // inflated size and not the size of the buffer.
        std::vector<unsigned char> back(n + 1, 0xEE);
        EXPECT_EQ(uncompress_Memory(stream, back.data(), static_cast<unsigned>(n + 1)), n);
        EXPECT_TRUE(std::equal(body.begin(), body.end(), back.begin()));
    }
}

TEST(KxCompression, InflateFailsOnEmptyShortCorruptAndTruncatedInput) {
    const auto body = patternBytes(5000, 3);
    std::vector<unsigned char> stream;
    compress_memory(body.data(), body.size(), stream);
    std::vector<unsigned char> out(6000, 0x55);

    EXPECT_EQ(uncompress_MemoryArray(stream.data(), 0, out.data(), 6000), kKxInflateFailed);
    EXPECT_EQ(out[0], 0x55); // srcLen 0 never touches the output
    EXPECT_EQ(uncompress_Memory({}, out.data(), 6000), kKxInflateFailed);
    EXPECT_EQ(uncompress_Memory(stream, out.data(), 4999), kKxInflateFailed); // output too small
    auto truncated = stream;
    truncated.resize(stream.size() / 2);
    EXPECT_EQ(uncompress_Memory(truncated, out.data(), 6000), kKxInflateFailed);
    auto noTrailer = stream;
    // All the data is still there and just the last checksum byte is missing, yet the stream has
    // to count as incomplete.
    noTrailer.resize(stream.size() - 1);
    EXPECT_EQ(uncompress_Memory(noTrailer, out.data(), 6000), kKxInflateFailed);
    auto corrupt = stream;
    corrupt[stream.size() - 2] ^= 0x40; // Adler-32 trailer no longer matches
    EXPECT_EQ(uncompress_Memory(corrupt, out.data(), 6000), kKxInflateFailed);
}

TEST(KxCompression, ZeroBytesGiveAStreamThatInflatesToNothing) {
    std::vector<unsigned char> stream;
    // A null source with size 0 is accepted and still yields a complete stream, which then
    // inflates to 0 bytes into a null destination.
    compress_memory(nullptr, 0, stream);
    ASSERT_FALSE(stream.empty());
    EXPECT_EQ(uncompress_Memory(stream, nullptr, 0), 0u);
}

TEST(KxCompression, CompressedDataInflatesOnlyToItsRecordedSize) {
    const auto body = patternBytes(1234, 9);
    KxCompressedData data;
    EXPECT_EQ(data.unCompress(), nullptr); // size 0
    data.size = 1234;
    EXPECT_EQ(data.unCompress(), nullptr); // no stream
    compress_memory(body.data(), body.size(), data.data);
    // The result is a new array that the caller releases with delete[].
    unsigned char* bytes = data.unCompress();
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(std::memcmp(bytes, body.data(), body.size()), 0);
    delete[] bytes;
    // The recorded size must match exactly: one byte less, one byte more and a far larger value
    // each give null.
    for (uint32_t wrong : {1233u, 1235u, 4000000u}) {
        data.size = wrong;
        EXPECT_EQ(data.unCompress(), nullptr) << wrong;
    }
}

TEST(KxCompression, ACompressedChunkBodyInflatesInPlaceAndBecomesPlain) {
    const auto body = patternBytes(4099, 5); // not a whole number of words
    KxChunk chunk;
    installAt(chunk, compressedChunkWords(body, 4099), 5);
    ASSERT_TRUE(inflateCompressedBody(chunk));
    EXPECT_EQ(chunk.type, KxChunk::kTypePlain);
    // The cursor stays where the count word was, because the inflated body begins there and
    // overwrites it.
    EXPECT_EQ(chunk.pos, 5u);
    // 4099 bytes are 1024 whole words and 3 bytes, so the body takes 1025 words behind the 5 of
    // the header.
    EXPECT_EQ(chunk.capacityWords(), 5u + 1025u);
    // Word 4 still says compressed after success, so later code must go by chunk.type to learn
    // that the body is plain.
    EXPECT_EQ(chunk.words[4], KxChunk::kTypeCompressed); // the kept words are unchanged
    EXPECT_EQ(std::memcmp(chunk.words + 5, body.data(), body.size()), 0);
    EXPECT_EQ(reinterpret_cast<const unsigned char*>(chunk.words + 5)[4099], 0); // zero pad
    EXPECT_EQ(chunk.wordsRemaining(), 1025u);
}

TEST(KxCompression, TheDescriptionBlockBeforeTheCountIsKept) {
    const auto body = patternBytes(64, 6);
    const std::vector<uint32_t> description = {11003, 0, 0, 0, 0, 0, 3, 0};
    KxChunk chunk;
    // The count word follows 5 header and 8 description words, so it is word 13.
    installAt(chunk, compressedChunkWords(body, 64, description), 13);
    ASSERT_TRUE(inflateCompressedBody(chunk));
    EXPECT_EQ(chunk.type, KxChunk::kTypeWithDescription);
    EXPECT_EQ(chunk.pos, 13u);
    EXPECT_EQ(chunk.words[5], 11003u);
    EXPECT_EQ(chunk.words[11], 3u);
    EXPECT_EQ(std::memcmp(chunk.words + 13, body.data(), 64), 0);
}

TEST(KxCompression, AWrongDeclaredSizeIsRefusedAndTheChunkStaysAsItWas) {
    const auto body = patternBytes(2000, 7);
    // 1999 rounds up to the same 500 words as 2000, so the size has to be compared in bytes. A
    // size of 0 is refused too, as the stream is not empty.
    for (uint32_t n : {0u, 1999u, 2001u, 2004u, 100000u}) {
        SCOPED_TRACE(n);
        KxChunk chunk;
        installAt(chunk, compressedChunkWords(body, n), 5);
        // Keeping the pointer lets the test see that a refusal did not swap in a new buffer.
        const uint32_t* before = chunk.words;
        EXPECT_FALSE(inflateCompressedBody(chunk));
        EXPECT_EQ(chunk.words, before);
        EXPECT_EQ(chunk.type, KxChunk::kTypeCompressed);
        EXPECT_EQ(chunk.pos, 5u);
    }
}

TEST(KxCompression, AnAbsurdDeclaredSizeIsRefusedWithoutAllocating) {
    const auto body = patternBytes(100, 8);
    // Deflate expands by about 1032 to 1 at most, so the short stream of a 100-byte body can never
    // reach even the 10 MiB in the last case.
    for (uint32_t n : {0xFFFFFFFFu, kKxMaxInflatedBytes + 1, 0x80000000u, 10u * 1024u * 1024u}) {
        SCOPED_TRACE(n);
        KxChunk chunk;
        installAt(chunk, compressedChunkWords(body, n), 5);
        // The guard is created after the chunk is installed, since building and installing the
        // words allocates memory itself.
        kxtest::AllocationGuard guard; // fails the test on any allocation
        EXPECT_FALSE(inflateCompressedBody(chunk));
    }
}

TEST(KxCompression, ATruncatedCompressedChunkIsRefused) {
    const auto body = patternBytes(30000, 10);
    const auto w = compressedChunkWords(body, 30000);
    // 5 words leave no count, 6 leave a count without a stream, and 7 leave 4 stream bytes.
    // Dropping just the last word still loses part of the checksum.
    for (uint32_t keep : {5u, 6u, 7u, static_cast<uint32_t>(w.size() / 2), static_cast<uint32_t>(w.size() - 1)}) {
        SCOPED_TRACE(keep);
        KxChunk chunk;
        installAt(chunk, w, 5, keep);
        EXPECT_FALSE(inflateCompressedBody(chunk));
        EXPECT_EQ(chunk.type, KxChunk::kTypeCompressed);
    }
    // The same words bounded by a header length that cuts the stream.
    KxChunk chunk;
    installAt(chunk, w, 5);
    // The buffer is complete here, but the limit hides the last two words and with them 5 to 8
    // stream bytes, so the whole checksum is out of reach.
    chunk.limitTo(static_cast<uint32_t>(w.size() - 2));
    EXPECT_FALSE(inflateCompressedBody(chunk));
}

TEST(KxCompression, AFileBackedChunkIsNeverInflated) {
    KxStreamChunk chunk;
    EXPECT_FALSE(inflateCompressedBody(chunk));
}
