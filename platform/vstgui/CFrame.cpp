/*
 * Implements the top view of an editor window: it routes mouse and key events, tracks the modal
 * and focus views, and turns invalidations into drawing. An invalidated rectangle is clipped to
 * the frame, recorded and merged into one pending area; updateWindow later takes that area and
 * draws it through drawRect into the back buffer. With a host view the same rectangle is also
 * passed on to that view, and idle leaves the back buffer alone. The modal and focus pointers are
 * not owned references, so childRemoved clears them when a view leaves the frame.
 */
#include "CFrame.h"

#include "AEffGUIEditor.h"
#include "CDrawContext.h"
#include "KxCocoaGlue.h"

#include <cairo.h>

#include <cstring>

CFrame::CFrame(const CRect& r, void* window, VSTGUIEditorInterface* ed, void* controller)
    : CViewContainer(CRect(0, 0, r.width(), r.height()), nullptr), editor(ed), systemWindowController(controller),
      systemWindow(window) {
    pParentFrame = this;
    bIsAttached = true;
    backBuffer = new CDrawContext(static_cast<int>(r.width()), static_cast<int>(r.height()));
    openFlag = systemWindow != nullptr;
    if (systemWindow != nullptr) platformView = createNSView(this, r);
}

// The modal and focus pointers are cleared before the children go, so nothing reaches a
// half-removed view through them. The host view outlives the children, because an invalidation
// raised during their removal still goes to platformView.
CFrame::~CFrame() {
    modalView = nullptr;
    focusView = nullptr;
    removeAll(true);
    if (platformView != nullptr) destroyNSView(platformView, s_isAudioUnit);
    platformView = nullptr;
    delete backBuffer;
}

void CFrame::recreateNSView() {
    // The new view is made before the old one goes, so the host's parent keeps a view throughout.
    void* old = platformView;
    // Cleared first so that an invalidation raised during creation does not go to the outgoing
    // view. Without a system window it stays null.
    platformView = nullptr;
    if (systemWindow != nullptr) {
        platformView = createNSView(this, size);
        size = CRect(0, 0, size.width(), size.height());
    }
    if (old != nullptr) destroyNSView(old, s_isAudioUnit);
}

// An editor that is absent or not an AEffGUIEditor has no resizeHelper, so the factor falls back
// to 1.
void CFrame::reinit(int dw, int dh) {
    auto* ed = dynamic_cast<AEffGUIEditor*>(editor);
    zoomNSView(platformView, ed != nullptr ? ed->resizeHelper.scaleFactor : 1.0f, dw, dh);
}

void CFrame::getScreenSize(int* width, int* height) { getSizeOfScreen(width, height); }

bool CFrame::openManual(const char* name) { return openMacManual(name); }

bool CFrame::openWeblink(const char* url) {
    // Only web pages: a link never opens a file, a program or another scheme.
    if (url == nullptr || std::strncmp(url, "https://", 8) != 0 || url[8] == 0) return false;
    return openMacURL(url);
}

bool CFrame::needsDownloadFromCloud(const char* path) { return needsDownloadFromiCloud(path); }

bool CFrame::startCloudDownloadIfNeeded(const char* path) { return startiCloudDownloadIfNeeded(path); }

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
    // With a host view the host's display draws; the back buffer waits for writePNG.
    if (platformView == nullptr) updateWindow();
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

// Sizes under 1 are refused, leaving the old size and buffer in place. A fractional size is kept
// in the frame but cut for the buffer: 300.5 wide gives 300 pixels. The old buffer is deleted, so
// a pointer from getBackBuffer must not be kept across this call.
bool CFrame::setSize(CCoord width, CCoord height) {
    if (width < 1 || height < 1) return false;
    size = CRect(0, 0, width, height);
    mouseableArea = size;
    delete backBuffer;
    backBuffer = new CDrawContext(static_cast<int>(width), static_cast<int>(height));
    // The new buffer has none of the old picture, so the whole frame is due for drawing.
    pending = size;
    return true;
}

bool CFrame::getSize(CRect* rect) const {
    if (rect == nullptr) return false;
    *rect = size;
    return true;
}

// Returns 0 when a modal view is already set, even if it is the same one: pass null to end the
// current one before setting the next. Passing null with none set still returns 1.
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

