/*
 * Shows a scrollable list of program slots and turns clicks, row drags and preset drops into
 * changes of the database's midiPrgList. Everything about position goes through scrollRows and
 * slotAt, which derive rows from scrollValue, the control's size and the browser's row height, so
 * drawing and mouse handling share one geometry. A press stores the slot, a move with a button
 * held turns it into a drag, and the release decides between a click and a move. Drops of presets
 * arrive through notify instead, with the dragged entry read from the browser's result list.
 */
#include "KxPrgChangeList.h"

#include "CBitmap.h"
#include "CKitGlobals.h"
#include "KxBitmapDrawing.h"
#include "KxBrowserRows.h"
#include "KxFrame.h"
#include "KxPictureFont.h"
#include "KxPluginBase.h"
#include "KxPresetBrowserView.h"
#include "KxPresetStorage.h"
#include "KxUndoManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

KxPrgChangeList::KxPrgChangeList(CRect size_, CControlListener* listener_, int tag, KxFrame* frame_,
                                 KxPresetStorage* database_, KxPresetBrowserView* browser_)
    : KxControl(size_, listener_, tag, frame_), database(database_), browser(browser_) {}

KxPrgChangeList::~KxPrgChangeList() = default;

long KxPrgChangeList::rowHeight() const { return KxPresetBrowserView::rowHeightOf(browser); }

int KxPrgChangeList::visibleRows() const { return scrollRows().visible(); }

int KxPrgChangeList::firstVisibleRow() const { return static_cast<int>(relToAbs(scrollValue)); }

// Built anew on each call from the current size and row height, so a changed row height takes
// effect without a cached value to refresh.
kxrows::RowScroll KxPrgChangeList::scrollRows() const { return {kSlots, size, rowHeight()}; }

int KxPrgChangeList::ypixtoindex(int y) const { return scrollRows().indexAt(y); }

unsigned KxPrgChangeList::relToAbs(float value) const { return scrollRows().firstAt(value); }

float KxPrgChangeList::absToRel(int row) const { return scrollRows().valueFor(static_cast<float>(row)); }

long KxPrgChangeList::getVirtualHeight() { return kSlots * rowHeight(); }

// Adds the row under the pointer to the first visible slot. With slot 120 on top, row 7 gives slot
// 127, while row 8 would give 128 and is answered with -1, because the area below the last slot
// belongs to none.
int KxPrgChangeList::slotAt(const CPoint& where) const {
    if (where.x < size.left || where.x > size.right) return -1;
    const int k = kxrows::rowAt(where.y, size.top, rowHeight());
    if (k < 0) return -1;
    const int slot = firstVisibleRow() + k;
    return slot < kSlots ? slot : -1;
}

KxUndoManager* KxPrgChangeList::browserUndo() const { return browser != nullptr ? browser->undoManager : nullptr; }

// Call this before changing midiPrgList, so that the undo step is opened while the list still has
// its old contents. Without a browser or its undo manager the change goes ahead with no undo step.
void KxPrgChangeList::openUndoStep() {
    if (browserUndo() != nullptr && database != nullptr) browserUndo()->createUndo(&database->midiPrgList);
}

void KxPrgChangeList::refreshHost() {
    if (frame != nullptr && frame->effect != nullptr) frame->effect->updateDisplay();
}

// Acts on "drop" only, and finds the target from the current mouse position because the message
// carries no coordinates. The undo manager is passed on to loadPresetIntoSlot, so openUndoStep is
// not called here.
CMessageResult KxPrgChangeList::notify(CBaseObject* /*sender*/, const char* message) {
    if (message == nullptr || std::strcmp(message, "drop") != 0 || !isVisible() || database == nullptr)
        return kMessageNotified;
    CPoint pointer;
    if (frame != nullptr) frame->getCurrentMouseLocation(pointer);
    const int slot = slotAt(pointer);
    const int dragged = browser != nullptr && browser->resultList != nullptr ? browser->resultList->draggedEntry : -1;
    if (slot >= 0 && dragged >= 0)
        database->loadPresetIntoSlot(static_cast<unsigned>(dragged), slot, browserUndo());
    // The host re-reads the program names even when nothing was dropped.
    refreshHost();
    setDirty();
    dropRow = -1;
    return kMessageNotified;
}

