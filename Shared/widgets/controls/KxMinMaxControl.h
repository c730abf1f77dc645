// A horizontal range selector: two handles mark a minimum and a maximum
// between 0 and 1 with the span drawn between them, and an optional third
// value drawn as a thinner bar from the minimum. Either handle or the whole
// span is dragged, optionally snapped to a number of steps. The control shows
// three caller-owned floats and never writes them: changes go to the listener,
// the minimum as the control value, the maximum in maxValue, and the tag tells
// which handle moved. A right click opens the menu attached with addMenu.
// Everything here runs on the main (GUI) thread.
#pragma once

#include "KxControl.h"

#include <cstdint>

class KxMinMaxControl : public KxControl {
public:
    KxMinMaxControl(CRect size, CControlListener* listener, int tag, int maxTag, KxFrame* frame);

    void draw(CDrawContext* context) override;
    // Both sources must be bound: a press without them is not taken.
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons, unsigned pointerIndex) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons, unsigned pointerIndex) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons, unsigned pointerIndex) override;
    void onMouseCancelled(unsigned pointerIndex) override;
    // Marks the control dirty when a bound source differs from what it shows
    // (not while a drag is tracking).
    void update(CDrawContext* context) override;
    void addMenu(KxControl* m) override { menu = m; }

    // Left edges of the two handles for the given handle widths.
    long minHandleX(long minWidth, long maxWidth) const;
    long maxHandleX(long minWidth, long maxWidth) const;
    // The pointer's place along the control, 0 .. 1, snapped to the steps.
    float positionOf(CCoord x) const;

    KxControl* menu = nullptr;
    CBitmap* minHandle = nullptr;
    CBitmap* maxHandle = nullptr;
    CBitmap* rangeImage = nullptr;
    CBitmap* crossedImage = nullptr;
    CBitmap* thirdImage = nullptr;
    CColor rangeColor;
    CColor crossedColor;
    CColor thirdColor;
    CPoint lastPoint;
    float* minSource = nullptr;
    float* maxSource = nullptr;
    float* thirdSource = nullptr;
    float maxValue = 1.0f;
    float thirdValue = -1.0f;
    std::int32_t spanSteps = 0;
    std::int32_t minTag;
    std::int32_t maxTag;
    std::int32_t rangeInset = 2;
    std::int32_t thirdInset = 3;
    std::int32_t rangeAlpha = 128;
    std::uint32_t stepCount = 0; // 0: continuous
    bool allowCrossing = false;
    bool push = false;
    bool draggingMin = false;
    bool draggingSpan = false;
    bool tracking = false;

private:
    long handleWidth(const CBitmap* handle, bool forHitTest) const;
    // k of (n - 1) x v rounded, and the value of step k (0 for step 0).
    std::int32_t stepOf(float v) const;
    float stepValue(std::int32_t k) const;
    void grab(bool minimum);
    void openMenu(const CPoint& where);
};
