/*
 * Turns command-line words into HsOptions or a one-line error, and times into quarter notes and
 * seconds. CLI11 only collects each valued option's words; parseArguments then runs the handlers
 * of valuedOptions over them in table order, and each stores its result only once its value has
 * passed. Positions and the tail stay HsTime until resolvePositions and resolveTail run after the
 * handlers, because they may need the tempo or a rate. While the rate is unknown sample counts are
 * left alone, so the same two calls can be made again once it is known. An empty error string
 * means success.
 */
#include "HsOptions.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace hostsim {
namespace {

constexpr int kMaxBlock = 65536;
// The --tempo error text writes these two limits out as 1 to 999 BPM, so it has to change with
// them. The lower one also keeps the division by the tempo in resolveTail away from zero.
constexpr double kMinTempo = 1.0;
constexpr double kMaxTempo = 999.0;

// The text must be longer than the suffix, so that something is left to read as the number: "ms"
// alone does not count as ending in "ms".
bool hasSuffix(const std::string& text, const std::string& suffix) {
    return text.size() > suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Splits at the last occurrence of `separator`; nothing when it is missing.
bool splitLast(const std::string& text, char separator, std::string& head, std::string& tail) {
    const std::size_t at = text.rfind(separator);
    if (at == std::string::npos) {
        return false;
    }
    // head is written before tail is cut from text, so text must not be the same string as head.
    // With no separator both are left as they were.
    head = text.substr(0, at);
    tail = text.substr(at + 1);
    return true;
}

using Handler = std::string (*)(HsOptions& o, const std::string& option, const std::string& value);

std::string wholeText(double number) { return std::to_string(static_cast<long long>(number)); }

std::string badNumber(const std::string& option, const std::string& value, const std::string& wanted) {
    return option + ": '" + value + "' is not " + wanted;
}

// Both limits are allowed values, and out is written only on success, so a caller's default
// survives a refusal.
std::string inRange(const std::string& option, const std::string& value, double low, double high, double& out) {
    const auto number = parseNumber(value);
    if (!number) {
        return badNumber(option, value, "a number");
    }
    if (*number < low || *number > high) {
        return option + ": " + value + " is outside " + wholeText(low) + " to " + wholeText(high);
    }
    out = *number;
    return {};
}

// A time or a position (`what`, written as `forms`) read by `parse`; one that is good but
// for its sign is called negative, and an empty one missing (as after a bare @).
std::string timeLike(const std::string& option, const std::string& text, HsTime& out,
                     std::optional<HsTime> (*parse)(const std::string&), const std::string& what,
                     const std::string& forms) {
    // The order of the tests picks the message: "-5s" fails as a time, but "5s" passes, so it is
    // called negative; "-x" fails both ways and is called no time at all.
    if (const auto parsed = parse(text)) {
        out = *parsed;
        return {};
    }
    if (text.empty()) {
        return option + ": the " + what + " is missing (" + forms + ")";
    }
    if (text[0] == '-' && parse(text.substr(1))) {
        return option + ": " + text + " is negative";
    }
    return option + ": '" + text + "' is not a " + what + " (" + forms + ")";
}

std::string position(const std::string& option, const std::string& text, HsTime& out) {
    return timeLike(option, text, out, parsePosition, "position", "quarter notes, or a number with b, s, ms or smp");
}

std::string normalized(const std::string& option, const std::string& text, double& out) {
    const auto number = parseNumber(text);
    if (!number) {
        return badNumber(option, text, "a number");
    }
    if (*number < 0.0 || *number > 1.0) {
        return option + ": value " + text + " is outside 0 to 1";
    }
    out = *number;
    return {};
}

// A value: normalized 0..1, or (kept in `text`) a word or a number with a unit, read as
// the plug-in shows the parameter's values once it is loaded.
std::string valueOrText(const std::string& option, const std::string& value, double& out,
                        std::optional<std::string>& text) {
    // A text that reads as a number has to be normalized: "50" is refused as outside 0 to 1, while
    // "50%" is not a plain number and is kept as text for later. An empty value goes the same way
    // as a number, for normalized to refuse it.
    if (value.empty() || parseNumber(value)) {
        return normalized(option, value, out);
    }
    text = value;
    return {};
}

std::string time(const std::string& option, const std::string& text, HsTime& out) {
    return timeLike(option, text, out, parseTime, "time", "seconds, or a number with ms, smp or b");
}

// Compared as long long and narrowed to int only inside the limits, so a number too big for an int
// is refused rather than cut. The argument what names the part of the value in the message; it is
// empty for --block, whose value has one part.
std::string wholeNumber(const std::string& option, const std::string& what, const std::string& text, int low,
                        int high, int& out) {
    const auto number = parseInteger(text);
    if (!number) {
        return badNumber(option, text, "a whole number");
    }
    if (*number < low || *number > high) {
        return option + ": " + what + (what.empty() ? "" : " ") + text + " is outside " + std::to_string(low) +
               " to " + std::to_string(high);
    }
    out = static_cast<int>(*number);
    return {};
}

std::string midiByte(const std::string& option, const std::string& what, const std::string& text, int low,
                     int& out) {
    return wholeNumber(option, what, text, low, 127, out);
}

// FIRST-LAST, steps counted from 1.
std::string stepSpan(const std::string& option, const std::string& text, int& first, int& last) {
    // "5-8" gives 5 and 8, and "5-5" is a span of one step. The first number is written before the
    // last is checked, so the callers pass locals and use them only when the error is empty.
    std::string a, b;
    if (!splitLast(text, '-', a, b)) {
        return option + ": '" + text + "' is not a span of steps like 5-8";
    }
    std::string error = wholeNumber(option, "step", a, 1, kSequenceStepCount, first);
    if (error.empty()) {
        error = wholeNumber(option, "step", b, 1, kSequenceStepCount, last);
    }
    if (error.empty() && last < first) {
        error = option + ": the steps " + text + " end before they start";
    }
    return error;
}

// An empty path would read as the option left out.
std::string emptyPath(const std::string& option, const std::string& value, const char* what = "file") {
    return option + ": '" + value + "' names no " + what;
}

// An empty field stands for an option not given, and checkCombination and parseArguments test it
// that way; hence no empty value may be stored.
std::string takePath(std::string& field, const std::string& option, const std::string& value,
                     const char* what = "file") {
    if (value.empty()) {
        return emptyPath(option, value, what);
    }
    field = value;
    return {};
}

// VALUE[@TIME] of an editor event, read by `parse`.
std::string editorEvent(HsOptions& o, const std::string& option, const std::string& value,
                        std::string (*parse)(const std::string&, const std::string&, HsEditorEvent&)) {
    HsTimedEditorEvent timed;
    std::string what = value, when;
    if (splitLast(value, '@', what, when)) {
        HsTime at;
        std::string error = time(option, when, at);
        if (!error.empty()) {
            return error;
        }
        timed.time = at;
    } else {
        what = value;
    }
    std::string error = parse(option, what, timed.event);
    if (error.empty()) {
        o.editorEvents.push_back(timed);
    }
    return error;
}

// "a, b and c".
std::string listed(const std::vector<std::string>& names) {
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    }
    return text;
}

// Options that name a file or folder to write: each names one, so that a second is
// refused rather than one of them written without a word. Every other option that
// takes one value keeps its last (--help says so); the repeatable ones add up.
constexpr const char* kOutputOptions[] = {"--plot", "--save-state", "--out-dir"};

// The values are those one option collected, in the order written: two are reported as "twice",
// three as "3 times". Options outside kOutputOptions pass with any number of values.
std::string givenTwice(const std::string& option, const std::vector<std::string>& values) {
    const bool output = std::any_of(std::begin(kOutputOptions), std::end(kOutputOptions),
                                    [&](const char* name) { return option == name; });
    if (!output || values.size() < 2) {
        return {};
    }
    std::vector<std::string> quoted;
    for (const std::string& value : values) {
        quoted.push_back("'" + value + "'");
    }
    return option + " is given " + (values.size() == 2 ? std::string("twice") : std::to_string(values.size()) + " times") +
           " (" + listed(quoted) + "): it names one output; give it once";
}

// One valued option: its name, the word for its value in --help, what it
// does, and its reader.
struct Valued {
    // CLI11 registers the option under this name, and the handler puts it at the head of its
    // errors.
    const char* name;
    const char* value;
    const char* help;
    const char* group;
    Handler handler;
};

constexpr const char* kFiles = "Files";
constexpr const char* kHost = "Host and transport";
constexpr const char* kEvents = "Parameters and events";
constexpr const char* kLanes = "Lanes and the sequence";

// Row i belongs to words[i] in parseArguments, so defineCommandLine and the loop there must walk
// the same table. The rows are built on the first call and stay as they are. Their order is the
// order the handlers run in, whatever the command line's order, so no handler may count on another
// option having been read.
const std::vector<Valued>& valuedOptions() {
    static const std::vector<Valued> table = {
        {"--plugin", "PATH", "the plug-in bundle (default: the one built with hostsim)", kFiles,
         [](HsOptions& o, const std::string& opt, const std::string& v) { return takePath(o.plugin, opt, v); }},
        {"--preset", "FILE", "load a preset file before rendering", kFiles,
         [](HsOptions& o, const std::string& opt, const std::string& v) { return takePath(o.presetFile, opt, v); }},
        {"--state", "FILE", "restore a saved host state before rendering", kFiles,
         [](HsOptions& o, const std::string& opt, const std::string& v) { return takePath(o.stateFile, opt, v); }},
        {"--save-state", "FILE.axhs", "save the host state after rendering", kFiles,
         [](HsOptions& o, const std::string& opt, const std::string& v) { return takePath(o.saveStateFile, opt, v); }},
        {"--bits", "16|24|32f", "OUTPUT's samples (default 32f for .wav, 24 otherwise)", kFiles,
         [](HsOptions& o, const std::string& opt, const std::string& v) {
             if (v == "16") {
                 o.bits = HsBits::k16;
             } else if (v == "24") {
                 o.bits = HsBits::k24;
             } else if (v == "32f") {
                 o.bits = HsBits::k32Float;
             } else {
                 return opt + ": '" + v + "' is not 16, 24 or 32f";
             }
             return std::string();
         }},
        {"--plot", "PNG", "draw input and output over the steps and lanes", kFiles,
         [](HsOptions& o, const std::string& opt, const std::string& v) { return takePath(o.plotFile, opt, v); }},
        {"--editor", "PNG[@TIME]",
         "write the editor window as PNG at TIME of the render\n(after it without @TIME); repeatable", kFiles,
         [](HsOptions& o, const std::string& opt, const std::string& v) {
             HsEditorShot shot;
             std::string path, when;
             if (splitLast(v, '@', path, when)) {
                 HsTime at;
                 std::string error = time(opt, when, at);
                 if (!error.empty()) {
                     return error;
                 }
                 shot.time = at;
             } else {
                 path = v;
             }
             if (path.empty()) {
                 return emptyPath(opt, v);
             }
             shot.path = path;
             o.editorShots.push_back(shot);
             return std::string();
         }},
        {"--click", "X,Y[:MODS][@TIME]",
         "click the editor at X,Y (layout pixels at any --scale); MODS: right,\nshift, control, double, joined by +; "
         "at TIME of the render (after it\nwithout @TIME); repeatable",
         kEvents,
         [](HsOptions& o, const std::string& opt, const std::string& v) { return editorEvent(o, opt, v, parseClick); }},
        {"--drag", "X0,Y0:X1,Y1[:MODS][@TIME]", "drag in the editor from X0,Y0 to X1,Y1; MODS: shift, control; repeatable",
         kEvents,
         [](HsOptions& o, const std::string& opt, const std::string& v) { return editorEvent(o, opt, v, parseDrag); }},
        {"--wheel", "X,Y,DELTA[@TIME]", "turn the mouse wheel over the editor at X,Y; repeatable", kEvents,
         [](HsOptions& o, const std::string& opt, const std::string& v) { return editorEvent(o, opt, v, parseWheel); }},
        {"--key", "KEY[@TIME]", "press and release a key in the editor: a key name (below) or one\ncharacter; repeatable",
         kEvents,
         [](HsOptions& o, const std::string& opt, const std::string& v) { return editorEvent(o, opt, v, parseKey); }},
        {"--show-preset", "FILE", "print a preset's lanes and changed values", kFiles,
         [](HsOptions& o, const std::string& opt, const std::string& v) { return takePath(o.showPresetFile, opt, v); }},
        {"--out-dir", "DIR", "where --demo writes its files (default hostsim-demo)", kFiles,
         [](HsOptions& o, const std::string& opt, const std::string& v) { return takePath(o.outputFolder, opt, v, "folder"); }},
        {"--rate", "HZ",
         "host rate in whole hertz, 1000 to 768000 (default: INPUT's; no\n"
         "resampling); a .flac OUTPUT holds rates up to 655350",
         kHost,
         [](HsOptions& o, const std::string& opt, const std::string& v) {
             double rate = 0.0;
             // The rate reaches o only when both checks pass: 44100 does, 44100.5 is in range but
             // refused as a fraction.
             std::string error = inRange(opt, v, kLowestRate, kHighestRate, rate);
             // Audio files keep whole hertz: a fraction would be rounded away unsaid.
             if (error.empty() && rate != std::floor(rate)) {
                 error = opt + ": " + v + " is not a whole number of hertz";
             }
             if (error.empty()) {
                 o.sampleRate = rate;
             }
             return error;
         }},
        {"--scale", "S",
         "backing scale of the host's display for the window's pictures:\n"
         "--editor's, and the demo's own editor.png; 1 or 2 (default 1)",
         kHost,
         [](HsOptions& o, const std::string& opt, const std::string& v) {
             const auto number = parseNumber(v);
             if (!number) {
                 return badNumber(opt, v, "a number");
             }
             if (!isBackingScale(*number)) {
                 return opt + ": " + v + " is not a backing scale the editor is drawn at (1 or 2)";
             }
             o.displayScale = *number;
             // Marks the option as given, since a scale of 1 looks the same as the default;
             // checkCombination needs to tell them apart.
             o.displayScaleGiven = true;
             return std::string();
         }},
        {"--block", "N",
         "frames per render call (default 512); the plug-in glides its\nmaster level in from silence over the first "
         "call, so a render's\nopening depends on it (full level after 11.6 ms at 512, after 1.49 s\nat 65536, at "
         "44.1 kHz)",
         kHost,
         [](HsOptions& o, const std::string& opt, const std::string& v) {
             return wholeNumber(opt, "", v, 1, kMaxBlock, o.blockSize);
         }},
        {"--tempo", "BPM",
         "host tempo, 1 to 999 (default 120); the plug-in takes one below 45\nas 45, and none from 500 on: it keeps "
         "the one it held",
         kHost,
         [](HsOptions& o, const std::string& opt, const std::string& v) {
             const auto number = parseNumber(v);
             if (!number) {
                 return badNumber(opt, v, "a number");
             }
             if (*number < kMinTempo || *number > kMaxTempo) {
                 return opt + ": " + v + " is outside 1 to 999 BPM";
             }
             o.transport.tempo = *number;
             return std::string();
         }},
        {"--meter", "N/D",
         "host meter (default 4/4); the sequence counts quarter notes\nwhatever the meter, so only the plot's bars and beats follow it",
         kHost,
         [](HsOptions& o, const std::string& opt, const std::string& v) {
             std::string num, den;
             // Each part is read only when the one before it was good, so a single test below
             // covers a missing slash, a bad N and a bad D.
             const auto n = splitLast(v, '/', num, den) ? parseInteger(num) : std::nullopt;
             const auto d = n ? parseInteger(den) : std::nullopt;
             if (!n || !d) {
                 return opt + ": '" + v + "' is not a meter like 4/4";
             }
             // A power of two shares no bit with the number below it: 8 & 7 is 0, 6 & 5 is 4. The
             // test for at least 1 has to stay, as 0 & -1 is 0 too.
             const bool powerOfTwo = *d >= 1 && *d <= 64 && (*d & (*d - 1)) == 0;
             if (*n < 1 || *n > 64 || !powerOfTwo) {
                 return opt + ": " + v + " is no meter (1 to 64 beats of 1, 2, 4, ... 64)";
             }
             o.transport.meterNumerator = static_cast<int>(*n);
             o.transport.meterDenominator = static_cast<int>(*d);
             return std::string();
         }},
        {"--start", "POSITION", "transport position of the first sample (quarter notes, or\na time with b, s, ms or smp)",
         kHost,
         [](HsOptions& o, const std::string& opt, const std::string& v) {
             HsTime start;
             std::string error = position(opt, v, start);
             if (error.empty()) {
                 // Kept with its unit; resolvePositions turns it into quarter notes, for a sample
                 // count perhaps not before the input's rate is known.
                 o.positions.start = start;
             }
             return error;
         }},
        {"--loop", "A:B",
         "transport loop from position A to B (as --start); a --start at or\npast B plays the first block there, then "
         "goes back by whole loop\nlengths (--loop 0:4 --start 9 goes on as --start 1 would)",
         kHost,
         [](HsOptions& o, const std::string& opt, const std::string& v) {
             // Split at every colon, so "0:4:8" has three parts and is refused. That B lies after
             // A is tested in resolvePositions, because the units may differ: "4:3s" is a good
             // loop at 120 BPM, where 3 s are 6 quarter notes.
             const auto ends = splitAll(v, ':');
             if (ends.size() != 2) {
                 return opt + ": '" + v + "' is not a loop like 0:8 (quarter notes)";
             }
             HsTime start, end;
             std::string error = position(opt, ends[0], start);
             if (error.empty()) {
                 error = position(opt, ends[1], end);
             }
             if (error.empty()) {
                 o.positions.loopStart = start;
                 o.positions.loopEnd = end;
             }
             return error;
         }},
        {"--tail", "TIME", "render this much silence after the input (at most an hour)", kHost,
         [](HsOptions& o, const std::string& opt, const std::string& v) {
             HsTime tail;
             std::string error = time(opt, v, tail);
             if (error.empty()) {
                 // The longest length is applied by resolveTail, since "8b" has no length in
                 // seconds before the tempo is read.
                 o.tail = tail;
             }
             return error;
         }},
        {"--zone", "LANE:FIRST-LAST[:PATTERN]",
         "switch LANE on over steps FIRST to LAST\n(1 to 32) of PATTERN (1 to 12, default 1); repeatable",
         kLanes,
         [](HsOptions& o, const std::string& opt, const std::string& v) {
             const auto parts = splitAll(v, ':');
             // Two parts leave zone.pattern at its default. Only an empty LANE is refused here;
             // whether the name exists is not looked at.
             if (parts.size() < 2 || parts.size() > 3 || parts[0].empty()) {
                 return opt + ": '" + v + "' is not LANE:FIRST-LAST[:PATTERN]";
             }
             HsZoneRequest zone;
             zone.lane = parts[0];
             std::string error = stepSpan(opt, parts[1], zone.first, zone.last);
             if (error.empty() && parts.size() == 3) {
                 error = wholeNumber(opt, "pattern", parts[2], 1, 12, zone.pattern);
             }
             if (error.empty()) {
                 o.zones.push_back(zone);
             }
             return error;
         }},
        {"--loop-bar", "FIRST-LAST", "the steps the sequence runs over (default 1-32); with\nor without --zone",
         kLanes,
         [](HsOptions& o, const std::string& opt, const std::string& v) {
             int first = 1, last = kSequenceStepCount;
             std::string error = stepSpan(opt, v, first, last);
             if (error.empty()) {
                 o.loopBar = std::make_pair(first, last);
             }
             return error;
         }},
        {"--steps-per-beat", "N",
         "1, 4/3, 2, 3, 4 or 8 (default 4 with --zone: a step is a\nsixteenth note; 8 at the plug-in's own start)",
         kLanes,
         [](HsOptions& o, const std::string& opt, const std::string& v) {
             // 4/3 is no decimal number, so it is matched as text and computed by the same
             // division as in isStepRate, which compares exactly: "1.333" is refused.
             const auto number = v == "4/3" ? std::optional<double>(4.0 / 3.0) : parseNumber(v);
             if (!number || !isStepRate(*number)) {
                 return opt + ": " + (number ? v : "'" + v + "'") + " is not one of 1, 4/3, 2, 3, 4 or 8";
             }
             o.stepsPerBeat = *number;
             return std::string();
         }},
        {"--param", "PARAMETER=V",
         "set a parameter before rendering: normalized 0..1, or a value as\n--list-params shows it, in any case: one "
         "of its texts (On, Off,\nbypass, ...) or a number with its unit (50.48%); also the plug-in's\nown switches a "
         "host does not list (rstMidi, retrigger, ...), 0..1;\nrepeatable",
         kEvents,
         [](HsOptions& o, const std::string& opt, const std::string& v) {
             HsParameterValue setting;
             std::string value;
             // The last = splits, so a parameter name may hold one itself, but a value cannot.
             if (!splitLast(v, '=', setting.parameter, value) || setting.parameter.empty()) {
                 return opt + ": '" + v + "' is not PARAMETER=VALUE";
             }
             const std::string error = valueOrText(opt, value, setting.value, setting.text);
             if (error.empty()) {
                 o.parameters.push_back(setting);
             }
             return error;
         }},
        {"--auto", "PARAMETER@TIME=V[..TIME=V]",
         "automation point, V as --param takes it (0.5, On, 50.48%, ...);\nwith ..TIME=V a ramp, sent every 32 "
         "frames; repeatable (a ramp has\ntwo points: another --auto gives the next)",
         kEvents,
         [](HsOptions& o, const std::string& opt, const std::string& v) {
             HsAutomationPoint point;
             // "Mix@1=0..2=1" is cut at the first "..": "Mix@1=0" splits at its last = and then at
             // its last @ into Mix, 1 and 0, and "2=1" gives the ramp's end time and value.
             // Without dots the position is npos and substr takes the whole text.
             const std::size_t dots = v.find("..");
             const std::string first = v.substr(0, dots);
             std::string head, value, when;
             if (!splitLast(first, '=', head, value) || !splitLast(head, '@', point.parameter, when) ||
                 point.parameter.empty()) {
                 return opt + ": '" + v + "' is not PARAMETER@TIME=VALUE";
             }
             std::string error = time(opt, when, point.time);
             if (error.empty()) {
                 error = valueOrText(opt, value, point.value, point.text);
             }
             if (error.empty() && dots != std::string::npos) {
                 std::string endWhen, endValue;
                 HsTime end;
                 const std::string rest = v.substr(dots + 2);
                 // For "Mix@1=0..2=1..3=0" rest is "2=1..3=0", and the message offers --auto
                 // Mix@2=1..3=0. Points after that one are cut off, as the next ramp takes two
                 // points too.
                 if (const std::size_t more = rest.find(".."); more != std::string::npos) {
                     // The ramp that follows, as its own --auto writes it.
                     const std::string next = rest.substr(0, rest.find("..", more + 2));
                     return opt + ": '" + v + "' has more than two points: a ramp goes from one point to " +
                            "the next, and another --auto gives the next ramp (--auto " + point.parameter + "@" +
                            next + ")";
                 }
                 if (!splitLast(rest, '=', endWhen, endValue)) {
                     return opt + ": '" + v + "' is not PARAMETER@TIME=VALUE..TIME=VALUE";
                 }
                 error = time(opt, endWhen, end);
                 if (error.empty()) {
                     error = valueOrText(opt, endValue, point.rampValue, point.rampText);
                 }
                 point.rampTo = end;
             }
             if (error.empty()) {
                 o.automation.push_back(point);
             }
             return error;
         }},
        {"--note", "TIME,KEY[,VELOCITY[,LENGTH]]", "MIDI note; LENGTH more than 0, held to the end\nwithout LENGTH; VELOCITY (1 to 127, default 100)\nchanges nothing in this plug-in's sound; repeatable", kEvents,
         [](HsOptions& o, const std::string& opt, const std::string& v) {
             const auto parts = splitAll(v, ',');
             if (parts.size() < 2 || parts.size() > 4) {
                 return opt + ": '" + v + "' is not TIME,KEY[,VELOCITY[,LENGTH]]";
             }
             // Each further part is read only while no error has come up, and a part left out
             // keeps HsNote's starting value. The lowest velocity is 1 because a MIDI note-on with
             // velocity 0 means note off.
             HsNote note;
             std::string error = time(opt, parts[0], note.time);
             if (error.empty()) {
                 error = midiByte(opt, "key", parts[1], 0, note.key);
             }
             if (error.empty() && parts.size() > 2) {
                 error = midiByte(opt, "velocity", parts[2], 1, note.velocity);
             }
             if (error.empty() && parts.size() > 3) {
                 HsTime length;
                 error = time(opt, parts[3], length);
                 note.length = length;
             }
             if (error.empty()) {
                 o.notes.push_back(note);
             }
             return error;
         }},
        {"--program", "TIME,N", "MIDI program change to program N; repeatable", kEvents,
         [](HsOptions& o, const std::string& opt, const std::string& v) {
             const auto parts = splitAll(v, ',');
             if (parts.size() != 2) {
                 return opt + ": '" + v + "' is not TIME,PROGRAM";
             }
             HsProgramChange change;
             std::string error = time(opt, parts[0], change.time);
             if (error.empty()) {
                 error = midiByte(opt, "program", parts[1], 0, change.program);
             }
             if (error.empty()) {
                 o.programs.push_back(change);
             }
             return error;
         }},
    };
    return table;
}

// The targets CLI11 writes the flags to; parseArguments copies them into HsOptions, turning
// stopped round into transport.playing.
struct Switches {
    bool help = false;
    bool version = false;
    bool demo = false;
    bool list = false;
    bool quiet = false;
    bool stopped = false;
    bool realtime = false;
};

constexpr const char* kDescription =
    "hostsim: the stand-in audio workstation. It loads the plug-in bundle and renders an audio file\n"
    "through it, offline (every block waits for a program load the plug-in is busy with, so a render\n"
    "repeats to the byte) or with --realtime at the pace of the clock.\n"
    "\n"
    "  hostsim [options] INPUT OUTPUT     render INPUT (WAV, AIFF or FLAC, mono or stereo) to OUTPUT\n"
    "  hostsim --list-params              the plug-in's parameters, values as it shows them\n"
    "  hostsim --show-preset FILE         what a preset switches and sets\n"
    "  hostsim --demo [--out-dir DIR]     render a generated drum loop through a demo preset\n"
    "\n"
    "  example: hostsim --zone Filter:5-8 --zone Stutter:13-16 hostsim-demo/drumloop.wav loop-out.wav\n"
    "           (hostsim --demo writes hostsim-demo/drumloop.wav)\n";

constexpr const char* kFooter =
    "TIME is seconds (2.5 or 2.5s), milliseconds (250ms), samples (110250smp) or quarter notes at the\n"
    "tempo (8b), counted from the first sample. POSITION (--start, --loop) is a place on the host's\n"
    "transport: a bare number counts quarter notes, and each TIME form with its unit is taken too.\n"
    "PARAMETER is an identifier (a host parameter's, or the number of one of the plug-in's own, such\n"
    "as 461), a name, or #N for the N-th parameter of --list-params.\n"
    "An option not marked repeatable takes one value: given again, its last value counts; an output\n"
    "option (--plot, --save-state, --out-dir) given twice is refused.\n"
    "Steps: the sequence has 32 steps, counted 1 to 32 as the editor shows them; at 4 steps per beat\n"
    "(the start --zone writes) a step is a sixteenth note and the 32 steps are two bars of 4/4.\n"
    "LANE is one of X-Loop, Loop, Scratch, Reverse, Stretch, Vinyl, Tonal-Delay, Stutter, Crush,\n"
    "Filter, Phaser, Chorus, Delay, Reverb (any case). --zone builds a state of its own and is refused\n"
    "with --preset or --state: a plain state, every lane's effect fully wet over its zone, dry\n"
    "elsewhere, the sequence following the transport. Without any of the three the plug-in starts as in\n"
    "a host: steps of a 32nd note, and MIDI RESTART on, so that the sequence runs only while a --note\n"
    "is held (--param rstMidi=0 or a click on the switch in the window makes it follow the transport);\n"
    "and X-Loop's modulation table B (TARGET Mix on the X-Loop page, its steps at 0) holds X-Loop's Mix\n"
    "at 0 from the first block on, until --param 461=0 (or TARGET Off in the window) frees it.\n"
    "Outputs: OUTPUT is .wav, .aif, .aiff or .flac, --plot and --editor .png, --save-state .axhs. No\n"
    "output may name an input or another output, also through a link, nor lie in the bundle that holds\n"
    "the plug-in's library, however --plugin names it; an output that is a symbolic link is written\n"
    "through (the file it leads to is replaced, the link stays). A WAV whose audio passes 4 GiB is\n"
    "written as RF64; a render too long for an AIFF file (4 GiB), or a .flac above 655350 Hz, is\n"
    "refused. An input cut short renders the frames it holds, and a warning says so.\n"
    "The plug-in keeps its settings and presets under $HOME (Library/Preferences, Documents).";

constexpr const char* kExitCodes =
    "Exit codes: 0 done, 1 a file, the plug-in or the render failed, 2 the command line was wrong.";

// `text` broken at blanks into lines of the footer's width.
std::string wrapped(const std::string& text, std::size_t width = 98) {
    // Greedy: a word goes on the line while the line, one blank and the word fit the width. A word
    // longer than the width gets a line to itself. The last line ends without a newline.
    std::string lines, line;
    for (const std::string& word : splitAll(text, ' ')) {
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            lines += line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
    }
    return lines + line;
}

// What each key does in the window, a paragraph per group of keys.
std::string keyHelp() {
    std::string help = "KEY (--key) is a key name, in any case, or one character. In this window:";
    for (const auto& [keys, what] : keyRoles()) {
        // Each group hangs from its keys.
        std::string paragraph = "  " + wrapped(keys + ": " + what, 92);
        // Wrapping at 92 leaves room for the 6 blanks put before each line after the first: 98
        // together, the default width of wrapped. The search goes on behind the newline just
        // handled, so each is indented once.
        for (std::size_t at = paragraph.find('\n'); at != std::string::npos; at = paragraph.find('\n', at + 1)) {
            paragraph.insert(at + 1, "      ");
        }
        help += "\n" + paragraph;
    }
    return help;
}

// The usage lines are part of the description.
class Layout : public CLI::Formatter {
public:
    std::string make_usage(const CLI::App*, std::string) const override { return {}; }
};

// Values land in `words`, one list per option in the order written.
void defineCommandLine(CLI::App& app, Switches& switches, std::vector<std::vector<std::string>>& words) {
    app.description(kDescription);
    app.footer(std::string(kFooter) + "\n" + keyHelp() + "\n" +
               kExitCodes);
    // Takes CLI11's own help flag away: it would end the parse by throwing, and its names would
    // clash with the -h,--help flag added below.
    app.set_help_flag();
    // Unknown words are collected instead of thrown, so that parseArguments can name the first one
    // in its own words.
    app.allow_extras();
    app.formatter(std::make_shared<Layout>());
    app.get_formatter()->column_width(34);
    app.add_flag("-h,--help", switches.help, "this text");
    app.add_flag("--version", switches.version, "the version of hostsim");
    app.add_flag("--demo", switches.demo, "render a drum loop through a demo preset");
    app.add_flag("--list-params", switches.list, "the parameters, as the plug-in shows them");
    app.add_flag("--quiet", switches.quiet,
                 "no progress report, nor the lines naming what was written;\nthe notes stay");
    app.add_flag("--stopped", switches.stopped, "render with the transport stopped")->group(kHost);
    app.add_flag("--realtime", switches.realtime, "pace the render calls to the clock")
        ->group(kHost);
    const auto& table = valuedOptions();
    // Sized before the loop, because each option keeps a reference to its element: growing the
    // list afterwards would leave CLI11 writing to freed memory. It must keep its size until the
    // parse is over.
    words.assign(table.size(), {});
    for (std::size_t i = 0; i < table.size(); ++i) {
        // One word per occurrence: without this a list option would go on taking the words behind
        // its value, INPUT and OUTPUT among them. TakeAll keeps the values of repeated
        // occurrences, which givenTwice and the handlers' loop need to see.
        app.add_option(table[i].name, words[i], table[i].help)
            ->type_name(table[i].value)
            ->allow_extra_args(false)
            ->expected(1)
            ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
            ->group(table[i].group);
    }
}

std::string mapParseError(const CLI::ParseError& error) {
    const std::string text = error.what();
    // CLI11's text starts with the option's name and a colon, so "--rate: ..." becomes "--rate
    // needs a value"; without a colon find gives npos and the whole text stays.
    if (error.get_name() == "ArgumentMismatch") {
        return text.substr(0, text.find(':')) + " needs a value";
    }
    return text;
}
// A mode that renders no INPUT to OUTPUT: the options it takes, and the refusal of
// every other option given with it, which names every one it takes.
struct Mode {
    const char* name;
    const char* does;
    std::vector<const char*> takes;
};

// An empty list means that the mode takes no other option, not even --plugin or --quiet.
const Mode kShowPreset = {"--show-preset", "prints what a preset holds", {}};
// What shapes the state it lists; the bundle, and --quiet, which hides nothing of a list.
const Mode kListing = {
    "--list-params",
    "renders nothing",
    {"--preset", "--state", "--zone", "--loop-bar", "--steps-per-beat", "--param", "--rate", "--plugin", "--quiet"}};
// The demo brings its own loop, preset, tempo and outputs; --editor adds pictures of its window,
// and --scale draws its window, its own picture too, at that scale.
const Mode kDemo = {"--demo", "renders a loop of its own", {"--out-dir", "--plugin", "--quiet", "--editor", "--scale"}};

// Every option `given` (in the order written) that `mode` has no use for, named in one
// line with what it takes; empty when there is none.
std::string unusedWith(const Mode& mode, const std::vector<std::string>& given) {
    auto among = [](const std::vector<const char*>& names, const std::string& name) {
        return std::any_of(names.begin(), names.end(), [&](const char* n) { return name == n; });
    };
    // For --list-params with --tail and --note the line begins "--list-params renders nothing:
    // --tail and --note have no use with it".
    std::vector<std::string> unused;
    for (const std::string& name : given) {
        if (name != mode.name && !among(mode.takes, name)) {
            unused.push_back(name);
        }
    }
    if (unused.empty()) {
        return {};
    }
    const std::vector<std::string> takes(mode.takes.begin(), mode.takes.end());
    return std::string(mode.name) + " " + mode.does + ": " + listed(unused) +
           (unused.size() == 1 ? " has" : " have") + " no use with it (it takes " +
           (takes.empty() ? std::string("no other option") : listed(takes)) + ")";
}

// Rules that need several options at once; the first one broken is reported, and the early returns
// decide which rules apply. Help and version skip them all, --demo returns before the --scale
// rule, so it takes --scale without --editor, and --show-preset returns before files are asked
// for.
std::string checkCombination(const HsOptions& o) {
    if (o.help || o.version) {
        return {};
    }
    if (o.demo) {
        if (!o.input.empty()) {
            return "--demo takes no input or output file (use --out-dir)";
        }
        return {};
    }
    if (!o.outputFolder.empty()) {
        return "--out-dir is only for --demo";
    }
    if (o.displayScaleGiven && o.editorShots.empty()) {
        return "--scale sets the scale the editor is drawn at: give it with --editor";
    }
    if (!o.showPresetFile.empty()) {
        return {};
    }
    // --list-params needs no files but goes on to the rules below, because a preset, a state and
    // zones shape what it lists.
    if (!o.listParameters && o.input.empty()) {
        return "no input file given";
    }
    if (!o.listParameters && o.output.empty()) {
        return "no output file given";
    }
    if (!o.presetFile.empty() && !o.stateFile.empty()) {
        return "--preset and --state cannot be used together";
    }
    if (!o.zones.empty() && (!o.presetFile.empty() || !o.stateFile.empty())) {
        return "--zone builds its own state: it cannot be used with --preset or --state";
    }
    return {};
}

} // namespace

