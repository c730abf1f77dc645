// Fills between the drawn line and a base, column by column. The line's lower
// flank is mixed into the fill so that no seam shows; the line pixels beyond
// it only get the premultiplication the line renderer left to the fill.
#include "KxAlphaPixel.h"
#include "KxBufferAlpha.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

using kxalpha::fillBlend;
using kxalpha::fillPixel;
using kxalpha::premultiply;

int KxBufferAlpha::lineRowFrom(int x, int y, int step) const {
    const long stride = static_cast<long>(width) * 4 * step;
    for (long at = (static_cast<long>(y) * width + x) * 4; y >= 0 && y < height; y += step, at += stride)
        if (pixels[at + 3] != 0) break;
    return y;
}

void KxBufferAlpha::fillRows(int x, int from, int to) {
    from = std::max(from, 0);
    to = std::min(to, height - 1);
    const long stride = static_cast<long>(width) * 4;
    long at = (static_cast<long>(from) * width + x) * 4;
    if (fillMode == 2) {
        for (int y = from; y <= to; ++y, at += stride) fillPixel(pixels + at, tableEntry(y));
        return;
    }
    // One colour for the whole run: its premultiplied bytes are made once.
    unsigned char filled[4];
    fillPixel(filled, columnFill(x));
    for (int y = from; y <= to; ++y, at += stride) std::memcpy(pixels + at, filled, 4);
}

void KxBufferAlpha::fillUnder(int from, int to) {
    from = std::max(from, 0);
    to = std::min(to, width);
    if (!pictureReady()) return;
    for (int x = from; x < to; ++x) underColumn(x, lineRowFrom(x, 0, 1));
}

void KxBufferAlpha::underColumn(int x, int y) {
    const int h = height;
    fillRows(x, 0, y - 1);
    if (y == h) return;
    // The whole lower flank takes the colour of the row where the line starts.
    const CColor f = fillMode == 2 ? tableEntry(y) : columnFill(x);
    unsigned alpha = pixelAt(x, y)[3];
    for (;;) {
        fillBlend(pixelAt(x, y), f);
        // At the top row the pixel "above" is the same pixel.
        const int above = y + 1 < h ? y + 1 : y;
        if (pixelAt(x, above)[3] <= alpha) break;
        y = above;
        alpha = pixelAt(x, y)[3];
    }
    for (++y; y < h && pixelAt(x, y)[3] != 0; ++y) premultiply(pixelAt(x, y));
}

void KxBufferAlpha::fillBipolar(int from, int to) {
    from = std::max(from, 0);
    to = std::min(to, width);
    if (!pictureReady()) return;
    for (int x = from; x < to; ++x) bipolarColumn(x, lineRowFrom(x, 0, 1), kTopUnknown);
}

void KxBufferAlpha::bipolarColumn(int x, int first, int top) {
    const int h = height, half = height >> 1;
    if (first == h) return;
    // Which side of the centre holds more of the line decides the fill.
    unsigned lower = 0, upper = 0;
    for (int y = first; y < h && pixelAt(x, y)[3] != 0; ++y) (y < half ? lower : upper) += pixelAt(x, y)[3];
    if (lower < upper) {
        middleUp(x, first);
    } else {
        middleDown(x, top == kTopUnknown ? lineRowFrom(x, h - 1, -1) : top);
    }
}

void KxBufferAlpha::fillMiddleUp(int x) {
    if (columnReady(x)) middleUp(x, lineRowFrom(x, 0, 1));
}

void KxBufferAlpha::middleUp(int x, int y) {
    const int h = height, mid = height / 2 - 1;
    fillRows(x, mid, y - 1);
    if (y == h) return;
    const CColor f = columnFill(x);
    for (;;) {
        unsigned char* p = pixelAt(x, y);
        const unsigned alpha = p[3];
        if (y < mid) {
            premultiply(p);
        } else {
            fillBlend(p, fillMode == 2 ? tableEntry(y) : f);
        }
        if (y + 1 >= h) return;
        if (pixelAt(x, y + 1)[3] <= alpha) break;
        ++y;
    }
    for (++y; y < h && pixelAt(x, y)[3] != 0; ++y) premultiply(pixelAt(x, y));
}

void KxBufferAlpha::fillMiddleDown(int x) {
    if (columnReady(x)) middleDown(x, lineRowFrom(x, height - 1, -1));
}

void KxBufferAlpha::middleDown(int x, int y) {
    const int half = height / 2;
    fillRows(x, y + 1, half - 2);
    if (y < 0) return;
    const CColor f = columnFill(x);
    for (;;) {
        unsigned char* p = pixelAt(x, y);
        const unsigned alpha = p[3];
        if (y < half - 1) {
            fillBlend(p, fillMode == 2 ? tableEntry(y) : f);
        } else {
            premultiply(p);
        }
        if (y == 0) return;
        if (pixelAt(x, y - 1)[3] <= alpha) break;
        --y;
    }
    for (--y; y >= 0 && pixelAt(x, y)[3] != 0; --y) premultiply(pixelAt(x, y));
}

void KxBufferAlpha::fillUnderMulti(int x) {
    if (!columnReady(x) || heightRows < height + 1) return;
    const uint16_t* q = columnBuffers[0];
    const int h = height;
    const CColor flat = columnFill(x);
    int y = 0;
    if (fillMode == 2) {
        for (; y < h && q[y] == 0; ++y) {
            const CColor e = tableEntry(y);
            if (e.alpha != 0) kxalpha::overBlend(pixelAt(x, y), e, e.alpha);
        }
    } else if (flat.alpha == 0) {
        while (y < h && q[y] == 0) ++y;
    } else {
        for (; y < h && q[y] == 0; ++y) kxalpha::overBlend(pixelAt(x, y), flat, flat.alpha);
    }
    // The rising flank: the line colour weighs in by the square of its coverage.
    for (; y < h; ++y) {
        const unsigned c = q[y];
        const CColor f = fillMode == 2 ? tableEntry(y) : flat;
        const float t = 1.0f - static_cast<float>(c) * 0.003921569f;
        const auto g = static_cast<int64_t>(255.0f - t * t * 255.0f);
        const auto mix = [&](unsigned fill, unsigned line) {
            return static_cast<unsigned>(((fill * (256 - g) + line * g) >> 8) & 0xFF);
        };
        const unsigned k = std::max<unsigned>(c, f.alpha) & 0xFF;
        if (k != 0)
            kxalpha::overBlend(pixelAt(x, y), mix(f.red, graphColor.red), mix(f.green, graphColor.green),
                               mix(f.blue, graphColor.blue), k);
        if (y + 1 >= h || !(c < q[y + 1])) break;
    }
}
