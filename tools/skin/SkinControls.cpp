// Control pictures: knobs, fader, buttons, display and menu strips, zone pieces,
// bars and the lane block's markers.
#include "SkinPictures.h"

#include <algorithm>
#include <cmath>

namespace skin
{
namespace
{

// Shared by paintMenuStrip and paintMenuCaret, so that the row and the caret end beside it look
// like one piece.
const Rgb kMenuRow = hex(0x121418);
const Rgb kMenuRowEdge = hex(0x1e2126);

// Cairo's angles grow clockwise from the right, as y points down. The sweep ends at 2.25 pi and
// leaves a quarter turn open at the bottom; its middle, 1.5 pi, points straight up.
constexpr double kArcStart = 0.75 * M_PI; // bottom left
constexpr double kArcSweep = 1.5 * M_PI;  // to bottom right, clockwise

double frameValue(int frame, int frames)
{
    return frames > 1 ? static_cast<double>(frame) / (frames - 1) : 0.0;
}

// The face of a button: raised and unlit, or lit in its colour.
void buttonFace(Canvas& c, double x, double y, double w, double h, bool lit, Rgb colour, double radius = 2.5)
{
    // The gradient covers the whole rectangle, while the edge runs half a pixel inside it, so that
    // the stroke does not spill into the next frame of a strip. The colour argument has no effect
    // on an unlit face.
    if (lit) {
        c.verticalGradient(x, y, w, h, lighter(colour, 0.15), darker(colour, 0.22), radius);
        c.roundRect(x + 0.5, y + 0.5, w - 1.0, h - 1.0, radius);
        c.colour(lighter(colour, 0.45));
        cairo_set_line_width(c.cr(), 1.0);
        cairo_stroke(c.cr());
    } else {
        c.verticalGradient(x, y, w, h, hex(0x2a2e35), hex(0x1a1d21), radius);
        c.roundRect(x + 0.5, y + 0.5, w - 1.0, h - 1.0, radius);
        c.colour(palette::raisedEdge);
        cairo_set_line_width(c.cr(), 1.0);
        cairo_stroke(c.cr());
    }
}

void well(Canvas& c, double x, double y, double w, double h, double radius = 2.0)
{
    c.panel(x, y, w, h, radius, palette::well, palette::wellEdge);
}

void arc(Canvas& c, double cx, double cy, double r, double from, double to, double width, Rgb colour, double alpha)
{
    cairo_t* cr = c.cr();
    // A current point left by an earlier path would be joined to the start of the arc by a line.
    cairo_new_path(cr);
    cairo_arc(cr, cx, cy, r, from, to);
    cairo_set_line_width(cr, width);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    c.colour(colour, alpha);
    cairo_stroke(cr);
    // The cap style is shared context state, so it goes back to butt, or the next stroke would get
    // round ends too.
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
}

} // namespace

// Paints the frames one below another. The knob sits in the top square of each frame, as wide as
// the picture; when a frame is higher than that, the rest stays empty. reach is the radius of the
// circle to fill and counts up to half the width.
void paintKnob(Canvas& c, const KxBitmapSpec& spec, double reach)
{
    cairo_t* cr = c.cr();
    const double s = spec.width;
    const double cx = s / 2.0;
    // The ring's proportions follow the circle the knob fills.
    const double across = 2.0 * std::min(reach, s / 2.0);
    // Works from the outside in: ring, gap, body, each with a minimum in pixels for small knobs.
    // With a width of 40 and a reach of 20, the line is 3.4 wide, the ring's radius is 20 - 1.7 -
    // 1.2 = 17.1 and the body's is 17.1 - 1.7 - 2.4 = 13. The glow, two pixels wider than the
    // line, ends at 19.8 and so stays within the circle.
    const double lineWidth = std::max(2.5, across * 0.085);
    const double ringRadius = across / 2.0 - lineWidth / 2.0 - std::max(1.0, across * 0.03);
    const double bodyRadius = ringRadius - lineWidth / 2.0 - std::max(1.5, s * 0.06);
    for (int f = 0; f < spec.frameCount; ++f) {
        const double cy = f * spec.frameHeight + s / 2.0;
        const double v = frameValue(f, spec.frameCount);
        const double angle = kArcStart + v * kArcSweep;
        // Track, then the lit arc with a soft glow under it.
        arc(c, cx, cy, ringRadius, kArcStart, kArcStart + kArcSweep, lineWidth, hex(0x262a30), 1.0);
        // At zero the ring must stay unlit, but a zero-length stroke with round caps could still
        // leave a dot.
        if (v > 0.0) {
            arc(c, cx, cy, ringRadius, kArcStart, angle, lineWidth + 2.0, palette::gold, 0.22);
            arc(c, cx, cy, ringRadius, kArcStart, angle, lineWidth, palette::gold, 1.0);
        }
        // Body: a dark dome lit from above.
        cairo_pattern_t* body = cairo_pattern_create_linear(0.0, cy - bodyRadius, 0.0, cy + bodyRadius);
        cairo_pattern_add_color_stop_rgb(body, 0.0, 0.27, 0.29, 0.32);
        cairo_pattern_add_color_stop_rgb(body, 1.0, 0.10, 0.11, 0.12);
        cairo_new_path(cr);
        cairo_arc(cr, cx, cy, bodyRadius, 0.0, 2.0 * M_PI);
        cairo_set_source(cr, body);
        // The path is kept for the rim, which is stroked over the same circle below.
        cairo_fill_preserve(cr);
        cairo_pattern_destroy(body);
        c.colour(hex(0x4a5059));
        cairo_set_line_width(cr, 1.0);
        cairo_stroke(cr);
        // Pointer from near the centre to the rim.
        const double inner = bodyRadius * 0.28;
        // Both ends lie on the angle at which the lit arc stops, so pointer and arc agree in every
        // frame. With a body radius of 13 the pointer runs from about 3.6 to 12.
        const double outer = bodyRadius * 0.92;
        cairo_move_to(cr, cx + inner * std::cos(angle), cy + inner * std::sin(angle));
        cairo_line_to(cr, cx + outer * std::cos(angle), cy + outer * std::sin(angle));
        cairo_set_line_width(cr, std::max(1.6, s * 0.07));
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        c.colour(hex(0xf4f1ea));
        cairo_stroke(cr);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    }
}

void paintFader(Canvas& c, const KxBitmapSpec& spec)
{
    const double w = spec.width;
    const double h = spec.frameHeight;
    const double handleWidth = 9.0;
    // left and right are the limits of the handle's centre, which keep its edges four pixels
    // inside the picture. With a width of 100 the centre travels from 8.5 to 91.5 and stands at 50
    // for half the value.
    const double left = 4.0 + handleWidth / 2.0;
    const double right = w - 4.0 - handleWidth / 2.0;
    for (int f = 0; f < spec.frameCount; ++f) {
        const double top = f * h;
        const double cy = top + h / 2.0;
        const double v = frameValue(f, spec.frameCount);
        const double hx = left + v * (right - left);
        well(c, 2.0, cy - 3.0, w - 4.0, 6.0, 3.0);
        if (v > 0.0) {
            // Inset by one pixel from the well, so that the well's edge stays visible round the
            // fill. The fill ends under the handle's centre.
            c.roundRect(3.0, cy - 2.0, hx - 3.0, 4.0, 2.0);
            c.colour(palette::gold);
            cairo_fill(c.cr());
        }
        // Ticks at the quarters under the track.
        for (int k = 0; k <= 4; ++k)
            c.fill(std::round(left + k * (right - left) / 4.0), top + h - 2.0, 1.0, 2.0, palette::dim);
        // Painted after the fill to cover its rounded end. The handle stops two pixels above the
        // frame's bottom, just where the ticks begin, so it never hides them.
        c.verticalGradient(hx - handleWidth / 2.0, top + 1.0, handleWidth, h - 3.0, hex(0xd9dde3), hex(0x8b9098), 2.0);
        c.fill(hx - 0.5, top + 4.0, 1.0, h - 9.0, hex(0x2a2e34));
    }
}

void paintMiniGauge(Canvas& c, const KxBitmapSpec& spec)
{
    // A small display of its own value, which the mouse wheel moves: a track with a marker
    // and quarter ticks, framed as every display is. A frame shows its upper half only (the
    // display is half a frame high), so the lower half stays empty.
    const double w = spec.width;
    // The drawn height is this constant, while the step from frame to frame below is
    // spec.frameHeight; mixing up the two would shift every frame after the first.
    const double h = kMiniDisplayHeight;
    const double left = 4.0;
    const double right = w - 4.0;
    for (int f = 0; f < spec.frameCount; ++f) {
        const double top = f * spec.frameHeight;
        const double v = frameValue(f, spec.frameCount);
        well(c, 0.0, top, w, h, 2.0);
        c.fill(left, top + 5.0, right - left, 3.0, hex(0x262a30));
        if (v > 0.0)
            c.fill(left, top + 5.0, v * (right - left), 3.0, palette::gold);
        // The span is one pixel short because a tick is one pixel wide, and the last one must end
        // at the track's right end. With a width of 60 the ticks stand at 4, 17, 30, 42 and 55.
        for (int k = 0; k <= 4; ++k)
            c.fill(std::round(left + k * (right - left - 1.0) / 4.0), top + 10.0, 1.0, 2.0, palette::dim);
        // The marker stands on the fill's end, to the fraction of a pixel, so that every
        // frame shows its own value.
        c.fill(left + v * (right - left - 2.0), top + 3.0, 2.0, 7.0, palette::text);
    }
}

void paintSmoothStrip(Canvas& c, const KxBitmapSpec& spec)
{
    for (int f = 0; f < spec.frameCount; ++f) {
        const double top = f * spec.frameHeight;
        const double v = frameValue(f, spec.frameCount);
        well(c, 0.0, top, spec.width, spec.frameHeight);
        if (v > 0.0)
            c.fill(2.0, top + spec.frameHeight - 4.0, v * (spec.width - 4.0), 2.0, palette::gold);
    }
}

void paintTextButton(Canvas& c, const KxBitmapSpec& spec, const std::string& off, const std::string& on, Rgb lit)
{
    // Follows the height of low buttons and stops at 10 for taller ones: a height of 14 gives
    // 7.84, a height of 18 gives 10. fitText may shrink it further, separately for each of the two
    // texts, so they can end up at different sizes.
    const double size = std::min(10.0, spec.frameHeight * 0.56);
    for (int f = 0; f < spec.frameCount; ++f) {
        // Frame 1 is the lit state; any other frame is drawn unlit with the off text.
        const bool isLit = f == 1;
        const double top = f * spec.frameHeight;
        buttonFace(c, 0.0, top, spec.width, spec.frameHeight, isLit, lit);
        c.fitText(isLit ? on : off, spec.width / 2.0, top + spec.frameHeight / 2.0, spec.width - 4.0, size,
                  isLit ? palette::ink : palette::text, Align::Centre, true);
    }
}

void paintLaneClear(Canvas& c, const KxBitmapSpec& spec, Rgb accent)
{
    cairo_t* cr = c.cr();
    for (int f = 0; f < spec.frameCount; ++f) {
        const bool pressed = f == 1;
        const double top = f * spec.frameHeight;
        buttonFace(c, 0.0, top, spec.width, spec.frameHeight, pressed, accent);
        const double cx = spec.width / 2.0;
        const double cy = top + spec.frameHeight / 2.0;
        const double d = 3.5;
        // Two separate strokes in one path. The face was stroked just before, which emptied the
        // path, so nothing but the cross is drawn here.
        cairo_move_to(cr, cx - d, cy - d);
        cairo_line_to(cr, cx + d, cy + d);
        cairo_move_to(cr, cx + d, cy - d);
        cairo_line_to(cr, cx - d, cy + d);
        cairo_set_line_width(cr, 1.7);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        // The cross turns dark when pressed, since the face then takes the accent colour itself.
        c.colour(pressed ? palette::ink : accent);
        cairo_stroke(cr);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    }
}

void paintLaneBypass(Canvas& c, const KxBitmapSpec& spec, Rgb accent)
{
    cairo_t* cr = c.cr();
    for (int f = 0; f < spec.frameCount; ++f) {
        const bool on = f == 1; // state 1 lets the lane play
        const double top = f * spec.frameHeight;
        // The playing state gets a dark tint of the accent with a bright edge instead of a fully
        // lit face, so that the light symbol stands out on it.
        if (on) {
            c.panel(0.0, top, spec.width, spec.frameHeight, 2.5, darker(accent, 0.62), accent);
        } else {
            buttonFace(c, 0.0, top, spec.width, spec.frameHeight, false, accent);
        }
        // A power symbol: an open ring and its stem.
        const double cx = spec.width / 2.0;
        // Half a pixel down, because the stem sticks out above the ring and would make the symbol
        // look too high.
        const double cy = top + spec.frameHeight / 2.0 + 0.5;
        const double r = std::min(spec.width, spec.frameHeight) * 0.26;
        cairo_new_path(cr);
        // The ring starts 0.7 radians after the top and ends 0.7 before it. That leaves a gap of
        // 1.4 radians, about 80 degrees, through which the stem passes.
        cairo_arc(cr, cx, cy, r, -M_PI / 2.0 + 0.7, 1.5 * M_PI - 0.7);
        cairo_move_to(cr, cx, cy - r - 1.5);
        cairo_line_to(cr, cx, cy - 0.5);
        cairo_set_line_width(cr, 1.5);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        c.colour(on ? lighter(accent, 0.35) : palette::dim);
        cairo_stroke(cr);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    }
}

void paintStepButton(Canvas& c, const KxBitmapSpec& spec, bool next, Rgb accent)
{
    cairo_t* cr = c.cr();
    for (int f = 0; f < spec.frameCount; ++f) {
        const bool pressed = f == 1;
        const double top = f * spec.frameHeight;
        buttonFace(c, 0.0, top, spec.width, spec.frameHeight, pressed, accent, 2.0);
        // Nudged half a pixel the way the arrow points.
        const double cx = spec.width / 2.0 + (next ? 0.5 : -0.5);
        const double cy = top + spec.frameHeight / 2.0;
        const double d = std::min(spec.width, spec.frameHeight) * 0.22;
        // Mirrors the triangle, so that one path serves both directions. On a 12 by 16 button d is
        // 2.64: the tip lies 2.64 ahead of the centre and the base 2.11 behind it.
        const double dir = next ? 1.0 : -1.0;
        cairo_move_to(cr, cx - dir * d * 0.8, cy - d);
        cairo_line_to(cr, cx + dir * d, cy);
        cairo_line_to(cr, cx - dir * d * 0.8, cy + d);
        cairo_close_path(cr);
        c.colour(pressed ? palette::ink : accent);
        cairo_fill(cr);
    }
}

// Draws a two-state button whose symbol is chosen by name: record, dice, copy or paste. Any other
// name gives the bare face without a symbol. Frame 1 is the lit state.
void paintIconButton(Canvas& c, const KxBitmapSpec& spec, const std::string& icon, Rgb lit)
{
    cairo_t* cr = c.cr();
    for (int f = 0; f < spec.frameCount; ++f) {
        const bool on = f == 1;
        const double top = f * spec.frameHeight;
        const double cx = spec.width / 2.0;
        const double cy = top + spec.frameHeight / 2.0;
        if (icon == "record") {
            // The record switch keeps its face dark; the lamp itself lights.
            buttonFace(c, 0.0, top, spec.width, spec.frameHeight, false, lit);
            if (on) {
                // A faint disc of radius 6 goes down first as a halo; the lamp of radius 4 is
                // painted over it.
                cairo_arc(cr, cx, cy, 6.0, 0.0, 2.0 * M_PI);
                c.colour(lit, 0.25);
                cairo_fill(cr);
            }
            cairo_arc(cr, cx, cy, 4.0, 0.0, 2.0 * M_PI);
            if (on) {
                c.colour(lit);
                cairo_fill(cr);
            } else {
                // The unlit lamp is a dark disc with a brighter rim, so it can still be recognised
                // by its colour.
                c.colour(darker(lit, 0.55));
                cairo_fill_preserve(cr);
                c.colour(darker(lit, 0.2));
                cairo_set_line_width(cr, 1.0);
                cairo_stroke(cr);
            }
            // The record symbol is complete; going on would paint a second face over it.
            continue;
        }
        buttonFace(c, 0.0, top, spec.width, spec.frameHeight, on, lit);
        const Rgb ink = on ? palette::ink : palette::text;
        // Stays the source for the strokes and fills of all three symbols below.
        c.colour(ink);
        cairo_set_line_width(cr, 1.0);
        if (icon == "dice") {
            c.roundRect(cx - 5.0, cy - 5.0, 10.0, 10.0, 2.0);
            cairo_stroke(cr);
            const double pips[5][2] = {{-2.5, -2.5}, {2.5, -2.5}, {0, 0}, {-2.5, 2.5}, {2.5, 2.5}};
            // Each pip is filled by itself, because arcs added to one path would be linked by
            // lines.
            for (const auto& p : pips) {
                cairo_arc(cr, cx + p[0], cy + p[1], 1.0, 0.0, 2.0 * M_PI);
                cairo_fill(cr);
            }
        } else if (icon == "copy") {
            // The outlined sheet lies behind, the filled one in front, three pixels further right
            // and down. Rounding and then adding a half puts the one-pixel outline on whole pixels
            // even when the centre falls between two.
            cairo_rectangle(cr, std::round(cx - 5.0) + 0.5, std::round(cy - 4.0) + 0.5, 6.0, 6.0);
            cairo_stroke(cr);
            cairo_rectangle(cr, std::round(cx - 2.0) + 0.5, std::round(cy - 1.0) + 0.5, 6.0, 6.0);
            cairo_fill(cr);
        } else if (icon == "paste") {
            cairo_rectangle(cr, std::round(cx - 4.0) + 0.5, std::round(cy - 4.0) + 0.5, 8.0, 9.0);
            cairo_stroke(cr);
            // The clip straddles the board's upper edge: it reaches from six to three pixels above
            // the centre, and the edge lies at about four.
            cairo_rectangle(cr, std::round(cx - 2.0), std::round(cy - 6.0), 4.0, 3.0);
            cairo_fill(cr);
            c.fill(std::round(cx - 2.0), std::round(cy - 1.0), 5.0, 1.0, ink);
            c.fill(std::round(cx - 2.0), std::round(cy + 2.0), 5.0, 1.0, ink);
        }
    }
}

void paintSubPageSwitch(Canvas& c, const KxBitmapSpec& spec)
{
    const double half = spec.width / 2.0;
    for (int f = 0; f < spec.frameCount; ++f) {
        const double top = f * spec.frameHeight;
        well(c, 0.0, top, spec.width, spec.frameHeight, 2.5);
        for (int side = 0; side < 2; ++side) {
            // The frame number is the index of the lit half: frame 0 lights A, frame 1 lights B.
            const bool lit = side == f;
            const double x = side * half;
            if (lit)
                buttonFace(c, x + 1.0, top + 1.0, half - 2.0, spec.frameHeight - 2.0, true, palette::gold, 2.0);
            c.text(side == 0 ? "A" : "B", x + half / 2.0, top + spec.frameHeight / 2.0, 10.0,
                   lit ? palette::ink : palette::dim, Align::Centre, true);
        }
    }
}

void paintDisplayBackground(Canvas& c, const KxBitmapSpec& spec)
{
    for (int f = 0; f < spec.frameCount; ++f)
        well(c, 0.0, f * spec.frameHeight, spec.width, spec.frameHeight);
}

void paintDisplayStrip(Canvas& c, const KxBitmapSpec& spec, const std::vector<std::string>& entries)
{
    for (int f = 0; f < spec.frameCount; ++f) {
        const double top = f * spec.frameHeight;
        well(c, 0.0, top, spec.width, spec.frameHeight);
        // Frames beyond the end of the list start over: with three entries, frame 4 shows entry 1.
        // An empty list gives frames without text. The choice yields a temporary string, which the
        // reference keeps alive until the end of this pass.
        const std::string& s = entries.empty() ? std::string() : entries[static_cast<std::size_t>(f) % entries.size()];
        c.fitText(s, spec.width / 2.0, top + spec.frameHeight / 2.0, spec.width - 4.0, 9.5, palette::text,
                  Align::Centre);
    }
}

// Paints one row per frame, either all plain or all highlighted, so the two looks are separate
// pictures. entries must hold at least one item, as the frame number is taken modulo its size.
void paintMenuStrip(Canvas& c, const KxBitmapSpec& spec, const std::vector<std::string>& entries, Rgb accent,
                    bool highlighted)
{
    for (int f = 0; f < spec.frameCount; ++f) {
        const double top = f * spec.frameHeight;
        const double cy = top + spec.frameHeight / 2.0;
        if (highlighted) {
            c.fill(0.0, top, spec.width, spec.frameHeight, accent);
            c.fill(0.0, top, spec.width, 1.0, lighter(accent, 0.4));
        } else {
            c.fill(0.0, top, spec.width, spec.frameHeight, kMenuRow);
            c.fill(0.0, top + spec.frameHeight - 1.0, spec.width, 1.0, kMenuRowEdge);
            c.fill(0.0, top, 2.0, spec.frameHeight, accent);
        }
        const std::string& s = entries[static_cast<std::size_t>(f) % entries.size()];
        // The text starts at 6, clear of the two-pixel accent stripe of the plain row, and keeps
        // two pixels free on the right. Both looks use the same start, so an entry does not jump
        // when it is highlighted.
        c.fitText(s, 6.0, cy, spec.width - 8.0, 9.5, highlighted ? palette::ink : lighter(accent, 0.35),
                  Align::Left, highlighted);
    }
}

void paintMenuCaret(Canvas& c, double x, double y, double height)
{
    // The end of the closed menu beyond its rows' picture: the row's colours, parted
    // from the entry by a line, and the caret that says the menu opens.
    const double w = KxBitmapSpec::kMenuCaretWidth;
    c.fill(x, y, w, height, kMenuRow);
    // Same height and colour as the bottom line in paintMenuStrip, so the line runs on from the
    // row without a break.
    c.fill(x, y + height - 1.0, w, 1.0, kMenuRowEdge);
    c.fill(x, y + 2.0, 1.0, height - 4.0, kMenuRowEdge);
    cairo_t* cr = c.cr();
    // The parting line takes the first pixel, so the middle of what remains lies half a pixel
    // further right.
    const double cx = x + w / 2.0 + 0.5;
    const double cy = y + height / 2.0;
    cairo_move_to(cr, cx - 3.0, cy - 1.5);
    cairo_line_to(cr, cx + 3.0, cy - 1.5);
    cairo_line_to(cr, cx, cy + 2.0);
    cairo_close_path(cr);
    c.colour(palette::label);
    cairo_fill(cr);
}

void paintSegmentStrip(Canvas& c, const KxBitmapSpec& spec, const std::vector<std::string>& entries)
{
    const int n = static_cast<int>(entries.size());
    const double segment = static_cast<double>(spec.width) / n;
    for (int f = 0; f < spec.frameCount; ++f) {
        const double top = f * spec.frameHeight;
        well(c, 0.0, top, spec.width, spec.frameHeight, 2.5);
        for (int i = 0; i < n; ++i) {
            // Both edges are rounded, and the width is taken from them, so neighbours share an
            // edge without gaps or overlaps. Three entries in 100 pixels get the edges 0, 33, 67
            // and 100, hence widths of 33, 34 and 33.
            const double x = std::round(i * segment);
            const double w = std::round((i + 1) * segment) - x;
            const bool lit = i == f;
            // The lit segment is inset by one pixel to leave the well's edge free. An unlit one
            // draws the line on its left; the first needs none, as the well's edge is there
            // already.
            if (lit)
                buttonFace(c, x + 1.0, top + 1.0, w - 2.0, spec.frameHeight - 2.0, true, palette::gold, 2.0);
            else if (i > 0)
                c.fill(x, top + 3.0, 1.0, spec.frameHeight - 6.0, palette::wellEdge);
            c.fitText(entries[static_cast<std::size_t>(i)], x + w / 2.0, top + spec.frameHeight / 2.0, w - 3.0, 9.5,
                      lit ? palette::ink : palette::label, Align::Centre, lit);
        }
    }
}

void paintPatternKeys(Canvas& c, const KxBitmapSpec& spec)
{
    // Twelve keys of equal width (the keyboard's press position picks the pattern
    // linearly), shaded like one octave.
    constexpr bool kBlack[12] = {false, true, false, true, false, false, true, false, true, false, true, false};
    const double key = spec.width / 12.0;
    for (int f = 0; f < spec.frameCount; ++f) {
        const double top = f * spec.frameHeight;
        c.fill(0.0, top, spec.width, spec.frameHeight, palette::well);
        for (int k = 0; k < 12; ++k) {
            const double x = k * key;
            // Frame 0 lights no key, and frame k + 1 lights key k: frame 5 lights the key with
            // index 4 and writes 5 on it. Showing all twelve therefore takes 13 frames.
            const bool lit = f == k + 1;
            Rgb face = kBlack[k] ? hex(0x1f2227) : hex(0x3a3f47);
            if (lit)
                face = palette::gold;
            // Three quarters of a pixel is left free on each side, which parts two neighbours by
            // one and a half pixels.
            c.roundRect(x + 0.75, top + 0.5, key - 1.5, spec.frameHeight - 1.0, 1.5);
            c.colour(face);
            cairo_fill(c.cr());
            if (lit)
                c.text(std::to_string(k + 1), x + key / 2.0, top + spec.frameHeight / 2.0, 7.5, palette::ink,
                       Align::Centre, true);
        }
    }
}

void paintLevelMeter(Canvas& c, const KxBitmapSpec& spec)
{
    // There are as many segments as frames, and frame f lights the f lowest ones. A change in the
    // frame count thus also changes the height of each segment.
    const int segments = spec.frameCount;
    const int unity = 31;
    const double h = spec.frameHeight;
    for (int f = 0; f < spec.frameCount; ++f) {
        const double top = f * h;
        for (int j = 0; j < segments; ++j) {
            // Segments are counted from the bottom, while y grows downwards. The upper edge of one
            // is rounded in the same way as the lower edge of the next, so they meet exactly. With
            // a height of 100 and 40 segments, the first spans 97 to 100 and the second 95 to 97.
            const double y0 = top + h - std::round((j + 1) * h / segments);
            const double y1 = top + h - std::round(j * h / segments);
            // Segments 0 to 23 are green, 24 to 30 yellow, and those from 31 on red. The limits
            // are fixed indices and do not scale with the number of segments.
            Rgb colour = j < 24 ? hex(0x46d98a) : (j < unity ? hex(0xf2cf4a) : hex(0xff5a4e));
            // Unlit segments keep a trace of their own colour, so the zones of the scale can be
            // seen without a level.
            if (j >= f)
                colour = mix(palette::well, colour, 0.16);
            c.fill(0.0, y0, spec.width, std::max(1.0, y1 - y0 - 1.0), colour);
            c.fill(0.0, y1 - 1.0, spec.width, 1.0, palette::well);
        }
    }
}

void paintZonePieces(Canvas& c, const KxBitmapSpec& spec, Rgb accent, bool loopBar)
{
    cairo_t* cr = c.cr();
    const double w = spec.width;
    const double h = spec.frameHeight;
    for (int f = 0; f < spec.frameCount; ++f) {
        // The strip holds groups of four pieces. Frame 6, for example, is group 1, piece 2: the
        // inner piece of a greyed zone.
        const int group = f / 4;
        const int piece = f % 4; // 0 one step, 1 first, 2 inner, 3 last
        const double top = f * h;
        // An end of the zone is set in by one pixel, while an open side runs right to the frame's
        // border, so that the pieces of neighbouring steps join without a seam.
        const double left = (piece == 0 || piece == 1) ? 1.0 : 0.0;
        const double right = (piece == 0 || piece == 3) ? w - 1.0 : w;
        const double radius = 3.0;
        const double y = top + 2.0;
        const double height = h - 4.0;
        cairo_new_path(cr);
        // Rounding is derived from the inset: a side that touches the border stays square.
        const bool roundLeft = left > 0.0;
        const bool roundRight = right < w;
        if (roundLeft) {
            // The outline runs clockwise from the left. Each arc is linked to the point before it
            // by a straight line, which draws the sides, so the order of the corners matters.
            cairo_arc(cr, left + radius, y + radius, radius, M_PI, 1.5 * M_PI);
        } else {
            cairo_move_to(cr, left, y);
        }
        if (roundRight) {
            cairo_arc(cr, right - radius, y + radius, radius, 1.5 * M_PI, 2.0 * M_PI);
            cairo_arc(cr, right - radius, y + height - radius, radius, 0.0, 0.5 * M_PI);
        } else {
            cairo_line_to(cr, right, y);
            cairo_line_to(cr, right, y + height);
        }
        if (roundLeft) {
            cairo_arc(cr, left + radius, y + height - radius, radius, 0.5 * M_PI, M_PI);
        } else {
            cairo_line_to(cr, left, y + height);
        }
        cairo_close_path(cr);
        // The second group stands for a lane that is switched off: its zones greyed.
        const Rgb base = loopBar ? hex(0xe8ecf0) : (group == 0 ? accent : mix(accent, hex(0x5c6169), 0.75));
        // Runs over the height of the piece and not of the frame, so its end colours fall on the
        // visible edges.
        cairo_pattern_t* p = cairo_pattern_create_linear(0.0, y, 0.0, y + height);
        const Rgb topColour = lighter(base, 0.3);
        const Rgb bottomColour = darker(base, group == 0 ? 0.15 : 0.45);
        cairo_pattern_add_color_stop_rgb(p, 0.0, topColour.r, topColour.g, topColour.b);
        cairo_pattern_add_color_stop_rgb(p, 1.0, bottomColour.r, bottomColour.g, bottomColour.b);
        cairo_set_source(cr, p);
        // Keeps the outline, which serves as the clip for the hatching.
        cairo_fill_preserve(cr);
        cairo_pattern_destroy(p);
        if (group > 0) {
            // Hatched besides, so that an idle lane reads apart from a running one.
            cairo_save(cr);
            // Clipping uses up the path, so the hatch lines start from an empty one. The restore
            // below lifts the clip again; otherwise all later frames would be cut off.
            cairo_clip(cr);
            cairo_set_line_width(cr, 1.5);
            c.colour(darker(base, 0.55), 0.8);
            // Each line climbs to the right by the height of the frame, so the first must start
            // that far left of it to reach the upper left corner.
            for (double x = -h; x < w + h; x += 5.0) {
                cairo_move_to(cr, x, top + h);
                cairo_line_to(cr, x + h, top);
            }
            cairo_stroke(cr);
            cairo_restore(cr);
        }
        // In the first group the outline is still there after the fill, and the next fill would
        // paint the whole piece again along with its own rectangle.
        cairo_new_path(cr);
        // A light top edge; the ends of a zone carry a grip line.
        c.fill(left + (roundLeft ? radius : 0.0), y, right - left - (roundLeft ? radius : 0.0) - (roundRight ? radius : 0.0),
               1.0, lighter(base, 0.6), 0.9);
        // A single step has both ends and gets both grip lines; an inner piece gets none.
        if (piece == 1 || piece == 0)
            c.fill(left + 3.0, y + 4.0, 1.0, height - 8.0, darker(base, 0.5), 0.8);
        if (piece == 3 || piece == 0)
            c.fill(right - 4.0, y + 4.0, 1.0, height - 8.0, darker(base, 0.5), 0.8);
    }
}

void paintBar(Canvas& c, const KxBitmapSpec& spec, Rgb accent)
{
    // A bar shows the top rows of this picture down to its height: a bright cap,
    // then the colour darkening downwards.
    c.verticalGradient(0.0, 0.0, spec.width, spec.height(), accent, darker(accent, 0.55));
    // The cap lies in the two topmost rows, so even a very low bar still shows it.
    c.fill(0.0, 0.0, spec.width, 2.0, lighter(accent, 0.55));
    c.fill(0.0, 2.0, 1.0, spec.height() - 2.0, lighter(accent, 0.2), 0.5);
}

void paintTableBackground(Canvas& c, const KxBitmapSpec& spec)
{
    // The 32 steps of the sequence: every other beat shaded, beat lines brighter
    // than step lines, the half-way bar line brightest.
    const double w = spec.width;
    const double h = spec.height();
    c.panel(0.0, 0.0, w, h, 0.0, hex(0x0c0d10), palette::wellEdge);
    const int steps = 32;
    const double step = w / steps;
    // Of each eight steps the last four are shaded: 4 to 7, 12 to 15 and so on. The left pixel of
    // a step is left out for its line.
    for (int k = 0; k < steps; ++k)
        if ((k / 4) % 2 == 1)
            c.fill(k * step + 1.0, 1.0, step - 1.0, h - 2.0, hex(0x121419));
    // Three level lines at the quarters of the height, drawn before the step lines, which
    // therefore run across them unbroken.
    for (int q = 1; q < 4; ++q)
        c.fill(1.0, std::round(h * q / 4.0), w - 2.0, 1.0, hex(0x1a1d22));
    for (int k = 1; k < steps; ++k) {
        // Step 16 is also a multiple of 4, so the half-way test has to come first. The loop starts
        // at 1, as the panel's edge already marks the left end.
        const Rgb line = k % 16 == 0 ? hex(0x4a505a) : (k % 4 == 0 ? hex(0x32363d) : hex(0x1c1f24));
        c.fill(std::round(k * step), 1.0, 1.0, h - 2.0, line);
    }
}

void paintSnapshotMenu(Canvas& c, const KxBitmapSpec& spec, Rgb accent)
{
    c.panel(0.0, 0.0, spec.width, spec.height(), 2.5, palette::well, darker(accent, 0.35));
    // A short line near the lower edge, 16 pixels in from each side; the picture has to be wider
    // than 32 for it to show.
    c.fill(16.0, spec.height() - 2.0, spec.width - 32.0, 1.0, darker(accent, 0.45));
}

void paintPageMarker(Canvas& c, const KxBitmapSpec& spec)
{
    const double row = 18.0;
    for (int f = 0; f < spec.frameCount; ++f) {
        // Frame f marks row f, so the bar moves down by one row from frame to frame: in frame 3 it
        // starts 54 pixels below the top. A frame must be at least as high as all the rows
        // together, or the last marks would run into the next frame.
        const double top = f * spec.frameHeight + f * row;
        const Rgb accent = laneAccent(f);
        // One pixel less than the row, which leaves a gap to the row below.
        c.roundRect(0.0, top, spec.width, row - 1.0, 2.0);
        c.colour(accent, 0.22);
        cairo_fill(c.cr());
        c.fill(0.0, top, 3.0, row - 1.0, accent);
    }
}

// The arrow has fixed coordinates, from 6 to 14 across and 2 to 11 down, and ignores the spec, so
// it does not scale with the picture.
void paintLaneArrow(Canvas& c, const KxBitmapSpec&)
{
    cairo_t* cr = c.cr();
    cairo_move_to(cr, 6.0, 2.0);
    cairo_line_to(cr, 14.0, 6.5);
    cairo_line_to(cr, 6.0, 11.0);
    cairo_close_path(cr);
    c.colour(hex(0xf4f1ea));
    cairo_fill(cr);
}

void paintPlayCursor(Canvas& c, const KxBitmapSpec& spec)
{
    // Drawn at a low opacity over the rows: a light veil with brighter edges.
    c.fill(0.0, 0.0, spec.width, spec.height(), hex(0xdfe6ee));
    // The edges are painted over the veil. Everything goes down fully opaque, so the picture
    // itself carries no transparency.
    c.fill(0.0, 0.0, 1.0, spec.height(), hex(0xffffff));
    c.fill(spec.width - 1.0, 0.0, 1.0, spec.height(), hex(0xffffff));
}

} // namespace skin
