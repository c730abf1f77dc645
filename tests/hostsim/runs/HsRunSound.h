// Holds where a lane is heard to where hostsim's plot lights it. Two renders of one run are
// compared, the second with the lane's zones moved to a pattern that never plays: where
// their outputs differ, the lane's zones were heard. Every stretch the plot lights as heard
// must sound from its start, within a control tick and the lane's fade; nothing may sound
// that starts outside such a stretch, though an effect that rings on (an echo, a reverb)
// may sound past its end; and a stretch drawn grey, or not lit, changes nothing.
#pragma once

#include "HsSequencePlayed.h"
#include "KxLaneTable.h"

#include <string>
#include <vector>

namespace hstest {

// How long a lane's sound may take to come in after the tick its zone starts at, and run
// on after the tick it ends at (frames); an effect that rings on may sound to the end. A
// lane that plays back what it captures, or delays it, comes in once it plays it back: a
// stretch shorter than that may pass unheard. What runs on past a stretch drawn grey may
// sound where the master lets the lane through again within it.
struct HsLaneSound {
    double comesIn = 0.0;
    double runsOn = 0.0;
    // What it changed may be told in the output this long after its sound ends (frames).
    double lingers = 0.0;
    bool rings = false;
};

HsLaneSound laneSound(KxLane lane, double rate);

// Empty where the outputs' difference (`difference`: for every frame the largest of the two
// outputs' differences over the channels; `peak`: the largest sample of either output) agrees
// with the stretches the plot lights (`lit`, in order), else where and how they first part,
// with times at `rate`.
std::string soundDisagreement(const std::vector<float>& difference, float peak,
                              const std::vector<hostsim::HsSequencePlayed::LitStretch>& lit,
                              const HsLaneSound& sound, double rate);

} // namespace hstest
