#include "CFrame.h"

#include "CDrawContext.h"

#include <cairo.h>

#include <cstring>

CFrame::CFrame(const CRect& r, void* systemWindow, VSTGUIEditorInterface* ed, void* controller)
    : CViewContainer(CRect(0, 0, r.width(), r.height()), nullptr), editor(ed), systemWindowController(controller) {
    pParentFrame = this;
    bIsAttached = true;
    backBuffer = new CDrawContext(static_cast<int>(r.width()), static_cast<int>(r.height()));
    openFlag = systemWindow != nullptr;
}

CFrame::~CFrame() {
    modalView = nullptr;
    focusView = nullptr;
    removeAll(true);
    delete backBuffer;
}

bool CFrame::open(void*) {
    openFlag = true;
    return true;
}

bool CFrame::close() {
    openFlag = false;
    return true;
}

void CFrame::idle() {
    ++ticks;
    invalidateDirtyViews();
    updateWindow();
}

void CFrame::doIdleStuff() {
    if (editor != nullptr) editor->doIdleStuff();
}

long CFrame::getKnobMode() const { return editor != nullptr ? editor->getKnobMode() : 0; }

bool CFrame::setPosition(CCoord, CCoord) { return true; }

bool CFrame::getPosition(CCoord& x, CCoord& y) const {
    x = 0;
    y = 0;
    return true;
}

bool CFrame::setSize(CCoord width, CCoord height) {
    if (width < 1 || height < 1) return false;
    size = CRect(0, 0, width, height);
    mouseableArea = size;
    delete backBuffer;
    backBuffer = new CDrawContext(static_cast<int>(width), static_cast<int>(height));
    pending = size;
    return true;
}

bool CFrame::getSize(CRect* rect) const {
    if (rect == nullptr) return false;
    *rect = size;
    return true;
}

long CFrame::setModalView(CView* view) {
    if (view != nullptr && modalView != nullptr) return 0;
    if (modalView != nullptr) removeView(modalView, false);
    modalView = view;
    if (modalView != nullptr) addView(modalView, true);
    return 1;
}

void CFrame::beginEdit(long index) {
    if (editor != nullptr) editor->beginEdit(index);
}

void CFrame::endEdit(long index) {
    if (editor != nullptr) editor->endEdit(index);
}

bool CFrame::getCurrentMouseLocation(CPoint& where) const {
    if (!mouseKnown) return false;
    where = mouseLocation;
    return true;
}

void CFrame::setCurrentMouseLocation(const CPoint& where, long buttons) {
    mouseLocation = where;
    mouseButtons = buttons;
    mouseKnown = true;
}

void CFrame::setCursor(CCursorType type) { cursors.push_back(type); }

void CFrame::setFocusView(CView* view) {
    if (view == focusView) return;
    CView* old = focusView;
    focusView = view;
    if (focusView != nullptr && focusView->wantsFocus()) focusView->invalid();
    if (old != nullptr) {
        old->looseFocus();
        old->invalid();
    }
}

void CFrame::onViewRemoved(CView* view) {
    if (modalView == view) modalView = nullptr;
    if (focusView == view) focusView = nullptr;
}

void CFrame::childRemoved(CView* view) {
    CViewContainer::childRemoved(view);
    onViewRemoved(view);
}

void CFrame::invalidate(const CRect& rect) { invalidRect(rect); }

void CFrame::invalidRect(CRect rect) {
    rect.bound(size);
    if (rect.isEmpty()) return;
    invalidated.push_back(rect);
    pending.unite(rect);
}

void CFrame::drawRect(CDrawContext* context, const CRect& updateRect) {
    CRect area = updateRect;
    area.bound(size);
    if (area.isEmpty()) return;
    // The window behind a transparent frame shows nothing of its own.
    cairo_t* cr = context->getCairo();
    cairo_save(cr);
    cairo_rectangle(cr, area.left, area.top, area.width(), area.height());
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_fill(cr);
    cairo_restore(cr);
    CViewContainer::drawRect(context, area);
}

