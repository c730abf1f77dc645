/*
 * Groups child controls so that they move, draw and receive input as one control, which can also
 * be shown modally. Records in children hold the offset of a child from the container's top left
 * corner; place turns that offset into frame coordinates, and setViewSize runs it again when the
 * corner moves. List order is drawing order, so mouse and wheel events walk the list backwards to
 * reach the topmost child first, while keys walk it forwards. mouseCapture, hoverControl and
 * dragControl are bare pointers to children and must be cleared whenever a child leaves. showModal
 * adds the container to the frame and looseFocus takes it out again.
 */
#include "KxViewContainer.h"

#include "CBitmap.h"
#include "COffscreenContext.h"
#include "KxFrame.h"

#include <algorithm>
#include <cstring>
#include <utility>

KxViewContainer::KxViewContainer(CRect r, CControlListener* l, int t, KxFrame* f) : KxControl(r, l, t, f, nullptr) {
    controlType = kKxViewContainer;
}

KxViewContainer::~KxViewContainer() {
    removeAll();
    delete offscreen;
}

bool KxViewContainer::isTypeOf(const char* type) const { return type != nullptr && std::strcmp(type, "KxVC") == 0; }

// ---- children and their places ----

KxCtrlPos* KxViewContainer::recordOf(KxControl* c) {
    for (KxCtrlPos* p : children)
        if (p->control == c) return p;
    return nullptr;
}

// Works from the record's offset and keeps the child's width and height. The old view and mouse
// rectangles are copied first because setViewSize may change both: a nested container, for one,
// resets its mouse area there.
void KxViewContainer::place(KxCtrlPos& record) {
    KxControl* c = record.control;
    const CRect v = c->getViewSize();
    const CRect m = c->getMouseableArea();
    const CCoord left = size.left + static_cast<CCoord>(record.x);
    const CCoord top = size.top + static_cast<CCoord>(record.y);
    const CRect n(left, top, left + v.width(), top + v.height());
    if (c->controlType == kKxImage)
        if (CRect* placement = c->getPlacementRect()) *placement = n;
    c->setViewSize(n);
    // The mouse area moves by the same distance as the view, which keeps any inset between them. A
    // view going from (10, 10) to (30, 15) shifts the area by 20 and 5.
    CRect area = m;
    area.offset(n.left - v.left, n.top - v.top);
    c->setMouseableArea(area);
}

void KxViewContainer::addControl(KxControl* c, int x, int y) {
    if (c == nullptr) return;
    auto* record = new KxCtrlPos{c, 0, 0, true};
    children.push_back(record);
    // An x of -10000 means the child keeps its present rectangle: place is not run, y is ignored
    // and the recorded offset stays 0, 0.
    if (x != -10000) {
        record->x = x;
        record->y = y;
        place(*record);
    }
    c->attached(this);
    c->setDirty(true);
}

void KxViewContainer::addControlCenterX(KxControl* c, int y) {
    if (c == nullptr) return;
    // Both halves are truncated before subtracting: a container 200 wide and a child 50 wide give
    // 100 - 25 = 75 as the offset.
    const int w = static_cast<int>(size.width()) / 2;
    const int cw = static_cast<int>(c->getViewSize().width()) / 2;
    addControl(c, w - cw, y);
}

// Drops every record of c, as the same control can have been added more than once, and the
// pointers that could still reach it. The control itself is neither called nor deleted.
void KxViewContainer::forgetChild(KxControl* c) {
    for (auto it = children.begin(); it != children.end();) {
        if ((*it)->control == c) {
            delete *it;
            it = children.erase(it);
        } else {
            ++it;
        }
    }
    for (KxControl*& p : mouseCapture)
        if (p == c) p = nullptr;
    if (hoverControl == c) hoverControl = nullptr;
    if (dragControl == c) dragControl = nullptr;
}

void KxViewContainer::detach(KxControl* c) {
    // A child that has meanwhile been attached to another parent is left alone, so it does not
    // lose its new parent.
    if (c->getParentView() == this) c->removed(this);
}

