#include "KxScrollbarX.h"

#include "CBitmap.h"
#include "COffscreenContext.h"
#include "KxBoundValue.h"
#include "KxLIB.h"

KxScrollbarX::KxScrollbarX(CRect size, CControlListener* listener, int tag, KxFrame* frame, float& zoom,
                           float& position)
    : KxControl(size, listener, tag, frame), zoomPtr(&zoom), positionPtr(&position) {
    backColor = KxLIB::getKxColor(kKxColour10);
    fontColor = KxLIB::getKxColor(kKxColour10);
}

void KxScrollbarX::tell() {
    if (listener != nullptr) listener->valueChanged(this);
}

long KxScrollbarX::getScrollBarHeight() {
    const long height = static_cast<long>(size.height());
    if (scrolledView == nullptr) return height;
    KxThumbBitmaps p = parts();
    return kxScrollThumbLength(height, kxScrollRatio(scrolledView), p);
}

void KxScrollbarX::update(CDrawContext* context) {
    if (scrolledView != nullptr && isVisible()) {
        const long length = getScrollBarHeight();
        const long top = kxThumbStart(static_cast<long>(size.height()), length, kxPollBound(positionPtr));
        if (top != lastThumbTop || top + length != lastThumbBottom) setDirty(true);
    }
    KxControl::update(context);
}

void KxScrollbarX::draw(CDrawContext* context) {
    setDirty(false);
    if (context == nullptr || !isVisible()) return;
    if (scrolledView != nullptr) {
        const long height = static_cast<long>(size.height());
        const long length = getScrollBarHeight();
        const long start = kxThumbStart(height, length, kxPollBound(positionPtr));
        lastThumbTop = static_cast<std::int32_t>(start);
        lastThumbBottom = static_cast<std::int32_t>(start + length);
        if (length >= height) return;
        const long top = static_cast<long>(size.top) + start;
        KxThumbBitmaps p = parts();
        if (p.complete()) {
            p.middle->checkInitialization();
            long partHeight = static_cast<long>(p.middle->getHeight());
            if (pressedFrames) partHeight /= 2;
            kxDrawThumbParts(context, p, size.left + 1, size.right - 1, top, top + length, partHeight,
                             pressedFrames, dragging);
        } else {
            context->setFillColor(kWhiteCColor);
            context->fillRect(CRect(size.left + 1, top, size.right - 1, top + length));
        }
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
    if (kxScrollRatio(scrolledView) <= 1.0f) {
        dragging = false;
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    const long height = static_cast<long>(size.height());
    const long length = getScrollBarHeight();
    const long top = static_cast<long>(size.top) + kxThumbStart(height, length, kxPollBound(positionPtr));
    if (where.x >= size.left && where.x <= size.right && where.y >= top &&
        where.y <= size.top + lastThumbTop + length) {
        lastMousePoint = where;
        return kMouseEventHandled;
    }
    const float page = static_cast<float>(length) / static_cast<float>(height);
    const float position = kxPollBound(positionPtr);
    kxPutBound(positionPtr, kxHoldIn(where.y >= top ? position + page : position - page, 0.0f, 1.0f));
    setDirty(true);
    scrolledView->setDirty(true);
    tell();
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
        const long travel = static_cast<long>(size.height()) - getScrollBarHeight();
        if (travel <= 0) return kMouseEventHandled; // a thumb that fills the bar cannot move
        kxPutBound(positionPtr, kxDragPosition(kxPollBound(positionPtr), where.y - lastMousePoint.y, travel));
        lastMousePoint = where;
        scrolledView->setDirty(true);
        setDirty(true);
        tell();
        return kMouseEventHandled;
    }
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
    setDirty(true);
    dragging = false;
    return kMouseEventHandled;
}

void KxScrollbarX::onMouseCancelled(unsigned) { dragging = false; }

bool KxScrollbarX::onWheel(const CPoint& where, const float& distance, const long& buttons) {
    if (scrolledView == nullptr || !mouseableArea.pointInsideInclusive(where)) return false;
    const CRect& target = scrolledView->getViewSize();
    scrolledView->onWheel(CPoint(target.left + 1, target.top + 1), distance, buttons);
    setDirty(true);
    return true;
}