void CFrame::updateWindow() {
    if (pending.isEmpty()) return;
    const CRect area = pending;
    pending = CRect();
    drawn.push_back(area);
    drawRect(backBuffer, area);
}

void CFrame::redrawAll() {
    pending = size;
    updateWindow();
}

bool CFrame::writePNG(const char* path) {
    if (path == nullptr) return false;
    updateWindow();
    backBuffer->flush();
    cairo_surface_flush(backBuffer->getSurface());
    return cairo_surface_write_to_png(backBuffer->getSurface(), path) == CAIRO_STATUS_SUCCESS;
}

CMouseEventResult CFrame::onMouseDown(CPoint& where, const long& buttons, unsigned pointerIndex) {
    if (focusView != nullptr) {
        CPoint local = where;
        focusView->frameToLocal(local);
        if (!focusView->getViewSize().pointInside(local)) setFocusView(nullptr);
    }
    if (modalView != nullptr) {
        if (!modalView->isVisible() || !modalView->getMouseEnabled()) return kMouseEventNotHandled;
        const CMouseEventResult r = modalView->onMouseDown(where, buttons, pointerIndex);
        if (r == kMouseEventHandled && pointerIndex < 2) mouseDownView[pointerIndex] = modalView;
        return r;
    }
    return CViewContainer::onMouseDown(where, buttons, pointerIndex);
}

CMouseEventResult CFrame::onMouseUp(CPoint& where, const long& buttons, unsigned pointerIndex) {
    return CViewContainer::onMouseUp(where, buttons, pointerIndex);
}

CMouseEventResult CFrame::onMouseMoved(CPoint& where, const long& buttons, unsigned pointerIndex) {
    return CViewContainer::onMouseMoved(where, buttons, pointerIndex);
}

bool CFrame::onWheel(const CPoint& where, const float& distance, const long& buttons) {
    if (modalView != nullptr) return modalView->isVisible() && modalView->onWheel(where, distance, buttons);
    return CViewContainer::onWheel(where, distance, buttons);
}

long CFrame::onKeyDown(VstKeyCode& key) {
    long result = -1;
    if (focusView != nullptr) result = focusView->onKeyDown(key);
    if (result == -1 && modalView != nullptr) result = modalView->onKeyDown(key);
    if (result == -1 && key.virt == VKEY_TAB)
        result = advanceNextFocusView(focusView, (key.modifier & MODIFIER_SHIFT) != 0) ? 1 : -1;
    return result;
}

long CFrame::onKeyUp(VstKeyCode& key) {
    long result = -1;
    if (focusView != nullptr) result = focusView->onKeyUp(key);
    if (result == -1 && modalView != nullptr) result = modalView->onKeyUp(key);
    return result;
}

bool CFrame::isTypeOf(const char* type) const {
    return (type != nullptr && std::strcmp(type, "CFrame") == 0) || CViewContainer::isTypeOf(type);
}

CMouseEventResult CFrame::injectMouseDown(CPoint where, long buttons, unsigned pointerIndex) {
    setCurrentMouseLocation(where, buttons);
    return onMouseDown(where, buttons, pointerIndex);
}

CMouseEventResult CFrame::injectMouseUp(CPoint where, long buttons, unsigned pointerIndex) {
    setCurrentMouseLocation(where, 0);
    return onMouseUp(where, buttons, pointerIndex);
}

CMouseEventResult CFrame::injectMouseMoved(CPoint where, long buttons, unsigned pointerIndex) {
    setCurrentMouseLocation(where, buttons);
    return onMouseMoved(where, buttons, pointerIndex);
}

bool CFrame::injectWheel(CPoint where, float distance, long buttons) {
    setCurrentMouseLocation(where, mouseButtons);
    return onWheel(where, distance, buttons);
}

long CFrame::injectKeyDown(VstKeyCode key) { return onKeyDown(key); }

long CFrame::injectKeyUp(VstKeyCode key) { return onKeyUp(key); }

void CFrame::clearRecords() {
    invalidated.clear();
    drawn.clear();
    cursors.clear();
}
