/*
 * Keeps a pixel buffer inside an offscreen context and offers lines, fades and blends on its
 * words. setSize only records the dimensions; the first draw or drawRaw creates the memory and
 * shows nothing. After that, callers write pixels and draw again to copy them out. The writers
 * share the pixels pointer and do nothing while it is null, so after a size change the picture has
 * to be written anew.
 */
#include "KxRawBlit.h"

#include "COffscreenContext.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Rounds up to the next multiple of 4 above width, even when width is one already: 5 gives 8 and 8
// gives 12. A row is therefore wider than asked, and code that walks the words must use rowLength.
// A negative width gives 0, for which create makes no memory.
long rowLengthFor(long width) { return width <= 0 ? (width == 0 ? 4 : 0) : (width / 4) * 4 + 4; }

// Moves a byte toward colour by the share w and drops the fraction: 200 toward 100 at 0.25 gives
// 175. The clamp keeps a w outside 0 to 1 from wrapping the byte.
unsigned char mixByte(unsigned char old, float colour, float w) {
    const float v = static_cast<float>(old) * (1.0f - w) + colour * w;
    return static_cast<unsigned char>(std::clamp(kxTrunc(v), 0, 255));
}

uint32_t mixWord(uint32_t old, const unsigned char colour[4], float w) {
    uint32_t out = 0;
    for (int b = 0; b < 4; ++b)
        out |= uint32_t(mixByte(static_cast<unsigned char>(old >> (8 * b)), colour[b], w)) << (8 * b);
    return out;
}

// The colour's bytes in word order: alpha, red, green, blue.
void wordBytes(const CColor& c, unsigned char out[4]) {
    out[0] = c.alpha;
    out[1] = c.red;
    out[2] = c.green;
    out[3] = c.blue;
}

// Scales two bytes per multiplication, 0 and 2 first, then 1 and 3. A product is at most 255 * 255
// = 65025, which fits the 16 bits between neighbours, so nothing carries over. Dividing by 256
// means k = 255 still turns 255 into 254.
uint32_t scaleWord(uint32_t w, uint32_t k) {
    const uint32_t rb = ((w & 0x00FF00FFu) * k >> 8) & 0x00FF00FFu;
    const uint32_t ag = (((w >> 8) & 0x00FF00FFu) * k) & 0xFF00FF00u;
    return rb | ag;
}

} // namespace

KxRawBlit::KxRawBlit(long width, long height) {
    if (width != 0 || height != 0) setSize(width, height);
}

KxRawBlit::~KxRawBlit() { release(); }

void KxRawBlit::setSize(long width, long h) {
    const long newRow = rowLengthFor(width);
    const long newHeight = std::max(0L, h);
    // Compares rounded rows, so going from width 4 to 7, both 8 words, keeps the memory and the
    // picture.
    if (newRow == rowLength && newHeight == height) return;
    release();
    rowLength = newRow;
    height = newHeight;
    pixelCount = static_cast<uint32_t>(std::min<long>(rowLength * height, UINT32_MAX));
}

// Makes no memory: like dealloc it drops what exists, and the next draw creates it.
void KxRawBlit::alloc() { release(); }
void KxRawBlit::dealloc() { release(); }

void KxRawBlit::release() {
    delete offscreen;
    offscreen = nullptr;
    // The words belong to the offscreen just deleted; the null pointer is what stops the writers.
    pixels = nullptr;
}

void KxRawBlit::create(const CColor& background) {
    release();
    if (rowLength <= 0 || height <= 0) return;
    offscreen = new COffscreenContext(static_cast<CFrame*>(nullptr), rowLength, height, background, false);
    pixels = static_cast<uint32_t*>(offscreen->getPixels());
    // Without pixel memory the offscreen goes too, so the next draw tries again instead of copying
    // from it.
    if (pixels == nullptr) release();
}

void KxRawBlit::draw(CDrawContext* context, const CRect& destination, const CPoint& sourceOffset) {
    if (offscreen == nullptr) {
        create(kBlackCColor);
        return;
    }
    if (context != nullptr) offscreen->copyFrom(context, destination, sourceOffset, false, -1);
}

