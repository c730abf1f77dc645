/*
 * Shares mouse, wheel, drawing and idle work between the kit's frame and one modal control. While
 * a modal container is set, its mode and the press position decide who gets a press;
 * pressOutsideModal keeps that decision for each pointer so that moves and the release can follow
 * it. Drawing paints the views first and then, on top, a modal control that is not a direct child
 * of the frame. Idle refreshes the clock before it updates the controls. On destruction the views
 * are taken out first and the registered controls deleted after that.
 */
#include "KxFrame.h"

#include "KxControl.h"
#include "KxEditorBase.h"
#include "KxTextFormat.h"
#include "KxViewContainer.h"

KxFrame::KxFrame(const CRect& r, void* systemWindow, KxEditorBase* ed, void* controller, KxPluginBase* fx,
                 CBitmap** table)
    : CFrame(CRect(0, 0, r.width(), r.height()), systemWindow, ed, controller),
      clock(static_cast<std::int64_t>(getCurrentMilliSecond())), effect(fx), bitmapTable(table), kxEditor(ed) {
    useOffscreen(true);
}

KxFrame::~KxFrame() {
    // looseFocus is expected to clear modalControl, but it may leave it set or set another one;
    // the limit keeps destruction from looping forever.
    for (int tries = 0; modalControl != nullptr && tries < 8; ++tries) modalControl->looseFocus();
    modalControl = nullptr;
    insertBefore = nullptr;
    // false keeps the kit from releasing the views: controls are deleted through the registry
    // below, and releasing them here too could free them twice.
    removeAll(false);
    // The front is read afresh on each pass because a control's destructor may change the list, so
    // an iterator could go stale.
    while (!controls.empty()) {
        KxControl* c = controls.front();
        delete c;
        // A control whose destructor did not leave the registry must not be met again.
        if (!controls.empty() && controls.front() == c) controls.erase(controls.begin());
    }
}

KxSystemInfo* KxFrame::getSystemInfo() { return kxEditor != nullptr ? kxEditor->getSystemInfo() : nullptr; }

bool KxFrame::addView(CView* view, bool invalidateView) {
    if (insertBefore != nullptr) return CFrame::addView(view, insertBefore, invalidateView);
    return CFrame::addView(view, invalidateView);
}

CView* KxFrame::getViewAt(const CPoint& p, bool) const {
    if (getFrame() == nullptr) return nullptr;
    // Children are placed relative to the frame: with the frame at (10, 20), point (15, 50) is
    // tested as (5, 30).
    const CPoint local(p.x - size.left, p.y - size.top);
    // Later children lie on top, so the search runs from the back and the first hit wins.
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        CView* v = *it;
        auto* kx = dynamic_cast<KxControl*>(v);
        if (kx != nullptr && kx->controlType == kKxViewContainer) {
            if (!v->isVisible()) continue;
            KxControl* inner = static_cast<KxViewContainer*>(kx)->getViewAt(local);
            if (inner != nullptr) return inner;
            // A container in which no child takes the point does not block it; the search goes on
            // with the views behind.
            continue;
        }
        if (v->getMouseableArea().pointInsideInclusive(local) && v->isVisible() && v->getMouseEnabled()) return v;
    }
    return nullptr;
}

void KxFrame::hideInfos() {
    for (CView* v : children) {
        auto* kx = dynamic_cast<KxControl*>(v);
        if (kx == nullptr) continue;
        if (kx->isViewContainer()) static_cast<KxViewContainer*>(kx)->hideInfos();
        // A container hides its own info as well as those inside it.
        kx->hideInfo();
    }
}

bool KxFrame::modalIsFrameView() const {
    // Callers must check modalControl for null first. A control nested in a container is attached
    // but has another parent, so it gives false.
    return modalControl->isAttached() && modalControl->getParentView() == this;
}

// ---- mouse ----

CMouseEventResult KxFrame::onMouseDown(CPoint& where, const long& buttons, unsigned pointerIndex) {
    if (kxEditor != nullptr) kxEditor->preMouseDown();
    // Pointers 0 and 1 have their own slot; higher indices, such as 5, share slot 1 and so stay
    // inside the array.
    const unsigned pointer = pointerIndex < 2 ? pointerIndex : 1;
    // Each press decides anew, so a mark left by an earlier press cannot misroute this one.
    pressOutsideModal[pointer] = 0;
    if (modalControl == nullptr) return CFrame::onMouseDown(where, buttons, pointerIndex);
    if (modalControl->controlType == kKxViewContainer) {
        auto* vc = static_cast<KxViewContainer*>(modalControl);
        const KxModalMode m = vc->modalMode;
        const bool inside = vc->getSizeDirect().pointInsideInclusive(where);
        if (m == kModalCloseAndPass && !inside) {
            // The container is told to give up the focus before the kit routes the same press, so
            // one click both leaves it and acts on what lies outside.
            vc->looseFocus();
            return CFrame::onMouseDown(where, buttons, pointerIndex);
        }
        if ((m == kModalPassOutside || m == kModalPassOutside2) && !inside) {
            // The mark sends this pointer's later moves and release to the kit as well, so the
            // view that was pressed sees the whole gesture.
            pressOutsideModal[pointer] = 1;
            return CFrame::onMouseDown(where, buttons, pointerIndex);
        }
        if (m == kModalInsideOnly || m == kModalReleaseOutsideCloses) {
            if (vc->getSizeForClose().pointInsideInclusive(where)) return vc->onMouseDown(where, buttons, pointerIndex);
            return CFrame::onMouseDown(where, buttons, pointerIndex);
        }
        return vc->onMouseDown(where, buttons, pointerIndex);
    }
    return modalControl->onMouseDown(where, buttons, pointerIndex);
}

