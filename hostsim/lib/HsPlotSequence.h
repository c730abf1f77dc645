// The sequencer's part of the plot: the grid of steps, beats and bars behind the
// waves, drawn where the transport passed them (so that it follows each return
// of the host's loop), the step or bar ruler above, and below the waves a row
// for each lane that played, lit where its zones played, and a row that names
// each pattern a note or PatternKeys picked, also one picked at the first frame
// that then played throughout. Where the effect's state changed during the
// render, each state draws its steps and lights its lanes only where it played.
#pragma once

#include "HsPlotWriter.h"
#include "HsSequencePlayed.h"

#include <cairo.h>

namespace hostsim {

class HsPlotSequence {
public:
    // [main thread] `spans` empty: the transport's beats and bars only. `spans` and
    // `timing` must outlive it.
    HsPlotSequence(const HsStateSpans& spans, const HsPlotTiming& timing, double frames, double plotWidth);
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
    using Part = HsSequencePlayed::Part;
    double xOf(double frame) const;
    bool patternRow() const;
    // Whether `frame` lies where the part acted; the last part takes in the render's end.
    bool inPart(std::size_t part, double frame) const;
    bool stepNumbers(double labelWidth) const;
    void drawPatterns(cairo_t* cr, HsPlotWriter& writer, double rowTop) const;

    bool mShown;
    const HsStateSpans mBeatsOnly{HsStateSpan{}};
    const HsSequencePlayed mPlayed;
    const HsSequence& mSequence; // the first state's
    const HsSequenceTimeline& mTimeline; // the first state's: the transport's beats and bars
    const HsPlotTiming& mTiming;
    double mFrames;
    double mPlotWidth;
    double mPixelsPerFrame;
    std::vector<std::vector<HsSequenceTimeline::Stretch>> mStretches; // for each part
    bool mDrawable; // the stretches are few enough to draw one by one
};

} // namespace hostsim
