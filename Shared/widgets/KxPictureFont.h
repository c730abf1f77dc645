// A bitmap font: one horizontal strip of square glyph cells (cell i holds the
// character 32 + i) with a per-character advance table. It measures, aligns,
// shortens and draws single- and multi-line text, also alpha-blended. Every
// character outside 32..127 is drawn as the underscore's cell.
//
// Shortened copies live in 128-byte buffers: texts of 128 characters or more
// are drawn as they are, never shortened; a line of a multi-line text is cut
// to 127 characters.
#pragma once

#include "CGeometry.h"

#include <string>

class CBitmap;
class CDrawContext;

class KxPictureFont {
public:
    KxPictureFont();
    virtual ~KxPictureFont();

    // [main thread] all of these; none allocates.
    // Sum of the advances plus the length times (spacing - the kerning
    // reduction while shortening); 0 for null or empty text.
    long getStringWidth(const char* s) const;
    // align 0 left, 1 centre, 2 centre only when narrower than rect, 3 right;
    // a nonzero cutMode shortens a text that does not fit (cutName).
    void draw(CDrawContext* ctx, CRect rect, const char* text, unsigned align, bool vCenter, int cutMode);
    void drawMultiLine(CDrawContext* ctx, CRect rect, int lineHeight, const char* text, unsigned align, bool vCenter,
                       bool allowCut);
    void drawAlphaBlend(CDrawContext* ctx, CRect rect, const char* text, unsigned alpha, bool center, bool allowCut);
    // out holds a copy of text on entry and at least its length + 1 bytes.
    // Mode 2 keeps head and tail around ".."; other modes cut the end and add "..".
    void cutName(const char* text, char* out, unsigned long width, int mode);

    static int glyphIndex(unsigned char c) { return c >= 32 && c <= 127 ? c - 32 : 63; }

    CBitmap* bitmap = nullptr;
    int cellSize = 10;
    unsigned char advances[96];
    std::string name = "none";
    int spacing = 0;
    int kerningReduction = 0;
    bool transparent = false;
    bool shortening = false;

private:
    int step() const { return spacing - (shortening ? kerningReduction : 0); }
    void shorten(CDrawContext* ctx, const CRect& rect, const char* text, unsigned align, int cutMode);
};

// [any thread] out = the first n characters, "..", the last n characters; n is
// at most half the text's length. out holds 2n + 3 bytes.
void buildCutmode2String(const char* text, char* out, unsigned long n);