CMouseEventResult KxPrgChangeList::onMouseDown(CPoint& where, const long& /*buttons*/, unsigned /*pointer*/) {
    if (!isVisible() || !kxrows::insideWithEdges(size, where) || !getMouseEnabled()) return kMouseEventNotHandled;
    // Counted as the release counts it, so a click on a row border stays a click.
    pressedRow = kxrows::rowAt(where.y, size.top, rowHeight());
    // Kept as a slot and not as a row, so scrolling during the drag does not change which slot was
    // picked up.
    pressedSlot = firstVisibleRow() + pressedRow;
    mouseDownPoint = where;
    dragState = 0;
    mouseActive = true;
    return kMouseEventHandled;
}

CMouseEventResult KxPrgChangeList::onMouseMoved(CPoint& where, const long& buttons, unsigned /*pointer*/) {
    constexpr long kHeld = kLButton | kMButton | kRButton | kButton4 | kButton5;
    if (!isVisible() || !getMouseEnabled() || (buttons & kHeld) == 0) return kMouseEventNotHandled;
    // There is no dead zone: a move of one pixel, say from x 10 to x 11, starts the drag. Coming
    // back to the starting point does not end it; the release sorts that out by comparing slots.
    if (where.x != mouseDownPoint.x || where.y != mouseDownPoint.y) {
        draggedSlot = pressedSlot;
        dragState = 2;
    }
    return kMouseEventHandled;
}

CMouseEventResult KxPrgChangeList::onMouseUp(CPoint& where, const long& /*buttons*/, unsigned /*pointer*/) {
    mouseActive = false;
    const bool handled = (kxrows::insideWithEdges(size, where) && draggedSlot >= 0) || pressedSlot >= 0;
    if (handled && database != nullptr) {
        const int target = slotAt(where);
        // Releasing on the pressed slot counts as a click even if the pointer wandered in between,
        // so a shaky click never moves anything. This test therefore has to come before the one
        // for a drag.
        if (target >= 0 && target == pressedSlot) {
            setValue(static_cast<float>(target));
            if (listener != nullptr) listener->valueChanged(this);
        } else if (target >= 0 && draggedSlot >= 0) {
            openUndoStep();
            database->midiPrgList.move(draggedSlot, target);
            refreshHost();
        }
        setDirty();
    }
    draggedSlot = -1;
    dropRow = -1;
    return kMouseEventHandled;
}

void KxPrgChangeList::onMouseCancelled(unsigned /*pointer*/) {
    mouseActive = false;
    setDirty();
}

bool KxPrgChangeList::onWheel(const CPoint& /*where*/, const float& distance, const long& buttons) {
    if (!isVisible()) return false;
    // Subtracting means that a positive wheel step moves towards slot 1. The position is kept as a
    // scroll value, so the new first row is converted back before it is stored.
    const int f = firstVisibleRow() - kxrows::wheelRows(distance, buttons);
    scrollValue = scrollRows().valueFor(static_cast<float>(f));
    setDirty();
    return true;
}

