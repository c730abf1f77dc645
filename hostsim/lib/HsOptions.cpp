#include "HsOptions.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>

namespace hostsim {
namespace {

constexpr double kMinRate = 1000.0;
constexpr double kMaxRate = 768000.0;
constexpr int kMaxBlock = 65536;
constexpr double kMaxTempo = 999.0;

bool hasSuffix(const std::string& text, const std::string& suffix) {
    return text.size() > suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Splits at the last occurrence of `separator`; nothing when it is missing.
bool splitLast(const std::string& text, char separator, std::string& head, std::string& tail) {
    const std::size_t at = text.rfind(separator);
    if (at == std::string::npos) {
        return false;
    }
    head = text.substr(0, at);
    tail = text.substr(at + 1);
    return true;
}

std::vector<std::string> splitAll(const std::string& text, char separator) {
    std::vector<std::string> parts;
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

class Parser {
public:
    explicit Parser(HsOptions& options) : o(options) {}

    // Empty when the option and its value were good.
    std::string take(const std::string& option, const std::string& value) {
        auto handler = valued().find(option);
        return handler->second(*this, option, value);
    }

    static bool needsValue(const std::string& option) { return valued().count(option) != 0; }

    HsOptions& o;

private:
    using Handler = std::function<std::string(Parser&, const std::string&, const std::string&)>;

    static std::string badNumber(const std::string& option, const std::string& value, const std::string& wanted) {
        return option + ": '" + value + "' is not " + wanted;
    }

    static std::string positive(const std::string& option, const std::string& value, double low, double high,
                                double& out) {
        const auto number = parseNumber(value);
        if (!number) {
            return badNumber(option, value, "a number");
        }
        if (*number < low || *number > high) {
            return option + ": " + value + " is outside " + std::to_string(static_cast<long long>(low)) + " to " +
                   std::to_string(static_cast<long long>(high));
        }
        out = *number;
        return {};
    }

    static std::string beats(const std::string& option, const std::string& value, double& out) {
        const auto number = parseNumber(value);
        if (!number) {
            return badNumber(option, value, "a number of quarter notes");
        }
        if (*number < 0.0) {
            return option + ": " + value + " is negative";
        }
        out = *number;
        return {};
    }

    static std::string normalized(const std::string& option, const std::string& text, double& out) {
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

    static std::string time(const std::string& option, const std::string& text, HsTime& out) {
        const auto parsed = parseTime(text);
        if (!parsed) {
            return option + ": '" + text + "' is not a time (seconds, or a number with ms, smp or b)";
        }
        out = *parsed;
        return {};
    }

    static std::string midiByte(const std::string& option, const std::string& what, const std::string& text,
                                int low, int& out) {
        const auto number = parseInteger(text);
        if (!number) {
            return badNumber(option, text, "a whole number");
        }
        if (*number < low || *number > 127) {
            return option + ": " + what + " " + text + " is outside " + std::to_string(low) + " to 127";
        }
        out = static_cast<int>(*number);
        return {};
    }

    static const std::map<std::string, Handler>& valued() {
        static const std::map<std::string, Handler> table = {
            {"--plugin", [](Parser& p, const std::string&, const std::string& v) {
                 p.o.plugin = v;
                 return std::string();
             }},
            {"--rate", [](Parser& p, const std::string& opt, const std::string& v) {
                 double rate = 0.0;
                 std::string error = positive(opt, v, kMinRate, kMaxRate, rate);
                 if (error.empty()) {
                     p.o.sampleRate = rate;
                 }
                 return error;
             }},
            {"--block", [](Parser& p, const std::string& opt, const std::string& v) {
                 const auto n = parseInteger(v);
                 if (!n) {
                     return badNumber(opt, v, "a whole number");
                 }
                 if (*n < 1 || *n > kMaxBlock) {
                     return opt + ": " + v + " is outside 1 to " + std::to_string(kMaxBlock);
                 }
                 p.o.blockSize = static_cast<int>(*n);
                 return std::string();
             }},
            {"--tempo", [](Parser& p, const std::string& opt, const std::string& v) {
                 const auto number = parseNumber(v);
                 if (!number) {
                     return badNumber(opt, v, "a number");
                 }
                 if (*number <= 0.0 || *number > kMaxTempo) {
                     return opt + ": " + v + " is outside 0 to 999 BPM";
                 }
                 p.o.transport.tempo = *number;
                 return std::string();
             }},
            {"--meter", [](Parser& p, const std::string& opt, const std::string& v) {
                 std::string num, den;
                 const auto n = splitLast(v, '/', num, den) ? parseInteger(num) : std::nullopt;
                 const auto d = n ? parseInteger(den) : std::nullopt;
                 if (!n || !d) {
                     return opt + ": '" + v + "' is not a meter like 4/4";
                 }
                 const bool powerOfTwo = *d >= 1 && *d <= 64 && (*d & (*d - 1)) == 0;
                 if (*n < 1 || *n > 64 || !powerOfTwo) {
                     return opt + ": " + v + " is no meter (1 to 64 beats of 1, 2, 4, ... 64)";
                 }
                 p.o.transport.meterNumerator = static_cast<int>(*n);
                 p.o.transport.meterDenominator = static_cast<int>(*d);
                 return std::string();
             }},
            {"--start", [](Parser& p, const std::string& opt, const std::string& v) {
                 return beats(opt, v, p.o.transport.startBeats);
             }},
            {"--loop", [](Parser& p, const std::string& opt, const std::string& v) {
                 std::string a, b;
                 if (!splitLast(v, ':', a, b)) {
                     return opt + ": '" + v + "' is not a loop like 0:8 (quarter notes)";
                 }
                 double start = 0.0, end = 0.0;
                 std::string error = beats(opt, a, start);
                 if (error.empty()) {
                     error = beats(opt, b, end);
                 }
                 if (error.empty() && end <= start) {
                     error = opt + ": the loop " + v + " ends before it starts";
                 }
                 if (error.empty()) {
                     p.o.transport.loopStartBeats = start;
                     p.o.transport.loopEndBeats = end;
                 }
                 return error;
             }},
            {"--tail", [](Parser& p, const std::string& opt, const std::string& v) {
                 return positive(opt, v, 0.0, 3600.0, p.o.tailSeconds);
             }},
            {"--preset", [](Parser& p, const std::string&, const std::string& v) {
                 p.o.presetFile = v;
                 return std::string();
             }},
            {"--state", [](Parser& p, const std::string&, const std::string& v) {
                 p.o.stateFile = v;
                 return std::string();
             }},
            {"--save-state", [](Parser& p, const std::string&, const std::string& v) {
                 p.o.saveStateFile = v;
                 return std::string();
             }},
            {"--out-dir", [](Parser& p, const std::string&, const std::string& v) {
                 p.o.outputFolder = v;
                 return std::string();
             }},
            {"--param", [](Parser& p, const std::string& opt, const std::string& v) {
                 HsParameterValue setting;
                 std::string value;
                 if (!splitLast(v, '=', setting.parameter, value) || setting.parameter.empty()) {
                     return opt + ": '" + v + "' is not PARAMETER=VALUE";
                 }
                 std::string error = normalized(opt, value, setting.value);
                 if (error.empty()) {
                     p.o.parameters.push_back(setting);
                 }
                 return error;
             }},
            {"--auto", [](Parser& p, const std::string& opt, const std::string& v) {
                 HsAutomationPoint point;
                 std::string head, value, when;
                 if (!splitLast(v, '=', head, value) || !splitLast(head, '@', point.parameter, when) ||
                     point.parameter.empty()) {
                     return opt + ": '" + v + "' is not PARAMETER@TIME=VALUE";
                 }
                 std::string error = time(opt, when, point.time);
                 if (error.empty()) {
                     error = normalized(opt, value, point.value);
                 }
                 if (error.empty()) {
                     p.o.automation.push_back(point);
                 }
                 return error;
             }},
            {"--note", [](Parser& p, const std::string& opt, const std::string& v) {
                 const auto parts = splitAll(v, ',');
                 if (parts.size() < 2 || parts.size() > 4) {
                     return opt + ": '" + v + "' is not TIME,KEY[,VELOCITY[,LENGTH]]";
                 }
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
                     p.o.notes.push_back(note);
                 }
                 return error;
             }},
            {"--program", [](Parser& p, const std::string& opt, const std::string& v) {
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
                     p.o.programs.push_back(change);
                 }
                 return error;
             }},
        };
        return table;
    }
};

std::string checkCombination(const HsOptions& o) {
    if (o.help) {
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
    if (o.listParameters) {
        return {};
    }
    if (o.input.empty()) {
        return "no input file given";
    }
    if (o.output.empty()) {
        return "no output file given";
    }
    if (!o.presetFile.empty() && !o.stateFile.empty()) {
        return "--preset and --state cannot be used together";
    }
    return {};
}

} // namespace

std::optional<double> parseNumber(const std::string& text) {
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0])) != 0) {
        return std::nullopt;
    }
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(begin, &end);
    // Only plain decimal numbers: no hexadecimal, infinities or NaN spelled out.
    if (end != begin + text.size() || errno == ERANGE || !std::isfinite(value) ||
        text.find_first_of("xXnNiI") != std::string::npos) {
        return std::nullopt;
    }
    return value;
}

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
    time.text = text;
    std::string number = text;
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
    if (time.unit == HsTime::kSamples && *amount != std::floor(*amount)) {
        return std::nullopt;
    }
    time.amount = *amount;
    return time;
}

