/*
 * Does colour arithmetic on RGB values from 0 to 1, and wraps one Cairo ARGB32 surface and its
 * context in a Canvas. The drawing methods share that context, so path, source colour, font and
 * line width carry over from one call to the next. A shape is built as a path, then filled or
 * stroked, which empties the path again. roundRect stops after the path and leaves the painting to
 * its caller.
 */
#include "SkinCanvas.h"

#include <algorithm>
#include <cmath>

namespace skin
{

Rgb hex(unsigned rgb)
{
    return {((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0};
}

Rgb mix(Rgb a, Rgb b, double t)
{
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

Rgb lighter(Rgb c, double t)
{
    return mix(c, {1.0, 1.0, 1.0}, t);
}

Rgb darker(Rgb c, double t)
{
    return mix(c, {0.0, 0.0, 0.0}, t);
}

Rgb laneAccent(int lane)
{
    // Fourteen hues around the wheel, starting at a warm red, saturated but not
    // fluorescent, with the greens and blues lifted a little so that all read
    // equally bright on the dark panel.
    const double hue = std::fmod(2.0 + lane * (360.0 / 14.0), 360.0) / 60.0;
    // HSV to RGB: hue / 60 picks one of six sectors, c is the strongest channel, x the second, and
    // m lifts all three. Lane 0 has hue 2 / 60 = 0.033, so r = 0.68, g = 0.023, b = 0, and with m
    // = 0.32 the result is about (1.0, 0.34, 0.32). Lane 14 would wrap round to lane 0.
    const double s = 0.68;
    const double v = (hue > 1.6 && hue < 4.4) ? 0.95 : 1.0;
    const double c = v * s;
    const double x = c * (1.0 - std::fabs(std::fmod(hue, 2.0) - 1.0));
    double r = 0, g = 0, b = 0;
    switch (static_cast<int>(hue)) {
    case 0: r = c; g = x; break;
    case 1: r = x; g = c; break;
    case 2: g = c; b = x; break;
    case 3: g = x; b = c; break;
    case 4: r = x; b = c; break;
    default: r = c; b = x; break;
    }
    const double m = v - c;
    return {r + m, g + m, b + m};
}

Canvas::Canvas(int width, int height)
    : width_(width),
      height_(height),
      surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)),
      cr_(cairo_create(surface_))
{
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
    // Cairo copies the options into the context, so they can be destroyed at once.
    cairo_set_font_options(cr_, options);
    cairo_font_options_destroy(options);
}

Canvas::~Canvas()
{
    cairo_destroy(cr_);
    cairo_surface_destroy(surface_);
}

void Canvas::clear()
{
    // The clear operator must not outlive this call, or later shapes would erase instead of paint;
    // restore brings the former one back.
    cairo_save(cr_);
    cairo_set_operator(cr_, CAIRO_OPERATOR_CLEAR);
    cairo_paint(cr_);
    cairo_restore(cr_);
}

void Canvas::colour(Rgb c, double alpha)
{
    cairo_set_source_rgba(cr_, c.r, c.g, c.b, alpha);
}

void Canvas::fill(double x, double y, double w, double h, Rgb c, double alpha)
{
    colour(c, alpha);
    cairo_rectangle(cr_, x, y, w, h);
    cairo_fill(cr_);
}

void Canvas::roundRect(double x, double y, double w, double h, double radius)
{
    // Capped at half the shorter side, so that opposite corners cannot overlap.
    const double r = std::min({radius, w / 2.0, h / 2.0});
    // Without a new sub-path, the first arc would be joined by a line to any current point.
    cairo_new_sub_path(cr_);
    cairo_arc(cr_, x + w - r, y + r, r, -M_PI / 2.0, 0.0);
    cairo_arc(cr_, x + w - r, y + h - r, r, 0.0, M_PI / 2.0);
    cairo_arc(cr_, x + r, y + h - r, r, M_PI / 2.0, M_PI);
    cairo_arc(cr_, x + r, y + r, r, M_PI, 1.5 * M_PI);
    cairo_close_path(cr_);
}

void Canvas::panel(double x, double y, double w, double h, double radius, Rgb face, Rgb edge)
{
    // A one-pixel line straddles its path, so the half-pixel inset puts it on whole pixels: with x
    // = 0 and w = 10 it covers 0 to 1 and 9 to 10.
    roundRect(x + 0.5, y + 0.5, w - 1.0, h - 1.0, radius);
    colour(face);
    cairo_fill_preserve(cr_);
    colour(edge);
    cairo_set_line_width(cr_, 1.0);
    cairo_stroke(cr_);
}

void Canvas::verticalGradient(double x, double y, double w, double h, Rgb top, Rgb bottom, double radius)
{
    cairo_pattern_t* p = cairo_pattern_create_linear(0.0, y, 0.0, y + h);
    cairo_pattern_add_color_stop_rgb(p, 0.0, top.r, top.g, top.b);
    cairo_pattern_add_color_stop_rgb(p, 1.0, bottom.r, bottom.g, bottom.b);
    if (radius > 0.0)
        roundRect(x, y, w, h, radius);
    else
        cairo_rectangle(cr_, x, y, w, h);
    cairo_set_source(cr_, p);
    cairo_fill(cr_);
    cairo_pattern_destroy(p);
}

void Canvas::font(double size, bool bold)
{
    cairo_select_font_face(cr_, "Liberation Sans", CAIRO_FONT_SLANT_NORMAL,
                           bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr_, size);
}

double Canvas::textWidth(const std::string& s, double size, bool bold)
{
    // Leaves this font selected on the context.
    font(size, bold);
    cairo_text_extents_t e;
    cairo_text_extents(cr_, s.c_str(), &e);
    return e.x_advance;
}

double Canvas::text(const std::string& s, double x, double cy, double size, Rgb c, Align align, bool bold,
                    double alpha)
{
    font(size, bold);
    cairo_text_extents_t e;
    cairo_text_extents(cr_, s.c_str(), &e);
    cairo_font_extents_t fe;
    cairo_font_extents(cr_, &fe);
    double left = x;
    if (align == Align::Centre)
        left = x - e.x_advance / 2.0;
    else if (align == Align::Right)
        left = x - e.x_advance;
    // Cap height of Liberation Sans is about 0.72 of the size: centre the capitals.
    const double baseline = std::round(cy + size * 0.36);
    cairo_move_to(cr_, std::round(left), baseline);
    colour(c, alpha);
    cairo_show_text(cr_, s.c_str());
    // Showing text leaves a current point behind, from which a following arc would draw a line.
    cairo_new_path(cr_);
    return e.x_advance;
}

void Canvas::fitText(const std::string& s, double x, double cy, double width, double size, Rgb c, Align align,
                     bool bold)
{
    // Shrinks by half sizes and stops measuring at 6, where the text is drawn even if it is still
    // too wide.
    double fitted = size;
    while (fitted > 6.0 && textWidth(s, fitted, bold) > width)
        fitted -= 0.5;
    text(s, x, cy, fitted, c, align, bold);
}

} // namespace skin
