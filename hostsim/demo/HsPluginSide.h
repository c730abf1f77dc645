// What hostsim asks of the plug-in's own code, built into the program: the
// state --zone asks for (through the preset writer of HsPresetMaker), the
// state changes of --loop-bar, --steps-per-beat and --param of the plug-in's
// own switches, the sequence a preset plays, and --show-preset. Each reads or
// writes presets
// with a plug-in object made in this process, never with the bundle the
// render loads.
#pragma once

#include "HsRun.h"
#include "KxLaneTable.h"

#include <optional>
#include <string>

namespace hostsim {

// The lane a musician names (X-Loop, Loop, Scratch, Reverse, Stretch, Vinyl,
// Tonal-Delay, Stutter, Crush, Filter, Phaser, Chorus, Delay, Reverb; any
// case; the editor's page names such as ScratchLoop too).
std::optional<KxLane> laneNamed(const std::string& name);
const char* laneName(KxLane lane);

// [main thread] The preset for the options' --zone, --loop-bar and
// --steps-per-beat at `rate`: the plain start of HsPresetMaker with those
// zones. Empty, with the reason, for an unknown lane.
std::vector<unsigned char> makeZonePreset(const HsOptions& options, double rate, std::string* error);

// The identifier of a parameter of the plug-in's own that the host does not
// see, by its stored name (rstMidi, retrigger, powerlaw, ...; any case) or its
// number (461).
std::optional<int> ownParameterId(const std::string& name);

// [main thread] The effect's state with `changes`, through a plug-in object at
// `rate` holding it. Empty, with the reason, when the object refuses the
// state, the loop bar or a parameter.
std::vector<unsigned char> shapeState(const std::vector<unsigned char>& state, const HsStateChanges& changes,
                                      double rate, std::string* error);

// [main thread] The sequence a preset plays: step rate, loop bar, the patterns
// `picks` plays from its start state (its notes and the pattern keys' automation
// pick them) and from when, the lanes with zones in a pattern that played,
// whether each is heard, and the lanes whose zones lie only in patterns that did
// not play.
bool readSequence(const std::vector<unsigned char>& preset, HsSequence& sequence, std::string* error,
                  const HsPatternPicks& picks = {});
// [main thread] The same for a state the host automated as it played, `preset` being the
// state as the render left it: from `automated.from`, and anew from each point that changes
// whether a lane is switched on or heard, in order of frame. The automated parameters are
// first taken back to the values the state took effect with.
bool readSequences(const std::vector<unsigned char>& preset, const HsPatternPicks& picks,
                   const HsStateAutomation& automated, HsStateSpans& played, std::string* error);

// [main thread] --show-preset: every lane's zones as a 32-step grid per
// pattern that has any, then every host parameter whose value differs from a
// fresh plug-in object's, as the plug-in displays it.
int showPreset(const HsOptions& options, std::ostream& out, std::ostream& err);

// [main thread] The frames over which the plug-in at the host's `rate` crosses from its
// output to its input once the host bypasses it, measured on a plug-in object of this
// process; null where it never does within a second.
std::optional<double> bypassFadeFrames(double rate);

// The whole plug-in side for run().
HsPluginSide pluginSide();

} // namespace hostsim
