// The kit's drawing context, drawing into a cairo image surface of its own:
// headless, and the same on every machine. This seed measures text; the
// widget library grows the drawing operations on it.
#pragma once

#include "CFontDesc.h"
#include "CGeometry.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

class CDrawContext {
public:
    // [main thread] A context over a new width x height ARGB image.
    CDrawContext(int width = 1, int height = 1);
    virtual ~CDrawContext();
    CDrawContext(const CDrawContext&) = delete;
    CDrawContext& operator=(const CDrawContext&) = delete;

    // [main thread] The current font; size 0 keeps the font's own size and
    // style -1 its own style. The context takes a reference to the font.
    void setFont(CFontRef font, const CCoord& size = 0, const long& style = -1);
    CFontRef getFont() const { return font; }
    CCoord getFontSize() const { return fontSize; }
    long getFontStyle() const { return fontStyle; }

    // [main thread] Width in pixels of the text in the current font (the
    // advance of its glyphs); 0 for null or empty text.
    CCoord getStringWidth(const char* text);

    cairo_t* getCairo() const { return cr; }
    cairo_surface_t* getSurface() const { return surface; }

private:
    void applyFont();

    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;
    CFontRef font = nullptr;
    CCoord fontSize = 12;
    long fontStyle = 0;
};
