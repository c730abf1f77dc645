// Anti-aliased graph lines from one row position per column. A window of three
// column buffers (previous, current, next column) collects 16-bit coverage
// sums, 255 being one fully covered pixel, while the segment from column x to
// x + 1 is drawn; the previous column is then finished and written into the
// picture, and the buffers rotate. Positions turn into coverage by
// single-precision truncation throughout.
#include "KxAlphaPixel.h"
#include "KxBufferAlpha.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// One column buffer; writes outside its rows are dropped and sums saturate
// instead of wrapping (a full pixel is drawn for anything from 255 on). It
// keeps the span of rows written, so that only those are scanned and cleared.
struct Column {
    uint16_t* q;
    int rows;
    int lo = 0, hi = -1;

    void add(int i, int v) {
        if (!touch(i)) return;
        q[i] = saturate(q[i] + v);
    }
    void set(int i, int v) {
        if (!touch(i)) return;
        q[i] = saturate(v);
    }
    bool touch(int i) {
        if (static_cast<unsigned>(i) >= static_cast<unsigned>(rows)) return false;
        lo = std::min(lo, i);
        hi = std::max(hi, i);
        return true;
    }
    void clearAll() {
        std::memset(q, 0, sizeof(uint16_t) * static_cast<size_t>(rows));
        lo = rows;
        hi = -1;
    }
    void clear() {
        if (hi >= lo) std::memset(q + lo, 0, sizeof(uint16_t) * static_cast<size_t>(hi - lo + 1));
        lo = rows;
        hi = -1;
    }
    static uint16_t saturate(int v) { return static_cast<uint16_t>(std::clamp(v, 0, 65535)); }
};

struct Segment {
    float yPrev, y1, dy, a; // a = |dy|
};

inline int trunc(float v) { return static_cast<int>(v); }

// The column runs |dy| + lineWidth + 1 pixels tall; from a slope of 1 on, the
// neighbouring columns are shaded along the run (t from the end nearer the
// previous column to the end nearer the next one).
void variantSegment(const Segment& sg, float lineWidth, Column& prev, Column& cur, Column& next) {
    const int s = static_cast<double>(lineWidth) < 0.98 ? 0 : (sg.dy < 0 ? 1 : -1);
    float top, base, w, a;
    if (sg.dy > 0) {
        top = sg.yPrev, base = sg.yPrev, w = lineWidth, a = 255.0f;
    } else if (sg.dy == 0) {
        top = sg.y1, base = sg.yPrev + 1.0f, w = 10.0f, a = 0.0f;
    } else {
        top = sg.y1, base = sg.yPrev + 1.0f, w = -lineWidth, a = 255.0f;
    }
    const int r = trunc(top);
    const int c0 = trunc((static_cast<float>(r) - top) * 255.0f + 255.0f);
    cur.add(r, c0);
    const int lw = trunc(lineWidth * 255.0f + 255.0f);
    int total = trunc(sg.a * 255.0f) - c0 + lw;
    if (total < 256) {
        cur.add(r + 1, total);
        return;
    }
    const float g = sg.a < 1.0f ? 0.0f : (sg.a < 2.0f ? a * (sg.a - 1.0f) : a);
    const float inv = 1.0f / (w + sg.y1 - base);
    float t = (static_cast<float>(r + 1) - base) * inv;
    int i = r + 1;
    for (;;) {
        next.set(i + s, trunc(t * g));
        prev.add(i - s, trunc((1.0f - t) * g));
        cur.add(i, 255);
        t += inv;
        ++i;
        const int before = total;
        total -= 255;
        if (!(before > 510)) break;
    }
    cur.add(i, total);
}

// Adds the run's remainder row by row while more than two pixels are left;
// the row after the last one written.
int addRun(Column& cur, int i, int& total, int step) {
    if (total < 256) return i;
    for (;;) {
        cur.add(i, total);
        const int before = total;
        total -= 255;
        i += step;
        if (!(before > 510)) return i;
    }
}

