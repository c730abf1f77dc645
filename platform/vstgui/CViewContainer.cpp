/*
 * Keeps child views in a list whose last entry lies on top and passes drawing, events and focus on
 * to them. Points and areas arrive in the parent's coordinates and are shifted by the container's
 * corner before a child sees them; invalidation goes the opposite way. Drawing walks the list
 * forwards, while mouse, wheel and drag lookups walk it backwards, so what is painted last is
 * asked first. removeView clears a leaving child from mouseDownView and dragView before releasing
 * it.
 */
#include "CViewContainer.h"

#include "CBitmap.h"
#include "CDrawContext.h"
#include "CFrame.h"

#include <algorithm>
#include <cstring>

CViewContainer::CViewContainer(const CRect& r, CFrame* parent, CBitmap* background) : CView(r) {
    pParentFrame = parent;
    if (background != nullptr) setBackground(background);
}

CViewContainer::~CViewContainer() { removeAll(true); }

bool CViewContainer::addView(CView* view, bool invalidateView) { return addView(view, nullptr, invalidateView); }

bool CViewContainer::addView(CView* view, CRect& area, bool mouseEnabled) {
    if (view == nullptr) return false;
    view->setMouseableArea(area);
    view->setMouseEnabled(mouseEnabled);
    return addView(view, true);
}

// Placing the view in front of `before` in the list puts it below on screen: children A, B with
// `before` B become A, new, B. No reference is taken here, yet removeView with forget gives one
// up, so the caller hands over its own.
bool CViewContainer::addView(CView* view, CView* before, bool invalidateView) {
    if (view == nullptr || isChild(view)) return false;
    auto at = std::find(children.begin(), children.end(), before);
    children.insert(at, view);
    // The frame comes before attached, where a child container passes it on to its own children.
    if (pParentFrame != nullptr) view->setParentFrame(pParentFrame);
    view->attached(this);
    if (invalidateView) view->invalid();
    return true;
}

// Erasing comes first, so isChild is false while the callbacks run; forget comes last, because the
// steps between still use the view.
bool CViewContainer::removeView(CView* view, const bool& withForget) {
    auto at = std::find(children.begin(), children.end(), view);
    if (at == children.end()) return false;
    children.erase(at);
    invalidRect(view->getViewSize());
    childRemoved(view);
    view->removed(this);
    if (withForget) view->forget();
    return true;
}

bool CViewContainer::removeAll(const bool& withForget) {
    while (!children.empty()) removeView(children.back(), withForget);
    return true;
}

void CViewContainer::childRemoved(CView* view) {
    for (CView*& captured : mouseDownView)
        if (captured == view) captured = nullptr;
    if (dragView == view) dragView = nullptr;
    if (pParentFrame != nullptr && static_cast<CView*>(pParentFrame) != this) pParentFrame->onViewRemoved(view);
}

bool CViewContainer::isChild(CView* view) const {
    return std::find(children.begin(), children.end(), view) != children.end();
}

CView* CViewContainer::getView(long index) const {
    return index >= 0 && index < getNbViews() ? children[static_cast<size_t>(index)] : nullptr;
}

CView* CViewContainer::childAt(const CPoint& local, bool forMouse) const {
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        CView* v = *it;
        if (!v->isVisible()) continue;
        if (forMouse ? (v->getMouseEnabled() && v->hitTest(local)) : v->getViewSize().pointInside(local)) return v;
    }
    return nullptr;
}

// Each level subtracts its own corner: with this container at (100, 50) and a child container at
// (20, 10), p (130, 70) is (30, 20) here and (10, 10) inside the child. If nothing lies there, the
// child container itself is returned.
CView* CViewContainer::getViewAt(const CPoint& p, bool deep) const {
    const CPoint local = toLocal(p);
    CView* v = childAt(local, false);
    if (deep && v != nullptr && v->isTypeOf("CViewContainer")) {
        CView* inner = static_cast<CViewContainer*>(v)->getViewAt(local, true);
        if (inner != nullptr) return inner;
    }
    return v;
}

CView* CViewContainer::getViewAt(const CPoint& where, CView* skip) const {
    if (pParentFrame == nullptr || !isAttached() || !isVisible() || skip == nullptr) return nullptr;
    const CPoint local = toLocal(where);
    bool passed = false;
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        CView* v = *it;
        if (!passed) {
            passed = v == skip;
            continue;
        }
        if (v->isVisible() && v->getMouseableArea().pointInsideInclusive(local)) return v;
    }
    return nullptr;
}

// Answers itself, not null, when the topmost child under p is no container, even if a container
// lies beneath that child.
CViewContainer* CViewContainer::getContainerAt(const CPoint& p, bool deep) const {
    CView* v = childAt(toLocal(p), false);
    if (v == nullptr || !v->isTypeOf("CViewContainer")) return const_cast<CViewContainer*>(this);
    auto* c = static_cast<CViewContainer*>(v);
    return deep ? c->getContainerAt(toLocal(p), true) : c;
}

