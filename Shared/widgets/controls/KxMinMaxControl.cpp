/*
 * Lets the user drag a minimum, a maximum or the span between them, and draws the result from the
 * bound floats. A press chooses what is dragged and sets the tag, moves compute value and maxValue
 * and tell the listener, and the release or a cancel ends the gesture. The sources are polled
 * again by draw, so a dragged value stays on screen only if the listener stores it there. The
 * tracking flag links the mouse methods and keeps update from comparing during a drag.
 */
#include "KxMinMaxControl.h"

#include "CBitmap.h"
#include "KxFrame.h"
#include "KxTruncate.h"

#include <algorithm>
#include <cmath>

KxMinMaxControl::KxMinMaxControl(CRect r, CControlListener* l, int t, int maxT, KxFrame* f)
    : KxControl(r, l, t, f), rangeColor(kRedCColor), crossedColor(kGreenCColor), thirdColor(kWhiteCColor),
      minTag(t), maxTag(maxT) {}

long KxMinMaxControl::handleWidth(const CBitmap* handle, bool forHitTest) const {
    if (handle != nullptr) return static_cast<long>(handle->getWidth());
    // A drawn-less handle still needs a few pixels to be caught.
    return forHitTest ? 5 : 2;
}

// Without crossing, both handles travel the width less both handle widths, and the maximum is
// shifted by the minimum's width, so equal values put them side by side. In a view 100 wide with
// handles of 10, both values at 0.5 give offsets 40 and 50. With crossing, each handle has the
// width less its own, and both stand at 45.
long KxMinMaxControl::minHandleX(long wMin, long wMax) const {
    const long left = static_cast<long>(size.left);
    const long w = static_cast<long>(size.width());
    if (allowCrossing) return left + kxTruncate<long>(static_cast<float>(w - wMin) * value);
    return left + kxTruncate<long>(static_cast<float>(w - wMin - wMax) * value);
}

long KxMinMaxControl::maxHandleX(long wMin, long wMax) const {
    const long left = static_cast<long>(size.left);
    const long w = static_cast<long>(size.width());
    if (allowCrossing) return left + kxTruncate<long>(static_cast<float>(w - wMax) * maxValue);
    return left + wMin + kxTruncate<long>(static_cast<float>(w - wMax - wMin) * maxValue);
}

// Adding 0.5 before the truncation rounds to the nearest step: with 5 steps, 0.6 gives 2.9 and so
// step 2. Callers must rule out a stepCount of 0 first, because the unsigned subtraction would
// wrap.
std::int32_t KxMinMaxControl::stepOf(float v) const {
    return kxTruncate<std::int32_t>(static_cast<float>(stepCount - 1) * v + 0.5f);
}

// Steps above 0 lie in the middle of their share of the range: with 5 steps, step 2 is 0.5 and
// step 4 is 0.9. stepOf turns such a value back into the same step.
float KxMinMaxControl::stepValue(std::int32_t k) const {
    return k == 0 ? 0.0f : (static_cast<float>(k) + 0.5f) / static_cast<float>(stepCount);
}

float KxMinMaxControl::positionOf(CCoord x) const {
    float r;
    if (x > size.right) r = 1.0f;
    else if (x < size.left) r = 0.0f;
    else if (size.right == size.left) r = 0.0f; // a view without width has no positions
    else r = static_cast<float>(x - size.left) / static_cast<float>(std::fabs(size.left - size.right));
    return stepCount == 0 ? r : stepValue(stepOf(r));
}

