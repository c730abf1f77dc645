#include "HsRender.h"

#include "HsNotices.h"
#include "HsOutputCheck.h"
#include "HsSequenceNotes.h"
#include "HsSequenceTimeline.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <iterator>
#include <sstream>

namespace hostsim {
namespace {

constexpr unsigned char kProgramChange = 0xC0;
// What sampleFormatName calls a float file, which keeps samples beyond full scale.
const std::string kFloatFormat = "32-bit float";

bool isProgramChange(const HsScheduledMidi& message) { return (message.data[0] & 0xF0) == kProgramChange; }

// Whether the host bypasses the plug-in now (its Master Bypass, `id`).
bool bypassedNow(HsSession& session, const std::string& id) {
    const auto value = id.empty() ? std::nullopt : session.instance().ParameterValue(id);
    return value && *value > 0.0;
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

// Program changes to numbers the plug-in has no program for load nothing: say so, and
// where the bank was looked for (`bank`, when known).
void warnAboutPrograms(const HsOptions& options, HsSession& session, const std::string& bank, std::ostream& err) {
    if (options.programs.empty()) {
        return;
    }
    const auto status = session.loadStatus();
    if (!status || status->programCount < 0) {
        return;
    }
    const std::string where = bank.empty() ? std::string() : " in " + bank;
    for (const auto& change : options.programs) {
        if (change.program < status->programCount) {
            continue;
        }
        err << "hostsim: warning: --program " << change.time.text << "," << change.program
            << ": the plug-in has no program " << change.program << " ("
            << (status->programCount == 0
                    ? "its MIDI program bank" + where + " is empty or missing"
                    : "its MIDI program bank" + where + " holds programs 0 to " +
                          std::to_string(status->programCount - 1))
            << "); the change loads nothing\n";
    }
}

std::string tempoText(double tempo) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", tempo);
    return text;
}

std::string bpmText(double tempo) { return tempoText(tempo) + " BPM"; }

// A figure of a note: three significant digits, and whole numbers from 100 on.
std::string figureText(double value) {
    char text[32];
    std::snprintf(text, sizeof text, value >= 100.0 ? "%.0f" : "%.3g", value);
    return text;
}

// How far apart the plug-in's position and the host's may lie (beats) and still count as
// half a beat apart: the plug-in's sums round, and at exactly half a beat whether it jumps
// is theirs to tell.
constexpr double kHalfBeatRounding = 1e-9;

// Where a sequence that follows the transport stands against the host's position, when the
// plug-in moves at the tempo it holds, `held`, and the host at `tempo`, in blocks of `block`
// frames at `rate`: a block takes each of them on by its length at its tempo (the plug-in's
// counted at the rate it takes), and the plug-in ends it that far past the host's position
// at its start, jumping there first where the two lie more than half a beat apart. At half a
// beat apart `jumps` tells in which blocks the plug-in jumped, as the timeline follows its sums.
std::string followingText(double tempo, double held, int block, double rate,
                          const std::function<HsSequenceTimeline::Jumps()>& jumps) {
    const double counted = pluginRateAt(rate);
    const double host = block * tempo / (60.0 * rate), own = block * held / (60.0 * counted); // beats
    const std::string blocks = "each block of " + std::to_string(block) + " frames";
    const std::string countedAt = counted != rate ? ", counted at " + hertzText(counted) + " Hz" : std::string();
    const std::string ownBlock = "a block at its own " + bpmText(held) + countedAt;
    bool jumpsEach = std::fabs(host - own) > 0.5;
    if (std::fabs(std::fabs(host - own) - 0.5) <= kHalfBeatRounding && jumps) {
        const HsSequenceTimeline::Jumps did = jumps();
        if (did.jumped > 0 && did.jumped < did.blocks) {
            return "jumps to the host's position at the start of " + std::to_string(did.jumped) + " of the " +
                   std::to_string(did.blocks) + " blocks of " + std::to_string(block) +
                   " frames after the first, and not at the others, as the two lie half a beat apart give or take "
                   "rounding: it ends each block " + figureText(own) + " beats (" + ownBlock + ") past the host's position at the block's start, moving those " + figureText(own) +
                   " beats after a jump and the host's " + figureText(host) + " beats without one";
        }
        jumpsEach = did.blocks > 0 ? did.jumped == did.blocks : jumpsEach;
    }
    if (jumpsEach) {
        return "jumps to the host's position at the start of " + blocks + " and moves on from there at its own " +
               bpmText(held) + countedAt + ": " + figureText(own) + " beats a block, while the host moves on " + figureText(host) +
               " beats";
    }
    const double frames = std::fabs(host - own) * 60.0 * rate / tempo, seconds = frames / rate;
    return "moves at the host's " + bpmText(tempo) + " but " + figureText(frames) + " frames (" +
           (seconds < 1.0 ? figureText(seconds * 1000.0) + " ms" : figureText(seconds) + " s") + ") " +
           (own < host ? "behind" : "ahead of") + " its position: the plug-in ends " + blocks + " " + figureText(own) +
           " beats (" + ownBlock + ") past the host's position at the block's start, while the host moves on " + figureText(host) + " beats";
}

// What the plug-in makes of the host's `tempo` where it does not take it as it stands,
// having held `kept` (when known) before, in blocks of `block` frames at `rate`; empty
// where it takes it.
std::string tempoNote(double tempo, std::optional<double> kept, int block, double rate,
                      const std::function<HsSequenceTimeline::Jumps()>& jumps) {
    const std::string given = "--tempo " + tempoText(tempo);
    if (tempoKept(tempo)) {
        const std::string heldText = kept ? bpmText(*kept) : std::string("tempo");
        return "note: the plug-in takes no tempo of " + bpmText(kUntakenTempo) + " or more: at " + given +
               " it keeps the " + heldText +
               " it held, for its tempo-synchronised effects and a free-running sequence, and a sequence that follows "
               "the transport " +
               followingText(tempo, kept.value_or(kStartTempo), block, rate, jumps);
    }
    if (const double taken = tempoTaken(tempo, kStartTempo); taken != tempo) {
        return "note: the plug-in takes a tempo below " + bpmText(kLowestTempo) + " as " + bpmText(taken) + ": at " +
               given + " its tempo-synchronised effects and a free-running sequence run at " + bpmText(taken) +
               ", and a sequence that follows the transport " + followingText(tempo, taken, block, rate, jumps);
    }
    return {};
}

// A file chooser a window event opened, which the platform answered Cancel for hostsim.
std::string chooserNote(const HsChooser& chooser, const HsScheduledEditorEvent& event, double rate) {
    const bool save = chooser.kind == "save", open = chooser.kind == "open";
    char when[48] = "after the render";
    if (event.frame >= 0) {
        std::snprintf(when, sizeof when, "at %g s", std::round(static_cast<double>(event.frame) / rate * 1000.0) / 1000.0);
    }
    return "note: " + std::string(optionOf(event.event.kind)) + " " + event.event.text + " " + when +
           " opened the window's file chooser \"" + chooser.title + "\", asking for " +
           (save ? "a file to save" : open ? "a file to open" : "a folder") + "; hostsim answers Cancel, so " +
           (save ? "nothing was saved" : open ? "nothing was opened" : "no folder was chosen");
}

// What the plug-in makes of the host's `rate` where it does not take it: it counts at the
// rate it starts at, so all it times (its steps, beats and milliseconds) drifts from the
// host's by the two rates' ratio, and a sequence that follows the transport lags the host or
// runs ahead of it, under the host's `tempo` and the tempo it holds, `held`, in blocks of
// `block` frames; where the tempo note tells that already (`tempoNoted`), it points there,
// and where the sequence runs free (`freeRunning`) it is no lag of this run's. Empty at a
// rate it takes.
std::string rateNote(double rate, double tempo, double held, int block, bool tempoNoted, bool freeRunning,
                     const std::function<HsSequenceTimeline::Jumps()>& jumps) {
    const double counted = pluginRateAt(rate);
    if (counted == rate) {
        return {};
    }
    const double ratio = counted / rate;
    const double nearest = std::clamp(rate, kPluginLowestRate, kPluginHighestRate);
    return "note: the plug-in takes no sample rate below " + hertzText(kPluginLowestRate) + " or above " +
           hertzText(kPluginHighestRate) + " Hz: at " + hertzText(rate) + " Hz it counts at the " +
           hertzText(counted) + " Hz it starts at, so its steps, beats and milliseconds last " + figureText(ratio) +
           " times as long as the host's: its tempo-synchronised effects and a free-running sequence run at " +
           figureText(held / ratio) + " BPM where it holds " + bpmText(held) +
           (freeRunning ? std::string(", as this run's free-running sequence does")
                        : ", and a sequence that follows the transport " +
                              (tempoNoted ? std::string("goes as the note above says")
                                          : followingText(tempo, held, block, rate, jumps))) +
           "; render at a rate from " + hertzText(kPluginLowestRate) + " to " + hertzText(kPluginHighestRate) +
           " Hz: resample the input, or give --rate " + hertzText(nearest) +
           ", the nearest, which plays its samples as they are at that rate";
}

// Where the render sits on the transport, for the notes and the plot.
HsPlotTiming timingOf(const HsOptions& resolved, double rate, const std::vector<HsFrameSpan>& notesHeld,
                      std::vector<HsBlockRun> blockRuns, double keptTempo) {
    const HsTransportSettings& transport = resolved.transport;
    HsPlotTiming timing{rate, transport.tempo, transport.startBeats, notesHeld};
    timing.keptTempo = keptTempo;
    timing.blockFrames = resolved.blockSize;
    timing.blockRuns = std::move(blockRuns);
    timing.playing = transport.playing;
    timing.loopStartBeats = transport.loopStartBeats;
    timing.loopEndBeats = transport.loopEndBeats;
    timing.meterNumerator = transport.meterNumerator;
    timing.meterDenominator = transport.meterDenominator;
    return timing;
}

} // namespace

// What the play stage keeps while the blocks go by, and hands the outputs.
struct HsRender::Play {
    // The states of the effect that played (HsStateSpans), each from the block it took
    // effect in, with its state as it stood when the next took over: a new one where a
    // program was loaded, where a window event changed the state, and where the host's
    // bypass changed. Only those are kept, so that they do not grow with the render.
    // Watched only where the plug-in side reads the sequence from a state. Each also keeps
    // itself as it took effect, with every automation point before `pointsFrom` sent, so
    // that the automation it played can be followed through it.
    struct State {
        std::int64_t from = 0;
        std::vector<unsigned char> bytes;
        bool bypassed = false;
        std::int64_t pointsFrom = 0;
        std::vector<unsigned char> tookEffect;
        // Begun where the host's bypass changed, nothing else: the effect goes on as it was.
        bool bypassOnly = false;
    };
    std::vector<State> states;
    bool watching = false;
    std::string bypassId;
    // The frames of the program changes; the state as it stood before the next went out,
    // and whether one went out whose load has not been looked at yet.
    std::vector<std::int64_t> programFrames;
    std::vector<int> programNumbers;
    std::size_t nextProgram = 0;
    // A program went out that the bank holds: its load clears the plug-in's memory.
    bool programLoads = false;
    std::vector<double> memoryCleared;
    std::vector<unsigned char> beforeProgram;
    bool programSent = false;
    // The blocks as they were rendered, for the timeline: the plug-in meets the host's
    // position block by block and takes a note at a tick counted from the first tick of the
    // block that brings it. Only where they differ from the blocks of --block before them
    // (HsBlockRun), so that they do not grow with the render.
    std::vector<HsBlockRun> blockRuns;
    HsBlockRun run;
    std::int64_t blockFrom = 0;
    // The window's events and pictures, in the order they fall due.
    std::size_t nextEvent = 0;
    std::string eventError;
    std::size_t nextShot = 0;
    std::string shotError;
    // The pictures taken, each in its new file until every output is written.
    std::vector<HsWaitingOutput> pictures;
    // Only the extremes of each column of the plot are kept.
    std::optional<HsPlotWave> inputWave, outputWave;
    HsAudioWriter writer;
    std::size_t outputChannels = 1;
    float peak = 0.0f;
    std::uint64_t beyond = 0;
    std::optional<ProgressReport> progress;
};

HsRender::HsRender(const HsOptions& options, const HsPluginSide& side, std::ostream& out, std::ostream& err,
                   std::vector<HsWaitingOutput> earlier)
    : mOptions(options), mSide(side), mOut(out), mErr(err), mEarlier(std::move(earlier)) {}

int HsRender::run() {
    for (auto stage : {&HsRender::check, &HsRender::prepare, &HsRender::play, &HsRender::outputs}) {
        if (const int code = (this->*stage)(); code != kExitOk) {
            return code;
        }
    }
    return kExitOk;
}

std::string HsRender::readFrom(const std::string& path) const {
    for (const HsWaitingOutput& output : mEarlier) {
        if (output.file->path() == path && !output.file->temporary().empty()) {
            return output.file->temporary();
        }
    }
    return path;
}

HsRender::~HsRender() = default;

int HsRender::check() {
    std::string error;
    std::string shortfall;
    if (!mInput.open(readFrom(mOptions.input), &error, &shortfall)) {
        return fail(mErr, error);
    }
    if (!shortfall.empty()) {
        mErr << "hostsim: warning: " << shortfall << "\n";
    }
    if (mInput.channels() > 2) {
        return fail(mErr, mOptions.input + " has " + std::to_string(mInput.channels()) +
                              " channels; hostsim renders mono or stereo files");
    }
    // Without --rate the plug-in would run at the file's own rate.
    if (const std::string outside = rateOutsideRange(mOptions.input, mInput.sampleRate());
        !outside.empty() && !mOptions.sampleRate) {
        return fail(mErr, outside + "; --rate renders its samples at a rate in that range");
    }
    std::string refusal;
    if (const int checked = checkOutputs(mOptions, &refusal); checked != kExitOk) {
        return fail(mErr, refusal, checked);
    }
    mRate = mOptions.sampleRate.value_or(mInput.sampleRate());
    // --start, --loop and --tail in samples take the render's rate.
    mResolved = mOptions;
    if (!resolvePositions(mResolved, mRate, &error) || !resolveTail(mResolved, mRate, &error)) {
        return fail(mErr, error, kExitBadUsage);
    }
    mFrames = mInput.frames() + static_cast<std::int64_t>(std::llround(mResolved.tailSeconds * mRate));
    if (mFrames == 0) {
        return fail(mErr, mOptions.input + " holds no audio (and no --tail was given)");
    }
    if (const std::string far =
            reachFault(mResolved, static_cast<double>(mFrames) / mRate * mResolved.transport.tempo / 60.0);
        !far.empty()) {
        return fail(mErr, far, kExitBadUsage);
    }
    // The render comes out with the input's channels.
    if (const std::string fault = audioOutputFault(mOptions.output, mOptions.bits, mInput.channels(), mFrames, mRate);
        !fault.empty()) {
        return fail(mErr, fault, kExitBadUsage);
    }
    // Said of a render that goes ahead.
    if (mRate != mInput.sampleRate()) {
        mOut << "note: " << mOptions.input << " is at " << hertzText(mInput.sampleRate()) << " Hz; rendered at "
             << hertzText(mRate) << " Hz without resampling\n";
    }
    return kExitOk;
}

int HsRender::prepare() {
    int code = kExitOk;
    HsOptions reading = mOptions;
    reading.presetFile = mOptions.presetFile.empty() ? std::string() : readFrom(mOptions.presetFile);
    mSession = prepareSession(reading, mSide, mRate, static_cast<int>(mInput.channels()), mErr, code);
    if (!mSession) {
        return code;
    }
    mSession->setRealtime(mOptions.realtime);
    std::string error;
    const HsShownValue shown = [this](const std::string& id, const std::string& text, std::string* why) {
        return mSession->shownValue(id, text, why);
    };
    if (!buildSchedule(mOptions, mRate, mFrames, mSession->parameters(), mSchedule, &error, mSide.ownsParameter,
                       shown)) {
        return fail(mErr, error, kExitBadUsage);
    }
    warnAboutPrograms(mOptions, *mSession, mSide.programBank ? mSide.programBank() : std::string(), mErr);
    if (!mSchedule.editorShots.empty() || !mSchedule.editorEvents.empty()) {
        mEditor = HsEditorView::open(mSession->instance(), mRate, mOptions.displayScale, &error);
        if (!mEditor) {
            return fail(mErr, error);
        }
        for (const HsScheduledEditorEvent& event : mSchedule.editorEvents) {
            if (!insideWindow(event.event, mEditor->windowWidth(), mEditor->windowHeight())) {
                return fail(mErr,
                            outsideWindowMessage(event.event, mEditor->windowWidth(), mEditor->windowHeight()),
                            kExitBadUsage);
            }
        }
    }
    // The plug-in moves at the tempo it holds now through the first block, and keeps it
    // under a tempo it does not take.
    if (mSide.tempoHeld) {
        mKeptTempo = mSide.tempoHeld(mSession->presetBytes());
    }
    if (mSide.bypassFade) {
        mBypassFade = mSide.bypassFade(mRate).value_or(0.0);
    }
    // What the timeline does over the render's blocks of --block.
    const auto jumps = [this]() {
        const HsPlotTiming timing = timingOf(mResolved, mRate, {}, {}, mKeptTempo.value_or(kStartTempo));
        const HsSequence sequence;
        return HsSequenceTimeline(sequence, timing, static_cast<double>(mFrames)).jumps();
    };
    const std::string tempo = tempoNote(mOptions.transport.tempo, mKeptTempo, mOptions.blockSize, mRate, jumps);
    if (!tempo.empty()) {
        mOut << tempo << "\n";
    }
    // Only the plug-in hostsim knows counts so.
    if (mSide.tempoHeld) {
        const double held = tempoTaken(mOptions.transport.tempo, mKeptTempo.value_or(kStartTempo));
        if (const std::string rate = rateNote(mRate, mOptions.transport.tempo, held, mOptions.blockSize,
                                              !tempo.empty(), startsFreeRunning(), jumps);
            !rate.empty()) {
            mOut << rate << "\n";
        }
    }
    return kExitOk;
}

bool HsRender::startsFreeRunning() const {
    HsStateSpans played;
    std::string ignored;
    return mSide.readSequence &&
           mSide.readSequence(mSession->presetBytes(), HsPatternPicks{}, HsStateAutomation{}, played, &ignored) &&
           !played.empty() && played.front().sequence.freeRunning;
}

// A state that took effect at `from`, seen once `done` frames were rendered (every
// automation point before `done` has been sent); the one playing until then ends as
// `before`. One that took effect at the same frame as the last never played and takes its
// place.
void HsRender::beginState(std::int64_t from, std::int64_t done, std::vector<unsigned char> before,
                          std::vector<unsigned char> state, bool bypassed, bool bypassOnly) {
    std::vector<Play::State>& states = mPlay->states;
    if (states.back().from != from) {
        states.back().bytes = std::move(before);
        states.push_back({from, {}, false, 0, {}});
    }
    Play::State& now = states.back();
    now.bypassOnly = bypassOnly && states.size() > 1;
    now.tookEffect = state;
    now.bytes = std::move(state);
    now.bypassed = bypassed;
    now.pointsFrom = done;
}

// After each block: whether a program that went out by its end has been loaded and changed
// the state, and whether the host's bypass changed for the block. Offline the program was
// loaded before the block at its frame, or, where the plug-in queued the change behind MIDI
// sent before it, after the block at a tick of which it took the change (a later one where
// the blocks between hold no tick; each change queued so in a load of its own, which the
// session waited for there), and plays from the next. Live, the plug-in starts its load as
// a block brings the change (at the end of the block where it takes the change at a tick
// of it) and renders silence until it ends; the state is looked at once it says the load is
// over, and taken from the block just rendered, which a load that ends while the host waits
// for the clock reaches (one that ends during a block is taken a block early).
void HsRender::watchState(std::int64_t done) {
    Play& p = *mPlay;
    if (!p.watching) {
        return;
    }
    for (; p.nextProgram < p.programFrames.size() && p.programFrames[p.nextProgram] < done; ++p.nextProgram) {
        p.programSent = true;
        const auto status = mSession->loadStatus();
        p.programLoads = p.programLoads || !status || status->programCount < 0 ||
                         p.programNumbers[p.nextProgram] < status->programCount;
    }
    if (p.programSent) {
        const auto status = mSession->loadStatus();
        const bool loadedNow = mSession->loadedAfterLastCall();
        const bool queued = mSession->changesQueued();
        if ((!status || status->loading == 0) && (loadedNow || !queued)) {
            p.programSent = queued;
            const std::int64_t from = loadedNow ? done : p.blockFrom;
            if (p.programLoads) {
                p.memoryCleared.push_back(static_cast<double>(from));
            }
            p.programLoads = p.programLoads && queued;
            std::vector<unsigned char> loaded = mSession->presetBytes();
            if (loaded != p.beforeProgram) {
                beginState(from, done, std::move(p.beforeProgram), std::move(loaded),
                           bypassedNow(*mSession, p.bypassId));
            }
        }
    }
    if (const bool bypassed = bypassedNow(*mSession, p.bypassId); bypassed != p.states.back().bypassed) {
        std::vector<unsigned char> now = mSession->presetBytes();
        beginState(p.blockFrom, done, now, now, bypassed, true);
    }
}

// The state before a program change that the next block may carry, or before the load of
// one the plug-in queued, which a later block may bring, to tell whether its load changed
// anything.
void HsRender::keepStateBeforeProgram(std::int64_t done) {
    Play& p = *mPlay;
    const bool comes = p.programSent ? mSession->changesQueued()
                                     : p.nextProgram < p.programFrames.size() &&
                                           p.programFrames[p.nextProgram] < done + mOptions.blockSize;
    if (p.watching && comes) {
        p.beforeProgram = mSession->presetBytes();
    }
}

// Events due by `done` frames (all of them once the render is over), each followed by a
// wake of the view.
void HsRender::runEvents(std::int64_t done, bool over) {
    Play& p = *mPlay;
    const std::size_t first = p.nextEvent;
    // Events during the render that change the effect's state begin a state from the next block.
    const bool watched = p.watching && !over;
    std::vector<unsigned char> before;
    for (; p.nextEvent < mSchedule.editorEvents.size() && p.eventError.empty(); ++p.nextEvent) {
        const HsScheduledEditorEvent& event = mSchedule.editorEvents[p.nextEvent];
        if (!over && (event.frame < 0 || event.frame > done)) {
            break;
        }
        if (watched && p.nextEvent == first) {
            before = mSession->presetBytes();
        }
        HsNoticeCatcher dialogs;
        const bool posted = mEditor->post(event.event, &p.eventError);
        std::vector<HsChooser> choosers;
        dialogs.finish(true, &choosers);
        for (const HsChooser& chooser : choosers) {
            mOut << chooserNote(chooser, event, mRate) << "\n";
        }
        if (!posted) {
            break;
        }
    }
    if (watched && p.nextEvent != first) {
        if (std::vector<unsigned char> after = mSession->presetBytes(); after != before) {
            beginState(done, done, std::move(before), std::move(after), p.states.back().bypassed);
        }
    }
}

// Pictures due by `done` frames (all of them once the render is over).
void HsRender::takeShots(std::int64_t done, bool over) {
    Play& p = *mPlay;
    for (; p.nextShot < mSchedule.editorShots.size() && p.shotError.empty(); ++p.nextShot) {
        const HsScheduledShot& shot = mSchedule.editorShots[p.nextShot];
        // A shot at the render's end shows the window as the last block left it.
        const bool due = shot.frame >= 0 && (shot.frame < done || done == mFrames);
        if (!over && !due) {
            break;
        }
        mEditor->wake();
        char when[48] = "after the render";
        if (shot.frame >= 0) {
            std::snprintf(when, sizeof when, "at %.3f s", static_cast<double>(shot.frame) / mRate);
        }
        const auto file = awaitOutput(p.pictures, "--editor", shot.path,
                                      "editor: " + shot.path + " (" + std::to_string(mEditor->pixelWidth()) + " x " +
                                          std::to_string(mEditor->pixelHeight()) + " pixels, " + when + ")");
        if (!mEditor->writePNG(*file, &p.shotError)) {
            p.shotError = outputFault(mOptions, "--editor", shot.path, p.shotError);
            break;
        }
    }
}

// After each block: the blocks, the sequence, the progress, the window.
void HsRender::afterBlock(std::int64_t done, std::int64_t total) {
    Play& p = *mPlay;
    // A block that the run's blocks hold follows them, and so does the render's last block
    // where the render's end cuts it short; any other, a last block longer than the run's
    // too, begins a run of blocks of its length.
    const std::int64_t length = done - p.blockFrom;
    const auto from = static_cast<double>(p.blockFrom);
    const bool cutShort = done == total && length < p.run.frames;
    if (std::fmod(from - p.run.from, p.run.frames) != 0.0 || (length != p.run.frames && !cutShort)) {
        p.run = {from, static_cast<int>(length)};
        p.blockRuns.push_back(p.run);
    }
    watchState(done);
    p.blockFrom = done;
    (*p.progress)(done, total);
    if (mWatch) {
        mWatch(*mSession, done);
    }
    if (mEditor) {
        mEditor->renderedUpTo(done);
        runEvents(done, false);
        takeShots(done, false);
    }
    keepStateBeforeProgram(done);
}

int HsRender::play() {
    mPlay = std::make_unique<Play>();
    Play& p = *mPlay;
    std::string error;

    p.run.frames = mOptions.blockSize;
    p.watching = static_cast<bool>(mSide.readSequence);
    if (p.watching) {
        p.bypassId = mSession->instance().BypassID();
        std::vector<unsigned char> start = mSession->presetBytes();
        p.states.push_back({0, start, bypassedNow(*mSession, p.bypassId), 0, start});
        for (const HsScheduledMidi& message : mSchedule.midi) {
            if (isProgramChange(message)) {
                p.programFrames.push_back(message.frame);
                p.programNumbers.push_back(message.data[1]);
            }
        }
    }
    if (mEditor) {
        runEvents(0, false);
    }
    keepStateBeforeProgram(0);
    // The render leaves the last value of an automated parameter in the state: the
    // patterns it picked are walked from the state the render starts in.
    if (mSide.readSequence && !mSchedule.automation.empty()) {
        mPicks.startState = mSession->presetBytes();
    }
    if (!mOptions.plotFile.empty()) {
        p.inputWave.emplace(mFrames);
        p.outputWave.emplace(mFrames);
    }
    const std::size_t block = static_cast<std::size_t>(mOptions.blockSize);
    std::vector<std::vector<float>> read(mInput.channels(), std::vector<float>(block, 0.0f));
    std::vector<float*> reading;
    for (auto& channel : read) {
        reading.push_back(channel.data());
    }
    // A mono file feeds every input of the effect.
    auto source = [&](float* const* channels, std::size_t count, std::int64_t position, std::int64_t n,
                      std::string* why) {
        if (!mInput.read(reading.data(), n, why)) {
            return false;
        }
        if (p.inputWave) {
            p.inputWave->add(reading.data(), reading.size(), position, n);
        }
        for (std::size_t c = 0; c < count; ++c) {
            std::copy_n(reading[std::min(c, reading.size() - 1)], n, channels[c]);
        }
        return true;
    };
    p.outputChannels = static_cast<std::size_t>(std::max(mSession->instance().OutputChannels(), 1));
    if (!p.writer.open(mOptions.output, mOptions.bits, mRate, p.outputChannels, mFrames, &error)) {
        return fail(mErr, error);
    }
    auto sink = [&](const float* const* channels, std::size_t count, std::int64_t position, std::int64_t n,
                    std::string* why) {
        for (std::size_t c = 0; c < count; ++c) {
            for (std::int64_t i = 0; i < n; ++i) {
                const float magnitude = std::fabs(channels[c][i]);
                p.peak = std::max(p.peak, magnitude);
                p.beyond += magnitude > 1.0f ? 1 : 0;
            }
        }
        if (p.outputWave) {
            p.outputWave->add(channels, count, position, n);
        }
        return p.writer.write(channels, n, why);
    };
    p.progress.emplace(mOut, !mOptions.quiet && static_cast<double>(mFrames) / mRate >= kProgressSeconds);
    auto blockDone = [this](std::int64_t done, std::int64_t total) { afterBlock(done, total); };
    if (!mSession->render(source, mFrames, mOptions.blockSize, mResolved.transport, mSchedule, sink, blockDone,
                          &error)) {
        return fail(mErr, error);
    }
    // The last state as the render left it, before the events at its end.
    if (p.watching) {
        p.states.back().bytes = mSession->presetBytes();
    }
    if (mEditor) {
        runEvents(mFrames, true);
        if (!p.eventError.empty()) {
            return fail(mErr, p.eventError);
        }
        takeShots(mFrames, true);
        if (!p.shotError.empty()) {
            return fail(mErr, p.shotError);
        }
    }
    return kExitOk;
}

// A new file for the output `option` names at `path`, to be filled now and put in place
// with the others at the end, when `line` names it.
std::shared_ptr<HsPendingFile> HsRender::awaitOutput(std::vector<HsWaitingOutput>& waiting, const char* option,
                                                     const std::string& path, std::string line) {
    auto file = std::make_shared<HsPendingFile>(path);
    waiting.push_back({option, file, std::move(line)});
    return file;
}

// Puts every output in place, or none, and names the ones put in place. A name that
// would take no file now puts none in place; a rename the system refuses after that
// check is rare, and the outputs already in place are named with its fault.
int HsRender::putInPlace(std::vector<HsWaitingOutput>& waiting) {
    std::vector<HsPendingFile*> files;
    for (const HsWaitingOutput& output : waiting) {
        files.push_back(output.file.get());
    }
    std::string error;
    const HsPlacing placing = putInPlaceTogether(files, &error);
    std::string placed;
    for (std::size_t i = 0; i < placing.placed; ++i) {
        placed += (placed.empty() ? "" : ", ") + waiting[i].file->path();
        if (!mOptions.quiet) {
            mOut << waiting[i].line << "\n";
        }
    }
    if (placing.failed < waiting.size()) {
        const HsWaitingOutput& output = waiting[placing.failed];
        return fail(mErr, outputFault(mOptions, output.option, output.file->path(), error) +
                              (placed.empty() ? std::string() : "; already put in place: " + placed));
    }
    return kExitOk;
}

int HsRender::outputs() {
    Play& p = *mPlay;
    const HsTransportSettings& transport = mResolved.transport;
    std::string error;
    // What the sequencer played, state by state, read back from each state as it stood when
    // the next took over, with the notes and automation that picked its patterns, and anew
    // within it where the automation changed what a lane does. A state whose sequence is the
    // one before it (an edit the sequence does not read) goes on with it.
    HsStateSpans& spans = mStates;
    // MIDI that waited behind a program load counts from where the load ended.
    const HsMidiHolds& held = mSession->midiHeldBehindLoads();
    mTiming = timingOf(mResolved, mRate, notesHeldIn(mSchedule, mFrames, held), std::move(p.blockRuns),
                       mKeptTempo.value_or(kStartTempo));
    mTiming.memoryCleared = std::move(p.memoryCleared);
    mTiming.bypassFadeFrames = mBypassFade;
    const HsPlotTiming& timing = mTiming;
    if (mSide.readSequence) {
        for (const HsScheduledMidi& message : mSchedule.midi) {
            if (!isProgramChange(message)) {
                const auto sent = static_cast<double>(message.frame);
                const double taken = midiTakenFrom(held, sent);
                mPicks.midi.push_back(
                    {taken, {message.data[0], message.data[1], message.data[2]}, taken != sent ? sent : -1.0});
            }
        }
        mPicks.automation = mSchedule.automation;
        mPicks.end = static_cast<double>(mFrames);
        for (std::size_t i = 1; i < p.states.size(); ++i) {
            mPicks.loads.push_back({static_cast<double>(p.states[i].from), p.states[i].tookEffect});
        }
        if (!mPicks.loads.empty() && mPicks.startState.empty()) {
            mPicks.startState = p.states.front().tookEffect;
        }
        // States begun only where the host's bypass changed go on with the render's first
        // state: its tables hold the Mixes they held from its start.
        bool asStarted = true;
        for (std::size_t i = 0; i < p.states.size(); ++i) {
            const Play::State& state = p.states[i];
            asStarted = asStarted && (i == 0 || state.bypassOnly);
            const HsStateAutomation automated{
                static_cast<double>(state.from), state.tookEffect, static_cast<double>(state.pointsFrom),
                static_cast<double>(i + 1 < p.states.size() ? p.states[i + 1].from : mFrames), timing.pluginRate(),
                asStarted ? std::vector<unsigned char>() : p.states.front().tookEffect};
            HsStateSpans played;
            std::string ignored;
            if (!mSide.readSequence(state.bytes, mPicks, automated, played, &ignored)) {
                spans.clear();
                break;
            }
            for (HsStateSpan& span : played) {
                span.bypassed = state.bypassed;
                if (spans.empty() || spans.back().sequence != span.sequence || spans.back().bypassed != span.bypassed) {
                    spans.push_back(std::move(span));
                    continue;
                }
                // The state goes on with the one before, under its own Swing.
                HsSwing& swing = spans.back().swing;
                for (const HsSwingPoint& point : span.swing) {
                    if (swing.empty() || swing.back().amount != point.amount) {
                        swing.push_back(point);
                    }
                }
            }
        }
    }
    if (!spans.empty()) {
        HsRenderFacts facts{!transport.playing, mSide.freeRunSwitch, mSide.freeRunSwitchLabel};
        facts.zonesWritten = !mOptions.zones.empty();
        if (mOptions.positions.loopStart && mOptions.positions.loopEnd) {
            facts.hostLoop = mOptions.positions.loopStart->text + ":" + mOptions.positions.loopEnd->text;
        }
        for (const std::string& line : sequenceNotes(spans, timing, static_cast<double>(mFrames), facts)) {
            mOut << line << "\n";
        }
    }
    // Every output is written to its new file first, and none is put in place unless all
    // are: a run that fails leaves every file it would have replaced as it was.
    if (!p.writer.complete(&error)) {
        return fail(mErr, error);
    }
    const std::string format = sampleFormatName(mOptions.output, mOptions.bits);
    std::ostringstream wrote;
    wrote << "wrote " << mOptions.output << " (" << mFrames << (mFrames == 1 ? " frame, " : " frames, ")
          << p.outputChannels << (p.outputChannels == 1 ? " channel, " : " channels, ") << hertzText(mRate) << " Hz, "
          << format << (p.writer.longForm() ? ", RF64" : "") << "); peak " << dbfs(p.peak) << ", "
          << (format == kFloatFormat ? std::to_string(p.beyond) + " samples beyond full scale"
                                     : std::to_string(p.writer.clipped()) + " samples clipped");
    std::vector<HsWaitingOutput> waiting = std::move(mEarlier);
    waiting.push_back({"OUTPUT", p.writer.file(), wrote.str()});
    std::move(p.pictures.begin(), p.pictures.end(), std::back_inserter(waiting));
    if (p.inputWave && p.outputWave) {
        const auto plot = awaitOutput(waiting, "--plot", mOptions.plotFile, "plot: " + mOptions.plotFile);
        if (!drawPlot(*plot, *p.inputWave, *p.outputWave, spans, timing, &error)) {
            return fail(mErr, outputFault(mOptions, "--plot", mOptions.plotFile, error));
        }
    }
    if (!mOptions.saveStateFile.empty()) {
        const auto state =
            awaitOutput(waiting, "--save-state", mOptions.saveStateFile, "state: " + mOptions.saveStateFile);
        if (!mSession->saveState(*state, &error)) {
            return fail(mErr, outputFault(mOptions, "--save-state", mOptions.saveStateFile, error));
        }
    }
    if (const int placed = putInPlace(waiting); placed != kExitOk) {
        return placed;
    }
    // The warning tells the count the line above tells: a float file keeps every sample and
    // names those beyond full scale; an integer file names those it could not hold, whose
    // nearest step lies past its largest (as 0 dBFS itself does), each held at full scale.
    if (format == kFloatFormat && p.beyond > 0) {
        mErr << "hostsim: warning: " << p.beyond << " samples lie beyond full scale (peak " << dbfs(p.peak)
             << "); the float file keeps them, a fixed-point copy would clip\n";
    } else if (format != kFloatFormat && p.writer.clipped() > 0) {
        mErr << "hostsim: warning: " << p.writer.clipped() << " samples clipped (peak " << dbfs(p.peak)
             << "): their nearest " << format << " steps lie past full scale, and the file holds its full scale "
             << "in their place\n";
    }
    return kExitOk;
}

} // namespace hostsim
