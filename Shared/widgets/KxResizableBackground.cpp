/*
 * Paints the rectangle in layers: the fill colour first, then the four corners, then the tiled
 * edges, so that later pictures cover the fill where they overlap. The layout follows from the
 * bitmap sizes alone. A missing bitmap measures zero, so its neighbours reach up to the border.
 * Nothing is remembered between calls.
 */
#include "KxResizableBackground.h"

#include "CBitmap.h"
#include "CDrawContext.h"

#include <algorithm>

namespace {

long widthOf(CBitmap* b) { return b != nullptr ? static_cast<long>(b->getWidth()) : 0; }
long heightOf(CBitmap* b) { return b != nullptr ? static_cast<long>(b->getHeight()) : 0; }

void put(CBitmap* b, CDrawContext* context, const CRect& r) {
    if (b != nullptr && !r.isEmpty()) b->draw(context, r, CPoint(0, 0));
}

void fill(CDrawContext* context, CRect r, const CColor& c) {
    // Corners larger than the rectangle make the sides cross. Swapping them gives a normal
    // rectangle again, and one without area is dropped.
    if (r.left > r.right) std::swap(r.left, r.right);
    if (r.top > r.bottom) std::swap(r.top, r.bottom);
    if (r.isEmpty()) return;
    context->setFillColor(c);
    context->fillRect(r);
}

// Tiles of b's size from `from` to `to` along x (horizontal) or y; the last is cut.
void tile(CBitmap* b, CDrawContext* context, bool horizontal, long from, long to, long fixedA, long fixedB) {
    const long step = horizontal ? widthOf(b) : heightOf(b);
    // A step of zero would keep the loop from ending. With a step of 32, the span 10 to 90 is
    // drawn as 10 to 42, 42 to 74 and a cut piece from 74 to 90.
    if (b == nullptr || step <= 0) return;
    for (long p = from; p < to; p += step) {
        const long end = std::min(p + step, to);
        put(b, context, horizontal ? CRect(p, fixedA, end, fixedB) : CRect(fixedA, p, fixedB, end));
    }
}

} // namespace

void KxResizableBackground::draw(CRect r, CDrawContext* context) {
    if (!enabled || context == nullptr) return;
    const long L = static_cast<long>(r.left), T = static_cast<long>(r.top);
    const long R = static_cast<long>(r.right), B = static_cast<long>(r.bottom);
    if (!plain) {
        // The fill reaches one pixel under each edge picture; the edges are drawn later and cover
        // that overlap.
        fill(context, CRect(L - 1 + widthOf(left), T - 1 + heightOf(top), R - widthOf(right) + 1, B - heightOf(bottom) + 1),
             fillColor);
    } else {
        // Three pieces leave the corner areas unfilled. For 10 x 10 corners on 100 x 50 they are x
        // 10 to 90 at full height, then x 0 to 10 and x 90 to 100, both from y 10 to 40.
        fill(context, CRect(L + widthOf(topLeft), T, R - widthOf(topRight), B), fillColor);
        fill(context, CRect(L, T + heightOf(topLeft), L + widthOf(topLeft), B - heightOf(bottomLeft)), fillColor);
        fill(context, CRect(R - widthOf(topRight), T + heightOf(topLeft), R, B - heightOf(bottomLeft)), fillColor);
    }
    put(topLeft, context, CRect(L, T, L + widthOf(topLeft), T + heightOf(topLeft)));
    put(topRight, context, CRect(R - widthOf(topRight), T, R, T + heightOf(topRight)));
    put(bottomLeft, context, CRect(L, B - heightOf(bottomLeft), L + widthOf(bottomLeft), B));
    put(bottomRight, context, CRect(R - widthOf(bottomRight), B - heightOf(bottomRight), R, B));
    if (plain) return;
    tile(top, context, true, L + widthOf(topLeft), R - widthOf(topRight), T, T + heightOf(top));
    tile(bottom, context, true, L + widthOf(bottomLeft), R - widthOf(bottomRight), B - heightOf(bottom), B);
    tile(left, context, false, T + heightOf(topLeft), B - heightOf(bottomLeft), L, L + widthOf(left));
    tile(right, context, false, T + heightOf(topRight), B - heightOf(bottomRight), R - widthOf(right), R);
}
