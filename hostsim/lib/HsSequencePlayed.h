// What the sequencer played over a render whose state changed as it went (a program
// loaded, an edit in the window, the host's bypass): each state in the frames where it
// acted, with its own timeline. A state acts from the plug-in's first control tick at
// or after the block it took effect in, and a bypass from that block itself; while the
// host bypasses the plug-in no zone plays, but for the plug-in's fade into the bypass
// (HsPlotTiming::bypassFadeFrames), through which the sequence goes on being heard, a
// state that follows within the fade too (from the render's start as well, where the host
// bypasses a plug-in that has just started). A bypass ends from its block:
// between it and the next state's first tick, what played before is heard. The master
// level a state takes at its tick is ramped to over the whole audio block around that
// tick, so a lane that level silences is heard through that block. The plot lights its
// lanes from here, and the notes tell each state's story, so that both show what played when.
#pragma once

#include "HsSequenceTimeline.h"

#include <cstddef>
#include <string>
#include <vector>

namespace hostsim {

class HsSequencePlayed {
public:
    // [any thread] `spans` (at least one) and `timing` must outlive it.
    HsSequencePlayed(const HsStateSpans& spans, const HsPlotTiming& timing, double frames);
    HsSequencePlayed(const HsSequencePlayed&) = delete;
    HsSequencePlayed& operator=(const HsSequencePlayed&) = delete;

    // A state over the frames [from, to) in which it acted (empty where the next took
    // over within the same tick).
    struct Part {
        const HsStateSpan& span;
        HsSequenceTimeline timeline;
        double from = 0.0;
        double to = 0.0;
        // The frame the state took effect at, and the frame the next took effect at (the
        // render's end for the last): the times the notes name.
        double spanFrom = 0.0;
        double spanTo = 0.0;
    };
    const std::vector<Part>& parts() const { return mParts; }
    // The part acting at `frame`.
    std::size_t partAt(double frame) const;

    // The pattern the lanes read at `frame`.
    int patternAt(double frame) const;

    // The lanes' rows, each lane that played in any state once, in the plug-in's order.
    const std::vector<std::string>& lanes() const { return mLanes; }
    // Whether a state that holds the row's lane has it switched on.
    bool laneRunning(std::size_t row) const;

    // How a row is lit at a frame: not at all, by a lane that is heard, or grey by one whose
    // zones change nothing there (switched off, or its Mix at 0 or held there by a table).
    enum class Lit { Dark, On, Off };
    // A zone read at a single tick is drawn grey: it changes nothing.
    Lit litAt(std::size_t row, double frame) const;

    // Where a row is lit within the frames [from, to), a stretch for each run of frames lit
    // alike (`running`: lit as heard, else grey). Walks every tick: meant for a render's
    // stretch, not an hour at once.
    struct LitStretch {
        double from = 0.0;
        double to = 0.0;
        bool running = true;
        bool operator==(const LitStretch&) const = default;
    };
    std::vector<LitStretch> lit(std::size_t row, double from, double to) const;

    // Whether the sequence moved in some part.
    bool runs() const;

private:
    // As litAt, but a zone read at a single tick lit as any other.
    Lit zoneLitAt(std::size_t row, double frame) const;
    std::vector<Part> mParts;
    std::vector<std::string> mLanes;
    HsPlotTiming mTiming; // its own copy: the timing given may not outlive it
    std::vector<std::vector<int>> mLaneOf; // for each part, each row's lane; -1 where it has none
    double mBypassFade = 0.0;              // the frames the plug-in fades into a bypass over
};

} // namespace hostsim
