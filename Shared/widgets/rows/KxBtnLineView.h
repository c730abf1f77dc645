// The editor control of one button row (KxBtnLine): a row of step cells drawn
// from a film strip, one frame per state. A click advances a step, a drag paints
// the pressed step's state across its neighbours, the right button clears, the
// wheel steps a state, and the exclusive mode lets only one step be on. It edits
// the model's current row directly and follows its cursor step and dimension.
// Everything here runs on the main (GUI) thread.
#pragma once

#include "KxControl.h"

#include <cstdint>

class KxBtnLine;

class KxBtnLineView : public KxControl, public CControlListener {
public:
    // [main thread] Everything else is set by the code that builds the view.
    KxBtnLineView(const CRect& size, CControlListener* listener, int tag, KxFrame* frame);

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons, unsigned pointerIndex) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons, unsigned pointerIndex) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons, unsigned pointerIndex) override;
    void onMouseCancelled(unsigned pointerIndex) override;
    bool onWheel(const CPoint& where, const float& distance, const long& buttons) override;
    using KxControl::onWheel;
    void update(CDrawContext* context) override;
    void addMenu(KxControl* contextMenu) override { menu = contextMenu; }
    // A control that reports to this view makes it redraw.
    void valueChanged(CControl* control) override;

    KxControl* menu = nullptr;
    KxBtnLine* model = nullptr;
    // Frame k is the band of one view height at k x view height; one step cell wide.
    CBitmap* bitmap = nullptr;
    CBitmap* cursorBitmap = nullptr;
    std::uint64_t shownCursorStep = 0;
    std::uint64_t shownDimension = 0;
    std::uint64_t pressStep = 0;
    float paintValue = 0.0f;
    // 1: at most one step is on.
    int mode = 0;
    bool dragged = false;
    bool tracking = false;
    bool toggleGesture = false;
    // Tell the listener after every change.
    bool notify = false;
    // Clear: value v shows frame v - 1 and 0 shows nothing.
    bool drawZero = false;

private:
    std::int64_t stepAt(const CPoint& p) const;
    void changed();
    // The row cleared and step switched: the one step of an exclusive row.
    void switchExclusive(std::uint64_t step);
};