std::optional<double> parseNumber(const std::string& text) {
    // strtod would skip leading blanks, so they are refused before it; a blank or any other
    // character left at the end shows in the end pointer.
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0])) != 0) {
        return std::nullopt;
    }
    const char* begin = text.c_str();
    char* end = nullptr;
    // strtod sets errno on failure but does not clear it, so an ERANGE left from an earlier call
    // would refuse a good number. A value beyond the range of a double, such as 1e999, is refused
    // through it.
    errno = 0;
    const double value = std::strtod(begin, &end);
    // Only plain decimal numbers: no hexadecimal, infinities or NaN spelled out.
    if (end != begin + text.size() || errno == ERANGE || !std::isfinite(value) ||
        text.find_first_of("xXnNiI") != std::string::npos) {
        return std::nullopt;
    }
    return value;
}

// Takes a minus but no plus, and no fraction: "4.0" stops strtoll at the dot and is refused. A
// lone "-" passes the first test and fails the second, because strtoll then reads nothing and
// leaves the end pointer at the start.
std::optional<long long> parseInteger(const std::string& text) {
    if (text.empty() || (text[0] != '-' && (text[0] < '0' || text[0] > '9'))) {
        return std::nullopt;
    }
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(begin, &end, 10);
    if (end != begin + text.size() || errno == ERANGE) {
        return std::nullopt;
    }
    return value;
}

