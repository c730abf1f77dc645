// Presets made by the plug-in's own code: a plug-in object built in this
// process, brought to a plain start, given parameter values and lane zones,
// and asked for its host state, which is a whole preset. The demo and the
// end-to-end tests hand these bytes to the bundle as a preset file.
#pragma once

#include "KxLaneTable.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

class KxUniClient;

namespace hostsim {

struct HsLaneZone {
    KxLane lane = KxLane::Filter;
    int lo = 0; // steps
    int hi = 0;
    int pattern = 0; // 0..11
};

struct HsPresetPlan {
    // The rate the preset is written at (its header keeps it).
    double sampleRate = 44100.0;
    // The loop bar: the sequence runs over these steps.
    int loopLo = 0;
    int loopHi = 31;
    // Parameter values (by parameter id) set after the plain start.
    std::vector<std::pair<int, float>> values;
    std::vector<HsLaneZone> zones;
};

// The Tempo area's value for a step rate of 1, 4/3, 2, 3, 4 or 8 steps per beat.
float stepRateValue(double stepsPerBeat);
// [main thread] The loop bar over steps lo to hi (from 0); false when refused.
bool setLoopBar(KxUniClient& client, int lo, int hi);

// [main thread] A plug-in object of this process made as the host binding
// makes one, at `rate` when it is above 0, resumed; its host answers nothing.
std::unique_ptr<KxUniClient> pluginObject(double rate = 0.0);

// [main thread] The object's host state, which is a whole preset; empty, with
// the reason, when it gives none.
std::vector<unsigned char> stateOf(KxUniClient& client, std::string* error);

// [main thread] The preset bytes; empty, with the reason, when the plug-in
// object gives no state. The plain start: 4 steps per beat, no swing, no
// retrigger, the host's transport followed, every lane on with 5 ms attack and
// release and its mix at 1, no modulation, fully wet, master gain 1.
std::vector<unsigned char> makePreset(const HsPresetPlan& plan, std::string* error);

} // namespace hostsim
