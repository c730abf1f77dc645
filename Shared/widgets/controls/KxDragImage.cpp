/*
 * Lets the mouse pick up an image, carry it and drop it, after which it returns to its starting
 * rectangle. The listener follows the gesture through value: -1 on the press, 0 for moves, 1 on
 * the release. Drawing goes through paint, which shows nothing at rest, the image and an optional
 * label during a drag, and a blended image while the pointer hovers.
 */
#include "KxDragImage.h"

#include "CBitmap.h"
#include "KxTruncate.h"

KxDragImage::KxDragImage(CRect r, CControlListener* l, int t, KxFrame* f, CBitmap* i)
    : KxControl(r, l, t, f), image(i), homeRect(r) {
    controlType = kKxImage;
}

CBitmap* KxDragImage::shownImage() const {
    return useAlternative && alternativeImage != nullptr ? alternativeImage : image;
}

void KxDragImage::paint(CDrawContext* context, const CRect& imageRect) {
    CBitmap* shown = shownImage();
    if (context == nullptr || !isVisible() || shown == nullptr) return;
    if (dragging) {
        // The source point shifts with the clipped area: a view at left 50 and an update starting
        // at 60 copy from 10 pixels into the image.
        const CPoint from(imageRect.left - size.left, sourceYOffset + imageRect.top - size.top);
        if (alphaDraw)
            shown->drawAlphaBlend(context, imageRect, from, static_cast<unsigned char>(kxTruncate<int>(alpha) & 0xFF));
        else if (getTransparency())
            shown->drawTransparent(context, imageRect, from);
        else
            shown->draw(context, imageRect, from);
        if (labelFlag) {
            context->setFont(font, fontSize);
            context->setFontColor(fontColor);
            context->drawString(label.c_str(), size, false, kCenterText);
        }
    } else if (hovering && hoverAlpha != 0) {
        shown->drawAlphaBlend(context, size, CPoint(0, sourceYOffset), static_cast<unsigned char>(hoverAlpha & 0xFF));
    }
}

void KxDragImage::draw(CDrawContext* context) {
    paint(context, size);
    setDirty(false);
}

void KxDragImage::drawRect(CDrawContext* context, const CRect& updateRect) {
    CRect r = updateRect;
    r.bound(size);
    paint(context, r);
    setDirty(false);
}

void KxDragImage::moveTo(const CRect& r) {
    // The union is taken before setViewSize replaces size; without the old rectangle in it, the
    // image would leave a trace behind.
    CRect touched = size;
    touched.unite(r);
    setViewSize(r);
    invalidRect(touched);
}

CMouseEventResult KxDragImage::onMouseDown(CPoint& where, const long&, unsigned) {
    if (!size.pointInsideInclusive(where) || !getMouseEnabled()) return kMouseEventNotHandled;
    KxBeginEdit();
    dragging = true;
    lastPoint = where;
    value = -1.0f;
    if (listener != nullptr) listener->valueChanged(this);
    return kMouseEventHandled;
}

CMouseEventResult KxDragImage::onMouseMoved(CPoint& where, const long& buttons, unsigned) {
    if (!dragging || buttons == 0) return kMouseEventHandled;
    CRect moved = size;
    // Only the step since the last event is added, so the image keeps its place under the pointer:
    // from 40 to 47 it moves by 7.
    moved.offset(where.x - lastPoint.x, where.y - lastPoint.y);
    lastPoint = where;
    value = 0.0f;
    if (listener != nullptr) listener->valueChanged(this);
    if (!(moved == size)) moveTo(moved);
    return kMouseEventHandled;
}

CMouseEventResult KxDragImage::onMouseUp(CPoint&, const long&, unsigned) {
    dragging = false;
    // The view goes home before the listener hears of the drop, so size no longer tells where the
    // image was released.
    moveTo(homeRect);
    value = 1.0f;
    if (listener != nullptr) listener->valueChanged(this);
    return kMouseEventHandled;
}

void KxDragImage::onMouseCancelled(unsigned) {
    dragging = false;
    CRect touched = size;
    invalidRect(touched.unite(homeRect));
    setDirty(true);
}

CMouseEventResult KxDragImage::onMouseEntered(CPoint& where, const long&) {
    if (!mouseableArea.pointInsideInclusive(where)) return kMouseEventNotHandled;
    hovering = true;
    setDirty(true);
    return kMouseEventHandled;
}

CMouseEventResult KxDragImage::onMouseExited(CPoint&, const long&) {
    hovering = false;
    setDirty(true);
    return kMouseEventHandled;
}
