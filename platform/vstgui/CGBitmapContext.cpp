/*
 * Copies pixels between a bitmap context's own bytes and a cairo image surface, its shadow, and
 * releases contexts, images and paths. The two context functions prepare the surface and its
 * stride, then leave the work to a pair of loops that reorder the channels. Each copy covers the
 * whole bitmap.
 */
#include "CGBitmapContext.h"

#include <cairo.h>

void CGContextRelease(CGContextRef context) {
    if (context == nullptr) return;
    if (context->shadow != nullptr) cairo_surface_destroy(context->shadow);
    delete context;
}

void cgContextPixelsToShadow(CGContextRef context) {
    if (context == nullptr || context->shadow == nullptr || context->pixels == nullptr) return;
    // cairo needs a flush before its pixels are touched directly and mark_dirty after they are
    // written; without them it could work from stale contents.
    cairo_surface_flush(context->shadow);
    auto* dst = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(context->shadow));
    // cairo gives the stride in bytes, the loops count 32-bit words: 400 bytes become 100.
    const long dstStride = cairo_image_surface_get_stride(context->shadow) / 4;
    kxLayoutToNative(context->pixels, context->bytesPerRow, context->alphaLast, dst, dstStride, context->width,
                     context->height);
    cairo_surface_mark_dirty(context->shadow);
}

void cgContextShadowToPixels(CGContextRef context) {
    if (context == nullptr || context->shadow == nullptr || context->pixels == nullptr) return;
    cairo_surface_flush(context->shadow);
    const auto* src = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(context->shadow));
    const long srcStride = cairo_image_surface_get_stride(context->shadow) / 4;
    kxNativeToLayout(src, srcStride, context->pixels, context->bytesPerRow, context->alphaLast, context->width,
                     context->height);
    // Both sides now match, so the shadow no longer holds newer pixels.
    context->shadowNewer = false;
}

void CGImageRelease(CGImageRef image) {
    if (image == nullptr) return;
    if (image->surface != nullptr) cairo_surface_destroy(image->surface);
    delete image;
}

void CGPathRelease(CGMutablePathRef path) { delete path; }

// srcStride is in bytes, dstStride in 32-bit words. With alpha last, the bytes 10 20 30 FF (hex)
// become 0xFF102030; with alpha first, FF 10 20 30 gives the same word. Colours are not multiplied
// by alpha here.
void kxLayoutToNative(const unsigned char* src, long srcStride, bool alphaLast, uint32_t* dst, long dstStride,
                      long width, long height) {
    for (long y = 0; y < height; ++y) {
        const unsigned char* s = src + y * srcStride;
        uint32_t* d = dst + y * dstStride;
        for (long x = 0; x < width; ++x, s += 4) {
            const uint32_t r = alphaLast ? s[0] : s[1];
            const uint32_t g = alphaLast ? s[1] : s[2];
            const uint32_t b = alphaLast ? s[2] : s[3];
            const uint32_t a = alphaLast ? s[3] : s[0];
            d[x] = (a << 24) | (r << 16) | (g << 8) | b;
        }
    }
}

// The reverse, so here srcStride is in words and dstStride in bytes. Shifts pick the channels,
// which keeps the result independent of the machine's byte order.
void kxNativeToLayout(const uint32_t* src, long srcStride, unsigned char* dst, long dstStride, bool alphaLast,
                      long width, long height) {
    for (long y = 0; y < height; ++y) {
        const uint32_t* s = src + y * srcStride;
        unsigned char* d = dst + y * dstStride;
        for (long x = 0; x < width; ++x, d += 4) {
            const uint32_t p = s[x];
            const unsigned char a = p >> 24, r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            if (alphaLast) {
                d[0] = r;
                d[1] = g;
                d[2] = b;
                d[3] = a;
            } else {
                d[0] = a;
                d[1] = r;
                d[2] = g;
                d[3] = b;
            }
        }
    }
}
