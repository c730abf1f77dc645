/*
 * Implements a clickable control whose mode number decides whether a press, a release or a move
 * changes its value and when the listener hears of it. The mouse handlers set the value and then,
 * except in mode 10, notify through report. Drawing first refreshes the value from a bound float
 * and then from a condition, so these override what the mouse set; update compares the same
 * sources with the stored value and asks for a redraw when they differ. Pressed, hover and flash
 * state then choose the strip frame. Menu presses are dealt with before the ordinary modes.
 */
#include "KxButton.h"

#include "CBitmap.h"
#include "KxBoundValue.h"
#include "KxCondition.h"
#include "KxFrame.h"
#include "KxLIB.h"
#include "KxPictureFont.h"

#include <cmath>
#include <cstring>

KxButton::KxButton(CRect r, CControlListener* l, int t, KxFrame* f, const char* text, bool v, int mode)
    : KxControl(r, l, t, f), buttonMode(mode) {
    controlType = kKxButton;
    fontColor = KxLIB::getKxColor(kKxColour1);
    value = v ? 1.0f : 0.0f;
    if (text != nullptr && *text != 0) {
        buttonText = new char[std::strlen(text) + 1];
        std::strcpy(buttonText, text);
        setDirty(true);
    }
}

KxButton::~KxButton() {
    delete[] buttonText;
    delete stateCondition;
}

bool KxButton::isTypeOf(const char* type) const { return type != nullptr && std::strcmp(type, "KxBUTTON") == 0; }

// The result spans the button and its mouse-over controls, while size itself stays unchanged. Each
// control is asked in turn for its own extent, so the list must not lead back to this button.
CRect KxButton::getSizeDirect() const {
    CRect r = size;
    for (KxControl* info : mouseOverControls) r.unite(info->getSizeDirect());
    return r;
}

void KxButton::setButtonText(const char* text) {
    if (text == nullptr || *text == 0) return;
    delete[] buttonText;
    buttonText = new char[std::strlen(text) + 1];
    std::strcpy(buttonText, text);
    setDirty(true);
}

int KxButton::cmpButtonText(const char* text) const {
    // Returning 1 here means that two empty captions do not count as equal.
    if (text == nullptr || *text == 0 || buttonText == nullptr || *buttonText == 0) return 1;
    return std::strcmp(buttonText, text);
}

// The cast yields null for null and for other kinds of control, so such a call also drops a menu
// set earlier.
void KxButton::addMenu(KxControl* m) { menu = dynamic_cast<KxOptionMenu*>(m); }

// The button lights through its value, so where a bound float or a condition is set, draw shows
// their state instead.
void KxButton::onMenuOpen(KxOptionMenu*) {
    setValue(1.0f);
    setDirty(true);
}

void KxButton::onMenuClose(KxOptionMenu*) {
    setValue(0.0f);
    setDirty(true);
}

// Call it after setting the value, because the listener receives the button itself. The begin and
// end calls must enclose the notification so that it falls inside one edit.
void KxButton::report() {
    if (sendBeginEndEdit) beginEdit();
    if (listener != nullptr) listener->valueChanged(this);
    if (sendBeginEndEdit) endEdit();
}

void KxButton::flash() {
    // Works only once flashCount has been made positive from outside, as it starts at 0. From 3,
    // two draws show the flash and the count rests at 1, ready for the next press.
    if (flashCount > 0) flashCount = 3;
}

void KxButton::scheduleInfoHide() {
    if (frame != nullptr) infoHideTime = frame->clock + frame->infoExitDelay;
}

// ---- mouse ----

