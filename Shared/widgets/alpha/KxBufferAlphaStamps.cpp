// Coverage stamps: small shapes of 8-bit coverage over-blended in a colour, so
// that they pile up on each other and on whatever was drawn before. Every
// stamp is cut to the picture; a stamp whose position is not a number draws
// nothing.
#include "KxAlphaPixel.h"
#include "KxBufferAlpha.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kFarOff = 1073741824.0f;

// trunc(v) as a picture coordinate; NaN and huge values land far outside.
long coordOf(float v) {
    if (!(v == v)) return -static_cast<long>(kFarOff);
    return static_cast<long>(std::clamp(v, -kFarOff, kFarOff));
}

// The sub-pixel phase (0 .. 9) of a position: tenths of its fraction. The
// fraction of a negative position counts from its own integer part.
unsigned phaseOf(float v) {
    if (!(std::fabs(v) < kFarOff)) return 0;
    const float f = v - std::trunc(v);
    return static_cast<unsigned>(std::clamp(static_cast<int>(f * 9.999f), 0, 9));
}

// The 24 cells of the 7 x 7 ring: rows 0, 1, 5, 6 at columns 2 .. 4 and rows
// 2 .. 4 at columns 0, 1, 5, 6; the centre and the corners stay out.
constexpr unsigned char kRingCells[24][2] = {
    {0, 2}, {0, 3}, {0, 4}, {1, 2}, {1, 3}, {1, 4}, {2, 0}, {2, 1}, {2, 5}, {2, 6}, {3, 0}, {3, 1},
    {3, 5}, {3, 6}, {4, 0}, {4, 1}, {4, 5}, {4, 6}, {5, 2}, {5, 3}, {5, 4}, {6, 2}, {6, 3}, {6, 4}};

} // namespace

void KxBufferAlpha::blendAt(const CColor& colour, long x, long y, unsigned k) {
    if (k != 0 && x >= 0 && y >= 0 && x < width && y < height) kxalpha::overBlend(pixelAt(x, y), colour, k);
}

void KxBufferAlpha::stampMap(const CColor& colour, long left, long top, const unsigned char* map, unsigned n,
                             long stride, unsigned shift) {
    if (map == nullptr || !pictureReady()) return;
    const long size = n;
    const long j0 = std::max(0L, -left), j1 = std::min(size, width - left);
    const long i0 = std::max(0L, -top), i1 = std::min(size, height - top);
    if (i0 >= i1 || j0 >= j1) return;
    const kxalpha::CoverageBlock block{pixelAt(static_cast<int>(left + j0), static_cast<int>(top + i0)),
                                       static_cast<long>(width) * 4,
                                       map + i0 * stride + j0,
                                       stride,
                                       map + (size - 1) * stride + size,
                                       i1 - i0,
                                       j1 - j0,
                                       shift};
    kxalpha::overBlendBlock(block, colour);
}

void KxBufferAlpha::drawAlphaMap(CColor colour, int x, int y, const unsigned char* map, unsigned n) {
    const long half = n / 2;
    stampMap(colour, static_cast<long>(x) - half + 1, static_cast<long>(y) - half - 1, map, n, n, 0);
}

void KxBufferAlpha::drawAlphaMap2(CColor colour, float x, float y, const unsigned char* sheet, unsigned n,
                                  unsigned char shift) {
    if (sheet == nullptr) return;
    const long half = n / 2, size = n;
    const unsigned char* map = sheet + phaseOf(y) * size * size * 10 + phaseOf(x) * size;
    stampMap(colour, coordOf(x) - half + 2, coordOf(y) - half, map, n, 10 * size, shift & 31u);
}

void KxBufferAlpha::drawAlphaMap7x7(CColor colour, float x, float y, const unsigned char* sheet, bool half) {
    if (sheet == nullptr || !pictureReady()) return;
    const long cx = coordOf(x), cy = coordOf(y);
    const unsigned char* map = sheet + phaseOf(y) * 490 + phaseOf(x) * 7;
    const unsigned s = half ? 1 : 0;
    for (const auto& cell : kRingCells)
        blendAt(colour, cx - 1 + cell[1], cy - 3 + cell[0], static_cast<unsigned>(map[cell[0] * 70 + cell[1]]) >> s);
}

void KxBufferAlpha::drawAlphaLine(CColor colour, float x, float y, const unsigned char*, unsigned) {
    if (!pictureReady()) return;
    const long cx = coordOf(x), cy = coordOf(y);
    if (!(std::fabs(x) < kFarOff)) return;
    const float f = x - std::trunc(x);
    for (int k = 0; k < 8; ++k) {
        const float v = static_cast<float>(k) * 29.25f + 20.0f;
        blendAt(colour, cx, cy + k, static_cast<unsigned>(static_cast<int>(v * (1.0f - f)) & 0xFF));
        blendAt(colour, cx + 1, cy + k, static_cast<unsigned>(static_cast<int>(v * f) & 0xFF));
    }
}

void KxBufferAlpha::drawGradient(CColor colour, float x, float y, const unsigned char* ramp, unsigned n) {
    if (ramp == nullptr || n == 0 || !pictureReady()) return;
    const long cx = coordOf(x), cy = coordOf(y);
    for (long k = 0; k < static_cast<long>(n); ++k) {
        const unsigned r = ramp[k];
        if (r == 0) continue;
        blendAt(colour, cx + k, cy, r);
        blendAt(colour, cx - k, cy, r);
        blendAt(colour, cx, cy + k, r);
        blendAt(colour, cx, cy + k, r);
    }
}
