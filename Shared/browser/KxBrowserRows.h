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

} // namespace kxrows
