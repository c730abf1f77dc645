/*
 * Gives widgets their shared behaviour: registration with an editor frame, visibility, mouse
 * answers, delayed info controls, modal display, placement, undo steps and a drop shadow. The
 * constructor enters the control in the frame's list and the destructor takes it out again, so the
 * frame must outlive its controls. Enter and exit events only set deadlines on the frame's clock;
 * update compares them with the clock and shows or hides the info controls. Visibility has two
 * halves, the control's own flag and its bit in the key mask, and both must hold before a press or
 * a hit test is accepted.
 */
#include "KxControl.h"

#include "CBitmap.h"
#include "KxFrame.h"
#include "KxPluginBase.h"
#include "KxSystemInfo.h"
#include "KxUndoManager.h"
#include "KxViewContainer.h"

#include <algorithm>
#include <cstring>

// Centres on one axis and steps away by gap on the other. With an anchor of x 100 to 200 and y 50
// to 90, a 40 by 20 size, gap 5 and side 1, left is 205 and top is 50 + 20 - 10 = 60, giving (205,
// 60, 245, 80).
CRect calcPosition(int side, const CRect& anchor, const CRect& size, int gap) {
    const long w = static_cast<long>(size.width());
    const long h = static_cast<long>(size.height());
    const long aL = static_cast<long>(anchor.left), aT = static_cast<long>(anchor.top);
    const long aR = static_cast<long>(anchor.right), aB = static_cast<long>(anchor.bottom);
    long left = 0, top = 0;
    switch (side) {
    case 0:
    case 1:
        left = side == 0 ? aL - gap - w : aR + gap;
        top = aT + (aB - aT) / 2 - h / 2;
        break;
    case 2:
    case 3:
        left = aL + (aR - aL) / 2 - w / 2;
        top = side == 2 ? aT - gap - h : aB + gap;
        break;
    default:
        return CRect(0, 0, w, h);
    }
    // Clamping comes before right and bottom are derived, so a rectangle pushed back to 0 keeps
    // its full width and height.
    if (left < 0) left = 0;
    if (top < 0) top = 0;
    return CRect(left, top, left + w, top + h);
}

KxControl::KxControl(const CRect& r, CControlListener* l, long t, KxFrame* f, CBitmap* background)
    : CControl(r, l, t, background), frame(f), backColor(kBlueCColor), fontColor(kWhiteCColor) {
    // Without a frame the control keeps white text and a null font; with one it shares the frame's
    // font object and starts with black text.
    if (frame != nullptr) {
        frame->controls.push_back(this);
        font = frame->font;
        fontSize = frame->fontSize;
        fontColor = kBlackCColor;
    }
    setParentFrame(frame);
}

KxControl::~KxControl() {
    // A control deleted on its own leaves every place that refers to it, so
    // that neither its container nor the frame deletes or routes to it again.
    CView* parent = getParentView();
    // The container is told first, while the parent link can still be read.
    if (parent != nullptr && parent->isTypeOf("KxVC")) static_cast<KxViewContainer*>(parent)->forgetChild(this);
    if (frame != nullptr) {
        // The modal slot goes back to the control that held it before, so the frame is not left
        // pointing at a deleted one.
        if (frame->modalControl == this) frame->modalControl = previousModal;
        if (frame->insertBefore == this) frame->insertBefore = nullptr;
        // The false argument removes the view without releasing a reference, which must not happen
        // while the object is already being destroyed.
        if (parent == frame) frame->removeView(this, false);
        auto at = std::find(frame->controls.begin(), frame->controls.end(), this);
        if (at != frame->controls.end()) frame->controls.erase(at);
    }
}

bool KxControl::isTypeOf(const char* type) const {
    return (type != nullptr && std::strcmp(type, "KxControl") == 0) || CControl::isTypeOf(type);
}

bool KxControl::isVisible() const { return visible && keyBitSet(); }

// Key 37 is bit 5 of word 1. Negative keys are never shown, and the word index stops at 3 so that
// the read stays inside the four words.
bool KxControl::keyBitSet() const {
    if (visibleKeyMask == nullptr) return true;
    if (visibleKey < 0) return false;
    const int word = std::min(visibleKey / 32, 3);
    // A relaxed load is enough because only this one word is read and no other data depends on its
    // order.
    const std::uint32_t bits =
        std::atomic_ref<std::uint32_t>(visibleKeyMask[word]).load(std::memory_order_relaxed);
    return (bits >> (visibleKey % 32)) & 1u;
}

// Stores only the control's own flag; the key bit still decides whether isVisible answers true.
// Since isDirty is false for a hidden control, code that hides one has to request the repaint of
// its area separately, as hideInfo does.
void KxControl::setVisible(bool state) {
    visible = state;
    setDirty(true);
}

