#include "KxRing.h"

#include <algorithm>
#include <cstring>

void kxWriteRing(float* ring, size_t length, size_t& position, const float* in, int n) {
    if (length == 0) return;
    size_t left = n > 0 ? static_cast<size_t>(n) : 0;
    while (left > 0) {
        if (position >= length) position = 0;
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