// Side coverage as ramps scaled by the slope and lineWidth.
void singleSegment(const Segment& sg, float lineWidth, Column& prev, Column& cur, Column& next) {
    const float A = sg.a;
    const int r = trunc(sg.yPrev);
    const float f = sg.yPrev - static_cast<float>(r), cf = 1.0f - f;
    const float g = lineWidth * (A < 3.5f ? A * 72.85715f : 255.0f);
    int total = trunc((A > 2.0f ? A * 255.0f : 510.0f) + g);
    const float st = 255.0f / (A + 1.0f);
    if (sg.dy >= 0) {
        const int c = trunc(cf * 255.0f);
        cur.add(r, c);
        total -= c;
        const int end = addRun(cur, r + 1, total, 1);
        cur.add(end, total);
        // Next column, downwards from its own row.
        const int r1 = trunc(sg.y1);
        const float f1 = sg.y1 - static_cast<float>(r1), cf1 = 1.0f - f1;
        next.set(r1, trunc(g * f1));
        float w = g - st, carry = g * cf1;
        int j = r1 - 1;
        for (; w > 0 && j >= 0; w -= st, --j) {
            next.set(j, trunc(w * f1 + carry));
            carry = w * cf1;
        }
        if (j >= 0) next.set(j, trunc(carry));
        // Previous column, upwards from this row.
        prev.add(r, trunc(g * cf));
        carry = g * f;
        int i = r + 1;
        for (w = g; w > 0; w -= st, ++i) {
            prev.add(i, trunc(w * cf + carry));
            carry = w * f;
        }
        prev.add(i, trunc(carry));
    } else {
        const int c = trunc(f * 255.0f);
        cur.add(r + 2, c);
        cur.add(r + 1, 255);
        total -= c + 255;
        const int e = addRun(cur, r, total, -1);
        cur.add(e, total);
        // Next column, upwards from the end of the run.
        const float fr = static_cast<float>(total) * 0.003921569f, cfr = 1.0f - fr;
        next.set(e, trunc(fr * g));
        float carry = g * cfr, w = g - st;
        int j = e + 1;
        for (; w > 0; w -= st, ++j) {
            next.set(j, trunc(w * fr + carry));
            carry = w * cfr;
        }
        next.set(j, trunc(carry));
        // Previous column, downwards from above this row.
        prev.add(r + 2, trunc(g * f));
        carry = g * cf;
        int i = r + 1;
        for (w = g; w > 0; w -= st, --i) {
            prev.add(i, trunc(w * f + carry));
            carry = w * cf;
        }
        if (i >= 0) prev.add(i, trunc(carry));
    }
}

// Full rows of 255 while more than two pixels are left, then the remainder.
void addFullRun(Column& cur, int i, int total, int step) {
    if (total >= 256) {
        for (;;) {
            cur.add(i, 255);
            const int before = total;
            total -= 255;
            i += step;
            if (!(before > 510)) break;
        }
    }
    cur.add(i, total);
}

// Side coverage from a linear ramp of |dy| steps, sampled at the sub-row
// position; composited later, so it never replaces the picture.
void multiSegment(const Segment& sg, float* ramp, int rampSize, Column& prev, Column& cur, Column& next) {
    const float A = sg.a;
    const int r = trunc(sg.yPrev);
    const float f = sg.yPrev - static_cast<float>(r);
    const int cTop = trunc(255.0f - f * 255.0f);
    const int n = trunc(A * 255.0f);
    int K = 0;
    if (n != 0) {
        for (float v = std::min(A, 1.0f); v > 0 && K < rampSize - 1; v -= 1.0f / A) ramp[K++] = v;
        ramp[K] = 0.0f;
    }
    const auto side = [&](int a, int b, float frac) { return trunc(((ramp[a] - ramp[b]) * frac + ramp[b]) * 255.0f); };
    if (sg.dy >= 0) {
        cur.add(r, cTop);
        addFullRun(cur, r + 1, n + trunc(f * 255.0f), 1);
        for (int m = 0; m < K; ++m) {
            const int q = r + K - m;
            prev.add(q, side(K - 1 - m, K - m, f));
            next.set(q, side(m + 1, m, f));
        }
        prev.add(r, A > 1.0f ? cTop : trunc(static_cast<float>(cTop) * A));
    } else {
        const int r1 = trunc(sg.y1);
        const float f1 = sg.y1 - static_cast<float>(r1);
        const int c1 = trunc(255.0f - f1 * 255.0f);
        cur.add(r + 1, trunc(f * 255.0f));
        addFullRun(cur, r, n + cTop, -1);
        for (int m = 0; m < K; ++m) {
            const int q = r1 + K - m;
            next.set(q, side(K - 1 - m, K - m, f1));
            prev.add(q, side(m + 1, m, f1));
        }
        next.set(r1, A >= 1.0f ? c1 : trunc(static_cast<float>(c1) * A));
    }
}

} // namespace

void KxBufferAlpha::drawBufferLineWidth2VARIANT(int from, int to) { drawLine(LineRule::kVariant, from, to, nullptr); }

void KxBufferAlpha::drawBufferLineWidth2Single(int from, int to) { drawLine(LineRule::kSingle, from, to, nullptr); }

void KxBufferAlpha::drawBufferLineWidth2Multi(int from, int to, const float* values) {
    if (values != nullptr) drawLine(LineRule::kMulti, from, to, values);
}

