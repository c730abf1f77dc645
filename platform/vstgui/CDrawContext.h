// The kit's drawing context, drawing into a cairo image surface: headless, and
// the same on every machine. Shapes are drawn without antialiasing (as the
// kit's own contexts are set up); text is drawn with greyscale antialiasing.
//
// The kit's pixel rules (coordinates are local: the offset is added to them):
// - Pixel (x, y) is the square [x, x + 1) x [y, y + 1).
// - fillRect(r) colours the pixels left <= x < right, top <= y < bottom.
// - frameRect(r) with line width w colours the outline inside r: the w
//   outermost rows and columns of the pixels fillRect(r) would colour.
// - A line of width 1 from a to b colours the pixels of the Bresenham walk from
//   a to b, both end points included (a one-point line colours that pixel; at
//   an exact half step the walk moves on toward b);
//   consecutive lineTo calls colour their shared point once. A wider line is
//   the stroke of that width along the centres of its end pixels, with square
//   caps. The on-off dash draws 3 x width pixels, then leaves as many out,
//   counted along the line's longer axis from its start.
// - Colours and the global alpha are honoured: alpha 0 draws nothing, other
//   values blend over what is there.
// - drawString(text, r, opaque, align) puts the text's advance box left,
//   centred or right in r (0, 1, 2) and its baseline at
//   r.top + round((r.height + ascent - descent) / 2), with the font's ascent and
//   descent: the text sits vertically centred on r. Text is cut to r.
// - The clip rectangle is set in local coordinates and kept in device
//   coordinates (getClipRect gives it back in local coordinates). Without one
//   the whole surface is drawn into.
#pragma once

#include "CFontDesc.h"
#include "CGBitmapContext.h"
#include "CGeometry.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

enum CLineStyle { kLineSolid = 0, kLineOnOffDash = 1 };
enum CDrawStyle { kDrawStroked = 0, kDrawFilled = 1, kDrawFilledAndStroked = 2 };
enum CHoriTxtAlign { kLeftText = 0, kCenterText = 1, kRightText = 2 };

class CDrawContext {
public:
    // [main thread] A context over a new, cleared width x height ARGB image.
    CDrawContext(int width = 1, int height = 1);
    // [main thread] A context over an existing image surface (it takes a reference).
    explicit CDrawContext(cairo_surface_t* surface);
    virtual ~CDrawContext();
    CDrawContext(const CDrawContext&) = delete;
    CDrawContext& operator=(const CDrawContext&) = delete;

    // [main thread] all of these.
    int getWidth() const { return width; }
    int getHeight() const { return height; }

    // The current font; size 0 keeps the font's own size and style -1 its own
    // style. The context takes a reference to the font.
    void setFont(CFontRef font, const CCoord& size = 0, const long& style = -1);
    CFontRef getFont() const { return font; }
    CCoord getFontSize() const { return fontSize; }
    long getFontStyle() const { return fontStyle; }
    // Extra spacing between characters in points, applied to drawn text.
    void setFontSpace(float space);
    float getFontSpace() const { return fontSpace; }

    // Width in pixels of the text in the current font (the advance of its
    // glyphs, spacing included); 0 for null or empty text.
    CCoord getStringWidth(const char* text);

    void setFillColor(const CColor& color) { fillColor = color; }
    CColor getFillColor() const { return fillColor; }
    void setFrameColor(const CColor& color) { frameColor = color; }
    CColor getFrameColor() const { return frameColor; }
    void setFontColor(const CColor& color) { fontColor = color; }
    CColor getFontColor() const { return fontColor; }
    void setLineWidth(CCoord w) { lineWidth = w < 1 ? 1 : w; }
    CCoord getLineWidth() const { return lineWidth; }
    void setLineStyle(CLineStyle style) { lineStyle = style; }
    CLineStyle getLineStyle() const { return lineStyle; }
    // 0..1, multiplies every colour's alpha.
    void setGlobalAlpha(float alpha);
    float getGlobalAlpha() const { return globalAlpha; }

    void setOffset(const CPoint& o) { offset = o; }
    CPoint getOffset() const { return offset; }
    void setClipRect(const CRect& clip);
    CRect& getClipRect(CRect& clip) const;
    void resetClipRect();
    // The clip rectangle in device coordinates.
    CRect getDeviceClip() const { return deviceClip; }

