// What the display-only graph controls share: they take no mouse input, and
// copy the part of their pixel buffer that a frame's update rectangle asks for.
#pragma once

#include "KxControl.h"
#include "KxRawBlit.h"

class KxGraphDisplay : public KxControl {
public:
    KxGraphDisplay(const CRect& size, CControlListener* listener, int tag, KxFrame* frame)
        : KxControl(size, listener, tag, frame) {}

    // [main thread] Presses, releases and moves are not handled (2).
    CMouseEventResult onMouseDown(CPoint&, const long&, unsigned) override { return kMouseEventNotHandled; }
    CMouseEventResult onMouseUp(CPoint&, const long&, unsigned) override { return kMouseEventNotHandled; }
    CMouseEventResult onMouseMoved(CPoint&, const long&, unsigned) override { return kMouseEventNotHandled; }
    void onMouseCancelled(unsigned) override {}

protected:
    // [main thread] Copies the part of the view that update covers from the
    // same place in the buffer; without memory the buffer's draw only makes it.
    void blitUpdatePart(KxRawBlit& blit, CDrawContext* context, const CRect& update) const {
        CRect part = update;
        part.bound(size);
        blit.draw(context, part, CPoint(part.left - size.left, part.top - size.top));
    }
};
