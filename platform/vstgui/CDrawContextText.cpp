// Text drawing of the kit's context: measured and drawn glyph by glyph so that
// the character spacing (fontSpace) applies to every glyph.
#include "CDrawContext.h"

#include <cairo.h>
#include <iconv.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

bool isUtf8(const char* s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s);
    while (*p != 0) {
        // The lead byte tells how many continuation bytes must follow. Lead bytes 0xC0 and 0xC1
        // are refused because they could only encode ASCII in two bytes.
        int extra = 0;
        if (*p < 0x80) extra = 0;
        else if ((*p & 0xE0) == 0xC0 && *p >= 0xC2) extra = 1;
        else if ((*p & 0xF0) == 0xE0) extra = 2;
        else if ((*p & 0xF8) == 0xF0 && *p <= 0xF4) extra = 3;
        else return false;
        ++p;
        // A character cut off by the end of the string fails here, as the terminating zero is no
        // continuation byte, so the scan does not run past it.
        for (int i = 0; i < extra; ++i, ++p)
            if ((*p & 0xC0) != 0x80) return false;
    }
    return true;
}

// Mac Roman to UTF-8; false when the conversion is not available or fails.
bool macRomanToUtf8(const char* s, std::string& out) {
    iconv_t cd = iconv_open("UTF-8", "MACINTOSH");
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    std::string in(s);
    // A Mac Roman byte needs at most three bytes in UTF-8, so four per input byte is enough room
    // for one iconv call. outLeft then tells how much went unused, and the resize cuts that off.
    out.assign(in.size() * 4 + 4, '\0');
    char* inPtr = in.data();
    size_t inLeft = in.size();
    char* outPtr = out.data();
    size_t outLeft = out.size();
    const size_t r = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    if (r == static_cast<size_t>(-1)) return false;
    out.resize(out.size() - outLeft);
    return true;
}

// Byte length of the UTF-8 character starting at s[i].
size_t charLength(const std::string& s, size_t i) {
    // Starts at 1, so loops that step by this length advance even on a stray continuation byte.
    size_t n = 1;
    while (i + n < s.size() && (static_cast<unsigned char>(s[i + n]) & 0xC0) == 0x80) ++n;
    return n;
}

const char kEllipsis[] = "\xE2\x80\xA6";

} // namespace

void CDrawContext::setFont(CFontRef newFont, const CCoord& size, const long& style) {
    if (newFont == nullptr) return;
    // Taken before the old font is released: when both are the same object, releasing first could
    // destroy it.
    newFont->remember();
    if (font != nullptr) font->forget();
    font = newFont;
    fontSize = size > 0 ? size : font->getSize();
    fontStyle = style >= 0 ? style : font->getStyle();
    applyFont();
}

void CDrawContext::setFontSpace(float space) {
    if (space != fontSpace) fontSpace = space;
}

void CDrawContext::applyFont() {
    // The size and style may override the font's own, so a temporary description carries them and
    // the shared font object stays unchanged. Cairo keeps its own reference to the face after the
    // temporary is gone.
    CFontDesc styled(font->getName(), fontSize, fontStyle);
    cairo_set_font_face(cr, styled.getFontFace());
    cairo_set_font_size(cr, fontSize);
    cairo_font_options_t* options = cairo_font_options_create();
    // Without metric hinting, advances are not rounded to whole pixels, so text widths scale
    // smoothly with the size.
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);
}

CCoord CDrawContext::getStringWidth(const char* text) {
    if (text == nullptr || text[0] == 0) return 0;
    cairo_text_extents_t extents;
    cairo_text_extents(cr, text, &extents);
    if (fontSpace == 0.0f) return extents.x_advance;
    int glyphCount = 0;
    cairo_glyph_t* glyphs = nullptr;
    if (cairo_scaled_font_text_to_glyphs(cairo_get_scaled_font(cr), 0, 0, text, -1, &glyphs, &glyphCount, nullptr,
                                         nullptr, nullptr) == CAIRO_STATUS_SUCCESS)
        cairo_glyph_free(glyphs);
    // Counts glyphs, not bytes, and includes the space after the last one: an advance of 30 with 5
    // glyphs and spacing 2 gives 40.
    return extents.x_advance + fontSpace * glyphCount;
}