CMouseEventResult KxFrame::onMouseUp(CPoint& where, const long& buttons, unsigned pointerIndex) {
    const unsigned pointer = pointerIndex < 2 ? pointerIndex : 1;
    if (modalControl == nullptr) return CFrame::onMouseUp(where, buttons, pointerIndex);
    if (modalControl->controlType == kKxViewContainer) {
        auto* vc = static_cast<KxViewContainer*>(modalControl);
        const KxModalMode m = vc->modalMode;
        // The press position counts, not the release position: a drag begun outside ends at the
        // kit even when released over the container.
        if ((m == kModalPassOutside || m == kModalPassOutside2) && pressOutsideModal[pointer] == 1)
            return CFrame::onMouseUp(where, buttons, pointerIndex);
        if (vc->getSizeForClose().pointInsideInclusive(where)) return vc->onMouseUp(where, buttons, pointerIndex);
        // Only releases outside the closing area get here. looseFocusWanted decides: true uses up
        // the release, false passes it to the kit.
        if (m == kModalReleaseOutsideCloses)
            return vc->looseFocusWanted(where) ? kMouseEventHandled : CFrame::onMouseUp(where, buttons, pointerIndex);
        return vc->onMouseUp(where, buttons, pointerIndex);
    }
    return modalControl->onMouseUp(where, buttons, pointerIndex);
}

CMouseEventResult KxFrame::onMouseMoved(CPoint& where, const long& buttons, unsigned pointerIndex) {
    if (kxEditor != nullptr) kxEditor->preMouseMove();
    const unsigned pointer = pointerIndex < 2 ? pointerIndex : 1;
    if (modalControl == nullptr || pressOutsideModal[pointer] != 0)
        return CFrame::onMouseMoved(where, buttons, pointerIndex);
    // Without the outside mark the modal control gets moves wherever the pointer is, so a drag can
    // leave its area.
    return modalControl->onMouseMoved(where, buttons, pointerIndex);
}

bool KxFrame::onWheel(const CPoint& where, const float& distance, const long& buttons) {
    if (modalControl != nullptr) return modalControl->onWheel(where, distance, buttons);
    return CFrame::onWheel(where, distance, buttons);
}

bool KxFrame::onWheel(const CPoint& where, const CMouseWheelAxis& axis, const float& distance, const long& buttons) {
    if (modalControl != nullptr) return modalControl->onWheel(where, axis, distance, buttons);
    return CView::onWheel(where, axis, distance, buttons);
}

void KxFrame::looseFocus() {
    if (modalControl != nullptr) modalControl->looseFocus();
    else CFrame::looseFocus();
}

// ---- idle and drawing ----

void KxFrame::idle() {
    // Set first, so that the updates below work with the time of this idle step.
    clock = static_cast<std::int64_t>(getCurrentMilliSecond());
    if (redrawAll) {
        invalid();
        redrawAll = false;
    }
    // A view's update may add or remove views: walk by index.
    for (size_t i = 0; i < children.size(); ++i) {
        auto* kx = dynamic_cast<KxControl*>(children[i]);
        if (kx == nullptr) continue;
        // Bit 31 of word 3 is key 3 * 32 + 31 = 127. While it is set, controls bound to a mask are
        // skipped unless their visibleKey is 100; controls without a mask are still updated.
        if (kx->visibleKeyMask != nullptr && kx->visibleKey != 100 &&
            (std::atomic_ref<std::uint32_t>(kx->visibleKeyMask[3]).load(std::memory_order_relaxed) & 0x80000000u))
            continue;
        kx->update(nullptr);
    }
    CFrame::idle();
    // An unattached modal control is not among the children, so the loop above cannot reach it.
    // The pointer is tested again here because an update may have closed it.
    if (modalControl != nullptr && !modalControl->isAttached()) modalControl->update(nullptr);
}

void KxFrame::draw(CDrawContext* context) {
    ++drawCount;
    // The kit's draw would come back through drawRect: draw the whole frame directly.
    if (modalControl == nullptr || modalIsFrameView()) {
        CFrame::drawRect(context, size);
        return;
    }
    // A modal control inside a container would be painted in its normal place by the kit, so it is
    // hidden for that pass and drawn last. The local pointer makes sure the flag is restored on
    // the same control even if drawing changes modalControl.
    KxControl* modal = modalControl;
    modal->visible = false;
    CFrame::drawRect(context, size);
    modal->visible = true;
    modal->draw(context);
}

void KxFrame::drawRect(CDrawContext* context, const CRect& updateRect) {
    ++drawCount;
    if (updateRect.isEmpty()) return;
    if (modalControl != nullptr && !modalIsFrameView()) {
        const CRect m = modalControl->getSizeDirect();
        // Shared edges count as meeting: an update ending at x = 100 meets a modal control
        // starting at 100. Without contact the kit's pass alone is enough.
        const bool meets = updateRect.right >= m.left && updateRect.left <= m.right && updateRect.bottom >= m.top &&
                           updateRect.top <= m.bottom;
        if (meets) {
            KxControl* modal = modalControl;
            modal->visible = false;
            CFrame::drawRect(context, updateRect);
            modal->visible = true;
            modal->drawRect(context, updateRect);
            return;
        }
    }
    CFrame::drawRect(context, updateRect);
}
