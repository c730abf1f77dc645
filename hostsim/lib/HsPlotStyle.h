// The plot's layout, in pixels, and its colours: one look for every part of it.
#pragma once

#include <cairo.h>

namespace hostsim::plotstyle {

constexpr int kWidth = 1600;
constexpr int kLabelWidth = 120;
constexpr int kRightMargin = 16;
constexpr int kRulerHeight = 30;
constexpr int kWaveHeight = 170;
constexpr int kGap = 10;
constexpr int kLaneHeight = 20;
constexpr int kBottomMargin = 26;
constexpr const char* kFont = "Liberation Sans";
// Grid lines closer than this give way to the next coarser kind (steps, beats, bars).
constexpr double kFewPixels = 4.0;
// The least room between two labels of a row.
constexpr double kLabelGap = 8.0;
constexpr double kRulerTextSize = 11.0;
constexpr double kLaneTextSize = 13.0;

struct Colour {
    double r, g, b;
};
constexpr Colour kBackground{0.97, 0.97, 0.95};
constexpr Colour kPanel{1.0, 1.0, 1.0};
constexpr Colour kText{0.12, 0.12, 0.14};
// The grid lies behind the waves in pale greys that the waves' colours stand out against.
constexpr Colour kStepLine{0.93, 0.93, 0.93};
constexpr Colour kBeatLine{0.85, 0.85, 0.87};
constexpr Colour kBarLine{0.70, 0.72, 0.77};
// Where the host's loop sends the transport back, and where a note picks a pattern.
constexpr Colour kReturnLine{0.55, 0.62, 0.90};
// Where another state of the effect took over (a program, an edit in the window, the host's bypass).
constexpr Colour kStateLine{0.70, 0.45, 0.78};
constexpr Colour kScaleLine{0.80, 0.80, 0.82};
constexpr Colour kInputWave{0.20, 0.42, 0.72};
constexpr Colour kOutputWave{0.85, 0.42, 0.10};
constexpr Colour kClipped{0.85, 0.05, 0.05};
constexpr Colour kLaneOn{0.18, 0.62, 0.36};
constexpr Colour kLaneOff{0.62, 0.62, 0.64};
constexpr Colour kLoopShade{0.93, 0.95, 1.0};

inline void setColour(cairo_t* cr, const Colour& c, double alpha = 1.0) {
    cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha);
}

inline void drawLine(cairo_t* cr, double x, double top, double bottom, const Colour& colour) {
    setColour(cr, colour);
    cairo_set_line_width(cr, 1.0);
    cairo_move_to(cr, x, top);
    cairo_line_to(cr, x, bottom);
    cairo_stroke(cr);
}

} // namespace hostsim::plotstyle
