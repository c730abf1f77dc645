/*
 * Draws child controls into an offscreen image and shows that image in their place. Children are
 * drawn when added and once more at the first draw; after that both draw methods only copy.
 * Presses are shifted into the image's coordinates and offered to the children in turn.
 */
#include "KxOffScreenContainer.h"

#include "COffscreenContext.h"
#include "KxFrame.h"

#include <algorithm>

KxOffScreenContainer::KxOffScreenContainer(CRect r, CControlListener* l, int t, KxFrame* f) : KxControl(r, l, t, f) {
    offscreen = new COffscreenContext(f, static_cast<long>(r.width()), static_cast<long>(r.height()), kBlackCColor,
                                      false);
}

KxOffScreenContainer::~KxOffScreenContainer() {
    for (KxControl* c : children) delete c;
    children.clear();
    delete offscreen;
}

void KxOffScreenContainer::addControls(KxControl* child) {
    if (child == nullptr) return;
    // The container deletes its children: the frame, which deletes the
    // controls still registered with it, must not meet them again.
    if (frame != nullptr) {
        auto at = std::find(frame->controls.begin(), frame->controls.end(), child);
        if (at != frame->controls.end()) frame->controls.erase(at);
    }
    children.push_back(child);
    // The child's rectangle must already be in the container's coordinates, since it is used here.
    child->draw(offscreen);
}

void KxOffScreenContainer::copyToScreen(CDrawContext* context) {
    if (context != nullptr) offscreen->copyFrom(context, size, CPoint(0, 0), false, -1);
    setDirty(false);
}

void KxOffScreenContainer::draw(CDrawContext* context) {
    if (!drawn) {
        drawn = true;
        for (KxControl* c : children) c->draw(offscreen);
    }
    copyToScreen(context);
}

void KxOffScreenContainer::drawRect(CDrawContext* context, const CRect&) { copyToScreen(context); }

// With the container at (100, 50), a press at (130, 60) reaches the children as (30, 10).
CMouseEventResult KxOffScreenContainer::onMouseDown(CPoint& where, const long& buttons, unsigned pointerIndex) {
    where.offset(-size.left, -size.top);
    // Children are asked in the order they were added, so the earlier of two overlapping ones
    // answers first.
    for (KxControl* c : children) {
        const CMouseEventResult result = c->onMouseDown(where, buttons, pointerIndex);
        if (result == kMouseEventHandled || result == kMouseDownEventHandledButDontNeedMovedOrUpEvents) return result;
    }
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

void KxOffScreenContainer::update(CDrawContext* context) {
    for (KxControl* c : children) c->update(context);
    updateInfo();
}
