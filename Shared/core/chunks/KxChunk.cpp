/*
 * Serialises values into a buffer of 32-bit words through one cursor, pos, which adds and gets
 * both move, so data must be read in the order and with the widths it was written. Writes pass
 * canStore and reads canRead; a failure raises error, which setBuffer clears. A failed or
 * count-only write still advances pos, which therefore tells the size needed, while a failed read
 * parks it at the end and yields zeros or nothing. Variable-length data is a length word followed
 * by bytes padded to a whole word.
 */
#include "KxChunk.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {
uint32_t wordsFor(uint64_t bytes) { return static_cast<uint32_t>((bytes + 3) / 4); }
} // namespace

KxChunk::~KxChunk() { releaseBuffer(); }

void KxChunk::releaseBuffer() {
    if (words != nullptr && !borrowed) delete[] words;
    words = nullptr;
    capacity = 0;
    readEnd = 0;
}

void KxChunk::setBuffer(uint32_t* buffer, uint32_t nWords, bool borrow) {
    // Passing the current buffer again keeps its memory; freeing it first would leave words
    // pointing at released storage.
    if (buffer != words) releaseBuffer();
    words = buffer;
    borrowed = borrow;
    capacity = buffer != nullptr ? nWords : 0;
    readEnd = capacity;
    pos = 0;
    error = false;
}

void KxChunk::allocateWords(uint32_t nWords) {
    // The trailing () zeroes the words, so setBytes leaves zero pad bytes after data that ends
    // inside a word.
    uint32_t* buffer = nWords > 0 ? new uint32_t[nWords]() : nullptr;
    setBuffer(buffer, nWords, false);
}

void KxChunk::setBytes(const void* data, size_t nBytes) {
    uint64_t n = wordsFor(nBytes);
    if (n > std::numeric_limits<uint32_t>::max()) {
        setBuffer(nullptr, 0, false);
        error = true;
        return;
    }
    allocateWords(static_cast<uint32_t>(n));
    if (nBytes > 0) std::memcpy(words, data, nBytes);
}

void KxChunk::limitTo(uint32_t nWords) { readEnd = std::min(nWords, capacity); }

uint32_t KxChunk::wordsRemaining() { return pos < readEnd ? readEnd - pos : 0; }

bool KxChunk::canStore(uint64_t bytes) {
    if (countOnly) return false; // the counting pass only moves the cursor
    uint64_t room = pos < capacity ? static_cast<uint64_t>(capacity - pos) * 4 : 0;
    if (bytes <= room && words != nullptr) return true;
    error = true;
    return false;
}

bool KxChunk::canRead(uint64_t bytes) {
    if (words != nullptr && bytes <= static_cast<uint64_t>(wordsRemaining()) * 4) return true;
    error = true;
    // Park the cursor at the end, so that every later read fails too.
    pos = std::max(pos, readEnd);
    return false;
}

// ---- words ----

void KxChunk::addInt(int v) {
    if (canStore(4)) words[pos] = static_cast<uint32_t>(v);
    pos++;
}

int KxChunk::getInt() {
    if (!canRead(4)) return 0;
    return static_cast<int>(words[pos++]);
}

void KxChunk::getInt(int& v) { v = getInt(); }

void KxChunk::addFloat(float v) { addInt(static_cast<int>(std::bit_cast<uint32_t>(v))); }

float KxChunk::getFloat() { return std::bit_cast<float>(static_cast<uint32_t>(getInt())); }

void KxChunk::getFloat(float& v) { v = getFloat(); }

void KxChunk::stepBack() {
    if (pos > 0) pos--;
}

void KxChunk::add128Bit(KxBitfield128 field) {
    for (uint32_t w : field.bits) addInt(static_cast<int>(w));
}

KxBitfield128 KxChunk::get128Bit() {
    KxBitfield128 f;
    for (uint32_t& w : f.bits) w = static_cast<uint32_t>(getInt());
    return f;
}

void KxChunk::get128Bit(KxBitfield128& field) { field = get128Bit(); }

// ---- fixed-size fields ----

void KxChunk::writeBytes(const void* src, unsigned n) {
    if (n > 0 && canStore(n)) std::memcpy(reinterpret_cast<char*>(words + pos), src, n);
    // n / 4 rounds down, so a multiple of 4 is what leaves the cursor at the end of the field: 64
    // bytes move it 16 words.
    pos += n / 4;
}

