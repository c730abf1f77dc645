/*
 * Turns mouse input into a value from 0 to 1 and draws it as a strip frame, a moving handle, a
 * wheel or plain text. onMouseDown opens an edit, onMouseMoved sends changes to the listener, and
 * endPress closes the edit for both release and cancel. While no press is held, update copies the
 * bound float into value, so a press that never ended would stop the knob from following it. draw
 * and drawRect share the picture and overlay code.
 */
#include "KxKnob.h"

#include "CBitmap.h"
#include "KxBoundValue.h"
#include "KxFrame.h"
#include "KxPluginBase.h"

#include <cstdio>

KxKnob::KxKnob(CRect size, CControlListener* listener, int tag, KxFrame* frame, CBitmap* b, int fh, int fc,
               float factor)
    : KxControl(size, listener, tag, frame), bitmap(b), frameHeight(fh), frameCount(fc), dragFactor(factor) {
    controlType = kKxKnob;
}

// The menu and the bitmaps are not deleted here; just the mapper is.
KxKnob::~KxKnob() { delete valueMapper; }

void KxKnob::addMenu(KxControl* m) { menu = m; }
void KxKnob::setAdditionalID(long id) { additionalID = id; }
void KxKnob::setViewAndMouseSize(CRect rect) { setViewSize(rect); }

CRect KxKnob::getSizeDirect() const {
    CRect r = size;
    for (KxControl* info : mouseOverControls) r.unite(info->getSizeDirect());
    return r;
}

// Maps the bound range to 0..1: with minValue -12 and maxValue 12, a bound 6 gives 18 / 24 = 0.75.
// The two limits must differ. When bound, the result ignores value, so a drag shows in the picture
// once the bound float itself has changed.
float KxKnob::normalised() const {
    return valuePtr != nullptr ? (kxPollBound(valuePtr) - minValue) / (maxValue - minValue) : value;
}

long KxKnob::frameIndex() const {
    const float v = normalised();
    // With 64 frames a value of 1 gives 64 with floorFrames, one past the last frame, and 63
    // without; kxDrawIndex holds the result in the strip.
    const float index = floorFrames ? static_cast<float>(frameCount) * v : static_cast<float>(frameCount - 1) * v;
    return kxDrawIndex(index, frameCount);
}

void KxKnob::editBegin() {
    if (sendBeginEndEdit) beginEdit();
}

void KxKnob::editEnd() {
    if (sendBeginEndEdit) endEdit();
}

void KxKnob::tell() {
    if (listener != nullptr) listener->valueChanged(this);
}

void KxKnob::setTouched(float v) { kxPutBound(touchedPtr, v); }

// Sets a deadline on the frame's clock; nothing is hidden here.
void KxKnob::scheduleInfoHide() {
    if (frame != nullptr) infoHideTime = frame->clock + frame->infoExitDelay;
}

// Left is 0 and right is 1 for direction 1. Every other direction is read vertically with the top
// as 1: a view starting at 100 and 50 high gives 0.8 at y = 110. Points outside the view take the
// nearer end.
float KxKnob::absolutePosition(const CPoint& p) const {
    if (direction == 1) {
        if (p.x < size.left) return 0.0f;
        if (p.x > size.right) return 1.0f;
        return static_cast<float>(p.x - size.left) / static_cast<float>(size.width());
    }
    if (p.y < size.top) return 1.0f;
    if (p.y > size.bottom) return 0.0f;
    return 1.0f - static_cast<float>(p.y - size.top) / static_cast<float>(size.height());
}

// ---- idle ----

void KxKnob::update(CDrawContext* context) {
    if (!isVisible()) return;
    // Polling during a press would replace the value that relative drags build on with the float's
    // current one.
    if (valuePtr != nullptr && !mouseDown) {
        const float v = normalised();
        if (!kxSameFloat(v, value)) {
            setValue(v);
            setDirty(true);
        }
    }
    if (overlayBitmap != nullptr && overlayKind != 0 && overlayValuePtr != nullptr) {
        const float w = kxPollBound(overlayValuePtr);
        if (!kxSameFloat(w, lastOverlayValue)) {
            lastOverlayValue = w;
            setDirty(true);
        }
    }
    // The wheel has no release, so the touch flag it raised is cleared here once its time has
    // passed. -1 means no deadline, and a held press postpones the clearing.
    if (touchResetTime != -1 && !mouseDown && frame != nullptr && frame->clock > touchResetTime) {
        touchResetTime = -1;
        if (touchedPtr != nullptr && kxPollBound(touchedPtr) != 0.0f) setTouched(0.0f);
    }
    KxControl::update(context);
}

