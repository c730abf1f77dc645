#include "KxAlphaPixel.h"
#include "KxBufferAlpha.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

using kxalpha::overBlend;

namespace {

constexpr double kCoordLimit = 1073741824.0;

// A coordinate as an int, truncated toward zero and kept inside +-2^30 (NaN as 0).
int coordOf(double v) {
    if (!(v == v)) return 0;
    return static_cast<int>(std::clamp(v, -kCoordLimit, kCoordLimit));
}

// The row of a line position (inside +-2^30): trunc for the picture's rows,
// floor below them so that the coverage keeps its 0 .. 254 range.
int rowFloor(float y) { return static_cast<int>(std::floor(y)); }

// Premultiplies n pixels whose alpha is not 0 (the others keep their bytes).
// The animated views run this over most of their picture on every step, so
// it takes four pixels at a time where the processor can; the results are
// the same byte for byte.
void premultiplyRun(unsigned char* p, int n) {
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i alphaLanes = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
    const __m128i alphaBytes = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    for (; i + 4 <= n; i += 4) {
        auto* at = reinterpret_cast<__m128i*>(p + static_cast<size_t>(i) * 4);
        const __m128i v = _mm_loadu_si128(at);
        const auto scaled = [&](__m128i half) {
            // Each pixel's alpha in all four of its 16-bit lanes.
            const __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(half, 0xFF), 0xFF);
            const __m128i product = _mm_srli_epi16(_mm_mullo_epi16(half, a), 8);
            return _mm_or_si128(_mm_and_si128(alphaLanes, half), _mm_andnot_si128(alphaLanes, product));
        };
        const __m128i out = _mm_packus_epi16(scaled(_mm_unpacklo_epi8(v, zero)), scaled(_mm_unpackhi_epi8(v, zero)));
        // Pixels without alpha stay as they were.
        const __m128i keep = _mm_cmpeq_epi32(_mm_and_si128(v, alphaBytes), zero);
        _mm_storeu_si128(at, _mm_or_si128(_mm_and_si128(keep, v), _mm_andnot_si128(keep, out)));
    }
#endif
    for (; i < n; ++i) {
        unsigned char* q = p + static_cast<size_t>(i) * 4;
        if (q[3] != 0) kxalpha::premultiply(q);
    }
}

} // namespace

void KxBufferAlpha::clearAlpha() {
    if (pictureReady()) std::memset(pixels, 0, static_cast<size_t>(height) * width * 4);
}

void KxBufferAlpha::clearAlpha(int x0, int x1) { clearAlpha(x0, x1, 0, height); }

void KxBufferAlpha::clearAlpha(int x0, int x1, int y0, int y1) {
    if (!pictureReady()) return;
    x0 = std::max(x0, 0);
    x1 = std::min(x1, width);
    y0 = std::max(y0, 0);
    y1 = std::min(y1, height);
    if (x0 >= x1) return;
    for (int y = y0; y < y1; ++y) std::memset(pixelAt(x0, y), 0, static_cast<size_t>(x1 - x0) * 4);
}

void KxBufferAlpha::premult(int x0, int x1) {
    if (!pictureReady()) return;
    premultRuns(x0, x1, 0, height);
}

void KxBufferAlpha::premultRuns(int x0, int x1, int y0, int y1) {
    if (!pictureReady()) return;
    x0 = std::max(x0, 0);
    x1 = std::min(x1, width);
    y0 = std::max(y0, 0);
    y1 = std::min(y1, height);
    if (x0 >= x1) return;
    for (int y = y0; y < y1; ++y) premultiplyRun(pixelAt(x0, y), x1 - x0);
}

void KxBufferAlpha::premult(int x, int y0, int y1) { premult(x, x + 1, y0, y1); }

void KxBufferAlpha::premult(int x0, int x1, int y0, int y1) {
    if (!pictureReady()) return;
    x0 = std::max(x0, 0);
    x1 = std::min(x1, width);
    y0 = std::max(y0, 0);
    y1 = std::min(y1, height);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) kxalpha::premultiply(pixelAt(x, y));
}

void KxBufferAlpha::drawPix(int x, int y, CColor colour) {
    if (pictureReady() && x >= 0 && y >= 0 && x < width && y < height) overBlend(pixelAt(x, y), colour, 255);
}

void KxBufferAlpha::fillRect(CPoint p1, CPoint p2, CColor colour) {
    if (!pictureReady() || colour.alpha == 0 || !(p1.x < p2.x) || !(p1.y < p2.y)) return;
    const int x0 = std::max(coordOf(p1.x), 0), x1 = std::min(coordOf(p2.x), width);
    const int y0 = std::max(coordOf(p1.y), 0), y1 = std::min(coordOf(p2.y), height);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) overBlend(pixelAt(x, y), colour, colour.alpha);
}

void KxBufferAlpha::drawVertLine(int x, int y0, int y1, int alpha) {
    const unsigned a = static_cast<unsigned>(alpha) & 0xFF;
    if (a == 0 || !pictureReady() || x < 0 || x >= width) return;
    const int lo = std::max(std::min(y0, y1), 0), hi = std::min(std::max(y0, y1), height - 1);
    for (int y = lo; y <= hi; ++y) overBlend(pixelAt(x, y), graphColor, a);
}

void KxBufferAlpha::lineTo(CPoint from, CPoint to) {
    const int fx = coordOf(from.x), tx = coordOf(to.x), fy = coordOf(from.y), ty = coordOf(to.y);
    if (tx <= fx || !pictureReady()) return;
    const auto span = [](int a, int b) { return static_cast<float>(static_cast<int64_t>(b) - a); };
    const float s = span(fy, ty) / span(fx, tx);
    const int d = s > 0 ? 1 : -1;
    float y = static_cast<float>(fy);
    int x = fx;
    // Columns left of the picture only move the position.
    if (x < 0) {
        y += s * static_cast<float>(-x);
        x = 0;
    }
    const auto blend = [&](int px, int py, unsigned a) {
        if (py >= 0 && py < height) overBlend(pixelAt(px, py), graphColor, a);
    };
    for (const int end = std::min(tx, width); x < end; ++x, y += s) {
        if (!(std::fabs(y) <= static_cast<float>(kCoordLimit))) continue; // far off the picture
        const int r = rowFloor(y);
        const auto a = static_cast<unsigned>((y - static_cast<float>(r)) * 255.0f);
        if (a != 0) blend(x, r + 1, a);
        blend(x, r, 255 - a);
        if (!(std::fabs(s) > 1.0f)) continue;
        // The run goes on while the counter (s less d per pixel) exceeds 1 in
        // magnitude; rows beyond the picture in the run's direction end it, and
        // rows before the picture are stepped over.
        int k = 0;
        if (d > 0 && r + 1 < 0) k = -(r + 1);
        if (d < 0 && r >= height) k = r - height + 1;
        for (;; ++k) {
            if (k > 0 && !(std::fabs(s - static_cast<float>(k * d)) > 1.0f)) break;
            const int row = r + k * d;
            if ((d > 0 && row >= height) || (d < 0 && row + 1 < 0)) break;
            blend(x, row + 1, 255 - a);
            if (a != 0) blend(x, row, a);
        }
    }
}
