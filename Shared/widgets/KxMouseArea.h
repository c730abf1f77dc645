// An invisible control that reports where and how the pointer presses, drags,
// rests or wheels inside it: positions as fractions of its rectangle (left and
// top 0, right and bottom 1), buttons and modifiers as 0 or 1. The listener
// reads the public fields in its valueChanged; the kit value is always x.
// The editor's pattern keys, lane block and tempo field are mouse areas.
// Everything here runs on the main (GUI) thread.
#pragma once

#include "KxControl.h"

class KxMouseArea : public KxControl {
public:
    KxMouseArea(CRect size, CControlListener* listener, int tag, KxFrame* frame);

    void draw(CDrawContext* context) override;
    // With trackHover: reports the resting pointer while it is (or was just) inside.
    void update(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons, unsigned pointerIndex) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons, unsigned pointerIndex) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons, unsigned pointerIndex) override;
    void onMouseCancelled(unsigned pointerIndex) override;
    bool onWheel(const CPoint& where, const float& distance, const long& buttons) override;
    using KxControl::onWheel;

    float leftButton = 0.0f;
    float rightButton = 0.0f;
    float x = 0.0f;
    float y = 0.0f;
    float shiftKey = 0.0f;
    float commandKey = 0.0f;
    float wheelDistance = 0.0f;
    float doubleClick = 0.0f;
    bool clampToArea = true;
    bool pressed = false;
    bool inside = false;
    bool trackHover = false;
    bool undoOnLeftOnly = false;
    bool wheelEnabled = true;

private:
    void takePosition(const CPoint& where, bool clamp);
    void takeButtons(long buttons);
    void takeModifiers(long buttons);
    void tell();
};
