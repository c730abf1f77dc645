// Why the zones of a render were not heard, in the plug-in's own terms: a line
// for each cause, naming the way out. A render whose zones could not play renders
// as the plain sound does, and a user who sees no change must learn why.
#pragma once

#include "HsPlot.h"

#include <string>
#include <vector>

namespace hostsim {

// What the run knows beside the sequence the render left.
struct HsRenderFacts {
    bool sequenceMoved = true;     // the sequence advanced at some time of the render
    bool freeRunning = false;      // it runs only under a held note
    bool transportStopped = false; // --stopped
    // The switch that makes the sequence run free: its parameter and its name in
    // the window.
    std::string freeRunSwitch;
    std::string freeRunSwitchLabel;
};

// [any thread] The notes' lines, each starting "note: " and without its line end;
// none when every zone was heard.
std::vector<std::string> sequenceNotes(const HsSequence& sequence, const HsRenderFacts& facts);

} // namespace hostsim