void KxRawBlit::drawRaw(CDrawContext* context, CRect& destination, const CPoint& sourceOffset, int flipHeight) {
    if (offscreen == nullptr) {
        create(CColor{0, 0, 0, 0});
        return;
    }
    if (context != nullptr) offscreen->copyFrom(context, destination, sourceOffset, false, flipHeight);
}

uint32_t KxRawBlit::getpixelColor(unsigned x, unsigned y) const {
    return inside(static_cast<long>(x), static_cast<long>(y)) ? pixels[y * rowLength + x] : 0;
}

void KxRawBlit::fill(CColor c) {
    if (pixels == nullptr) return;
    std::fill(pixels, pixels + words(), kxPackColor(c));
}

void KxRawBlit::drawPixel(long x, long y, CColor c, float alpha) { blendPixel(x, y, c, alpha); }

void KxRawBlit::blendPixel(long x, long y, CColor c, float w) {
    if (!inside(x, y)) return;
    unsigned char colour[4];
    wordBytes(c, colour);
    uint32_t& p = pixels[y * rowLength + x];
    p = mixWord(p, colour, w);
}

void KxRawBlit::vertLine(unsigned x, unsigned y1, unsigned y2, CColor c) {
    if (pixels == nullptr || static_cast<long>(x) >= rowLength) return;
    const long end = std::min<long>(y2, height);
    const uint32_t w = kxPackColor(c);
    for (long y = y1; y < end; ++y) pixels[y * rowLength + x] = w;
}

void KxRawBlit::horizLine(unsigned y, unsigned x1, unsigned x2, CColor c) {
    if (pixels == nullptr || static_cast<long>(y) >= height) return;
    const long end = std::min<long>(x2, rowLength);
    // std::fill needs its start at or before its end, so an empty or reversed range must leave
    // here.
    if (static_cast<long>(x1) >= end) return;
    std::fill(pixels + y * rowLength + x1, pixels + y * rowLength + end, kxPackColor(c));
}

// Steps along the longer axis one pixel at a time from the smaller coordinate, so a pixel is
// plotted once and a blend is not applied twice. The end with the larger coordinate is left out:
// (0,0) to (4,2) plots columns 0 to 3 in rows 0, 1, 1, 2. Two equal points plot nothing. No
// clipping happens here; plot must do it.
template <class Plot>
void KxRawBlit::walkLine(const CPoint& a, const CPoint& b, Plot plot) {
    if (pixels == nullptr) return;
    const long x1 = static_cast<long>(a.x), y1 = static_cast<long>(a.y);
    const long x2 = static_cast<long>(b.x), y2 = static_cast<long>(b.y);
    const long dx = x2 - x1, dy = y2 - y1;
    if (std::labs(dx) <= std::labs(dy)) {
        if (dy == 0) return;
        const bool firstOnTop = y1 < y2;
        const long sx = firstOnTop ? x1 : x2, sy = firstOnTop ? y1 : y2, ex = firstOnTop ? x2 : x1;
        const long n = std::labs(dy);
        const float step = static_cast<float>(ex - sx) / static_cast<float>(n);
        float x = static_cast<float>(sx) + 0.5f;
        for (long k = 0; k < n; ++k, x += step) plot(static_cast<long>(std::trunc(x)), sy + k);
    } else {
        const bool firstLeft = x1 < x2;
        const long sx = firstLeft ? x1 : x2, sy = firstLeft ? y1 : y2, ey = firstLeft ? y2 : y1;
        const long n = std::labs(dx);
        const float step = static_cast<float>(ey - sy) / static_cast<float>(n);
        float y = static_cast<float>(sy) + 0.5f;
        for (long k = 0; k < n; ++k, y += step) plot(sx + k, static_cast<long>(std::trunc(y)));
    }
}

void KxRawBlit::drawLine(CPoint& a, CPoint& b, CColor c) {
    walkLine(a, b, [&](long x, long y) { drawPixel(x, y, c); });
}

void KxRawBlit::drawLineBlended(CPoint& a, CPoint& b, CColor c, float alpha) {
    walkLine(a, b, [&](long x, long y) { blendPixel(x, y, c, alpha); });
}

