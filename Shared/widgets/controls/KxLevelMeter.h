// A level read through a float pointer, drawn as a bar with a yellow-to-red
// gradient, horizontal (from the left) or vertical (from the bottom). The bar
// shows the fourth root of the level, kept inside 0 .. 1 (NaN as 0), so that
// it never leaves the view.
// Everything here runs on the main (GUI) thread.
#pragma once

#include "KxControl.h"

class KxLevelMeter : public KxControl {
public:
    // level may be null (silence); it is not owned.
    KxLevelMeter(CRect& size, CControlListener* listener, int tag, KxFrame* frame, float* level, bool horizontal);

    void draw(CDrawContext* context) override;
    // A changed level draws into the context, or without one (the frame's
    // tick) marks the meter dirty for the frame's next draw.
    void update(CDrawContext* context) override;
    // The fourth root of the level source's value, inside 0 .. 1.
    float rootLevel() const;

    CColor backgroundColor;
    float* levelSource;
    float shownLevel = -1.0f;
    bool horizontal;
};