std::optional<HsTime> parseTime(const std::string& text) {
    HsTime time;
    // Kept as typed, for the messages of resolvePositions and resolveTail.
    time.text = text;
    std::string number = text;
    // "ms" is tested before "s", or "250ms" would be read with the number "250m" and refused. A
    // bare number and one with "s" both leave the unit as HsTime starts it, so they mean the same.
    if (hasSuffix(text, "ms")) {
        time.unit = HsTime::kMilliseconds;
        number = text.substr(0, text.size() - 2);
    } else if (hasSuffix(text, "smp")) {
        time.unit = HsTime::kSamples;
        number = text.substr(0, text.size() - 3);
    } else if (hasSuffix(text, "s")) {
        number = text.substr(0, text.size() - 1);
    } else if (hasSuffix(text, "b")) {
        time.unit = HsTime::kBeats;
        number = text.substr(0, text.size() - 1);
    }
    const auto amount = parseNumber(number);
    if (!amount || *amount < 0.0) {
        return std::nullopt;
    }
    // 110250.5smp is refused: a sample count must be whole. The other units may have fractions.
    if (time.unit == HsTime::kSamples && *amount != std::floor(*amount)) {
        return std::nullopt;
    }
    time.amount = *amount;
    return time;
}

std::optional<HsTime> parsePosition(const std::string& text) {
    // A bare number counts quarter notes here but seconds in parseTime: "2" is 2 quarter notes for
    // --start and 2 seconds for --tail. With a unit the two readers agree.
    if (const auto beats = parseNumber(text)) {
        if (*beats < 0.0) {
            return std::nullopt;
        }
        return HsTime{*beats, HsTime::kBeats, text};
    }
    return parseTime(text);
}