void KxBufferAlpha::drawLine(LineRule rule, int from, int to, const float* values) {
    if (!pictureReady() || heightRows < height + 3) return;
    // The caller's array starts at its own first column, even when that lies
    // left of the picture.
    const int first = from;
    const auto valueAt = [&](int x) { return rowOf(values != nullptr ? values[x - first] : internBuffer[x]); };
    from = std::max(from, 0);
    to = std::min(to, width);
    if (values == nullptr) to = std::min(to, internSize - 1);
    if (from >= to) return;
    const float lw = usedLineWidth();
    Column prev{columnBuffers[0], heightRows}, cur{columnBuffers[1], heightRows}, next{columnBuffers[2], heightRows};
    prev.clearAll();
    cur.clearAll();
    next.clearAll();
    float yPrev = valueAt(from);
    for (int x = from; x < to; ++x) {
        const float y1 = valueAt(x + 1);
        std::swap(prev, cur);
        std::swap(cur, next);
        next.clear();
        const Segment sg{yPrev, y1, y1 - yPrev, std::fabs(y1 - yPrev)};
        switch (rule) {
        case LineRule::kVariant: variantSegment(sg, lw, prev, cur, next); break;
        case LineRule::kSingle: singleSegment(sg, lw, prev, cur, next); break;
        case LineRule::kMulti: multiSegment(sg, rampBuffer, heightRows, prev, cur, next); break;
        }
        // Multi composites: the column left of the range keeps what it shows.
        if (rule == LineRule::kMulti ? x > from : x >= 1) emitColumn(rule, prev.q, prev.lo, prev.hi, x - 1);
        yPrev = y1;
    }
    // What the last segment spilled into the column after the range is dropped.
    emitColumn(rule, cur.q, cur.lo, cur.hi, to - 1);
}

void KxBufferAlpha::emitColumn(LineRule rule, const uint16_t* q, int lo, int hi, int column) {
    if (column < 0 || column >= width) return;
    lo = std::max(lo, 0);
    hi = std::min(hi, height - 1);
    const CColor& c = graphColor;
    if (rule == LineRule::kMulti) {
        for (int y = lo; y <= hi; ++y)
            if (q[y] != 0) kxalpha::overBlend(pixelAt(column, y), c, std::min<unsigned>(q[y], 255));
        return;
    }
    int first = -1, last = -1;
    for (int y = lo; y <= hi; ++y) {
        if (q[y] == 0) continue;
        unsigned char* p = pixelAt(column, y);
        p[0] = c.red;
        p[1] = c.green;
        p[2] = c.blue;
        p[3] = static_cast<unsigned char>(std::min<unsigned>(q[y], 255));
        if (first < 0) first = y;
        last = y;
    }
    if (recordSpans && column < spanColumns) {
        lineSpans[2 * column] = first < 0 ? height : first;
        lineSpans[2 * column + 1] = last;
    }
    // With a fill the fill routine premultiplies, after it has read the alphas.
    if (fillType != 0 || first < 0) return;
    for (int y = first; y <= last; ++y) kxalpha::premultiply(pixelAt(column, y));
}

void KxBufferAlpha::transferBufferToImage() {
    if (width >= 1 && height >= 1) clearAlpha();
    // On the cleared picture the pixels with alpha are exactly the rows the
    // line covers: the fills below take each column's span from the drawing
    // instead of searching the column for it, with the same result.
    const bool spans = pictureReady() && spanColumns >= width;
    if (spans) {
        for (int x = 0; x < width; ++x) {
            lineSpans[2 * x] = height;
            lineSpans[2 * x + 1] = -1;
        }
    }
    recordSpans = spans;
    drawBufferLineWidth2VARIANT(0, width);
    recordSpans = false;
    if (fillType == 2 && spans) {
        for (int x = 0; x < width; ++x) bipolarColumn(x, lineSpans[2 * x], lineSpans[2 * x + 1]);
    } else if (fillType == 2) {
        fillBipolar(0, width);
    } else if (fillType == 1 && spans) {
        for (int x = 0; x < width; ++x) underColumn(x, lineSpans[2 * x]);
    } else if (fillType == 1) {
        fillUnder(0, width);
    }
}

void KxBufferAlpha::createTestBuffer() {
    float* b = internBuffer;
    const int n = b != nullptr ? internSize : 0;
    // Positions past the buffer are left out; those past the width are never drawn.
    const auto put = [&](int i, float v) {
        if (i >= 0 && i < n) b[i] = v;
    };
    const int w = width, used = std::min(width, n);
    const float p = testPhase;
    const float inverseWidth = 1.0f / static_cast<float>(w);
    for (int x = 0; x < used; ++x)
        b[x] = std::sin(static_cast<float>(x) * (p * 113.04f + 6.28f) * inverseWidth) * 0.47f + 0.48f;
    put(100, 0.0f);
    for (int i = 101; i <= 106; ++i) put(i, 0.7f);
    put(107, 0.97f);
    for (int i = 200; i <= 203; ++i) put(i, 0.3f);
    for (int x = 0; x < used; ++x) b[x] *= static_cast<float>(height - 1);
    if (w >= 1 && w < n) b[w] = b[w - 1];
    put(0, 30.0f);
    put(41, 22.4f);
    put(42, 22.3f);
    put(43, 22.02f);
    put(44, 22.01f);
    float v = p * 2.5f + 30.3f;
    const float d = 0.3f + p * 2.5f;
    for (int i = 1; i <= 40; ++i, v += d) put(i, v);
    if (w >= 1) {
        put(0, p + 30.0f);
        for (int x = 1; x < used; ++x) b[x] += p;
    }
    transferBufferToImage();
}