bool KxControl::isDirty() const { return isVisible() && CControl::isDirty(); }

bool KxControl::hitTest(const CPoint& where, const long) {
    return mouseableArea.pointInsideInclusive(where) && isVisible() && getMouseEnabled();
}

// Tests the view rectangle, while hitTest uses the mouseable area, so a press in the margin around
// the view is answered as not handled.
CMouseEventResult KxControl::onMouseDown(CPoint& where, const long&, unsigned) {
    if (!isVisible() || !getMouseEnabled() || !size.pointInsideInclusive(where)) return kMouseEventNotHandled;
    return kMouseEventHandled;
}

CMouseEventResult KxControl::onMouseUp(CPoint&, const long&, unsigned) { return kMouseEventNotImplemented; }

CMouseEventResult KxControl::onMouseMoved(CPoint&, const long&, unsigned) { return kMouseEventNotImplemented; }

// Entering arms the show deadline and cancels a pending hide. With the clock at 1000 and a delay
// of 500, the info controls appear at the first update whose clock is above 1500.
CMouseEventResult KxControl::onMouseEntered(CPoint&, const long&) {
    if (frame != nullptr) {
        infoShowTime = frame->clock + frame->infoEnterDelay;
        infoHideTime = -1;
    }
    return kMouseEventHandled;
}

// Cancelling the show deadline here means that a pointer which only passes over the control never
// brings up its info controls.
CMouseEventResult KxControl::onMouseExited(CPoint&, const long&) {
    if (frame != nullptr) {
        infoHideTime = frame->clock + frame->infoExitDelay;
        infoShowTime = -1;
    }
    return kMouseEventHandled;
}

// Acts only for the control that is modal now. The whole frame is marked dirty because the area
// the control covered has to be painted again.
void KxControl::looseFocus() {
    if (frame == nullptr || frame->modalControl != this) return;
    frame->modalControl = previousModal;
    previousModal = nullptr;
    frame->setDirty(true);
}

bool KxControl::dropRequest(void**, int, int, CPoint&, bool) { return false; }

void KxControl::showModal(KxModalMode mode, CPoint*, long, CRect*, bool) {
    if (frame == nullptr) return;
    // A control shown again while already modal must not record itself, or looseFocus would hand
    // the modal slot back to the same control. The two pass-outside modes take the slot without
    // remembering its holder.
    if (frame->modalControl != nullptr && frame->modalControl != this && mode != kModalPassOutside &&
        mode != kModalPassOutside2)
        previousModal = frame->modalControl;
    frame->modalControl = this;
    frame->hideInfos();
    // Must be read before removeView, which would make the answer false. A direct child of the
    // frame is taken out and added again so that it ends up last, above its siblings; a control
    // nested elsewhere is not added to the frame.
    const bool wasView = frame->isChild(this);
    frame->removeView(this, false);
    if (wasView) {
        if (mode == kModalAll || mode == kModalCloseOutside || mode == kModalCloseInside)
            frame->CViewContainer::addView(this, true);
        else
            frame->addView(this, true);
    }
    CRect r = size;
    // The shadow is drawn beyond the right and bottom edges, so the repainted area has to grow by
    // its width.
    if (drawFlags & kKxDrawShadow) {
        r.right += shadowWidth;
        r.bottom += shadowWidth;
    }
    frame->invalidRect(r);
    setDirty(true);
}

// Prefers the left side with a gap of 10 and falls back to the right. For an anchor from x 30 to
// 60 and a width of 50, 30 - 60 is negative, so left becomes 70.
void KxControl::autoPlacement(const CRect& anchor) {
    if (!autoPlace) return;
    const long w = static_cast<long>(size.width()), h = static_cast<long>(size.height());
    const long aL = static_cast<long>(anchor.left), aT = static_cast<long>(anchor.top);
    const long aR = static_cast<long>(anchor.right), aB = static_cast<long>(anchor.bottom);
    const long cy = aT + (aB - aT) / 2;
    long left;
    if (aL - (w + 10) > 0) left = aL - (w + 10);
    else left = aR < -10 ? 0 : aR + 10;
    const long top = std::max(cy - h / 2, 0L);
    setViewSize(CRect(left, top, left + w, top + h));
}

void KxControl::update(CDrawContext*) { updateInfo(); }

// Margins are distances outwards: with mouseMargin {2, 0, 4, 0}, a view from x 10 to 50 is
// mouseable from 8 to 54. Any mouseable area set earlier is replaced.
void KxControl::setViewSize(CRect rect) {
    CControl::setViewSize(rect, true);
    CRect area = rect;
    area.left -= mouseMargin[0];
    area.top -= mouseMargin[1];
    area.right += mouseMargin[2];
    area.bottom += mouseMargin[3];
    setMouseableArea(area);
}