HsParseResult parseArguments(const std::vector<std::string>& args) {
    HsParseResult result;
    HsOptions& o = result.options;
    Parser parser(o);
    std::vector<std::string> files;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& word = args[i];
        if (word == "-h" || word == "--help") {
            o.help = true;
        } else if (word == "--demo") {
            o.demo = true;
        } else if (word == "--list-params") {
            o.listParameters = true;
        } else if (word == "--quiet") {
            o.quiet = true;
        } else if (word == "--stopped") {
            o.transport.playing = false;
        } else if (Parser::needsValue(word)) {
            if (i + 1 >= args.size()) {
                result.error = word + " needs a value";
                return result;
            }
            result.error = parser.take(word, args[++i]);
            if (!result.error.empty()) {
                return result;
            }
        } else if (word.size() > 1 && word[0] == '-') {
            result.error = "unknown option " + word;
            return result;
        } else {
            files.push_back(word);
        }
    }
    const std::size_t wanted = o.listParameters ? 0 : 2;
    if (files.size() > wanted && !(o.demo || o.help)) {
        result.error = "too many files: " + files[wanted];
        return result;
    }
    if (o.demo && !files.empty()) {
        result.error = "--demo takes no input or output file (use --out-dir)";
        return result;
    }
    if (!files.empty()) {
        o.input = files[0];
    }
    if (files.size() > 1) {
        o.output = files[1];
    }
    result.error = checkCombination(o);
    return result;
}

