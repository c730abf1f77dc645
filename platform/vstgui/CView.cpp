/*
 * Supplies the default behaviour of a view: it draws its background, declines input and passes
 * redraw requests up through its parents to the frame. attached() and removed() set the links this
 * relies on, so invalidRect() does nothing until a view is attached. A view's rectangle is
 * relative to its containing view, and the conversion methods add or subtract the containers'
 * origins.
 */
#include "CView.h"

#include "CBitmap.h"
#include "CFrame.h"

#include <cstring>

CView::CView(const CRect& r) : size(r), mouseableArea(r) {}

CView::~CView() {
    if (pBackground != nullptr) pBackground->forget();
}

void CView::draw(CDrawContext* context) {
    if (pBackground != nullptr) {
        if (bTransparencyEnabled) pBackground->drawTransparent(context, size);
        else pBackground->draw(context, size);
    }
    setDirty(false);
}

// The update rectangle is ignored here; the whole view is drawn.
void CView::drawRect(CDrawContext* context, const CRect&) { draw(context); }

void CView::invalidRect(CRect rect) {
    if (!bIsAttached) return;
    // The parent comes first so that containers can handle the request on its way; the frame is
    // addressed directly only when there is no parent.
    if (pParentView != nullptr) pParentView->invalidRect(rect);
    else if (pParentFrame != nullptr) pParentFrame->invalidRect(rect);
}

void CView::invalid() {
    // The dirty mark is dropped because the redraw is requested right here.
    setDirty(false);
    invalidRect(size);
}

void CView::setVisible(bool state) {
    if (bVisible == state) return;
    bVisible = state;
    // Both showing and hiding change what the area looks like.
    invalidRect(size);
}

CMouseEventResult CView::onMouseDown(CPoint&, const long&, unsigned) { return kMouseEventNotImplemented; }
CMouseEventResult CView::onMouseUp(CPoint&, const long&, unsigned) { return kMouseEventNotImplemented; }
CMouseEventResult CView::onMouseMoved(CPoint&, const long&, unsigned) { return kMouseEventNotImplemented; }
CMouseEventResult CView::onMouseEntered(CPoint&, const long&) { return kMouseEventNotImplemented; }
CMouseEventResult CView::onMouseExited(CPoint&, const long&) { return kMouseEventNotImplemented; }

bool CView::hitTest(const CPoint& where, const long) { return mouseableArea.pointInside(where); }

bool CView::onWheel(const CPoint&, const float&, const long&) { return false; }

bool CView::onWheel(const CPoint& where, const CMouseWheelAxis& axis, const float& distance, const long& buttons) {
    // The vertical wheel is the plain wheel; the kit has no other use for the horizontal one.
    return axis == kMouseWheelAxisY ? onWheel(where, distance, buttons) : false;
}

CRect& CView::getMouseableArea(CRect& rect) const {
    rect = mouseableArea;
    return rect;
}

bool CView::onDrop(CDragContainer*, const CPoint&) { return false; }
void CView::onDragEnter(CDragContainer*, const CPoint&) {}
void CView::onDragLeave(CDragContainer*, const CPoint&) {}
void CView::onDragMove(CDragContainer*, const CPoint&) {}
long CView::onKeyDown(VstKeyCode&) { return -1; }
long CView::onKeyUp(VstKeyCode&) { return -1; }

// mouseableArea is left as it was, so hitTest() goes on using the old area until that is changed
// separately.
void CView::setViewSize(CRect& rect, bool invalid) {
    size = rect;
    if (invalid) setDirty();
}

CRect& CView::getViewSize(CRect& rect) const {
    rect = size;
    return rect;
}

CRect CView::getVisibleSize() const {
    CRect visible = size;
    if (pParentView != nullptr) {
        CRect parent = pParentView->getVisibleSize();
        // The parent's area is moved to the origin because this view's rectangle is measured from
        // there: a parent at 50 to 150 limits its child to 0 to 100.
        parent.offset(-parent.left, -parent.top);
        visible.bound(parent);
    }
    return visible;
}

CPoint& CView::frameToLocal(CPoint& point) const {
    // The walk starts at the parent, so the view's own origin is not subtracted. With containers
    // at left 10 and 30, a frame x of 100 becomes 60, and localToFrame() turns it back into 100.
    for (const CView* p = pParentView; p != nullptr && p != pParentFrame; p = p->getParentView())
        point.offset(-p->getViewSize().left, -p->getViewSize().top);
    return point;
}

CPoint& CView::localToFrame(CPoint& point) const {
    for (const CView* p = pParentView; p != nullptr && p != pParentFrame; p = p->getParentView())
        point.offset(p->getViewSize().left, p->getViewSize().top);
    return point;
}

void CView::setBackground(CBitmap* background) {
    // Retaining first keeps the bitmap alive when the same one is set again.
    if (background != nullptr) background->remember();
    if (pBackground != nullptr) pBackground->forget();
    pBackground = background;
    setDirty(true);
}

// The frame pointer stays set, so it is the attached flag that stops invalidRect() afterwards.
bool CView::removed(CView*) {
    bIsAttached = false;
    pParentView = nullptr;
    return true;
}

bool CView::attached(CView* parent) {
    bIsAttached = true;
    pParentView = parent;
    // A parent that has no frame yet leaves the previous frame pointer in place.
    if (parent != nullptr && parent->getFrame() != nullptr) pParentFrame = parent->getFrame();
    return true;
}

VSTGUIEditorInterface* CView::getEditor() const {
    return pParentFrame != nullptr ? pParentFrame->getEditor() : nullptr;
}

bool CView::isTypeOf(const char* type) const { return type != nullptr && std::strcmp(type, "CView") == 0; }

// Moves the view to the origin at the same size and back again: 30,40 to 130,90 becomes 0,0 to
// 100,50. Each save needs its restore before the next one, since a second save would overwrite the
// stored position with the origin.
void CView::setLayerSize(bool restore) {
    if (restore) {
        size = savedLayerSize;
        return;
    }
    savedLayerSize = size;
    size = CRect(0, 0, savedLayerSize.width(), savedLayerSize.height());
}
