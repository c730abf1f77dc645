// Drawing helpers of the skin generator: the palette of the editor's dark style,
// the accent colour of each effect lane, and cairo shorthands for the shapes and
// texts every picture is made of.
#pragma once

#include <cairo.h>

#include <string>

namespace skin
{

struct Rgb {
    double r, g, b;
};

Rgb hex(unsigned rgb);
Rgb mix(Rgb a, Rgb b, double t); // t = 0: a, t = 1: b
Rgb lighter(Rgb c, double t);    // towards white
Rgb darker(Rgb c, double t);     // towards black

// The dark style.
namespace palette
{
inline const Rgb panel = {0.055, 0.059, 0.067};      // the near-black panel
inline const Rgb section = {0.082, 0.090, 0.102};    // frames that group controls
inline const Rgb sectionEdge = {0.165, 0.180, 0.204};
inline const Rgb well = {0.031, 0.035, 0.039};       // displays, menus, tracks
inline const Rgb wellEdge = {0.200, 0.216, 0.243};
inline const Rgb raised = {0.145, 0.157, 0.176};     // an unlit button
inline const Rgb raisedEdge = {0.250, 0.267, 0.298};
inline const Rgb text = {0.86, 0.88, 0.90};
inline const Rgb label = {0.52, 0.55, 0.60};
inline const Rgb dim = {0.36, 0.38, 0.42};
inline const Rgb gold = {1.0, 0.78, 0.36};           // global controls and knob arcs
inline const Rgb ink = {0.06, 0.06, 0.07};            // text on a lit surface
} // namespace palette

// Accent of effect lane k (lane order, 0 X-Loop .. 13 Reverb): hues spread evenly.
Rgb laneAccent(int lane);

enum class Align { Left, Centre, Right };

class Canvas {
public:
    Canvas(int width, int height);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    cairo_t* cr() const { return cr_; }
    cairo_surface_t* surface() const { return surface_; }
    int width() const { return width_; }
    int height() const { return height_; }

    void colour(Rgb c, double alpha = 1.0);
    void fill(double x, double y, double w, double h, Rgb c, double alpha = 1.0);
    void roundRect(double x, double y, double w, double h, double radius);
    // A rounded panel with a one-pixel edge, pixel-aligned.
    void panel(double x, double y, double w, double h, double radius, Rgb face, Rgb edge);
    void verticalGradient(double x, double y, double w, double h, Rgb top, Rgb bottom, double radius = 0.0);
    // Text centred vertically on cy, anchored at x by align; returns the advance width.
    double text(const std::string& s, double x, double cy, double size, Rgb c, Align align = Align::Left,
                bool bold = false, double alpha = 1.0);
    double textWidth(const std::string& s, double size, bool bold = false);
    // Text shrunk until it fits width.
    void fitText(const std::string& s, double x, double cy, double width, double size, Rgb c, Align align,
                 bool bold = false);

    // Clears the whole surface to transparent.
    void clear();

private:
    void font(double size, bool bold);

    int width_;
    int height_;
    cairo_surface_t* surface_;
    cairo_t* cr_;
};

} // namespace skin
