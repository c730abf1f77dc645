#include "KxGlideTableView.h"

#include "CBitmap.h"
#include "KxFrame.h"
#include "KxGlideTable.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Values outside 0..1 (or NaN) are drawn at the nearest edge of the line area.
float drawable(float v)
{
    return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
}

void toggle(std::uint64_t* flag)
{
    *flag = *flag == 1 ? 0 : 1;
}

} // namespace

KxGlideTableView::KxGlideTableView(CRect size, CControlListener* listener, int tag, KxFrame* frame)
    : KxControl(size, listener, tag, frame)
{
}

unsigned KxGlideTableView::usableSteps() const
{
    if (glideTable == nullptr || glideTable->steps < 1 || glideTable->value(0) == nullptr)
        return 0;
    const long width = static_cast<long>(size.getWidth());
    return width >= static_cast<long>(glideTable->steps) ? glideTable->steps : 0;
}

int KxGlideTableView::stepWidth() const
{
    const unsigned n = usableSteps();
    return n == 0 ? 0 : static_cast<int>(size.getWidth()) / static_cast<int>(n);
}

std::size_t KxGlideTableView::pixToX(int px) const
{
    const int w = stepWidth();
    if (w <= 0)
        return 0;
    const long x = std::max(0L, static_cast<long>(px - size.left) / w);
    return std::min<std::size_t>(static_cast<std::size_t>(x), usableSteps() - 1);
}

float KxGlideTableView::pixToY(int py) const
{
    if (py > size.top + curveHeight)
        return 1.0f;
    if (py < size.top || curveHeight == 0)
        return 0.0f;
    return static_cast<float>(py - size.top) / static_cast<float>(std::abs(curveHeight));
}

int KxGlideTableView::xToPix(std::size_t x) const
{
    return static_cast<int>(size.left) + static_cast<int>(x) * stepWidth();
}

int KxGlideTableView::yToPix(float f) const
{
    return static_cast<int>(size.top) + static_cast<int>(static_cast<float>(curveHeight) * f);
}

long KxGlideTableView::stepAt(CCoord px) const
{
    const int w = stepWidth();
    if (w <= 0)
        return -1;
    const long d = static_cast<long>(px - size.left);
    if (d < 0)
        return -1;
    const long x = d == 0 ? 0 : (d - 1) / w;
    return x < static_cast<long>(usableSteps()) ? x : -1;
}

void KxGlideTableView::scheduleInfoHide()
{
    if (frame != nullptr)
        infoHideTime = frame->clock + frame->infoExitDelay;
}

void KxGlideTableView::valueChanged(CControl* control)
{
    (void)control;
    setDirty(true);
}

void KxGlideTableView::update(CDrawContext* context)
{
    (void)context;
    updateInfo();
    if (glideTable != nullptr &&
        (glideTable->redrawTag != seenRedrawTag || glideTable->currentLayer != seenLayer)) {
        seenRedrawTag = glideTable->redrawTag;
        seenLayer = glideTable->currentLayer;
        setDirty(true);
    }
}

void KxGlideTableView::drawStep(CDrawContext* context, unsigned x, unsigned n, int w)
{
    const int h = curveHeight;
    const int top = static_cast<int>(size.top);
    const float a = drawable(*glideTable->value(x));
    const float b = drawable(*glideTable->value(x + 1 < n ? x + 1 : 0));
    const int y1 = top + static_cast<int>((1.0f - a) * static_cast<float>(h));
    const int y2 = top + static_cast<int>((1.0f - b) * static_cast<float>(h));
    const int L = static_cast<int>(size.left) + static_cast<int>(x) * w;
    const int R = L + w;
    const bool gliding = *glideTable->glide(x) != 0;
    if (!gliding) {
        if (lineBitmap == nullptr) {
            context->drawLine(CPoint(L, y1), CPoint(R, y1));
        } else {
            lineBitmap->draw(context, CRect(L, y1 - 1, R, y1), CPoint(0, h - 1));
            int m = std::max(y1, y2);
            const int t = y1 < y2 ? y1 - 1 : std::min(y1, y2);
            if (m - t > h)
                --m;
            lineBitmap->draw(context, CRect(R, t, R + 1, m), CPoint(0, 2 * h * (h + 1)));
        }
        return;
    }
    if (lineBitmap == nullptr) {
        context->drawLine(CPoint(L, y1), CPoint(R, y2));
    } else {
        const int d = std::abs(y2 - y1);
        int t, m, o;
        if (y2 < y1) {
            t = d < 4 ? y2 - 1 : y2;
            m = y1 + 1;
            o = (h - 1) * (d + 1);
        } else if (d == 0) {
            t = y1 - 1;
            m = y1;
            o = h - 1;
        } else {
            t = y1;
            m = y2;
            o = (h - d) + (h + d) * h;
        }
        lineBitmap->draw(context, CRect(L, t, R, m), CPoint(0, o));
    }
    buttonBitmap->draw(context, CRect(L, top + h, R, static_cast<int>(size.bottom)), CPoint(0, 0));
}

