/*
 * Swaps two bitmaps as the pointer enters and leaves, and hands a stored address to the frame on a
 * press. The handlers change only the hovered flag and the dirty mark; draw picks the bitmap from
 * that flag.
 */
#include "KxWebLink.h"

#include "CBitmap.h"
#include "KxFrame.h"
#include "CFrame.h"

KxWebLink::KxWebLink(CRect size, CControlListener* listener, int tag, KxFrame* frame, const char* address)
    : KxControl(size, listener, tag, frame),
      url(address != nullptr && address[0] != 0 ? address : kDefaultAddress) {}

void KxWebLink::setType(eWeblinkType type) {
    if (type == kWeblinkDefaultAddress) url = kDefaultAddress;
}

void KxWebLink::setMOver() {
    hovered = true;
    if (mouseOverBitmap != nullptr) setDirty(true);
}

void KxWebLink::draw(CDrawContext* context) {
    // Cleared ahead of the early return, so a hidden link does not stay dirty.
    setDirty(false);
    if (context == nullptr || !isVisible()) return;
    CBitmap* shown = hovered ? mouseOverBitmap : pBackground;
    if (shown != nullptr) shown->draw(context, size, CPoint(0, 0));
}

CMouseEventResult KxWebLink::onMouseDown(CPoint& where, const long&, unsigned) {
    if (!isVisible() || !size.pointInsideInclusive(where)) return kMouseEventNotHandled;
    // The system opens the page; the frame takes web pages (https) only.
    if (CFrame* frame = getFrame()) frame->openWeblink(url.c_str());
    // The press is the whole click, so the result asks for no moves or release after it.
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

CMouseEventResult KxWebLink::onMouseEntered(CPoint&, const long&) {
    hovered = true;
    if (mouseOverBitmap != nullptr) setDirty(true);
    return kMouseEventHandled;
}

CMouseEventResult KxWebLink::onMouseExited(CPoint&, const long&) {
    hovered = false;
    if (mouseOverBitmap != nullptr) setDirty(true);
    return kMouseEventHandled;
}
