// The kit's plain value types: coordinates, points, rectangles and colours.
#pragma once

#include <cstdint>

// Holds the coordinates and colours the drawing code works with, as plain values that start at
// zero, except a colour's alpha, which starts opaque at 255.
typedef double CCoord;

struct CPoint {
    CCoord x = 0;
    CCoord y = 0;
    CPoint() = default;
    CPoint(CCoord x_, CCoord y_) : x(x_), y(y_) {}
    bool operator==(const CPoint&) const = default;
};

struct CRect {
    CCoord left = 0;
    CCoord top = 0;
    CCoord right = 0;
    CCoord bottom = 0;
    CRect() = default;
    CRect(CCoord l, CCoord t, CCoord r, CCoord b) : left(l), top(t), right(r), bottom(b) {}
    // Sizes are plain differences: edges at 10 and 30 give 20, and a right edge lying before the
    // left one gives a negative width.
    CCoord width() const { return right - left; }
    CCoord height() const { return bottom - top; }
    CCoord getWidth() const { return width(); }
    CCoord getHeight() const { return height(); }
    bool operator==(const CRect&) const = default;
};

struct CColor {
    unsigned char red = 0;
    unsigned char green = 0;
    unsigned char blue = 0;
    unsigned char alpha = 255;
    bool operator==(const CColor&) const = default;
};

inline CColor MakeCColor(unsigned char r, unsigned char g, unsigned char b, unsigned char a = 255) {
    return CColor{r, g, b, a};
}