// At 120 BPM and 44100 Hz, 2.5 s, 2500 ms and 110250 samples all come to 5 quarter notes: 2.5 *
// 120 / 60. The rate is used only for samples and must be above 0 then, which resolvePositions
// checks first.
double beatsOf(const HsTime& time, double sampleRate, double tempo) {
    switch (time.unit) {
    case HsTime::kBeats:
        return time.amount;
    case HsTime::kSeconds:
        return time.amount * tempo / 60.0;
    case HsTime::kMilliseconds:
        return time.amount * 0.001 * tempo / 60.0;
    case HsTime::kSamples:
        break;
    }
    return time.amount / sampleRate * tempo / 60.0;
}

// Start and loop are worked out on their own, and whatever still waits for a rate is left out
// without an error, so true does not mean that every position is set. A loop waits as a whole when
// either end is in samples. After false the start may already have been stored.
bool resolvePositions(HsOptions& options, double sampleRate, std::string* error) {
    const HsTransportPositions& p = options.positions;
    const double tempo = options.transport.tempo;
    // Samples wait for the rate, when it is the input's.
    auto known = [&](const std::optional<HsTime>& time) {
        return time && (time->unit != HsTime::kSamples || sampleRate > 0.0);
    };
    // Only the upper limit is tested, because the parsers let no negative amount through. The
    // error pointer may be null when only the answer matters.
    auto within = [&](const char* option, const HsTime& time, double beats) {
        if (beats <= kFarthestPosition) {
            return true;
        }
        if (error != nullptr) {
            *error = std::string(option) + ": " + time.text + " is outside the positions hostsim plays, 0 to " +
                     wholeText(kFarthestPosition) + " quarter notes";
        }
        return false;
    };
    if (known(p.start)) {
        const double start = beatsOf(*p.start, sampleRate, tempo);
        if (!within("--start", *p.start, start)) {
            return false;
        }
        options.transport.startBeats = start;
    }
    if (known(p.loopStart) && known(p.loopEnd)) {
        const double start = beatsOf(*p.loopStart, sampleRate, tempo), end = beatsOf(*p.loopEnd, sampleRate, tempo);
        if (!within("--loop", *p.loopStart, start) || !within("--loop", *p.loopEnd, end)) {
            return false;
        }
        const std::string loop = p.loopStart->text + ":" + p.loopEnd->text;
        // Compared in quarter notes, so ends in different units work; equal ends are refused too,
        // with a message of their own.
        if (end <= start) {
            if (error != nullptr) {
                *error = "--loop: the loop " + loop + (end < start ? " ends before it starts" : " has no length");
            }
            return false;
        }
        options.transport.loopStartBeats = start;
        options.transport.loopEndBeats = end;
    }
    return true;
}

