// The second scroll bar, bound to two caller floats. With a scrolled control
// it scrolls that control vertically like KxScrollbarY and tells its listener
// of every change; without one it is a horizontal zoom-and-position bar:
// dragging along it moves the position, across it the zoom (up to zoomMax).
// The preset browser and the save dialog use it.
// Everything here runs on the main (GUI) thread.
#pragma once

#include "KxControl.h"
#include "KxScrollThumb.h"

#include <cstdint>

class KxScrollbarX : public KxControl {
public:
    KxScrollbarX(CRect size, CControlListener* listener, int tag, KxFrame* frame, float& zoom, float& position);

    long getScrollBarHeight();
    void update(CDrawContext* context) override;
    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons, unsigned pointerIndex) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons, unsigned pointerIndex) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons, unsigned pointerIndex) override;
    void onMouseCancelled(unsigned pointerIndex) override;
    bool onWheel(const CPoint& where, const float& distance, const long& buttons) override;
    using KxControl::onWheel;

    CColor thumbColor{0, 0, 0, 0};
    CPoint lastMousePoint;
    KxControl* scrolledView = nullptr;
    CBitmap* thumbTopBitmap = nullptr;
    CBitmap* thumbMiddleBitmap = nullptr;
    CBitmap* thumbBottomBitmap = nullptr;
    std::int32_t lastThumbTop = 0;    // relative to the bar's top
    std::int32_t lastThumbBottom = 0; // relative to the bar's top
    float* zoomPtr;
    float* positionPtr;
    float zoomMax = 1.0f; // the owner sets it
    bool zoomEnabled = true;
    bool pageTracking = false;
    bool dragging = false;
    bool pressedFrames = false;

private:
    KxThumbBitmaps parts() const { return {thumbTopBitmap, thumbMiddleBitmap, thumbBottomBitmap}; }
    void tell();
};
