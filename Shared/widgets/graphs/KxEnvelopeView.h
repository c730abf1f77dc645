// An attack-hold-decay-sustain-release shape from five bound values, drawn
// as one value per pixel column of a column renderer (shape: KxAHDSRView.h).
// The columns are rendered into pixels only when a value changes, and only
// once the first draw has given the renderer its memory; a draw only copies.
// Everything here runs on the main (GUI) thread.
#pragma once

#include "KxAHDSRView.h"

class KxEnvelopeView : public KxAHDSRDisplay {
public:
    KxEnvelopeView(CRect size, CControlListener* listener, int tag, KxFrame* frame);

    // [main thread] Copies the rendered shape (the first draw only makes
    // the memory); nothing reaches the screen while a value is unbound.
    void draw(CDrawContext* context) override;
    // Takes changed values and re-renders; nothing before the first draw.
    void update(CDrawContext* context) override;
    // The renderer follows the view.
    void setViewSize(CRect rect) override;

    void updateGraphBuffer();
    void setColors(CColor background, CColor fill, CColor fill2);


private:
    // The renderer's memory is new (first draw or resize): the shape was
    // never rendered into it, whatever the cache holds.
    bool stale = true;
};
