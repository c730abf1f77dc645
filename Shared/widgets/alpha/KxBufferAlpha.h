// The software renderer behind the library's animated graph widgets: it draws
// anti-aliased graph lines, fills under or around them, glow graphs, coverage
// stamps and single pixels byte by byte into a picture that lives in the
// memory of a kit offscreen context, which its widget then blits.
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

class CDrawContext;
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
    // The same within rows y0 .. y1 - 1.
    void premultRuns(int x0, int x1, int y0, int y1);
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

    // [main thread] Glow graphs: every column shows its point with soft tails
    // towards its higher and its lower neighbour, whose length follows the
    // slope and whose profile lineWidth shapes. Values are 0 (bottom row) to 1
    // (top row). updateImage draws internBuffer replacing the pixels (columns
    // from .. to - 1, reading entry to); updateImageMulti draws values[0 ..
    // to - from] composited through the first column buffer, with the fill
    // under the curve for fillType 1. No allocation.
    void updateImage(int from, int to);
    void updateImageMulti(int from, int to, const float* values);
    // [main thread] One tail of a glow point at row position y, upwards for a
    // positive slope: into pixel column `column` (rows `width` pixels apart),
    // or into the first column buffer. Returns the row where it ends.
    int energyGradient(float slope, float y, int column, int width, int height, float shape, int startAlpha);
    int energyGradientMulti(float slope, float y, int column, int width, int height, float shape, int startAlpha);

    // [main thread] Coverage stamps in a colour (its red, green and blue; the
    // coverage comes from the map), over-blended onto the picture and cut to
    // it. No allocation.
    // A map of n x n bytes around (x, y); its centre cell lands on (x + 1, y - 1).
    void drawAlphaMap(CColor colour, int x, int y, const unsigned char* map, unsigned n);
    // The variant of a sheet of 10 x 10 sub-pixel shifted maps of size n for
    // the fractions of (x, y), every coverage shifted right by shift.
    void drawAlphaMap2(CColor colour, float x, float y, const unsigned char* sheet, unsigned n, unsigned char shift);
    // The outline ring of a 7 x 7 sub-pixel sheet, halved when half is set.
    void drawAlphaMap7x7(CColor colour, float x, float y, const unsigned char* sheet, bool half);
    // An eight-pixel vertical stroke brightening downwards from (x, y),
    // split between two columns by the fraction of x.
    void drawAlphaLine(CColor colour, float x, float y, const unsigned char* unusedMap, unsigned unusedSize);
    // A cross of the ramp's n coverages from (x, y): right, left and, blended
    // twice, along increasing rows.
    void drawGradient(CColor colour, float x, float y, const unsigned char* ramp, unsigned n);

    // [main thread] A new offscreen context of width x height (opaque black)
    // when the bitmap's size differs, the pixel pointer taken from it and the
    // buffers sized by setDimension; allocates.
    void resizePicture(int width, int height, KxFrame* frame);
    // [main thread] Copies the picture into the part `area` of a view's
    // rectangle `view` (the picture's (0, 0) on the view's top-left corner).
    // Mirrored, the picture's first row shows at the view's bottom row, also
    // when only a part is redrawn.
    void blitTo(CDrawContext* context, const CRect& view, const CRect& area, bool mirrored) const;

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
    // Over-blends the colour at coverage k onto (x, y) when k is not 0 and
    // the pixel lies inside the picture.
    void blendAt(const CColor& colour, long x, long y, unsigned k);
    // The stamp of a map with rows `stride` bytes apart, its cell (0, 0) on
    // (left, top), cut to the picture.
    void stampMap(const CColor& colour, long left, long top, const unsigned char* map, unsigned n, long stride,
                  unsigned shift);

    // Per column of the frame being drawn, the lowest and highest row the
    // line covers, so that the frame's fill need not search for them.
    int* lineSpans = nullptr;
    int spanColumns = 0;
    bool recordSpans = false;
    int internSize = 0;   // entries of internBuffer
    int heightRows = 0;   // entries of each height buffer
    int gradientSize = 0; // entries of gradientTable
};