// setViewSize runs last and sets the mouseable area again, so mouseMargin still applies to the
// result.
void KxControl::setViewAndMouseSize(CRect rect) {
    setMouseableArea(rect);
    setViewSize(rect);
}

void KxControl::setViewAndMouseSizeVCAware(CRect rect) {
    CView* parent = getParentView();
    // In a container only the corner of rect is used; readjustControl receives no width or height.
    if (parent != nullptr && parent->isTypeOf("KxVC")) {
        static_cast<KxViewContainer*>(parent)->readjustControl(this, static_cast<long>(rect.left),
                                                                static_cast<long>(rect.top));
        return;
    }
    // Both rectangles are saved first because setViewSize overwrites the mouseable area, and the
    // old distances between them are needed below.
    const CRect oldArea = mouseableArea;
    const CRect oldView = size;
    CRect* placement = getPlacementRect();
    // An image moves its placement rectangle in place through the pointer and leaves its view size
    // alone.
    if (controlType == kKxImage && placement != nullptr) {
        placement->offset(rect.left - placement->left, rect.top - placement->top);
    } else {
        setViewSize(rect);
    }
    // Each edge keeps its own distance from the view. If a view from 10 to 50 had an area from 8
    // to 54, moving it to 100 to 140 gives an area from 98 to 144.
    const CRect d(oldArea.left - oldView.left, oldArea.top - oldView.top, oldArea.right - oldView.right,
                  oldArea.bottom - oldView.bottom);
    if (d.left == 0 && d.top == 0 && d.right == 0 && d.bottom == 0)
        setMouseableArea(rect);
    else
        setMouseableArea(CRect(rect.left + d.left, rect.top + d.top, rect.right + d.right, rect.bottom + d.bottom));
}

// The pointer is stored without ownership, so info must stay alive as long as this control can
// show it. It is hidden at once and waits for showInfo.
void KxControl::setMouseOverControl(KxControl* info) {
    if (info == nullptr) return;
    mouseOverControls.push_back(info);
    info->setVisible(false);
}

void KxControl::setMouseControl(KxControl* info) {
    if (info == nullptr) return;
    mouseControls.push_back(info);
    info->setVisible(false);
}

// Enter and exit each clear the other's deadline, so at most one is pending, and -1 means none.
// Once shown, the info controls stay until an exit sets a hide deadline.
void KxControl::updateInfo() {
    if (frame == nullptr) return;
    const std::int64_t now = frame->clock;
    if (!isVisible()) {
        if (infoShown) hideInfo();
        return;
    }
    if (infoShown) {
        if (infoHideTime != -1 && now > infoHideTime) hideInfo();
        if (infoShown) return;
    }
    if (infoShowTime != -1 && now > infoShowTime) showInfo();
}

void KxControl::showInfo() {
    for (KxControl* c : mouseOverControls) {
        // Only the key bit is tested, since isVisible would also ask for the flag that is about to
        // be set.
        if (!c->keyBitSet()) continue;
        c->setVisible(true);
        c->invalidRect(c->getViewSize());
    }
    for (KxControl* c : mouseControls) {
        if (c->isVisible()) continue;
        // Placement comes before invalidRect, so the repainted area is the new position and not
        // the old one.
        c->autoPlacement(size);
        c->setVisible(true);
        c->invalidRect(c->getViewSize());
    }
    infoShowTime = -1;
    infoHideTime = -1;
    infoShown = true;
}

// Each area is invalidated while its control still counts as visible, then the control is hidden.
void KxControl::hideInfo() {
    for (KxControl* c : mouseControls)
        if (c->isVisible()) {
            c->invalidRect(c->getViewSize());
            c->setVisible(false);
        }
    for (KxControl* c : mouseOverControls)
        if (c->isVisible()) {
            c->invalidRect(c->getViewSize());
            c->setVisible(false);
        }
    infoShown = false;
}

KxUndoManager* KxControl::undoManager() const {
    if (frame == nullptr || frame->effect == nullptr) return nullptr;
    KxSystemInfo* info = frame->effect->getSysInfo();
    return info != nullptr ? info->undoManager : nullptr;
}

// Call it before the value changes, so that the step holds the old state. In parameter mode the
// tag names the parameter.
void KxControl::KxBeginEdit() {
    if (undoMode == undoNone) return;
    KxUndoManager* undo = undoManager();
    if (undo == nullptr) return;
    if (undoMode == undoWholeState) undo->createUndo();
    else if (undoMode == undoParameter) undo->createUndo(static_cast<long>(tag));
}