void CViewContainer::setBackgroundColor(const CColor& color) {
    backgroundColor = color;
    setDirty(true);
}

// The bitmap's start point moves with rect, so a partial redraw matches a full one: rect.left 30
// with an offset x of 5 gives 35.
void CViewContainer::drawBackgroundRect(CDrawContext* context, CRect& rect) {
    if (bTransparencyEnabled) return;
    if (pBackground != nullptr) {
        pBackground->draw(context, rect, CPoint(rect.left + backgroundOffset.x, rect.top + backgroundOffset.y));
    } else {
        context->setFillColor(backgroundColor);
        context->fillRect(rect);
    }
}

void CViewContainer::draw(CDrawContext* context) { drawRect(context, size); }

// area and clip are in the parent's coordinates, local in this container's: with the corner at
// (100, 50), an update starting at (110, 60) gives a local start of (10, 10).
void CViewContainer::drawRect(CDrawContext* context, const CRect& updateRect) {
    CRect area = updateRect;
    area.bound(size);
    if (area.isEmpty()) return;
    const CPoint savedOffset = context->getOffset();
    CRect savedClip;
    context->getClipRect(savedClip);

    CRect clip = area;
    clip.bound(savedClip);
    context->setClipRect(clip);
    context->setOffset(CPoint(savedOffset.x + size.left, savedOffset.y + size.top));
    CRect local = area;
    local.offset(-size.left, -size.top);
    drawBackgroundRect(context, local);
    for (CView* child : children) {
        if (!child->isVisible() || !child->checkUpdate(local)) continue;
        CRect childClip = local;
        childClip.bound(child->getViewSize());
        if (childClip.isEmpty()) continue;
        context->setClipRect(childClip);
        child->drawRect(context, local);
    }
    context->setOffset(savedOffset);
    context->setClipRect(savedClip);
    setDirty(false);
}

bool CViewContainer::isDirty() const {
    if (CView::isDirty()) return true;
    for (CView* child : children)
        if (child->isVisible() && child->isDirty()) return true;
    return false;
}

// Asks CView's flag, not the override above, which also counts dirty children; otherwise one dirty
// child would redraw the whole container.
void CViewContainer::invalidateDirtyViews() {
    if (!isVisible()) return;
    if (CView::isDirty()) {
        invalid();
        return;
    }
    for (CView* child : children) {
        if (!child->isVisible()) continue;
        if (child->isTypeOf("CViewContainer")) static_cast<CViewContainer*>(child)->invalidateDirtyViews();
        else if (child->isDirty()) child->invalid();
    }
}

// Takes rect in this container's own coordinates, shifts it to the parent's and cuts it to size:
// with size (100, 50) to (300, 150), a rect (190, 10) to (220, 30) becomes (290, 60) to (300, 80).
void CViewContainer::invalidRect(CRect rect) {
    rect.offset(size.left, size.top);
    rect.bound(size);
    if (rect.isEmpty()) return;
    CView::invalidRect(rect);
}

bool CViewContainer::hitTestSubViews(const CPoint& where, const long) {
    return childAt(toLocal(where), true) != nullptr;
}

CView* CViewContainer::getMouseDownView(unsigned pointerIndex) const {
    return pointerIndex < 2 ? mouseDownView[pointerIndex] : nullptr;
}

CMouseEventResult CViewContainer::onMouseDown(CPoint& where, const long& buttons, unsigned pointerIndex) {
    if (pointerIndex > 1 || !isVisible()) return kMouseEventNotHandled;
    const CPoint local = toLocal(where);
    // A press may add or remove views (a button opening a menu list and
    // passing the press on): walk the views as they were when it came.
    const std::vector<CView*> topFirst(children.rbegin(), children.rend());
    for (CView* v : topFirst) {
        // A handler called earlier in this loop may have had v removed and released, so membership
        // is checked before v is used.
        if (!isChild(v)) continue;
        if (!v->isVisible() || !v->getMouseEnabled() || !v->hitTest(local, buttons)) continue;
        CPoint p = local;
        const CMouseEventResult r = v->onMouseDown(p, buttons, pointerIndex);
        if (r == kMouseEventHandled) {
            mouseDownView[pointerIndex] = v;
            return r;
        }
        if (r == kMouseDownEventHandledButDontNeedMovedOrUpEvents) return r;
    }
    return kMouseEventNotHandled;
}

