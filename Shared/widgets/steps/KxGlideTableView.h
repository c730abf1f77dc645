// The editor control of a glide table: the current layer's values as a line
// across the steps (flat for a held step, sloped for a gliding one) and below
// it a row of step buttons marking the gliding steps. Pressing or dragging in
// the line area draws values; in the button row it paints glide flags; shift
// with the right button there opens an attached menu for the step.
// Everything here runs on the main (GUI) thread.
#pragma once

#include "KxControl.h"

#include <cstddef>

class KxGlideTable;

class KxGlideTableView : public KxControl, public CControlListener {
public:
    // [main thread] The owner assigns glideTable, buttonBitmap, lineBitmap and
    // curveHeight after construction.
    KxGlideTableView(CRect size, CControlListener* listener, int tag, KxFrame* frame);

    // [main thread] all of these. A table without steps, or a view narrower than
    // its step count, draws nothing and ignores the mouse.
    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons, unsigned pointerIndex) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons, unsigned pointerIndex) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons, unsigned pointerIndex) override;
    void onMouseCancelled(unsigned pointerIndex) override;
    void update(CDrawContext* context) override;
    void addMenu(KxControl* control) override { menu = control; }
    void valueChanged(CControl* control) override;

    // Step under column px (at most the last step).
    std::size_t pixToX(int px) const;
    // Fraction from the top of the line area at row py (0 above it, 1 below it).
    float pixToY(int py) const;
    int xToPix(std::size_t x) const;
    int yToPix(float f) const;

    KxControl* menu = nullptr;
    KxGlideTable* glideTable = nullptr;
    CBitmap* buttonBitmap = nullptr;
    CBitmap* lineBitmap = nullptr;
    unsigned seenRedrawTag = 0;
    unsigned seenLayer = 0;
    int curveHeight = 0;
    unsigned pressedStep = 0;
    float paintValue = 0.0f;
    bool dragPainted = false;
    bool mouseActive = false;
    bool toggledOnDown = false;
    bool curveEditing = false;

private:
    // The step count when the table has rows, at least one step and at least one
    // pixel per step; 0 otherwise.
    unsigned usableSteps() const;
    int stepWidth() const;
    // The first step whose span [left + x w, left + x w + w] holds px (a border
    // belongs to the left step); -1 for none.
    long stepAt(CCoord px) const;
    bool inButtonRow(CCoord py) const { return py > size.top + curveHeight; }
    void scheduleInfoHide();
    void drawStep(CDrawContext* context, unsigned x, unsigned n, int w);
};
