// The editing steps of a sample instrument: normalising and scaling, moving the
// loop markers to zero crossings, cutting and cross-fading the loop. None of them
// takes the handshake flag; they run where the buffers are edited, never while a
// loader replaces them.
#include "KxSampleData.h"

#include "KxMessageBox.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// s x factor truncated toward zero and saturated to 16 bits.
int16_t scaled(int16_t s, float factor) {
    const float v = static_cast<float>(s) * factor;
    if (!(v <= 32767.0f)) return 32767;
    if (v < -32768.0f) return -32768;
    return static_cast<int16_t>(v);
}

void scaleSamples(int16_t* data, int32_t count, float factor) {
    for (int32_t i = 0; i < count; ++i) data[i] = scaled(data[i], factor);
}

} // namespace

float KxSampleData::getMax() const {
    if (frames < 1 || left == nullptr) return 0.0f;
    int peak = 0;
    for (int32_t i = 0; i < frames; ++i) peak = std::max(peak, std::abs(static_cast<int>(left[i])));
    if (right != nullptr)
        for (int32_t i = 0; i < frames; ++i) peak = std::max(peak, std::abs(static_cast<int>(right[i])));
    return static_cast<float>(peak);
}

void KxSampleData::normalize(float level) {
    const float peak = getMax();
    if (peak == 0.0f) return;
    // One factor for both channels keeps their balance. With level 1 and a peak of 16384 it is
    // about 1.98, which takes the peak to 32439.
    const float factor = level * kNormalizeLevel / peak;
    if (!std::isfinite(factor)) return;
    scaleSamples(left, frames, factor);
    if (right != nullptr && right != left) scaleSamples(right, frames, factor);
}

void KxSampleData::mult(float factor) {
    if (left == nullptr || frames < 1 || !std::isfinite(factor)) return;
    // The first guard sample is scaled with the data; the buffers always hold it.
    const int32_t count = std::min(frames + 1, capacity);
    scaleSamples(left, count, factor);
    if (right != nullptr && right != left) scaleSamples(right, count, factor);
}

// Only the left channel decides, and the callers have checked that it exists. The sign must change
// between neighbours, so -5, 0, 5 holds no crossing, while 3, -2, 4 gives index 2. The lower bound
// of 1 keeps left[i - 1] inside the buffer.
int KxSampleData::risingCrossingAfter(int from) const {
    for (int32_t i = std::max(from + 1, 1); i < frames; ++i)
        if (left[i - 1] * left[i] < 0 && left[i] > 0) return i;
    return -1;
}

void KxSampleData::findFirstZeroCross() {
    if (left == nullptr || frames < 2) return;
    const int i = risingCrossingAfter(0);
    if (i > 0) firstZero = i;
}

int KxSampleData::nextZero(bool startMarker, int from) {
    int32_t& marker = startMarker ? loopStart : loopEnd;
    if (left == nullptr || frames < 1) return marker;
    const int p = std::max(from == -1 ? marker : from, 0);
    if (p >= frames) return marker;
    const int i = risingCrossingAfter(p);
    if (i < 0) return marker;
    // A crossing at or beyond the other marker is refused, not clamped: with a loop from 100 to
    // 200, a start crossing at 210 leaves loopStart at 100.
    if (startMarker ? i < loopEnd : loopStart < i) marker = i;
    return marker;
}

void KxSampleData::setLoop(int start, int end) {
    // The start is tested against the old loopEnd, and the end then against the start this call
    // leaves.
    nextZero(true, start);
    nextZero(false, end);
}

int KxSampleData::prevZero(bool startMarker, int from) {
    int32_t& marker = startMarker ? loopStart : loopEnd;
    const int p = std::min(from == -1 ? marker : from, frames - 1);
    if (p < 1 || left == nullptr) return p;
    for (int i = p - 1; i >= 1; --i) {
        if (left[i] * left[i + 1] < 0 && left[i] < 0) {
            // In 5, 3, -2, 4 a search from 3 finds index 2. It is returned even when this test
            // refuses to move the marker.
            if (startMarker ? i < loopEnd : i > loopStart) marker = i;
            return i;
        }
    }
    return 1;
}

void KxSampleData::cutEnd(int n) {
    if (n <= 0 || n >= frames) return;
    // Only the count shrinks; the buffers and capacity stay as allocated. Cutting 200 of 1000
    // frames moves a loopEnd of 1000 to 800.
    frames -= n;
    framesF = static_cast<float>(frames);
    clampLoop();
}

void KxSampleData::cutStart(int n) {
    if (left == nullptr || n <= 0 || n >= frames) return;
    // The pointers lead into this record's own buffers, which load() copies before it frees them.
    load(left + n, right != nullptr ? right + n : nullptr, frames - n, sampleRate);
}

void KxSampleData::xfade(int size, int) {
    const int64_t start = loopStart, end = loopEnd;
    // start >= size keeps the source samples at index 0 or above, and the loop length test keeps
    // the faded stretch inside the loop.
    const bool fits = start >= size && end - start >= size && end <= frames && left != nullptr && frames > 0;
    if (!fits) {
        KxMSGBOX("xfade problem: loops: %d, loope :%d xfadesize %d samplesize:%d name:%s", loopStart, loopEnd, size,
                 frames, name.c_str());
        return;
    }
    auto fade = [&](int16_t* data) {
        for (int k = 0; k < size; ++k) {
            // With size 4, loopStart 100 and loopEnd 200, samples 196 to 199 take 0, 1/4, 1/2 and
            // 3/4 of samples 96 to 99, so the loop end leads towards sample 100.
            const float t = static_cast<float>(k) / static_cast<float>(size);
            int16_t& target = data[loopEnd - size + k];
            const float mixed = static_cast<float>(target) * (1.0f - t) +
                                static_cast<float>(data[loopStart - size + k]) * t;
            // A weighted mean of two 16-bit values stays in their range, so no saturation is
            // needed.
            target = static_cast<int16_t>(mixed);
        }
    };
    fade(left);
    if (right != nullptr && right != left) fade(right);
}
