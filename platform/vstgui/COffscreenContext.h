// The kit's offscreen context: a drawing context over pixel memory of its own
// (or a bitmap's), copied onto another context with copyFrom.
//
// The pixel memory keeps the layout it was made with (bytes R, G, B, A or
// A, R, G, B per pixel, premultiplied) and may be written directly. Drawing
// through the context goes into a native cairo image that stands beside the
// memory: the first drawing operation after the memory was last brought up to
// date reads the memory, and flush() (which copyFrom, getCGImage and
// getPixels run first) writes the drawing back. So: write the memory directly
// only while nothing has been drawn through the context since its last flush.
#pragma once

#include "CDrawContext.h"
#include "CGBitmapContext.h"

class CBitmap;
class CFrame;

// [main thread] A bitmap context over width x height pixels: *pixels when it is
// set, else new memory (its address written to *pixels). The memory is
// cleared. Null when the size is not positive or memory cannot be had.
CGContextRef createOffscreenBitmap(long width, long height, void** pixels, bool alphaLast);

class COffscreenContext : public CDrawContext {
public:
    // [main thread] Own memory of width x height (A, R, G, B, or R, G, B, A with
    // alphaLast), filled and framed with the background colour.
    COffscreenContext(CFrame* frame, long width, long height, const CColor background = kBlackCColor,
                      bool alphaLast = false);
    // [main thread] Of the background's size less the offset (20 x 20 without a
    // background). With drawInBitmap (which needs a background) the
    // background's pixel memory is cleared and drawn into; otherwise the
    // background is drawn into the whole area from the offset, or the area is
    // filled black without one. A size that is not positive makes a context
    // that draws nothing.
    COffscreenContext(CDrawContext* context, CBitmap* background, bool drawInBitmap = false,
                      const CPoint& offset = CPoint(0, 0));
    ~COffscreenContext() override;

    // [main thread] all of these.
    int getWidth() const { return offscreenWidth; }
    int getHeight() const { return offscreenHeight; }
    // Copies the area onto destination at destRect, the offscreen point
    // srcOffset on destRect's top-left corner, cut to destRect and the
    // destination's clip. flipHeight >= 0 mirrors the drawing vertically within
    // the band of that height that starts at destRect's top (the row that would
    // land at destRect.top + k lands at destRect.top + flipHeight - 1 - k).
    void copyFrom(CDrawContext* destination, CRect destRect, CPoint srcOffset = CPoint(0, 0), bool unused = false,
                  int flipHeight = -1);
    void copyTo(CDrawContext* destination, CRect& rect, CPoint offset);
    // A copy of the drawing (caller releases); null for a context that draws nothing.
    CGImageRef getCGImage() const;
    CGContextRef getCGContext() const { return cg; }
    // Ends a drawing: with drawInBitmap the bitmap's pixels are marked changed.
    void releaseCGContext(CGContextRef context);
    // The pixel memory, brought up to date; null for a context that draws nothing.
    void* getPixels();
    bool isAlphaLast() const { return cg != nullptr && cg->alphaLast; }

    void flush() override;
    void beforeDrawing() override;

private:
    COffscreenContext(CGContextRef cg, long width, long height);

    CGContextRef cg = nullptr;
    long offscreenWidth = 0;
    long offscreenHeight = 0;
    bool ownsPixels = false;
    bool drawInBitmap = false;
    CBitmap* background = nullptr;
};
