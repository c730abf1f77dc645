/*
 * Turns mouse and wheel input into changes of a button row and redraws the strip of cells. A press
 * records the step and its state, a move paints that state, and a release without a drag advances
 * the step, so the three handlers share tracking, dragged, toggleGesture, pressStep and
 * paintValue. Edits from the mouse and wheel write to the model at once, and update compares the
 * model's cursor and dimension with the last ones seen to decide on a redraw.
 */
#include "KxBtnLineView.h"

#include "KxBtnLine.h"
#include "KxStepRowCells.h"

KxBtnLineView::KxBtnLineView(const CRect& r, CControlListener* l, int t, KxFrame* f) : KxControl(r, l, t, f) {}

std::int64_t KxBtnLineView::stepAt(const CPoint& p) const {
    // The result -1 means no step, also without a model, so callers test the sign before casting
    // to unsigned.
    return model != nullptr ? kxStepAt(mouseableArea, model->steps, p) : -1;
}

void KxBtnLineView::changed() {
    if (notify && listener != nullptr) listener->valueChanged(this);
    setDirty(true);
}

void KxBtnLineView::switchExclusive(std::uint64_t step) {
    // Read before the loop clears the row, which would lose it. Switching the step that is already
    // on therefore leaves the whole row off.
    const bool wasOff = kxWholeStepValue(model->valueAt(step)) == 0;
    for (std::uint64_t s = 0; s < model->steps; ++s) model->setValueAt(s, 0.0f);
    model->setValueAt(step, wasOff ? 1.0f : 0.0f);
}

void KxBtnLineView::valueChanged(CControl*) { setDirty(true); }

void KxBtnLineView::draw(CDrawContext* context) {
    if (isVisible() && model != nullptr && bitmap != nullptr)
        kxDrawStepStrip(context, size, *model, bitmap, cursorBitmap, drawZero ? 0 : 1);
    setDirty(false);
}

void KxBtnLineView::update(CDrawContext*) {
    if (model != nullptr && (model->cursorStep != shownCursorStep || model->currentDimension != shownDimension)) {
        shownCursorStep = model->cursorStep;
        shownDimension = model->currentDimension;
        setDirty(true);
    }
    updateInfo();
}

CMouseEventResult KxBtnLineView::onMouseDown(CPoint& where, const long& buttons, unsigned) {
    if (!mouseableArea.pointInsideInclusive(where) || !isVisible() || model == nullptr)
        return kMouseEventNotHandled;
    dragged = false;
    toggleGesture = false;
    const std::int64_t hit = stepAt(where);
    if (hit < 0) return kMouseEventHandled;
    const auto step = static_cast<std::uint64_t>(hit);
    showInfo();
    if (mode == 1) {
        KxBeginEditChunkClass(model);
        switchExclusive(step);
        changed();
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    if (buttons & (kRButton | kApple)) {
        KxBeginEditChunkClass(model);
        if ((buttons & kShift) && menu != nullptr) {
            kxShowStepMenu(menu, static_cast<long>(tag), step, where, size);
            return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
        }
        model->setValueAt(step, 0.0f);
        paintValue = 0.0f;
        dragged = true;
        changed();
    } else {
        KxBeginEditChunkClass(model);
        const float v = model->valueAt(step);
        // A two-state row flips on the press itself. toggleGesture then keeps onMouseUp from
        // stepping again, which would undo the flip.
        if (model->maximum == 1.0f) {
            paintValue = v < 1.0f ? v + 1.0f : 0.0f;
            model->setValueAt(step, paintValue);
            toggleGesture = true;
            changed();
        } else {
            // With more states the press changes nothing yet: a drag must paint the state as it
            // was found, and onMouseUp advances it only if no drag took place.
            paintValue = v;
        }
    }
    pressStep = step;
    tracking = true;
    return kMouseEventHandled;
}

CMouseEventResult KxBtnLineView::onMouseMoved(CPoint& where, const long& buttons, unsigned) {
    if (!tracking || model == nullptr) return kMouseEventNotHandled;
    const std::int64_t hit = stepAt(where);
    if (hit < 0 || static_cast<std::uint64_t>(hit) == pressStep) return kMouseEventHandled;
    const auto step = static_cast<std::uint64_t>(hit);
    if (buttons & kRButton) {
        model->setValueAt(step, 0.0f);
    } else {
        // The painted run always reaches back to the press step.
        for (std::uint64_t s = step; s != pressStep; s = s < pressStep ? s + 1 : s - 1) model->setValueAt(s, paintValue);
    }
    dragged = true;
    changed();
    return kMouseEventHandled;
}

CMouseEventResult KxBtnLineView::onMouseUp(CPoint& where, const long&, unsigned) {
    if (!tracking) return kMouseEventNotHandled;
    if (!dragged && !toggleGesture && model != nullptr) {
        const std::int64_t hit = stepAt(where);
        if (hit >= 0) {
            model->incValue(static_cast<std::uint64_t>(hit));
            if (notify && listener != nullptr) listener->valueChanged(this);
        }
    }
    tracking = false;
    toggleGesture = false;
    setDirty(true);
    return kMouseEventHandled;
}

void KxBtnLineView::onMouseCancelled(unsigned) {
    tracking = false;
    setDirty(true);
}

bool KxBtnLineView::onWheel(const CPoint& where, const float& distance, const long&) {
    if (!mouseableArea.pointInsideInclusive(where) || !isVisible()) return false;
    const std::int64_t hit = stepAt(where);
    // This also covers a missing model, for which stepAt gives -1, so the lines below can use the
    // pointer.
    if (hit < 0) return true;
    const auto step = static_cast<std::uint64_t>(hit);
    if (mode == 1) switchExclusive(step);
    else if (distance > 0.0f) model->incValue(step);
    else model->deIncValue(step);
    changed();
    return true;
}