void CDrawContext::drawGlyphRun(const char* utf8, double x, double y) {
    int count = 0;
    cairo_glyph_t* glyphs = nullptr;
    if (cairo_scaled_font_text_to_glyphs(cairo_get_scaled_font(cr), x, y, utf8, -1, &glyphs, &count, nullptr, nullptr,
                                         nullptr) != CAIRO_STATUS_SUCCESS)
        return;
    // Glyph i moves by i spacings, which matches the width that getStringWidth reports.
    for (int i = 0; i < count; ++i) glyphs[i].x += fontSpace * i;
    cairo_show_glyphs(cr, glyphs, count);
    cairo_glyph_free(glyphs);
}

void CDrawContext::drawUnderline(double x, double y, double w) {
    // Both thickness and distance grow with the font but stay at least one pixel: size 12 gives 1
    // and 1, size 28 gives 2 and 2. The fill uses the current source, so the caller must have set
    // the font colour.
    const double thickness = std::max(1.0, std::round(fontSize / 14.0));
    cairo_rectangle(cr, x, std::round(y + std::max(1.0, std::round(fontSize / 12.0))), w, thickness);
    cairo_fill(cr);
}

void CDrawContext::drawString(const char* text, const CRect& r, const short opaque, const CHoriTxtAlign align) {
    if (text == nullptr) return;
    // Done before the empty-text test, so an opaque empty string still fills its box.
    if (opaque) fillRect(r);
    if (text[0] == 0 || fontColor.alpha == 0 || globalAlpha <= 0.0f) return;
    beforeDrawing();
    const double w = getStringWidth(text);
    cairo_font_extents_t fe;
    cairo_font_extents(cr, &fe);
    CRect box = r;
    box.offset(offset.x, offset.y);
    double x = box.left;
    // Text wider than the box gets a negative margin and is cut equally on both sides: width 120
    // in a box of 100 starts 10 pixels left of it.
    if (align == kCenterText) x = box.left + (box.width() - w) / 2;
    else if (align == kRightText) x = box.right - w;
    // For height 20, ascent 11 and descent 3 the baseline is at 14, so the text spans 3 to 17.
    // Rounding the distance leaves the box's own fraction, if any, in place.
    const double baseline = box.top + std::round((box.height() + fe.ascent - fe.descent) / 2);
    cairo_save(cr);
    cairo_rectangle(cr, box.left, box.top, box.width(), box.height());
    cairo_clip(cr);
    setSource(fontColor);
    drawGlyphRun(text, x, baseline);
    if (fontStyle & kUnderlineFace) drawUnderline(x, baseline, w);
    cairo_restore(cr);
}

