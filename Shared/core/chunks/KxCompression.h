// zlib behind compressed chunk bodies and compressed undo snapshots: deflate at
// level 9 through an 8192-byte staging buffer, and a single-call inflate into a
// buffer whose size is known beforehand.
#pragma once

#include <cstdint>
#include <vector>

class KxChunk;

// What the inflate wrappers answer when the stream is incomplete, corrupt or
// does not fit the output buffer.
constexpr unsigned kKxInflateFailed = 0xFFFFFFFFu;

// The largest uncompressed body a compressed chunk may declare. A larger count
// is refused before anything is allocated.
constexpr uint32_t kKxMaxInflatedBytes = 16u * 1024u * 1024u;

// [any thread] Replaces out with a zlib stream (header and Adler-32 trailer) of
// the n bytes at src.
void compress_memory(const void* src, unsigned long n, std::vector<unsigned char>& out);

// [any thread] Inflates the whole stream in one call; the number of bytes
// produced, or kKxInflateFailed (also when dst is too small for the stream).
unsigned uncompress_MemoryArray(const unsigned char* src, unsigned srcLen, unsigned char* dst, unsigned dstLen);
unsigned uncompress_Memory(const std::vector<unsigned char>& src, unsigned char* dst, unsigned dstLen);

// A compressed byte block and the size it inflates to.
struct KxCompressedData {
    uint32_t size = 0; // bytes of the uncompressed data
    std::vector<unsigned char> data; // the zlib stream

    // [main thread] A new array of size bytes (release with delete[]), or null
    // when size is 0, there is no stream, or it does not inflate to exactly
    // size bytes.
    unsigned char* unCompress() const;
};

// [main thread] Inflates the compressed body of a chunk (types 26453980 and
// 26453981) whose header and description block have been read, the cursor
// standing on the body's byte-count word. On success the chunk holds the words
// before the count word unchanged followed by the inflated bytes (zero-padded to
// a whole word), its type is the plain type (26101977 or 26101978) and the
// cursor stands after the kept words. Refused, leaving the chunk as it was: a
// file-backed chunk, a chunk without words, a count above kKxMaxInflatedBytes or
// beyond what the stream's size can hold, and a stream that does not inflate to
// exactly that count.
bool inflateCompressedBody(KxChunk& chunk);