void KxViewContainer::removeAll() {
    // Each deleted child looks for its record here: take the list first.
    std::vector<KxCtrlPos*> list = std::move(children);
    // A moved-from vector has no guaranteed contents, so it is emptied explicitly before a child's
    // destructor can search it.
    children.clear();
    mouseCapture[0] = mouseCapture[1] = nullptr;
    hoverControl = dragControl = nullptr;
    for (KxCtrlPos* p : list) {
        // A child that stays alive must not reach back into this container once it
        // is gone, which its own destructor would otherwise do.
        if (p->owned) {
            delete p->control;
        } else {
            detach(p->control);
        }
        delete p;
    }
}

// Takes out the first record of c only and does not delete the control, whatever the record's
// owned flag says; the caller has to see to its lifetime. Captures, hover and parent link are
// dropped once no other record of c remains.
void KxViewContainer::removeControl(KxControl* c) {
    auto at = std::find_if(children.begin(), children.end(), [c](KxCtrlPos* p) { return p->control == c; });
    if (at == children.end()) return;
    delete *at;
    children.erase(at);
    if (recordOf(c) == nullptr) {
        for (KxControl*& p : mouseCapture)
            if (p == c) p = nullptr;
        if (hoverControl == c) hoverControl = nullptr;
        if (dragControl == c) dragControl = nullptr;
        detach(c);
    }
}

// Tags need not be unique: the child added first wins. The methods that take a tag go through this
// search and do nothing when it finds no child.
KxCtrlPos* KxViewContainer::getControlPosByTag(int tag) {
    for (KxCtrlPos* p : children)
        if (p->control->getTag() == tag) return p;
    return nullptr;
}

KxControl* KxViewContainer::getControlByTag(long tag) {
    KxCtrlPos* p = getControlPosByTag(static_cast<int>(tag));
    return p != nullptr ? p->control : nullptr;
}

KxControl* KxViewContainer::getControlByType(KxControlTypes type) {
    for (KxCtrlPos* p : children)
        if (p->control->controlType == type) return p->control;
    return nullptr;
}

KxControl* KxViewContainer::getFirstControl() { return children.empty() ? nullptr : children.front()->control; }

// x and y are left as they were when c is not a child, so the caller should set them beforehand.
void KxViewContainer::getRelativeCtrlPos(KxControl* c, int& x, int& y) {
    if (KxCtrlPos* p = recordOf(c)) {
        x = static_cast<int>(p->x);
        y = static_cast<int>(p->y);
    }
}

void KxViewContainer::setAllVisible(bool state) {
    for (KxCtrlPos* p : children) p->control->setVisible(state);
}

void KxViewContainer::setAllDirty(bool state) {
    for (KxCtrlPos* p : children) p->control->setDirty(state);
}

// x and y are offsets from the container's corner. A negative width or height keeps the child's
// present one, so -1, -1 moves without resizing.
void KxViewContainer::setPos(int tag, long x, long y, int width, int height) {
    KxCtrlPos* p = getControlPosByTag(tag);
    if (p == nullptr) return;
    p->x = x;
    p->y = y;
    const CRect old = p->control->getViewSize();
    const CCoord left = size.left + x, top = size.top + y;
    p->control->setViewSize(CRect(left, top, left + (width < 0 ? old.width() : width),
                                  top + (height < 0 ? old.height() : height)));
}

void KxViewContainer::setNewWidthHeight(int tag, int width, int height) {
    KxControl* c = getControlByTag(tag);
    if (c == nullptr) return;
    CRect r = c->getViewSize();
    r.right = r.left + width;
    if (height >= 0) r.bottom = r.top + height;
    c->setViewAndMouseSize(r);
}

