#include "CDrawContext.h"

#include <cairo.h>

#include <algorithm>

CDrawContext::CDrawContext(int width, int height) {
    surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(width, 1), std::max(height, 1));
    cr = cairo_create(surface);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);
    font = new CFontDesc("Arial", 12, 0);
    applyFont();
}

CDrawContext::~CDrawContext() {
    if (font != nullptr) font->forget();
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

void CDrawContext::setFont(CFontRef newFont, const CCoord& size, const long& style) {
    if (newFont == nullptr) return;
    newFont->remember();
    if (font != nullptr) font->forget();
    font = newFont;
    fontSize = size > 0 ? size : font->getSize();
    fontStyle = style >= 0 ? style : font->getStyle();
    applyFont();
}

void CDrawContext::applyFont() {
    CFontDesc styled(font->getName(), fontSize, fontStyle);
    cairo_set_font_face(cr, styled.getFontFace());
    cairo_set_font_size(cr, fontSize);
}

CCoord CDrawContext::getStringWidth(const char* text) {
    if (text == nullptr || text[0] == 0) return 0;
    cairo_text_extents_t extents;
    cairo_text_extents(cr, text, &extents);
    return extents.x_advance;
}
