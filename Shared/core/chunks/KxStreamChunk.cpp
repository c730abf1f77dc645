/*
 * Carries the chunk's word operations over to an open file, so data passes straight between the
 * caller and the file without a word buffer. Failures are not returned by most calls: they raise
 * the error flag, which nothing here lowers again, so a caller can run a series of operations and
 * check once at the end.
 */
#include "KxStreamChunk.h"

#include "KxLIB.h"

#include <cstring>

// isStream marks the chunk as having no words in memory; inflateCompressedBody refuses it for that
// reason.
KxStreamChunk::KxStreamChunk() {
    presetVersion = KxLIB::getPresetVersion();
    isStream = 1;
    countOnly = false;
}

KxStreamChunk::~KxStreamChunk() { closeFile(); }

int KxStreamChunk::readNext4Bytes() {
    uint32_t w = 0;
    // One to three stray bytes at the end are no word: they stay unread and the answer is 0 with
    // the error raised.
    if (file.remaining() < 4 || !file.read(&w, 4)) {
        error = true;
        return 0;
    }
    return static_cast<int>(w);
}

uint32_t KxStreamChunk::wordsRemaining() { return static_cast<uint32_t>(file.remaining() / 4); }

void KxStreamChunk::addInt(int v) {
    if (!file.write(&v, 4)) error = true;
}

int KxStreamChunk::getInt() { return readNext4Bytes(); }
void KxStreamChunk::getInt(int& v) { v = readNext4Bytes(); }

void KxStreamChunk::addFloat(float v) {
    if (!file.write(&v, 4)) error = true;
}

// The word's bits are taken as they are, not converted: 0x3F800000 gives 1.0, and a failed read
// gives 0.0.
float KxStreamChunk::getFloat() { return std::bit_cast<float>(static_cast<uint32_t>(readNext4Bytes())); }
void KxStreamChunk::getFloat(float& v) { v = getFloat(); }

KxBitfield128 KxStreamChunk::get128Bit() {
    KxBitfield128 f;
    for (uint32_t& w : f.bits) w = static_cast<uint32_t>(readNext4Bytes());
    return f;
}

void KxStreamChunk::get128Bit(KxBitfield128& field) { field = get128Bit(); }

void KxStreamChunk::writeBytes(const void* src, unsigned n) {
    if (!file.write(src, n)) error = true;
}

// Writes exactly n bytes without padding and answers whole words only: n 10 writes 10 bytes and
// returns 2. Only a multiple of 4 keeps the file on a word boundary.
int KxStreamChunk::addString(const char* src, int n) {
    if (n <= 0) return 0;
    writeBytes(src, static_cast<unsigned>(n));
    return n / 4;
}

void KxStreamChunk::readNextBytes(char* dst, unsigned n) {
    if (n == 0) return;
    if (file.remaining() < n || !file.read(dst, n)) {
        // Clears the whole target, so the caller never works with a half-filled buffer.
        std::memset(dst, 0, n);
        error = true;
    }
}

int KxStreamChunk::getString(char* dst, int n) {
    if (n <= 0) return 0;
    readNextBytes(dst, static_cast<unsigned>(n));
    return n / 4;
}

void KxStreamChunk::writePadded(const void* src, size_t n) {
    static const char zeros[4] = {0, 0, 0, 0};
    // The outer remainder turns a padding of 4 into 0: 5 bytes get 3 zeros, 8 bytes get none.
    if (!file.write(src, n) || !file.write(zeros, (4 - n % 4) % 4)) error = true;
}

bool KxStreamChunk::readPadded(uint32_t L, std::string& out) {
    // Widened before rounding, so a length near the 32-bit limit cannot wrap to a small one. The
    // check against the file then comes before the resize, so a false length costs no memory.
    size_t padded = (static_cast<size_t>(L) + 3) / 4 * 4;
    if (file.remaining() < padded) {
        error = true;
        return false;
    }
    out.resize(padded);
    if (!file.read(out.data(), padded)) {
        error = true;
        return false;
    }
    // The padding is read too, so the next read starts on a word, and is then cut off: L 5 reads 8
    // bytes and keeps 5.
    out.resize(L);
    return true;
}