// Does nothing unless a preset or a slot is being dragged. With the pointer outside the list it
// asks for a redraw but leaves the scroll position alone.
void KxPrgChangeList::update(CDrawContext* /*context*/) {
    const bool presetDragged = browser != nullptr && browser->resultList != nullptr && browser->resultList->draggedEntry >= 0;
    if (!presetDragged && draggedSlot < 0) return;
    CPoint pointer;
    if (frame == nullptr || !frame->getCurrentMouseLocation(pointer) || !kxrows::insideWithEdges(size, pointer)) {
        setDirty();
        return;
    }
    const long h = rowHeight();
    const int k = kxrows::rowAt(pointer.y, size.top, h);
    int first = firstVisibleRow();
    // Scrolls down when the row after the pointer's row would not fit whole. With rows of 14
    // pixels in a height of 140, row 8 ends its successor at exactly 140 and stays put, while row
    // 9 gives 154 and scrolls. This is tested before row 0, so in a list lower than two rows
    // scrolling down wins.
    if (size.top + static_cast<CCoord>((k + 2) * h) > size.bottom) ++first;
    else if (k == 0) --first;
    scrollValue = scrollRows().valueFor(static_cast<float>(first));
    setDirty();
}

void KxPrgChangeList::draw(CDrawContext* context) {
    if (!isVisible()) return;
    context->setFont(gSystemFont, 12);
    context->setFontColor(kWhiteCColor);
    context->setFrameColor(kGreyCColor);
    const long h = rowHeight();
    const int first = firstVisibleRow();
    for (int slot = first; slot < kSlots; ++slot) {
        const int k = slot - first;
        const CCoord top = size.top + 1 + static_cast<CCoord>(k * h);
        const CRect rect(size.left, top, size.right, top + static_cast<CCoord>(h));
        // Rows are drawn whole or not at all; the first one that would cross the lower edge ends
        // the list.
        if (rect.bottom > size.bottom) break;
        drawRow(context, slot, rect);
    }
    setDirty(false);
}

// Paints from back to front: stripe, selection bar, drop frame, then the contents, so that the
// text stays on top. Stripes follow the slot number and not the screen row, so they travel with
// the rows when scrolling.
void KxPrgChangeList::drawRow(CDrawContext* context, int slot, const CRect& rect) {
    if (slot % 2 == 0 && stripeBitmap != nullptr)
        drawContinues(context, stripeBitmap, CRect(size.left + 3, rect.top, size.right, rect.bottom));
    if (slot == selectedRow && selectionLeft != nullptr)
        drawLeftMiddleRight(context, selectionLeft, selectionMiddle, selectionRight,
                            CRect(size.left, rect.top, size.right, rect.top + selectionLeft->getHeight()));
    if (slot == dropRow) {
        context->setFrameColor(kRedCColor);
        CRect framed(rect);
        framed.offset(-2, -1);
        context->drawRect(framed);
        // The frame colour is shared context state, so grey is restored for whatever draws next.
        context->setFrameColor(kGreyCColor);
    }
    if (rowPainter != nullptr) {
        int flags = slot == firstVisibleRow() ? kKxRowFirst : 0;
        // The same test that ends the loop in draw, applied to the following row: if that one
        // would not fit, this row is the last one shown.
        if (slot == kSlots - 1 || rect.bottom + static_cast<CCoord>(rowHeight()) > size.bottom) flags |= kKxRowLast;
        CRect row(rect);
        // The painter gets a copy of the rectangle, so it may change it freely, and it replaces
        // the number and name drawing below altogether.
        rowPainter(context, &row, "empty", slot, &flags, userData);
        return;
    }
    char number[16];
    std::snprintf(number, sizeof number, "%d", slot + 1);
    const CRect numberRect(size.left + 4, rect.top + 2, size.right, rect.bottom + 2);
    if (numberFont != nullptr) numberFont->draw(context, numberRect, number, 0, false, 0);
    else context->drawString(number, numberRect, false, kLeftText);
    if (database == nullptr) return;
    const std::string name = kxrows::shownName(database->midiPrgList.slots[static_cast<size_t>(slot)].name);
    const CRect nameRect(size.left + 28, rect.top + 2, size.right, rect.bottom + 2);
    if (pictureFont != nullptr) pictureFont->draw(context, nameRect, name.c_str(), 0, false, 1);
    else context->drawString(name.c_str(), nameRect, false, kCenterText);
}
