/*
 * Copies samples between rings and straight buffers in blocks that are split where the ring wraps.
 * KxRingSnapshot counts in saved_ how much of its copy has been moved out; beforeWrite must run
 * ahead of kxWriteRing on the same rings, or samples still owed to the copy are lost. settle
 * finishes the copy at once, while saveAhead fills a range without touching that count.
 */
#include "KxRing.h"

#include <algorithm>
#include <cstring>

void kxWriteRing(float* ring, size_t length, size_t& position, const float* in, int n) {
    if (length == 0) return;
    size_t left = n > 0 ? static_cast<size_t>(n) : 0;
    while (left > 0) {
        if (position >= length) position = 0;
        // With length 8, position 6 and n = 5, two samples land at 6 and 7, then three at 0 to 2,
        // leaving the position at 3.
        const size_t k = std::min(left, length - position);
        std::memcpy(ring + position, in, k * sizeof(float));
        position += k;
        in += k;
        left -= k;
    }
}

void kxUnrollRing(const float* ring, size_t length, size_t position, float* out) {
    if (position >= length) position = 0;
    const size_t older = length - position;
    std::memcpy(out, ring + position, older * sizeof(float));
    std::memcpy(out + older, ring, position * sizeof(float));
}

void KxRingSnapshot::take(size_t position, size_t length, size_t eagerFrom) {
    start_ = position >= length ? 0 : position;
    length_ = length;
    // An empty ring gets 0 here, so nothing is pending and the copy loops never run.
    eagerFrom_ = eagerFrom < length ? eagerFrom : length;
    saved_ = 0;
}

void KxRingSnapshot::beforeWrite(const float* ringL, const float* ringR, float* copyL, float* copyR, size_t n) {
    if (!pending()) return;
    size_t left = n < eagerFrom_ - saved_ ? n : eagerFrom_ - saved_;
    while (left > 0) {
        const size_t from = ringIndex(saved_);
        const size_t k = std::min(left, length_ - from);
        std::memcpy(copyL + saved_, ringL + from, k * sizeof(float));
        std::memcpy(copyR + saved_, ringR + from, k * sizeof(float));
        saved_ += k;
        left -= k;
    }
    if (saved_ >= eagerFrom_) drop();
}

void KxRingSnapshot::settle(const float* ringL, const float* ringR, float* copyL, float* copyR) {
    if (pending()) beforeWrite(ringL, ringR, copyL, copyR, eagerFrom_ - saved_);
}

void KxRingSnapshot::saveAhead(const float* ring, float* copy, size_t first, size_t last) const {
    if (!pending() || last < first) return;
    size_t j = first > saved_ ? first : saved_;
    const size_t end = last < eagerFrom_ ? last + 1 : eagerFrom_;
    while (j < end) {
        const size_t from = ringIndex(j);
        const size_t k = std::min(end - j, length_ - from);
        std::memcpy(copy + j, ring + from, k * sizeof(float));
        j += k;
    }
}
