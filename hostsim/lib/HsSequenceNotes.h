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
    bool sequenceMoved = true;     // the sequence advanced at some time of the render
    bool freeRunning = false;      // it runs only under a held note
    bool transportStopped = false; // --stopped
    // The switch that makes the sequence run free: its parameter and its name in
    // the window.
    std::string freeRunSwitch;
    std::string freeRunSwitchLabel;
    bool zonesWritten = false; // the zones come from --zone
    std::string hostLoop{};    // --loop as given; empty without one
};

// [any thread] The notes' lines for a render of `frames` frames, each starting
// "note: " and without its line end; none when every zone was heard.
std::vector<std::string> sequenceNotes(const HsSequence& sequence, const HsPlotTiming& timing, double frames,
                                       const HsRenderFacts& facts);

} // namespace hostsim