bool resolveTail(HsOptions& options, double sampleRate, std::string* error) {
    const std::optional<HsTime>& tail = options.tail;
    // Without --tail, or with samples and no rate yet, tailSeconds stays as it was and the call
    // succeeds.
    if (!tail || (tail->unit == HsTime::kSamples && !(sampleRate > 0.0))) {
        return true;
    }
    const double tempo = options.transport.tempo;
    // 8b at 120 BPM are 8 * 60 / 120 = 4 s, and 22050 samples at 44100 Hz are 0.5 s. Beats are the
    // last case, so a new unit would fall into it.
    const double seconds = tail->unit == HsTime::kSeconds        ? tail->amount
                           : tail->unit == HsTime::kMilliseconds ? tail->amount * 0.001
                           : tail->unit == HsTime::kSamples      ? tail->amount / sampleRate
                                                                 : tail->amount * 60.0 / tempo;
    // Written as a negated <= so that a NaN is refused as well. A tail of exactly kLongestTail
    // passes.
    if (!(seconds <= kLongestTail)) {
        if (error != nullptr) {
            *error = "--tail: " + tail->text + " is outside 0 to " + wholeText(kLongestTail) + " s";
        }
        return false;
    }
    options.tailSeconds = seconds;
    return true;
}

std::string reachFault(const HsOptions& options, double beats) {
    const HsTransportSettings& t = options.transport;
    // A loop holds the transport inside it; a stopped one stays where it starts.
    const bool looping = t.loopStartBeats && t.loopEndBeats;
    // The argument beats is the length of the render in quarter notes: a start of 4 and a length
    // of 8 end at 12. Reaching kFarthestPosition exactly is still allowed.
    const double last = t.startBeats + beats;
    if (!t.playing || looping || last <= kFarthestPosition) {
        return {};
    }
    char text[200];
    std::snprintf(text, sizeof text,
                  "--start: the render runs on from %.15g to %.15g quarter notes, past %s, the farthest position "
                  "hostsim plays",
                  t.startBeats, last, wholeText(kFarthestPosition).c_str());
    return text;
}

