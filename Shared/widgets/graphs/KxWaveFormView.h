// A modulation waveform: one of four wave tables or sixteen random values,
// repeated across the width as often as a shape value asks, drawn around the
// middle by a column renderer, optionally inside a fading frame. It
// re-renders only when the bound wave type or shape changes; it takes no
// mouse input.
// Everything here runs on the main (GUI) thread.
#pragma once

#include "KxBufferDraw.h"
#include "KxGraphDisplay.h"

#include <cstdint>

class KxWaveFormView : public KxGraphDisplay {
public:
    static constexpr int kRandomCount = 16;

    // [main thread] Draws the random table from the library's generator.
    KxWaveFormView(CRect size, CControlListener* listener, int tag, KxFrame* frame);

    // [main thread] Brings the graph up to its sources, then copies it
    // (all, or the part an update asks for); nothing reaches the screen while
    // a source is unbound.
    void draw(CDrawContext* context) override;
    void drawRect(CDrawContext* context, const CRect& updateRect) override;
    // Re-renders when a bound source differs from what is shown.
    void update(CDrawContext* context) override;
    // The renderer follows the view.
    void setViewSize(CRect rect) override;

    // [main thread] Takes both sources and renders them; a type outside
    // 0..4 leaves the picture as it was. Nothing while a source is unbound.
    void updateGraphBuffer();
    void setColors(CColor background, CColor fill, CColor fill2);

    KxBufferDraw graph;
    float* shapeSource = nullptr;
    float* typeSource = nullptr;
    float shownShape = -1.0f;
    float shownType = -1.0f;
    std::uint32_t frameWidth = 0;
    CColor frameColour{0, 0, 0, 0};
    float randomTable[kRandomCount];

private:
    bool bound() const { return shapeSource != nullptr && typeSource != nullptr; }
    bool differs() const;
    void refresh(CDrawContext* context);
};
