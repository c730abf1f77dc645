// The library's colour arithmetic on the kit's CColor {red, green, blue,
// alpha}: making colours from bytes, interpolating, scaling, mixing and adding.
// Channels wrap at 8 bits where noted (the menus and graphs rely on the exact
// bytes). Weights outside their range are not clamped; NaN counts as 0.
#pragma once

#include "CGeometry.h"

#include <array>

using KxFloatArray3 = std::array<float, 3>;

// [any thread] all of these; none allocates.
CColor charToCol(unsigned char r, unsigned char g, unsigned char b, unsigned char a);
// The low bytes of each.
CColor intToCol(int r, int g, int b, int a);
// f = 1 gives a, f = 0 gives b; alpha included.
void calcCol(float f, CColor a, CColor b, CColor& out);
// From three floats each; alpha 254.
void calcCol(float f, KxFloatArray3 const& a, KxFloatArray3 const& b, CColor& out);
// Red, green and blue times f (0..1), alpha kept.
void multCol(CColor& c, float f);
// ((a x trunc(fa x 255) + b x trunc(fb x 255)) >> 8) per colour channel; alpha of a.
CColor mixColors(CColor& a, float fa, CColor& b, float fb);
// ((b x k + a x (256 - k)) >> 8) per channel with k = trunc(t x 255): t = 1 is
// 255/256 of b, not b itself.
CColor mixColors(CColor const& a, CColor const& b, float t);
// Red, green, blue of out = a + b (8-bit wrap); out's alpha unchanged.
void addColors(CColor& out, CColor& a, CColor& b);
