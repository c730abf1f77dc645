// Glow graphs: instead of a solid line every column shows its point with two
// soft tails, one up towards the higher neighbour and one down towards the
// lower one. A tail is a ramp of weights that loses 1 / |slope| per row, so a
// steep stretch glows far and a flat one hardly at all; each row takes the
// sub-row share of one weight and the rest of the next.
#include "KxAlphaPixel.h"
#include "KxBufferAlpha.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using kxalpha::unitOf;

namespace {

inline int trunc(float v) { return static_cast<int>(v); }

// The value written for a weight: truncated and capped at 255 (NaN as 0).
inline int alphaOf(float v) {
    if (!(v > 0.0f)) return 0;
    return v < 255.0f ? static_cast<int>(v) : 255;
}

// One tail from row position y; write(row, value) stores a value. Rows stay
// within 0 .. height - 1 by the tail's own bounds; write drops any row its
// target does not hold.
template <typename Write>
int tail(float slope, float y, int height, float shape, int startAlpha, Write write) {
    const int d = slope > 0.0f ? 1 : -1;
    float a = std::fabs(slope);
    if (!(a > 0.0f)) a = 0.0001f; // a flat (or undefined) slope still glows a little
    float w = a < 1.0f ? shape : (a >= 3.0f ? 1.0f : shape + (1.0f - shape) * (0.5f * a - 0.5f));
    // A position that is not a number is taken as 0; one beyond any picture
    // only has to stay an int (it draws nothing and ends at once).
    if (!(y == y)) y = 0.0f;
    y = std::clamp(y, -1e9f, 1e9f);
    const int r0 = trunc(y), r1 = r0 + d;
    if (r1 >= height - 1 || r1 < -1 || !(w > 0.0f)) return d < 0 ? std::max(r1, 0) : r0 + 2;
    const float inc = 1.0f / a;
    const float fr = (y - static_cast<float>(r0)) * 255.0f, cfr = 255.0f - fr;
    const auto profile = [shape](float v) { return (1.0f - ((1.0f - v) * (1.0f - v) + v)) * shape + v; };
    float e = profile(w);
    if (d < 0) {
        write(r0, alphaOf(static_cast<float>(startAlpha) + e * fr));
        int carry = 0;
        if (r1 >= 0) write(r1, carry = alphaOf(e * cfr));
        int j = r0 - 2;
        w -= inc;
        while (j >= -1 && w > 0.0f) {
            e = profile(w);
            write(j + 1, alphaOf(static_cast<float>(carry) + e * fr));
            carry = 0;
            if (j >= 0) write(j, carry = alphaOf(e * cfr));
            --j;
            w -= inc;
        }
        return std::max(j, 0);
    }
    int prevHi = alphaOf(e * fr);
    write(r0 + 2, prevHi);
    if (r1 >= 0) write(r1, alphaOf(static_cast<float>(startAlpha) + e * cfr));
    int j = r0 + 2;
    w -= inc;
    while (j < height - 1 && j >= -1 && w > 0.0f) {
        e = profile(w);
        const int q = alphaOf(e * fr);
        write(j + 1, q);
        if (j >= 0) write(j, alphaOf(static_cast<float>(prevHi) + e * cfr));
        prevHi = q;
        ++j;
        w -= inc;
    }
    return j + 1;
}

// The slopes of a point's two tails: towards the higher neighbour (at least a
// little upwards) and towards the lower one (at least a little downwards).
inline float upSlope(float dp, float dn) {
    const float m = std::max(dp, dn);
    return m > 0.0f ? m : 0.001f;
}
inline float downSlope(float dp, float dn) {
    const float m = std::min(dp, dn);
    return m < 0.0f ? m : -0.001f;
}

} // namespace

int KxBufferAlpha::energyGradient(float slope, float y, int column, int stride, int rows, float shape,
                                  int startAlpha) {
    const long pictureBytes = pictureReady() ? static_cast<long>(width) * height * 4 : 0;
    const bool inside = column >= 0 && column < stride;
    unsigned char* const base = pixels;
    const CColor colour = graphColor;
    return tail(slope, y, rows, shape, startAlpha, [&](int row, int v) {
        const long at = (static_cast<long>(row) * stride + column) * 4;
        if (!inside || row < 0 || at < 0 || at + 4 > pictureBytes) return;
        unsigned char* p = base + at;
        p[0] = colour.red;
        p[1] = colour.green;
        p[2] = colour.blue;
        p[3] = static_cast<unsigned char>(v);
    });
}