// p is a corner in the same coordinates as size, not an offset. The record gets the difference, so
// that the child stays in step when the container moves later: with size.left at 100, a p.x of 130
// is recorded as 30.
void KxViewContainer::moveChildTo(const CPoint& p, int tag, bool withMouseArea) {
    KxCtrlPos* record = getControlPosByTag(tag);
    if (record == nullptr) return;
    CRect r = record->control->getViewSize();
    r.moveTo(p.x, p.y);
    if (withMouseArea) record->control->setViewAndMouseSize(r);
    else record->control->setViewSize(r);
    record->x = static_cast<std::int64_t>(p.x - size.left);
    record->y = static_cast<std::int64_t>(p.y - size.top);
}

void KxViewContainer::setNewRelativePosition(CPoint p, int tag) { moveChildTo(p, tag, true); }

void KxViewContainer::setControlPositionAbsolut(const CPoint& p, int tag) { moveChildTo(p, tag, false); }

void KxViewContainer::readjustControl(KxControl* c, long x, long y) {
    KxCtrlPos* p = recordOf(c);
    if (p == nullptr) return;
    p->x = x;
    p->y = y;
    place(*p);
}

// dx and dy are added to the recorded offsets, whereas readjustControl replaces them.
void KxViewContainer::readjustAllControls(long dx, long dy) {
    for (KxCtrlPos* p : children) {
        p->x += dx;
        p->y += dy;
        place(*p);
    }
}

// Shrinks or grows the container to the union of its visible children's mouse areas without moving
// the children on screen. With no visible child the rectangle becomes empty at 0, 0.
void KxViewContainer::optimiseSize() {
    CRect u;
    bool any = false;
    for (KxCtrlPos* p : children) {
        if (!p->control->isVisible()) continue;
        const CRect& m = p->control->getMouseableArea();
        // The first area is taken as it is; joining it to the default rectangle could stretch the
        // union towards the origin.
        if (!any) u = m;
        else u = CRect(std::min(u.left, m.left), std::min(u.top, m.top), std::max(u.right, m.right),
                       std::max(u.bottom, m.bottom));
        any = true;
    }
    if (!any) u = CRect(0, 0, 0, 0);
    const CCoord dx = u.left - size.left, dy = u.top - size.top;
    // The corner's shift is taken off the offsets before setViewSize places the children from
    // them. With the corner going from 100 to 120, an offset of 20 becomes 0, and 120 + 0 is still
    // the old place. Hidden children are shifted too, so they reappear where they were.
    for (KxCtrlPos* p : children) {
        p->x -= static_cast<std::int64_t>(dx);
        p->y -= static_cast<std::int64_t>(dy);
    }
    setViewSize(u);
}

void KxViewContainer::setViewSize(CRect r) {
    // The old area is invalidated before size changes, otherwise what the container leaves behind
    // would stay on screen.
    invalidRect(size);
    const CPoint oldCorner = size.getTopLeft();
    CControl::setViewSize(r, true);
    setMouseableArea(r);
    // Offsets count from the top left corner, so a change of width or height alone leaves the
    // children where they are.
    if (!(oldCorner == r.getTopLeft()))
        for (KxCtrlPos* p : children) place(*p);
}

void KxViewContainer::enableOffscreen() {
    delete offscreen;
    // Cleared at once because the return below would otherwise leave a pointer to the deleted
    // context.
    offscreen = nullptr;
    if (frame == nullptr) return;
    // The buffer covers the whole frame, not just the container, so children draw into it at their
    // usual frame coordinates and copyOffscreen can use size for both source and target.
    offscreen = new COffscreenContext(frame, static_cast<long>(frame->getWidth()), static_cast<long>(frame->getHeight()),
                                      backColor);
}

void KxViewContainer::setValueAndSend(float v, float second) {
    setValue(v);
    // Stored before the listener is called, so that it sees both values of the same change.
    secondValue = second;
    if (listener != nullptr) listener->valueChanged(this);
}

