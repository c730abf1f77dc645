// A curve sampled across the width and drawn filled from the bottom by a
// column renderer, optionally inside a fading frame; it samples and renders
// again at every tick, and takes no mouse input.
// Everything here runs on the main (GUI) thread.
#pragma once

#include "KxBufferDraw.h"
#include "KxGraphDisplay.h"

#include <cstdint>

// What the curve view asks of the curve it shows.
class KxTableFlexCurve {
public:
    virtual ~KxTableFlexCurve() = default;
    // [main thread] Neither may allocate: they are asked once per column and tick.
    virtual std::uint32_t getPointCount() = 0;
    // The value (0..1) at a fractional point index, 0 .. count - 1.
    virtual float getValueAt(float index) = 0;
};

class KxTableFlexView : public KxGraphDisplay {
public:
    KxTableFlexView(CRect size, CControlListener* listener, int tag, KxFrame* frame);

    // [main thread] Copies the rendered curve (all, or the part an update
    // asks for); the first draw only makes the memory, and nothing reaches
    // the screen without a curve.
    void draw(CDrawContext* context) override;
    void drawRect(CDrawContext* context, const CRect& updateRect) override;
    // Samples and renders the curve, at every tick while visible.
    void update(CDrawContext* context) override;
    // The renderer follows the view, whichever way the resize comes.
    void setViewSize(CRect rect) override;

    // [main thread] Nothing without a curve or for a curve without points.
    void updateGraphBuffer();

    KxBufferDraw graph;
    std::uint32_t frameWidth = 0;
    CColor frameColour{0, 0, 0, 0};
    KxTableFlexCurve* curve = nullptr;
};
