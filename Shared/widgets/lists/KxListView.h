// A scrolling text list: a KxListViewDetail body with an optional scroll bar on
// its right edge over a track drawn from bitmaps, all drawn through one
// offscreen image that is redrawn only when something changed. It keeps the
// index the body reports (and the one before) and tells its own listener.
// Everything here runs on the main (GUI) thread.
#pragma once

#include "KxViewContainer.h"

#include <cstdint>

class COffscreenContext;
class KxListViewDetail;
class KxScrollbarX;

class KxListView : public KxViewContainer, public CControlListener {
public:
    // The body takes the whole width with noScrollbar, else all but scrollbarWidth.
    KxListView(CRect size, CControlListener* listener, int tag, KxFrame* frame, bool noScrollbar,
               int scrollbarWidth);
    ~KxListView() override;

    // [main thread] all of these.
    void draw(CDrawContext* context) override;
    void drawRect(CDrawContext* context, const CRect& updateRect) override;
    void update(CDrawContext* context) override;
    void setViewAndMouseSize(CRect rect) override;
    // Reports of the body (tag 0) and the scroll bar (tag 1).
    void valueChanged(CControl* control) override;

    void setUseOffscreen(bool on);
    void setMouseAccFactor(float factor);
    // Shows the scroll bar only when the list is longer than its view (or always,
    // with the body's always flag), giving the body the width left.
    void checkScrollbarVisibility();
    // The scroll bar width pixels wide at the right edge, drawn from three bitmaps.
    void setupScrollBar(unsigned width, CBitmap* top, CBitmap* middle, CBitmap* bottom);
    // Scrolls so that index is the first row, unless it is visible already.
    void moveScrollToIndex(int index);
    void moveScrollToSelected() { moveScrollToIndex(selectedIndex); }
    // The offscreen image is redrawn at the next drawing.
    void markDirty();
    // The body and the track (and the scroll bar) into context.
    void drawList(CDrawContext* context);

    int selectedIndex = -1;
    int previousSelectedIndex = -1;
    KxListViewDetail* body = nullptr;
    KxScrollbarX* scrollBar = nullptr;
    COffscreenContext* offscreenImage = nullptr;
    CBitmap* trackBitmap = nullptr;
    CBitmap* trackTop = nullptr;
    CBitmap* trackMiddle = nullptr;
    CBitmap* trackBottom = nullptr;
    std::int64_t trackInset = 0;
    int grabMarginLeft = 0;
    int grabMarginRight = 0; // -1000: the same as grabMarginLeft
    bool listDirty = true;
    bool useOffscreen = true;

private:
    int rightGrabMargin() const { return grabMarginRight == -1000 ? grabMarginLeft : grabMarginRight; }
    bool scrollBarShown() const;
    // Brings the offscreen image up to date.
    void maintainImage();
    void drawTrack(CDrawContext* context, const CRect& area);
};