std::string usageText() {
    return "usage: hostsim [options] INPUT OUTPUT     render an audio file through the plug-in\n"
           "       hostsim --list-params [--plugin PATH]\n"
           "       hostsim --demo [--out-dir DIR]    render a generated drum loop through a demo preset\n"
           "\n"
           "INPUT is a WAV, AIFF or FLAC file (mono or stereo); OUTPUT's extension (.wav, .aif,\n"
           ".aiff, .flac) chooses its format. TIME is seconds (2.5 or 2.5s), milliseconds (250ms),\n"
           "samples (110250smp) or quarter notes at the tempo (8b), counted from the first sample.\n"
           "PARAMETER is an identifier, a name, or #N for the N-th parameter of --list-params.\n"
           "\n"
           "  --plugin PATH          the plug-in bundle (default: the one built with hostsim)\n"
           "  --rate HZ              host sample rate (default: the input file's; no resampling)\n"
           "  --block N              frames per render call (default 512)\n"
           "  --tempo BPM            host tempo (default 120)\n"
           "  --meter N/D            host meter (default 4/4)\n"
           "  --start BEATS          transport position of the first sample, in quarter notes\n"
           "  --stopped              render with the transport stopped\n"
           "  --loop A:B             transport loop from quarter note A to B\n"
           "  --tail SECONDS         render this much silence after the input\n"
           "  --param PARAMETER=V    set a parameter (normalized 0..1) before rendering\n"
           "  --auto PARAMETER@TIME=V  automation point\n"
           "  --note TIME,KEY[,VELOCITY[,LENGTH]]  MIDI note (held to the end without LENGTH)\n"
           "  --program TIME,N       MIDI program change\n"
           "  --preset FILE          load a preset file before rendering\n"
           "  --state FILE           restore a saved host state before rendering\n"
           "  --save-state FILE      save the host state after rendering\n"
           "  --quiet                no progress report\n";
}

} // namespace hostsim
