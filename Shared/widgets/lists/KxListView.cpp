/*
 * Combines a list body with an optional scroll bar and paints both through a cached image. The
 * body reports as child 0 and the bar as child 1; valueChanged takes a new selection from the body
 * and passes it to the listener. Changes of layout or content set listDirty, and the next
 * maintainImage then repaints the image, which draw and drawRect copy to the screen. In the
 * relative mode used for the image, coordinates start at the list's own corner instead of the
 * frame's.
 */
#include "KxListView.h"

#include "CBitmap.h"
#include "COffscreenContext.h"
#include "KxFrame.h"
#include "KxListViewDetail.h"
#include "KxScrollbarX.h"

#include <algorithm>

KxListView::KxListView(CRect size, CControlListener* listener, int tag, KxFrame* frame, bool noScrollbar,
                       int scrollbarWidth)
    : KxViewContainer(size, listener, tag, frame) {
    const CCoord width = size.getWidth(), height = size.getHeight();
    // The body takes what the bar leaves: a list 200 wide with a bar of 16 gets a body of 184, and
    // the bar starts at 184. Tag 0 matters, as valueChanged reads the selection from that child
    // only.
    body = new KxListViewDetail(CRect(0, 0, noScrollbar ? width : width - scrollbarWidth, height), this, 0, frame);
    addControl(body, 0, 0);
    if (!noScrollbar) {
        scrollBar = new KxScrollbarX(CRect(0, 0, scrollbarWidth, height), this, 1, frame, body->position,
                                     body->position);
        addControl(scrollBar, static_cast<int>(width) - scrollbarWidth, 0);
        scrollBar->scrolledView = body;
    }
    body->owner = this;
    body->flags |= kKxListRelative;
}

// Only the cached image is deleted here; the body and the bar were handed to the container through
// addControl.
KxListView::~KxListView() { delete offscreenImage; }

// Both flags are needed: setDirty alone would copy the old image to the screen again.
void KxListView::markDirty() {
    listDirty = true;
    setDirty(true);
}

bool KxListView::scrollBarShown() const { return scrollBar != nullptr && scrollBar->isVisible(); }

// The body's relative flag must follow this setting, because drawList chooses its coordinates by
// the flag.
void KxListView::setUseOffscreen(bool on) {
    useOffscreen = on;
    if (on)
        body->flags |= kKxListRelative;
    else
        body->flags &= ~kKxListRelative;
}

void KxListView::setMouseAccFactor(float factor) { body->kineticFactor = factor; }

// Shows the bar when the rows do not fit, such as 12 rows with room for 10, or when the body's
// flag demands it. The body is then narrowed by the bar's width, or given the full width back.
void KxListView::checkScrollbarVisibility() {
    if (scrollBar == nullptr) return;
    const bool show = (body->flags & kKxListAlwaysScrollbar) != 0 ||
                      static_cast<std::uint64_t>(body->count()) > body->visibleRows;
    // Without a change there is no new layout, so repeated calls do not force a repaint.
    if (show == scrollBar->isVisible()) return;
    scrollBar->setVisible(show);
    CRect r = size;
    if (show) {
        r.right -= scrollBar->getViewSize().getWidth();
    } else {
        // All rows fit now, so the list returns to its top.
        body->position = 0.0f;
    }
    body->setViewAndMouseSize(r);
    markDirty();
}

// The body gets the rectangle less a fixed 20 on the right, whatever the bar's width. The bar is
// not moved here; setupScrollBar places it from the current size.
void KxListView::setViewAndMouseSize(CRect rect) {
    mouseableArea = rect;
    KxViewContainer::setViewSize(rect);
    CRect inner = rect;
    inner.right -= 20;
    body->setViewAndMouseSize(inner);
    markDirty();
}

void KxListView::setupScrollBar(unsigned width, CBitmap* top, CBitmap* middle, CBitmap* bottom) {
    if (scrollBar == nullptr) return;
    scrollBar->thumbTopBitmap = top;
    scrollBar->thumbMiddleBitmap = middle;
    scrollBar->thumbBottomBitmap = bottom;
    const CCoord w = static_cast<CCoord>(width);
    CRect bar(size.right - w, size.top, size.right, size.bottom);
    // The qualified call bypasses any override in the bar's class. The mouse area is then set
    // separately, wider than the bar by the grab margins.
    scrollBar->CView::setViewSize(bar, true);
    scrollBar->setMouseableArea(CRect(bar.left - grabMarginLeft, bar.top, bar.right + rightGrabMargin(), bar.bottom));
    body->setViewAndMouseSize(CRect(size.left, size.top, size.right - w, size.bottom));
    markDirty();
}

void KxListView::moveScrollToIndex(int index) {
    // A hidden bar means the rows fit, so there is nowhere to scroll; a list built without a bar
    // still goes on.
    if (scrollBar != nullptr && !scrollBar->isVisible()) return;
    // Stops a running scroll, even if the row turns out to be in view.
    body->velocity = 0.0f;
    const int first = body->firstVisible();
    const std::int64_t rows = static_cast<std::int64_t>(body->visibleRows);
    // With first row 10 and 5 visible rows, indexes 10 to 14 leave the position alone and 15 moves
    // it.
    if (index >= first && index <= first + rows - 1) return;
    // A list that fits its view stays at the top.
    body->position = body->positionOf(index);
    markDirty();
}