bool isBackingScale(double scale) { return scale == 1.0 || scale == 2.0; }

bool isStepRate(double stepsPerBeat) {
    // Holds for 4/3 only when the value comes from the same division, as --steps-per-beat does it;
    // a rounded 1.3333 matches nothing here.
    for (double rate : {1.0, 4.0 / 3.0, 2.0, 3.0, 4.0, 8.0}) {
        if (stepsPerBeat == rate) {
            return true;
        }
    }
    return false;
}

// The steps build on each other: the parse, the flags, the handlers, the positions, the mode, the
// files, the combinations. The first error ends the call, and options then hold whatever was read
// before it, so a caller has to look at error first. Handlers run with --help too, so a bad value
// is reported even beside it.
HsParseResult parseArguments(const std::vector<std::string>& args) {
    HsParseResult result;
    HsOptions& o = result.options;
    CLI::App app;
    Switches switches;
    std::vector<std::vector<std::string>> words;
    defineCommandLine(app, switches, words);
    std::vector<std::string> files;
    // A positional list for the words no option claims. The empty group hides it from --help and
    // leaves it without a name, which the collection of given names below relies on.
    app.add_option("files", files, "INPUT OUTPUT")->group("");
    // CLI11 takes the words last to first.
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    try {
        app.parse(reversed);
    } catch (const CLI::ParseError& error) {
        result.error = mapParseError(error);
        return result;
    }
    for (const std::string& extra : app.remaining()) {
        // A bare -- ends the options and is no option itself.
        if (extra != "--") {
            result.error = "unknown option " + extra;
            return result;
        }
    }
    o.help = switches.help;
    o.version = switches.version;
    o.demo = switches.demo;
    o.listParameters = switches.list;
    o.quiet = switches.quiet;
    o.transport.playing = !switches.stopped;
    o.realtime = switches.realtime;
    const auto& table = valuedOptions();
    for (std::size_t i = 0; i < table.size(); ++i) {
        // Tested before the handlers, which would let a second value overwrite the first.
        if (const std::string twice = givenTwice(table[i].name, words[i]); !twice.empty()) {
            result.error = twice;
            return result;
        }
        // Values run in the order written, so for an option with one field the last value stays,
        // but each is checked: --tempo x --tempo 120 is still refused.
        for (const std::string& value : words[i]) {
            result.error = table[i].handler(o, table[i].name, value);
            if (!result.error.empty()) {
                return result;
            }
        }
    }
    // Needs every handler done, as the tempo and the rate come from them. A rate of 0 stands for
    // not given, and sample counts then wait.
    if (!resolvePositions(o, o.sampleRate.value_or(0.0), &result.error) ||
        !resolveTail(o, o.sampleRate.value_or(0.0), &result.error)) {
        return result;
    }
    if (!(o.help || o.version)) {
        std::vector<std::string> given;
        // parse_order lists an option once for each time it was written; one mention in the
        // message is enough. The files have an empty name and are passed over, as they are counted
        // below.
        for (const CLI::Option* option : app.parse_order()) {
            const std::string name = option->get_name();
            if (!name.empty() && std::find(given.begin(), given.end(), name) == given.end()) {
                given.push_back(name);
            }
        }
        // With two modes on one command line the first in this order is checked and the other one
        // is refused as an option without use: --show-preset beside --demo gives "--demo has no
        // use with it".
        const Mode* mode = !o.showPresetFile.empty() ? &kShowPreset
                           : o.listParameters        ? &kListing
                           : o.demo                  ? &kDemo
                                                     : nullptr;
        result.error = mode != nullptr ? unusedWith(*mode, given) : std::string();
        if (!result.error.empty()) {
            return result;
        }
    }
    const bool takesFiles = !(o.listParameters || !o.showPresetFile.empty() || o.version);
    const std::size_t wanted = takesFiles ? 2 : 0;
    // files[wanted] is the first word too many: the third for a render, the first when no file is
    // taken. --demo has a message of its own below.
    if (files.size() > wanted && !(o.demo || o.help)) {
        result.error = "too many files: " + files[wanted];
        return result;
    }
    if (o.demo && !files.empty()) {
        result.error = "--demo takes no input or output file (use --out-dir)";
        return result;
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        // An empty word would look like a file left out once it is in o.input or o.output, and the
        // message would then mislead.
        if (files[i].empty()) {
            result.error = emptyPath(i == 0 ? "INPUT" : "OUTPUT", files[i]);
            return result;
        }
    }
    if (!files.empty()) {
        o.input = files[0];
    }
    // A missing file leaves its field empty, and checkCombination reports it, with regard to the
    // modes that need none.
    if (files.size() > 1) {
        o.output = files[1];
    }
    result.error = checkCombination(o);
    return result;
}

