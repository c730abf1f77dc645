// The column renderer: a row of values between 0 and 1, one per pixel column,
// drawn as an anti-aliased filled curve into its own pixel buffer (KxRawBlit)
// and copied to the screen. Edge pixels take their colours from two 256-step
// fades toward the line colour, computed once per colour change.
// KxBufferDrawAuto binds a renderer to a ring of samples and its moving write
// index, as a scope does.
//
// Values outside 0..1 are drawn as the nearest end, NaN as 0; every pixel
// write is clipped to the buffer.
#pragma once

#include "KxRawBlit.h"

class CDrawContext;

class KxBufferDraw {
public:
    // [main thread] The buffer and the values (width + 1, zeroed) for r; the
    // fades stay all zero until setColors changes a colour.
    explicit KxBufferDraw(CRect r);
    virtual ~KxBufferDraw();
    KxBufferDraw(const KxBufferDraw&) = delete;
    KxBufferDraw& operator=(const KxBufferDraw&) = delete;

    // [main thread] all of these. Resizing reallocates the values when the
    // width changes and releases the buffer's memory when its size changes.
    void setSize(const CRect& r);
    void setWidthHeight(unsigned w, unsigned h);
    void allocDrawBuffer();
    void setColors(CColor line, CColor back, CColor fill);
    void preCacheColorFade();

    // Render into the buffer: nothing before the buffer's first draw.
    void bufferDrawFillRaw(unsigned first);
    void bufferDrawFillInvertRaw();
    void bufferDrawFillBipolarRaw();
    // Render, then copy to the context at rect.
    void bufferDrawFill(CDrawContext* context);
    void bufferDrawFillInvert(CDrawContext* context);
    void bufferDrawFillBipolar(CDrawContext* context);
    // The curve in the line colour up to column split and in c beyond it.
    void bufferDrawFillRawSplit(unsigned split, CColor c);

    CColor fadeBackground[256];
    CColor fadeFill[256];
    float* values = nullptr;
    CColor lineColor{255, 128, 128, 0};
    CColor backColor{0, 0, 0, 0};
    CColor fillColor{255, 255, 255, 0};
    CRect rect;
    KxRawBlit* blit = nullptr;

private:
    enum class Mode { kBottom, kTop, kMiddle };
    // Columns from .. to - 1, column c showing values from c - first on.
    void render(Mode mode, long first, long from, long to, bool clear);
    long valueCount() const;
    long allocatedWidth = 0;
};

class KxBufferDrawAuto {
public:
    // [main thread] data, writeIndex and length may be set later (public).
    KxBufferDrawAuto(CRect r, float* data, unsigned* writeIndex, unsigned length);
    virtual ~KxBufferDrawAuto() = default;

    // [main thread] Fills the values from the ring, starting just after the
    // write index on a whole multiple of samples per column; nothing without
    // a ring.
    void prepareDraw();
    void drawFilled(CDrawContext* context);
    void drawFilledInvert(CDrawContext* context);
    void drawFilledBipolar(CDrawContext* context);
    void drawFilledRaw();
    void drawFilledInvertRaw();
    void drawFilledBipolarRaw();

    KxBufferDraw renderer;
    float* data = nullptr;
    unsigned* writeIndex = nullptr;
    unsigned length = 0;
};
