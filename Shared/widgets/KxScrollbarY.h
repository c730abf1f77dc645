// A vertical scroll bar bound to two caller floats. With a scrolled control
// it scrolls that control (thumb drag, page clicks, wheel handed on); without
// one it is a zoom-and-position bar: dragging across changes the zoom, along
// it the position. Every option menu embeds one for its open list.
// Everything here runs on the main (GUI) thread.
#pragma once

#include "KxControl.h"
#include "KxScrollThumb.h"

#include <cstdint>

class KxScrollbarY : public KxControl {
public:
    KxScrollbarY(CRect size, CControlListener* listener, int tag, KxFrame* frame, float& zoom, float& position);

    long getScrollBarHeight();
    void update(CDrawContext* context) override;
    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons, unsigned pointerIndex) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons, unsigned pointerIndex) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons, unsigned pointerIndex) override;
    void onMouseCancelled(unsigned pointerIndex) override;
    bool onWheel(const CPoint& where, const float& distance, const long& buttons) override;
    using KxControl::onWheel;

    CColor thumbColor = kWhiteCColor;
    CBitmap* thumbTopBitmap = nullptr;
    CBitmap* thumbMiddleBitmap = nullptr;
    CBitmap* thumbBottomBitmap = nullptr;
    KxControl* scrolledView = nullptr;
    CPoint lastMousePoint;
    std::int64_t lastThumbTop = 0;
    std::int64_t lastThumbBottom = 0;
    float* zoomPtr;
    float* positionPtr;
    bool zoomEnabled = true;
    bool dragging = false;
    bool pressedFrames = false;

private:
    KxThumbBitmaps parts() const { return {thumbTopBitmap, thumbMiddleBitmap, thumbBottomBitmap}; }
    // Zoom mode: the usable length and the thumb's start and length along it.
    long zoomUsable() const;
    void zoomThumb(long& start, long& length) const;
};
