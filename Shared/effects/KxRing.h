// Buffer arithmetic shared by the effects that record without pause: writing a
// block into a ring, unrolling a ring oldest sample first, and reading a buffer
// between two samples.
#pragma once

#include <cstddef>

// [audio thread] Writes n samples of `in` into a ring of `length` samples from
// `position` on, wrapping to the start; the position ends just after the last
// sample written (it may equal `length`, and the next write then wraps).
void kxWriteRing(float* ring, size_t length, size_t& position, const float* in, int n);

// [audio thread] Copies a ring of `length` samples whose next write index is
// `position` into out[0 .. length), oldest sample first: out[length - 1] is the
// newest sample. A position at or beyond the length counts as 0.
void kxUnrollRing(const float* ring, size_t length, size_t position, float* out);

// [audio thread] Records input into capture buffers from `position` on, stopping at
// `end` (exclusive); returns whether room is left, that is whether the capture
// goes on. A position already at or past the end records nothing.
template <class Index>
bool kxCapture(float* left, float* right, Index& position, long long end, const float* inL, const float* inR,
               int frames) {
    for (int i = 0; i < frames; ++i) {
        if (static_cast<long long>(position) >= end) return false;
        left[position] = inL[i];
        right[position] = inR[i];
        ++position;
    }
    return static_cast<long long>(position) < end;
}

// [audio thread] Linear interpolation at p >= 0: reads indices trunc(p) and trunc(p) + 1.
inline float kxReadBetween(const float* buffer, float p) {
    const size_t i = static_cast<size_t>(p);
    return buffer[i] + (p - static_cast<float>(i)) * (buffer[i + 1] - buffer[i]);
}
