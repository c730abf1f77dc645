// What the envelope tests share: a context to build envelopes on, chunk
// bodies written word by word, and a comparison of two envelopes' stored state.
#pragma once

#include "KxChunk.h"
#include "KxFlexEnvelope.h"
#include "KxSystemInfo.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace kxtest {

struct EnvelopeContext {
    KxSystemInfo info{1, nullptr, nullptr, nullptr};
};

// The positions of the points in use.
inline std::vector<std::int64_t> positionsOf(const KxFlexEnvelope& e) {
    std::vector<std::int64_t> out;
    for (int k = 0; k < e.numPoints; ++k) out.push_back(e.points[k].position);
    return out;
}

inline std::vector<float> valuesOf(const KxFlexEnvelope& e) {
    std::vector<float> out;
    for (int k = 0; k < e.numPoints; ++k) out.push_back(e.points[k].value);
    return out;
}

// Same stored state: flags, sync length, markers, and every slot's fields.
inline ::testing::AssertionResult sameEnvelope(const KxFlexEnvelope& a, const KxFlexEnvelope& b) {
    if (a.flags != b.flags || a.syncLength != b.syncLength || a.sustainStart != b.sustainStart ||
        a.sustainEnd != b.sustainEnd || a.numPoints != b.numPoints)
        return ::testing::AssertionFailure() << "flags, sync length, markers or count differ";
    for (int k = 0; k < KxFlexEnvelope::kSlots; ++k) {
        const KxFlexBreakPoint& p = a.points[k];
        const KxFlexBreakPoint& q = b.points[k];
        if (p.value != q.value || p.base != q.base || p.position != q.position || p.curveOffset != q.curveOffset ||
            p.curveFactor != q.curveFactor || p.curveScale != q.curveScale)
            return ::testing::AssertionFailure() << "slot " << k << " differs";
    }
    return ::testing::AssertionSuccess();
}

// A chunk body of words as given (floats by their bits).
inline std::uint32_t bitsOf(float v) {
    std::uint32_t u = 0;
    std::memcpy(&u, &v, 4);
    return u;
}

inline void readWords(KxChunk& chunk, const std::vector<std::uint32_t>& words) {
    chunk.setBytes(words.data(), words.size() * 4);
}

// The body of an envelope with the given points (value, base, position each).
struct BodyPoint {
    float value;
    float base;
    std::int32_t position;
};
inline std::vector<std::uint32_t> bodyOf(std::int32_t count, const std::vector<BodyPoint>& points,
                                         std::uint32_t flags = KxFlexEnvelope::kDefaultFlags, float sync = 1.0f) {
    std::vector<std::uint32_t> w{flags, bitsOf(96.0f), bitsOf(sync), 1u, 2u, static_cast<std::uint32_t>(count)};
    for (const BodyPoint& p : points) {
        w.push_back(bitsOf(p.value));
        w.push_back(bitsOf(p.base));
        w.push_back(static_cast<std::uint32_t>(p.position));
    }
    return w;
}

} // namespace kxtest
