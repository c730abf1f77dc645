// A 32-bit pixel buffer that views write into pixel by pixel and then copy onto
// the screen in one operation. Its memory is the pixel memory of a kit
// offscreen context, created lazily by the first draw.
//
// Pixel words: bytes A, R, G, B in memory (premultiplied alpha first, as the
// offscreen is made); the offscreen copy converts them to cairo's native words
// in one place (kxLayoutToNative). A colour {r, g, b, a} is stored as
// a | r << 8 | g << 16 | b << 24, unpremultiplied as given.
//
// Blending: every blending operation mixes all four bytes, each with its own
// channel (byte 0 alpha, 1 red, 2 green, 3 blue), so a blended word keeps the
// layout above. Compositing: the blit draws the words as premultiplied ARGB
// with the OVER operator, each channel saturating at 255: dst = src + dst x
// (255 - A) / 255. An opaque word (A = 255) replaces the target; a word with
// A = 0 adds its colour to the target (the library's alpha-0 colours glow over
// a dark background); colour bytes no larger than A are ordinary translucency.
//
// Every write is clipped to the buffer (0 <= x < rowLength, 0 <= y < height).
// A size change releases the memory: writes before the next draw do nothing.
#pragma once

#include "CGeometry.h"

#include <bit>
#include <cstdint>

class CDrawContext;
class COffscreenContext;

static_assert(std::endian::native == std::endian::little, "pixel words are laid out for little-endian memory");

// [any thread] The pixel word of a colour.
inline uint32_t kxPackColor(const CColor& c) {
    return uint32_t(c.alpha) | uint32_t(c.red) << 8 | uint32_t(c.green) << 16 | uint32_t(c.blue) << 24;
}
// [any thread] The pixel word of four bytes.
inline uint32_t charToIntCol(unsigned char r, unsigned char g, unsigned char b, unsigned char a) {
    return kxPackColor(CColor{r, g, b, a});
}
// [any thread] The colour of a pixel word.
inline CColor kxUnpackColor(uint32_t w) {
    return CColor{static_cast<unsigned char>(w >> 8), static_cast<unsigned char>(w >> 16),
                  static_cast<unsigned char>(w >> 24), static_cast<unsigned char>(w)};
}

class KxRawBlit {
public:
    // [main thread] Sizes only; no memory until the first draw.
    KxRawBlit(long width = 0, long height = 0);
    virtual ~KxRawBlit();
    KxRawBlit(const KxRawBlit&) = delete;
    KxRawBlit& operator=(const KxRawBlit&) = delete;

    // [main thread] all of these; none allocates except draw and drawRaw.
    // A changed size releases the memory; the next draw makes it anew.
    void setSize(long width, long height);
    void alloc();
    void dealloc();

    // Without memory: makes it (cleared to black, or transparent for
    // drawRaw) and copies nothing. With memory: copies the buffer to the
    // context at destination from sourceOffset (drawRaw mirrored within
    // flipHeight when it is >= 0).
    void draw(CDrawContext* context, const CRect& destination, const CPoint& sourceOffset);
    void drawRaw(CDrawContext* context, CRect& destination, const CPoint& sourceOffset, int flipHeight);

    // 0 outside the buffer or without memory.
    uint32_t getpixelColor(unsigned x, unsigned y) const;
    void fill(CColor c);
    void drawPixel(long x, long y, CColor c);
    void drawPixel(long x, long y, CColor c, float alpha);
    // Rows y1 .. y2 - 1 (columns x1 .. x2 - 1); nothing when the start is not below the end.
    void vertLine(unsigned x, unsigned y1, unsigned y2, CColor c);
    void horizLine(unsigned y, unsigned x1, unsigned x2, CColor c);
    void drawLine(CPoint& a, CPoint& b, CColor c);
    void drawLineBlended(CPoint& a, CPoint& b, CColor c, float alpha);
    void fadeWithColor(CColor c, float f);
    void fadeWithRawBlit(KxRawBlit* other, float f);
    void fadeAlphaAway(float f);
    void fadeAlphaAwayCircleOptimization(float f);
    void drawFadingFrame(CColor c, unsigned n);

    // The words of row y, which must lie inside the buffer.
    uint32_t* row(long y) { return pixels + y * rowLength; }

    uint32_t* pixels = nullptr;
    long rowLength = 0;
    long height = 0;
    uint32_t pixelCount = 0;
    COffscreenContext* offscreen = nullptr;

private:
    void release();
    void create(const CColor& background);
    bool inside(long x, long y) const { return pixels != nullptr && x >= 0 && y >= 0 && x < rowLength && y < height; }
    void blendPixel(long x, long y, CColor c, float w);
    template <class Plot>
    void walkLine(const CPoint& a, const CPoint& b, Plot plot);
    long words() const { return rowLength * height; }
};

// [any thread] Float to int truncated toward zero, NaN as 0, kept inside +-2^30.
inline int kxTrunc(float v) {
    constexpr float limit = 1073741824.0f;
    if (!(v == v)) return 0;
    return static_cast<int>(v < -limit ? -limit : (v > limit ? limit : v));
}

inline void KxRawBlit::drawPixel(long x, long y, CColor c) {
    if (inside(x, y)) pixels[y * rowLength + x] = kxPackColor(c);
}
