/*
 * Clears, premultiplies and blends pixels of the picture in place, four bytes per pixel. Nothing
 * happens unless pictureReady() holds, and coordinates are cut to the picture before a pixel
 * address is formed. Ranges are half-open, except in drawVertLine, which includes both end rows.
 * Drawing goes through overBlend onto what is already there, so the order of calls matters.
 */
#include "KxAlphaPixel.h"
#include "KxBufferAlpha.h"
#include "KxPremultiplyRuns.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

using kxalpha::overBlend;

namespace {

constexpr double kCoordLimit = 1073741824.0;

// A coordinate as an int, truncated toward zero and kept inside +-2^30 (NaN as 0).
int coordOf(double v) {
    // Clamping would pass NaN through, and converting it to int is undefined.
    if (!(v == v)) return 0;
    return static_cast<int>(std::clamp(v, -kCoordLimit, kCoordLimit));
}

// The row of a line position (inside +-2^30): trunc for the picture's rows,
// floor below them so that the coverage keeps its 0 .. 254 range.
int rowFloor(float y) { return static_cast<int>(std::floor(y)); }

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
    // A negative width would turn into a huge size_t in the memset below.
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
    for (int y = y0; y < y1; ++y) kxalpha::premultiplyRun(pixelAt(x0, y), x1 - x0);
}

// Three arguments mean one column and a row range; two mean a column range over the full height.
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

// Corners are truncated, so x from 1.2 to 3.9 fills columns 1 and 2, and 0.2 to 0.8 fills none.
// The negated comparisons also reject NaN.
void KxBufferAlpha::fillRect(CPoint p1, CPoint p2, CColor colour) {
    if (!pictureReady() || colour.alpha == 0 || !(p1.x < p2.x) || !(p1.y < p2.y)) return;
    const int x0 = std::max(coordOf(p1.x), 0), x1 = std::min(coordOf(p2.x), width);
    const int y0 = std::max(coordOf(p1.y), 0), y1 = std::min(coordOf(p2.y), height);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) overBlend(pixelAt(x, y), colour, colour.alpha);
}

// The ends may come in either order. Only the low 8 bits of alpha count, so 256 draws nothing.
void KxBufferAlpha::drawVertLine(int x, int y0, int y1, int alpha) {
    const unsigned a = static_cast<unsigned>(alpha) & 0xFF;
    if (a == 0 || !pictureReady() || x < 0 || x >= width) return;
    const int lo = std::max(std::min(y0, y1), 0), hi = std::min(std::max(y0, y1), height - 1);
    for (int y = lo; y <= hi; ++y) overBlend(pixelAt(x, y), graphColor, a);
}

void KxBufferAlpha::lineTo(CPoint from, CPoint to) {
    const int fx = coordOf(from.x), tx = coordOf(to.x), fy = coordOf(from.y), ty = coordOf(to.y);
    if (tx <= fx || !pictureReady()) return;
    // Two coordinates can lie 2^31 apart, which overflows int, hence the 64-bit difference.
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
    // Column tx is left out, so a following line starting there does not blend it twice.
    for (const int end = std::min(tx, width); x < end; ++x, y += s) {
        // The skipped column still advances y, so the line can come back into range.
        if (!(std::fabs(y) <= static_cast<float>(kCoordLimit))) continue; // far off the picture
        const int r = rowFloor(y);
        // The two rows share 255: y = 2.25 gives a = 63, so row 3 gets 63 and row 2 gets 192.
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
            // With s = 3 and k starting at 0, steps 0 and 1 run and step 2 stops, which at a = 0
            // covers rows r to r + 2.
            if (k > 0 && !(std::fabs(s - static_cast<float>(k * d)) > 1.0f)) break;
            const int row = r + k * d;
            // Each step touches row and row + 1, so an upward run must still handle row -1 to
            // reach row 0.
            if ((d > 0 && row >= height) || (d < 0 && row + 1 < 0)) break;
            blend(x, row + 1, 255 - a);
            if (a != 0) blend(x, row, a);
        }
    }
}
