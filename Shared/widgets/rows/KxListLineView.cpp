/*
 * Edits a list row either through a popup menu of values or by dragging. A press picks the gesture
 * from the buttons, modifiers and dragMode; moves then paint a value, restore defaults or adjust
 * the pressed step, and in drag mode 2 a release without movement opens the menu. paintValue holds
 * a step value while painting but a fraction of the value range while adjusting. The menu is owned
 * here and reports its choice through valueChanged, which writes it to the step that openMenu
 * stored.
 */
#include "KxListLineView.h"

#include "CBitmap.h"
#include "KxFrame.h"
#include "KxListLine.h"
#include "KxListLineViewMenu.h"
#include "KxStepRowCells.h"

#include <algorithm>
#include <cmath>

KxListLineView::KxListLineView(const CRect& r, CControlListener* l, int t, KxFrame* f, bool noMenu)
    : KxControl(r, l, t, f) {
    // While valueMenu is null, onMouseDown turns presses away, though the wheel still steps
    // values.
    if (!noMenu) {
        valueMenu = new KxListLineViewMenu(r, nullptr, 0, f);
        valueMenu->owner = this;
    }
}

KxListLineView::~KxListLineView() {
    if (valueMenu == nullptr) return;
    // An open menu would stay the frame's modal view and call back into this view.
    if (menuOpen || (frame != nullptr && (frame->modalControl == valueMenu || frame->isChild(valueMenu))))
        valueMenu->looseFocus();
    // Cleared before the delete so that the menu holds no pointer to this view, which is itself
    // being destroyed.
    valueMenu->owner = nullptr;
    delete valueMenu;
}

std::int64_t KxListLineView::stepAt(const CPoint& p) const {
    return model != nullptr ? kxStepAt(mouseableArea, model->steps, p) : -1;
}

void KxListLineView::draw(CDrawContext* context) {
    if (isVisible() && model != nullptr && bitmap != nullptr)
        kxDrawStepStrip(context, size, *model, bitmap, cursorBitmap, oneBased ? 1 : 0);
    setDirty(false);
}

void KxListLineView::update(CDrawContext*) {
    updateInfo();
    // A one-shot flag. The whole frame is redrawn because the popup can reach beyond this view's
    // own rectangle.
    if (menuJustClosed) {
        menuJustClosed = false;
        if (frame != nullptr) frame->setDirty(true);
    }
    if (model == nullptr) return;
    if (cursorBitmap != nullptr && model->cursorStep != shownCursorStep) {
        shownCursorStep = model->cursorStep;
        setDirty(true);
    }
    if (model->currentDimension != shownDimension) {
        shownDimension = model->currentDimension;
        setDirty(true);
    }
}

void KxListLineView::valueChanged(CControl* menu) {
    // Only the view's own menu writes to the model; other controls just cause a redraw. With
    // oneBased, menu value 2 is stored as 3.
    if (model != nullptr && valueMenu != nullptr && menu == valueMenu)
        model->setValueAt(valueMenu->step, valueMenu->getValue() + (oneBased ? 1.0f : 0.0f));
    if (frame != nullptr) infoHideTime = frame->clock + frame->infoExitDelay;
    setDirty(true);
}

void KxListLineView::openMenu(std::uint64_t step, const CPoint& p, bool onRelease) {
    if (valueMenu == nullptr || valueMenu->backgroundBitmap == nullptr) return;
    const auto w = static_cast<long>(valueMenu->backgroundBitmap->getWidth());
    const auto h = static_cast<long>(valueMenu->backgroundBitmap->getHeight());
    const auto x = static_cast<long>(p.x), y = static_cast<long>(p.y);
    long left = x + menuXOffset;
    // An offset of 0 means centred on the pointer and held inside the mouse area: with width 100,
    // right edge 300 and x 280, left is first 230 and then 200. Other offsets are applied as they
    // are.
    if (menuXOffset == 0) {
        left = x - w / 2;
        if (left + w > static_cast<long>(mouseableArea.right)) left = static_cast<long>(mouseableArea.right) - w;
        else if (left < static_cast<long>(mouseableArea.left)) left = static_cast<long>(mouseableArea.left);
    }
    long top = y + menuYOffset;
    if (centreOverStep == 1 && model != nullptr && model->steps > 0) {
        const long cell = static_cast<long>(mouseableArea.right - mouseableArea.left) / static_cast<long>(model->steps);
        // Replaces the position found above, whatever menuXOffset says. With size.left 0, cells of
        // 20, step 3 and a menu 100 wide, left is 60 + 10 - 50 = 20.
        left = static_cast<long>(size.left) + static_cast<long>(step) * cell + cell / 2 - w / 2;
    }
    // Only a menu opened on release is moved up to stay above the frame's bottom edge.
    if (onRelease && frame != nullptr && top + h > static_cast<long>(frame->getHeight()))
        top = static_cast<long>(frame->getHeight()) - h;
    valueMenu->model = model;
    valueMenu->setViewAndMouseSize(CRect(left, top, left + w, top + h));
    // valueChanged reads this step when the menu reports, so it has to be set before the menu is
    // shown.
    valueMenu->step = step;
    valueMenu->hoverCell = -1;
    valueMenu->showModal(kModalCloseOutside, nullptr, 0, nullptr, false);
    if (frame != nullptr) frame->addView(valueMenu, false);
    valueMenu->setDirty(true);
    menuOpen = true;
    showInfo();
}

