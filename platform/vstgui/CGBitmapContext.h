// Stand-ins for the few CoreGraphics objects the kit's drawing additions hand
// around: a bitmap context over pixel memory in one of two byte layouts, an
// image, and a path. Drawing itself goes through cairo: a bitmap context keeps
// a native cairo image (its shadow) next to its pixel memory, and the two are
// copied into each other at the points the kit defines (COffscreenContext.h).
#pragma once

#include "CGeometry.h"

#include <cstdint>
#include <vector>

typedef struct _cairo_surface cairo_surface_t;

struct CGContext {
    unsigned char* pixels = nullptr; // premultiplied; R,G,B,A (alphaLast) or A,R,G,B per pixel
    long width = 0;
    long height = 0;
    long bytesPerRow = 0;
    bool alphaLast = false;
    cairo_surface_t* shadow = nullptr; // native cairo ARGB32, what drawing goes into
    bool shadowNewer = false;          // drawn into since the pixels were last brought up to date
};
typedef CGContext* CGContextRef;

// [main thread] Frees the context and its shadow; the pixel memory stays with
// whoever allocated it.
void CGContextRelease(CGContextRef context);
// [main thread] Copies the pixel memory into the shadow (before drawing) or
// the shadow into the pixel memory (when drawing is done).
void cgContextPixelsToShadow(CGContextRef context);
void cgContextShadowToPixels(CGContextRef context);

// An image: a cairo surface of its own (a copy), released by the caller.
struct CGImage {
    cairo_surface_t* surface = nullptr;
};
typedef CGImage* CGImageRef;
void CGImageRelease(CGImageRef image);

struct CGRect {
    CCoord x = 0;
    CCoord y = 0;
    CCoord width = 0;
    CCoord height = 0;
};
inline CGRect CGRectMake(CCoord x, CCoord y, CCoord w, CCoord h) { return CGRect{x, y, w, h}; }

// A path of moves, lines and quadratic curves, in the order added.
struct CGPath {
    enum Kind { kMove, kLine, kQuad };
    struct Element {
        Kind kind;
        CPoint point;
        CPoint control; // quadratic curves only
    };
    std::vector<Element> elements;
    bool closed = false;
};
typedef CGPath* CGMutablePathRef;
void CGPathRelease(CGMutablePathRef path);

// Converts premultiplied pixels between the two kit layouts and cairo's native
// 32-bit words ((a << 24) | (r << 16) | (g << 8) | b).
void kxLayoutToNative(const unsigned char* src, long srcStride, bool alphaLast, uint32_t* dst, long dstStride,
                      long width, long height);
void kxNativeToLayout(const uint32_t* src, long srcStride, unsigned char* dst, long dstStride, bool alphaLast,
                      long width, long height);
