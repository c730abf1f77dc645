/*
 * Sets up and sizes the state that the drawing routines work on: the picture's context, the line
 * data, the per-row buffers and the gradient table. resizePicture ties most of it together: it
 * replaces the context when the size changes, takes the pixel pointer anew and hands the size to
 * setDimension, which remakes the height buffers and the table. internBuffer and lineSpans stand
 * apart and keep the width they were made with until createInternBuffer runs again. Colours reach
 * the table only when it is built, on a new mode or size.
 */
#include "KxBufferAlpha.h"

#include "COffscreenContext.h"
#include "KxAligned.h"
#include "KxFrame.h"

#include <algorithm>
#include <cstring>

namespace {

// Each of the four bytes (t x right + (256 - t) x left) >> 8.
uint32_t mixColours(uint32_t left, uint32_t right, unsigned t) {
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const unsigned l = (left >> shift) & 0xFF, r = (right >> shift) & 0xFF;
        out |= ((t * r + (256 - t) * l) >> 8 & 0xFF) << shift;
    }
    return out;
}

// Entry k of n = the mix at trunc(k x 255 / n): fillColor first, stopping one
// step short of fillColorRight.
void linearTable(uint32_t* table, int n, uint32_t left, uint32_t right) {
    // For n = 4 the weights are 0, 63, 127 and 191, so the last entry still holds about a quarter
    // of left.
    for (int k = 0; k < n; ++k) {
        const auto t = static_cast<unsigned>(static_cast<float>(k) * 255.0f / static_cast<float>(n));
        table[k] = mixColours(left, right, t);
    }
}

} // namespace

KxBufferAlpha::KxBufferAlpha(int w, int h, KxFrame* frame) {
    bitmap = new KxBitmap;
    w = std::max(0, w);
    h = std::max(0, h);
    width = w;
    height = 0; // so that setDimension makes the height buffers
    // The buffers are sized from width, so width must be set before this call.
    createInternBuffer();
    setGraphColor(kBrightBlue);
    resizePicture(w, h, frame);
}

void KxBufferAlpha::resizePicture(int w, int h, KxFrame* frame) {
    w = std::max(0, w);
    h = std::max(0, h);
    if (bitmap->getWidth() != w || bitmap->getHeight() != h) {
        // Deleting the old context leaves pixels dangling until initUseBmpData below takes the new
        // memory; nothing may draw in between.
        delete bitmap->offscreen;
        bitmap->offscreen = nullptr;
        bitmap->setPictureSize(w, h);
        bitmap->offscreen = new COffscreenContext(frame, w, h, kBlackCColor, true);
    }
    initUseBmpData();
    setDimension(w, h);
}

KxBufferAlpha::~KxBufferAlpha() {
    KxDeAlocAligned(internBuffer);
    delete[] lineSpans;
    deAllocHeightBuffers();
    delete[] gradientTable;
    bitmap->forget();
}

void KxBufferAlpha::setDimension(int w, int h) {
    w = std::max(0, w);
    h = std::max(0, h);
    const bool resized = w != width || h != height;
    width = w;
    // A heightRows of 0 means the buffers are missing, at first use or after a failed ramp
    // allocation, so passing the same size again retries.
    if (h != height || heightRows == 0) {
        height = h;
        deAllocHeightBuffers();
        heightRows = h + 3;
        for (uint16_t*& column : columnBuffers) column = new uint16_t[heightRows]();
        rampBuffer = KxAlocAlignedFloat(heightRows);
        if (rampBuffer == nullptr) {
            // All or nothing: without the ramp the column buffers go too, and heightRows drops to
            // 0, which fillUnderMulti checks before it reads them.
            deAllocHeightBuffers();
        } else {
            std::fill(rampBuffer, rampBuffer + heightRows, 0.0f);
        }
    }
    // The table has one entry per column or row: a new size needs a new one.
    if (resized) buildGradientTable();
}

void KxBufferAlpha::blitTo(CDrawContext* context, const CRect& view, const CRect& area, bool mirrored) const {
    if (context == nullptr || bitmap == nullptr || bitmap->offscreen == nullptr) return;
    CRect part = area;
    part.bound(view);
    if (part.isEmpty()) return;
    const CCoord dx = part.left - view.left, dy = part.top - view.top;
    if (!mirrored) {
        bitmap->offscreen->copyFrom(context, part, CPoint(dx, dy), false, -1);
        return;
    }
    // The context mirrors within the band of the part: taking the picture
    // rows that mirror onto it keeps the axis at the view's middle.
    const CCoord band = part.getHeight();
    // With a view 100 high and a part of 20 rows at dy = 10, the copy starts at row 70: rows 70 to
    // 89 are flipped and row 89 shows at the part's top.
    bitmap->offscreen->copyFrom(context, part, CPoint(dx, view.getHeight() - dy - band), false,
                                static_cast<int>(band));
}

