/*
 * Moves a group of controls from stored base positions, so repeated moves do not add up rounding
 * errors. The offset passed to checkUpdate is multiplied by the scales from setOffset, and
 * controls are repositioned only when it differs from the last one. Entries hold plain pointers,
 * so the controls must outlive their use here.
 */
#include "KxControlMover.h"

#include "KxControl.h"
#include "KxFrame.h"

namespace {

void markDirty(KxControl* c, std::int32_t mark) {
    if (mark == 1 && c->frame != nullptr) c->frame->setDirty(true);
}

} // namespace

void KxControlMover::addControl(KxControl* c) {
    if (c == nullptr) return;
    int x = static_cast<int>(c->getViewSize().left), y = static_cast<int>(c->getViewSize().top);
    // Replaces the absolute corner only when the control sits in a view container.
    c->getVCRelatedPosition(x, y);
    entries.push_back(Entry{c, x, y, true});
    if (visibility == 0.0f) c->setVisible(false);
}

void KxControlMover::setOffset(int x, int y) {
    scaleX = static_cast<float>(x);
    scaleY = static_cast<float>(y);
}

void KxControlMover::checkUpdate(float x, float y, float vis) {
    if (x != lastX || y != lastY) {
        lastX = x;
        lastY = y;
        for (Entry& e : entries) {
            const CRect old = e.control->getViewSize();
            // The scaled offset is truncated before it is added: scale 100 and x 0.257 move by 25
            // pixels.
            const std::int32_t left = static_cast<std::int32_t>(e.baseX) + static_cast<std::int32_t>(scaleX * x);
            const std::int32_t top = static_cast<std::int32_t>(e.baseY) + static_cast<std::int32_t>(scaleY * y);
            e.control->setViewAndMouseSizeVCAware(CRect(left, top, left + old.width(), top + old.height()));
            markDirty(e.control, markFrameDirty);
        }
    }
    if (vis < 0.0f) return;
    visibility = vis;
    for (Entry& e : entries) {
        if (vis > 0.0f && !e.control->isVisible()) {
            e.control->setVisible(true);
        } else if (vis == 0.0f && e.control->isVisible()) {
            e.control->setVisible(false);
            markDirty(e.control, markFrameDirty);
        }
    }
}

void KxControlMover::checkUpdateVisiblityOnly(float vis) {
    visibility = vis;
    for (Entry& e : entries) {
        if (vis > 0.0f) {
            if (!e.control->isVisible()) e.control->setVisible(true);
        } else if (e.control->isVisible()) {
            e.control->setVisible(false);
            markDirty(e.control, markFrameDirty);
        }
    }
}

// Shifting the remembered offset makes checkUpdate see a change; it then stores the original
// values again.
void KxControlMover::forceUpdate() {
    const float x = lastX, y = lastY;
    lastX += 1.0f;
    lastY += 1.0f;
    checkUpdate(x, y, visibility);
}
