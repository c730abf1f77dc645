// Why the zones of a render were not heard, in the plug-in's own terms: a line
// for each cause, naming the way out. A render whose zones could not play renders
// as the plain sound does, and a user who sees no change must learn why.
#pragma once

#include "HsSequence.h"

#include <string>
#include <vector>

namespace hostsim {

// What the run knows beside the sequence the render played.
struct HsRenderFacts {
    bool transportStopped = false; // --stopped
    // The switch that makes the sequence run free: its parameter and its name in
    // the window.
    std::string freeRunSwitch;
    std::string freeRunSwitchLabel;
    bool zonesWritten = false; // the zones come from --zone
    std::string hostLoop{};    // --loop as given; empty without one
};

// [any thread] The notes' lines for a render of `frames` frames that played `spans` (at
// least one), each starting "note: " and without its line end; none when every zone was
// heard. Where the state changed, each line says from when to when it holds, and one line
// says when the host's bypass passed the input through.
std::vector<std::string> sequenceNotes(const HsStateSpans& spans, const HsPlotTiming& timing, double frames,
                                       const HsRenderFacts& facts);

} // namespace hostsim
