#include "KxAudioZoomView.h"

#include "CBitmap.h"
#include "CDragContainer.h"
#include "COffscreenContext.h"
#include "KxFrame.h"
#include "KxSliceViewSupport.h"

#include <algorithm>
#include <cmath>

namespace {
// The shortest window the handles and the wheel leave.
constexpr int64_t kMinWindow = 2000;
}

KxAudioZoomView::KxAudioZoomView(CRect size, CControlListener* listener, int tag, KxFrame* frame,
                                 KxSliceSampler* sampler)
    : KxControl(size, listener, tag, frame),
      drawer(CColor{32, 53, 64, 255}, CColor{0, 0, 0, 255}, CColor{135, 147, 153, 255}),
      sampler(sampler)
{
}

KxAudioZoomView::~KxAudioZoomView() = default;

int64_t KxAudioZoomView::positionAt(CCoord x, uint64_t frames) const
{
    const long w = innerWidth();
    if (w <= 0)
        return 0;
    const int64_t dx = static_cast<int64_t>(x) - static_cast<int64_t>(size.left + 12);
    return dx * static_cast<int64_t>(frames) / w;
}

void KxAudioZoomView::tellListener()
{
    if (listener != nullptr)
        listener->valueChanged(this);
}

void KxAudioZoomView::preDraw()
{
    if (sampler == nullptr)
        return;
    const int slot = kxslice::currentSlot(*sampler);
    if (!sampler->slotLoaded[slot].load())
        return;
    const uint64_t frames = kxslice::readableFrames(*sampler, slot);
    KxSliceAudioData* audio = kxslice::audioOf(*sampler, slot);
    const long w = innerWidth();
    if (w <= 0)
        return;
    const uint64_t start = std::min(sampler->slotStart[slot], frames);
    const uint64_t end = std::min(sampler->slotEnd[slot], frames);
    const auto toX = [&](uint64_t pos, long width) {
        return frames == 0 ? 0L : static_cast<long>(pos * static_cast<uint64_t>(width) / frames);
    };
    drawer.preDraw(CRect(size.left + 12, size.top + 8, size.right - 12, size.bottom),
                   audio != nullptr ? audio->left : nullptr, static_cast<unsigned long>(frames), frame,
                   windowBitmap, static_cast<int>(toX(start, w)), static_cast<int>(toX(end, w)), overlayBitmap);
    COffscreenContext* off = drawer.offscreen;
    if (off == nullptr || frames == 0)
        return;
    if (markerBitmap != nullptr) {
        const uint64_t count = std::min<uint64_t>(sampler->markerCount[slot], KxSliceSampler::kMarkers);
        const long bw = static_cast<long>(markerBitmap->getWidth());
        const long bh = static_cast<long>(markerBitmap->getHeight());
        for (uint64_t j = 0; j < count; ++j) {
            const uint64_t m = sampler->markers[slot][j];
            if (m > frames)
                continue;
            const long x = toX(m, w - 1);
            markerBitmap->draw(off, CRect(x - 1, 0, x - 1 + bw, bh));
        }
    }
    if (startHandleBitmap != nullptr) {
        const long x = toX(start, w);
        startHandleBitmap->draw(off, CRect(x - 1, 0, x + 4, 23));
    }
    if (endHandleBitmap != nullptr) {
        const long x = toX(end, w);
        endHandleBitmap->draw(off, CRect(x - 4, 0, x + 1, 23));
    }
}

void KxAudioZoomView::draw(CDrawContext* context)
{
    if (sampler == nullptr || !isVisible())
        return;
    const int slot = kxslice::currentSlot(*sampler);
    if (kxslice::audioOf(*sampler, slot) == nullptr || !sampler->slotLoaded[slot].load() ||
        startHandleBitmap == nullptr || drawer.offscreen == nullptr)
        return;
    drawer.offscreen->copyFrom(context, CRect(size.left + 12, size.top + 8, size.right - 12, size.bottom));
    setDirty(false);
}

void KxAudioZoomView::update(CDrawContext* context)
{
    if (sampler != nullptr) {
        const uint64_t change = sampler->changeCounter.load();
        if (change != lastChange) {
            lastChange = change;
            preDraw();
            setDirty(true);
        }
    }
    updateInfo();
    (void)context;
}