// Later children are drawn over earlier ones, so the backward walk finds the one the user sees on
// top.
KxControl* KxViewContainer::topmostAt(const CPoint& p) {
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        KxControl* c = (*it)->control;
        if (c->isVisible() && c->hitTest(p)) return c;
    }
    return nullptr;
}

KxControl* KxViewContainer::getCurrentView() {
    CPoint where;
    if (frame == nullptr || !frame->getCurrentMouseLocation(where)) return nullptr;
    return topmostAt(where);
}

KxControl* KxViewContainer::getViewAt(const CPoint& p) { return topmostAt(p); }

void KxViewContainer::hideInfos() {
    for (KxCtrlPos* p : children) {
        if (p->control->isViewContainer()) static_cast<KxViewContainer*>(p->control)->hideInfos();
        p->control->hideInfo();
    }
}

// ---- drawing ----

void KxViewContainer::drawChildren(CDrawContext* target, const CRect* updateRect) {
    for (KxCtrlPos* p : children) {
        KxControl* c = p->control;
        if (!c->isVisible()) continue;
        // A dirty child is drawn even when it lies outside the update rectangle.
        if (updateRect != nullptr && !c->checkUpdate(*updateRect) && !c->isDirty()) continue;
        CRect savedClip;
        const bool widen = p->x < 0;
        if (widen) {
            // A child hanging out on the left may draw there: widen the clip for it only.
            target->getClipRect(savedClip);
            CRect clip = savedClip;
            // The offset is negative here: -8 moves a clip edge at 100 to 92. The saved clip is
            // put back after the child, so the next one does not inherit the wider area.
            clip.left += static_cast<CCoord>(p->x);
            target->setClipRect(clip);
        }
        if (updateRect != nullptr) c->drawRect(target, *updateRect);
        else c->draw(target);
        if (widen) target->setClipRect(savedClip);
    }
}

void KxViewContainer::copyOffscreen(CDrawContext* context) {
    if (offscreen != nullptr && context != nullptr) offscreen->copyFrom(context, size, size.getTopLeft());
}

void KxViewContainer::draw(CDrawContext* context) {
    if (!isVisible() || context == nullptr) return;
    CDrawContext* target = offscreen != nullptr ? offscreen : context;
    if (!(drawFlags & kKxDrawNoBackground)) {
        // One background at most is drawn, in this order of preference. The bitmap flag without a
        // bitmap falls through to the colour or the resizable picture.
        if ((drawFlags & kKxDrawBitmap) && pBackground != nullptr) {
            pBackground->draw(target, size, CPoint(0, 0));
        } else if (drawFlags & kKxDrawBackColor) {
            target->setFillColor(backColor);
            target->fillRect(size);
        } else if (drawFlags & kKxDrawResizable) {
            resizableBackground.draw(size, target);
        }
        if (drawFlags & kKxDrawShadow) {
            CRect r = size;
            drawShadow(target, &r);
        }
    }
    drawChildren(target, nullptr);
    copyOffscreen(context);
    setDirty(false);
}

void KxViewContainer::drawRect(CDrawContext* context, const CRect& updateRect) {
    if (context == nullptr || !checkUpdate(updateRect) || !isVisible()) return;
    CDrawContext* target = offscreen != nullptr ? offscreen : context;
    if ((drawFlags & kKxDrawBitmap) && pBackground != nullptr) {
        CRect part = updateRect;
        part.bound(size);
        // The offset picks the piece of the bitmap that belongs under the updated part: with
        // size.left at 100 and part.left at 130, drawing starts 30 pixels into the bitmap.
        pBackground->draw(target, part, CPoint(part.left - size.left, part.top - size.top));
    } else if (drawFlags & kKxDrawBackColor) {
        CRect part = updateRect;
        // The part is grown by one pixel on each side, then bounded by size so that the fill stays
        // inside the container.
        part.inset(-1, -1);
        part.bound(size);
        target->setFillColor(backColor);
        target->fillRect(part);
    } else if (drawFlags & kKxDrawResizable) {
        resizableBackground.draw(size, target);
    }
    drawChildren(target, &updateRect);
    copyOffscreen(context);
    setDirty(false);
}

