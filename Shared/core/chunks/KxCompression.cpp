/*
 * Packs memory into zlib streams and unpacks them again into buffers whose size the caller already
 * knows. Every inflate goes through uncompress_MemoryArray, which accepts only a stream that ends
 * properly, and the callers then compare the produced count with the size they expected.
 * inflateCompressedBody builds the new word buffer completely before it touches the chunk, so a
 * refusal leaves the chunk unchanged.
 */
#include "KxCompression.h"

#include "KxChunk.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <zlib.h>

namespace {

constexpr size_t kStagingBytes = 8192;

// Deflate cannot expand data by more than 1032 to 1, so a stream of s bytes
// never inflates to more than this; a larger declared count is a lie that
// must not cost an allocation.
constexpr uint64_t kMaxDeflateRatio = 1032;

void appendStaging(std::vector<unsigned char>& out, const unsigned char* staging, size_t n) {
    out.insert(out.end(), staging, staging + n);
}

} // namespace

// An empty out means failure: even zero input bytes give a stream with header and trailer. A null
// src is packed as empty input, whatever n says.
void compress_memory(const void* src, unsigned long n, std::vector<unsigned char>& out) {
    out.clear();
    z_stream zs{};
    if (deflateInit(&zs, 9) != Z_OK) return;

    unsigned char staging[kStagingBytes];
    zs.next_out = staging;
    zs.avail_out = kStagingBytes;

    const unsigned char* next = static_cast<const unsigned char*>(src);
    unsigned long left = src != nullptr ? n : 0;
    // zlib counts input in 32 bits while n may be wider, so larger input goes in slices:
    // 5,000,000,000 bytes become 4,294,967,295 and then 705,032,705.
    auto refill = [&] {
        const unsigned long take = std::min<unsigned long>(left, UINT_MAX);
        zs.next_in = const_cast<Bytef*>(next);
        zs.avail_in = static_cast<uInt>(take);
        next += take;
        left -= take;
    };
    // Has to follow each deflate call, because deflate makes no progress once its output room is
    // 0.
    auto flushStagingWhenFull = [&] {
        if (zs.avail_out == 0) {
            appendStaging(out, staging, kStagingBytes);
            zs.next_out = staging;
            zs.avail_out = kStagingBytes;
        }
    };

    refill();
    while (zs.avail_in > 0) {
        deflate(&zs, Z_NO_FLUSH);
        flushStagingWhenFull();
        if (zs.avail_in == 0 && left > 0) refill();
    }
    int result;
    // With Z_FINISH, Z_OK means that output is still waiting for room; the loop ends at
    // Z_STREAM_END or on an error.
    do {
        result = deflate(&zs, Z_FINISH);
        flushStagingWhenFull();
    } while (result == Z_OK);
    // Only full stagings were appended so far. Of a 10,000-byte stream 8192 bytes are already in
    // out and the last 1808 follow here.
    appendStaging(out, staging, kStagingBytes - zs.avail_out);
    deflateEnd(&zs);
}

unsigned uncompress_MemoryArray(const unsigned char* src, unsigned srcLen, unsigned char* dst, unsigned dstLen) {
    if (srcLen == 0 || src == nullptr) return kKxInflateFailed;
    // zlib wants an output pointer even when there is no room behind it.
    unsigned char spare = 0;
    if (dst == nullptr) dstLen = 0;

    z_stream zs{};
    zs.next_in = const_cast<Bytef*>(src);
    zs.avail_in = srcLen;
    if (inflateInit(&zs) != Z_OK) return kKxInflateFailed;
    zs.next_out = dst != nullptr ? dst : &spare;
    zs.avail_out = dstLen;
    // Bytes after the end of the stream are ignored, which lets a caller pass padding along. A dst
    // that fills up before the end gives no Z_STREAM_END and so counts as failed.
    const int result = inflate(&zs, Z_FINISH);
    const unsigned produced = dstLen - zs.avail_out;
    inflateEnd(&zs);
    return result == Z_STREAM_END ? produced : kKxInflateFailed;
}

unsigned uncompress_Memory(const std::vector<unsigned char>& src, unsigned char* dst, unsigned dstLen) {
    // A longer stream would lose its upper bits in the cast below.
    if (src.empty() || src.size() > UINT_MAX) return kKxInflateFailed;
    return uncompress_MemoryArray(src.data(), static_cast<unsigned>(src.size()), dst, dstLen);
}

unsigned char* KxCompressedData::unCompress() const {
    if (size == 0) return nullptr;
    // Checked before the allocation: a 100-byte stream can hold at most 103,200 bytes, so a size
    // of 200,000 answers null at once.
    if (data.empty() || size > kMaxDeflateRatio * data.size()) return nullptr;
    auto* bytes = new unsigned char[size];
    if (uncompress_Memory(data, bytes, size) != size) {
        delete[] bytes;
        return nullptr;
    }
    return bytes;
}

bool inflateCompressedBody(KxChunk& chunk) {
    if (chunk.isStream != 0 || chunk.words == nullptr) return false;
    const uint32_t kept = chunk.pos;
    if (chunk.wordsRemaining() < 1) return false;
    // A negative count turns into a huge unsigned one and is caught by the limit below.
    const uint32_t n = static_cast<uint32_t>(chunk.getInt());
    // The stream's own length is not stored, so everything up to the end of the chunk is offered
    // and inflate finds the end itself.
    const uint64_t streamBytes = std::min<uint64_t>(static_cast<uint64_t>(chunk.wordsRemaining()) * 4, UINT_MAX);
    const unsigned char* stream = reinterpret_cast<const unsigned char*>(chunk.words + chunk.pos);
    // Put back before the first check that can refuse, so the caller finds the cursor on the count
    // word again.
    chunk.pos = kept;
    if (n > kKxMaxInflatedBytes || streamBytes == 0 || n > kMaxDeflateRatio * streamBytes) return false;

    // The count word is dropped and the body rounded up to words: kept 5 and n 10 give 5 + 3 = 8
    // words, the last two bytes staying zero from the cleared allocation.
    const uint32_t total = kept + (n + 3) / 4;
    auto* buffer = new uint32_t[total]();
    std::memcpy(buffer, chunk.words, static_cast<size_t>(kept) * 4);
    const unsigned produced = uncompress_MemoryArray(stream, static_cast<unsigned>(streamBytes),
                                                     reinterpret_cast<unsigned char*>(buffer + kept), n);
    if (produced != n) {
        delete[] buffer;
        return false;
    }
    const uint32_t plainType =
        chunk.type == KxChunk::kTypeCompressedWithDescription ? KxChunk::kTypeWithDescription : KxChunk::kTypePlain;
    // The stream pointer refers to the chunk's old words, so inflating must be finished before the
    // buffer is exchanged.
    chunk.setBuffer(buffer, total, false);
    chunk.type = plainType;
    chunk.pos = kept;
    return true;
}
