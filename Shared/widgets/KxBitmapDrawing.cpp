/*
 * Lays out text and bitmap bars inside a rectangle and draws them through the context it is given.
 * The bars place their caps by bitmap width and fill the space between with tiles or a colour.
 * Their bitmaps go through one helper that drops null bitmaps and empty rectangles, so callers may
 * leave parts out. A missing cap has width 0, and the filling then reaches that edge.
 */
#include "KxBitmapDrawing.h"

#include "CBitmap.h"
#include "CDrawContext.h"
#include "KxRawBlit.h"

#include <algorithm>
#include <cstring>

namespace {

CCoord widthOf(CBitmap* b) { return b != nullptr ? b->getWidth() : 0; }

void put(CDrawContext* context, CBitmap* b, const CRect& r, const CPoint& source = CPoint(0, 0)) {
    if (b == nullptr || r.isEmpty()) return;
    b->draw(context, r, source);
}

// Tiles b from x while tiles start before end, the last one cut at end.
void tile(CDrawContext* context, CBitmap* b, CCoord x, CCoord end, CCoord top, CCoord bottom,
          const CPoint& source = CPoint(0, 0)) {
    // A width of 0 has to return here, since x would never advance and the loop would not end.
    // With width 10 from 0 to 25 the tiles are 0-10, 10-20 and 20-25.
    const CCoord w = widthOf(b);
    if (w <= 0) return;
    for (; x < end; x += w) put(context, b, CRect(x, top, std::min(x + w, end), bottom), source);
}

} // namespace

// out is terminated on each path and is empty for null text or when not even one character fits.
// The context must not be null, which drawStringAligned checks before calling.
void kxFitTextToWidth(CDrawContext* context, const char* text, CCoord width, char out[256]) {
    out[0] = 0;
    if (text == nullptr) return;
    // Stopping at 255 leaves the last byte of out for the terminator.
    size_t n = strnlen(text, 255);
    std::memcpy(out, text, n);
    out[n] = 0;
    while (n > 0 && context->getStringWidth(out) > width) out[--n] = 0;
}

void drawStringAligned(CDrawContext* context, CRect r, const char* text, unsigned align) {
    if (context == nullptr || text == nullptr || r.width() <= 0) return;
    if (align <= 1) {
        char fitted[256];
        kxFitTextToWidth(context, text, r.width(), fitted);
        if (fitted[0] != 0) context->drawString(fitted, r, false, align == 0 ? kLeftText : kCenterText);
    } else if (align == 2) {
        const bool narrower = context->getStringWidth(text) < r.width();
        context->drawString(text, r, false, narrower ? kCenterText : kLeftText);
    } else {
        context->drawString(text, r, false, kRightText);
    }
}

void drawLeftMiddleRight(CDrawContext* context, CBitmap* left, CBitmap* middle, CBitmap* right, CRect r) {
    if (context == nullptr) return;
    const CCoord lw = widthOf(left), rw = widthOf(right), mw = widthOf(middle);
    put(context, left, CRect(r.left, r.top, r.left + lw, r.bottom));
    put(context, right, CRect(r.right - rw, r.top, r.right, r.bottom));
    if (mw <= 0) return;
    // The middle ends where the right cap begins: in 0..100 with caps of 10 and a middle of 30,
    // the tiles are 10-40, 40-70 and 70-90.
    const CCoord end = r.right - rw;
    CCoord x = r.left + lw;
    // The first tile is drawn even without room (an empty rectangle draws nothing).
    do {
        put(context, middle, CRect(x, r.top, std::min(x + mw, end), r.bottom));
        x += mw;
    } while (x < end);
}

void drawLeftRightColor(CDrawContext* context, CBitmap* left, CBitmap* right, CColor c, CRect r) {
    if (context == nullptr) return;
    const CCoord lw = widthOf(left), rw = widthOf(right);
    put(context, left, CRect(r.left, r.top, r.left + lw, r.bottom));
    put(context, right, CRect(r.right - rw, r.top, r.right, r.bottom));
    // Caps that fill the rectangle leave nothing inside, and the context's fill colour is then not
    // touched.
    const CRect inner(r.left + lw, r.top, r.right - rw, r.bottom);
    if (inner.isEmpty()) return;
    context->setFillColor(c);
    context->fillRect(inner);
}

void drawContinues(CDrawContext* context, CBitmap* b, CRect r) {
    if (context == nullptr) return;
    tile(context, b, r.left, r.right, r.top, r.bottom);
}

void drawRangeWithOffset(CDrawContext* context, CRect r, CBitmap* left, CBitmap* right, CBitmap* middle, int h,
                         int sourceY) {
    if (context == nullptr) return;
    const CPoint source(0, sourceY);
    const CCoord lw = widthOf(left), rw = widthOf(right), bottom = r.top + h;
    put(context, left, CRect(r.left, r.top, r.left + lw, bottom), source);
    put(context, right, CRect(r.right - rw, r.top, r.right, bottom), source);
    tile(context, middle, r.left + lw, r.right - rw, r.top, bottom, source);
}

// Uncovers a full bar from the left up to end. In 0..80 with caps of 20, f = 0.875 gives end 70:
// left cap 0-20, middle 20-60, right cap 60-70. With f = 0.125 only the left cap shows, cut at 10.
// The right cap is required because it supplies the height.
void drawRangeWithRelative(CDrawContext* context, CRect r, CBitmap* left, CBitmap* right, CBitmap* middle, float f) {
    if (context == nullptr || right == nullptr) return;
    // NaN is caught before the clamp, which would pass it through.
    f = f == f ? std::clamp(f, 0.0f, 1.0f) : 0.0f;
    const CCoord lw = widthOf(left), rw = widthOf(right), bottom = r.top + right->getHeight();
    const CCoord end = r.left + kxTrunc(static_cast<float>(r.right - r.left) * f);
    put(context, left, CRect(r.left, r.top, std::min(end, r.left + lw), bottom));
    if (end > r.left + lw) tile(context, middle, r.left + lw, std::min(end, r.right - rw), r.top, bottom);
    // The right cap keeps its place at the right edge and is cut at end, so it is revealed rather
    // than moved along.
    if (end > r.right - rw) put(context, right, CRect(r.right - rw, r.top, std::min(end, r.right), bottom));
}