bool KxViewContainer::isDirty() const {
    if (CView::isDirty()) return true;
    for (KxCtrlPos* p : children)
        if (p->control->isDirty()) return true;
    return false;
}

void KxViewContainer::invalid() {
    if (!isVisible()) return;
    // Asks for the container's own flag only. The overridden isDirty also answers true for a dirty
    // child, which would turn a small change into a redraw of the whole area.
    if (CView::isDirty()) {
        invalidRect(size);
        setDirty(false);
        for (KxCtrlPos* p : children) p->control->setDirty(false);
        return;
    }
    CRect u;
    for (KxCtrlPos* p : children) {
        KxControl* c = p->control;
        if (!c->isVisible() || !c->isDirty()) continue;
        if (c->isViewContainer()) {
            // A nested container invalidates its own dirty parts, so it is kept out of the union.
            c->invalid();
            continue;
        }
        u.unite(c->getViewSize());
        c->setDirty(false);
    }
    if (!u.isEmpty()) invalidRect(u);
}

void KxViewContainer::setVisible(bool state) {
    KxControl::setVisible(state);
    // Hiding uncovers whatever lies beneath, which this container cannot draw, so the frame is
    // asked for a full redraw.
    if (!state && frame != nullptr) frame->redrawAll = true;
}

// ---- idle ----

void KxViewContainer::update(CDrawContext* context) {
    if (!isVisible()) return;
    updateInfo();
    // Walks by index and reads the size anew on each pass, so the loop stays within the list if a
    // child's update adds or removes controls.
    for (size_t i = 0; i < children.size(); ++i) children[i]->control->update(context);
    if (frame == nullptr) return;
    // While a button is held or hover tracking is off, hover stays as it was and updateCallback is
    // not run either.
    if (frame->getCurrentMouseButtons() != 0 || !frame->trackHover) return;
    CPoint where;
    KxControl* now = frame->getCurrentMouseLocation(where) ? topmostAt(where) : nullptr;
    // The old control hears of the exit before the new one hears of the entry. An unavailable
    // mouse position counts as no control, so the old one still gets its exit.
    if (now != hoverControl) {
        if (hoverControl != nullptr) {
            CPoint none(0, 0);
            hoverControl->onMouseExited(none, 0);
        }
        if (now != nullptr) {
            CPoint again;
            if (frame->getCurrentMouseLocation(again)) now->onMouseEntered(again, 0);
        }
        hoverControl = now;
    }
    if (updateCallback != nullptr) updateCallback(this, updateCallbackData);
}

// ---- mouse, wheel, keys, drag ----

CMouseEventResult KxViewContainer::onMouseDown(CPoint& where, const long& buttons, unsigned pointerIndex) {
    if (!isVisible()) return kMouseEventNotHandled;
    // There are two capture slots: pointer 0 uses the first and any higher index shares the
    // second.
    const unsigned pointer = pointerIndex < 2 ? pointerIndex : 1;
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        KxControl* c = (*it)->control;
        const bool capturing = c == mouseCapture[0] || c == mouseCapture[1];
        // A child already holding a pointer is passed over unless it supports multi-touch; a press
        // of the right button alone still reaches it.
        if (buttons != kRButton && capturing && !c->supportsMultiTouchMousing()) continue;
        // Children get a copy, so one that changes the point does not mislead the next.
        CPoint p = where;
        const CMouseEventResult r = c->onMouseDown(p, buttons, pointerIndex);
        if (r == kMouseDownEventHandledButDontNeedMovedOrUpEvents) return r;
        if (r == kMouseEventHandled) {
            mouseCapture[pointer] = c;
            break;
        }
    }
    if (mouseCapture[pointer] != nullptr) return kMouseEventHandled;
    const bool inside = size.pointInsideInclusive(where);
    // Reached only when no child holds this pointer, so a press taken by a child does not close
    // the container. The answer below asks for no further events, because the container is already
    // closed.
    if (modalMode == kModalCloseOnRelease || modalMode == kModalCloseAnywhere ||
        (modalMode == kModalCloseInside && inside) || (modalMode == kModalCloseOutside && !inside)) {
        looseFocus();
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    return kMouseEventNotHandled;
}

