// The envelope editor's mouse: children, zoom bar, toggles, and on the graph
// the point, slope and zoom drags, insertion and removal.
#include "KxFlexEnvelopeView.h"

#include "KxDisplay.h"
#include "KxFlexEnvelope.h"
#include "KxOptionMenu.h"

#include <algorithm>

bool KxFlexEnvelopeView::takesPress(KxControl* control, const CPoint& where) {
    // A child without a rectangle is not shown; its empty rectangle would still hold its corner.
    return control->isVisible() && !control->getViewSize().isEmpty() && control->hitTest(where);
}

float KxFlexEnvelopeView::pointValue(long index, float value) const {
    return envelope->isLast(index) ? envelope->endValue() : value;
}

// Reads points[index] directly, so index has to name an existing point. The position passes
// through a float, which holds every whole number exactly only up to 16777216.
void KxFlexEnvelopeView::showPoint(long index) {
    slopeDisplay->setValue(envelope->getSlopeRelativ(index));
    valueDisplay->setValue(envelope->points[index].value);
    positionDisplay->setValue(static_cast<float>(envelope->points[index].position));
}

bool KxFlexEnvelopeView::pressToggle(const CPoint& where) {
    if ((envelope->flags & kFlexSideBar) == 0) return false;
    std::uint32_t& flags = envelope->flags;
    if (syncToggleRect.pointInsideInclusive(where)) {
        flags ^= kFlexSync;
    } else if (slideToggleRect.pointInsideInclusive(where)) {
        flags ^= kFlexSlideFix;
    } else if (modeToggleRect.pointInsideInclusive(where)) {
        // Each press steps the mode: stop sets both flags and sustain points 1 and 2, sustain
        // drops its flag and indices and leaves release, and release goes back to stop. Sustain
        // has to be tested first because both flags are set then.
        if ((flags & kFlexSustain) != 0) {
            flags &= ~kFlexSustain;
            envelope->sustainStart = -1;
            envelope->sustainEnd = -1;
        } else if ((flags & kFlexRelease) != 0) {
            flags &= ~kFlexRelease;
        } else {
            flags |= kFlexSustain | kFlexRelease;
            envelope->sustainStart = 1;
            envelope->sustainEnd = 2;
        }
    } else {
        return false;
    }
    return true;
}

CMouseEventResult KxFlexEnvelopeView::pressPoint(long index, const CPoint& where, const long& buttons, float value) {
    showPoint(index);
    if ((buttons & kLButton) == 0) return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    selected = index;
    pointDrag = true;
    // The press alone already moves the point to the pointer's height, and its slope is
    // recalculated for the new value; the position changes only with a later move.
    envelope->points[index].value = pointValue(index, value);
    envelope->calcSlope(index);
    pointerPosition = where;
    setDirty(true);
    return kMouseEventHandled;
}

// index names the point that ends the segment, so the drag bends the stretch between points index
// - 1 and index.
CMouseEventResult KxFlexEnvelopeView::pressSegment(long index) {
    selected = index;
    slopeDrag = true;
    setDirty(true);
    return kMouseEventHandled;
}

