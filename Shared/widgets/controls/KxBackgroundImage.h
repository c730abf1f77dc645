// A picture that only draws: its background image, from a fixed offset into
// the image. It never takes the mouse.
// Everything here runs on the main (GUI) thread.
#pragma once

#include "KxControl.h"

class KxBackgroundImage : public KxControl {
public:
    // The image becomes the view's background (not owned).
    KxBackgroundImage(CRect size, CControlListener* listener, int tag, KxFrame* frame, CBitmap* image);

    void draw(CDrawContext* context) override;
    // Draws only the part of the update rectangle inside the view, from the
    // matching place of the image.
    void drawRect(CDrawContext* context, const CRect& updateRect) override;
    CMouseEventResult onMouseDown(CPoint&, const long&, unsigned) override { return kMouseEventNotHandled; }

    CPoint imageOffset;
};
