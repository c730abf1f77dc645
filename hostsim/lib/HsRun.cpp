/*
 * Turns a command line into one run and its exit code. Options that need no plug-in (help,
 * version, showing a preset) are answered first; after that a plug-in path must be known, and
 * control goes to the demo, the parameter listing or HsRender. prepareSession opens the plug-in
 * and layers the asked-for state onto it, and the listing reads its values from the session that
 * comes back. What the plug-in's own code can do arrives as the functions of HsPluginSide, each
 * tested before it is called. Failures pass through fail, which prints the message and hands back
 * the exit code.
 */
#include "HsRun.h"

#include "HsEditorView.h"
#include "HsRender.h"
#include "HsSession.h"
#include "HsTemporaryName.h"

#include <algorithm>
#include <cstdio>
#include <memory>

namespace hostsim {

// `message` comes without prefix or line end. Returning `code` lets a caller print and leave in
// one statement, as `return fail(err, parsed.error, kExitBadUsage)` does.
int fail(std::ostream& err, const std::string& message, int code) {
    err << "hostsim: " << message << "\n";
    if (code == kExitBadUsage) {
        err << "run hostsim --help for the options\n";
    }
    return code;
}

// Works from the widest setting to the narrowest: whole states and presets, then changes to the
// state, then single parameters, since a later load may replace what an earlier step set. `code`
// is written only on failure, so a caller gives it a value beforehand. On any failure the session
// opened so far is destroyed with the local pointer.
std::unique_ptr<HsSession> prepareSession(const HsOptions& options, const HsPluginSide& side, double rate,
                                          int channels, std::ostream& err, int& code) {
    std::string error;
    auto failed = [&](const std::string& message, int exitCode) {
        code = fail(err, message, exitCode);
        return std::unique_ptr<HsSession>();
    };
    // Made before the plug-in is opened, so a zone that is refused ends the run without loading
    // it. Further down, empty bytes mean that no --zone was given.
    std::vector<unsigned char> zonePreset;
    if (!options.zones.empty()) {
        if (!side.makePreset) {
            return failed("this build of hostsim cannot write presets (--zone)", kExitBadUsage);
        }
        zonePreset = side.makePreset(options, rate, &error);
        if (zonePreset.empty()) {
            return failed(error, kExitBadUsage);
        }
    }
    auto session = HsSession::open(options.plugin, rate, channels, &error);
    if (!session) {
        return failed(error, kExitFailed);
    }
    // A state file, a preset file and the zones' preset are loaded in this order when several are
    // given, each on top of the one before.
    if (!options.stateFile.empty() && !session->restoreState(options.stateFile, &error)) {
        return failed(error, kExitFailed);
    }
    if (!options.presetFile.empty() && !session->loadPreset(options.presetFile, &error)) {
        return failed(error, kExitFailed);
    }
    if (!zonePreset.empty() && !session->loadPresetBytes(zonePreset, "written for --zone", &error)) {
        return failed(error, kExitFailed);
    }
    // The zones' preset carries the loop bar and step rate; any other start takes them
    // here, with the parameters only the effect's state holds.
    HsStateChanges changes;
    if (zonePreset.empty()) {
        changes.loopBar = options.loopBar;
        changes.stepsPerBeat = options.stepsPerBeat;
    }
    std::vector<HsParameterValue> hostValues;
    // `setting` is a copy, because a value given as text is replaced by its number below. The
    // host's list is asked first: a name found there is set as a host parameter even if
    // ownsParameter would claim it too.
    for (auto setting : options.parameters) {
        const bool host = resolveParameter(setting.parameter, session->parameters(), nullptr).has_value();
        if (!host && side.ownsParameter && side.ownsParameter(setting.parameter)) {
            // The plug-in's own switches show no texts to a host.
            if (setting.text) {
                return failed("--param: '" + *setting.text + "' is not a number; " + setting.parameter +
                                  " is one of the plug-in's own and takes 0 to 1",
                              kExitBadUsage);
            }
            changes.values.push_back(setting);
        } else if (setting.text) {
            // As the plug-in shows it: read back through its texts.
            const auto id = resolveParameter(setting.parameter, session->parameters(), &error);
            const auto value = id ? session->shownValue(*id, *setting.text, &error) : std::nullopt;
            if (!value) {
                return failed("--param: " + error, kExitBadUsage);
            }
            setting.value = *value;
            hostValues.push_back(setting);
        } else {
            // A plain number is passed on without checking its name here; setParameter below has
            // the last word on it.
            hostValues.push_back(setting);
        }
    }
    if (!changes.empty()) {
        if (!side.shapeState) {
            return failed("this build of hostsim cannot change the sequence (--loop-bar, --steps-per-beat)",
                          kExitBadUsage);
        }
        // The changes are applied to the session's present bytes, so they build on whatever state
        // or preset was loaded above. The result is loaded back whole.
        const std::vector<unsigned char> shaped = side.shapeState(session->presetBytes(), changes, rate, &error);
        if (shaped.empty() || !session->loadPresetBytes(shaped, "shaped by the command line", &error)) {
            return failed(error, kExitFailed);
        }
    }
    // Host parameters come last: set any earlier, they could be overwritten by the shaped state
    // loaded just above.
    for (const auto& setting : hostValues) {
        if (!session->setParameter(setting.parameter, setting.value, &error)) {
            return failed(error, kExitBadUsage);
        }
    }
    return session;
}

namespace {

// The parameters as they stand once the state options are applied.
int listParameters(const HsOptions& options, const HsPluginSide& side, std::ostream& out, std::ostream& err) {
    int code = kExitOk;
    // Without --rate's value the listing opens the plug-in at 44100 with two channels; no input is
    // read that could tell otherwise.
    auto session = prepareSession(options, side, options.sampleRate.value_or(44100.0), 2, err, code);
    if (!session) {
        return code;
    }
    // The plug-in hands the host the values a preset or a state brought when its view
    // next wakes: the view opens (and wakes) once, as a host shows the plug-in.
    if (!options.presetFile.empty() || !options.stateFile.empty() || !options.zones.empty() ||
        !options.parameters.empty()) {
        std::string ignored;
        // The view is not kept, and a failure to open it goes unread into `ignored`, so the
        // listing is still printed where no window can be made.
        HsEditorView::open(session->instance(), session->sampleRate(), 1.0, &ignored);
    }
    const auto& list = session->parameters();
    AAXHostInstance& instance = session->instance();
    out << "#N    identifier     name                value now      (values)\n";
    // The position printed is the one resolveParameter accepts: the row that starts with #3 can be
    // named as '#3'.
    for (std::size_t i = 0; i < list.size(); ++i) {
        const auto& info = list[i];
        // A parameter whose value cannot be read is shown at its default.
        const double now = instance.ParameterValue(info.id).value_or(info.defaultValue);
        char line[160];
        std::snprintf(line, sizeof line, "#%-4zu %-14s %-19s %-14s (%s)\n", i, info.id.c_str(),
                      trimmed(info.name).c_str(), trimmed(instance.ParameterText(info.id, now)).c_str(),
                      session->rangeText(info).c_str());
        out << line;
    }
    // The host's bypass reads as a button would: which text means which is said here.
    for (const auto& info : list) {
        // The texts are asked for at 0 and at 1, not at the present value, so the sentence reads
        // the same whether or not the plug-in is bypassed now.
        if (info.id == instance.BypassID()) {
            const std::string processing = trimmed(instance.ParameterText(info.id, 0.0)),
                              bypassed = trimmed(instance.ParameterText(info.id, 1.0));
            out << trimmed(info.name) << " is the host's bypass: it reads " << processing
                << " while the plug-in processes (0) and " << bypassed << " while it is bypassed (1)\n";
        }
    }
    return kExitOk;
}

} // namespace

int render(const HsOptions& options, std::ostream& out, std::ostream& err) {
    return render(options, HsPluginSide{}, out, err);
}

int render(const HsOptions& options, const HsPluginSide& side, std::ostream& out, std::ostream& err) {
    // HsRender keeps references to `options`, `side` and the streams. It lives only for this
    // statement, so they outlast it, even the empty HsPluginSide made by the overload above.
    return HsRender(options, side, out, err).run();
}

int run(const std::vector<std::string>& args, const std::string& defaultPlugin, const HsDemo& demo,
        std::ostream& out, std::ostream& err) {
    // Only the demo is filled in; options that need another part, such as --zone or --show-preset,
    // end with their "this build" message.
    HsPluginSide side;
    side.demo = demo;
    return run(args, defaultPlugin, side, out, err);
}

int run(const std::vector<std::string>& args, const std::string& defaultPlugin, const HsPluginSide& side,
        std::ostream& out, std::ostream& err) {
    // From the start, not only once an output is made: the plug-in writes its settings
    // in every run, and a stop signal that comes meanwhile waits for them to be in place.
    installStopHandlers();
    HsParseResult parsed = parseArguments(args);
    if (!parsed.ok()) {
        return fail(err, parsed.error, kExitBadUsage);
    }
    HsOptions& options = parsed.options;
    // The order of these checks decides when several are given: help wins over version, and
    // further down the demo wins over the listing.
    if (options.help) {
        out << usageText();
        return kExitOk;
    }
    if (options.version) {
        out << versionText();
        return kExitOk;
    }
    if (!options.showPresetFile.empty()) {
        if (!side.showPreset) {
            return fail(err, "this build of hostsim cannot read presets (--show-preset)", kExitBadUsage);
        }
        return side.showPreset(options, out, err);
    }
    // From here on a plug-in is needed; the path on the command line wins over the program's
    // default.
    if (options.plugin.empty()) {
        options.plugin = defaultPlugin;
    }
    if (options.plugin.empty()) {
        return fail(err, "no plug-in given (use --plugin PATH)", kExitBadUsage);
    }
    if (options.demo) {
        if (!side.demo) {
            return fail(err, "this build has no demo", kExitBadUsage);
        }
        return side.demo(options, out, err);
    }
    if (options.listParameters) {
        return listParameters(options, side, out, err);
    }
    return render(options, side, out, err);
}

} // namespace hostsim
