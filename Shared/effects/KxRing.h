// Buffer arithmetic shared by the effects that record without pause: writing a
// block into a ring, unrolling a ring oldest sample first, a copy of a ring taken
// as the ring's writes come to it, and reading a buffer between two samples.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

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
    const long long from = static_cast<long long>(position);
    if (from >= end) return false;
    const long long n = frames < end - from ? frames : end - from;
    if (n <= 0) return true;
    std::memcpy(left + position, inL, static_cast<size_t>(n) * sizeof(float));
    std::memcpy(right + position, inR, static_cast<size_t>(n) * sizeof(float));
    position = static_cast<Index>(from + n);
    return from + n < end;
}

// [audio thread] Linear interpolation at p >= 0 of a buffer read through `at`:
// reads indices trunc(p) and trunc(p) + 1.
template <class At>
float kxReadBetweenAt(const At& at, float p) {
    const size_t i = static_cast<size_t>(p);
    const float a = at(i);
    return a + (p - static_cast<float>(i)) * (at(i + 1) - a);
}

// [audio thread] The same of a plain buffer.
inline float kxReadBetween(const float* buffer, float p) {
    return kxReadBetweenAt([buffer](size_t i) { return buffer[i]; }, p);
}

// A copy of a stereo ring, oldest sample first, as the ring stood at one moment.
// Taking it copies nothing: each sample is saved only just before the ring's own
// writes overwrite it, and until then it is read from the ring. A four-beat ring
// thus costs nothing on the tick its copy is taken, and one sample saved per sample
// written afterwards. Copy indices from `eagerFrom` on are never read from the
// ring: the caller fills them itself when it takes the copy.
class KxRingSnapshot {
public:
    // [audio thread] The copy of rings of `length` samples whose next write index is
    // `position` (one at or beyond the length counts as 0).
    void take(size_t position, size_t length, size_t eagerFrom);
    // [audio thread] Before the rings' next n samples are written.
    void beforeWrite(const float* ringL, const float* ringR, float* copyL, float* copyR, size_t n);
    // [audio thread] Saves everything still in the rings: before they change size or place.
    void settle(const float* ringL, const float* ringR, float* copyL, float* copyR);
    // [audio thread] Fills copy indices first .. last of one channel that are not saved
    // yet with what the ring holds for them, which is what the ring's writes will save
    // there later; a caller that reads only those indices may then read the copy alone.
    // Leaves what counts as saved as it was.
    void saveAhead(const float* ring, float* copy, size_t first, size_t last) const;
    // The copy buffers hold the whole copy (after both were cleared, or written anew).
    void drop() { saved_ = kComplete; }
    bool pending() const { return saved_ < eagerFrom_; }

    // [audio thread] Sample j of the copy of one channel.
    float at(const float* ring, const float* copy, size_t j) const {
        return j < saved_ || j >= eagerFrom_ ? copy[j] : ring[ringIndex(j)];
    }
    // [audio thread] Linear interpolation at p >= 0 of one channel of the copy.
    float readBetween(const float* ring, const float* copy, float p) const {
        if (!pending()) return kxReadBetween(copy, p);
        return kxReadBetweenAt([&](size_t j) { return at(ring, copy, j); }, p);
    }
    // The ring sample that copy index j comes from.
    size_t ringIndex(size_t j) const {
        const size_t k = start_ + j;
        return k < length_ ? k : k - length_;
    }

private:
    static constexpr size_t kComplete = SIZE_MAX;
    size_t start_ = 0;
    size_t length_ = 0;
    size_t eagerFrom_ = 0;
    size_t saved_ = kComplete;
};
