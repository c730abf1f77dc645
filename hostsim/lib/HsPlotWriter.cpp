/*
 * Texts are placed first come, first served: each is measured, tested against the canvas width and
 * the boxes already drawn, then painted and remembered, so earlier calls win the room.
 */
#include "HsPlotWriter.h"

#include "CFontDesc.h"
#include "HsPlotStyle.h"

namespace hostsim {

using namespace plotstyle;

double HsPlotWriter::width(const std::string& s, double size, bool bold) {
    select(size, bold);
    cairo_text_extents_t extents;
    cairo_text_extents(mCr, s.c_str(), &extents);
    return extents.x_advance;
}

bool HsPlotWriter::draw(double x, double y, const std::string& s, double size, bool bold, bool centred, bool boxed) {
    // Measuring also selects the font in the cairo context, which the font extents and the drawing
    // below rely on.
    const double w = width(s, size, bold);
    cairo_font_extents_t font;
    cairo_font_extents(mCr, &font);
    HsPlotLabel box{s, centred ? x - w / 2.0 : x, y - font.ascent, 0.0, y + font.descent};
    box.right = box.left + w;
    if (box.left < 0.0 || box.right > kWidth) {
        return false;
    }
    for (const HsPlotLabel& other : mDrawn) {
        // The gap counts sideways only: after a text ending at 100, one at 107 is dropped and one
        // at 108 drawn, while rows may touch.
        if (box.left < other.right + kLabelGap && other.left < box.right + kLabelGap && box.top < other.bottom &&
            other.top < box.bottom) {
            return false;
        }
    }
    // Filled before the text, which it would otherwise cover; its extra margin is not part of the
    // box kept.
    if (boxed) {
        setColour(mCr, kPanel);
        cairo_rectangle(mCr, box.left - 3, box.top - 1, w + 6, box.bottom - box.top + 2);
        cairo_fill(mCr);
    }
    setColour(mCr, kText);
    cairo_move_to(mCr, box.left, y);
    cairo_show_text(mCr, s.c_str());
    mDrawn.push_back(box);
    if (mRecord != nullptr) {
        mRecord->push_back(box);
    }
    return true;
}

void HsPlotWriter::select(double size, bool bold) {
    // The kit's fonts: resolved once through fontconfig and released at exit.
    const CFontDesc font(kFont, size, bold ? kBoldFace : kNormalFace);
    cairo_set_font_face(mCr, font.getFontFace());
    cairo_set_font_size(mCr, size);
}

} // namespace hostsim
