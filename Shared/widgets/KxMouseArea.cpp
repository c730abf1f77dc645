/*
 * Turns pointer events into fields that a listener reads. Each handler fills the button, modifier
 * and position fields first and calls tell last, because the listener sees only what is stored at
 * that moment. Fields that describe a single event, such as doubleClick and wheelDistance, go back
 * to 0 right after the report. With sendBeginEndEdit, a press opens an edit that the double-click
 * path, the release or the cancel closes.
 */
#include "KxMouseArea.h"

#include "KxBoundValue.h"
#include "KxFrame.h"

KxMouseArea::KxMouseArea(CRect size, CControlListener* listener, int tag, KxFrame* frame)
    : KxControl(size, listener, tag, frame) {
    controlType = kKxMouseArea;
}

void KxMouseArea::draw(CDrawContext*) { setDirty(false); }

// In an area from left 100 to right 300, a pointer at 150 gives x = 0.25. One dragged to 340 gives
// 1.2, which clamp holds at 1.
void KxMouseArea::takePosition(const CPoint& where, bool clamp) {
    x = static_cast<float>((where.x - size.left) / (size.right - size.left));
    y = static_cast<float>((where.y - size.top) / (size.bottom - size.top));
    if (clamp) {
        x = kxHoldIn(x, 0.0f, 1.0f);
        y = kxHoldIn(y, 0.0f, 1.0f);
    }
}

void KxMouseArea::takeModifiers(long buttons) {
    shiftKey = (buttons & kShift) ? 1.0f : 0.0f;
    commandKey = (buttons & kControl) ? 1.0f : 0.0f;
}

void KxMouseArea::takeButtons(long buttons) {
    leftButton = (buttons & kLButton) ? 1.0f : 0.0f;
    rightButton = (buttons & kRButton) ? 1.0f : 0.0f;
    takeModifiers(buttons);
}

void KxMouseArea::tell() {
    if (listener != nullptr) listener->valueChanged(this);
}

CMouseEventResult KxMouseArea::onMouseDown(CPoint& where, const long& buttons, unsigned) {
    if (!size.pointInsideInclusive(where) || !isVisible() || !getMouseEnabled()) return kMouseEventNotHandled;
    takeButtons(buttons);
    const bool isDouble = (buttons & kDoubleClick) != 0;
    doubleClick = isDouble ? 1.0f : 0.0f;
    // The listener gets a double-click with leftButton at 0, so it does not also take it for a
    // plain left press.
    if (isDouble) leftButton = 0.0f;
    takePosition(where, false);
    setValue(x);
    if (!undoOnLeftOnly || (buttons & kLButton)) KxBeginEdit();
    if (sendBeginEndEdit) beginEdit();
    tell();
    if (isDouble) {
        doubleClick = 0.0f;
        // No release follows a double-click: its edit ends here, so the host
        // never keeps a parameter touched.
        if (sendBeginEndEdit) endEdit();
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    pressed = true;
    return kMouseEventHandled;
}

CMouseEventResult KxMouseArea::onMouseMoved(CPoint& where, const long& buttons, unsigned) {
    if (pressed) {
        takeButtons(buttons);
        takePosition(where, clampToArea);
        setValue(x);
        tell();
        setDirty(true);
    }
    return kMouseEventHandled;
}

CMouseEventResult KxMouseArea::onMouseUp(CPoint&, const long&, unsigned) {
    // Zeroed before tell, so the listener learns of the release from the buttons being 0; x and y
    // keep the last reported position.
    leftButton = rightButton = shiftKey = commandKey = 0.0f;
    tell();
    pressed = false;
    setDirty(true);
    if (sendBeginEndEdit) endEdit();
    if (frame != nullptr) infoHideTime = frame->clock + frame->infoExitDelay;
    return kMouseEventHandled;
}

void KxMouseArea::onMouseCancelled(unsigned) {
    pressed = false;
    leftButton = rightButton = shiftKey = commandKey = 0.0f;
    tell();
    if (sendBeginEndEdit) endEdit();
    setDirty(true);
}

bool KxMouseArea::onWheel(const CPoint& where, const float& distance, const long& buttons) {
    if (!getMouseEnabled() || !size.pointInsideInclusive(where) || !wheelEnabled) return false;
    takeButtons(buttons);
    takePosition(where, false);
    wheelDistance = distance;
    setValue(x);
    tell();
    // The distance holds for one report only; left standing, it would look like another wheel step
    // in the next press or drag.
    wheelDistance = 0.0f;
    return true;
}

void KxMouseArea::update(CDrawContext* context) {
    if (trackHover && isVisible()) {
        CPoint where;
        if (frame != nullptr && frame->getCurrentMouseLocation(where)) {
            frameToLocal(where);
            takePosition(where, clampToArea);
            setValue(x);
            setOldValue(x);
            const bool wasInside = inside;
            inside = size.pointInsideInclusive(where);
            // The tick on which the pointer leaves is still reported, so the listener can end its
            // hover state; after that nothing is told until the pointer returns.
            if (inside || wasInside) {
                takeModifiers(frame->getCurrentMouseButtons());
                tell();
            }
            setDirty(false);
        }
    }
    KxControl::update(context);
}
