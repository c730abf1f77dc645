/*
 * Does colour arithmetic channel by channel, in floats for interpolation and scaling and in whole
 * numbers for mixing and adding. Results pass through one helper that keeps the low byte, so
 * overflow wraps instead of saturating.
 */
#include "KxColorFunctions.h"

#include "KxRawBlit.h"

namespace {

// 256 becomes 0 and -1 becomes 255.
unsigned char wrap(long long v) { return static_cast<unsigned char>(v & 0xFF); }

unsigned char between(unsigned char a, unsigned char b, float g) {
    // The step is cut toward a: from 10 to 20 with g 0.25 it is 2, giving 12.
    return wrap(static_cast<int>(a) + kxTrunc(static_cast<float>(static_cast<int>(b) - static_cast<int>(a)) * g));
}

} // namespace

CColor charToCol(unsigned char r, unsigned char g, unsigned char b, unsigned char a) { return CColor{r, g, b, a}; }

CColor intToCol(int r, int g, int b, int a) { return CColor{wrap(r), wrap(g), wrap(b), wrap(a)}; }

void calcCol(float f, CColor a, CColor b, CColor& out) {
    const float g = 1.0f - f;
    out = CColor{between(a.red, b.red, g), between(a.green, b.green, g), between(a.blue, b.blue, g),
                 between(a.alpha, b.alpha, g)};
}

void calcCol(float f, KxFloatArray3 const& a, KxFloatArray3 const& b, CColor& out) {
    const float g = 1.0f - f;
    // Here the whole sum is truncated, not just the step as in between.
    auto channel = [&](int i) { return wrap(kxTrunc(a[i] + (b[i] - a[i]) * g)); };
    out = CColor{channel(0), channel(1), channel(2), 254};
}

void multCol(CColor& c, float f) {
    auto scale = [f](unsigned char v) { return wrap(kxTrunc(static_cast<float>(v) * f)); };
    c.red = scale(c.red);
    c.green = scale(c.green);
    c.blue = scale(c.blue);
}

CColor mixColors(CColor& a, float fa, CColor& b, float fb) {
    const long long ka = kxTrunc(fa * 255.0f), kb = kxTrunc(fb * 255.0f);
    // Weights of 1 become 255 while the shift divides by 256, so 200 alone gives 199. Two full 255
    // channels sum to 508 and wrap to 252.
    auto mix = [&](unsigned char x, unsigned char y) { return wrap((x * ka + y * kb) >> 8); };
    return CColor{mix(a.red, b.red), mix(a.green, b.green), mix(a.blue, b.blue), a.alpha};
}

CColor mixColors(CColor const& a, CColor const& b, float t) {
    const long long k = kxTrunc(t * 255.0f);
    // The weights add up to 256, so t = 0 returns a exactly.
    auto mix = [k](unsigned char x, unsigned char y) { return wrap((y * k + x * (256 - k)) >> 8); };
    return CColor{mix(a.red, b.red), mix(a.green, b.green), mix(a.blue, b.blue), mix(a.alpha, b.alpha)};
}

// out may be a or b itself, since each channel is read before it is written.
void addColors(CColor& out, CColor& a, CColor& b) {
    out.red = wrap(a.red + b.red);
    out.green = wrap(a.green + b.green);
    out.blue = wrap(a.blue + b.blue);
}