CMouseEventResult KxViewContainer::onMouseUp(CPoint& where, const long& buttons, unsigned pointerIndex) {
    // Swallows exactly one release, leaving captures and the modal state untouched.
    if (skipNextMouseUp) {
        skipNextMouseUp = false;
        return kMouseEventHandled;
    }
    const unsigned pointer = pointerIndex < 2 ? pointerIndex : 1;
    CMouseEventResult result = kMouseEventHandled;
    if (KxControl* c = mouseCapture[pointer]) {
        // The slot is freed before the child is called, so its handler already finds the capture
        // ended. Closing on release comes afterwards, once the child has had its event.
        mouseCapture[pointer] = nullptr;
        result = c->onMouseUp(where, buttons, pointerIndex);
    }
    if (modalMode == kModalCloseOnRelease) looseFocus();
    return result;
}

CMouseEventResult KxViewContainer::onMouseMoved(CPoint& where, const long& buttons, unsigned pointerIndex) {
    const unsigned pointer = pointerIndex < 2 ? pointerIndex : 1;
    if (!isVisible()) {
        // A container hidden in mid-drag cancels the captured child instead of leaving it waiting
        // for a release.
        if (KxControl* c = mouseCapture[pointer]) {
            mouseCapture[pointer] = nullptr;
            c->onMouseCancelled(pointerIndex);
        }
        return kMouseEventNotHandled;
    }
    // A captured child receives the moves even outside its area. Without a capture, the children
    // whose mouse area holds the point all get the move and their answers are ignored.
    if (KxControl* c = mouseCapture[pointer]) return c->onMouseMoved(where, buttons, pointerIndex);
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        KxControl* c = (*it)->control;
        if (c->getMouseableArea().pointInsideInclusive(where)) {
            CPoint p = where;
            c->onMouseMoved(p, buttons, pointerIndex);
        }
    }
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

void KxViewContainer::onMouseCancelled(unsigned pointerIndex) {
    const unsigned pointer = pointerIndex < 2 ? pointerIndex : 1;
    if (KxControl* c = mouseCapture[pointer]) {
        mouseCapture[pointer] = nullptr;
        c->onMouseCancelled(pointerIndex);
    }
}

CMouseEventResult KxViewContainer::onMouseEntered(CPoint& where, const long&) {
    return isVisible() && size.pointInsideInclusive(where) ? kMouseEventHandled : kMouseEventNotHandled;
}

CMouseEventResult KxViewContainer::onMouseExited(CPoint&, const long&) {
    return isVisible() ? kMouseEventHandled : kMouseEventNotHandled;
}

bool KxViewContainer::hitTest(const CPoint& where, const long buttons) {
    if (!mouseableArea.pointInsideInclusive(where) || !isVisible() || !getMouseEnabled()) return false;
    // With hitChildrenOnly set, the gaps between children do not count as hits, so a press there
    // can reach what lies behind.
    if (!hitChildrenOnly) return true;
    for (KxCtrlPos* p : children)
        if (p->control->hitTest(where, buttons)) return true;
    return false;
}

bool KxViewContainer::onWheel(const CPoint& where, const float& distance, const long& buttons) {
    if (!isVisible()) return false;
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        KxControl* c = (*it)->control;
        if (c->getViewSize().pointInsideInclusive(where) && c->onWheel(where, distance, buttons)) return true;
    }
    return false;
}

// dragControl is normally null at this point, so the move handler finds a change and sends the
// child its enter event.
void KxViewContainer::onDragEnter(CDragContainer* drag, const CPoint& where) { onDragMove(drag, where); }

