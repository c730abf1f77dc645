// What the output-hash tests share: a reproducible programme of noise, silence and
// single-sample clicks, and a hash of the exact bits of rendered audio. A test that
// holds a hash proves that a rewrite of an inner loop left every sample as it was.
#pragma once

#include "KxSignals.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace kxtest {

// A small generator of our own, so that the programme is the same with every
// standard library.
struct KxHashRandom {
    std::uint32_t state;
    explicit KxHashRandom(std::uint32_t seed) : state(seed ? seed : 1u) {}
    std::uint32_t next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    // 0 .. n - 1
    std::uint32_t below(std::uint32_t n) { return n ? next() % n : 0; }
    // [0, 1)
    float unit() { return static_cast<float>(next() >> 8) * (1.0f / 16777216.0f); }
};

// Segments chosen from the seed: half a second of noise at a level between -30 and
// -4 dBFS, of noise with clicks, or of silence with a few clicks (a tail, then a
// wake-up), or 0.5 to 3 s of plain silence (long enough for an engine to fall asleep).
inline Signal noiseAndClicks(size_t frames, double sampleRate, std::uint32_t seed) {
    Signal x(frames, 0.0f);
    KxHashRandom r(seed);
    const size_t half = static_cast<size_t>(sampleRate / 2.0);
    size_t segment = half;
    for (size_t start = 0; start < frames; start += segment) {
        const std::uint32_t kind = r.below(4);
        segment = kind == 3 ? half * (1 + r.below(6)) : half;
        const size_t end = start + segment < frames ? start + segment : frames;
        const float level = 0.03f + 0.6f * r.unit();
        if (kind <= 1)
            for (size_t i = start; i < end; ++i)
                x[i] = (r.unit() * 2.0f - 1.0f) * level;
        if (kind == 1 || kind == 2) {
            const std::uint32_t clicks = 1 + r.below(6);
            for (std::uint32_t c = 0; c < clicks; ++c) {
                const size_t at = start + r.below(static_cast<std::uint32_t>(end - start));
                x[at] = (r.below(2) ? 0.9f : -0.9f) * (0.5f + 0.5f * r.unit());
            }
        }
    }
    return x;
}

// FNV-1a over the bit patterns of the samples.
class KxAudioHash {
public:
    void add(const float* x, size_t n) {
        for (size_t i = 0; i < n; ++i) {
            std::uint32_t bits;
            std::memcpy(&bits, &x[i], sizeof bits);
            for (int b = 0; b < 4; ++b) {
                hash_ ^= (bits >> (8 * b)) & 0xffu;
                hash_ *= 0x100000001b3ull;
            }
        }
    }
    void add(const Signal& x) { add(x.data(), x.size()); }
    std::uint64_t value() const { return hash_; }

private:
    std::uint64_t hash_ = 0xcbf29ce484222325ull;
};

// Renders both channels in place in random host blocks of 1 to `longest` frames, calling
// `before` with the position ahead of each block, and hashes the result.
template <class Driver, class Before>
std::uint64_t renderInRandomBlocks(Driver& d, Signal& left, Signal& right, KxHashRandom& r, Before before,
                                   std::uint32_t longest = 1024) {
    const size_t frames = left.size();
    for (size_t at = 0; at < frames;) {
        before(at);
        const int n = static_cast<int>(std::min<size_t>(1 + r.below(longest), frames - at));
        d.process(left.data() + at, right.data() + at, n);
        at += static_cast<size_t>(n);
    }
    KxAudioHash hash;
    hash.add(left);
    hash.add(right);
    return hash.value();
}

} // namespace kxtest