void KxMinMaxControl::draw(CDrawContext* context) {
    if (context == nullptr || !isVisible()) return;
    if (CBitmap* background = getBackground()) background->draw(context, size, CPoint(0, 0));
    // These polls replace whatever a drag left in value and maxValue, and they must come before
    // the handle positions are computed from them.
    if (minSource != nullptr) value = kxPollBound(minSource);
    if (maxSource != nullptr) maxValue = kxPollBound(maxSource);
    if (thirdSource != nullptr) thirdValue = kxPollBound(thirdSource);

    const long wMin = handleWidth(minHandle, false), wMax = handleWidth(maxHandle, false);
    const long minX = minHandleX(wMin, wMax), maxX = maxHandleX(wMin, wMax);
    const CCoord top = size.top, bottom = size.bottom;
    if (minHandle != nullptr && minSource != nullptr) minHandle->draw(context, CRect(minX, top, minX + wMin, bottom));
    if (maxHandle != nullptr && maxSource != nullptr) maxHandle->draw(context, CRect(maxX, top, maxX + wMax, bottom));

    if (!allowCrossing || value <= maxValue) {
        const long a = minX + wMin;
        // The handles can touch through rounding or width even when the values differ, so the
        // pixel gap is tested as well.
        if (maxValue > value && maxX > a) {
            const CRect span(a, top + rangeInset, maxX, bottom - rangeInset);
            if (rangeImage != nullptr) {
                rangeImage->drawAlphaBlend(context, span, CPoint(0, 0), static_cast<unsigned char>(rangeAlpha & 0xFF));
            } else {
                context->setFillColor(rangeColor);
                context->fillRect(span);
            }
            if (thirdSource != nullptr) {
                // The end uses the layout of the maximum handle without crossing: offset by the
                // minimum's width, over the width less both handles.
                const long end = static_cast<long>(size.left) + wMin +
                                 kxTruncate<long>(static_cast<float>(size.width() - wMin - wMax) * thirdValue);
                const CRect third(a, top + thirdInset, end, bottom - thirdInset);
                if (thirdImage != nullptr) {
                    thirdImage->draw(context, third);
                } else {
                    context->setFillColor(thirdColor);
                    context->fillRect(third);
                }
            }
        }
    } else {
        const long b = maxX + wMax;
        if (minX > b) {
            if (crossedImage != nullptr) {
                crossedImage->draw(context, CRect(b, top, minX, bottom));
            } else {
                context->setFillColor(crossedColor);
                context->fillRect(CRect(b, top + rangeInset, minX, bottom - rangeInset));
            }
        }
    }
    setDirty(false);
}

void KxMinMaxControl::grab(bool minimum) {
    draggingMin = minimum;
    tracking = true;
    setTag(minimum ? minTag : maxTag);
}

void KxMinMaxControl::openMenu(const CPoint& where) {
    CRect r = menu->getViewSize();
    // The offset is taken from the menu's present left edge, so it lands at the pointer wherever
    // it was opened before.
    r.offset(where.x - r.left, 0);
    menu->setViewSize(r);
    r.offset(0, where.y - r.top);
    menu->setViewSize(r);
    menu->setVisible(true);
    CPoint at = where;
    CRect area = mouseableArea;
    menu->showModal(kModalCloseOutside, &at, tag, &area, false);
    menu->setAdditionalID(tag);
    menu->setAdditionalIDOffset(0);
}