void KxListView::valueChanged(CControl* control) {
    listDirty = true;
    if (control != nullptr && control->getTag() == 0) {
        // Saved first, so the listener can read both the old and the new index during its call.
        previousSelectedIndex = selectedIndex;
        selectedIndex = static_cast<int>(control->getValue());
        if (listener != nullptr) listener->valueChanged(this);
    }
    setDirty(true);
}

void KxListView::update(CDrawContext* context) {
    if (isVisible()) KxViewContainer::update(context);
}

// A single track bitmap takes precedence; otherwise all three pieces are needed. In an area 100
// high with pieces of 10, 30 and 10, the middle fills 10 to 40 and 40 to 70, then a shortened
// piece covers 70 to 90.
void KxListView::drawTrack(CDrawContext* context, const CRect& area) {
    const CCoord x = area.right - static_cast<CCoord>(trackInset);
    if (trackBitmap != nullptr && trackBitmap->checkInitialization()) {
        trackBitmap->draw(context, CRect(x, area.top, x + trackBitmap->getWidth(), area.bottom));
        return;
    }
    if (trackTop == nullptr || trackMiddle == nullptr || trackBottom == nullptr) return;
    trackTop->checkInitialization();
    trackMiddle->checkInitialization();
    trackBottom->checkInitialization();
    const CCoord topH = trackTop->getHeight(), midH = trackMiddle->getHeight(), botH = trackBottom->getHeight();
    const CCoord bottomStart = area.bottom - botH;
    trackTop->draw(context, CRect(x, area.top, x + trackTop->getWidth(), area.top + topH));
    CCoord y = area.top + topH;
    // A middle piece of zero height would never advance y, and the loop would not end.
    if (midH > 0) {
        for (; y + midH <= bottomStart; y += midH)
            trackMiddle->draw(context, CRect(x, y, x + trackMiddle->getWidth(), y + midH));
        if (y < bottomStart) trackMiddle->draw(context, CRect(x, y, x + trackMiddle->getWidth(), bottomStart));
    }
    trackBottom->draw(context, CRect(x, bottomStart, x + trackBottom->getWidth(), area.bottom));
}

void KxListView::drawList(CDrawContext* context) {
    const bool relative = (body->flags & kKxListRelative) != 0;
    body->draw(context);
    if (!scrollBarShown()) return;
    drawTrack(context, relative ? CRect(0, 0, size.getWidth(), size.getHeight()) : size);
    if (!relative) {
        scrollBar->draw(context);
        return;
    }
    scrollBar->mouseMargin[0] = grabMarginLeft;
    scrollBar->mouseMargin[1] = 2;
    scrollBar->mouseMargin[2] = rightGrabMargin();
    scrollBar->mouseMargin[3] = 2;
    const CRect place = scrollBar->getViewSize();
    scrollBar->setViewSize(place);
    // Moves the bar into image coordinates just for drawing: with the list at 300, a bar at 490 is
    // drawn at 190. Its real place must be restored afterwards, as the mouse and the layout code
    // rely on it.
    scrollBar->setViewSize(CRect(place.left - size.left, 0, place.left - size.left + place.getWidth(),
                                 place.getHeight()));
    scrollBar->draw(context);
    scrollBar->setViewSize(place);
}

void KxListView::maintainImage() {
    // A new size is noticed only when listDirty is set, so code that resizes the list must also
    // call markDirty.
    if (offscreenImage != nullptr && !listDirty) return;
    const long width = static_cast<long>(size.getWidth()), height = static_cast<long>(size.getHeight());
    if (offscreenImage != nullptr &&
        (offscreenImage->getWidth() != width || offscreenImage->getHeight() != height)) {
        delete offscreenImage;
        offscreenImage = nullptr;
    }
    if (offscreenImage == nullptr) offscreenImage = new COffscreenContext(frame, width, height, backColor, false);
    const CRect area(0, 0, width, height);
    // The whole area is painted first, because the reused image still holds the rows of the last
    // drawing.
    if ((drawFlags & kKxDrawBitmap) != 0 && getBackground() != nullptr) {
        getBackground()->draw(offscreenImage, area);
    } else {
        offscreenImage->setFillColor(backColor);
        offscreenImage->fillRect(area);
    }
    drawList(offscreenImage);
    listDirty = false;
}

void KxListView::draw(CDrawContext* context) {
    setDirty(false);
    if (context == nullptr || !isVisible()) return;
    // Stays on after this call, so later drawRect calls use the image too.
    useOffscreen = true;
    maintainImage();
    offscreenImage->copyFrom(context, size, CPoint(0, 0));
}

void KxListView::drawRect(CDrawContext* context, const CRect& updateRect) {
    setDirty(false);
    if (context == nullptr || !isVisible()) return;
    if (!useOffscreen) {
        drawList(context);
        return;
    }
    maintainImage();
    CRect part = updateRect;
    part.bound(size);
    if (part.isEmpty()) return;
    // The image starts at the list's corner, so the source point is shifted: for a list at 100,
    // 50, a part at 120, 60 is read from 20, 10.
    offscreenImage->copyFrom(context, part, CPoint(part.left - size.left, part.top - size.top));
}
