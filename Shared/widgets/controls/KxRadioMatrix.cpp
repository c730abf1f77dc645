/*
 * Turns a pointer position into the index of a cell in a grid and reports it as the control value,
 * while the cell drawn as selected comes from valueSource. Press and move go through indexAt and
 * select and tell the listener. Next and previous child controls reach valueChanged, which steps
 * from the source's value and wraps at the ends.
 */
#include "KxRadioMatrix.h"

#include "CBitmap.h"
#include "KxFrame.h"
#include "KxMessageBox.h"
#include "KxTruncate.h"

#include <algorithm>

namespace {

// The cell of a pixel along one axis: cells of a whole pixel width each, the
// leftover pixels at the far end belonging to the last cell.
long cellAlong(long p, long low, long high, long count) {
    if (count < 1 || p <= low) return 0;
    if (p >= high) return count - 1;
    // 103 pixels in 4 cells give 25 each; pixel 102 would fall in cell 4, and the minimum brings
    // it back to 3.
    const long cell = (high - low) / count;
    // More cells than pixels would make the width 0, and the division below would fail.
    if (cell < 1) return 0;
    return std::min((p - low) / cell, count - 1);
}

} // namespace

KxRadioMatrix::KxRadioMatrix(CRect r, CControlListener* l, int t, KxFrame* f) : KxControl(r, l, t, f) {}

long KxRadioMatrix::pixToX(long x) const {
    return cellAlong(x, static_cast<long>(size.left), static_cast<long>(size.right), columns);
}

long KxRadioMatrix::pixToY(long y) const {
    return cellAlong(y, static_cast<long>(size.top), static_cast<long>(size.bottom), rows);
}

long KxRadioMatrix::indexAt(const CPoint& where) const {
    // Cells are numbered row by row: with 4 columns, row 2 and column 1 give 9.
    return columns * pixToY(static_cast<long>(where.y)) + pixToX(static_cast<long>(where.x));
}

void KxRadioMatrix::draw(CDrawContext* context) {
    if (context == nullptr || !isVisible() || cellImage == nullptr) return;
    if (CBitmap* background = getBackground()) background->draw(context, size, CPoint(0, 0));
    if (valueSource != nullptr && hasGrid()) {
        const long index = kxTruncate<long>(kxPollBound(valueSource));
        // A source value outside the grid selects nothing, and only the background is drawn.
        if (index >= 0 && index < static_cast<long>(columns) * rows) {
            const long row = index / columns, column = index % columns;
            const long w = static_cast<long>(size.width()) / columns;
            const long h = static_cast<long>(size.height()) / rows;
            const long x = static_cast<long>(size.left) + column * w;
            const long y = static_cast<long>(size.top) + row * h;
            // The image is read at the same offset at which the cell is placed, so it has to hold
            // the whole matrix and not a single cell.
            cellImage->draw(context, CRect(x, y, x + w, y + h), CPoint(column * w, row * h));
        }
    }
    setDirty(false);
}

void KxRadioMatrix::select(long index, bool report) {
    value = static_cast<float>(index);
    if (report && listener != nullptr) listener->valueChanged(this);
    setDirty(true);
}

CMouseEventResult KxRadioMatrix::onMouseDown(CPoint& where, const long& buttons, unsigned) {
    if (!size.pointInsideInclusive(where) || !getMouseEnabled()) return kMouseEventNotHandled;
    if ((buttons & (kRButton | kApple)) && menu != nullptr) {
        menu->setVisible(true);
        menu->setAdditionalID(tag);
        menu->setAdditionalIDOffset(0);
        CPoint at = where;
        CRect area = size;
        menu->showModal(kModalCloseOutside, &at, tag, &area, true);
        setDirty(true);
        if (frame != nullptr) infoHideTime = frame->clock + frame->infoExitDelay;
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    if (!hasGrid()) return kMouseEventNotHandled;
    KxBeginEdit();
    select(indexAt(where), true);
    pressed = true;
    return kMouseEventHandled;
}

CMouseEventResult KxRadioMatrix::onMouseMoved(CPoint& where, const long& buttons, unsigned) {
    // pixToX and pixToY clamp, so a drag beyond the view selects the cell at the edge. The
    // listener is told on each such move, even within the same cell.
    if (pressed && buttons != 0) select(indexAt(where), true);
    return kMouseEventHandled;
}

CMouseEventResult KxRadioMatrix::onMouseUp(CPoint& where, const long&, unsigned) {
    // The release sets the value without a report, as the press and the moves have made theirs.
    if (hasGrid()) select(indexAt(where), false);
    pressed = false;
    return kMouseEventHandled;
}

void KxRadioMatrix::onMouseCancelled(unsigned) { pressed = false; }

void KxRadioMatrix::valueChanged(CControl* child) {
    if (child == nullptr || child->getValue() != 0.0f) return;
    const long childTag = child->getTag();
    if (childTag != kNextTag && childTag != kPreviousTag) {
        KxMSGBOX("unknown value in RadioMatrix::valueChanged : val:");
        return;
    }
    // Nothing to step through without the selection or any cells.
    if (valueSource == nullptr || cellCount < 1) return;
    // Stepping starts from the source and not from value, which may hold something the listener
    // did not store.
    float v = kxPollBound(valueSource);
    if (childTag == kNextTag) {
        v += 1.0f;
        // With 8 cells, next from 7 gives 8 and wraps to 0; previous from 0 gives -1 and wraps to
        // 7.
        value = v < static_cast<float>(cellCount) ? v : 0.0f;
    } else {
        v -= 1.0f;
        if (v < 0.0f) v = static_cast<float>(cellCount - 1);
        value = v;
    }
    if (listener != nullptr) listener->valueChanged(this);
}