    // Shapes (frame colour for lines and outlines, fill colour for fills).
    void moveTo(const CPoint& p);
    void lineTo(const CPoint& p);
    void drawLine(const CPoint& a, const CPoint& b);
    void fillRect(const CRect& r);
    void frameRect(const CRect& r);
    void drawRect(const CRect& r, CDrawStyle style = kDrawStroked);
    void drawEllipse(const CRect& r, CDrawStyle style = kDrawStroked);
    // A part of the ellipse that fills r. Angles are in degrees, 0 pointing
    // right (3 o'clock) and growing counter-clockwise as seen on the screen,
    // so 90 points up; the arc runs from startAngle over span degrees (a
    // negative span runs clockwise). Stroked draws the curve alone, in the
    // line width and style, inside r as drawEllipse does; filled fills the
    // pie between the curve and the centre.
    void drawArc(const CRect& r, float startAngle, float span, CDrawStyle style = kDrawStroked);
    void drawPolygon(const CPoint* points, long count, CDrawStyle style = kDrawStroked);
    void drawPoint(const CPoint& p, const CColor& color);
    // The colour of a device pixel (straight, not premultiplied alpha).
    CColor getPoint(const CPoint& devicePoint);

    // Text in the font colour (opaque fills r with the fill colour first).
    void drawString(const char* text, const CRect& r, const short opaque = false,
                    const CHoriTxtAlign align = kCenterText);
    // The text's baseline starts at p. Style bits of the font: underline (4),
    // rotated by -pi/2 (8), by +pi/2 (16, unless 8), laid out over lines in the
    // clipping rectangle with "…" ending the last visible line (32). Text that
    // is not UTF-8 is read as Mac Roman.
    void drawStringUTF8(const char* text, const CPoint& p, bool antialias = true);

    // Copies image onto rect: the image's point sourceOffset lands on rect's
    // top-left corner, cut to rect and the clip, pixels unfiltered, scaled by
    // alpha and the global alpha. flipHeight >= 0 mirrors it vertically within
    // the band of that height from rect's top.
    void drawSurface(cairo_surface_t* image, const CRect& rect, const CPoint& sourceOffset, double alpha = 1.0,
                     int flipHeight = -1);

    // A rounded-rectangle outline (not closed; caller releases): the top
    // corners are rounded only with roundTop.
    CGMutablePathRef roundedRect(CGRect rect, double radius, bool roundTop);

    cairo_t* getCairo() const { return cr; }
    cairo_surface_t* getSurface() const { return surface; }
    // Drawing goes to the surface; a context whose surface stands for other
    // memory brings that memory up to date here.
    virtual void flush() {}

    // Called before every drawing operation (bitmaps call it too).
    virtual void beforeDrawing() {}

protected:
    void applyClip();

private:
    void applyFont();
    void setSource(const CColor& c);
    void drawLineFrom(const CPoint& a, const CPoint& b, bool skipFirst);
    void linePixels(CPoint a, CPoint b, bool skipFirst);
    void strokeWide(CPoint a, CPoint b);
    // The ellipse filling r, or with arc its part from startDegrees over
    // spanDegrees, whose fill closes through the centre and whose stroke
    // follows the line style (a whole ellipse is always solid).
    void drawEllipsePart(const CRect& r, double startDegrees, double spanDegrees, CDrawStyle style, bool arc);
    void drawGlyphRun(const char* utf8, double x, double y);
    void drawUnderline(double x, double y, double w);

    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;
    int width = 0;
    int height = 0;
    CFontRef font = nullptr;
    CCoord fontSize = 12;
    long fontStyle = 0;
    float fontSpace = 0.0f;
    CColor fillColor{255, 255, 255, 255};
    CColor frameColor{0, 0, 0, 255};
    CColor fontColor{0, 0, 0, 255};
    CCoord lineWidth = 1;
    CLineStyle lineStyle = kLineSolid;
    float globalAlpha = 1.0f;
    CPoint offset;
    CPoint penLocation;
    bool penDrawn = false;
    CRect deviceClip;
};
