// What one hostsim run is asked to do, as read from its command line: the
// files, the host's settings and transport, the timed events and the lanes to
// switch. The command line is defined once (CLI11), for the parser and for
// --help alike; parsing checks every word and number. What needs the loaded
// plug-in or the input's length (parameter names, times past the end) is
// checked by the schedule.
#pragma once

#include "HsAudioFile.h"
#include "HsEditorEvents.h"
#include "HsPlot.h"

#include <optional>
#include <string>
#include <vector>

namespace hostsim {

// A point in the render: seconds (no suffix or "s"), milliseconds ("ms"),
// samples ("smp") or quarter notes at the run's tempo ("b"), from the first
// rendered sample.
struct HsTime {
    enum Unit { kSeconds, kMilliseconds, kSamples, kBeats };
    double amount = 0.0;
    Unit unit = kSeconds;
    std::string text; // as written, for messages
};

struct HsParameterValue {
    std::string parameter; // identifier, name, or #N (position in the effect's list)
    double value = 0.0;    // normalized 0..1
    // A value given as the plug-in shows it (On, Off, bypass, 50.48%, ...) rather than as
    // a number: read back through the parameter's own texts once the plug-in is loaded.
    std::optional<std::string> text;
};

// A point, or with `rampTo` a straight ramp from the point to a second one. A value given
// as the plug-in shows it (On, 50.48%, ...) rather than as a number is read back through
// the parameter's own texts once the plug-in is loaded, as --param's.
struct HsAutomationPoint {
    std::string parameter;
    HsTime time;
    double value = 0.0;
    std::optional<HsTime> rampTo;
    double rampValue = 0.0;
    std::optional<std::string> text;
    std::optional<std::string> rampText;
};

// --zone LANE:FIRST-LAST[:PATTERN], steps and patterns counted from 1.
struct HsZoneRequest {
    std::string lane;
    int first = 1;
    int last = 1;
    int pattern = 1;
};


// --editor PNG[@TIME]: the editor window written as PNG at that time of the render, or
// after it without a time.
struct HsEditorShot {
    std::string path;
    std::optional<HsTime> time;
    bool demo = false; // the demo's own picture, which no --editor asked for
};

// --click, --drag, --wheel, --key: an event of the editor window at that time of the
// render, or after it without a time.
struct HsTimedEditorEvent {
    HsEditorEvent event;
    std::optional<HsTime> time;
};

struct HsNote {
    HsTime time;
    int key = 60;
    int velocity = 100;
    std::optional<HsTime> length; // held to the end when absent
};

struct HsProgramChange {
    HsTime time;
    int program = 0;
};

// The host's transport as a run scripts it (positions in quarter notes).
struct HsTransportSettings {
    double tempo = 120.0;
    int meterNumerator = 4;
    int meterDenominator = 4;
    double startBeats = 0.0;
    bool playing = true;
    std::optional<double> loopStartBeats;
    std::optional<double> loopEndBeats;
};

// --start and --loop as written: positions on the transport, a bare number in
// quarter notes. A position in samples needs the rate, which may be the input's:
// resolvePositions turns them into the transport's quarter notes.
struct HsTransportPositions {
    std::optional<HsTime> start;
    std::optional<HsTime> loopStart;
    std::optional<HsTime> loopEnd;
};

struct HsOptions {
    bool help = false;
    bool version = false;
    bool demo = false;
    bool listParameters = false;
    bool quiet = false;
    bool realtime = false; // blocks paced to the clock, as a live host plays
    std::string showPresetFile;
    std::string plotFile;
    std::vector<HsEditorShot> editorShots;
    double displayScale = 1.0; // --scale: the host display's backing scale for --editor
    bool displayScaleGiven = false;
    std::vector<HsTimedEditorEvent> editorEvents; // in the order given
    HsBits bits = HsBits::kByExtension;
    std::vector<HsZoneRequest> zones;
    std::optional<std::pair<int, int>> loopBar; // steps, from 1
    std::optional<double> stepsPerBeat;
    std::string plugin;     // the bundle; empty: the program's default
    std::string input;
    std::string output;
    std::string outputFolder; // --demo
    std::optional<double> sampleRate; // default: the input file's
    int blockSize = 512;
    HsTransportSettings transport;
    HsTransportPositions positions;
    std::optional<HsTime> tail; // --tail as written
    double tailSeconds = 0.0;   // resolveTail's: the tail at the render's rate
    std::string presetFile;
    std::string stateFile;
    std::string saveStateFile;
    std::vector<HsParameterValue> parameters;
    std::vector<HsAutomationPoint> automation;
    std::vector<HsNote> notes;
    std::vector<HsProgramChange> programs;
};

struct HsParseResult {
    HsOptions options;
    std::string error; // empty when the command line was good
    bool ok() const { return error.empty(); }
};

// [main thread] `args` without the program name.
HsParseResult parseArguments(const std::vector<std::string>& args);
std::string usageText();
std::string versionText();

// The display backing scales --scale takes: a Mac display's, at which the
// editor's pictures (drawn for one point a pixel) enlarge point for point and
// its text and shapes are drawn at the display's resolution.
bool isBackingScale(double scale);

// The step rates --steps-per-beat takes.
bool isStepRate(double stepsPerBeat);

// Strict number readers: the whole text must be the number. Exposed for tests.
std::optional<double> parseNumber(const std::string& text);
std::optional<long long> parseInteger(const std::string& text);
std::optional<HsTime> parseTime(const std::string& text);
// A position on the transport: a time, a bare number counting quarter notes.
std::optional<HsTime> parsePosition(const std::string& text);

// Quarter notes from the start of the song at `tempo`, `sampleRate` for samples.
double beatsOf(const HsTime& time, double sampleRate, double tempo);
// The farthest place on the transport a run may reach, in quarter notes. Up to it
// the plug-in follows the host's position step for step; beyond it, at 8 steps a
// quarter note, its count of steps outgrows 32 bits at 2^29 quarter notes (a loop
// bar of 24 steps then plays out of place), and from 10^9 on it ignores the host's
// position and plays no zone.
constexpr double kFarthestPosition = 500000000.0;
// The longest --tail, in seconds.
constexpr double kLongestTail = 3600.0;

// [main thread] Fills the options' transport positions from --start and --loop at
// the render's rate; false, with the reason, for a loop that ends before it starts
// or a position beyond kFarthestPosition.
bool resolvePositions(HsOptions& options, double sampleRate, std::string* error);
// [main thread] Fills tailSeconds from --tail at the render's rate; false, with the
// reason, for a tail longer than kLongestTail.
bool resolveTail(HsOptions& options, double sampleRate, std::string* error);
// [main thread] Why a render of `beats` quarter notes from the resolved start would
// carry the transport beyond kFarthestPosition; empty when it stays within.
std::string reachFault(const HsOptions& options, double beats);
// Whether two texts are the same but for the case of ASCII letters.
bool sameTextIgnoringCase(const std::string& a, const std::string& b);
// `text` without the blanks at its end, which the plug-in's names and texts may carry.
std::string trimmed(std::string text);
// The pieces of `text` between separators (one piece when there is none).
std::vector<std::string> splitAll(const std::string& text, char separator);

} // namespace hostsim
