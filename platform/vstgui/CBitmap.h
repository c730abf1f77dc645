// The kit's bitmap: an image found by its exact file name in the bundle's
// Contents/Resources folder (or in a folder a test sets) and decoded by
// stb_image, PNG or BMP whatever the extension says; or pixel memory that an
// offscreen context draws into. A file that cannot be found or decoded gives a
// 0 x 0 bitmap that draws nothing.
//
// Drawing: draw(context, r, offset) puts the image's point `offset` on r's
// top-left corner and draws the part that falls inside r (and the context's
// clip); nothing is drawn where the source lies beyond the image. The image's
// own alpha is honoured (drawTransparent is the same); drawAlphaBlend further
// scales it by alpha / 255. Pixels are copied without filtering.
#pragma once

#include "CBaseObject.h"
#include "CGBitmapContext.h"
#include "CGeometry.h"

#include <string>

class CDrawContext;
class CFrame;
typedef struct _cairo_surface cairo_surface_t;

// Names a bitmap: a file name, or a number n standing for "bmp%05d.png" (then
// "bmp%05d.bmp").
class CResourceDescription {
public:
    enum Type { kIntegerType = 0, kStringType = 1 };
    CResourceDescription(long id) : type(kIntegerType), id(id) {}
    CResourceDescription(const char* name) : type(kStringType), name(name != nullptr ? name : "") {}

    Type type;
    long id = 0;
    std::string name;
};

class CBitmap : public CBaseObject {
public:
    // [main thread] A bitmap of the named file. With deferredLoad nonzero and
    // no tint nothing is loaded yet; otherwise it loads now and, with a tint,
    // takes the tint's colour (tint()).
    CBitmap(const CResourceDescription& desc, int deferredLoad = 0, const CColor* tint = nullptr);
    // [main thread] A bitmap of cleared (transparent) pixel memory.
    CBitmap(CFrame& frame, long width, long height);
    ~CBitmap() override;

    // [main thread] all of these.
    void draw(CDrawContext* context, const CRect& rect, const CPoint& offset = CPoint(0, 0));
    void drawTransparent(CDrawContext* context, const CRect& rect, const CPoint& offset = CPoint(0, 0));
    void drawAlphaBlend(CDrawContext* context, const CRect& rect, const CPoint& offset = CPoint(0, 0),
                        unsigned char alpha = 128);

    CCoord getWidth() const { return width; }
    CCoord getHeight() const { return height; }
    // Loaded: it has an image or pixel memory.
    bool isLoaded() const { return image != nullptr || pixels != nullptr; }
    const CResourceDescription& getResourceDescription() const { return resourceDesc; }
    void setTransparentColor(const CColor& color) { transparentColor = color; }
    CColor getTransparentColor() const { return transparentColor; }
    void setNoAlpha(bool state) { noAlpha = state; }
    bool getNoAlpha() const { return noAlpha; }

    // Loads from the resource when not loaded yet; true when loaded afterwards.
    bool checkInitialization();
    // Loads when not loaded and deferredLoad is exactly 1.
    void loadIfLate();
    // Loads when not loaded.
    void forceLoad();
    // The colour everywhere the image has coverage, the image's alpha as shape.
    void tint(CColor color);
    // Width x height 32-bit pixels into destination, bytes R, G, B, A
    // (premultiplied); false when there is neither image nor pixel memory.
    bool CopyRawData(void* destination);

    // Pixel memory: width x height pixels, bytes A, R, G, B (premultiplied).
    // getBits gives null when there is none; allocatePixels makes cleared
    // memory (dropping an image). After writing it, call setBitsDirty.
    unsigned char* getBits() const { return pixels; }
    unsigned char* allocatePixels();
    void setBitsDirty() { bitsDirty = true; }

    // The image as a native cairo surface (null when not loaded); owned here.
    cairo_surface_t* getSurface();

    int deferredLoad = 0;

    // [main thread] The folder files are looked up in; empty means the bundle's
    // Contents/Resources folder, found from the module the kit is linked into.
    static void setResourceFolder(const std::string& folder);
    static std::string getResourceFolder();
    // <bundle>/Contents/Resources for a module <bundle>/Contents/<platform>/<name>;
    // empty for a module outside a bundle (nothing is then found).
    static std::string resourceFolderOfModule(const std::string& modulePath);

protected:
    // Takes a reference to surface as the image.
    void adoptSurface(cairo_surface_t* surface);
    // For a bitmap whose picture a subclass keeps elsewhere (an offscreen's
    // memory): the size it reports. Pixel memory of another size is released,
    // since it no longer matches.
    void setBitmapSize(long newWidth, long newHeight);

private:
    bool loadFromResource();
    void drawImage(CDrawContext* context, const CRect& rect, const CPoint& offset, double alpha);

    CResourceDescription resourceDesc;
    CColor transparentColor{255, 255, 255, 0};
    bool noAlpha = false;
    cairo_surface_t* image = nullptr;
    unsigned char* pixels = nullptr;
    bool bitsDirty = false;
    long width = 0;
    long height = 0;
};

// A bitmap over an existing image (for example an offscreen's getCGImage),
// which it keeps while it lives; its size is the image's. The caller still
// releases its own image.
class CBitmapForOC : public CBitmap {
public:
    explicit CBitmapForOC(CGImageRef image);
};
