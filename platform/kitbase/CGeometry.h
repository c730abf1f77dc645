// The kit's plain value types: coordinates, points, rectangles and colours.
// A rectangle is half-open: it holds the points with left <= x < right and
// top <= y < bottom (pointInside); the widgets that want the edges included
// test them themselves.
#pragma once

#include <algorithm>
#include <cstdint>

typedef double CCoord;

struct CPoint {
    CCoord x = 0;
    CCoord y = 0;
    CPoint() = default;
    CPoint(CCoord x_, CCoord y_) : x(x_), y(y_) {}
    bool operator==(const CPoint&) const = default;
    CPoint& offset(CCoord dx, CCoord dy) {
        x += dx;
        y += dy;
        return *this;
    }
    void operator()(CCoord x_, CCoord y_) {
        x = x_;
        y = y_;
    }
};

struct CRect {
    CCoord left = 0;
    CCoord top = 0;
    CCoord right = 0;
    CCoord bottom = 0;
    CRect() = default;
    CRect(CCoord l, CCoord t, CCoord r, CCoord b) : left(l), top(t), right(r), bottom(b) {}
    CRect(const CPoint& origin, const CPoint& size)
        : left(origin.x), top(origin.y), right(origin.x + size.x), bottom(origin.y + size.y) {}
    CCoord width() const { return right - left; }
    CCoord height() const { return bottom - top; }
    CCoord getWidth() const { return width(); }
    CCoord getHeight() const { return height(); }
    CPoint getTopLeft() const { return CPoint(left, top); }
    void setWidth(CCoord w) { right = left + w; }
    void setHeight(CCoord h) { bottom = top + h; }
    bool isEmpty() const { return right <= left || bottom <= top; }
    bool operator==(const CRect&) const = default;
    void operator()(CCoord l, CCoord t, CCoord r, CCoord b) {
        left = l;
        top = t;
        right = r;
        bottom = b;
    }
    CRect& offset(CCoord dx, CCoord dy) {
        left += dx;
        right += dx;
        top += dy;
        bottom += dy;
        return *this;
    }
    // Keeps the size; the top-left corner goes to (x, y).
    CRect& moveTo(CCoord x, CCoord y) { return offset(x - left, y - top); }
    CRect& inset(CCoord dx, CCoord dy) {
        left += dx;
        right -= dx;
        top += dy;
        bottom -= dy;
        return *this;
    }
    // Half-open: the right and bottom edges lie outside.
    bool pointInside(const CPoint& p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
    // All four edges inside.
    bool pointInsideInclusive(const CPoint& p) const {
        return p.x >= left && p.x <= right && p.y >= top && p.y <= bottom;
    }
    // True when the two share an area of at least one pixel.
    bool rectOverlap(const CRect& r) const {
        return right > r.left && left < r.right && bottom > r.top && top < r.bottom;
    }
    // Cuts this rectangle to r (empty at r's edge when they do not meet).
    CRect& bound(const CRect& r) {
        left = std::clamp(left, r.left, std::max(r.left, r.right));
        right = std::clamp(right, r.left, std::max(r.left, r.right));
        top = std::clamp(top, r.top, std::max(r.top, r.bottom));
        bottom = std::clamp(bottom, r.top, std::max(r.top, r.bottom));
        if (right < left) right = left;
        if (bottom < top) bottom = top;
        return *this;
    }
    // The smallest rectangle holding both (an empty one takes the other).
    CRect& unite(const CRect& r) {
        if (r.isEmpty()) return *this;
        if (isEmpty()) return *this = r;
        left = std::min(left, r.left);
        top = std::min(top, r.top);
        right = std::max(right, r.right);
        bottom = std::max(bottom, r.bottom);
        return *this;
    }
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

// The kit's named colours, then the library's additions (which carry alpha 0).
// They hold their values from program start; the kit's start-up assigns them
// again (kitStartup, CKitGlobals.h).
extern CColor kTransparentCColor;
extern CColor kBlackCColor;
extern CColor kWhiteCColor;
extern CColor kGreyCColor;
extern CColor kRedCColor;
extern CColor kGreenCColor;
extern CColor kBlueCColor;
extern CColor kYellowCColor;
extern CColor kMagentaCColor;
extern CColor kCyanCColor;
extern CColor kYellowCColor3;
extern CColor kDarkOrange;
extern CColor kBrightBlue;
extern CColor kKxYellow;
extern CColor kKxRed;
extern CColor kKxGreen;
extern CColor kKxBlue;
extern CColor kKxInvalidColor;