void KxListLineView::adjust(const CPoint& p, float perPixel) {
    const auto dy = static_cast<float>(p.y - pressPoint.y);
    // Moving the reference point makes each call add only the newest movement, while paintValue
    // gathers changes too small to reach the next entry.
    pressPoint = p;
    // y grows downwards, so dragging up raises the value. With maximum 5 and paintValue 0.5, 10
    // pixels up at 0.01 give 0.6, and trunc(4 * 0.6 + 0.5) selects entry 2.
    paintValue = std::clamp(paintValue - dy * perPixel, 0.0f, 0.99f);
    model->setValueAt(pressStep, std::trunc((model->maximum - 1.0f) * paintValue + 0.5f));
}

CMouseEventResult KxListLineView::onMouseDown(CPoint& where, const long& buttons, unsigned) {
    if (!mouseableArea.pointInsideInclusive(where) || !isVisible() || model == nullptr || valueMenu == nullptr ||
        valueMenu->backgroundBitmap == nullptr)
        return kMouseEventNotHandled;
    moveState = 0;
    const std::int64_t hit = stepAt(where);
    setDirty(true);
    if (hit < 0) return kMouseEventHandled;
    const auto step = static_cast<std::uint64_t>(hit);
    const float v = model->valueAt(step);
    // This press only picks up the value; moves with Shift and the left button held paint it on
    // the steps they reach.
    if ((buttons & kShift) && (buttons & kLButton)) {
        paintValue = v;
        pressStep = step;
        tracking = true;
        return kMouseEventHandled;
    }
    if (buttons & kControl) {
        KxBeginEditChunkClass(model);
        if (buttons & kLButton) model->incValue(step);
        else model->deIncValue(step);
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    if (buttons & (kRButton | kApple)) {
        if ((buttons & kShift) && extraMenu != nullptr) {
            kxShowStepMenu(extraMenu, static_cast<long>(tag), step, where, size);
            return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
        }
        KxBeginEditChunkClass(model);
        model->setValueAt(step, model->defaultValue);
        pressStep = step;
        tracking = true;
        // Tells onMouseUp that this was a clearing press, so its release does not open the menu.
        dragPress = false;
        return kMouseEventHandled;
    }
    // The start fraction is the smallest that still rounds to the present entry: v 2 with maximum
    // 5 gives 1.5 / 4 = 0.375, and adjust turns that back into trunc(1.5 + 0.5) = 2. For v 0 it is
    // negative until adjust clamps it.
    if (dragMode != 0 && (buttons & kLButton)) {
        KxBeginEditChunkClass(model);
        // A row of one entry has no positions to move through.
        paintValue = model->maximum > 1.0f ? (v - 0.5f) / (model->maximum - 1.0f) : 0.0f;
        pressPoint = where;
        pressStep = step;
        tracking = true;
        dragPress = true;
        return kMouseEventHandled;
    }
    // Reached by a left press only when dragMode is 0; in drag mode 2 the menu waits for the
    // release.
    openMenu(step, where, false);
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

CMouseEventResult KxListLineView::onMouseMoved(CPoint& where, const long& buttons, unsigned) {
    if (!tracking || model == nullptr) return kMouseEventHandled;
    const std::int64_t hit = stepAt(where);
    if ((buttons & kShift) && (buttons & kLButton)) {
        if (hit >= 0) model->setValueAt(static_cast<std::uint64_t>(hit), paintValue);
    } else if (buttons & kRButton) {
        if (hit >= 0) model->setValueAt(static_cast<std::uint64_t>(hit), model->defaultValue);
    } else if (dragMode == 1 && (buttons & kLButton)) {
        adjust(where, 0.01f);
    } else if (dragMode == 2 && (buttons & kLButton)) {
        // The first clear movement settles the gesture until the next press: leaving the cell
        // sideways means painting, moving more than threshold up or down inside it means
        // adjusting. Until then nothing is written.
        if (moveState == 0) {
            const CCoord cellLeft = kxStepCellLeft(mouseableArea, model->steps, pressStep);
            const CCoord cellRight = kxStepCellLeft(mouseableArea, model->steps, pressStep + 1);
            if (where.x < cellLeft || where.x > cellRight) {
                moveState = 1;
                // From here paintValue is the pressed step's value, no longer the fraction set on
                // the press.
                paintValue = model->valueAt(pressStep);
            } else if (std::fabs(where.y - pressPoint.y) > threshold) {
                moveState = 2;
            }
        }
        // Runs in the same call that made the choice, so the move that leaves the cell already
        // paints the step it lands on.
        if (moveState == 1 && hit >= 0) model->setValueAt(static_cast<std::uint64_t>(hit), paintValue);
        else if (moveState == 2) adjust(where, sensitivity);
    } else {
        return kMouseEventHandled;
    }
    setDirty(true);
    return kMouseEventHandled;
}

CMouseEventResult KxListLineView::onMouseUp(CPoint& where, const long& buttons, unsigned) {
    if (!mouseableArea.pointInsideInclusive(where) || !isVisible() || model == nullptr) return kMouseEventNotHandled;
    // moveState 0 means the pointer neither left the cell nor passed the threshold, so the press
    // counts as a click and opens the menu.
    if (dragMode == 2 && moveState == 0 && dragPress) {
        const std::int64_t hit = stepAt(where);
        if (hit >= 0) openMenu(static_cast<std::uint64_t>(hit), where, true);
    }
    dragPress = false;
    if (buttons & kRButton) tracking = false;
    return kMouseEventHandled;
}

void KxListLineView::onMouseCancelled(unsigned) { tracking = false; }

bool KxListLineView::onWheel(const CPoint& where, const float& distance, const long&) {
    if (!mouseableArea.pointInsideInclusive(where) || !isVisible()) return false;
    const std::int64_t hit = stepAt(where);
    // Also returns here without a model, because stepAt then gives -1.
    if (hit < 0) return true;
    if (distance > 0.0f) model->incValue(static_cast<std::uint64_t>(hit));
    else model->deIncValue(static_cast<std::uint64_t>(hit));
    setDirty(true);
    return true;
}
