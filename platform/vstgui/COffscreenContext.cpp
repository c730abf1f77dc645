/*
 * Keeps two copies of one picture in step: pixel memory in the kit's layout and a cairo image that
 * receives the drawing. beforeDrawing() loads the memory into the image once, flush() writes the
 * image back, and shadowNewer tells which side is ahead. Reading calls such as copyFrom() and
 * getCGImage() first save pending drawing, then reload the image from memory. The memory is either
 * the context's own or a bitmap's, which decides what the destructor frees.
 */
#include "COffscreenContext.h"

#include "CBitmap.h"

#include <cairo.h>

#include <cstdlib>
#include <cstring>

namespace {

// A context that draws nothing still needs a surface to stand on.
cairo_surface_t* surfaceOf(CGContextRef cg) {
    return cg != nullptr ? cg->shadow : nullptr;
}

} // namespace

CGContextRef createOffscreenBitmap(long width, long height, void** pixels, bool alphaLast) {
    if (width <= 0 || height <= 0 || pixels == nullptr) return nullptr;
    // The casts come before the multiplication so that it is done in size_t; 20 x 20 pixels take
    // 1600 bytes. Memory passed in by the caller must hold at least this much.
    const size_t bytes = static_cast<size_t>(width) * 4 * static_cast<size_t>(height);
    if (*pixels == nullptr) {
        *pixels = std::malloc(bytes);
        if (*pixels == nullptr) return nullptr;
    }
    std::memset(*pixels, 0, bytes);
    cairo_surface_t* shadow = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    // cairo reports failure through an error surface rather than a null pointer, so the status has
    // to be asked.
    if (cairo_surface_status(shadow) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(shadow);
        return nullptr;
    }
    auto* cg = new CGContext;
    cg->pixels = static_cast<unsigned char*>(*pixels);
    cg->width = width;
    cg->height = height;
    cg->bytesPerRow = width * 4;
    cg->alphaLast = alphaLast;
    cg->shadow = shadow;
    // The cleared memory and the new cairo image are both all zero, so neither side is ahead yet.
    cg->shadowNewer = false;
    return cg;
}

COffscreenContext::COffscreenContext(CGContextRef context, long width, long height)
    : CDrawContext(surfaceOf(context) != nullptr ? surfaceOf(context)
                                                  : cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1)),
      cg(context), offscreenWidth(width), offscreenHeight(height) {
    if (context == nullptr) cairo_surface_destroy(getSurface()); // the base holds its own reference
}

// The lambda runs before the base and the members exist, so it may use only the parameters;
// ownership of the memory is noted afterwards in the body.
COffscreenContext::COffscreenContext(CFrame*, long width, long height, const CColor background, bool alphaLast)
    : COffscreenContext(
          [&] {
              void* memory = nullptr;
              return createOffscreenBitmap(width, height, &memory, alphaLast);
          }(),
          width, height) {
    ownsPixels = cg != nullptr;
    if (cg == nullptr) return;
    setFillColor(background);
    setFrameColor(background);
    fillRect(CRect(0, 0, width, height));
    frameRect(CRect(0, 0, width, height));
}

COffscreenContext::COffscreenContext(CDrawContext*, CBitmap* bg, bool inBitmap, const CPoint& offset)
    : COffscreenContext(
          [&]() -> CGContextRef {
              // The offset shortens the area: a 100 x 50 bitmap with offset (10, 5) gives 90 x 45.
              const long w = bg != nullptr ? static_cast<long>(bg->getWidth() - offset.x) : 20;
              const long h = bg != nullptr ? static_cast<long>(bg->getHeight() - offset.y) : 20;
              if (w <= 0 || h <= 0) return nullptr;
              if (inBitmap && bg != nullptr) {
                  void* memory = bg->allocatePixels();
                  if (memory == nullptr) return nullptr;
                  // The context spans the whole bitmap, not the shortened area, because the memory
                  // is addressed in rows of the bitmap's full width times 4 bytes.
                  CGContextRef c = createOffscreenBitmap(static_cast<long>(bg->getWidth()),
                                                         static_cast<long>(bg->getHeight()), &memory, false);
                  return c;
              }
              void* memory = nullptr;
              return createOffscreenBitmap(w, h, &memory, false);
          }(),
          bg != nullptr ? static_cast<long>(bg->getWidth() - offset.x) : 20,
          bg != nullptr ? static_cast<long>(bg->getHeight() - offset.y) : 20) {
    if (cg == nullptr) {
        offscreenWidth = offscreenHeight = 0;
        return;
    }
    drawInBitmap = inBitmap && bg != nullptr;
    ownsPixels = !drawInBitmap;
    background = bg;
    // Holds the bitmap for the context's lifetime, since its pixels may be in use; the destructor
    // gives the reference back.
    if (background != nullptr) background->remember();
    if (drawInBitmap) return;
    const CRect area(0, 0, offscreenWidth, offscreenHeight);
    if (bg != nullptr) {
        bg->draw(this, area, offset);
    } else {
        setFillColor(kBlackCColor);
        fillRect(area);
    }
}

COffscreenContext::~COffscreenContext() {
    if (cg != nullptr) {
        if (drawInBitmap && background != nullptr) {
            // The drawing must reach the bitmap's memory before the bitmap is marked changed, and
            // before the shadow is released below.
            flush();
            background->setBitsDirty();
        }
        // Freed before the context, because the address is read from it and CGContextRelease()
        // leaves pixel memory alone.
        if (ownsPixels) std::free(cg->pixels);
        CGContextRelease(cg);
    }
    if (background != nullptr) background->forget();
}

void COffscreenContext::beforeDrawing() {
    // Later drawing calls must not reload the memory, or they would wipe out what has been drawn
    // since the first one.
    if (cg == nullptr || cg->shadowNewer) return;
    cgContextPixelsToShadow(cg);
    cg->shadowNewer = true;
}

void COffscreenContext::flush() {
    if (cg != nullptr && cg->shadowNewer) cgContextShadowToPixels(cg);
}

void* COffscreenContext::getPixels() {
    if (cg == nullptr) return nullptr;
    flush();
    return cg->pixels;
}

// The argument is ignored and nothing is freed: the context stays usable until the destructor.
void COffscreenContext::releaseCGContext(CGContextRef) {
    flush();
    if (drawInBitmap && background != nullptr) background->setBitsDirty();
}

CGImageRef COffscreenContext::getCGImage() const {
    if (cg == nullptr) return nullptr;
    if (cg->shadowNewer) cgContextShadowToPixels(cg);
    // The memory may have been written directly: the image is made from it.
    cgContextPixelsToShadow(cg);
    cairo_surface_t* copy = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, cg->width, cg->height);
    cairo_t* cr = cairo_create(copy);
    cairo_set_source_surface(cr, cg->shadow, 0, 0);
    // The source operator replaces the target pixels, alpha included, instead of blending over
    // them.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    auto* image = new CGImage;
    image->surface = copy;
    return image;
}

void COffscreenContext::copyFrom(CDrawContext* destination, CRect destRect, CPoint srcOffset, bool, int flipHeight) {
    if (cg == nullptr || destination == nullptr) return;
    // Pending drawing is saved first; reloading straight away would overwrite it with the older
    // memory.
    if (cg->shadowNewer) cgContextShadowToPixels(cg);
    // The memory may have been written directly since.
    cgContextPixelsToShadow(cg);
    destination->drawSurface(cg->shadow, destRect, srcOffset, 1.0, flipHeight);
}

void COffscreenContext::copyTo(CDrawContext*, CRect&, CPoint) {}
