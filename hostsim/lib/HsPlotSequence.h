// The sequencer's part of the plot: the grid of steps, beats and bars behind the
// waves, drawn where the transport passed them (so that it follows each return
// of the host's loop), the step or bar ruler above, and below the waves a row
// for each lane that played, lit where its zones played, and a row that names
// each pattern the notes picked.
#pragma once

#include "HsPlotWriter.h"
#include "HsSequenceTimeline.h"

#include <cairo.h>

namespace hostsim {

class HsPlotSequence {
public:
    // [main thread] `sequence` null: the transport's beats and bars only. `sequence` and
    // `timing` must outlive it.
    HsPlotSequence(const HsSequence* sequence, const HsPlotTiming& timing, double frames, double plotWidth);
    HsPlotSequence(const HsPlotSequence&) = delete;
    HsPlotSequence& operator=(const HsPlotSequence&) = delete;

    // The rows below the waves.
    int rows() const;

    // [main thread] The grid, from under the ruler to `bottom`.
    void drawGrid(cairo_t* cr, double bottom) const;
    // [main thread] The lane rows and the pattern row, from `top`.
    void drawRows(cairo_t* cr, HsPlotWriter& writer, double top) const;
    // [main thread] The ruler's numbers and title.
    void drawRuler(HsPlotWriter& writer) const;

private:
    double xOf(double frame) const;
    bool patternRow() const;

    const HsSequence* mShown;
    HsSequence mBeatsOnly;
    const HsSequence& mSequence;
    const HsPlotTiming& mTiming;
    HsSequenceTimeline mTimeline;
    double mFrames;
    double mPlotWidth;
    double mPixelsPerFrame;
    std::vector<HsSequenceTimeline::Stretch> mStretches;
    bool mDrawable; // the stretches are few enough to draw one by one
};

} // namespace hostsim