void KxViewContainer::onDragMove(CDragContainer* drag, const CPoint& where) {
    KxControl* c = topmostAt(where);
    // On a change the old child gets its leave before the new one gets its enter; the plain move
    // is sent only while the child stays the same.
    if (c != dragControl) {
        if (dragControl != nullptr) dragControl->onDragLeave(drag, where);
        dragControl = c;
        if (c != nullptr) c->onDragEnter(drag, where);
    } else if (c != nullptr) {
        c->onDragMove(drag, where);
    }
}

void KxViewContainer::onDragLeave(CDragContainer* drag, const CPoint& where) {
    if (dragControl != nullptr) dragControl->onDragLeave(drag, where);
    dragControl = nullptr;
}

// The drop goes to the child last dragged over, without a new search at where. With none, the
// answer is false.
bool KxViewContainer::onDrop(CDragContainer* drag, const CPoint& where) {
    KxControl* c = dragControl;
    dragControl = nullptr;
    return c != nullptr && c->onDrop(drag, where);
}

// -1 means the key was not used. The first child that answers anything else ends the search and
// its answer is passed on.
long KxViewContainer::onKeyDown(VstKeyCode& key) {
    for (KxCtrlPos* p : children) {
        const long r = p->control->onKeyDown(key);
        if (r != -1) return r;
    }
    return -1;
}

long KxViewContainer::onKeyUp(VstKeyCode& key) {
    for (KxCtrlPos* p : children) {
        const long r = p->control->onKeyUp(key);
        if (r != -1) return r;
    }
    return -1;
}

// ---- modal display ----

void KxViewContainer::showModal(KxModalMode mode, CPoint* where, long id, CRect* area, bool flag) {
    if (frame == nullptr) return;
    if (where != nullptr) {
        // Keeps the right and bottom edges within the frame: a frame 800 wide, a container 300
        // wide and x at 600 give 500. The corrected point is written back to the caller.
        const CCoord x = std::min(where->x, frame->getWidth() - size.width());
        const CCoord y = std::min(where->y, frame->getHeight() - size.height());
        *where = CPoint(x, y);
        CRect r = size;
        r.moveTo(x, y);
        setViewSize(r);
    }
    modalMode = forcedModalMode != kModalNone ? forcedModalMode : mode;
    if (openFlag != nullptr) *openFlag = 1.0f;
    setVisible(true);
    frame->addView(this, true);
    // Runs once the container is visible and in the frame but before the base class call, so the
    // callback can still prepare the contents. The additional ID is set only when there is a
    // callback.
    if (openCallback != nullptr) {
        setAdditionalID(id);
        openCallback(this, openCallbackData);
    }
    KxControl::showModal(modalMode, where, id, area, flag);
}

bool KxViewContainer::looseFocusWanted(CPoint&) {
    looseFocus();
    return true;
}

bool KxViewContainer::hasActiveMousing() { return mouseCapture[0] != nullptr || mouseCapture[1] != nullptr; }

void KxViewContainer::sendMouseUpToActiveMousingControls() { mouseCapture[0] = mouseCapture[1] = nullptr; }

void KxViewContainer::looseFocus() {
    // The previous modal control is restored only if this container is the current one, so closing
    // it out of turn does not disturb another.
    if (frame != nullptr && frame->modalControl == this) {
        frame->modalControl = previousModal;
        previousModal = nullptr;
        frame->setDirty(true);
    }
    if (openFlag != nullptr) *openFlag = 0.0f;
    setVisible(false);
    if (frame != nullptr) {
        // The check allows a call on a container that was not added to the frame or has already
        // been taken out.
        if (frame->isChild(this)) frame->removeView(this, false);
        frame->redrawAll = true;
    }
    // Captures, hover and drag are forgotten so that the next showing does not send events to a
    // child from this one.
    mouseCapture[0] = mouseCapture[1] = nullptr;
    hoverControl = dragControl = nullptr;
}