CMouseEventResult KxAudioZoomView::onMouseDown(CPoint& where, const long& buttons, unsigned pointerIndex)
{
    if (!size.pointInside(where) || !getMouseEnabled() || sampler == nullptr)
        return kMouseEventNotHandled;
    const int slot = kxslice::currentSlot(*sampler);
    const uint64_t frames = kxslice::readableFrames(*sampler, slot);
    if (frames == 0)
        return kMouseEventNotHandled;
    kxslice::keepWindowInside(*sampler, slot, frames);
    const int64_t p = positionAt(where.x, frames);
    const int64_t start = static_cast<int64_t>(sampler->slotStart[slot]);
    const int64_t end = static_cast<int64_t>(sampler->slotEnd[slot]);
    const int64_t third = (end - start) / 3;
    if (p < start + third || p > end - third) {
        mouseMode = p < start + third ? 1 : 2;
        onMouseMoved(where, buttons, pointerIndex);
    } else {
        mouseMode = 3;
        grabOffset = static_cast<uint32_t>(p - start);
        grabLength = static_cast<uint64_t>(end - start);
    }
    return kMouseEventHandled;
}

CMouseEventResult KxAudioZoomView::onMouseMoved(CPoint& where, const long& buttons, unsigned pointerIndex)
{
    (void)buttons;
    (void)pointerIndex;
    setDirty(true);
    if (sampler == nullptr)
        return kMouseEventHandled;
    const int slot = kxslice::currentSlot(*sampler);
    const uint64_t frames = kxslice::readableFrames(*sampler, slot);
    if (mouseMode != 0 && frames > 0) {
        kxslice::keepWindowInside(*sampler, slot, frames);
        const int64_t p = std::max<int64_t>(positionAt(where.x, frames), 0);
        const int64_t len = static_cast<int64_t>(frames);
        int64_t start = static_cast<int64_t>(sampler->slotStart[slot]);
        int64_t end = static_cast<int64_t>(sampler->slotEnd[slot]);
        bool changed = false;
        if (mouseMode == 1 && p < end - kMinWindow) {
            start = p;
            changed = true;
        } else if (mouseMode == 2 && p > start + kMinWindow) {
            end = std::min(p, len);
            changed = true;
        } else if (mouseMode == 3 && p >= 1 && p < len) {
            start = std::max<int64_t>(p - grabOffset, 0);
            end = std::min(start + static_cast<int64_t>(grabLength), len);
            changed = end > start;
        }
        if (changed) {
            sampler->slotStart[slot] = static_cast<uint64_t>(start);
            sampler->slotEnd[slot] = static_cast<uint64_t>(end);
            preDraw();
        }
    }
    tellListener();
    return kMouseEventHandled;
}

CMouseEventResult KxAudioZoomView::onMouseUp(CPoint& where, const long& buttons, unsigned pointerIndex)
{
    (void)where;
    (void)buttons;
    (void)pointerIndex;
    mouseMode = 0;
    setDirty(true);
    return kMouseEventNotHandled;
}

void KxAudioZoomView::onMouseCancelled(unsigned pointerIndex)
{
    (void)pointerIndex;
    mouseMode = 0;
    setDirty(true);
}

bool KxAudioZoomView::onWheel(const CPoint& where, const float& distance, const long& buttons)
{
    (void)buttons;
    if (!size.pointInside(where) || !getMouseEnabled() || sampler == nullptr || innerWidth() <= 0)
        return false;
    const int slot = kxslice::currentSlot(*sampler);
    const uint64_t frames = kxslice::readableFrames(*sampler, slot);
    if (frames == 0 || !std::isfinite(distance))
        return false;
    kxslice::keepWindowInside(*sampler, slot, frames);
    const int64_t len = static_cast<int64_t>(frames);
    const double moved = static_cast<double>(len) * 4.0 * static_cast<double>(distance) / innerWidth();
    const int64_t shift = static_cast<int64_t>(std::clamp(moved, -static_cast<double>(len), static_cast<double>(len)));
    int64_t start = static_cast<int64_t>(sampler->slotStart[slot]) + shift;
    int64_t end = std::max(std::min(static_cast<int64_t>(sampler->slotEnd[slot]) + shift, len), start + kMinWindow);
    if (start < kMinWindow)
        start = end - kMinWindow;
    // The window stays inside the file: at either end it stops with its length
    // (at least the shortest window the file allows) kept.
    const int64_t shortest = std::min(kMinWindow, len);
    if (end > len) {
        end = len;
        start = std::min(start, len - shortest);
    }
    if (start < 0) {
        start = 0;
        end = std::max(end, shortest);
    }
    sampler->slotStart[slot] = static_cast<uint64_t>(start);
    sampler->slotEnd[slot] = static_cast<uint64_t>(end);
    tellListener();
    preDraw();
    setDirty(true);
    return true;
}

bool KxAudioZoomView::onDrop(CDragContainer* drag, const CPoint& where)
{
    (void)where;
    if (sampler == nullptr || kxslice::dropIntoCurrentSlot(*sampler, drag) == nullptr)
        return false;
    tellListener();
    return true;
}