// ---- mouse ----

CMouseEventResult KxKnob::onMouseDown(CPoint& where, const long& buttons, unsigned) {
    if (!mouseableArea.pointInsideInclusive(where) || !isVisible()) return kMouseEventNotHandled;
    // Control held with the left button counts as the right button (bit kApple).
    if ((buttons & (kRButton | kApple)) && menu != nullptr) {
        // A negative additionalID means none was set, so the tag identifies the knob to the menu.
        const long id = additionalID < 0 ? static_cast<long>(tag) : additionalID;
        menu->setAdditionalID(id);
        menu->setAdditionalIDOffset(0);
        CPoint at = where;
        CRect area = size;
        menu->showModal(kModalCloseOutside, menuAtPointer ? &at : nullptr, id, &area, true);
        setDirty(true);
        scheduleInfoHide();
        // The result below asks for no move or up events, so endPress cannot be relied on to clear
        // this.
        mouseDown = false;
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    KxBeginEdit();
    const bool absolute = knobMode != 0 && !relativeOnly;
    // In absolute mode a double-click does not reset, since each click there already places the
    // value.
    if ((buttons & kControl) || ((buttons & kDoubleClick) && !absolute)) {
        editBegin();
        setValue(getDefaultValue());
        // No release follows a reset, so the whole touch is played here: the listener is called
        // once with the flag raised and again after it is lowered, all inside one edit.
        if (touchedPtr != nullptr) {
            setTouched(1.0f);
            tell();
            setTouched(0.0f);
        }
        tell();
        editEnd();
        setDirty(true);
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    showInfo();
    mouseDown = true;
    lastMousePoint = where;
    if (touchedPtr != nullptr) {
        setTouched(1.0f);
        tell();
    }
    // Stays open until endPress closes it.
    editBegin();
    // Absolute knobs jump to the pointer at once; relative ones wait for the first move.
    if (absolute) {
        setValue(absolutePosition(where));
        tell();
        setDirty(true);
    }
    return kMouseEventHandled;
}

CMouseEventResult KxKnob::onMouseMoved(CPoint& where, const long& buttons, unsigned) {
    // mouseDown is false after a reset or a menu, so moves that follow those are refused.
    if (!(buttons & (kLButton | kRButton)) || !mouseDown) return kMouseEventNotHandled;
    float next;
    if (knobMode != 0 && !relativeOnly) {
        next = absolutePosition(where);
    } else {
        const float dx = static_cast<float>(where.x - lastMousePoint.x);
        const float dy = static_cast<float>(where.y - lastMousePoint.y);
        // Each move is measured from the previous one, so after pushing past an end the value
        // turns back as soon as the pointer does.
        lastMousePoint = where;
        float delta = 0.0f;
        if (direction == 0) delta = dy;
        else if (direction == 1) delta = -dx;
        else if (direction == 2) delta = dy - dx;
        // With dragFactor 1 and direction 0, moving up 10 pixels gives dy = -10 and adds 0.1, or
        // 0.005 with shift. Shift steps skip the mapper.
        if (buttons & kShift) {
            next = value + delta * -0.0005f * dragFactor;
        } else {
            next = value + delta * -0.01f * dragFactor;
            if (valueMapper != nullptr) next = valueMapper->map(value, next);
        }
    }
    setValue(kxHoldIn(next, getMin(), getMax()));
    tell();
    setDirty(true);
    return kMouseEventHandled;
}

// The last tell comes before editEnd so that the final change still belongs to the edit.
void KxKnob::endPress() {
    mouseDown = false;
    if (springBack) {
        setValue(0.5f);
        tell();
    } else if (touchedPtr != nullptr) {
        setTouched(0.0f);
        tell();
    }
    editEnd();
    setDirty(true);
}

CMouseEventResult KxKnob::onMouseUp(CPoint& where, const long&, unsigned) {
    // onMouseExited sets no hide time during a press, so a release outside the view has to do it.
    // A release inside leaves it to the later exit.
    if (!size.pointInsideInclusive(where)) scheduleInfoHide();
    endPress();
    return kMouseEventHandled;
}

void KxKnob::onMouseCancelled(unsigned) {
    scheduleInfoHide();
    endPress();
}

bool KxKnob::onWheel(const CPoint&, const float& distance, const long& buttons) {
    if (!isVisible() || springBack) return false;
    // One wheel unit adds 0.0175, or 0.0055 with shift; unlike in a drag, the mapper shapes both.
    float next = value + ((buttons & kShift) ? distance * -0.05f * -0.11f : distance * -0.05f * -0.35f);
    if (valueMapper != nullptr) next = valueMapper->map(value, next);
    setValue(kxHoldIn(next, getMin(), getMax()));
    if (touchHoldTime != 0 && touchedPtr != nullptr && frame != nullptr) {
        setTouched(1.0f);
        // Each further wheel step pushes the deadline back, so the flag stays raised through a run
        // of steps; update clears it.
        touchResetTime = frame->clock + touchHoldTime;
    }
    // Each wheel step is a complete edit of its own.
    editBegin();
    tell();
    editEnd();
    setDirty(true);
    return true;
}

CMouseEventResult KxKnob::onMouseEntered(CPoint& where, const long& buttons) {
    return KxControl::onMouseEntered(where, buttons);
}

CMouseEventResult KxKnob::onMouseExited(CPoint&, const long&) {
    if (frame != nullptr) {
        if (!mouseDown) infoHideTime = frame->clock + frame->infoExitDelay;
        infoShowTime = -1;
    }
    return kMouseEventHandled;
}

// ---- drawing ----

void KxKnob::paint(CBitmap* b, CDrawContext* context, const CRect& r, const CPoint& offset, int mode) {
    if (b == nullptr) return;
    if (mode == 1) b->drawAlphaBlend(context, r, offset, static_cast<unsigned char>(drawAlpha & 0xFF));
    else if (mode == 2) b->drawTransparent(context, r, offset);
    else b->draw(context, r, offset);
}

void KxKnob::drawNativeWheel(CDrawContext* context, const CRect&) {
    context->setFillColor(kBlackCColor);
    context->setFrameColor(kWhiteCColor);
    context->drawRect(size, kDrawFilledAndStroked);
    const float shown = kxHoldIn(value, 0.0f, 1.0f);
    // The 5 subtracted is the bar's height, which keeps it inside the view: at 105 high, value 0.5
    // lifts it 50 and value 1 lifts it 100, touching the top.
    const long travel = static_cast<long>((static_cast<float>(size.height()) - 5.0f) * shown);
    const CCoord bottom = size.bottom - travel;
    context->setFillColor(kWhiteCColor);
    context->fillRect(CRect(size.left, bottom - 5, size.right, bottom));
}

void KxKnob::drawPicture(CDrawContext* context, const CRect& area, bool partial) {
    // Distance of the redrawn part from the view's corner, added to source points so that a
    // partial redraw shows the same pixels as a full one.
    const CPoint shift(area.left - size.left, area.top - size.top);
    const int bitmapMode = partial ? drawMode : (getTransparency() ? 2 : 0);
    if (backgroundBitmap != nullptr) backgroundBitmap->draw(context, area, shift);
    const float v = kxHoldIn(normalised(), 0.0f, 1.0f);
    if (bitmap != nullptr) {
        if (knobMode == 2) {
            bitmap->checkInitialization();
            const long bw = static_cast<long>(bitmap->getWidth()), bh = static_cast<long>(bitmap->getHeight());
            CRect handle(size.left, size.top, size.left + bw, size.top + bh);
            // A value of 1 puts the handle at the top: in a view 100 high with a bitmap 20 high,
            // 0.25 moves it down 0.75 * 80 = 60.
            if (overlayKind == 2) handle.offset(0, static_cast<long>((1.0f - v) * static_cast<float>(size.height() - bh)));
            else if (overlayKind == 1) handle.offset(static_cast<long>(static_cast<float>(size.width() - bw) * v), 0);
            CRect clipped = handle;
            clipped.bound(area);
            if (!clipped.isEmpty())
                paint(bitmap, context, clipped, CPoint(clipped.left - handle.left, clipped.top - handle.top),
                      bitmapMode);
        } else {
            // Frame 3 with frameHeight 40 starts at 120. In a horizontal strip frameHeight is the
            // step along x.
            const long offset = frameIndex() * frameHeight;
            CPoint source = horizontalStrip ? CPoint(offset, 0) : CPoint(0, offset);
            source.offset(shift.x, shift.y);
            paint(bitmap, context, area, source, bitmapMode);
        }
        return;
    }
    // Without a bitmap the number is printed instead: the bound float in its own range, or the
    // held value when unbound. It is centred in the whole view, so a partial redraw puts it in the
    // same place.
    context->setFillColor(kWhiteCColor);
    context->fillRect(area);
    char text[64];
    std::snprintf(text, sizeof text, "%2.2f", double(valuePtr != nullptr ? kxPollBound(valuePtr) : v));
    context->setFont(font, fontSize);
    context->setFontColor(kBlackCColor);
    context->drawString(text, size, false, kCenterText);
}

void KxKnob::drawOverlay(CDrawContext* context) {
    if (overlayBitmap == nullptr || overlayKind == 0 || overlayValuePtr == nullptr) return;
    const float w = kxPollBound(overlayValuePtr);
    // The negated test also turns away NaN. An overlay equal to the main value is left out.
    if (!(w >= 0.0f) || w == normalised()) return;
    // Recorded here too, so update does not ask for another redraw of a value just drawn.
    lastOverlayValue = w;
    // The overlay shows only while the plug-in's held-note value is not 1.
    const float* overlaySwitch = frame != nullptr && frame->effect != nullptr ? frame->effect->noteHoldValue : nullptr;
    if (overlaySwitch == nullptr || kxPollBound(overlaySwitch) == 1.0f) return;
    overlayBitmap->checkInitialization();
    const float shown = kxHoldIn(w, 0.0f, 1.0f);
    const long bw = static_cast<long>(overlayBitmap->getWidth()), bh = static_cast<long>(overlayBitmap->getHeight());
    if (overlayKind == 3) {
        // The overlay strip uses the main strip's frameCount and frameHeight, so both need the
        // same layout.
        const long offset = kxDrawIndex(static_cast<float>(frameCount - 1) * shown, frameCount) * frameHeight;
        paint(overlayBitmap, context, size, horizontalStrip ? CPoint(offset, 0) : CPoint(0, offset), drawMode);
    } else if (overlayKind == 2) {
        const long top = size.top + static_cast<long>(static_cast<float>(size.height() - bh) * shown);
        paint(overlayBitmap, context, CRect(size.left, top, size.left + bw, top + bh), CPoint(0, 0), drawMode);
    } else if (overlayKind == 1) {
        const long left = size.left + static_cast<long>(static_cast<float>(size.width() - bw) * shown);
        paint(overlayBitmap, context, CRect(left, size.top, left + bw, size.top + bh), CPoint(0, 0), drawMode);
    }
}

void KxKnob::draw(CDrawContext* context) {
    if (context == nullptr) return;
    if (!isVisible() || hidden) {
        // Cleared although nothing is drawn, so a hidden knob does not keep asking for redraws.
        setDirty(false);
        return;
    }
    if (nativeWheel == 1) drawNativeWheel(context, size);
    else drawPicture(context, size, false);
    drawOverlay(context);
    setDirty(false);
}

void KxKnob::drawRect(CDrawContext* context, const CRect& updateRect) {
    if (context == nullptr) return;
    if (!isVisible() || hidden) {
        setDirty(false);
        return;
    }
    CRect area = updateRect;
    area.bound(size);
    // Nothing was painted, so the dirty mark stays for a later draw.
    if (area.isEmpty()) return;
    // The wheel takes its geometry from the view, so even a partial redraw paints it whole.
    if (nativeWheel == 1) drawNativeWheel(context, size);
    else drawPicture(context, area, true);
    drawOverlay(context);
    setDirty(false);
}
