/*
 * Draws a row of values as a filled, anti-aliased curve into an off-screen pixel buffer, column by
 * column, and copies the result to a context. Setting colours precomputes two tables that blend
 * the background and the fill toward the line colour; render, the routine behind each drawing
 * variant, picks its edge pixels from them. The ring-fed wrapper resamples its ring into the
 * renderer's values before its drawing calls that take a context. Rows count downward, so a larger
 * value has a smaller row number. The value array follows the width, and render does nothing until
 * both the values and the pixels exist.
 */
#include "KxBufferDraw.h"

#include "CDrawContext.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>

namespace {

long sign(long v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

unsigned char fadeChannel(unsigned char line, unsigned char other, float t) {
    const float d = static_cast<float>(static_cast<int>(other) - static_cast<int>(line)) * t;
    return static_cast<unsigned char>((static_cast<int>(line) + kxTrunc(d)) & 0xFF);
}

// The weight is the line colour's share: 0.5 gives entry 127, and the clamp keeps stray weights
// inside the 256 entries.
int fadeIndex(float w) { return std::clamp(kxTrunc(w * 255.0f), 0, 255); }

} // namespace

KxBufferDraw::KxBufferDraw(CRect r) {
    // Zero words, alpha included, until colours are set.
    std::fill(std::begin(fadeBackground), std::end(fadeBackground), CColor{0, 0, 0, 0});
    std::fill(std::begin(fadeFill), std::end(fadeFill), CColor{0, 0, 0, 0});
    // The blit has to exist before setSize, which resizes it.
    blit = new KxRawBlit(static_cast<long>(r.width()), static_cast<long>(r.height()));
    setSize(r);
    // setSize allocates only when the width differs from that of the rect still in place, so an
    // equal width arrives here with no values yet.
    if (values == nullptr) allocDrawBuffer();
}

KxBufferDraw::~KxBufferDraw() {
    delete[] values;
    delete blit;
}

long KxBufferDraw::valueCount() const { return values != nullptr ? allocatedWidth + 1 : 0; }

void KxBufferDraw::allocDrawBuffer() {
    delete[] values;
    values = nullptr;
    allocatedWidth = 0;
    const long w = static_cast<long>(rect.width());
    if (w <= 0) return;
    // The parentheses zero the array, so a curve of a new width starts flat at 0. A width of 0 or
    // less leaves values null, which render tests for.
    values = new float[w + 1]();
    allocatedWidth = w;
}

void KxBufferDraw::setSize(const CRect& r) {
    blit->setSize(static_cast<long>(r.width()), static_cast<long>(r.height()));
    // Must be compared before rect is overwritten, while allocDrawBuffer must run after that
    // because it reads the new rect. A change of height alone keeps the values.
    const bool widthChanged = static_cast<long>(r.width()) != static_cast<long>(rect.width());
    rect = r;
    if (widthChanged) allocDrawBuffer();
}

void KxBufferDraw::setWidthHeight(unsigned w, unsigned h) {
    CRect r = rect;
    r.right = r.left + w;
    r.bottom = r.top + h;
    setSize(r);
}

void KxBufferDraw::setColors(CColor line, CColor back, CColor fill) {
    if (line == lineColor && back == backColor && fill == fillColor) return;
    lineColor = line;
    backColor = back;
    fillColor = fill;
    preCacheColorFade();
}

void KxBufferDraw::preCacheColorFade() {
    for (int i = 0; i < 256; ++i) {
        // Entry i holds about i/256 of the line colour: entry 0 is exactly the other colour, 128
        // is halfway and 255 is almost the line.
        const float t = 1.0f - static_cast<float>(i) / 256.0f;
        auto fade = [&](const CColor& other) {
            return CColor{fadeChannel(lineColor.red, other.red, t), fadeChannel(lineColor.green, other.green, t),
                          fadeChannel(lineColor.blue, other.blue, t), fadeChannel(lineColor.alpha, other.alpha, t)};
        };
        fadeBackground[i] = fade(backColor);
        fadeFill[i] = fade(fillColor);
    }
}

void KxBufferDraw::render(Mode mode, long first, long from, long to, bool clear) {
    if (blit->pixels == nullptr || values == nullptr) return;
    if (clear) blit->fill(backColor);
    // rect is public and can change without setSize, so the columns are also held to the allocated
    // width.
    const long W = std::min(static_cast<long>(rect.width()), allocatedWidth);
    const long H = static_cast<long>(rect.height());
    to = std::min(to, W);
    if (to <= from) return;
    // Value 0 lands on row H - 2 and value 1 on row 2, which leaves room for the smoothing pixel
    // on either side. At height 100, value 0.5 gives 98 - 48 = 50.
    const float top = static_cast<float>(H - 2), span = static_cast<float>(H - 4);
    auto y = [&](long k) {
        // The first columns ask for indices -1 and -2; the clamp repeats the first value there.
        k = std::clamp(k, 0L, valueCount() - 1);
        float v = values[k];
        // Only NaN fails v == v, and std::clamp would let it through.
        v = v == v ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
        return top - v * span;
    };
    const long mid = static_cast<long>(std::trunc(top - static_cast<float>((H - 4) / 2)));
    // The fades as pixel words, packed once a render rather than once a pixel.
    uint32_t fadeBackgroundWords[256], fadeFillWords[256];
    for (int i = 0; i < 256; ++i) {
        fadeBackgroundWords[i] = kxPackColor(fadeBackground[i]);
        fadeFillWords[i] = kxPackColor(fadeFill[i]);
    }
    const uint32_t lineWord = kxPackColor(lineColor);
    uint32_t* const pixels = blit->pixels;
    const long rowLength = blit->rowLength;
    const long rows = blit->height;
    auto put = [&](long x, long r, uint32_t w) {
        if (x >= 0 && r >= 0 && x < rowLength && r < rows) pixels[r * rowLength + x] = w;
    };
    for (long c = from; c < to; ++c) {
        const long j = c - first;
        // Column c shows value j - 1, with j - 2 and j as its neighbours, so the curve trails its
        // values by one column.
        const float level = y(j - 1);
        const long cur = kxTrunc(level), prev = kxTrunc(y(j - 2)), next = kxTrunc(y(j));
        const float frac = level - static_cast<float>(cur);
        // Fill.
        if (mode == Mode::kBottom) {
            // Rows are raised to 0 before the cast, since a negative one would turn into a huge
            // unsigned row. At height 1, value 0 already lands on row -1.
            blit->vertLine(c, static_cast<unsigned>(std::max(0L, cur)), static_cast<unsigned>(std::max(0L, H)), fillColor);
        } else if (mode == Mode::kTop) {
            blit->vertLine(c, 0, static_cast<unsigned>(std::max(0L, cur)), fillColor);
        } else {
            const long a = std::max(0L, std::min(cur, mid)), b = std::max(0L, std::max(cur, mid));
            blit->vertLine(c, static_cast<unsigned>(a), static_cast<unsigned>(b), fillColor);
        }
        // Edge run from the farther neighbour toward the level.
        const bool extreme = (prev > cur) != (next < cur);
        // extreme holds at a peak or a valley, where the run covers the farther neighbour, or next
        // on a tie. On a slope the run covers only the side of prev, and the level step below
        // fades toward next.
        const long t = extreme ? (std::labs(next - cur) < std::labs(prev - cur) ? prev : next) : prev;
        if (t != cur) {
            const long n = std::labs(t - cur), dir = sign(cur - t);
            for (long i = 1; i <= n; ++i) {
                // The run starts on the neighbour's row and stops just short of the level while
                // the line's share grows. With t = 10 and cur = 13 it covers rows 10, 11 and 12
                // with entries 63, 127 and 191.
                const long r = t + (i - 1) * dir;
                bool useFill;
                // cur < prev means the run lies below the level, whichever neighbour t is: inside
                // the fill in bottom mode, outside it in top mode. In middle mode the fill lies
                // between the level and mid, so the side of mid on which r falls flips the answer.
                if (mode == Mode::kBottom) useFill = cur < prev;
                else if (mode == Mode::kTop) useFill = prev <= cur;
                else useFill = (mid < r) != (cur < prev);
                const int index = fadeIndex(static_cast<float>(i) / static_cast<float>(n + 1));
                put(c, r, useFill ? fadeFillWords[index] : fadeBackgroundWords[index]);
            }
        }
        // Level pixel.
        if (extreme) {
            // One solid pixel is enough here, because the run above already joined the level to
            // its farther neighbour.
            put(c, cur, lineWord);
        } else {
            const long m = std::labs(next - cur), dir = sign(next - cur);
            for (long i = 0; i <= m; ++i) {
                const long r = cur + i * dir;
                bool useFill;
                if (mode == Mode::kBottom) useFill = cur <= next;
                else if (mode == Mode::kTop) useFill = next < cur;
                else useFill = (r < mid) != (next < cur);
                // The mirror of the edge run: full line colour at the level, fading toward next.
                // With m = 3 the entries are 255, 191, 127 and 63.
                const int index = fadeIndex(1.0f - static_cast<float>(i) / static_cast<float>(m + 1));
                put(c, r, useFill ? fadeFillWords[index] : fadeBackgroundWords[index]);
            }
        }
        // Smoothing of a flat stretch by the level's fraction.
        if (std::labs(cur - prev) < 2) {
            // The level's fraction is shared between the rows next to it. A level of 50.25 gives
            // row 49 entry 191 and row 51 entry 63.
            const int above = std::clamp(kxTrunc(255.0f - frac * 255.0f), 0, 255);
            const int below = std::clamp(kxTrunc(frac * 255.0f), 0, 255);
            bool aboveFill, belowFill;
            if (mode == Mode::kBottom) {
                aboveFill = false;
                belowFill = true;
            } else if (mode == Mode::kTop) {
                aboveFill = true;
                belowFill = false;
            } else {
                aboveFill = mid < cur - 1;
                belowFill = cur + 1 < mid;
            }
            // A neighbouring row is skipped when next lies beyond it, because the fade or run
            // toward next has already coloured that row.
            if (cur - 1 <= next) put(c, cur - 1, aboveFill ? fadeFillWords[above] : fadeBackgroundWords[above]);
            if (next <= cur + 1) put(c, cur + 1, belowFill ? fadeFillWords[below] : fadeBackgroundWords[below]);
        }
    }
    // Drawn last so that the centre line stays on top of the curve; mid is tested because the cast
    // would turn a negative row into a huge one.
    if (mode == Mode::kMiddle && mid >= 0 && W > 0)
        blit->horizLine(static_cast<unsigned>(mid), 0, static_cast<unsigned>(W), lineColor);
}

// Value 0 starts at column first; the columns before it are only cleared to the background.
void KxBufferDraw::bufferDrawFillRaw(unsigned first) {
    render(Mode::kBottom, first, first, static_cast<long>(rect.width()), true);
}

void KxBufferDraw::bufferDrawFillInvertRaw() { render(Mode::kTop, 0, 0, static_cast<long>(rect.width()), true); }

void KxBufferDraw::bufferDrawFillBipolarRaw() { render(Mode::kMiddle, 0, 0, static_cast<long>(rect.width()), true); }

void KxBufferDraw::bufferDrawFillRawSplit(unsigned split, CColor c) {
    const CColor line = lineColor;
    render(Mode::kBottom, 0, 0, split, true);
    lineColor = c;
    // Passing no clear keeps the columns left of split, and first stays 0 so that the values
    // continue without a shift.
    render(Mode::kBottom, 0, split, static_cast<long>(rect.width()), false);
    // setColors compares against lineColor to decide whether to rebuild the fades, so the real
    // line colour has to be back in place.
    lineColor = line;
}

// The copy runs even when render returned early, since the pixels come into being only with the
// buffer's first draw.
void KxBufferDraw::bufferDrawFill(CDrawContext* context) {
    bufferDrawFillRaw(0);
    blit->draw(context, rect, CPoint(0, 0));
}

void KxBufferDraw::bufferDrawFillInvert(CDrawContext* context) {
    bufferDrawFillInvertRaw();
    blit->draw(context, rect, CPoint(0, 0));
}

void KxBufferDraw::bufferDrawFillBipolar(CDrawContext* context) {
    bufferDrawFillBipolarRaw();
    blit->draw(context, rect, CPoint(0, 0));
}

KxBufferDrawAuto::KxBufferDrawAuto(CRect r, float* data_, unsigned* writeIndex_, unsigned length_)
    : renderer(r), data(data_), writeIndex(writeIndex_), length(length_) {
    // These differ from the default colours, so this call also builds the fade tables.
    renderer.setColors(CColor{169, 169, 169, 255}, CColor{118, 118, 118, 255}, CColor{109, 130, 109, 255});
}

void KxBufferDrawAuto::prepareDraw() {
    const long W = static_cast<long>(renderer.rect.width());
    if (W <= 0 || renderer.values == nullptr || data == nullptr || writeIndex == nullptr || length == 0) return;
    // A ring shorter than the width is read one sample per column.
    const float step = std::max(1.0f, static_cast<float>(length) / static_cast<float>(W));
    const float len = static_cast<float>(length);
    // The modulo accepts a write index that runs on past the ring. One subtraction is enough to
    // wrap, because step is at most len.
    float pos = static_cast<float>(*writeIndex % length) + step;
    if (pos >= len) pos -= len;
    const long whole = std::max(1, kxTrunc(step));
    const long p = kxTrunc(pos);
    // Rounding down to a multiple of whole keeps the columns on the same samples while the write
    // index moves within one group. With 1000 samples on 100 columns, write indices 430 to 439 all
    // start at sample 440.
    pos = static_cast<float>(p - p % whole);
    for (long k = 0; k < W; ++k) {
        // The upper bound matters for very long rings, where the float form of length can round
        // above length itself.
        const unsigned index = std::min(static_cast<unsigned>(std::max(0, kxTrunc(pos))), length - 1);
        const float s = data[index];
        // Here a sample outside 0..1 becomes 0, not the nearest end as in render; NaN fails both
        // comparisons and becomes 0 too.
        renderer.values[k] = s >= 0.0f && s <= 1.0f ? s : 0.0f;
        pos += step;
        // Restarting at 0 instead of carrying the remainder keeps the reads aligned after the
        // wrap.
        if (pos >= len) pos = 0.0f;
    }
}

void KxBufferDrawAuto::drawFilled(CDrawContext* context) {
    prepareDraw();
    renderer.bufferDrawFill(context);
}

void KxBufferDrawAuto::drawFilledInvert(CDrawContext* context) {
    prepareDraw();
    renderer.bufferDrawFillInvert(context);
}

void KxBufferDrawAuto::drawFilledBipolar(CDrawContext* context) {
    prepareDraw();
    renderer.bufferDrawFillBipolar(context);
}

// The raw forms do not call prepareDraw, so they show whatever the values last held; call it first
// for current samples.
void KxBufferDrawAuto::drawFilledRaw() { renderer.bufferDrawFillRaw(0); }
void KxBufferDrawAuto::drawFilledInvertRaw() { renderer.bufferDrawFillInvertRaw(); }
void KxBufferDrawAuto::drawFilledBipolarRaw() { renderer.bufferDrawFillBipolarRaw(); }
