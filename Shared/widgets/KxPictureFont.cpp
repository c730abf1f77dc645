/*
 * Lays out text from a strip of glyph cells. getStringWidth and the drawing loops share glyphIndex
 * and the advance table, so measured and drawn text agree. When a text is too wide, draw hands it
 * to shorten, which cuts a local copy with cutName and calls draw again with cutting off. The
 * shortening flag lasts through both steps and makes the glyphs step closer together.
 */
#include "KxPictureFont.h"

#include "CBitmap.h"
#include "CDrawContext.h"
#include "KxTextFormat.h"

#include <algorithm>
#include <cstring>

namespace {

// Counts the terminator, so a copy holds at most 127 characters.
constexpr size_t kShortCopy = 128;

} // namespace

KxPictureFont::KxPictureFont() { std::fill(std::begin(advances), std::end(advances), 10); }

KxPictureFont::~KxPictureFont() = default;

// With advances of 10 and spacing 1, three characters measure 33. While shortening with a kerning
// reduction of 2 the step is -1 and they measure 27.
long KxPictureFont::getStringWidth(const char* s) const {
    if (s == nullptr) return 0;
    long w = 0, n = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(s); *p != 0; ++p, ++n) w += advances[glyphIndex(*p)];
    return w + n * step();
}

void KxPictureFont::draw(CDrawContext* ctx, CRect rect, const char* text, unsigned align, bool vCenter, int cutMode) {
    if (bitmap == nullptr || text == nullptr || ctx == nullptr) return;
    if (vCenter && rect.height() > cellSize) rect.top += static_cast<long>(rect.height() - cellSize) / 2;
    const long w = getStringWidth(text), W = static_cast<long>(rect.width());
    const size_t length = strnlen(text, kShortCopy);
    long x = static_cast<long>(rect.left);
    // A text wider than rect that may not be cut starts at the left edge, for align 1 and 2 alike.
    if (align == 1 || (align == 2 && w < W)) {
        if (w <= W) {
            x = static_cast<long>(rect.left) + (W - w) / 2;
        } else if (cutMode != 0 && length < kShortCopy) {
            shorten(ctx, rect, text, 1, cutMode);
            return;
        }
    }
    if (w > W && cutMode != 0 && length < kShortCopy) {
        shorten(ctx, rect, text, align, cutMode);
        return;
    }
    // Uncut text wider than rect keeps its end at the right edge and runs out on the left.
    if (align == 3) x = static_cast<long>(rect.right) - w;
    const long top = static_cast<long>(rect.top);
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) {
        const int index = glyphIndex(*p);
        // The step comes before each glyph, the first included, which matches the width
        // getStringWidth adds up. Only advance pixels of the cell are copied: 'A' is index 33, so
        // with 10-pixel cells it is read from x = 330.
        const long left = x + step(), right = left + advances[index];
        const CRect cell(left, top, right, top + cellSize);
        const CPoint source(static_cast<CCoord>(index) * cellSize, 0);
        if (transparent) bitmap->drawTransparent(ctx, cell, source);
        else bitmap->draw(ctx, cell, source);
        x = right;
    }
}

void KxPictureFont::shorten(CDrawContext* ctx, const CRect& rect, const char* text, unsigned align, int cutMode) {
    char copy[kShortCopy];
    const size_t n = strnlen(text, kShortCopy - 1);
    std::memcpy(copy, text, n);
    copy[n] = 0;
    shortening = true;
    cutName(text, copy, static_cast<unsigned long>(std::max(0L, static_cast<long>(rect.width()))), cutMode);
    // The cut mode 0 keeps draw from coming back here, and vCenter is false because draw has
    // already moved rect down.
    draw(ctx, rect, copy, align, false, 0);
    shortening = false;
}

