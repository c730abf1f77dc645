// What the browser's row lists share: rows of a fixed height counted from the
// list's top, a scroll value in 0 .. 1 over the rows that do not fit, and the
// short form of a preset name they show.
#pragma once

#include "CGeometry.h"

#include <string>

namespace kxrows {

// [any thread] The part of name after its last "/" or "\" and before the
// first "." after that ("folder/Lead Bass.old.kxe" gives "Lead Bass").
std::string shownName(const std::string& name);

// [any thread] The scroll value that puts row first at the top: first over the
// rows that do not fit (hidden), clamped to 0 .. 1; 0 when everything fits.
float scrollValueFor(float first, float hidden);

// [any thread] The row (0 on) whose span [top + k h, top + (k + 1) h] holds y,
// a y on the border between two rows belonging to the upper one; -1 above top.
int rowAt(CCoord y, CCoord top, long h);

// [any thread] p lies in r, its edges included.
inline bool insideWithEdges(const CRect& r, const CPoint& p) {
    return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom;
}

// [any thread] A wheel turn as rows: distance truncated, times 20 with shift.
int wheelRows(float distance, long buttons);

// A list of count rows h pixels high seen through a view: the scroll arithmetic
// both row lists share, which differs only in the count. An h below 1 counts as
// 1, so no quotient is taken by zero.
struct RowScroll {
    int count;
    CRect view;
    long h;

    // [any thread] Whole rows the view holds.
    int visible() const;
    // [any thread] The view row of y counted from the view's top in steps of h.
    int indexAt(int y) const;
    // [any thread] The first row shown at a scroll value: its share of the rows
    // beyond the visible ones, truncated; 0 when all rows fit.
    unsigned firstAt(float value) const;
    // [any thread] The scroll value that shows row first (see scrollValueFor).
    float valueFor(float row) const;
    // [any thread] The rows that do not fit, with the view's height over h as
    // a float quotient.
    float hidden() const;

private:
    long step() const { return h < 1 ? 1 : h; }
};

} // namespace kxrows