// Here undoMode serves only as the off switch; the object decides the scope, and null falls back
// to the step without an argument.
void KxControl::KxBeginEditChunkClass(KxChunkableClass* object) {
    if (undoMode == undoNone) return;
    KxUndoManager* undo = undoManager();
    if (undo == nullptr) return;
    if (object != nullptr) undo->createUndo(object);
    else undo->createUndo();
}

// Leaves x and y untouched when it returns false. KxControlMover::addControl relies on this,
// passing absolute coordinates in as defaults.
bool KxControl::getVCRelatedPosition(int& x, int& y) {
    CView* parent = getParentView();
    if (parent == nullptr || !parent->isTypeOf("KxVC")) return false;
    static_cast<KxViewContainer*>(parent)->getRelativeCtrlPos(this, x, y);
    return true;
}

void KxControl::fixPosition() {
    CRect r = size;
    const CRect before = size;
    if (r.left < 0) r.offset(-r.left, 0);
    if (r.top < 0) r.offset(0, -r.top);
    if (CFrame* f = getFrame()) {
        const CCoord w = f->getWidth(), h = f->getHeight();
        // In a frame 400 wide, a control from x 380 to 430 is shifted by -30 and ends at 350 to
        // 400.
        if (w < before.right) r.offset(-(before.right - w), 0);
        if (h < before.bottom) r.offset(0, -(before.bottom - h));
    }
    if (!(r == size)) setViewSize(r);
}

// Here a is the vertical amount and b the horizontal one. Modes take the full amount, half of it,
// or for mode 3 a taller view; mode 7 takes the fraction f, so a = 50 with f = 0.25 moves 12
// pixels after truncation. Unknown modes change nothing.
void KxControl::adjustAlignment(int mode, int a, int b, float f) {
    CRect r = size;
    switch (mode) {
    case 1: r.offset(0, a); break;
    case 2: r.offset(0, a / 2); break;
    case 3: r.bottom += a; break;
    case 4:
    case 6: r.offset(b, 0); break;
    case 5: r.offset(b / 2, 0); break;
    case 7:
        r.offset(0, static_cast<int>(static_cast<float>(a) * f));
        if (r.top < 0) r.offset(0, -r.top);
        break;
    default: return;
    }
    setViewAndMouseSize(r);
}

bool KxControl::checkForOverlapAndFail(const CRect& r) {
    if (r.left < 0 || r.top < 0) return true;
    return frame != nullptr && r.right > frame->getWidth();
}

void KxControl::setRectDirty(CRect r, bool) { invalidRect(r); }

void KxControl::drawShadow(CDrawContext* context, CRect* r) {
    if (context == nullptr || r == nullptr || shadowWidth < 1) return;
    CBitmap* dot = frame != nullptr ? frame->shadowBitmap : nullptr;
    CBitmap* temporary = nullptr;
    if (dot == nullptr) {
        // Without a frame there is nothing to make the temporary dot with.
        if (frame == nullptr) return;
        // The shadow's colour: opaque black.
        temporary = new CBitmap(*frame, 1, 1);
        if (unsigned char* px = temporary->allocatePixels()) {
            px[0] = 255; // A, R, G, B
            px[1] = px[2] = px[3] = 0;
            temporary->setBitsDirty();
        }
        dot = temporary;
    }
    const long L = static_cast<long>(r->left), T = static_cast<long>(r->top);
    const long R = static_cast<long>(r->right), B = static_cast<long>(r->bottom);
    // With the defaults the five rings get 128, 108, 88, 68 and 48. The mask wraps values outside
    // 0 to 255, so shadowWidth and shadowAlphaStep must be chosen together: an eighth ring would
    // be -12 and come out as 244.
    auto alphaOf = [&](int i) { return static_cast<unsigned char>((shadowAlpha + i * shadowAlphaStep) & 0xFF); };
    auto cell = [&](long x, long y, unsigned char a) { dot->drawAlphaBlend(context, CRect(x, y, x + 1, y + 1), CPoint(0, 0), a); };
    // Ring i is a column at R + i and a row at B + i, each starting i + 1 pixels in. The column
    // includes the corner and the row stops one pixel short of it, so no pixel is blended twice.
    if (B > T)
        for (int i = 0; i < shadowWidth; ++i)
            for (long y = T + i + 1; y <= B + i; ++y) cell(R + i, y, alphaOf(i));
    if (L < R - 1)
        for (int i = 0; i < shadowWidth; ++i)
            for (long x = L + i + 1; x <= R + i - 1; ++x) cell(x, B + i, alphaOf(i));
    if (temporary != nullptr) temporary->forget();
}
