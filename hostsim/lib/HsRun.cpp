#include "HsRun.h"

#include "HsAudioFile.h"
#include "HsEditorView.h"
#include "HsOutputCheck.h"
#include "HsSequenceNotes.h"
#include "HsSession.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

namespace hostsim {
namespace {

constexpr unsigned char kProgramChange = 0xC0;
// What sampleFormatName calls a float file, which keeps samples beyond full scale.
const std::string kFloatFormat = "32-bit float";

// One line; a command line that was wrong adds where the options are told.
int fail(std::ostream& err, const std::string& message, int code = kExitFailed) {
    err << "hostsim: " << message << "\n";
    if (code == kExitBadUsage) {
        err << "run hostsim --help for the options\n";
    }
    return code;
}

std::string trimmed(std::string text) {
    while (!text.empty() && text.back() == ' ') {
        text.pop_back();
    }
    return text;
}

// The plug-in opened at `rate` for `channels` and brought to the state the run starts
// from: --state, --preset or the preset --zone writes, then --loop-bar, --steps-per-beat
// and the values of --param. Null after one line on `err`, with the exit code in `code`.
std::unique_ptr<HsSession> prepareSession(const HsOptions& options, const HsPluginSide& side, double rate,
                                          int channels, std::ostream& err, int& code) {
    std::string error;
    auto failed = [&](const std::string& message, int exitCode) {
        code = fail(err, message, exitCode);
        return std::unique_ptr<HsSession>();
    };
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
    for (const auto& setting : options.parameters) {
        const bool host = resolveParameter(setting.parameter, session->parameters(), nullptr).has_value();
        if (!host && side.ownsParameter && side.ownsParameter(setting.parameter)) {
            changes.values.push_back(setting);
        } else {
            hostValues.push_back(setting);
        }
    }
    if (!changes.empty()) {
        if (!side.shapeState) {
            return failed("this build of hostsim cannot change the sequence (--loop-bar, --steps-per-beat)",
                          kExitBadUsage);
        }
        const std::vector<unsigned char> shaped = side.shapeState(session->presetBytes(), changes, rate, &error);
        if (shaped.empty() || !session->loadPresetBytes(shaped, "shaped by the command line", &error)) {
            return failed(error, kExitFailed);
        }
    }
    for (const auto& setting : hostValues) {
        if (!session->setParameter(setting.parameter, setting.value, &error)) {
            return failed(error, kExitBadUsage);
        }
    }
    return session;
}

// The values a parameter takes, as the plug-in shows them: every step of a
// parameter with a few, else the two ends.
std::string rangeText(AAXHostInstance& instance, const AAXHostParameterInfo& info) {
    constexpr std::int32_t kListedSteps = 12;
    if (info.steps >= 2 && info.steps <= kListedSteps) {
        std::string list;
        for (std::int32_t i = 0; i < info.steps; ++i) {
            if (i > 0) {
                list += '/';
            }
            list += trimmed(instance.ParameterText(info.id, double(i) / (info.steps - 1)));
        }
        return list;
    }
    return trimmed(instance.ParameterText(info.id, 0.0)) + " .. " + trimmed(instance.ParameterText(info.id, 1.0));
}

// The parameters as they stand once the state options are applied.
int listParameters(const HsOptions& options, const HsPluginSide& side, std::ostream& out, std::ostream& err) {
    int code = kExitOk;
    auto session = prepareSession(options, side, options.sampleRate.value_or(44100.0), 2, err, code);
    if (!session) {
        return code;
    }
    // The plug-in hands the host the values a preset or a state brought when its view
    // next wakes: the view opens (and wakes) once, as a host shows the plug-in.
    if (!options.presetFile.empty() || !options.stateFile.empty() || !options.zones.empty() ||
        !options.parameters.empty()) {
        std::string ignored;
        HsEditorView::open(session->instance(), session->sampleRate(), 1.0, &ignored);
    }
    const auto& list = session->parameters();
    AAXHostInstance& instance = session->instance();
    out << "#N    identifier     name                value now      (values)\n";
    for (std::size_t i = 0; i < list.size(); ++i) {
        const auto& info = list[i];
        const double now = instance.ParameterValue(info.id).value_or(info.defaultValue);
        char line[160];
        std::snprintf(line, sizeof line, "#%-4zu %-14s %-19s %-14s (%s)\n", i, info.id.c_str(),
                      trimmed(info.name).c_str(), trimmed(instance.ParameterText(info.id, now)).c_str(),
                      rangeText(instance, info).c_str());
        out << line;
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

std::string dbfs(float peak) {
    char text[32];
    if (peak <= 0.0f) {
        return "-inf dBFS";
    }
    std::snprintf(text, sizeof text, "%+.2f dBFS", 20.0 * std::log10(static_cast<double>(peak)));
    return text;
}

// Program changes to numbers the plug-in has no program for load nothing: say so.
void warnAboutPrograms(const HsOptions& options, HsSession& session, std::ostream& err) {
    if (options.programs.empty()) {
        return;
    }
    const auto status = session.loadStatus();
    if (!status || status->programCount < 0) {
        return;
    }
    for (const auto& change : options.programs) {
        if (change.program < status->programCount) {
            continue;
        }
        err << "hostsim: warning: --program " << change.time.text << "," << change.program
            << ": the plug-in has no program " << change.program << " ("
            << (status->programCount == 0
                    ? std::string("its MIDI program bank is empty or missing")
                    : "its MIDI program bank holds programs 0 to " + std::to_string(status->programCount - 1))
            << "); the change loads nothing\n";
    }
}

// Where the render sits on the transport, for the notes and the plot.
HsPlotTiming timingOf(const HsOptions& resolved, double rate, const std::vector<HsFrameSpan>& notesHeld,
                      std::vector<double> noteBlocks) {
    const HsTransportSettings& transport = resolved.transport;
    HsPlotTiming timing{rate, transport.tempo, transport.startBeats, notesHeld};
    timing.blockFrames = resolved.blockSize;
    timing.blockStarts = std::move(noteBlocks);
    timing.playing = transport.playing;
    timing.loopStartBeats = transport.loopStartBeats;
    timing.loopEndBeats = transport.loopEndBeats;
    timing.meterNumerator = transport.meterNumerator;
    timing.meterDenominator = transport.meterDenominator;
    return timing;
}

} // namespace

int render(const HsOptions& options, std::ostream& out, std::ostream& err) {
    return render(options, HsPluginSide{}, out, err);
}

int render(const HsOptions& options, const HsPluginSide& side, std::ostream& out, std::ostream& err) {
    std::string error;
    // The input is read as the render plays it, and the output written as it comes.
    HsAudioReader input;
    std::string shortfall;
    if (!input.open(options.input, &error, &shortfall)) {
        return fail(err, error);
    }
    if (!shortfall.empty()) {
        err << "hostsim: warning: " << shortfall << "\n";
    }
    if (input.channels() > 2) {
        return fail(err, options.input + " has " + std::to_string(input.channels()) +
                             " channels; hostsim renders mono or stereo files");
    }
    // Without --rate the plug-in would run at the file's own rate.
    if (const std::string outside = rateOutsideRange(options.input, input.sampleRate());
        !outside.empty() && !options.sampleRate) {
        return fail(err, outside + "; --rate renders its samples at a rate in that range");
    }
    std::string refusal;
    if (const int checked = checkOutputs(options, &refusal); checked != kExitOk) {
        return fail(err, refusal, checked);
    }
    const double rate = options.sampleRate.value_or(input.sampleRate());
    if (rate != input.sampleRate()) {
        out << "note: " << options.input << " is at " << hertzText(input.sampleRate()) << " Hz; rendered at "
            << hertzText(rate) << " Hz without resampling\n";
    }
    // --start, --loop and --tail in samples take the render's rate.
    HsOptions resolved = options;
    if (!resolvePositions(resolved, rate, &error) || !resolveTail(resolved, rate, &error)) {
        return fail(err, error, kExitBadUsage);
    }
    const std::int64_t frames = input.frames() + static_cast<std::int64_t>(std::llround(resolved.tailSeconds * rate));
    if (frames == 0) {
        return fail(err, options.input + " holds no audio (and no --tail was given)");
    }
    if (const std::string far = reachFault(resolved, static_cast<double>(frames) / rate * resolved.transport.tempo / 60.0);
        !far.empty()) {
        return fail(err, far, kExitBadUsage);
    }
    // The render comes out with the input's channels.
    if (const std::string fault = audioLengthFault(options.output, options.bits, input.channels(), frames, rate);
        !fault.empty()) {
        return fail(err, fault, kExitBadUsage);
    }
    const HsTransportSettings& transport = resolved.transport;
    int code = kExitOk;
    auto session = prepareSession(options, side, rate, static_cast<int>(input.channels()), err, code);
    if (!session) {
        return code;
    }
    session->setRealtime(options.realtime);
    HsSchedule schedule;
    if (!buildSchedule(options, rate, frames, session->parameters(), schedule, &error, side.ownsParameter)) {
        return fail(err, error, kExitBadUsage);
    }
    warnAboutPrograms(options, *session, err);
    // Whether the sequence moved: free-running only under a held note, else with the
    // transport. Whether it runs free is read from the effect's state whenever something
    // may have changed it: before the render, and after window events and program changes.
    const std::vector<HsFrameSpan> notesHeld = notesHeldIn(schedule, frames);
    const bool watching = side.readSequence && !side.freeRunSwitch.empty();
    auto runsFree = [&]() {
        HsSequence now;
        std::string ignored;
        return side.readSequence(session->presetBytes(), {}, now, &ignored) && now.freeRunning;
    };
    bool freeRunning = watching && runsFree();
    bool sequenceRan = !watching;
    std::int64_t blockStart = 0;
    auto watchSequence = [&](std::int64_t done) {
        if (sequenceRan) {
            return;
        }
        if (std::any_of(schedule.midi.begin(), schedule.midi.end(), [&](const HsScheduledMidi& m) {
                return (m.data[0] & 0xF0) == kProgramChange && m.frame >= blockStart && m.frame < done;
            })) {
            freeRunning = runsFree();
        }
        sequenceRan = freeRunning ? std::any_of(notesHeld.begin(), notesHeld.end(),
                                                [&](const HsFrameSpan& held) {
                                                    return held.from < static_cast<double>(done) &&
                                                           held.to > static_cast<double>(blockStart);
                                                })
                                  : transport.playing;
        blockStart = done;
    };
    std::unique_ptr<HsEditorView> editor;
    if (!schedule.editorShots.empty() || !schedule.editorEvents.empty()) {
        editor = HsEditorView::open(session->instance(), rate, options.displayScale, &error);
        if (!editor) {
            return fail(err, error);
        }
        for (const HsScheduledEditorEvent& event : schedule.editorEvents) {
            if (!insideWindow(event.event, editor->windowWidth(), editor->windowHeight())) {
                return fail(err, outsideWindowMessage(event.event, editor->windowWidth(), editor->windowHeight()),
                            kExitBadUsage);
            }
        }
    }
    std::size_t nextEvent = 0;
    std::string eventError;
    // Events due by `done` frames (all of them once the render is over), each followed by
    // a wake of the view.
    auto runEvents = [&](std::int64_t done, bool over) {
        const std::size_t first = nextEvent;
        for (; nextEvent < schedule.editorEvents.size() && eventError.empty(); ++nextEvent) {
            const HsScheduledEditorEvent& event = schedule.editorEvents[nextEvent];
            if (!over && (event.frame < 0 || event.frame > done)) {
                break;
            }
            if (!editor->post(event.event, &eventError)) {
                break;
            }
        }
        if (nextEvent != first && !sequenceRan) {
            freeRunning = runsFree();
        }
    };
    if (editor) {
        runEvents(0, false);
    }
    std::size_t nextShot = 0;
    std::string shotError;
    // Pictures due by `done` frames (all of them once the render is over).
    auto takeShots = [&](std::int64_t done, bool over) {
        for (; nextShot < schedule.editorShots.size() && shotError.empty(); ++nextShot) {
            const HsScheduledShot& shot = schedule.editorShots[nextShot];
            // A shot at the render's end shows the window as the last block left it.
            const bool due = shot.frame >= 0 && (shot.frame < done || done == frames);
            if (!over && !due) {
                break;
            }
            editor->wake();
            if (!editor->writePNG(shot.path, &shotError)) {
                break;
            }
            if (!options.quiet) {
                char when[48] = "after the render";
                if (shot.frame >= 0) {
                    std::snprintf(when, sizeof when, "at %.3f s", static_cast<double>(shot.frame) / rate);
                }
                out << "editor: " << shot.path << " (" << editor->pixelWidth() << " x " << editor->pixelHeight()
                    << " pixels, " << when << ")\n";
            }
        }
    };
    ProgressReport progress(out, !options.quiet && static_cast<double>(frames) / rate >= kProgressSeconds);
    // The plug-in takes a note at a tick counted from the start of the block that brings
    // it: the starts of the blocks that bring a note or its end, for the timeline. Only
    // those are kept, so that they do not grow with the render.
    std::vector<double> noteFrames;
    for (const HsFrameSpan& held : notesHeld) {
        noteFrames.insert(noteFrames.end(), {held.from, held.to});
    }
    std::sort(noteFrames.begin(), noteFrames.end());
    std::vector<double> noteBlocks;
    std::size_t nextNoteFrame = 0;
    std::int64_t blockFrom = 0;
    auto afterBlock = [&](std::int64_t done, std::int64_t total) {
        bool brings = false;
        for (; nextNoteFrame < noteFrames.size() && noteFrames[nextNoteFrame] < static_cast<double>(done);
             ++nextNoteFrame) {
            brings = brings || noteFrames[nextNoteFrame] >= static_cast<double>(blockFrom);
        }
        if (brings) {
            noteBlocks.push_back(static_cast<double>(blockFrom));
        }
        blockFrom = done;
        watchSequence(done);
        progress(done, total);
        if (editor) {
            editor->renderedUpTo(done);
            runEvents(done, false);
            takeShots(done, false);
        }
    };
    // The render leaves the last value of an automated parameter in the state.
    HsPatternPicks picks;
    if (side.readSequence && !schedule.automation.empty()) {
        picks.startState = session->presetBytes();
    }
    // Only the extremes of each column of the plot are kept.
    std::optional<HsPlotWave> inputWave, outputWave;
    if (!options.plotFile.empty()) {
        inputWave.emplace(frames);
        outputWave.emplace(frames);
    }
    const std::size_t block = static_cast<std::size_t>(options.blockSize);
    std::vector<std::vector<float>> read(input.channels(), std::vector<float>(block, 0.0f));
    std::vector<float*> reading;
    for (auto& channel : read) {
        reading.push_back(channel.data());
    }
    // A mono file feeds every input of the effect.
    auto source = [&](float* const* channels, std::size_t count, std::int64_t position, std::int64_t n,
                      std::string* why) {
        if (!input.read(reading.data(), n, why)) {
            return false;
        }
        if (inputWave) {
            inputWave->add(reading.data(), reading.size(), position, n);
        }
        for (std::size_t c = 0; c < count; ++c) {
            std::copy_n(reading[std::min(c, reading.size() - 1)], n, channels[c]);
        }
        return true;
    };
    const auto outputChannels = static_cast<std::size_t>(std::max(session->instance().OutputChannels(), 1));
    HsAudioWriter writer;
    if (!writer.open(options.output, options.bits, rate, outputChannels, frames, &error)) {
        return fail(err, error);
    }
    float peak = 0.0f;
    std::uint64_t beyond = 0;
    auto sink = [&](const float* const* channels, std::size_t count, std::int64_t position, std::int64_t n,
                    std::string* why) {
        for (std::size_t c = 0; c < count; ++c) {
            for (std::int64_t i = 0; i < n; ++i) {
                const float magnitude = std::fabs(channels[c][i]);
                peak = std::max(peak, magnitude);
                beyond += magnitude > 1.0f ? 1 : 0;
            }
        }
        if (outputWave) {
            outputWave->add(channels, count, position, n);
        }
        return writer.write(channels, n, why);
    };
    if (!session->render(source, frames, options.blockSize, transport, schedule, sink, afterBlock, &error)) {
        return fail(err, error);
    }
    if (editor) {
        runEvents(frames, true);
        if (!eventError.empty()) {
            return fail(err, eventError);
        }
        takeShots(frames, true);
        if (!shotError.empty()) {
            return fail(err, shotError);
        }
    }
    // What the sequencer played, read back from the effect's state as the render left it,
    // with the notes and automation that picked its patterns.
    HsSequence sequence;
    bool haveSequence = false;
    if (side.readSequence) {
        for (const HsScheduledMidi& message : schedule.midi) {
            if ((message.data[0] & 0xF0) != kProgramChange) {
                picks.midi.push_back(
                    {static_cast<double>(message.frame), {message.data[0], message.data[1], message.data[2]}});
            }
        }
        picks.automation = schedule.automation;
        std::string ignored;
        haveSequence = side.readSequence(session->presetBytes(), picks, sequence, &ignored);
    }
    const HsPlotTiming timing = timingOf(resolved, rate, notesHeld, std::move(noteBlocks));
    if (haveSequence) {
        HsRenderFacts facts{sequenceRan, freeRunning, !transport.playing, side.freeRunSwitch, side.freeRunSwitchLabel};
        facts.zonesWritten = !options.zones.empty();
        if (options.positions.loopStart && options.positions.loopEnd) {
            facts.hostLoop = options.positions.loopStart->text + ":" + options.positions.loopEnd->text;
        }
        for (const std::string& line : sequenceNotes(sequence, timing, static_cast<double>(frames), facts)) {
            out << line << "\n";
        }
    }
    if (!writer.finish(&error)) {
        return fail(err, error);
    }
    if (!options.saveStateFile.empty() && !session->saveState(options.saveStateFile, &error)) {
        return fail(err, error);
    }
    if (inputWave && outputWave) {
        if (!drawPlot(options.plotFile, *inputWave, *outputWave, haveSequence ? &sequence : nullptr, timing, &error)) {
            return fail(err, error);
        }
    }
    const std::string format = sampleFormatName(options.output, options.bits);
    if (!options.quiet) {
        out << "wrote " << options.output << " (" << frames << (frames == 1 ? " frame, " : " frames, ")
            << outputChannels << (outputChannels == 1 ? " channel, " : " channels, ") << hertzText(rate) << " Hz, "
            << format << (writer.longForm() ? ", RF64" : "") << "); peak " << dbfs(peak) << ", " << beyond
            << (format == kFloatFormat ? " samples beyond full scale\n" : " samples clipped\n");
        if (!options.plotFile.empty()) {
            out << "plot: " << options.plotFile << "\n";
        }
        if (!options.saveStateFile.empty()) {
            out << "state: " << options.saveStateFile << "\n";
        }
    }
    if (beyond > 0) {
        err << "hostsim: warning: " << beyond << " samples lie beyond full scale (peak " << dbfs(peak) << ")"
            << (format == kFloatFormat ? "; the float file keeps them, a fixed-point copy would clip"
                                          : "; they are clipped in the " + format + " file")
            << "\n";
    }
    return kExitOk;
}

int run(const std::vector<std::string>& args, const std::string& defaultPlugin, const HsDemo& demo,
        std::ostream& out, std::ostream& err) {
    HsPluginSide side;
    side.demo = demo;
    return run(args, defaultPlugin, side, out, err);
}

int run(const std::vector<std::string>& args, const std::string& defaultPlugin, const HsPluginSide& side,
        std::ostream& out, std::ostream& err) {
    HsParseResult parsed = parseArguments(args);
    if (!parsed.ok()) {
        return fail(err, parsed.error, kExitBadUsage);
    }
    HsOptions& options = parsed.options;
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
