/*
 * Draws a picture button and has the frame open the manual when it is released inside its
 * rectangle. A press sets pressed, a release or a cancelled gesture clears it, and each marks the
 * view dirty so that draw picks the matching half of the bitmap.
 */
#include "KxLocalLink.h"

#include "CBitmap.h"
#include "KxFrame.h"
#include "KxLIB.h"
#include "CFrame.h"

namespace {

std::string manualLocation(bool folderOnly) {
    std::string location = "file:///Applications/Quintavelle/";
    const char* application = KxLIB::getApplicationName();
    location += application != nullptr ? application : "";
    location += "/Manual/";
    if (!folderOnly) location += "Manual.html";
    // Returns an empty string rather than a shortened location, which would point somewhere else.
    return location.size() <= KxLocalLink::kMaxPath ? location : std::string();
}

} // namespace

KxLocalLink::KxLocalLink(CRect size, CControlListener* listener, int tag, KxFrame* frame, const char* name,
                         bool folderOnly)
    : KxControl(size, listener, tag, frame),
      path(name != nullptr && name[0] != 0 ? std::string(name) : manualLocation(folderOnly)) {}

void KxLocalLink::draw(CDrawContext* context) {
    setDirty(false);
    if (context == nullptr || !isVisible()) return;
    CBitmap* shown = hovered ? mouseOverBitmap : pBackground;
    // The pressed picture starts one view height down, so each half of the strip must be as high
    // as the view.
    if (shown != nullptr) shown->draw(context, size, CPoint(0, pressed ? size.height() : 0));
}

CMouseEventResult KxLocalLink::onMouseDown(CPoint& where, const long&, unsigned) {
    if (!size.pointInsideInclusive(where) || !getMouseEnabled()) return kMouseEventNotHandled;
    pressed = true;
    setDirty(true);
    return kMouseEventHandled;
}

CMouseEventResult KxLocalLink::onMouseUp(CPoint& where, const long&, unsigned) {
    // Cleared before the hit test, so a release outside also brings back the normal picture but
    // opens nothing.
    pressed = false;
    setDirty(true);
    if (!isVisible() || !size.pointInsideInclusive(where)) return kMouseEventNotHandled;
    if (CFrame* frame = getFrame()) frame->openManual(KxLIB::getApplicationName());
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

CMouseEventResult KxLocalLink::onMouseMoved(CPoint&, const long&, unsigned) { return kMouseEventHandled; }

void KxLocalLink::onMouseCancelled(unsigned) {
    pressed = false;
    setDirty(true);
}
