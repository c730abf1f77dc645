// The plot's texts: each drawn with the kit's fonts and kept with its box, and a
// text that would come closer than a few pixels to one already drawn left out,
// so that none covers another however crowded a row is.
#pragma once

#include <cairo.h>

#include <string>
#include <vector>

namespace hostsim {

// A text of the plot and the box it covers, in pixels.
struct HsPlotLabel {
    std::string text;
    double left = 0.0, top = 0.0, right = 0.0, bottom = 0.0;
};

class HsPlotWriter {
public:
    // [main thread] `record`, when given, receives every text drawn.
    HsPlotWriter(cairo_t* cr, std::vector<HsPlotLabel>* record) : mCr(cr), mRecord(record) {}

    // [main thread] The advance of `s` at this size.
    double width(const std::string& s, double size, bool bold = false);

    // [main thread] At baseline y, from x or centred on it; on a panel-coloured box when
    // `boxed`, so that no line runs through it. False when left out.
    bool draw(double x, double y, const std::string& s, double size, bool bold = false, bool centred = false,
              bool boxed = false);

private:
    void select(double size, bool bold);

    cairo_t* mCr;
    std::vector<HsPlotLabel>* mRecord;
    std::vector<HsPlotLabel> mDrawn;
};

} // namespace hostsim
