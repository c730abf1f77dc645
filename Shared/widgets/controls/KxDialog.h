// A filled and framed box that forwards drawing, per-tick updates and presses
// to an array of child controls. The owner fills children and childCount and
// keeps the children: the dialog never deletes them.
// Everything here runs on the main (GUI) thread.
#pragma once

#include "KxControl.h"

#include <cstdint>

class KxDialog : public KxControl, public CControlListener {
public:
    KxDialog(CRect& size, CControlListener* listener, int tag, KxFrame* frame);

    void valueChanged(CControl*) override {}
    // A green box with a red frame, then the children.
    void draw(CDrawContext* context) override;
    // To the first child hit; 2 when none is.
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons, unsigned pointerIndex) override;
    void doModal() override {}
    // Dirty: draws itself into the context, or (the frame's tick has none)
    // stays dirty for the frame's next draw. Otherwise the children update.
    void update(CDrawContext* context) override;

    std::int32_t childCount = 0;
    KxControl** children = nullptr;

private:
    template <class Visit> void forEachChild(Visit visit);
};
