/*
 * Shows a bitmap whose view rectangle is worked out from placementRect and bound floats while it
 * is visible and not frozen. update and setViewSize both lead to updateExternScaleAndOffset, which
 * moves the view and stores the source point that drawing uses later. draw and drawRect share
 * drawInto, which picks the hover or normal bitmap and one of four ways to paint it.
 */
#include "KxImage.h"

#include "CBitmap.h"
#include "KxBoundValue.h"

#include <algorithm>

namespace {
// Offsets and sizes from bound floats stay within what a view rectangle can
// hold, whatever the float holds.
constexpr long kMaxShift = 1L << 20;
long pixels(float v) { return std::clamp<long>(kxTruncInt(v), -kMaxShift, kMaxShift); }
} // namespace

float* KxImage::getZeroFloat() {
    static float zero = 0.0f; // never written: bound pointers are only read
    return &zero;
}

// The float pointers start at the shared zero, so they can be polled without a null check.
// alphaPtr differs: null means unbound there.
KxImage::KxImage(CRect size, CControlListener* listener, int tag, KxFrame* frame, CBitmap* normal, CBitmap* hover)
    : KxControl(size, listener, tag, frame), normalBitmap(normal != nullptr ? normal : hover), hoverBitmap(hover),
      offsetXPtr(getZeroFloat()), offsetYPtr(getZeroFloat()), widthPtr(getZeroFloat()), heightPtr(getZeroFloat()),
      sourceXPtr(getZeroFloat()), sourceYPtr(getZeroFloat()), placementRect(size) {
    controlType = kKxImage;
    drawFlags = 0;
    setMouseEnabled(false);
}

void KxImage::updateExternScaleAndOffset() {
    if (frozen || !isVisible()) return;
    const float ox = kxPollBound(offsetXPtr), oy = kxPollBound(offsetYPtr);
    const float w = kxPollBound(widthPtr), h = kxPollBound(heightPtr);
    const long sx = kxTruncInt(kxPollBound(sourceXPtr)), sy = kxTruncInt(kxPollBound(sourceYPtr));
    lastOffsetX = ox;
    lastOffsetY = oy;
    lastWidth = w;
    lastHeight = h;
    // The bound width and height are added to the placement size, they do not replace it:
    // placement 10 to 50 with offset 5 and width 20 gives 15 to 75.
    const CRect wanted(placementRect.left + pixels(ox), placementRect.top + pixels(oy),
                       placementRect.right + pixels(w + ox), placementRect.bottom + pixels(h + oy));
    if (!(wanted == size)) {
        // Taken before the resize, while size still holds the old rectangle to be repainted.
        CRect area = size;
        area.unite(wanted);
        area.inset(-1, -1);
        // The base version is called because this class's own setViewSize would enter this
        // function again.
        KxControl::setViewSize(wanted);
        invalidRect(area);
    }
    if (sx != sourceX || sy != sourceY) {
        sourceX = sx;
        sourceY = sy;
        setDirty(true);
    }
    if (alphaPtr != nullptr) {
        const float a = kxPollBound(alphaPtr);
        if (!kxSameFloat(a, lastAlpha)) {
            lastAlpha = a;
            setDirty(true);
        }
    }
}

void KxImage::update(CDrawContext* context) {
    updateExternScaleAndOffset();
    KxControl::update(context);
}

void KxImage::setViewSize(CRect rect) {
    KxControl::setViewSize(rect);
    // The rectangle passed in lasts only until this poll, which puts the view back to
    // placementRect plus the offsets unless the image is frozen or invisible.
    updateExternScaleAndOffset();
}

void KxImage::setViewAndMouseSize(CRect rect) {
    // Must be stored before setViewSize, whose poll starts from it.
    placementRect = rect;
    setMouseableArea(rect);
    setViewSize(rect);
}

void KxImage::drawInto(CDrawContext* context, const CRect& area) {
    if (context == nullptr || !isVisible() || sourceX < 0 || sourceY < 0) return;
    CBitmap* b = hovered && hoverBitmap != nullptr ? hoverBitmap : normalBitmap;
    if (b == nullptr || area.isEmpty()) return;
    // Keeps a partial redraw aligned with a full one: with the view at 100, the area at 120 and
    // sourceX 30, reading starts at 50.
    const CPoint source(sourceX + (area.left - size.left), sourceY + (area.top - size.top));
    if (alphaDraw && alphaPtr != nullptr) {
        b->drawAlphaBlend(context, area, source, static_cast<unsigned char>(kxTruncInt(kxPollBound(alphaPtr)) & 0xFF));
    } else if (getTransparency()) {
        b->drawTransparent(context, area, source);
    } else if (tileWidth <= 0) {
        b->draw(context, area, source);
    } else {
        // Every cell shows the bitmap from the same source point; the last one is cut at the right edge.
        for (CCoord x = size.left; x < size.right; x += tileWidth) {
            const CRect cell(x, size.top, std::min<CCoord>(x + tileWidth, size.right), size.bottom);
            CRect part = cell;
            part.bound(area);
            if (part.isEmpty()) continue;
            b->draw(context, part, CPoint(sourceX + (part.left - cell.left), sourceY + (part.top - cell.top)));
        }
    }
}

void KxImage::draw(CDrawContext* context) {
    drawInto(context, size);
    setDirty(false);
}

void KxImage::drawRect(CDrawContext* context, const CRect& updateRect) {
    CRect area = updateRect;
    area.bound(size);
    drawInto(context, area);
    setDirty(false);
}

bool KxImage::hitTest(const CPoint& where, const long) { return clickable && size.pointInsideInclusive(where); }

CMouseEventResult KxImage::onMouseDown(CPoint& where, const long&, unsigned) {
    if (!clickable || !mouseableArea.pointInsideInclusive(where)) return kMouseEventNotHandled;
    if (notifyTarget != nullptr) notifyTarget->notify(this, "mousedown");
    return kMouseEventHandled;
}

CMouseEventResult KxImage::onMouseEntered(CPoint&, const long&) {
    hovered = true;
    // Without a hover bitmap the picture is the same either way, so no redraw is asked for.
    if (hoverBitmap != nullptr) setDirty(true);
    return kMouseEventHandled;
}

CMouseEventResult KxImage::onMouseExited(CPoint&, const long&) {
    hovered = false;
    if (hoverBitmap != nullptr) setDirty(true);
    return kMouseEventHandled;
}