void KxChunk::readNextBytes(char* dst, unsigned n) {
    if (n == 0) return;
    if (!canRead(n)) {
        std::memset(dst, 0, n);
        return;
    }
    std::memcpy(dst, reinterpret_cast<const char*>(words + pos), n);
    pos += n / 4;
}

int KxChunk::addString(const char* src, int n) {
    if (n <= 0) return 0;
    writeBytes(src, static_cast<unsigned>(n));
    return n / 4;
}

int KxChunk::getString(char* dst, int n) {
    if (n <= 0) return 0;
    readNextBytes(dst, static_cast<unsigned>(n));
    return n / 4;
}

int KxChunk::getBytes(unsigned char* dst, unsigned n) {
    if (n == 0) return 0;
    // Unlike readNextBytes this counts the padding: n = 6 needs 8 readable bytes, copies 6, moves
    // two words and returns 2, the bytes used in the last word.
    if (!canRead(static_cast<uint64_t>(wordsFor(n)) * 4)) {
        std::memset(dst, 0, n);
        return static_cast<int>(n % 4);
    }
    std::memcpy(dst, reinterpret_cast<const unsigned char*>(words + pos), n);
    pos += wordsFor(n);
    return static_cast<int>(n % 4);
}

// ---- length-prefixed blocks ----

void KxChunk::writePadded(const void* src, size_t n) {
    uint32_t w = wordsFor(n);
    if (w > 0 && canStore(static_cast<uint64_t>(w) * 4)) {
        // Clearing must come before the copy, or it would wipe data bytes sharing the last word;
        // for 5 bytes, three zero bytes remain.
        words[pos + w - 1] = 0; // the pad bytes
        std::memcpy(reinterpret_cast<char*>(words + pos), src, n);
    }
    pos += w;
}

bool KxChunk::readPadded(uint32_t L, std::string& out) {
    uint64_t padded = static_cast<uint64_t>(wordsFor(L)) * 4;
    // Testing the length before the copy stops a corrupt prefix from causing a huge allocation.
    if (!canRead(padded)) return false;
    out.assign(reinterpret_cast<const char*>(words + pos), L);
    pos += wordsFor(L);
    return true;
}

void KxChunk::addString(const char* s) {
    size_t L = s != nullptr ? std::strlen(s) : 0;
    if (L > std::numeric_limits<int32_t>::max()) {
        error = true;
        L = 0;
    }
    addInt(static_cast<int>(L));
    if (L > 0) writePadded(s, L);
}

void KxChunk::addBytes(const unsigned char* src, unsigned long n) {
    if (src == nullptr) n = 0;
    if (n > std::numeric_limits<int32_t>::max()) {
        error = true;
        n = 0;
    }
    addInt(static_cast<int>(n));
    if (n > 0) writePadded(src, n);
}

int KxChunk::getLimitedString(char* dst, size_t capacity) {
    int L = getInt();
    if (capacity > 0) dst[0] = 0;
    if (L <= 0) return L;
    std::string text;
    if (!readPadded(static_cast<uint32_t>(L), text)) return 0;
    if (capacity > 0) {
        // Text stops at the first zero byte or at capacity - 1: a 10-byte string in an 8-byte dst
        // keeps 7 characters, and the result is 3, the words its bytes took.
        size_t n = std::min(std::strlen(text.c_str()), capacity - 1);
        std::memcpy(dst, text.data(), n);
        dst[n] = 0;
    }
    return static_cast<int>(wordsFor(static_cast<uint32_t>(L)));
}

char* KxChunk::getString() {
    int L = getInt();
    if (L <= 0) return nullptr;
    std::string text;
    if (!readPadded(static_cast<uint32_t>(L), text)) return nullptr;
    // The caller owns the array and frees it with delete[]; the extra byte holds the terminator.
    char* out = new char[static_cast<size_t>(L) + 1];
    std::memcpy(out, text.data(), static_cast<size_t>(L));
    out[L] = 0;
    return out;
}

void KxChunk::getString(std::string& s) {
    int L = getInt();
    if (L <= 0) {
        // The file-backed chunk keeps the target as it was.
        if (isStream == 0) s.clear();
        return;
    }
    std::string text;
    if (!readPadded(static_cast<uint32_t>(L), text)) {
        s.clear();
        return;
    }
    // Assigning from c_str() drops anything after an embedded zero byte.
    s.assign(text.c_str());
}
