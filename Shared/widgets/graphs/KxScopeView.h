// An oscilloscope of a circular float buffer that another part keeps
// writing: each tick picks one sample per column from just after the
// writer (the oldest sample), aligned to whole samples per column so the
// picture does not jitter, and renders the columns filled from the bottom,
// from the top or around the middle. It renders at most once per copy to
// the screen and takes no mouse input.
// Everything here runs on the main (GUI) thread.
#pragma once

#include "KxBufferDraw.h"
#include "KxGraphDisplay.h"

#include <cstdint>

class KxScopeView : public KxGraphDisplay {
public:
    enum FillMode : std::int32_t { kFillBottom = 0, kFillTop = 1, kFillMiddle = 2 };

    // [main thread] The renderer has no data until the owner binds it
    // (renderer.data, renderer.writeIndex, renderer.length).
    KxScopeView(CRect size, CControlListener* listener, int tag, KxFrame* frame);

    // [main thread] Copies the picture (all, or the part an update asks
    // for); the first draw after the renderer got new memory renders first.
    // Nothing reaches the screen while the data cannot be shown.
    void draw(CDrawContext* context) override;
    void drawRect(CDrawContext* context, const CRect& updateRect) override;
    // Renders the data unless the last picture is still waiting to be copied.
    void update(CDrawContext* context) override;
    // The renderer takes the new width and height and keeps its corner.
    void setViewSize(CRect rect) override;

    void setColors(CColor background, CColor fill, CColor fill2);

    bool firstDrawDone = false;
    KxBufferDrawAuto renderer;
    std::int32_t fillMode = kFillBottom;
    bool pending = false;

private:
    // Data bound, and at least one sample for every column.
    bool showable() const;
    void prepareFirst(CDrawContext* context);
};