CMouseEventResult KxButton::onMouseDown(CPoint& where, const long& buttons, unsigned) {
    if (!mouseableArea.pointInsideInclusive(where)) return kMouseEventNotHandled;
    if (!isVisible() && !clickWhenHidden) return kMouseEventNotHandled;
    // Comes before the context menu test, so in this mode any accepted press opens the menu at its
    // own position and leaves the value alone.
    if (buttonMode == 9 && menu != nullptr) {
        CPoint at(menu->getViewSize().left, menu->getViewSize().top);
        menu->open(nullptr, at, nullptr, false);
        return kMouseEventNotHandled;
    }
    // Control held with the left button counts as the right button (bit kApple).
    if (((buttons & (kRButton | kApple)) || menuOnClick) && menu != nullptr) {
        // The menu is handed this button's tag before it opens. This path returns before
        // KxBeginEdit, so a menu press starts no edit.
        menu->setAdditionalIDOffset(0);
        menu->setAdditionalID(tag);
        CRect area = mouseableArea;
        if (menuAtPointer) {
            const CRect m = menu->getViewSize();
            // Moves the menu to the pointer and keeps its width and height.
            menu->setViewSize(CRect(where.x, where.y, where.x + m.width(), where.y + m.height()));
            CPoint at = where;
            menu->showModal(kModalCloseOutside, &at, tag, &area, false);
        } else {
            menu->showModal(kModalCloseOutside, nullptr, tag, &area, false);
        }
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    if (buttonMode == 10) {
        // The double-click bit is tested first, because such a press can carry the left button's
        // bit as well; any press with neither gives 2.
        value = (buttons & kDoubleClick) ? 3.0f : (buttons & kLButton) ? 1.0f : 2.0f;
        if (listener != nullptr) listener->valueChanged(this);
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    // Mode 7 is let through because it gives the right button a state of its own.
    if (!(buttons & kLButton) && buttonMode != 7) return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    KxBeginEdit();
    showInfo();
    mouseDown = true;
    switch (buttonMode) {
    case 0:
    case 3:
    case 4:
    case 5:
    case 9:
        setValue(1.0f);
        flash();
        report();
        break;
    case 1: {
        // The bound float is read afresh, since value may be stale until the next draw. With three
        // states the presses run 0, 1, 2, 0.
        float base = valuePtr != nullptr ? kxPollBound(valuePtr) : value;
        if (std::isnan(base)) base = 0.0f;
        float next = base + 1.0f;
        // A bound float may already stand at or past the last state.
        if (next >= static_cast<float>(stateCount)) next = 0.0f;
        // Reached only when the left button is down too, as a right press alone was turned away
        // above.
        if ((buttons & kRButton) && stateCount > 2) next = 0.0f;
        setValue(next);
        report();
        break;
    }
    case 2:
        setValue(1.0f);
        report();
        break;
    case 6:
        // Nothing is reported yet; mode 6 notifies on release.
        setValue(1.0f);
        break;
    case 7:
        // Any state other than 0 goes back to 0. From 0, the left button gives 1 and the right
        // button gives 2.
        setValue(value != 0.0f ? 0.0f : (buttons & kRButton) ? 2.0f : 1.0f);
        report();
        break;
    default:
        break;
    }
    setDirty(true);
    return kMouseEventHandled;
}

CMouseEventResult KxButton::onMouseUp(CPoint& where, const long&, unsigned) {
    mouseDown = false;
    scheduleInfoHide();
    switch (buttonMode) {
    case 0:
        // A value already back at 0, for example because draw polled a bound float, is not
        // reported a second time.
        if (value != 0.0f) {
            setValue(0.0f);
            report();
        }
        if (!mouseableArea.pointInsideInclusive(where)) scheduleInfoHide();
        break;
    case 4:
        setValue(0.0f);
        report();
        scheduleInfoHide();
        break;
    case 5:
        setValue(0.0f);
        report();
        if (!size.pointInsideInclusive(where)) scheduleInfoHide();
        break;
    case 6:
        setValue(0.0f);
        report();
        break;
    case 8:
        // Releasing outside the button leaves the state as it was, so a press can be abandoned by
        // dragging away.
        if (size.pointInsideInclusive(where)) {
            float next = value + 1.0f;
            if (next >= static_cast<float>(stateCount)) next = 0.0f;
            setValue(next);
            report();
        }
        break;
    default:
        break;
    }
    if (buttonMode != 4) setDirty(true);
    return kMouseEventHandled;
}

CMouseEventResult KxButton::onMouseMoved(CPoint& where, const long& buttons, unsigned) {
    if (buttonMode == 8 && mouseDown) {
        // While the button is held, hover follows the pointer, and a redraw is asked for only when
        // the edge is crossed.
        const bool inside = mouseableArea.pointInsideInclusive(where);
        if (inside != hover) {
            hover = inside;
            setDirty(true);
        }
    } else if (buttonMode == 5 && !(buttons & (kLButton | kRButton)) && value == 1.0f) {
        report();
    }
    return kMouseEventHandled;
}

void KxButton::onMouseCancelled(unsigned) {
    mouseDown = false;
    scheduleInfoHide();
    if (buttonMode == 4 || buttonMode == 5) setValue(0.0f);
    setDirty(true);
}

CMouseEventResult KxButton::onMouseEntered(CPoint& where, const long& buttons) {
    hover = true;
    // Only layouts with a hover frame look different now; the others need no redraw.
    if (layoutFlags & (kHoverFrames | kNormalPressedHover | kOffOnHover)) setDirty(true);
    return KxControl::onMouseEntered(where, buttons);
}

CMouseEventResult KxButton::onMouseExited(CPoint& where, const long& buttons) {
    const CMouseEventResult r = KxControl::onMouseExited(where, buttons);
    hover = false;
    if (layoutFlags & (kHoverFrames | kNormalPressedHover | kOffOnHover)) setDirty(true);
    return r;
}

// ---- idle and drawing ----

void KxButton::update(CDrawContext* context) {
    if (!isVisible()) return;
    // draw stores the polled number in value, so a difference means that the float has moved since
    // then.
    if (valuePtr != nullptr && !kxSameFloat(kxPollBound(valuePtr), value)) {
        setDirty(true);
        scheduleInfoHide();
    }
    if (stateCondition != nullptr && (stateCondition->isTrue() ? 1.0f : 0.0f) != value) setDirty(true);
    KxControl::update(context);
}

// Each state takes one frame plus one for each optional look, in the order normal, pressed, hover.
// With both options, state 2 uses frames 6, 7 and 8; with hover alone, state 1 uses 2 and 3.
// Pressed wins over hover. The two fixed layouts replace this with frames 0 to 2 and ignore state.
int KxButton::frameIndex(int state) const {
    const int f1 = (layoutFlags & kPressedFrames) ? 1 : 0, f2 = (layoutFlags & kHoverFrames) ? 1 : 0;
    int frame = (1 + f1 + f2) * state;
    if (mouseDown && f1) frame += 1;
    else if (hover && f2) frame += f1 + 1;
    if (layoutFlags & kNormalPressedHover) frame = mouseDown ? 1 : hover ? 2 : 0;
    else if (layoutFlags & kOffOnHover) frame = value != 0.0f ? 1 : hover ? 2 : 0;
    return frame;
}

void KxButton::drawText(CDrawContext* context, const char* text) {
    if (pictureFont != nullptr) {
        // The picture font is told only centred or not, so right alignment is handled like left
        // here.
        pictureFont->draw(context, size, text, textAlign == 1 ? 1 : 0, true, 0);
        return;
    }
    context->setFont(font, fontSize);
    context->setFontColor(fontColor);
    const CHoriTxtAlign align = textAlign == 1 ? kCenterText : textAlign == 2 ? kRightText : kLeftText;
    context->drawString(text, size, false, align);
}

void KxButton::draw(CDrawContext* context) {
    if (context == nullptr || !isVisible()) {
        setDirty(false);
        return;
    }
    // The condition is read after the bound float and wins when both are set.
    if (valuePtr != nullptr) value = kxPollBound(valuePtr);
    if (stateCondition != nullptr) value = stateCondition->isTrue() ? 1.0f : 0.0f;
    // Coloured texts and strip frames are picked by a state the bound float
    // may hold anything for: the index stays at 0 or above.
    const int state = std::max(0, kxTruncInt(value));
    if (coloredTextOnly) {
        // This way out comes before the flash step, so a pending flash is not counted down.
        if (!coloredText.segments.empty()) coloredText.draw(size, context, static_cast<unsigned>(state));
        setDirty(false);
        return;
    }
    int shown = state;
    if (flashCount >= 2) {
        --flashCount;
        shown = 1;
        // Being neither 0 nor 1, this makes update see a bound float at either as changed and ask
        // for the next draw, which carries the flash on. Without a bound float or condition it
        // truncates to state 0 afterwards, so the button falls back to off.
        value = 0.33f;
    }
    if (CBitmap* strip = getBackground()) {
        const CCoord h = size.height();
        // The frames are stacked downward, each as tall as the control: frame 7 at height 20
        // starts at 140.
        strip->draw(context, size, CPoint(0, frameIndex(shown) * h));
    } else if (strConvert != nullptr && valuePtr != nullptr) {
        context->setFillColor(backColor);
        context->fillRect(size);
        // The converter is given no size, so it must stay within these 256 bytes; the last one is
        // set to 0 afterwards to end the text.
        char text[256] = {0};
        strConvert(kxPollBound(valuePtr), text);
        text[sizeof text - 1] = 0;
        drawText(context, text);
    } else {
        context->setFillColor(KxLIB::getKxColor(value == 0.0f ? kKxColour0 : kKxColour10));
        context->fillRect(size);
        context->setFrameColor(KxLIB::getKxColor(kKxColour1));
        context->setLineWidth(1);
        context->frameRect(size);
    }
    // The button's own text comes before altText, and coloured text appears only when both are
    // null. A caption is also drawn over a strip or a converted value.
    const char* caption = buttonText != nullptr ? buttonText : altText;
    if (caption != nullptr) drawText(context, caption);
    else if (!coloredText.segments.empty()) coloredText.draw(size, context, static_cast<unsigned>(state));
    setDirty(false);
}
