#include "HsRun.h"

#include "HsAudioFile.h"
#include "HsSession.h"

#include <cmath>
#include <cstdio>

namespace hostsim {
namespace {

int fail(std::ostream& err, const std::string& message, int code = kExitFailed) {
    err << "hostsim: " << message << "\n";
    return code;
}

int listParameters(const HsOptions& options, std::ostream& out, std::ostream& err) {
    std::string error;
    auto session = HsSession::open(options.plugin, options.sampleRate.value_or(44100.0), 2, &error);
    if (!session) {
        return fail(err, error);
    }
    const auto& list = session->parameters();
    for (std::size_t i = 0; i < list.size(); ++i) {
        char line[64];
        std::snprintf(line, sizeof line, "#%-4zu ", i);
        out << line << list[i].id << "\t" << list[i].name << "\tdefault " << list[i].defaultValue << "\n";
    }
    return kExitOk;
}

// Prints a line at each tenth of a long render.
class ProgressReport {
public:
    ProgressReport(std::ostream& out, bool shown) : mOut(out), mShown(shown) {}
    void operator()(std::int64_t done, std::int64_t total) {
        if (!mShown || total <= 0) {
            return;
        }
        const int tenth = static_cast<int>(done * 10 / total);
        if (tenth > mLastTenth) {
            mLastTenth = tenth;
            mOut << "rendered " << tenth * 10 << "%\n" << std::flush;
        }
    }

private:
    std::ostream& mOut;
    bool mShown;
    int mLastTenth = 0;
};

} // namespace

int render(const HsOptions& options, std::ostream& out, std::ostream& err) {
    std::string error;
    HsAudio input;
    if (!readAudioFile(options.input, input, &error)) {
        return fail(err, error);
    }
    if (input.channels.size() > 2) {
        return fail(err, options.input + " has " + std::to_string(input.channels.size()) +
                             " channels; hostsim renders mono or stereo files");
    }
    const double rate = options.sampleRate.value_or(input.sampleRate);
    if (rate != input.sampleRate && !options.quiet) {
        out << "note: " << options.input << " is at " << input.sampleRate << " Hz; rendered at " << rate
            << " Hz without resampling\n";
    }
    const auto frames = static_cast<std::int64_t>(input.frames()) +
                        static_cast<std::int64_t>(std::llround(options.tailSeconds * rate));
    if (frames == 0) {
        return fail(err, options.input + " holds no audio (and no --tail was given)");
    }
    auto session = HsSession::open(options.plugin, rate, static_cast<int>(input.channels.size()), &error);
    if (!session) {
        return fail(err, error);
    }
    HsSchedule schedule;
    if (!buildSchedule(options, rate, frames, session->parameters(), schedule, &error)) {
        return fail(err, error, kExitBadUsage);
    }
    if (!options.stateFile.empty() && !session->restoreState(options.stateFile, &error)) {
        return fail(err, error);
    }
    if (!options.presetFile.empty() && !session->loadPreset(options.presetFile, &error)) {
        return fail(err, error);
    }
    for (const auto& setting : options.parameters) {
        if (!session->setParameter(setting.parameter, setting.value, &error)) {
            return fail(err, error, kExitBadUsage);
        }
    }
    ProgressReport progress(out, !options.quiet && static_cast<double>(frames) / rate >= kProgressSeconds);
    HsAudio output;
    if (!session->render(input, frames, options.blockSize, options.transport, schedule, output, std::ref(progress),
                         &error)) {
        return fail(err, error);
    }
    if (!writeAudioFile(options.output, output, &error)) {
        return fail(err, error);
    }
    if (!options.saveStateFile.empty() && !session->saveState(options.saveStateFile, &error)) {
        return fail(err, error);
    }
    if (!options.quiet) {
        out << "wrote " << options.output << " (" << output.frames() << " frames, " << output.channels.size()
            << (output.channels.size() == 1 ? " channel, " : " channels, ") << rate << " Hz)\n";
    }
    return kExitOk;
}

int run(const std::vector<std::string>& args, const std::string& defaultPlugin, const HsDemo& demo,
        std::ostream& out, std::ostream& err) {
    HsParseResult parsed = parseArguments(args);
    if (!parsed.ok()) {
        err << "hostsim: " << parsed.error << "\n" << "run hostsim --help for the options\n";
        return kExitBadUsage;
    }
    HsOptions& options = parsed.options;
    if (options.help) {
        out << usageText();
        return kExitOk;
    }
    if (options.plugin.empty()) {
        options.plugin = defaultPlugin;
    }
    if (options.plugin.empty()) {
        return fail(err, "no plug-in given (use --plugin PATH)", kExitBadUsage);
    }
    if (options.demo) {
        if (!demo) {
            return fail(err, "this build has no demo", kExitBadUsage);
        }
        return demo(options, out, err);
    }
    if (options.listParameters) {
        return listParameters(options, out, err);
    }
    return render(options, out, err);
}

} // namespace hostsim
