// The software renderer behind the library's animated graph widgets: it draws
// anti-aliased graph lines, fills under or around them and single pixels byte
// by byte into a picture that lives in the memory of a kit offscreen context,
// which its widget then blits.
//
// Picture: width x height pixels, bytes red, green, blue, alpha, rows of
// width x 4 bytes, row 0 first in memory and the base of the graph (a larger
// row is a larger value). Colours end premultiplied by alpha once a routine
// has finished a column. This is not KxRawBlit's byte order (A, R, G, B).
//
// The arithmetic is deliberate and kept exactly: premultiplying divides by 256
// (>> 8, an opaque 255 becomes 254), and the over-blend divides its source
// term by the new alpha while its destination term is premultiplied.
//
// Every write is clipped to the picture and to the renderer's buffers: the
// picture is drawn only while its context has the renderer's size, graph
// values outside 0 .. height - 1 are drawn at the nearest edge (NaN as 0), and
// lineWidth is taken within 0 .. 1.
#pragma once

#include "CGeometry.h"
#include "KxBitmap.h"

#include <cstdint>

class KxFrame;

// [any thread] A colour packed in 32 bits, red the lowest byte.
inline uint32_t kxPackRGBA(const CColor& c) {
    return uint32_t(c.red) | uint32_t(c.green) << 8 | uint32_t(c.blue) << 16 | uint32_t(c.alpha) << 24;
}
inline CColor kxUnpackRGBA(uint32_t w) {
    return CColor{static_cast<unsigned char>(w), static_cast<unsigned char>(w >> 8),
                  static_cast<unsigned char>(w >> 16), static_cast<unsigned char>(w >> 24)};
}

class KxBufferAlpha {
public:
    // [main thread] A picture of width x height in a new offscreen context of
    // the frame, opaque black; zeroed graph data; allocates.
    KxBufferAlpha(int width, int height, KxFrame* frame);
    virtual ~KxBufferAlpha();
    KxBufferAlpha(const KxBufferAlpha&) = delete;
    KxBufferAlpha& operator=(const KxBufferAlpha&) = delete;

    // [main thread] Sizing; these allocate. A new size rebuilds the gradient
    // table; the picture and internBuffer are left as they are.
    void setDimension(int width, int height);
    void createInternBuffer();
    void initUseBmpData();
    void deAllocHeightBuffers();

    // [main thread] Colours. The line colour's alpha byte is always 0.
    void setGraphColor(CColor colour);
    static void prepareColor(CColor& colour);
    void setFillColor(CColor colour, unsigned char alpha);
    void setFillColorRight(CColor colour, unsigned char alpha);
    // [main thread] Builds the gradient table when the mode changes (allocates):
    // 0 flat fillColor, 1 across columns, 2 across rows.
    void setFillMode(unsigned mode);

    // [main thread] Pixel primitives; none allocates. Ranges are half-open.
    void clearAlpha();
    void clearAlpha(int x0, int x1);
    void clearAlpha(int x0, int x1, int y0, int y1);
    // Columns x0 .. x1 - 1, pixels whose alpha is not 0.
    void premult(int x0, int x1);
    // Rows y0 .. y1 - 1 of column x, whatever their alpha.
    void premult(int x, int y0, int y1);
    void premult(int x0, int x1, int y0, int y1);
    void drawPix(int x, int y, CColor colour);
    void fillRect(CPoint p1, CPoint p2, CColor colour);
    void drawVertLine(int x, int y0, int y1, int alpha);
    void lineTo(CPoint from, CPoint to);
    void plotLineWidth(int, float, int, float, float) {}

    // [main thread] Fills after a line was drawn; none allocates.
    void fillUnder(int from, int to);
    void fillBipolar(int from, int to);
    void fillMiddleUp(int column);
    void fillMiddleDown(int column);
    // Fills under the curve held in the first column buffer, composited.
    void fillUnderMulti(int column);

    // [main thread] Graph lines; none allocates. VARIANT and Single draw
    // internBuffer (to + 1 entries read) replacing the covered pixels; Multi
    // draws values[0 .. to - from] composited onto the picture.
    void drawBufferLineWidth2VARIANT(int from, int to);
    void drawBufferLineWidth2Single(int from, int to);
    void drawBufferLineWidth2Multi(int from, int to, const float* values);
    // [main thread] Per frame: clear, the line of internBuffer, the fill of
    // fillType. No allocation.
    void transferBufferToImage();
    // [main thread] Writes the test pattern of testPhase into internBuffer and
    // renders it.
    void createTestBuffer();

    KxBitmap* bitmap = nullptr;
    unsigned char* pixels = nullptr;
    int fillType = 2;
    CColor graphColor{69, 196, 220, 0};
    CColor fillColor{0, 0, 0, 0};
    CColor fillColorRight{0, 0, 0, 0};
    int width = 0;
    int height = 0;
    float* internBuffer = nullptr;
    float* rampBuffer = nullptr;
    uint16_t* columnBuffers[3] = {nullptr, nullptr, nullptr};
    uint32_t* gradientTable = nullptr;
    unsigned fillMode = 0;
    float testPhase = 0.0f;
    float lineWidth = 0.5f;

private:
    enum class LineRule { kVariant, kSingle, kMulti };

    void buildGradientTable();
    // True when the picture can be drawn: memory of the renderer's size.
    bool pictureReady() const;
    unsigned char* pixelAt(int x, int y) const { return pixels + (static_cast<long>(y) * width + x) * 4; }
    // Column x can be drawn at every row (the picture is ready, x inside it).
    bool columnReady(int x) const { return pictureReady() && x >= 0 && x < width && height > 0; }
    // The fill colour of column x (the table's entry in mode 1).
    CColor columnFill(int x) const;
    // Entry i of the gradient table, fillColor outside it.
    CColor tableEntry(int i) const;
    // A graph value as a row position inside the picture.
    float rowOf(float value) const;
    float usedLineWidth() const;
    // The first row from y on, walking by step, whose pixel in column x has
    // alpha; height or -1 when there is none.
    int lineRowFrom(int x, int y, int step) const;
    // Rows from .. to of column x (clipped) become fill pixels.
    void fillRows(int x, int from, int to);
    // The fills of one column whose line starts at row y (its lowest pixel
    // with alpha; height when there is none); the lower bipolar fill from the
    // line's highest pixel (-1 when none; kTopUnknown: to be found).
    static constexpr int kTopUnknown = -2;
    void underColumn(int x, int y);
    void bipolarColumn(int x, int y, int top);
    void middleUp(int x, int y);
    void middleDown(int x, int top);
    void drawLine(LineRule rule, int from, int to, const float* values);
    // Writes rows lo .. hi of a finished column buffer into a picture column.
    void emitColumn(LineRule rule, const uint16_t* q, int lo, int hi, int column);

    // Per column of the frame being drawn, the lowest and highest row the
    // line covers, so that the frame's fill need not search for them.
    int* lineSpans = nullptr;
    int spanColumns = 0;
    bool recordSpans = false;
    int internSize = 0;   // entries of internBuffer
    int heightRows = 0;   // entries of each height buffer
    int gradientSize = 0; // entries of gradientTable
};