void KxGlideTableView::draw(CDrawContext* context)
{
    const unsigned n = usableSteps();
    if (!isVisible() || buttonBitmap == nullptr || n == 0)
        return;
    context->setFrameColor(kWhiteCColor);
    const int w = stepWidth();
    for (unsigned x = 0; x < n; ++x) drawStep(context, x, n, w);
    setDirty(false);
}

CMouseEventResult KxGlideTableView::onMouseDown(CPoint& where, const long& buttons, unsigned pointerIndex)
{
    (void)pointerIndex;
    if (!size.pointInsideInclusive(where) || !isVisible() || buttonBitmap == nullptr || usableSteps() == 0)
        return kMouseEventNotHandled;
    curveEditing = false;
    dragPainted = false;
    const long x = stepAt(where.x);
    if (x < 0)
        return kMouseEventHandled;
    if (inButtonRow(where.y)) {
        showInfo();
        std::uint64_t* flag = glideTable->glide(static_cast<unsigned long>(x));
        if ((buttons & kRButton) == 0) {
            toggle(flag);
            toggledOnDown = true;
            paintValue = static_cast<float>(*flag);
        } else if ((buttons & kShift) != 0 && menu != nullptr) {
            menu->setVisible(true);
            menu->setAdditionalID(getTag());
            menu->setAdditionalIDOffset(x);
            menu->showModal(kModalCloseOutside, &where, getTag());
            return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
        } else {
            *flag = 0;
            paintValue = 0.0f;
            dragPainted = true;
        }
    } else {
        curveEditing = true;
        *glideTable->value(static_cast<unsigned long>(x)) = 1.0f - pixToY(static_cast<int>(where.y));
        if ((buttons & kShift) != 0)
            *glideTable->glide(static_cast<unsigned long>(x)) = 1;
    }
    pressedStep = static_cast<unsigned>(x);
    mouseActive = true;
    setDirty(true);
    return kMouseEventHandled;
}

CMouseEventResult KxGlideTableView::onMouseMoved(CPoint& where, const long& buttons, unsigned pointerIndex)
{
    (void)pointerIndex;
    if (!mouseActive || usableSteps() == 0)
        return kMouseEventHandled;
    const long x = stepAt(where.x);
    if (x < 0)
        return kMouseEventHandled;
    if (inButtonRow(where.y) && !curveEditing) {
        if (x != static_cast<long>(pressedStep)) {
            if ((buttons & kRButton) == 0) {
                const std::uint64_t flag = static_cast<std::uint64_t>(std::max(0.0f, std::trunc(paintValue)));
                const long towards = x < static_cast<long>(pressedStep) ? 1 : -1;
                for (long s = x; s != static_cast<long>(pressedStep); s += towards)
                    *glideTable->glide(static_cast<unsigned long>(s)) = flag;
            } else {
                *glideTable->glide(static_cast<unsigned long>(x)) = 0;
            }
            dragPainted = true;
        }
    } else {
        *glideTable->value(static_cast<unsigned long>(x)) = 1.0f - pixToY(static_cast<int>(where.y));
    }
    setDirty(true);
    return kMouseEventHandled;
}

CMouseEventResult KxGlideTableView::onMouseUp(CPoint& where, const long& buttons, unsigned pointerIndex)
{
    (void)buttons;
    (void)pointerIndex;
    scheduleInfoHide();
    const long x = usableSteps() == 0 ? -1 : stepAt(where.x);
    if (x >= 0 && inButtonRow(where.y) && where.y <= size.bottom && !dragPainted && !toggledOnDown)
        toggle(glideTable->glide(static_cast<unsigned long>(x)));
    mouseActive = false;
    toggledOnDown = false;
    setDirty(true);
    return kMouseEventHandled;
}

void KxGlideTableView::onMouseCancelled(unsigned pointerIndex)
{
    (void)pointerIndex;
    scheduleInfoHide();
}
