/*
 * Runs in one of two modes, chosen at each call by whether scrolledView is set. In scroll mode the
 * shared thumb functions do the work on the bound position; in zoom mode this class computes and
 * draws a horizontal thumb itself. A press starts a drag through dragging and lastMousePoint,
 * moves apply the distance since the last event, and release ends it. draw records where the thumb
 * was, and update compares against that to notice changes made from outside.
 */
#include "KxScrollbarX.h"

#include "CBitmap.h"
#include "COffscreenContext.h"
#include "KxBoundValue.h"
#include "KxLIB.h"

// Only the addresses of zoom and position are kept, so both floats must outlive the bar.
KxScrollbarX::KxScrollbarX(CRect size, CControlListener* listener, int tag, KxFrame* frame, float& zoom,
                           float& position)
    : KxControl(size, listener, tag, frame), zoomPtr(&zoom), positionPtr(&position) {
    backColor = KxLIB::getKxColor(kKxColour10);
    fontColor = KxLIB::getKxColor(kKxColour10);
}

void KxScrollbarX::tell() {
    if (listener != nullptr) listener->valueChanged(this);
}

long KxScrollbarX::getScrollBarHeight() { return kxScrollThumbPlace(size, scrolledView, parts(), 0.0f).length; }

void KxScrollbarX::update(CDrawContext* context) {
    if (scrolledView != nullptr && isVisible()) {
        const KxScrollThumbPlace thumb = kxScrollThumbPlace(size, scrolledView, parts(), kxPollBound(positionPtr));
        // The bound position or the list's height can change without a call to this bar, so both
        // ends are compared: at position 0 a new length moves only the bottom. Both values are
        // relative to the bar's top, as draw stores them.
        if (thumb.start != lastThumbTop || thumb.start + thumb.length != lastThumbBottom) setDirty(true);
    }
    KxControl::update(context);
}

void KxScrollbarX::draw(CDrawContext* context) {
    // The flag is cleared even when nothing gets drawn, so a hidden bar does not stay dirty.
    setDirty(false);
    if (context == nullptr || !isVisible()) return;
    if (scrolledView != nullptr) {
        KxThumbBitmaps p = parts();
        const KxScrollThumbPlace thumb = kxScrollThumbPlace(size, scrolledView, p, kxPollBound(positionPtr));
        lastThumbTop = static_cast<std::int32_t>(thumb.start);
        lastThumbBottom = static_cast<std::int32_t>(thumb.start + thumb.length);
        // Every part is as high as the middle part's (normal) frame.
        long partHeight = 0;
        if (p.complete()) {
            p.middle->checkInitialization();
            // With pressed frames the middle bitmap holds two frames one above the other, so a 20
            // pixel picture gives parts 10 pixels high.
            partHeight = static_cast<long>(p.middle->getHeight()) / (pressedFrames ? 2 : 1);
        }
        kxDrawScrollThumb(context, size, static_cast<long>(size.top) + thumb.start, thumb.length, p, partHeight,
                          pressedFrames, dragging);
        return;
    }
    // Zoom mode: drawn whole in an offscreen one pixel larger than the bar, then copied.
    const long width = static_cast<long>(size.width()), height = static_cast<long>(size.height());
    if (width <= 0 || height <= 0) return;
    COffscreenContext offscreen(static_cast<CFrame*>(nullptr), width + 1, height + 1,
                                KxLIB::getKxColor(kKxColour11));
    offscreen.setFillColor(KxLIB::getKxColor(kKxColour11));
    offscreen.fillRect(CRect(0, 0, width + 1, height + 1));
    offscreen.setFrameColor(fontColor);
    offscreen.frameRect(CRect(0, 0, width, height));
    // The frame takes one pixel on each side. A width of 107 leaves 105; at zoom 0.5 the thumb is
    // 55 long, and at position 1 it starts at 50 and covers 51 to 106, just inside the frame.
    const long usable = width - 2;
    const long length = kxZoomThumbLength(usable, kxPollBound(zoomPtr));
    const long start = kxThumbStart(usable, length, kxPollBound(positionPtr));
    offscreen.setFillColor(backColor);
    offscreen.fillRect(CRect(1 + start, 1, 1 + start + length, height - 1));
    offscreen.copyFrom(context, size, CPoint(0, 0));
}

CMouseEventResult KxScrollbarX::onMouseDown(CPoint& where, const long&, unsigned) {
    if (scrolledView == nullptr) {
        lastMousePoint = where;
        dragging = true;
        setDirty(true);
        return kMouseEventHandled;
    }
    if (!isVisible() || !mouseableArea.pointInsideInclusive(where)) return kMouseEventNotHandled;
    dragging = true;
    // lastThumbTop is relative to the bar, while kxScrollPress expects an absolute coordinate, so
    // the bar's top is added.
    const KxScrollPress press = kxScrollPress(*this, *scrolledView, parts(), positionPtr, where,
                                              static_cast<long>(size.top) + lastThumbTop);
    if (press == KxScrollPress::nothingToScroll) {
        dragging = false;
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    if (press == KxScrollPress::onThumb) {
        lastMousePoint = where;
        return kMouseEventHandled;
    }
    tell();
    // With pageTracking the press that paged also begins a drag, so later moves carry the thumb on
    // from its new place.
    if (pageTracking) {
        lastMousePoint = where;
        return kMouseEventHandled;
    }
    dragging = false;
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

CMouseEventResult KxScrollbarX::onMouseMoved(CPoint& where, const long&, unsigned) {
    if (!dragging) return kMouseEventNotHandled;
    if (scrolledView != nullptr) {
        // The listener hears nothing when the thumb has no room to travel, but the move still
        // counts as handled.
        if (kxScrollDrag(*this, *scrolledView, parts(), positionPtr, lastMousePoint, where)) tell();
        return kMouseEventHandled;
    }
    // Each pixel is worth 0.005, so 20 pixels change a value by 0.1 and 200 cover the range 0 to
    // 1, whatever the bar's size.
    if (zoomEnabled)
        kxPutBound(zoomPtr, kxHoldIn(kxPollBound(zoomPtr) + static_cast<float>(where.y - lastMousePoint.y) * 0.005f,
                                     0.0f, zoomMax));
    kxPutBound(positionPtr,
               kxHoldIn(kxPollBound(positionPtr) + static_cast<float>(where.x - lastMousePoint.x) * 0.005f, 0.0f,
                        1.0f));
    lastMousePoint = where;
    tell();
    setDirty(true);
    return kMouseEventHandled;
}

CMouseEventResult KxScrollbarX::onMouseUp(CPoint&, const long&, unsigned) {
    // draw uses dragging to choose the pressed frame, so the end of a drag needs a redraw.
    setDirty(true);
    dragging = false;
    return kMouseEventHandled;
}

void KxScrollbarX::onMouseCancelled(unsigned) { dragging = false; }

bool KxScrollbarX::onWheel(const CPoint& where, const float& distance, const long& buttons) {
    // In zoom mode the wheel is left unhandled.
    if (scrolledView == nullptr || !mouseableArea.pointInsideInclusive(where)) return false;
    kxWheelToList(*this, *scrolledView, distance, buttons);
    return true;
}