std::string usageText() {
    CLI::App app;
    Switches switches;
    std::vector<std::vector<std::string>> words;
    // The same definitions as for parsing, so that the text does not drift from what is accepted.
    // Nothing is parsed here; switches and words only serve as targets to bind to.
    defineCommandLine(app, switches, words);
    app.name("hostsim");
    return app.help();
}

// HOSTSIM_VERSION must be a string literal, because it is joined to its neighbours at compile
// time.
std::string versionText() { return "hostsim " HOSTSIM_VERSION "\n"; }

bool sameTextIgnoringCase(const std::string& a, const std::string& b) {
    // The size test comes first, since std::equal reads as many characters from b as a has. The
    // lambda takes unsigned char because std::tolower is undefined for most negative values, which
    // a plain char above 127 may have.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

std::string trimmed(std::string text) {
    // Takes blanks off the end only; leading ones and tabs stay.
    while (!text.empty() && text.back() == ' ') {
        text.pop_back();
    }
    return text;
}

std::vector<std::string> splitAll(const std::string& text, char separator) {
    std::vector<std::string> parts;
    // Gives at least one part and keeps empty ones: "" is one empty part, "a::b" is a, an empty
    // part and b. Handlers count the parts to find a missing or surplus separator. A separator at
    // the very end makes from equal the size, where substr still gives an empty part.
    std::size_t from = 0;
    for (;;) {
        const std::size_t at = text.find(separator, from);
        parts.push_back(text.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos) {
            return parts;
        }
        from = at + 1;
    }
}

} // namespace hostsim