void KxRawBlit::fadeWithColor(CColor c, float f) {
    if (pixels == nullptr) return;
    unsigned char colour[4];
    wordBytes(c, colour);
    float scaled[4];
    // The colour's share is computed once for all pixels and truncated before it is added, so a
    // result can be one lower than mixByte's: 101 faded toward 101 at 0.25 gives 75.75 + 25,
    // stored as 100.
    for (int b = 0; b < 4; ++b) scaled[b] = static_cast<float>(kxTrunc(colour[b] * f));
    for (long i = 0; i < words(); ++i) {
        uint32_t out = 0;
        for (int b = 0; b < 4; ++b) {
            const float v = static_cast<float>(static_cast<unsigned char>(pixels[i] >> (8 * b))) * (1.0f - f) + scaled[b];
            out |= uint32_t(std::clamp(kxTrunc(v), 0, 255)) << (8 * b);
        }
        pixels[i] = out;
    }
}

void KxRawBlit::fadeWithRawBlit(KxRawBlit* other, float f) {
    if (pixels == nullptr || other == nullptr || other->pixels == nullptr) return;
    // Pairs the words by index, not by x and y, so the pictures line up only if both buffers have
    // the same rowLength.
    const long n = std::min(words(), other->words());
    for (long i = 0; i < n; ++i) {
        unsigned char colour[4];
        for (int b = 0; b < 4; ++b) colour[b] = static_cast<unsigned char>(other->pixels[i] >> (8 * b));
        pixels[i] = mixWord(pixels[i], colour, f);
    }
}

void KxRawBlit::fadeAlphaAway(float f) {
    if (pixels == nullptr) return;
    // Expects f from 0 to 1, where 0 clears the buffer. The mask wraps larger values: 1.5 gives
    // 382, which becomes 126.
    const uint32_t k = static_cast<uint32_t>(kxTrunc(f * 255.0f)) & 0xFFu;
    for (long i = 0; i < words(); ++i) pixels[i] = scaleWord(pixels[i], k);
}

void KxRawBlit::fadeAlphaAwayCircleOptimization(float f) {
    if (pixels == nullptr || height < 1) return;
    const uint32_t k = static_cast<uint32_t>(kxTrunc(f * 255.0f)) & 0xFFu;
    const long q = height / 4;
    // Approximates a circle by an octagon: the span widens by one pixel on each side per row,
    // stays at the full row, then narrows in the last part. An 8 by 8 buffer scales 4, 6, 8, 8, 8,
    // 8, 6 and 4 words; the corners keep their values. The first span comes from height alone, so
    // the shape assumes a buffer about as wide as high. Below a height of 4, q is 0 and nothing is
    // scaled.
    long start = q, count = 2 * q;
    bool whole = false;
    for (long y = 0; y < height; ++y) {
        if (y > 0) {
            if (y >= 3 * q) {
                ++start;
                count -= 2;
            } else if (!whole) {
                if (start - 1 < 0) {
                    whole = true;
                    start = 0;
                    count = rowLength;
                } else {
                    --start;
                    count += 2;
                }
            }
        }
        if (count < 1) continue;
        // row does no clipping, so both ends are held inside the row here.
        const long from = std::clamp(start, 0L, rowLength), to = std::clamp(start + count, 0L, rowLength);
        uint32_t* r = row(y);
        for (long x = from; x < to; ++x) r[x] = scaleWord(r[x], k);
    }
}

void KxRawBlit::drawFadingFrame(CColor c, unsigned n) {
    if (pixels == nullptr || n == 0) return;
    // Rings past the middle of the buffer hold no pixel.
    const long rings = std::min<long>(n, std::max(rowLength, height));
    for (long k = 0; k < rings; ++k) {
        // The outermost ring is the strongest and no ring reaches weight 0: n = 3 gives 0.75, 0.5
        // and 0.25.
        const float w = 1.0f - static_cast<float>(k + 1) / static_cast<float>(n + 1);
        // The horizontal runs leave out the columns that the side runs blend, so a shared corner
        // is not mixed twice.
        for (long x = k + 1; x <= rowLength - k - 2; ++x) {
            blendPixel(x, k, c, w);
            blendPixel(x, height - 1 - k, c, w);
        }
        for (long y = k; y <= height - k - 2; ++y) {
            blendPixel(k, y, c, w);
            blendPixel(rowLength - 1 - k, y, c, w);
        }
    }
}
