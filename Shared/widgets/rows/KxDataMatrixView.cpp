/*
 * Draws a matrix as a grid of film-strip frames and edits it with the mouse. Cell sizes are whole
 * pixels worked out from the view and grid size on each use, and hasCells must hold before the
 * handlers turn a point into a cell. A press stores the value or cell it starts from according to
 * the matrix's editMode, moves continue from that state while tracking is set, and a release
 * reports to the listener.
 */
#include "KxDataMatrixView.h"

#include "CBitmap.h"
#include "KxDataMatrixBase.h"

KxDataMatrixView::KxDataMatrixView(const CRect& r, CControlListener* l, int t, KxFrame* f, bool)
    : KxControl(r, l, t, f) {}

void KxDataMatrixView::init(KxDataMatrixBase* m, CBitmap* b) {
    matrix = m;
    bitmap = b;
    setViewSize(size);
}

void KxDataMatrixView::setViewSize(CRect rect) { KxControl::setViewSize(rect); }

bool KxDataMatrixView::hasCells() const {
    return matrix != nullptr && matrix->sizeX > 0 && matrix->sizeY > 0 && cellWidth() > 0 && cellHeight() > 0;
}

long KxDataMatrixView::cellWidth() const {
    // Whole-pixel division drops the remainder: 100 pixels over 3 columns give 33, leaving one
    // pixel at the right without a cell. More columns than pixels give 0, which hasCells rejects.
    return matrix != nullptr && matrix->sizeX > 0
               ? static_cast<long>(size.right - size.left) / static_cast<long>(matrix->sizeX)
               : 0;
}

long KxDataMatrixView::cellHeight() const {
    return matrix != nullptr && matrix->sizeY > 0
               ? static_cast<long>(size.bottom - size.top) / static_cast<long>(matrix->sizeY)
               : 0;
}

std::uint64_t KxDataMatrixView::pixToX(long x) const {
    const long w = cellWidth();
    if (w <= 0) return 0;
    const long c = (x - static_cast<long>(size.left)) / w;
    if (c < 0) return 0;
    // Points in the leftover pixels belong to the last column: with width 33 and 3 columns, offset
    // 99 gives 3, which is limited to 2.
    return static_cast<std::uint64_t>(c) < matrix->sizeX ? static_cast<std::uint64_t>(c) : matrix->sizeX - 1;
}

std::uint64_t KxDataMatrixView::pixToY(long y) const {
    const long h = cellHeight();
    if (h <= 0) return 0;
    const long r = (y - static_cast<long>(size.top)) / h;
    if (r < 0) return 0;
    return static_cast<std::uint64_t>(r) < matrix->sizeY ? static_cast<std::uint64_t>(r) : matrix->sizeY - 1;
}

// Uses matrix without a test, so callers must have passed hasCells first, as both mouse handlers
// do.
void KxDataMatrixView::fillRow(std::uint64_t row, int value) {
    for (std::uint64_t c = 0; c < matrix->sizeX; ++c) matrix->setValue(c, row, value);
}

void KxDataMatrixView::fillColumn(std::uint64_t column, int value) {
    for (std::uint64_t r = 0; r < matrix->sizeY; ++r) matrix->setValue(column, r, value);
}

void KxDataMatrixView::draw(CDrawContext* context) {
    setDirty(false);
    // hasCells also covers a null matrix, so it must come before drawMode is read.
    if (!isVisible() || bitmap == nullptr || !hasCells() || matrix->drawMode > 2) return;
    const long w = cellWidth(), h = cellHeight();
    for (std::uint64_t c = 0; c < matrix->sizeX; ++c) {
        for (std::uint64_t r = 0; r < matrix->sizeY; ++r) {
            // With firstValue 1, value 1 shows frame 0, while value 0 gives -1 and the cell is
            // left undrawn.
            const int frame = matrix->getValueAnimationState(c, r) - firstValue;
            if (frame < 0) continue;
            const CCoord left = size.left + static_cast<CCoord>(static_cast<long>(c) * w);
            const CCoord top = size.top + static_cast<CCoord>(static_cast<long>(r) * h);
            const CRect dest(left, top, left + w, top + h);
            const CPoint offset(0, static_cast<CCoord>(frame) * h);
            if (matrix->drawMode == 0) bitmap->draw(context, dest, offset);
            else if (matrix->drawMode == 1) bitmap->drawTransparent(context, dest, offset);
            else bitmap->drawAlphaBlend(context, dest, offset, static_cast<unsigned char>(matrix->getAlphaDrawValue()));
        }
    }
}

