/*
 * Prints how the plug-in's own switches stand, as text for the user. The free-run switch is
 * reported first, whatever its state; the others come from a table whose entries each read one
 * switch, and an entry is printed only where the client and the fresh object disagree. The fresh
 * object supplies the start values, so none are written down here.
 */
#include "HsOwnSwitches.h"

#include "KxRelaxed.h"
#include "KxUniClient.h"

#include <cstdio>
#include <string>

namespace hostsim {
namespace {

constexpr int kPatternOctaveId = 480;

// One entry reads both objects through the same function, so the two states compare like with
// like; the two texts complete the printed line for either state.
struct OwnSwitch {
    const char* name;  // as --param takes it
    const char* label; // as the window or the manual names it
    bool (*on)(KxUniClient&);
    const char* whenOn;
    const char* whenOff;
};

bool switchOn(const KxSwitchState& s) { return kxr::get(s.state) != 0; }

const OwnSwitch kSwitches[] = {
    {"Bypass", "Bypass", [](KxUniClient& c) { return switchOn(c.bypassAll); },
     "the lanes' zones switch their effects in",
     "no lane's zones switch its effect in: only the plug-in's mix, master level and DC blocker act on the sound"},
    {"retrigger", "retrigger", [](KxUniClient& c) { return switchOn(c.retrigger); },
     "a lane's zone that is in as the sequence comes back to the loop bar's first step starts afresh there",
     "a lane's zone that is in as the sequence comes back to the loop bar's first step runs on"},
    {"powerlaw", "powerlaw", [](KxUniClient& c) { return switchOn(c.powerlaw); },
     "GlobalWet mixes the lanes' effects with the dry input at equal power",
     "GlobalWet mixes the lanes' effects with the dry input linearly"},
    {"env mode", "env mode", [](KxUniClient& c) { return switchOn(c.envMode); },
     "the Filter's cutoff follows the input's level", "the Filter's cutoff follows its own envelope"},
    {"PatternOctave", "PATTERNS",
     [](KxUniClient& c) {
         // Without a block for this identifier the switch reads as Off.
         const KxSwitchBlock* octave = c.switchBlockFor(kPatternOctaveId);
         return octave != nullptr && kxr::get(octave->indexValue) != 0.0f;
     },
     "a MIDI note's key and PatternKeys pick the pattern",
     "pattern 1 plays whatever a MIDI note's key or PatternKeys picks"},
};

const char* onOff(bool on) { return on ? "On" : "Off"; }

} // namespace

void printOwnSwitches(KxUniClient& client, KxUniClient& fresh, std::ostream& out) {
    if (switchOn(client.rstMidi)) {
        out << "the sequence runs free: it runs from the loop bar's first step while a MIDI note is held, and stands "
               "still otherwise (MIDI RESTART On, rstMidi=1); --param rstMidi=0 makes it follow the host's "
               "transport\n";
    } else {
        out << "the sequence follows the host's transport (MIDI RESTART Off, rstMidi=0); --param rstMidi=1 runs it "
               "free under a held MIDI note\n";
    }
    out << "switches of the plug-in's own that differ from its start values:\n";
    int shown = 0;
    for (const OwnSwitch& s : kSwitches) {
        const bool now = s.on(client), start = s.on(fresh);
        if (now == start) {
            continue;
        }
        const std::string name = s.name;
        // The value is the client's present state, so the hint reproduces it: powerlaw Off against
        // a start of On gives powerlaw=0.
        const std::string set = name + "=" + (now ? "1" : "0");
        char line[96];
        // Only the short columns go through the fixed buffer; the long description is streamed
        // after it and can't be cut off.
        std::snprintf(line, sizeof line, "  %-20s %s   (start %s): ", s.label, onOff(now), onOff(start));
        out << line << (now ? s.whenOn : s.whenOff) << " (as --param "
            << (name.find(' ') != std::string::npos ? "\"" + set + "\"" : set) << " sets it)\n";
        ++shown;
    }
    if (shown == 0) {
        out << "  none\n";
    }
}

} // namespace hostsim