CMouseEventResult KxMinMaxControl::onMouseDown(CPoint& where, const long& buttons, unsigned) {
    if (!isVisible() || minSource == nullptr || maxSource == nullptr) return kMouseEventNotHandled;
    lastPoint = where;
    tracking = draggingMin = draggingSpan = false;

    // The hit-test widths also go into the positions, so a handle without an image is sought with
    // 5 pixels although 2 are reserved in draw.
    const long wMin = handleWidth(minHandle, true), wMax = handleWidth(maxHandle, true);
    const long minX = minHandleX(wMin, wMax), maxX = maxHandleX(wMin, wMax);
    const bool rowHit = where.y >= size.top && where.y <= size.bottom;
    const float low = kxPollBound(minSource), high = kxPollBound(maxSource);
    // A press left of the minimum handle takes it at any height, while one on the handle must also
    // lie within the rows. The minimum is tested first and so wins where the handles overlap.
    if (where.x < minX || (where.x >= minX && where.x <= minX + wMin && rowHit)) {
        grab(true);
    } else if (where.x > maxX + wMax || (where.x >= maxX && where.x <= maxX + wMax && rowHit)) {
        grab(false);
    } else if (high == 1.0f && low == 0.0f) {
        // A span over the whole range has no room to move, so a press inside it takes the nearer
        // handle, the maximum on a tie.
        grab(std::fabs(where.x - minX) < std::fabs(where.x - maxX));
    } else {
        // The width in steps is fixed at the press, so that rounding during the drag cannot
        // stretch or shrink the span.
        spanSteps = stepCount == 0 ? 0 : stepOf(high) - stepOf(low);
        draggingSpan = tracking = true;
    }

    // Tested after the handle is chosen, because grab sets the tag that openMenu hands to the
    // menu.
    if ((buttons & kRButton) && menu != nullptr) {
        // The menu takes this gesture: no drag follows it.
        tracking = false;
        openMenu(where);
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    KxBeginEdit();
    if (sendBeginEndEdit) beginEdit();
    showInfo();
    return kMouseEventHandled;
}

CMouseEventResult KxMinMaxControl::onMouseMoved(CPoint& where, const long& buttons, unsigned) {
    if (!(buttons & (kLButton | kRButton)) || !tracking) return kMouseEventNotHandled;
    const CCoord dx = where.x - lastPoint.x;
    lastPoint = where;
    if (draggingSpan) {
        // A move of 10 pixels in a view 200 wide shifts both ends by 0.05. The shift is added to
        // the polled sources, so successive moves add up as the listener stores them.
        const float d = static_cast<float>(dx) / static_cast<float>(size.width());
        float newMax = kxPollBound(maxSource) + d;
        float newMin = kxPollBound(minSource) + d;
        // The negated comparisons also refuse NaN. A move that would carry either end past its
        // limit is dropped whole, not shortened.
        if (!(newMax <= getMax()) || !(newMin >= getMin())) {
            // The span keeps its width: it stops at the ends of the range.
            setDirty(true);
            return kMouseEventHandled;
        }
        if (stepCount != 0) {
            // With 5 steps and a span of 2, a new minimum of 0.3 is step 1, and the maximum
            // becomes step 3, which is 0.7.
            const std::int32_t k = stepOf(newMin);
            newMax = stepValue(spanSteps + k);
            newMin = stepValue(k);
        }
        maxValue = std::clamp(newMax, 0.0f, 1.0f);
        value = std::clamp(newMin, 0.0f, 1.0f);
    } else if (draggingMin) {
        value = positionOf(where.x);
        if (value > getMax()) value = getMax();
        if (value < getMin()) value = getMin();
        // The range limits are applied first, then the other handle: with push it is carried
        // along, without it the dragged one stops there.
        if (!allowCrossing && value > maxValue) {
            if (push) maxValue = value;
            else value = maxValue;
        }
    } else {
        maxValue = positionOf(where.x);
        if (maxValue > getMax()) maxValue = getMax();
        if (maxValue < getMin()) maxValue = getMin();
        if (!allowCrossing && maxValue < value) {
            if (push) value = maxValue;
            else maxValue = value;
        }
    }
    if (listener != nullptr) listener->valueChanged(this);
    setDirty(true);
    return kMouseEventHandled;
}

CMouseEventResult KxMinMaxControl::onMouseUp(CPoint&, const long&, unsigned) {
    tracking = false;
    if (listener != nullptr) listener->valueChanged(this);
    if (sendBeginEndEdit) endEdit();
    setDirty(true);
    return kMouseEventHandled;
}

void KxMinMaxControl::onMouseCancelled(unsigned) {
    // The host hears the end of every gesture it heard begin.
    if (tracking && sendBeginEndEdit) endEdit();
    tracking = false;
    setDirty(true);
}

void KxMinMaxControl::update(CDrawContext*) {
    // During a drag the control's own values may be ahead of the sources, so a difference then
    // means nothing.
    if (isVisible() && !tracking) {
        const bool changed = (minSource != nullptr && kxPollBound(minSource) != value) ||
                             (maxSource != nullptr && kxPollBound(maxSource) != maxValue) ||
                             (thirdSource != nullptr && kxPollBound(thirdSource) != thirdValue);
        if (changed) setDirty(true);
    }
    updateInfo();
}