void KxDataMatrixView::update(CDrawContext*) {
    if (!isVisible()) return;
    if (matrix != nullptr && matrix->currentLayer != shownLayer) {
        shownLayer = matrix->currentLayer;
        setDirty(true);
    }
    updateInfo();
}

CMouseEventResult KxDataMatrixView::onMouseDown(CPoint& where, const long& buttons, unsigned) {
    if (!size.pointInsideInclusive(where) || !visible || matrix == nullptr) return kMouseEventNotHandled;
    if (!hasCells()) return kMouseEventNotHandled;
    // Shift with the right button steps every cell up once. It returns before tracking is set, so
    // this press starts no drag.
    if ((buttons & kShift) && (buttons & kRButton)) {
        for (std::uint64_t c = 0; c < matrix->sizeX; ++c)
            for (std::uint64_t r = 0; r < matrix->sizeY; ++r) matrix->incValue(c, r);
        setDirty(true);
        return kMouseEventNotHandled;
    }
    lastPoint = where;
    tracking = true;
    const std::uint64_t c = pixToX(static_cast<long>(where.x)), r = pixToY(static_cast<long>(where.y));
    switch (matrix->editMode) {
    // Only picks up the value under the pointer; the moves that follow write it into the cells
    // they reach.
    case 0: pressedValue = matrix->getValueAnimationState(c, r); break;
    case 1:
        pressColumn = c;
        pressRow = r;
        break;
    case 2: {
        // The value returned by the step is kept, because the fills below and later moves write it
        // to other cells.
        pressedValue = (buttons & kRButton) ? matrix->deIncValue(c, r) : matrix->incValue(c, r);
        // A double click steps its cell but skips the row or column fill.
        const bool single = (buttons & kDoubleClick) == 0;
        if ((buttons & kShift) && single) fillRow(r, pressedValue);
        else if ((buttons & kControl) && single) fillColumn(c, pressedValue);
        break;
    }
    case 3:
        // Steps the cell first and then remembers its position, so a following drag carries the
        // stepped value away as in mode 1.
        pressedValue = matrix->incValue(c, r);
        pressColumn = c;
        pressRow = r;
        break;
    default: break;
    }
    setDirty(true);
    return kMouseEventHandled;
}

CMouseEventResult KxDataMatrixView::onMouseMoved(CPoint& where, const long& buttons, unsigned) {
    if (matrix == nullptr || !tracking) return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    if (!hasCells()) return kMouseEventHandled;
    lastPoint = where;
    const std::uint64_t c = pixToX(static_cast<long>(where.x)), r = pixToY(static_cast<long>(where.y));
    switch (matrix->editMode) {
    case 0: matrix->setValue(c, r, pressedValue); break;
    case 1:
    case 3:
        if (c != pressColumn || r != pressRow) {
            // The held value travels by swapping with each cell entered, so the press cell must
            // follow it. Dragging A across A B C gives B A C and then B C A; with the old position
            // kept, the second swap would move B instead.
            matrix->swapValues(pressColumn, pressRow, c, r);
            pressColumn = c;
            pressRow = r;
        }
        break;
    case 2:
        // The modifiers are read on each move, so pressing Shift or Control during a drag changes
        // from painting single cells to filling.
        if (buttons & kShift) fillRow(r, pressedValue);
        else if (buttons & kControl) fillColumn(c, pressedValue);
        else matrix->setValue(c, r, pressedValue);
        break;
    default: break;
    }
    setDirty(true);
    return kMouseEventHandled;
}

CMouseEventResult KxDataMatrixView::onMouseUp(CPoint&, const long&, unsigned) {
    tracking = false;
    // The listener hears of the edit here, on release, and not for each cell changed on the way.
    if (listener != nullptr) listener->valueChanged(this);
    return kMouseEventHandled;
}

void KxDataMatrixView::onMouseCancelled(unsigned) {
    // Ends the drag without telling the listener; cells already written keep their new values.
    tracking = false;
    setDirty(true);
}

bool KxDataMatrixView::onWheel(const CPoint& where, const float& distance, const long&) {
    if (!size.pointInsideInclusive(where) || !isVisible()) return false;
    // Above an empty grid the wheel is still consumed, but nothing is stepped.
    if (!hasCells()) return true;
    const std::uint64_t c = pixToX(static_cast<long>(where.x)), r = pixToY(static_cast<long>(where.y));
    if (distance > 0.0f) matrix->incValue(c, r);
    else matrix->deIncValue(c, r);
    setDirty(true);
    return true;
}