void KxBufferAlpha::createInternBuffer() {
    delete[] lineSpans;
    spanColumns = width;
    lineSpans = new int[2 * static_cast<size_t>(width) + 2];
    KxDeAlocAligned(internBuffer);
    internSize = width + 4;
    internBuffer = KxAlocAlignedFloat(internSize);
    if (internBuffer == nullptr) {
        internSize = 0;
        return;
    }
    std::fill(internBuffer, internBuffer + internSize, 0.0f);
}

void KxBufferAlpha::initUseBmpData() {
    pixels = bitmap != nullptr && bitmap->offscreen != nullptr
                 ? static_cast<unsigned char*>(bitmap->offscreen->getPixels())
                 : nullptr;
}

void KxBufferAlpha::deAllocHeightBuffers() {
    for (uint16_t*& column : columnBuffers) {
        delete[] column;
        column = nullptr;
    }
    KxDeAlocAligned(rampBuffer);
    rampBuffer = nullptr;
    heightRows = 0;
}

void KxBufferAlpha::setGraphColor(CColor colour) {
    prepareColor(colour);
    graphColor = colour;
}

void KxBufferAlpha::prepareColor(CColor& colour) { colour.alpha = 0; }

void KxBufferAlpha::setFillColor(CColor colour, unsigned char alpha) {
    colour.alpha = alpha;
    fillColor = colour;
}

void KxBufferAlpha::setFillColorRight(CColor colour, unsigned char alpha) {
    colour.alpha = alpha;
    fillColorRight = colour;
}

void KxBufferAlpha::setFillMode(unsigned mode) {
    // Built once per change of mode: later colour changes keep the old table.
    if (mode == fillMode) return;
    fillMode = mode;
    buildGradientTable();
}

void KxBufferAlpha::buildGradientTable() {
    delete[] gradientTable;
    gradientTable = nullptr;
    gradientSize = 0;
    // Flat fill or an empty picture gets no table, and tableEntry then answers with fillColor.
    const int n = fillMode == 2 ? height : (fillMode == 1 ? width : 0);
    if (n <= 0) return;
    gradientTable = new uint32_t[n]();
    gradientSize = n;
    const uint32_t left = kxPackRGBA(fillColor), right = kxPackRGBA(fillColorRight);
    if (fillMode == 1 || fillType != 2) {
        linearTable(gradientTable, n, left, right);
        return;
    }
    // Bipolar: symmetric about the centre row, fillColor there, the right
    // colour at both ends.
    const int h = n >> 1;
    gradientTable[h] = left;
    if (n >= 2) {
        const float step = 1.0f / static_cast<float>(h);
        // For n = 5, h is 2: k = 0 writes entry 2, and k = 1 writes entries 1 and 3 with t = 127.
        for (int k = 0; k < h; ++k) {
            const auto t = static_cast<unsigned>(static_cast<float>(k) * 255.0f * step);
            gradientTable[h + k] = gradientTable[h - k] = mixColours(left, right, t);
        }
    }
    // The loop never reaches row 0, nor the last row when n is odd; when n is even this replaces
    // the mix there. A single row ends up as fillColorRight.
    gradientTable[n - 1] = right;
    gradientTable[0] = right;
}

bool KxBufferAlpha::pictureReady() const {
    // setDimension can change the size without touching the context, so both sizes are compared
    // before any offset built from width is used.
    return pixels != nullptr && bitmap != nullptr && bitmap->offscreen != nullptr && width > 0 && height > 0 &&
           bitmap->offscreen->getWidth() == width && bitmap->offscreen->getHeight() == height;
}

CColor KxBufferAlpha::tableEntry(int i) const {
    return gradientTable != nullptr && i >= 0 && i < gradientSize ? kxUnpackRGBA(gradientTable[i]) : fillColor;
}

CColor KxBufferAlpha::columnFill(int x) const { return fillMode == 1 ? tableEntry(x) : fillColor; }

float KxBufferAlpha::rowOf(float value) const {
    if (!(value > 0.0f)) return 0.0f; // NaN too
    const auto top = static_cast<float>(std::max(0, height - 1));
    return value < top ? value : top;
}

float KxBufferAlpha::usedLineWidth() const {
    // The negated test also turns NaN into 0.
    if (!(lineWidth > 0.0f)) return 0.0f;
    return std::min(lineWidth, 1.0f);
}
