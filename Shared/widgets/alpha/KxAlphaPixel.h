// The alpha renderer's per-pixel rules on R, G, B, A bytes, shared by its
// primitives, fills and line renderers. The integer arithmetic is the
// renderer's own and must stay exactly so (goldens compare bytes).
#pragma once

#include "CGeometry.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace kxalpha {

// Colour bytes times alpha, divided by 256.
inline void premultiply(unsigned char* p) {
    const unsigned a = p[3];
    p[0] = static_cast<unsigned char>((p[0] * a) >> 8);
    p[1] = static_cast<unsigned char>((p[1] * a) >> 8);
    p[2] = static_cast<unsigned char>((p[2] * a) >> 8);
}

// 2^24 / d rounded up, for d = 1 .. 255 (0 for 0). For m < d, (m * q) >> 16 is
// floor(256 m / d): rounding q up adds less than m / 2^16 to the quotient, and
// m d < 2^16 makes that less than 1 / d, which never reaches the next whole
// number.
inline constexpr std::array<uint32_t, 256> kQuotientScale = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t d = 1; d < 256; ++d) t[d] = ((1u << 24) + d - 1) / d;
    return t;
}();

// Colour (r, g, b) at coverage a (1 .. 255) over the pixel: the source term is
// divided by the new alpha while the destination term is premultiplied. The
// source term's high byte, (src * a) >> 8, is below a and so below the new
// alpha, which lets a multiply take the place of the division, exactly.
inline void overBlend(unsigned char* p, unsigned r, unsigned g, unsigned b, unsigned a) {
    const unsigned dstA = p[3];
    const unsigned newA = a + (((255 - a) * dstA) >> 8);
    const unsigned keep = 255 - a;
    const uint32_t scale = kQuotientScale[newA & 0xFF];
    const auto channel = [&](unsigned src, unsigned dst) {
        return static_cast<unsigned char>(((((src * a) >> 8) * scale) >> 16) + ((((dst * dstA) >> 8) * keep) >> 8));
    };
    p[0] = channel(r, p[0]);
    p[1] = channel(g, p[1]);
    p[2] = channel(b, p[2]);
    p[3] = static_cast<unsigned char>(newA);
}

inline void overBlend(unsigned char* p, const CColor& c, unsigned a) { overBlend(p, c.red, c.green, c.blue, a); }

// A block of coverage bytes over-blended in one colour: `rows` rows of `n`
// pixels, `pitch` bytes apart in the picture, their coverages `stride` bytes
// apart and taken >> shift (0 .. 31). Coverage bytes from `coverage` up to
// `coverageEnd` may be read, so that a row may be fetched whole past its n.
struct CoverageBlock {
    unsigned char* pixels;
    long pitch;
    const unsigned char* coverage;
    long stride;
    const unsigned char* coverageEnd;
    long rows, n;
    unsigned shift;
};

// The ways of the renderer's vector routines, the over-blend of a block and
// the premultiply: pixel by pixel, four at a time (the build's baseline),
// eight at a time where the processor has AVX2, sixteen where it has
// AVX-512. Every way gives the bytes of the per-pixel rule.
enum class BlendLanes { one, four, eight, sixteen };
// Whether the processor has the way, whatever way is in force.
bool lanesAvailable(BlendLanes lanes);
// The way of the processor way in force (KxProcessorWay.h), asked once.
BlendLanes widestLanes();

// A routine's way for `lanes` from its ways in the order of BlendLanes; one
// the processor lacks falls back to the per-pixel way.
template <typename Way>
Way wayFor(const std::array<Way, 4>& ways, BlendLanes lanes) {
    return ways[static_cast<size_t>(lanesAvailable(lanes) ? lanes : BlendLanes::one)];
}

void overBlendBlock(const CoverageBlock& block, const CColor& c, BlendLanes lanes);
// Through the widest way the processor has.
void overBlendBlock(const CoverageBlock& block, const CColor& c);

// A transparent pixel taking the fill colour, premultiplied.
inline void fillPixel(unsigned char* p, const CColor& f) {
    const unsigned a = f.alpha;
    p[0] = static_cast<unsigned char>((f.red * a) >> 8);
    p[1] = static_cast<unsigned char>((f.green * a) >> 8);
    p[2] = static_cast<unsigned char>((f.blue * a) >> 8);
    p[3] = f.alpha;
}

// A line pixel (its own alpha as weight) mixed into the fill colour, then
// premultiplied with the larger of the two alphas.
inline void fillBlend(unsigned char* p, const CColor& f) {
    const unsigned a = p[3];
    const unsigned newA = std::max<unsigned>(a, f.alpha);
    const auto channel = [&](unsigned line, unsigned fill) {
        const unsigned m = ((line * a + (256 - a) * fill) >> 8) & 0xFF;
        return static_cast<unsigned char>((m * newA) >> 8);
    };
    p[0] = channel(p[0], f.red);
    p[1] = channel(p[1], f.green);
    p[2] = channel(p[2], f.blue);
    p[3] = static_cast<unsigned char>(newA);
}

// A graph value as a fraction of the height inside 0 .. 1 (NaN as 0).
inline float unitOf(float v) {
    if (!(v > 0.0f)) return 0.0f;
    return v < 1.0f ? v : 1.0f;
}

} // namespace kxalpha
