/*
 * Turns pointer drags into changes of caller-owned floats. A press stores lastPoint, each move
 * applies the distance since that point to one pair, and the listener is told after the floats are
 * written, so it can read the new values directly.
 */
#include "KxScrollXY.h"

#include <algorithm>

namespace {

// A 200-pixel drag covers the whole range.
constexpr float kPerPixel = 0.005f;

void moveBy(float& value, CCoord pixels)
{
    // Clamped at both ends: 0.9 moved by 40 pixels would be 1.1 and becomes 1.
    value = std::min(std::max(value + static_cast<float>(pixels) * kPerPixel, 0.0f), 1.0f);
}

} // namespace

KxScrollXY::KxScrollXY(CRect size, CControlListener* listener, int tag, KxFrame* frame, float& x, float& y, float& x2,
                       float& y2)
    : KxControl(size, listener, tag, frame, nullptr), x(x), y(y), x2(x2), y2(y2)
{
    backColor = kBlackCColor;
}

void KxScrollXY::draw(CDrawContext* context)
{
    if (!isVisible())
        return;
    context->setFrameColor(backColor);
    context->setFillColor(fontColor);
    context->drawRect(size, kDrawStroked);
    CRect inner = size;
    inner.inset(1, 1);
    context->fillRect(inner);
}

CMouseEventResult KxScrollXY::onMouseDown(CPoint& where, const long& buttons, unsigned pointerIndex)
{
    (void)buttons;
    (void)pointerIndex;
    if (!isVisible() || !getMouseEnabled() || !size.pointInsideInclusive(where))
        return kMouseEventNotHandled;
    lastPoint = where;
    return kMouseEventHandled;
}

CMouseEventResult KxScrollXY::onMouseUp(CPoint& where, const long& buttons, unsigned pointerIndex)
{
    (void)where;
    (void)buttons;
    (void)pointerIndex;
    return kMouseEventHandled;
}

CMouseEventResult KxScrollXY::onMouseMoved(CPoint& where, const long& buttons, unsigned pointerIndex)
{
    (void)pointerIndex;
    const CCoord dx = where.x - lastPoint.x;
    const CCoord dy = where.y - lastPoint.y;
    // Advanced even when a value is held at its end, so turning back takes effect at once.
    lastPoint = where;
    if ((buttons & kRButton) != 0) {
        moveBy(x2, dx);
        moveBy(y2, dy);
        // The caps come after the move, so a limit lowered since the last move also pulls the
        // value down.
        y2 = std::min(y2, y2Limit);
        x2 = std::min(x2, x2Limit);
    } else {
        moveBy(x, dx);
        moveBy(y, dy);
    }
    if (listener != nullptr)
        listener->valueChanged(this);
    return kMouseEventHandled;
}