// focusView changes before the old view is told, so a call to getFocusView from looseFocus already
// gives the new view. A view that does not want focus is still stored, only not redrawn.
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

// In a 400 by 300 frame, a rectangle from (380, 290) to (420, 320) is cut to end at (400, 300);
// one wholly outside is dropped without a record. As pending is a single rectangle, two distant
// areas also cover what lies between them.
void CFrame::invalidRect(CRect rect) {
    rect.bound(size);
    if (rect.isEmpty()) return;
    invalidated.push_back(rect);
    pending.unite(rect);
    if (platformView != nullptr) invalidNSViewRect(platformView, rect);
}

void CFrame::drawRect(CDrawContext* context, const CRect& updateRect) {
    CRect area = updateRect;
    area.bound(size);
    if (area.isEmpty()) return;
    // The window behind a transparent frame shows nothing of its own.
    cairo_t* cr = context->getCairo();
    // The save and restore keep the clear operator from leaking into the children's drawing.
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
    // Emptied before drawing, so an invalidation raised while drawing is kept for the next update
    // instead of being wiped afterwards.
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
        // A copy is converted, because where must stay in frame coordinates for the routing below.
        CPoint local = where;
        focusView->frameToLocal(local);
        if (!focusView->getViewSize().pointInside(local)) setFocusView(nullptr);
    }
    if (modalView != nullptr) {
        // A hidden or mouse-disabled modal view still blocks the press: the views beneath do not
        // get it.
        if (!modalView->isVisible() || !modalView->getMouseEnabled()) return kMouseEventNotHandled;
        const CMouseEventResult r = modalView->onMouseDown(where, buttons, pointerIndex);
        // The press is noted for pointers 0 and 1 because onMouseUp and onMouseMoved have no modal
        // branch and go straight to the container.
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
    // The zoom shortcuts come before everything else, with exactly Control held.
    if (auto* ed = dynamic_cast<AEffGUIEditor*>(editor); ed != nullptr && key.modifier == MODIFIER_CONTROL) {
        VSTGUI::KxResizeHelper& rh = ed->resizeHelper;
        const size_t count = rh.factorList.size();
        if (rh.zoomEnabled && key.virt == VKEY_ADD) {
            // With three factors and current index 2, j is 3 and the scale stays, yet the key
            // counts as used. An index of -1 wraps round to 0, the first factor. A factor of 0 is
            // skipped in both directions.
            const size_t j = static_cast<size_t>(rh.getCurrentScaleIndex()) + 1;
            if (j < count && rh.factorList[j] != 0.0f) ed->setScaleFactor(rh.factorList[j], false);
            return 1;
        }
        if (rh.zoomEnabled && key.virt == VKEY_SUBTRACT) {
            const long i = rh.getCurrentScaleIndex();
            if (i > 0 && static_cast<size_t>(i - 1) < count && rh.factorList[i - 1] != 0.0f)
                ed->setScaleFactor(rh.factorList[i - 1], false);
            return 1;
        }
        // Unlike the two steps above, the return to scale 1 works with zoomEnabled off.
        if (key.virt == VKEY_NUMPAD0 || key.character == '0') {
            ed->setScaleFactor(1.0f, false);
            return 1;
        }
    }
    // Only -1 passes the key on; a view that returns 0 ends the search. Tab comes last, so a view
    // can use it for itself.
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
    // No buttons are stored as held after a release, while the handler still receives the ones
    // passed in.
    setCurrentMouseLocation(where, 0);
    return onMouseUp(where, buttons, pointerIndex);
}

CMouseEventResult CFrame::injectMouseMoved(CPoint where, long buttons, unsigned pointerIndex) {
    setCurrentMouseLocation(where, buttons);
    return onMouseMoved(where, buttons, pointerIndex);
}

bool CFrame::injectWheel(CPoint where, float distance, long buttons) {
    // A wheel event leaves the stored buttons as they were; its own buttons go only to the
    // handler.
    setCurrentMouseLocation(where, mouseButtons);
    return onWheel(where, distance, buttons);
}

long CFrame::injectKeyDown(VstKeyCode key) { return onKeyDown(key); }

long CFrame::injectKeyUp(VstKeyCode key) { return onKeyUp(key); }

// Only the records go: the pending area survives, and getCursor falls back to the default.
void CFrame::clearRecords() {
    invalidated.clear();
    drawn.clear();
    cursors.clear();
}