// Claims are tried in order: children, zoom bar, toggles, then the graph, each only if the earlier
// ones found nothing. The view's own branches return kMouseEventHandled only when a drag begins
// that needs the moves and the release.
CMouseEventResult KxFlexEnvelopeView::onMouseDown(CPoint& where, const long& buttons, unsigned pointerIndex) {
    if (!size.pointInsideInclusive(where) || !isVisible() || envelope == nullptr) return kMouseEventNotHandled;
    lastMousePoint = where;
    pointerPosition = where;
    pressedChild = nullptr;

    for (KxControl* kid : {static_cast<KxControl*>(positionDisplay), static_cast<KxControl*>(slopeDisplay),
                           static_cast<KxControl*>(valueDisplay), static_cast<KxControl*>(syncMenu),
                           static_cast<KxControl*>(editMenu)}) {
        if (!takesPress(kid, where)) continue;
        const CMouseEventResult r = kid->onMouseDown(where, buttons, pointerIndex);
        // A display drags through this view; an open menu list takes the mouse as the frame's modal control.
        if (r == kMouseEventHandled && kid != syncMenu && kid != editMenu) pressedChild = kid;
        return r;
    }

    if ((envelope->flags & kFlexZoomBar) != 0 && zoomBarRect.pointInsideInclusive(where)) {
        if ((buttons & kDoubleClick) != 0) {
            zoom = std::clamp(static_cast<float>(envelope->getSize()) / fullRange(), 0.0f, 0.98f);
            scroll = 0.0f;
            setDirty(true);
            return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
        }
        zoomDrag = true;
        return kMouseEventHandled;
    }

    // A toggle takes the whole press: going on to the graph's hit test would let
    // the wide range reach points from the side bar.
    if (pressToggle(where)) {
        changed();
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }

    const long x = static_cast<long>(where.x);
    const long left = static_cast<long>(graphRect.left);
    const long right = static_cast<long>(graphRect.right);
    // A range that would begin left of the graph starts at -1, and close to the right edge it ends
    // at the pointer itself. With the graph from 100 to 500 and 10 pixels, a press at 105 gives -1
    // to pix2pos(115), and one at 495 gives pix2pos(485) to pix2pos(495).
    const auto range = [&](long pixels, long& from, long& to) {
        from = x - pixels < left ? -1 : pix2pos(x - pixels);
        to = x >= right - pixels ? pix2pos(x) : pix2pos(x + pixels);
    };
    long nearFrom = 0, nearTo = 0, wideFrom = 0, wideTo = 0;
    range(kNearPixels, nearFrom, nearTo);
    range(kWidePixels, wideFrom, wideTo);
    const float v = pix2val(static_cast<long>(where.y));
    const bool editClick = (buttons & kRButton) != 0 ||
                           ((buttons & kDoubleClick) != 0 && (envelope->flags & kFlexNoDoubleClick) == 0);

    const long point = envelope->hitBP(nearFrom, nearTo, v);
    if (point >= 0) {
        if (!editClick) return pressPoint(point, where, buttons, v);
        envelope->removepoint(point);
        // The removed index may now name another point or none, so the selection falls back to
        // point 0.
        selected = 0;
        // No release follows this press: the listener hears of the removal now.
        changed();
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    if (editClick) {
        envelope->insertpoint(pix2pos(x), v);
        // The new point's index is found by searching where it was just put, with the same near
        // range as the press.
        selected = envelope->hitBP(nearFrom, nearTo, v);
        changed();
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    // A segment in the near range goes before a point found only in the wide one, so a handle
    // under the pointer stays reachable beside a point.
    const long segment = envelope->hitSlope(nearFrom, nearTo);
    if (segment >= 0) return pressSegment(segment);
    const long widePoint = envelope->hitBP(wideFrom, wideTo, v);
    if (widePoint >= 0) return pressPoint(widePoint, where, buttons, v);
    const long wideSegment = envelope->hitSlope(wideFrom, wideTo);
    if (wideSegment >= 0) return pressSegment(wideSegment);
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

CMouseEventResult KxFlexEnvelopeView::onMouseMoved(CPoint& where, const long& buttons, unsigned pointerIndex) {
    if (pressedChild != nullptr) return pressedChild->onMouseMoved(where, buttons, pointerIndex);
    if (envelope == nullptr) return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    const CCoord dx = where.x - lastMousePoint.x;
    const CCoord dy = where.y - lastMousePoint.y;
    pointerPosition.offset(dx, dy);
    // Replaced only after both deltas are taken, since they are measured from the previous pointer
    // position.
    lastMousePoint = where;
    const bool info = (envelope->flags & kFlexInfoBar) != 0;

    if (pointDrag && envelope->inUse(selected)) {
        KxFlexBreakPoint& p = envelope->points[selected];
        p.value = pointValue(selected, pix2val(static_cast<long>(pointerPosition.y)));
        envelope->calcSlope(selected);
        envelope->setPosition(selected, pix2pos(static_cast<long>(pointerPosition.x)));
        if (info) {
            // Read back from the point after setPosition, so the displays show what the envelope
            // holds and not what the pointer asked for.
            valueDisplay->setValue(p.value);
            positionDisplay->setValue(static_cast<float>(p.position));
        }
    } else if (slopeDrag && selected > 0 && envelope->inUse(selected)) {
        float r = envelope->getSlopeRelativ(selected);
        // Forty pixels change the slope by 0.2, or by 0.05 while the left button is held. A
        // falling segment turns the sign around; equal values count as rising.
        const float step = static_cast<float>(dy) * 0.005f * ((buttons & kLButton) != 0 ? 0.25f : 1.0f);
        const bool rising = envelope->points[selected - 1].value <= envelope->points[selected].value;
        r = std::clamp(rising ? r + step : r - step, 0.0f, 1.0f);
        envelope->setSlopeRelativ(selected, r);
        if (info) slopeDisplay->setValue(r);
    } else if (zoomDrag) {
        // Moving down raises zoom and moving right raises scroll, each by 0.2 for 100 pixels, so
        // one diagonal drag changes both.
        zoom = std::clamp(zoom + static_cast<float>(dy) * 0.002f, 0.0f, 0.98f);
        scroll = std::clamp(scroll + static_cast<float>(dx) * 0.002f, 0.0f, 1.0f);
    }
    setDirty(true);
    return kMouseEventHandled;
}

CMouseEventResult KxFlexEnvelopeView::onMouseUp(CPoint& where, const long& buttons, unsigned pointerIndex) {
    if (pressedChild != nullptr) {
        KxControl* kid = pressedChild;
        // Cleared before the call, so a callback out of the child's release finds no press still
        // pending.
        pressedChild = nullptr;
        kid->onMouseUp(where, buttons, pointerIndex);
    }
    // The drag flags go down before the listener runs. The view's own drags do not call it on a
    // move, so it hears of them here.
    slopeDrag = pointDrag = zoomDrag = false;
    if (listener != nullptr) listener->valueChanged(this);
    return kMouseEventHandled;
}

void KxFlexEnvelopeView::onMouseCancelled(unsigned pointerIndex) {
    if (pressedChild != nullptr) {
        KxControl* kid = pressedChild;
        pressedChild = nullptr;
        kid->onMouseCancelled(pointerIndex);
    }
    // Only the drag state ends here; what earlier moves wrote into the envelope stays.
    slopeDrag = pointDrag = zoomDrag = false;
}