void CDrawContext::drawStringUTF8(const char* text, const CPoint& point, bool antialias) {
    if (text == nullptr || text[0] == 0 || font == nullptr || font->getFontFace() == nullptr) return;
    std::string utf8;
    if (isUtf8(text)) utf8 = text;
    else if (!macRomanToUtf8(text, utf8)) return;
    if (fontColor.alpha == 0 || globalAlpha <= 0.0f) return;
    beforeDrawing();
    const CPoint p(point.x + offset.x, point.y + offset.y);
    const CRect clip = deviceClip;

    cairo_save(cr);
    setSource(fontColor);
    if (!(fontStyle & kMultiLineFace)) {
        if (fontStyle & kRotateLeftFace) {
            // The turn maps (x, y) to (tx + y, ty - x), so text runs upward. The point is read as
            // lying in a box with the clip's sides swapped around the same centre, whose left edge
            // is cx. For a clip of 20 x 100 at the origin, cx is -40, and the point (-40, 50)
            // lands at (10.5, 100): the middle column, at the bottom edge.
            const double cx = std::trunc(clip.left + std::trunc(clip.width() / 2) - std::trunc(clip.height() / 2));
            cairo_translate(cr, cx - clip.top + 0.5, cx + clip.bottom);
            cairo_rotate(cr, -M_PI / 2);
        } else if (fontStyle & kRotateRightFace) {
            // This turn maps (x, y) to (tx - y, ty + x), so text runs downward, and a point whose
            // x equals the clip's left edge lands on its top edge.
            cairo_translate(cr,
                            clip.height() * 0.5 + ((clip.width() - fontSize) + clip.width()) * 0.5 + clip.top +
                                clip.left,
                            clip.top - clip.left);
            cairo_rotate(cr, M_PI / 2);
        }
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_get_font_options(cr, options);
        cairo_font_options_set_antialias(options, antialias ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
        cairo_set_font_options(cr, options);
        cairo_font_options_destroy(options);
        drawGlyphRun(utf8.c_str(), p.x, p.y);
        if (fontStyle & kUnderlineFace) drawUnderline(p.x, p.y, getStringWidth(utf8.c_str()));
        cairo_restore(cr);
        applyFont();
        return;
    }

    // Multi-line: words wrap at the clip width, explicit line ends break, and
    // lines run from the clip's top while whole lines fit its height.
    const double maxWidth = clip.width();
    struct Line {
        size_t start, end;
    };
    std::vector<Line> lines;
    const size_t n = utf8.size();
    size_t i = 0;
    while (true) {
        const size_t lineStart = i;
        size_t lastFit = std::string::npos; // end of the longest fitting run ending at a word break
        size_t j = i;
        while (j < n && utf8[j] != '\n') {
            const size_t next = j + charLength(utf8, j);
            // The first character of a line is accepted without measuring, so each pass moves
            // forward even when the clip is narrower than one character.
            if (j > lineStart && getStringWidth(utf8.substr(lineStart, next - lineStart).c_str()) > maxWidth) break;
            j = next;
            if (j >= n || utf8[j] == ' ' || utf8[j] == '\n') lastFit = j;
        }
        // The rest of the text or a line end was reached within the width. After a final line end
        // the next pass adds an empty line: "ab" plus a line end gives 0 to 2 and 3 to 3.
        if (j >= n || utf8[j] == '\n') {
            lines.push_back({lineStart, j});
            if (j >= n) break;
            i = j + 1;
            continue;
        }
        // Goes back to the last word break that fitted. If "one two" fits only as far as "one t",
        // the line is "one" and the next starts at "two", as the spaces between are dropped.
        if (lastFit != std::string::npos && lastFit > lineStart) {
            lines.push_back({lineStart, lastFit});
            i = lastFit;
            while (i < n && utf8[i] == ' ') ++i;
        } else {
            lines.push_back({lineStart, j}); // a word wider than the line: broken between characters
            i = j;
        }
        if (i >= n) break;
    }

    cairo_font_extents_t fe;
    cairo_font_extents(cr, &fe);
    const double lineHeight = fe.height;
    // Counts whole lines only: with line height 14 and a clip 40 high, two fit (28) and a third
    // (42) does not. A clip lower than one line shows nothing.
    size_t visible = 0;
    while (visible < lines.size() && (visible + 1) * lineHeight <= clip.height()) ++visible;
    const double x = clip.left + 5;
    for (size_t k = 0; k < visible; ++k) {
        const double baseline = clip.top + fe.ascent + k * lineHeight;
        std::string lineText = utf8.substr(lines[k].start, lines[k].end - lines[k].start);
        if (k + 1 == visible && visible < lines.size()) {
            // Starts again from the full remaining text, hidden lines included, so the last
            // visible line can fill the width before the ellipsis instead of ending at its wrap
            // point.
            std::string rest = utf8.substr(lines[k].start);
            for (char& c : rest)
                if (c == '\n') c = ' ';
            std::string best;
            // Tries ever longer heads, beginning with none, and keeps the last that fits with the
            // ellipsis. If not even the ellipsis alone fits, best stays empty and the line is
            // drawn as it was wrapped.
            for (size_t e = 0; e <= rest.size(); e += (e < rest.size() ? charLength(rest, e) : 1)) {
                std::string head = rest.substr(0, e);
                while (!head.empty() && head.back() == ' ') head.pop_back();
                if (getStringWidth((head + kEllipsis).c_str()) > maxWidth) break;
                best = head + kEllipsis;
                if (e == rest.size()) break;
            }
            if (!best.empty()) lineText = best;
        }
        drawGlyphRun(lineText.c_str(), x, baseline);
        if (fontStyle & kUnderlineFace) drawUnderline(x, baseline, getStringWidth(lineText.c_str()));
    }
    cairo_restore(cr);
}
