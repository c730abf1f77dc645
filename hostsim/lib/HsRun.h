// One hostsim run from its command line to its exit code: reads the input,
// prepares the plug-in, renders with progress on long renders, writes the
// output and the state. Every failure is one line "hostsim: ..." on `err`.
#pragma once

#include "HsOptions.h"
#include "HsPlot.h"

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace hostsim {

// Exit codes.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;    // a file, the plug-in or the render failed
constexpr int kExitBadUsage = 2;  // the command line was wrong

// Renders at least this much audio before progress is shown.
constexpr double kProgressSeconds = 10.0;

// What a run does with --demo (the program supplies it).
using HsDemo = std::function<int(const HsOptions& options, std::ostream& out, std::ostream& err)>;

// What a run changes in the effect's state before it renders: --loop-bar,
// --steps-per-beat, and the --param values of parameters the host does not see.
struct HsStateChanges {
    std::optional<std::pair<int, int>> loopBar; // steps, from 1
    std::optional<double> stepsPerBeat;
    std::vector<HsParameterValue> values;
    bool empty() const { return !loopBar && !stepsPerBeat && values.empty(); }
};

// What the plug-in's own code does for hostsim when the program has it built
// in (hostsim/demo): the demo, the state --zone asks for, the state changes of
// --loop-bar, --steps-per-beat and the plug-in's own switches, and reading a
// preset's lanes. Each part may be missing; the options that need it then
// say so.
struct HsPluginSide {
    HsDemo demo;
    // The preset bytes for --zone, --loop-bar and --steps-per-beat at `rate`;
    // empty, with the reason, for a lane it does not know.
    std::function<std::vector<unsigned char>(const HsOptions& options, double rate, std::string* error)> makePreset;
    // The sequence a preset (or the effect's state chunk, as the render left it) plays with
    // the patterns `picks` plays from its start state, from `automated.from`, and anew from
    // each automation point of `picks` that changes what it plays (HsStateAutomation), in
    // order; false, with the reason, when it is none.
    std::function<bool(const std::vector<unsigned char>& preset, const HsPatternPicks& picks,
                       const HsStateAutomation& automated, HsStateSpans& played, std::string* error)>
        readSequence;
    // --show-preset: an exit code.
    std::function<int(const HsOptions& options, std::ostream& out, std::ostream& err)> showPreset;
    // The effect's state (its own chunk) at `rate` with `changes`; empty, with
    // the reason, when the state or a change is refused.
    std::function<std::vector<unsigned char>(const std::vector<unsigned char>& state, const HsStateChanges& changes,
                                             double rate, std::string* error)>
        shapeState;
    // Whether `name` is a parameter of the effect's own that the host does not
    // see, which --param then sets through the state.
    std::function<bool(const std::string& name)> ownsParameter;
    // The switch that makes the sequence run free, advancing only while a MIDI
    // note is held (HsSequence::freeRunning): its parameter and its name in the
    // window, for the note when the sequence never moved; empty when none.
    std::string freeRunSwitch;
    std::string freeRunSwitchLabel;
    // [main thread] The folder the plug-in loads its MIDI program bank from, as its
    // preferences name it once it has started; empty when it cannot be told.
    std::function<std::string()> programBank;
    // [main thread] The tempo the plug-in held when it saved the effect's state `state` (its
    // own chunk): given the state it saves before a render, the tempo it starts at, or the
    // one a restored state brought; null when it cannot be told.
    std::function<std::optional<double>(const std::vector<unsigned char>& state)> tempoHeld;
    // [main thread] The frames over which the plug-in at the host's `rate` crosses from its
    // output to its input once the host bypasses it; null when it cannot be told.
    std::function<std::optional<double>(double rate)> bypassFade;
};

// [main thread] `args` without the program name; `defaultPlugin` is used
// without --plugin.
int run(const std::vector<std::string>& args, const std::string& defaultPlugin, const HsPluginSide& side,
        std::ostream& out, std::ostream& err);
int run(const std::vector<std::string>& args, const std::string& defaultPlugin, const HsDemo& demo,
        std::ostream& out, std::ostream& err);

// [main thread] The render of a parsed command line (no demo, no listing).
int render(const HsOptions& options, const HsPluginSide& side, std::ostream& out, std::ostream& err);
int render(const HsOptions& options, std::ostream& out, std::ostream& err);

} // namespace hostsim
