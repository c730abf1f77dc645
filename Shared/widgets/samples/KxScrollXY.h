// A small drag pad that moves two caller-owned floats (0..1) at once: sideways
// the first, up and down the second. With the right button it moves a second
// pair instead, held below two limits the owner writes. The sample views use it
// to zoom and scroll both axes. Main (GUI) thread only.
#pragma once

#include "KxControl.h"

class KxScrollXY : public KxControl {
public:
    // [main thread] The four floats belong to the caller and outlive the pad.
    KxScrollXY(CRect size, CControlListener* listener, int tag, KxFrame* frame, float& x, float& y, float& x2,
               float& y2);

    // [main thread] all of these.
    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons, unsigned pointerIndex) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons, unsigned pointerIndex) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons, unsigned pointerIndex) override;
    void onMouseCancelled(unsigned pointerIndex) override { (void)pointerIndex; }

    CPoint lastPoint{0, 0};
    float& x;
    float& y;
    float& x2;
    float& y2;
    float x2Limit = 1.0f; // the owner writes the caps of the second pair
    float y2Limit = 1.0f;
};
