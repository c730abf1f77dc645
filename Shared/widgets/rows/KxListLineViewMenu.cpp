/*
 * Draws a grid of entry pictures cut from whole-menu bitmaps and turns a press or release on a
 * cell into a value for the owner view. Cell rectangles are relative to the menu's corner, so hit
 * tests subtract that corner and drawing adds it back. A choice is handed to the owner first;
 * looseFocus then updates the owner's flags and takes the menu out of the frame.
 */
#include "KxListLineViewMenu.h"

#include "CBitmap.h"
#include "KxFrame.h"
#include "KxListLine.h"
#include "KxListLineView.h"
#include "KxStepRowCells.h"

KxListLineViewMenu::KxListLineViewMenu(const CRect& r, CControlListener* l, int t, KxFrame* f) : KxControl(r, l, t, f) {}

KxListLineViewMenu::~KxListLineViewMenu() {
    // A menu deleted on its own leaves no dangling pointer in its view.
    if (owner != nullptr && owner->valueMenu == this) owner->valueMenu = nullptr;
}

// Entries run left to right, then down: with 4 columns, index 6 falls in column 2 of row 1. A
// column count of 0 is treated as 1 to keep the division defined.
void KxListLineViewMenu::getRect(CRect& out, long index) const {
    const auto n = static_cast<long>(columns > 0 ? columns : 1);
    const long x = (index % n) * cellWidth + static_cast<long>(gridX);
    const long y = (index / n) * cellHeight + static_cast<long>(gridY);
    const long x2 = x + cellWidth, y2 = y + cellHeight;
    // Ordering the edges keeps the rectangle valid even with a negative cell size.
    out = CRect(x < x2 ? x : x2, y < y2 ? y : y2, x < x2 ? x2 : x, y < y2 ? y2 : y);
}

long KxListLineViewMenu::cellAt(const CPoint& p) const {
    const CPoint local(p.x - mouseableArea.left, p.y - mouseableArea.top);
    CRect cell;
    for (long i = 0; i < cellCount(); ++i) {
        getRect(cell, i);
        if (cell.pointInside(local)) return i;
    }
    return -1;
}

void KxListLineViewMenu::update(CDrawContext*) {
    CPoint p;
    if (frame == nullptr || !frame->getCurrentMouseLocation(p)) return;
    const CPoint local(p.x - size.left, p.y - size.top);
    CRect cell;
    for (long i = 0; i < cellCount(); ++i) {
        getRect(cell, i);
        if (!cell.pointInside(local)) continue;
        if (i != hoverCell) {
            hoverCell = static_cast<int>(i);
            setDirty(true);
        }
        // Outside the cells this point is not reached and hoverCell keeps its value, so the last
        // hovered cell stays marked.
        return;
    }
}

void KxListLineViewMenu::drawCell(CDrawContext* context, CBitmap* look, long index) {
    // An index of -1 arrives when no cell has been hovered, or for an empty one-based step (0 -
    // 1).
    if (look == nullptr || index < 0 || index >= cellCount()) return;
    CRect cell;
    getRect(cell, index);
    CRect dest = cell;
    dest.offset(size.left, size.top);
    look->draw(context, dest, CPoint(cell.left, cell.top));
}

void KxListLineViewMenu::draw(CDrawContext* context) {
    if (isVisible() && backgroundBitmap != nullptr) {
        backgroundBitmap->draw(context, size, CPoint(0, 0));
        if (selectedBitmap != nullptr && model != nullptr)
            drawCell(context, selectedBitmap, kxWholeStepValue(model->valueAt(step)) - oneBased);
        if (hoverBitmap != nullptr) drawCell(context, hoverBitmap, hoverCell);
    }
    setDirty(false);
}

CMouseEventResult KxListLineViewMenu::onMouseDown(CPoint& where, const long&, unsigned) {
    if (mouseableArea.pointInsideInclusive(where)) {
        const long hit = cellAt(where);
        if (hit >= 0) {
            KxBeginEditChunkClass(model);
            setValue(static_cast<float>(hit));
            if (owner != nullptr) owner->valueChanged(this);
        }
    }
    looseFocus();
    return kMouseEventHandled;
}

CMouseEventResult KxListLineViewMenu::onMouseUp(CPoint& where, const long&, unsigned) {
    // A release outside leaves the menu open, whereas a press closes it wherever it lands.
    if (!mouseableArea.pointInsideInclusive(where)) return kMouseEventHandled;
    const long hit = cellAt(where);
    if (hit >= 0) {
        setValue(static_cast<float>(hit));
        if (owner != nullptr) owner->valueChanged(this);
    }
    looseFocus();
    return kMouseEventHandled;
}

void KxListLineViewMenu::looseFocus() {
    setDirty(true);
    if (owner != nullptr) {
        owner->menuOpen = false;
        if (frame != nullptr) owner->infoHideTime = frame->clock + frame->infoExitDelay;
        owner->menuJustClosed = true;
    }
    if (frame != nullptr) frame->removeView(this, false);
    KxControl::looseFocus();
}
