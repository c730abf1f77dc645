/*
 * Does its work vertically in both modes: with scrolledView set it passes presses, drags and wheel
 * to the shared thumb functions, otherwise it turns pointer movement into zoom and position
 * itself. Drawing and dragging in zoom mode both take the usable length from zoomUsable, which
 * keeps the thumb under the pointer. draw stores the thumb's absolute top and bottom; update and
 * the press test read them later. The listener is told of zoom mode changes only.
 */
#include "KxScrollbarY.h"

#include "CBitmap.h"
#include "KxBoundValue.h"

// The bar stores pointers to the caller's zoom and position, which must live as long as it does.
KxScrollbarY::KxScrollbarY(CRect size, CControlListener* listener, int tag, KxFrame* frame, float& zoom,
                           float& position)
    : KxControl(size, listener, tag, frame), zoomPtr(&zoom), positionPtr(&position) {
    backColor = kBlackCColor;
}

long KxScrollbarY::getScrollBarHeight() { return kxScrollThumbPlace(size, scrolledView, parts(), 0.0f).length; }

long KxScrollbarY::zoomUsable() const {
    const long height = static_cast<long>(size.height());
    // Without pictures the thumb keeps two pixels clear of the bar at each end, which draw adds
    // back as an offset of 2. The two numbers must change together.
    return parts().complete() ? height : height - 4;
}

void KxScrollbarY::zoomThumb(long& start, long& length) const {
    const long usable = zoomUsable();
    length = kxZoomThumbLength(usable, kxPollBound(zoomPtr));
    start = kxThumbStart(usable, length, kxPollBound(positionPtr));
}

void KxScrollbarY::update(CDrawContext* context) {
    if (scrolledView != nullptr && isVisible()) {
        const KxScrollThumbPlace thumb = kxScrollThumbPlace(size, scrolledView, parts(), kxPollBound(positionPtr));
        const long top = static_cast<long>(size.top) + thumb.start;
        // These are absolute coordinates, so a bar that has been moved is redrawn too, not only
        // one whose position or list height changed.
        if (top != lastThumbTop || top + thumb.length != lastThumbBottom) setDirty(true);
    }
    KxControl::update(context);
}

void KxScrollbarY::draw(CDrawContext* context) {
    setDirty(false);
    if (context == nullptr || !isVisible()) return;
    KxThumbBitmaps p = parts();
    if (scrolledView != nullptr) {
        const KxScrollThumbPlace thumb = kxScrollThumbPlace(size, scrolledView, p, kxPollBound(positionPtr));
        const long top = static_cast<long>(size.top) + thumb.start;
        lastThumbTop = top;
        lastThumbBottom = top + thumb.length;
        // A part height of -1 lets each picture keep its own height.
        kxDrawScrollThumb(context, size, top, thumb.length, p, -1, pressedFrames, dragging);
        return;
    }
    long start = 0, length = 0;
    zoomThumb(start, length);
    if (p.complete()) {
        const long top = static_cast<long>(size.top) + start;
        lastThumbTop = top;
        lastThumbBottom = top + length;
        // The width comes from the top picture, not from the bar, so a wider bar leaves the rest
        // undrawn.
        kxDrawThumbParts(context, p, size.left, size.left + thumbTopBitmap->getWidth(), top, top + length, -1,
                         pressedFrames, dragging);
        return;
    }
    context->setFillColor(backColor);
    context->fillRect(size);
    context->setFrameColor(thumbColor);
    context->frameRect(size);
    // For a bar 104 high, 100 is usable; at zoom 1 and position 1 the thumb is 5 long and starts
    // at 95, so it covers 97 to 102 below the top and leaves two pixels free.
    const long top = static_cast<long>(size.top) + 2 + start;
    lastThumbTop = top;
    lastThumbBottom = top + length;
    context->setFillColor(thumbColor);
    context->fillRect(CRect(size.left + 2, top, size.right - 2, top + length));
}

CMouseEventResult KxScrollbarY::onMouseDown(CPoint& where, const long&, unsigned) {
    dragging = true;
    if (scrolledView == nullptr) {
        lastMousePoint = where;
        setDirty(true);
        return kMouseEventHandled;
    }
    if (kxScrollPress(*this, *scrolledView, parts(), positionPtr, where, static_cast<long>(lastThumbTop)) ==
        KxScrollPress::onThumb) {
        lastMousePoint = where;
        return kMouseEventHandled;
    }
    // Either a page step was made or there was nothing to scroll; neither begins a drag, and
    // kxScrollPress has already marked the controls dirty after a page.
    dragging = false;
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

CMouseEventResult KxScrollbarY::onMouseMoved(CPoint& where, const long& buttons, unsigned) {
    if (!dragging) return kMouseEventNotHandled;
    if (scrolledView != nullptr) {
        kxScrollDrag(*this, *scrolledView, parts(), positionPtr, lastMousePoint, where);
        return kMouseEventHandled;
    }
    (void)buttons;
    const float zoomBefore = kxPollBound(zoomPtr), positionBefore = kxPollBound(positionPtr);
    float zoom = zoomBefore;
    // The zoom is settled first because it decides the thumb's length, and with it the travel that
    // the position is measured against.
    if (zoomEnabled) zoom = kxHoldIn(zoom + static_cast<float>(where.x - lastMousePoint.x) * 0.005f, 0.0f, 1.0f);
    const long usable = zoomUsable();
    const long length = kxZoomThumbLength(usable, zoom);
    const long travel = usable - length;
    // At zoom 0 the thumb fills the usable length, so the travel is 0 and the division further
    // down must not be reached.
    if (travel <= 0) {
        // No room to move the thumb: the zoom may still change, the position cannot.
        kxPutBound(zoomPtr, zoom);
        lastMousePoint = where;
        if (zoom != zoomBefore && listener != nullptr) listener->valueChanged(this);
        setDirty(true);
        return kMouseEventHandled;
    }
    // The position is turned into pixels along the new travel, moved and turned back. With 100
    // usable and zoom 0.5 the thumb is 52 long and travels 48; position 0.5 is pixel 24, and 12
    // pixels down give 36 / 48 = 0.75.
    const long pixelsNow = static_cast<long>(kxHoldIn(positionBefore, 0.0f, 1.0f) * static_cast<float>(travel));
    const float position = kxHoldIn(static_cast<float>(pixelsNow + static_cast<long>(where.y - lastMousePoint.y)) /
                                        static_cast<float>(travel),
                                    0.0f, 1.0f);
    kxPutBound(zoomPtr, zoom);
    kxPutBound(positionPtr, position);
    lastMousePoint = where;
    // Both values are written before the call, so a listener that reads them sees the new pair.
    if ((zoom != zoomBefore || position != positionBefore) && listener != nullptr) listener->valueChanged(this);
    setDirty(true);
    return kMouseEventHandled;
}

CMouseEventResult KxScrollbarY::onMouseUp(CPoint&, const long&, unsigned) {
    setDirty(true);
    dragging = false;
    return kMouseEventHandled;
}

void KxScrollbarY::onMouseCancelled(unsigned) { dragging = false; }

bool KxScrollbarY::onWheel(const CPoint& where, const float& distance, const long& buttons) {
    if (scrolledView == nullptr || !size.pointInsideInclusive(where)) return false;
    kxWheelToList(*this, *scrolledView, distance, buttons);
    return true;
}