void KxPictureFont::drawMultiLine(CDrawContext* ctx, CRect rect, int lineHeight, const char* text, unsigned align,
                                  bool vCenter, bool allowCut) {
    if (text == nullptr) return;
    rect.bottom = rect.top + lineHeight;
    const int lines = getnumLineBreaks(text);
    char line[kShortCopy];
    for (int i = 0; i < lines; ++i) {
        // getLine gets the buffer's size as its limit, and a line it cannot deliver ends the
        // drawing.
        if (!getLine(static_cast<unsigned>(i), line, text, sizeof line)) break;
        draw(ctx, rect, line, align, vCenter, allowCut ? 1 : 0);
        rect.offset(0, lineHeight);
    }
}

void KxPictureFont::drawAlphaBlend(CDrawContext* ctx, CRect rect, const char* text, unsigned alpha, bool center,
                                   bool allowCut) {
    if (bitmap == nullptr || text == nullptr || ctx == nullptr) return;
    const long w = getStringWidth(text), W = static_cast<long>(rect.width());
    long x = static_cast<long>(rect.left);
    if (center) x += (W - w) / 2;
    // The length test also guards the strcpy below: the text and its terminator must fit the 128
    // bytes of copy.
    if (w > W && allowCut && strnlen(text, kShortCopy) < kShortCopy) {
        char copy[kShortCopy];
        std::strcpy(copy, text);
        shortening = true;
        cutName(text, copy, static_cast<unsigned long>(std::max(0L, W)), 0);
        drawAlphaBlend(ctx, rect, copy, alpha, center, false);
        shortening = false;
        return;
    }
    // Steps by the spacing alone: the kerning reduction only shortens.
    const long top = static_cast<long>(rect.top);
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) {
        const int index = glyphIndex(*p);
        const long left = x + spacing, right = left + advances[index];
        bitmap->drawAlphaBlend(ctx, CRect(left, top, right, top + cellSize),
                               CPoint(static_cast<CCoord>(index) * cellSize, 0),
                               static_cast<unsigned char>(alpha & 0xFF));
        x = right;
    }
}

void KxPictureFont::cutName(const char* text, char* out, unsigned long width, int mode) {
    if (text == nullptr || out == nullptr) return;
    const long limit = static_cast<long>(std::min<unsigned long>(width, 1UL << 30));
    const size_t length = std::strlen(text);
    auto fits = [&] { return getStringWidth(out) <= limit; };
    if (mode == 2 && length > 2) {
        // Takes one character off each half until the text fits, but keeps three on both sides
        // even if that is still too wide. Twelve characters become 5 + 2 + 5, then 4 + 2 + 4, then
        // 3 + 2 + 3. Texts under 8 characters stay whole in this mode.
        for (long n = static_cast<long>(length / 2) - 1; !fits() && n >= 3; --n)
            buildCutmode2String(text, out, static_cast<unsigned long>(n));
        return;
    }
    bool cut = false;
    while (!fits()) {
        const size_t before = std::strlen(out);
        if (before < 4) break;
        // Overwrites the last three characters with two dots and the terminator, one character
        // less per pass: "Volume" becomes "Vol..", "Vo..", then "V..", where the loop stops.
        std::memcpy(out + before - 3, "..", 3);
        cut = true;
    }
    if (!cut && fits()) return;
    const size_t now = std::strlen(out);
    if (now == 2 && length >= 1) {
        out[0] = text[0];
        // A result this short would be mostly dots, so the text's first characters replace it:
        // "V.." turns into "Vo", or into "V" if two are too wide.
        out[1] = 0;
    } else if (now == 3 && length >= 2) {
        out[0] = text[0];
        out[1] = text[1];
        out[2] = 0;
        if (!fits()) out[1] = 0;
    }
}

void buildCutmode2String(const char* text, char* out, unsigned long n) {
    if (out == nullptr) return;
    out[0] = 0;
    if (text == nullptr) return;
    const size_t length = std::strlen(text);
    // Holding k to half the length keeps head and tail from overlapping: "Resonance" with n = 3
    // gives "Res..nce". The text is read after out has been cleared, so the two must be separate
    // buffers.
    const size_t k = std::min<size_t>(n, length / 2);
    std::memcpy(out, text, k);
    std::memcpy(out + k, "..", 2);
    std::memcpy(out + k + 2, text + length - k, k);
    out[2 * k + 2] = 0;
}