int KxBufferAlpha::energyGradientMulti(float slope, float y, int, int, int rows, float shape, int startAlpha) {
    uint16_t* q = columnBuffers[0];
    const int entries = heightRows;
    return tail(slope, y, rows, shape, startAlpha, [&](int row, int v) {
        if (q != nullptr && row >= 0 && row < entries) q[row] = static_cast<uint16_t>(v);
    });
}

void KxBufferAlpha::updateImage(int from, int to) {
    from = std::max(from, 0);
    to = std::min(to, width);
    if (from >= to || !pictureReady() || internBuffer == nullptr) return;
    const int h = height;
    const float scale = static_cast<float>(h - 1);
    const auto rowAt = [&](int i) { return unitOf(internBuffer[i]) * scale; };
    float y = rowAt(from), yPrev = rowAt(std::max(from - 1, 0));
    const float shape = lineWidth;
    for (int x = from; x < to; ++x) {
        // The last picture column is its own right neighbour.
        const float yNext = x == width - 1 ? y : rowAt(x + 1);
        const int r = trunc(y);
        const float fr = (y - static_cast<float>(r)) * 255.0f;
        const int aLo = trunc(255.0f - fr), aHi = trunc(fr);
        const auto point = [&](int row, int a) {
            unsigned char* p = pixelAt(x, row);
            if (p[3] >= a) return;
            p[0] = graphColor.red;
            p[1] = graphColor.green;
            p[2] = graphColor.blue;
            p[3] = static_cast<unsigned char>(a);
        };
        if (r + 1 < h) point(r + 1, aHi);
        point(r, aLo);
        const float dp = yPrev - y, dn = yNext - y;
        const int up = energyGradient(upSlope(dp, dn), y, x, width, h, shape, aHi);
        const int down = energyGradient(downSlope(dp, dn), y, x, width, h, shape, aLo);
        // With a fill the colours would stay for the fill to premultiply; no
        // fill runs here, so those pixels stay as written.
        if (fillType == 0 && down < up) premult(x, down, up);
        yPrev = y;
        y = yNext;
    }
}

void KxBufferAlpha::updateImageMulti(int from, int to, const float* values) {
    if (values == nullptr) return;
    const int first = from;
    from = std::max(from, 0);
    to = std::min(to, width);
    if (from >= to || !pictureReady() || heightRows < height + 1) return;
    const int h = height;
    const float scale = static_cast<float>(h - 1);
    uint16_t* q = columnBuffers[0];
    float yPrev = unitOf(values[0]) * scale, y = yPrev, yNext = yPrev;
    // Columns left of the picture only move along the array.
    for (int x = first; x < from; ++x) {
        yPrev = y;
        y = unitOf(values[x + 1 - first]) * scale;
    }
    const float shape = lineWidth;
    for (int x = from; x < to; ++x) {
        if (x != width - 1) yNext = unitOf(values[x + 1 - first]) * scale;
        const int r = trunc(y);
        const float fr = (y - static_cast<float>(r)) * 255.0f;
        const int aLo = trunc(255.0f - fr), aHi = trunc(fr);
        std::memset(q, 0, sizeof(uint16_t) * static_cast<size_t>(h));
        if (r + 1 < h) q[r + 1] = static_cast<uint16_t>(aHi);
        q[r] = static_cast<uint16_t>(aLo);
        const float dp = yPrev - y, dn = yNext - y;
        const int up = energyGradientMulti(upSlope(dp, dn), y, 0, 0, h, shape, aHi);
        const int down = energyGradientMulti(downSlope(dp, dn), y, 0, 0, h, shape, aLo);
        for (int row = std::max(down, 0), end = std::min(up, h - 1); row < end; ++row)
            if (q[row] != 0) kxalpha::overBlend(pixelAt(x, row), graphColor, std::min<unsigned>(q[row], 255));
        if (fillType == 1) fillUnderMulti(x);
        yPrev = y;
        y = yNext;
    }
}
