#include "HsRandomRun.h"

#include "AAX_CACFEffectParameters.h"
#include "HsAudioFile.h"
#include "HsEditorView.h"
#include "HsFiles.h"
#include "HsOptions.h"
#include "HsPlayCursor.h"
#include "HsPluginSide.h"
#include "HsRender.h"
#include "HsRun.h"
#include "HsRunSound.h"
#include "HsSchedule.h"
#include "HsSequencePlayed.h"
#include "KxAAXWrapperParameters.h"
#include "KxLaneTable.h"
#include "KxBeatStretcher.h"
#include "KxBufferEffect.h"
#include "KxLevelDelay.h"
#include "KxLooperX.h"
#include "KxLooperX2.h"
#include "KxRelaxed.h"
#include "KxReverserX.h"
#include "KxScratchLooper.h"
#include "KxSequencerClock.h"
#include "KxUniClient.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <set>
#include <sstream>

namespace hstest {

using namespace hostsim;

namespace {

// The plug-in object behind the bundle's instance.
KxUniClient* objectOf(HsSession& session) {
    auto* handle = dynamic_cast<AAX_CACFEffectParameters*>(&session.instance().Effect());
    auto* wrapper = handle != nullptr ? dynamic_cast<KxAAXWrapperParameters*>(handle->Effect()) : nullptr;
    return wrapper != nullptr ? wrapper->pluginObject() : nullptr;
}

// What the plug-in stands at after a block.
struct PluginAt {
    std::int64_t from = 0, to = 0;
    float position = 0.0f;
    int shown = 0; // the window's play cursor; -1 without the window
    std::array<float, KxLaneTable::kLaneCount> zones{};
    std::array<unsigned long, KxLaneTable::kLaneCount> patterns{};
};

// What the probed lane's effect waits now before its output first differs from its input
// (frames): the Delay's echo, and the X-Loop's and the Loop's loop, which they play as they
// record it until their first repetition.
double effectWaitNow(const KxUniClient& object, KxLane lane) {
    switch (lane) {
    case KxLane::Delay:
        if (object.delay) {
            const KxLevelDelay& echo = *object.delay;
            return std::max({echo.leftTap.smoothed, echo.rightTap.smoothed, echo.leftTap.target.load(),
                             echo.rightTap.target.load()});
        }
        return 0.0;
    case KxLane::XLoop: return object.xloop ? object.xloop->loopLength : 0.0;
    case KxLane::Loop: return object.loop ? object.loop->loopLength.load() : 0.0;
    default: return 0.0;
    }
}

// True where a lane other than the probed one replays what it captured with its input held
// out (its dry gain at 0, below the change the check looks for): a lane after the probed one
// then plays what it captured before the probed lane came in (the Scratch the ring it froze
// at its gate, the Reverse the segment before), and one before it hands the probed lane a
// capture that can be silence (a ring a program load cleared), which no lane changes.
bool inputHeldOut(const KxUniClient& object, KxLane probed) {
    const auto holdsOut = [&](KxLane lane, const KxBufferEffect* effect, bool playing) {
        return lane != probed && effect != nullptr && object.laneEngines[static_cast<std::size_t>(lane)] == effect &&
               (playing || effect->fadingOut()) && effect->wet.gains.dry <= kChangedForPeak;
    };
    // The X-Loop plays wherever its wet level is up; the others from their gate on.
    return holdsOut(KxLane::XLoop, object.xloop.get(), object.xloop && !object.xloop->wet.silent()) ||
           holdsOut(KxLane::Loop, object.loop.get(), object.loop && object.loop->playing) ||
           holdsOut(KxLane::Scratch, object.scratch.get(), object.scratch && object.scratch->playing) ||
           holdsOut(KxLane::Reverse, object.reverser.get(), object.reverser && object.reverser->playing) ||
           holdsOut(KxLane::Stretch, object.stretcher.get(), object.stretcher && object.stretcher->gateOpen);
}

struct WindowPicture {
    const HsEditorView& view;
    std::uint32_t at(int x, int y) const { return view.pixelAt(x, y); }
};

// The files of one render of a run: its input is shared, its start and output its own.
struct RunFiles {
    std::string input, output, start;
};

bool writeBank(const HsRandomRun& run, const HsPluginSide& side, std::string& why) {
    if (run.bank.empty()) {
        return true;
    }
    std::vector<std::vector<unsigned char>> presets;
    for (const HsRandomProgram& program : run.bank) {
        presets.push_back(makePreset(program.plan, &why));
        if (presets.back().empty()) {
            return false;
        }
    }
    // The plug-in's first start, that of the objects that made them, names the bank's folder.
    const std::filesystem::path bank = side.programBank();
    if (bank.empty()) {
        why = "the plug-in names no program bank";
        return false;
    }
    std::error_code ignored;
    std::filesystem::remove_all(bank, ignored);
    std::filesystem::create_directories(bank);
    for (std::size_t i = 0; i < presets.size(); ++i) {
        const std::string name = std::string(1, static_cast<char>('A' + i)) + ".kxe";
        if (!writeFileBytes((bank / name).string(), presets[i], &why)) {
            return false;
        }
    }
    return true;
}

// hostsim's side of the plug-in for a render whose output alone is looked at: it reads no
// sequence back for its notes, which would build a plug-in object of its own for every
// state of the run, the most of what a short render costs.
HsPluginSide renderingOnly() {
    HsPluginSide side = pluginSide();
    side.readSequence = nullptr;
    return side;
}

// The run's start: its preset, or the host state a short render of it saves.
bool writeStart(const HsRandomRun& run, const std::string& bundle, const RunFiles& files, std::string& why) {
    if (!run.start) {
        return true;
    }
    const std::vector<unsigned char> preset = makePreset(run.start->plan, &why);
    const std::string presetFile = run.startAsState ? files.start + ".kxe" : files.start;
    if (preset.empty() || !writeFileBytes(presetFile, preset, &why)) {
        return false;
    }
    if (!run.startAsState) {
        return true;
    }
    std::ostringstream out, err;
    const int code = hostsim::run({"--plugin", bundle, "--quiet", "--rate", std::to_string(std::lround(run.rate)),
                                   "--preset", presetFile, "--save-state", files.start, files.input,
                                   files.start + ".wav"},
                                  "", renderingOnly(), out, err);
    why = err.str();
    return code == kExitOk;
}

// A 440 Hz sine under white noise, so that every lane changes what it takes in.
HsAudio sineAndNoise(const HsRandomRun& run) {
    HsAudio audio;
    audio.sampleRate = run.rate;
    std::vector<float> signal(static_cast<std::size_t>(run.frames));
    std::uint32_t noise = 22222u;
    for (std::size_t i = 0; i < signal.size(); ++i) {
        const double phase = 2.0 * std::numbers::pi * 440.0 * static_cast<double>(i) / run.rate;
        noise = noise * 1664525u + 1013904223u;
        const float white = static_cast<float>(noise >> 8) / 16777216.0f - 0.5f;
        signal[i] = 0.35f * static_cast<float>(std::sin(phase)) + 0.3f * white;
    }
    audio.channels = {signal, signal};
    return audio;
}

std::vector<std::string> arguments(const HsRandomRun& run, const std::string& bundle, const RunFiles& files) {
    std::vector<std::string> args = {"--plugin", bundle, "--quiet"};
    args.insert(args.end(), run.options.begin(), run.options.end());
    if (run.start) {
        args.insert(args.end(), {run.startAsState ? "--state" : "--preset", files.start});
    }
    args.insert(args.end(), {files.input, files.output});
    return args;
}

// The first block end at which the plug-in parts from the timeline: the step under the
// window's play cursor, and each lane's pattern and whether it read a zone at its last tick.
// Whether a zone read is heard, the sound tells.
std::string stateDisagreement(const std::vector<PluginAt>& ends, const HsSequencePlayed& played) {
    for (std::size_t k = 0; k < ends.size(); ++k) {
        const PluginAt& at = ends[k];
        const double last = static_cast<double>(at.to - 1);
        const HsSequencePlayed::Part& part = played.parts()[played.partAt(last)];
        const float position = part.timeline.stepPositionAt(last);
        std::ostringstream why;
        why.precision(9);
        const int cursor = cursorStepAt(position);
        if (at.position != position) {
            why << "the timeline puts the plug-in at step position " << position << " (cursor on step " << cursor
                << "), the plug-in stands at " << at.position << " (cursor on step " << cursorStepAt(at.position)
                << ")";
        } else if (at.shown >= 0 && at.shown != cursor) {
            why << "the timeline gives the cursor step " << cursor << ", the plug-in's window shows " << at.shown;
        }
        // The lanes read at the last tick: the step under the position, in the pattern then.
        const double tick = HsSequenceTimeline::tickAtOrBefore(last);
        const int step = std::clamp(static_cast<int>(position), 0, kSequenceStepCount - 1);
        const int pattern = played.patternAt(tick);
        // The lanes keep what they read at that tick, under the state that played then,
        // through a block without a tick in which another takes over.
        const HsSequencePlayed::Part& read = played.parts()[played.partAt(tick)];
        const HsSequence& sequence = read.span.sequence;
        for (std::size_t i = 0; i < KxLaneTable::kLaneCount && why.str().empty(); ++i) {
            const std::string name = laneName(static_cast<KxLane>(i));
            const auto lane = std::find_if(sequence.lanes.begin(), sequence.lanes.end(),
                                           [&](const HsSequence::Lane& l) { return l.name == name; });
            if (at.patterns[i] != static_cast<unsigned long>(pattern)) {
                why << name << " reads pattern " << at.patterns[i] + 1 << ", the timeline says " << pattern + 1;
                break;
            }
            const bool zone = lane != sequence.lanes.end() &&
                              lane->zones[static_cast<std::size_t>(pattern)][static_cast<std::size_t>(step)];
            if ((at.zones[i] != 0.0f) != zone) {
                why << name << " read zone " << at.zones[i] << " at step " << step + 1 << ", the timeline says "
                    << (zone ? "a zone" : "none");
                break;
            }
        }
        if (!why.str().empty()) {
            std::ostringstream text;
            text << "block " << k << " of " << ends.size() << " (frames " << at.from << " to " << at.to
                 << "): " << why.str();
            return text.str();
        }
    }
    return {};
}

// A pattern (from 0) that neither the plot nor the plug-in saw play; -1 when every one played.
int patternNeverPlayed(const HsSequencePlayed& played, const std::vector<PluginAt>& ends) {
    std::set<unsigned long> seen;
    for (const HsSequencePlayed::Part& part : played.parts()) {
        for (const HsSequence::PatternStart& start : part.span.sequence.patterns) {
            seen.insert(static_cast<unsigned long>(start.pattern));
        }
    }
    for (const PluginAt& at : ends) {
        seen.insert(at.patterns.begin(), at.patterns.end());
    }
    for (int pattern = kSequencePatternCount - 1; pattern >= 0; --pattern) {
        if (seen.count(static_cast<unsigned long>(pattern)) == 0) {
            return pattern;
        }
    }
    return -1;
}

// For every frame, the largest difference of the two files over their channels, and the
// largest sample of either in `peak`; empty, with the reason, where one cannot be read.
std::vector<float> differenceOf(const std::string& one, const std::string& other, float& peak, std::string& why) {
    HsAudio a, b;
    if (!readAudioFile(one, a, &why) || !readAudioFile(other, b, &why)) {
        return {};
    }
    if (a.frames() != b.frames() || a.channels.size() != b.channels.size()) {
        why = "the two renders differ in length or channels";
        return {};
    }
    std::vector<float> difference(a.frames(), 0.0f);
    for (std::size_t c = 0; c < a.channels.size(); ++c) {
        for (std::size_t i = 0; i < difference.size(); ++i) {
            difference[i] = std::max(difference[i], std::fabs(a.channels[c][i] - b.channels[c][i]));
            peak = std::max({peak, std::fabs(a.channels[c][i]), std::fabs(b.channels[c][i])});
        }
    }
    return difference;
}

} // namespace

HsRunCheck checkRun(const HsRandomRun& run, const std::string& bundle, const std::string& folder, bool window,
                    bool heard) {
    HsRunCheck check;
    // The plug-in shows one window at a time: where the run edits in hostsim's, the check
    // opens none of its own.
    window = window && std::none_of(run.options.begin(), run.options.end(), [](const std::string& option) {
                 return option == "--click" || option == "--drag";
             });
    const HsPluginSide side = pluginSide();
    const std::filesystem::path in(folder);
    const RunFiles files{(in / "in.wav").string(), (in / "out.wav").string(),
                         (in / (run.startAsState ? "start.axhs" : "start.kxe")).string()};
    std::string error;
    if (!writeAudioFile(files.input, sineAndNoise(run), &error) || !writeBank(run, side, error) ||
        !writeStart(run, bundle, files, error)) {
        check.disagreement = "the run's files were not written: " + error;
        return check;
    }
    const HsParseResult parsed = parseArguments(arguments(run, bundle, files));
    if (!parsed.ok()) {
        check.disagreement = "hostsim refuses the command line: " + parsed.error;
        return check;
    }

    // hostsim's own render, the plug-in's state taken after every block; then the states and
    // the timing its plot and notes read.
    std::ostringstream out, err;
    HsRender told(parsed.options, side, out, err);
    std::vector<PluginAt> ends;
    std::int64_t from = 0;
    KxUniClient* object = nullptr;
    std::unique_ptr<HsEditorView> view;
    std::string watchError;
    double longestWait = 0.0;
    std::vector<HsFrameSpan> heldOut;
    told.watchBlocks([&](HsSession& session, std::int64_t done) {
        if (object == nullptr) {
            object = objectOf(session);
            if (object == nullptr) {
                watchError = "the bundle's instance shows no plug-in object";
                return;
            }
        }
        PluginAt& at = ends.emplace_back();
        at.from = from;
        at.to = done;
        from = done;
        at.shown = -1;
        if (window) {
            // Opened after the first block, as a user opens it while the host plays.
            if (!view) {
                view = HsEditorView::open(session.instance(), run.rate, 1.0, &watchError);
            }
            if (view) {
                view->wake();
                at.shown = playCursorStep(WindowPicture{*view});
            }
        }
        at.position = kxr::get(object->stepPosition);
        longestWait = std::max(longestWait, effectWaitNow(*object, run.probed));
        if (inputHeldOut(*object, run.probed)) {
            if (!heldOut.empty() && heldOut.back().to == static_cast<double>(at.from)) {
                heldOut.back().to = static_cast<double>(at.to);
            } else {
                heldOut.push_back({static_cast<double>(at.from), static_cast<double>(at.to)});
            }
        }
        for (std::size_t i = 0; i < KxLaneTable::kLaneCount; ++i) {
            at.zones[i] = object->laneZoneNow[i];
            at.patterns[i] = object->laneZonePattern[i];
        }
    });
    if (told.run() != kExitOk || !watchError.empty()) {
        check.disagreement = "hostsim's render failed: " + err.str() + watchError;
        return check;
    }
    const auto frames = static_cast<double>(run.frames);
    if (told.statesPlayed().empty()) {
        check.disagreement = "hostsim tells no sequence";
        return check;
    }
    const HsSequencePlayed played(told.statesPlayed(), told.timingPlayed(), frames);
    check.blocks = ends.size();
    check.disagreement = stateDisagreement(ends, played);
    if (!check.disagreement.empty() || !heard) {
        return check;
    }

    // The same run with the probed lane's zones where they never play.
    const int elsewhere = patternNeverPlayed(played, ends);
    if (elsewhere < 0) {
        return check;
    }
    const HsRandomRun moved = withZonesMoved(run, run.probed, elsewhere);
    const RunFiles movedFiles{files.input, (in / "moved.wav").string(),
                              (in / (run.startAsState ? "moved.axhs" : "moved.kxe")).string()};
    if (!writeBank(moved, side, error) || !writeStart(moved, bundle, movedFiles, error)) {
        check.disagreement = "the moved run's files were not written: " + error;
        return check;
    }
    std::ostringstream movedOut, movedErr;
    if (hostsim::run(arguments(moved, bundle, movedFiles), "", renderingOnly(), movedOut, movedErr) != kExitOk) {
        check.disagreement = "hostsim's render with the zones moved failed: " + movedErr.str();
        return check;
    }
    float peak = 0.0f;
    const std::vector<float> difference = differenceOf(files.output, movedFiles.output, peak, error);
    if (difference.empty()) {
        check.disagreement = "the renders were not compared: " + error;
        return check;
    }
    const std::string lane = laneName(run.probed);
    const auto litRow = [&](const std::string& name) {
        const auto row = std::find(played.lanes().begin(), played.lanes().end(), name) - played.lanes().begin();
        return static_cast<std::size_t>(row) < played.lanes().size()
                   ? played.lit(static_cast<std::size_t>(row), 0.0, frames)
                   : std::vector<HsSequencePlayed::LitStretch>{};
    };
    // A lane after the probed one in the audio path that keeps what it takes in (all but the
    // Crush and the Filter) and is heard somewhere carries what the probed lane changed on.
    const HsLaneTimes times{told.timingPlayed().pluginRate(),
                            kxr::get(object->lanes[static_cast<std::size_t>(run.probed)].releaseMs), longestWait};
    HsLaneSound sound = laneSound(run.probed, times);
    for (std::size_t later = static_cast<std::size_t>(run.probed) + 1; later < KxLaneTable::kLaneCount; ++later) {
        const auto next = static_cast<KxLane>(later);
        const std::vector<HsSequencePlayed::LitStretch> stretches = litRow(laneName(next));
        sound.rings = sound.rings || (next != KxLane::Crush && next != KxLane::Filter &&
                                      std::any_of(stretches.begin(), stretches.end(),
                                                  [](const HsSequencePlayed::LitStretch& s) { return s.running; }));
    }
    if (const std::string why =
            soundDisagreement(difference, peak, litRow(lane), sound, run.rate, told.timingPlayed().memoryCleared,
                              heldOut);
        !why.empty()) {
        check.disagreement = lane + "'s zones moved to pattern " + std::to_string(elsewhere + 1) + ": " + why +
                             "\nhostsim's notes on the run:\n" + out.str();
    }
    return check;
}

} // namespace hstest
