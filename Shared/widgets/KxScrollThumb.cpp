/*
 * Holds the arithmetic, drawing and pointer handling of scroll bar thumbs as free functions
 * without state of their own. The scrolled control's height ratio gives a thumb length, and length
 * and position give an offset. Drawing, presses and drags in scroll mode start from that same
 * length, so picture and hit test agree. Changes go back through the caller's position pointer and
 * mark both controls dirty.
 */
#include "KxScrollThumb.h"

#include "CBitmap.h"
#include "CDrawContext.h"
#include "KxBoundValue.h"
#include "KxControl.h"

#include <algorithm>

float kxScrollRatio(KxControl* scrolled) {
    if (scrolled == nullptr) return 1.0f;
    const float visible = static_cast<float>(scrolled->getViewSize().height());
    // A virtual height of 600 in a view 200 high gives 3. A view without height counts as 1, which
    // also avoids dividing by zero.
    const float ratio = visible > 0.0f ? static_cast<float>(scrolled->getVirtualHeight()) / visible : 1.0f;
    return ratio > 1.0f ? ratio : 1.0f;
}

long kxScrollThumbLength(long barLength, float ratio, KxThumbBitmaps& parts) {
    long minimum = 15;
    if (parts.complete()) {
        parts.top->checkInitialization();
        parts.middle->checkInitialization();
        parts.bottom->checkInitialization();
        minimum = static_cast<long>(parts.top->getHeight() + parts.middle->getHeight() + parts.bottom->getHeight());
    }
    // A 200 pixel bar gets 66 pixels at ratio 3; at ratio 20 the minimum of 15 wins over 10. The
    // ratio must not be zero, which kxScrollRatio ensures. On a very short bar the minimum can
    // exceed the bar itself; kxDrawScrollThumb then draws nothing and kxScrollDrag refuses to
    // move.
    return std::max(minimum, static_cast<long>(static_cast<float>(barLength) / ratio));
}

long kxZoomThumbLength(long usable, float zoom) {
    // Only the length beyond five pixels is scaled: usable 105 at zoom 0.5 gives 100 * 0.5 + 5 =
    // 55.
    return static_cast<long>(static_cast<float>(usable - 5) * (1.0f - kxHoldIn(zoom, 0.0f, 1.0f)) + 5.0f);
}

long kxThumbStart(long usable, long length, float position) {
    // The position spans the free room, not the whole bar: 200 usable, 66 long, at 0.5 starts at
    // 67.
    return static_cast<long>(static_cast<float>(usable - length) * kxHoldIn(position, 0.0f, 1.0f));
}

void kxDrawThumbParts(CDrawContext* context, KxThumbBitmaps& parts, CCoord left, CCoord right, long top,
                      long bottom, long partHeight, bool pressedFrames, bool pressed) {
    if (context == nullptr || !parts.complete()) return;
    const long middleHeight = static_cast<long>(parts.middle->getHeight());
    const CPoint source(0, pressedFrames && pressed ? middleHeight / 2 : 0);
    const long topHeight = partHeight >= 0 ? partHeight : static_cast<long>(parts.top->getHeight());
    const long bottomHeight = partHeight >= 0 ? partHeight : static_cast<long>(parts.bottom->getHeight());
    const long middleDrawn = partHeight >= 0 ? partHeight : middleHeight;
    // With two frames and natural heights a tile is drawn two frames high but advances by one, so
    // the next tile covers the surplus. The last tile is cut at bottomStart, so only its first
    // frame remains.
    const long step = pressedFrames ? middleHeight / 2 : middleHeight;
    const long bottomStart = bottom - bottomHeight;
    parts.top->draw(context, CRect(left, top, right, top + topHeight), source);
    parts.bottom->draw(context, CRect(left, bottomStart, right, bottom), source);
    // A middle part too low to give a step would otherwise loop forever.
    if (step > 0)
        for (long y = top + topHeight; y < bottomStart; y += step) {
            const long end = std::min(y + middleDrawn, bottomStart);
            parts.middle->draw(context, CRect(left, y, right, end), source);
        }
}

float kxDragPosition(float position, CCoord delta, long travel) {
    if (travel <= 0) return position;
    return kxHoldIn(position + static_cast<float>(delta) / static_cast<float>(travel), 0.0f, 1.0f);
}

KxScrollThumbPlace kxScrollThumbPlace(const CRect& bar, KxControl* list, KxThumbBitmaps parts, float position) {
    const long height = static_cast<long>(bar.height());
    // Without a list the thumb takes the full height, which kxDrawScrollThumb treats as nothing to
    // draw.
    const long length = list != nullptr ? kxScrollThumbLength(height, kxScrollRatio(list), parts) : height;
    return {length, kxThumbStart(height, length, position)};
}

void kxDrawScrollThumb(CDrawContext* context, const CRect& bar, long top, long length, KxThumbBitmaps parts,
                       long partHeight, bool pressedFrames, bool pressed) {
    if (context == nullptr || length >= static_cast<long>(bar.height())) return;
    if (parts.complete()) {
        kxDrawThumbParts(context, parts, bar.left + 1, bar.right - 1, top, top + length, partHeight, pressedFrames,
                         pressed);
        return;
    }
    context->setFillColor(kWhiteCColor);
    context->fillRect(CRect(bar.left + 1, top, bar.right - 1, top + length));
}

KxScrollPress kxScrollPress(KxControl& bar, KxControl& list, KxThumbBitmaps parts, float* position,
                            const CPoint& where, long lastTop) {
    if (kxScrollRatio(&list) <= 1.0f) return KxScrollPress::nothingToScroll;
    const CRect& r = bar.getViewSize();
    const float now = kxPollBound(position);
    const KxScrollThumbPlace thumb = kxScrollThumbPlace(r, &list, parts, now);
    const long top = static_cast<long>(r.top) + thumb.start;
    if (where.x >= r.left && where.x <= r.right && where.y >= top && where.y <= lastTop + thumb.length)
        return KxScrollPress::onThumb;
    // One page is the thumb's share of the bar: 66 of 200 pixels moves the position by 0.33, down
    // for a press below the thumb and up for one above it.
    const float page = static_cast<float>(thumb.length) / static_cast<float>(r.height());
    kxPutBound(position, kxHoldIn(where.y >= top ? now + page : now - page, 0.0f, 1.0f));
    bar.setDirty(true);
    list.setDirty(true);
    return KxScrollPress::paged;
}

bool kxScrollDrag(KxControl& bar, KxControl& list, KxThumbBitmaps parts, float* position, CPoint& last,
                  const CPoint& where) {
    const CRect& r = bar.getViewSize();
    // Only the length is needed here and it does not depend on the position, hence the 0.
    const long travel = static_cast<long>(r.height()) - kxScrollThumbPlace(r, &list, parts, 0.0f).length;
    if (travel <= 0) return false; // a thumb that fills the bar cannot move
    kxPutBound(position, kxDragPosition(kxPollBound(position), where.y - last.y, travel));
    // The reference point follows the pointer even when the position is held at an end, so turning
    // back moves the thumb at once.
    last = where;
    list.setDirty(true);
    bar.setDirty(true);
    return true;
}

void kxWheelToList(KxControl& bar, KxControl& list, float distance, long buttons) {
    const CRect& target = list.getViewSize();
    // The pointer is over the bar, so the list is given a point inside its own rectangle instead.
    list.onWheel(CPoint(target.left + 1, target.top + 1), distance, buttons);
    bar.setDirty(true);
}