// The capture ends before the call, so one set from within the handler survives. There is no hit
// test: the child gets the release even outside its area.
CMouseEventResult CViewContainer::onMouseUp(CPoint& where, const long& buttons, unsigned pointerIndex) {
    CView* v = getMouseDownView(pointerIndex);
    if (v == nullptr) return kMouseEventNotHandled;
    mouseDownView[pointerIndex] = nullptr;
    CPoint p = toLocal(where);
    return v->onMouseUp(p, buttons, pointerIndex);
}

CMouseEventResult CViewContainer::onMouseMoved(CPoint& where, const long& buttons, unsigned pointerIndex) {
    CView* v = getMouseDownView(pointerIndex);
    if (v == nullptr) return kMouseEventNotHandled;
    CPoint p = toLocal(where);
    return v->onMouseMoved(p, buttons, pointerIndex);
}

void CViewContainer::onMouseCancelled(unsigned pointerIndex) {
    CView* v = getMouseDownView(pointerIndex);
    if (v == nullptr) return;
    mouseDownView[pointerIndex] = nullptr;
    v->onMouseCancelled(pointerIndex);
}

bool CViewContainer::onWheel(const CPoint& where, const float& distance, const long& buttons) {
    if (!isVisible()) return false;
    const CPoint local = toLocal(where);
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        CView* v = *it;
        if (v->isVisible() && v->getMouseEnabled() && v->hitTest(local, buttons) && v->onWheel(local, distance, buttons))
            return true;
    }
    return false;
}

void CViewContainer::onDragEnter(CDragContainer* drag, const CPoint& where) { onDragMove(drag, where); }

// When the child under the point changes, the old one gets its leave before the new one its enter;
// the new one gets onDragMove from the next call on.
void CViewContainer::onDragMove(CDragContainer* drag, const CPoint& where) {
    const CPoint local = toLocal(where);
    CView* v = childAt(local, true);
    if (v != dragView) {
        if (dragView != nullptr) dragView->onDragLeave(drag, local);
        dragView = v;
        if (v != nullptr) v->onDragEnter(drag, local);
    } else if (v != nullptr) {
        v->onDragMove(drag, local);
    }
}

void CViewContainer::onDragLeave(CDragContainer* drag, const CPoint& where) {
    if (dragView != nullptr) dragView->onDragLeave(drag, toLocal(where));
    dragView = nullptr;
}

// The child last entered takes the drop, and the lookup serves only a drop without one. That child
// gets no onDragLeave here, so its onDrop has to end the drag state.
bool CViewContainer::onDrop(CDragContainer* drag, const CPoint& where) {
    const CPoint local = toLocal(where);
    CView* v = dragView != nullptr ? dragView : childAt(local, true);
    dragView = nullptr;
    return v != nullptr && v->onDrop(drag, local);
}

// Keys are offered bottom child first, visible or not, until an answer other than -1.
long CViewContainer::onKeyDown(VstKeyCode& key) {
    for (CView* v : children) {
        const long r = v->onKeyDown(key);
        if (r != -1) return r;
    }
    return -1;
}

long CViewContainer::onKeyUp(VstKeyCode& key) {
    for (CView* v : children) {
        const long r = v->onKeyUp(key);
        if (r != -1) return r;
    }
    return -1;
}

void CViewContainer::looseFocus() {
    for (CView* v : children) v->looseFocus();
}

// Steps away from oldFocus and wraps round; if oldFocus is no child, the search starts at the
// first view, or at the last in reverse. n * 2 keeps the dividend positive: n 3, start 0, reverse,
// step 1 gives (0 - 1 + 6) % 3 = 2. The last step reaches oldFocus itself, which is excluded.
bool CViewContainer::advanceNextFocusView(CView* oldFocus, bool reverse) {
    if (children.empty() || pParentFrame == nullptr) return false;
    const long n = getNbViews();
    long start = -1;
    for (long i = 0; i < n; ++i)
        if (children[static_cast<size_t>(i)] == oldFocus) start = i;
    for (long step = 1; step <= n; ++step) {
        long i = start < 0 ? (reverse ? n - step : step - 1) : (start + (reverse ? -step : step) + n * 2) % n;
        CView* v = children[static_cast<size_t>(i)];
        if (v != oldFocus && v->wantsFocus() && v->isVisible()) {
            pParentFrame->setFocusView(v);
            return true;
        }
    }
    return false;
}

bool CViewContainer::attached(CView* parent) {
    CView::attached(parent);
    for (CView* child : children) {
        if (pParentFrame != nullptr) child->setParentFrame(pParentFrame);
        child->attached(this);
    }
    return true;
}

bool CViewContainer::removed(CView* parent) {
    for (CView* child : children) child->removed(this);
    return CView::removed(parent);
}

// The static_casts to CViewContainer in this code rest on this answer, so a subclass's override
// has to fall back on it.
bool CViewContainer::isTypeOf(const char* type) const {
    return (type != nullptr && std::strcmp(type, "CViewContainer") == 0) || CView::isTypeOf(type);
}
