// Holds where a lane is heard to where hostsim's plot lights it. Two renders of one run are
// compared, the second with the lane's zones moved to a pattern that never plays: where
// their outputs differ, the lane's zones were heard. Every stretch the plot lights as heard
// must sound from its start, within the ticks the lane's level takes to move and what its
// effect takes to sound (an echo's delay), the times the plug-in's code gives; nothing may sound
// that starts outside such a stretch, though an effect that rings on (an echo, a reverb)
// may sound past its end; and a stretch drawn grey, or not lit, changes nothing.
#pragma once

#include "HsSequencePlayed.h"
#include "KxLaneTable.h"

#include <limits>
#include <string>
#include <vector>

namespace hstest {

// hostsim calls a lane heard where it changes the output at all, however little: a Mix a
// modulation table glides down to 0 from the 0.0003 its output starts at is heard until it
// lands. A stretch lit as heard must change the output by more than a few roundings of the
// plug-in's single precision at the peak: eight steps of a float's last place (-120 dB).
inline constexpr float kChangedForPeak = 8.0f * std::numeric_limits<float>::epsilon();

// Frames from `from` up to `to`.
struct HsFrameSpan {
    double from = 0.0;
    double to = 0.0;
};

// What the plug-in that rendered a run held of the probed lane's timing.
struct HsLaneTimes {
    double pluginRate = 44100.0; // the rate it counts its milliseconds at
    double releaseMs = 0.0;      // the lane's release, its offset included
    // The longest its effect waited over the render before its output could differ from its
    // input (frames): the Delay's echo, the X-Loop's and the Loop's loop.
    double longestWait = 0.0;
};

// How long a lane's sound may take to come in after the tick its zone starts at, and run
// on after the tick it ends at (frames); an effect that rings on may sound to the end. A
// lane whose effect delays its input comes in once the delay has passed: a stretch shorter
// than that may pass unheard. What runs on past a stretch drawn grey may sound where the
// master lets the lane through again within it.
struct HsLaneSound {
    double comesIn = 0.0;
    double runsOn = 0.0;
    // What it changed may be told in the output this long after its sound ends (frames).
    double lingers = 0.0;
    bool rings = false;
};

HsLaneSound laneSound(KxLane lane, const HsLaneTimes& times);

// Empty where the outputs' difference (`difference`: for every frame the largest of the two
// outputs' differences over the channels; `peak`: the largest sample of either output) agrees
// with the stretches the plot lights (`lit`, in order), else where and how they first part,
// with times at `rate`. `restarts`: where a program load cleared the plug-in's memory (the
// effects' with it), from which a lane comes in anew. `heldOut`: where another lane replayed
// what it captured with its input held out, so that what the lane changed could not reach the
// output; it comes in after them.
std::string soundDisagreement(const std::vector<float>& difference, float peak,
                              const std::vector<hostsim::HsSequencePlayed::LitStretch>& lit,
                              const HsLaneSound& sound, double rate, const std::vector<double>& restarts = {},
                              const std::vector<HsFrameSpan>& heldOut = {});

} // namespace hstest
