// The timeline that hostsim's plot and notes read, against the plug-in itself: a render
// through the bundle, whose window (woken after every block, as a host wakes it) shows
// the step the plug-in holds under its play cursor, and at the end of every block the
// timeline that hostsim builds for the same command line must give that step. Over a
// table of host tempos (below the 45 BPM the plug-in takes, the tempos it takes, and from
// the 500 BPM it does not take on), block sizes (a tick of 64 frames, the default 512, 4096
// and 1000, which is no multiple of a tick), a sequence that follows the transport and one
// that runs free under MIDI notes, host loops, starts, meters, a stopped transport, the loop
// bar, step rates, a state restored with the tempo it was saved at, and swing (which the
// window's cursor shows as the plug-in's lanes read it, each odd step late), constant and
// automated, at the edges of the sample rates the plug-in takes and just beyond them, and
// program changes, of a free-running sequence too, under a note held across the change to
// another step rate or loop bar. Each row is a test of its own, so that they run side by side.
#ifdef KX_ZELVATREM_BUNDLE

#include "HsAudioFile.h"
#include "HsEditorView.h"
#include "HsFiles.h"
#include "HsOptions.h"
#include "HsPluginSide.h"
#include "HsPresetMaker.h"
#include "HsRender.h"
#include "HsRun.h"
#include "HsSchedule.h"
#include "HsSequencePlayed.h"
#include "HsWindowTestSupport.h"
#include "KxRegistry.h"
#include "KxSignals.h"
#include "KxTestHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using namespace hostsim;

namespace {

const std::string kBundle = KX_ZELVATREM_BUNDLE;
constexpr double kRate = 44100.0;
constexpr int kSwingId = 116;
constexpr int kRstMidiId = 417;
constexpr int kStepRateId = 501;

// The program a row's --program loads, the first of the bank: its step rate (0: the 4 a beat
// of the plain start), its loop bar (steps from 0) and its Swing; following the transport, or
// running free under MIDI RESTART, where the row holds one note from 50 ms on, across the
// change.
struct ProgramPlan {
    int loopLo = 1;
    int loopHi = 6;
    float swing = 0.8f;
    double stepsPerBeat = 0.0;
    bool freeRunning = false;
};

// A row of the table: the host's tempo and block size, whether the sequence runs free under
// MIDI notes (the plug-in's own start, 8 steps a beat) or follows the transport (the same
// with MIDI RESTART off), the rest of the command line, and the tempo of a state the render
// starts from (0: none), saved by the plug-in with its own sequence at that host tempo.
struct TimelineCase {
    double tempo;
    int block;
    bool freeRunning;
    std::vector<std::string> more = {};
    double stateTempo = 0.0;
    std::string what = "";
    // A Swing the render starts from in a preset (0: none), which may lie beyond the 0 to 1
    // a host gives; and the render's length in seconds (0: one, or two dozen blocks).
    float storedSwing = 0.0f;
    double seconds = 0.0;
    // The program the row's --program loads (none: the row loads none).
    std::optional<ProgramPlan> program = std::nullopt;
};

std::string numberText(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.12g", value);
    return text;
}

// The test's name: letters, digits and underscores.
std::string caseName(const TimelineCase& c) {
    std::string name = (c.freeRunning ? "Free" : "Following") + numberText(c.tempo) + "Bpm" +
                       std::to_string(c.block) + "Frames" + c.what;
    std::replace(name.begin(), name.end(), '.', '_');
    return name;
}

// ctest lists each row by its name.
void PrintTo(const TimelineCase& c, std::ostream* os) { *os << caseName(c); }

std::vector<TimelineCase> timelineTable() {
    std::vector<TimelineCase> table;
    for (const bool free : {false, true})
        for (const double tempo : {1.0, 44.0, 45.0, 45.5, 120.0, 499.0, 500.0, 999.0})
            for (const int block : {64, 512, 4096, 1000}) table.push_back({tempo, block, free});
    const std::vector<TimelineCase> more = {
        // Host loops: returns the plug-in meets at the loop's end, or jumps to.
        {120.0, 512, false, {"--loop", "0:1.5"}, 0.0, "Loop0To1_5"},
        {999.0, 512, false, {"--loop", "0:1.5"}, 0.0, "Loop0To1_5"},
        {999.0, 4096, false, {"--loop", "0:1.5"}, 0.0, "Loop0To1_5"},
        {45.5, 1000, false, {"--loop", "0.25:0.5"}, 0.0, "Loop0_25To0_5"},
        {1.0, 4096, false, {"--loop", "0:0.01"}, 0.0, "Loop0To0_01"},
        {499.0, 64, false, {"--loop", "1:2"}, 0.0, "Loop1To2"},
        {120.0, 512, true, {"--loop", "0:1"}, 0.0, "Loop0To1"},
        // Starts: far from the plug-in's 0 (a jump), within half a beat of it (none), past
        // the loop's end.
        {120.0, 1000, false, {"--start", "3.3"}, 0.0, "Start3_3"},
        {999.0, 4096, false, {"--start", "7.9"}, 0.0, "Start7_9"},
        {1.0, 512, false, {"--start", "0.3"}, 0.0, "Start0_3"},
        {500.0, 1000, false, {"--start", "0.2"}, 0.0, "Start0_2"},
        {44.0, 4096, false, {"--start", "9", "--loop", "0:4"}, 0.0, "Start9Loop0To4"},
        // Meters, which the sequence does not count.
        {120.0, 512, false, {"--meter", "7/8"}, 0.0, "Meter7_8"},
        {999.0, 1000, false, {"--meter", "5/4"}, 0.0, "Meter5_4"},
        // A stopped transport: the sequence that follows it stands; one that runs free does not.
        {120.0, 512, false, {"--stopped"}, 0.0, "Stopped"},
        {999.0, 1000, true, {"--stopped"}, 0.0, "Stopped"},
        // A state restored with the tempo it was saved at, which the plug-in holds through the
        // first block and keeps at a tempo it does not take.
        {120.0, 4096, false, {}, 90.0, "StateAt90"},
        {999.0, 512, false, {}, 90.0, "StateAt90"},
        {1.0, 1000, false, {}, 90.0, "StateAt90"},
        {500.0, 64, false, {}, 90.0, "StateAt90"},
        {999.0, 512, true, {}, 90.0, "StateAt90"},
        {120.0, 4096, true, {}, 90.0, "StateAt90"},
        // The loop bar and the step rates the plug-in counts at.
        {999.0, 1000, false, {"--loop-bar", "5-12"}, 0.0, "LoopBar5To12"},
        {120.0, 512, false, {"--steps-per-beat", "4/3"}, 0.0, "FourThirdsStepsABeat"},
        {45.5, 512, true, {"--steps-per-beat", "3", "--loop-bar", "3-7"}, 0.0, "ThreeStepsABeatLoopBar3To7"},
        {499.0, 4096, false, {"--steps-per-beat", "1"}, 0.0, "OneStepABeat"},
        // Steps of 40 ticks each (2560 frames at 8 a beat): every step's time falls on a tick,
        // where the position the plug-in reads lies a hair short of it or on it, as its
        // additions round.
        {129.19921875, 512, false, {}, 0.0, "StepsOnTicks"},
        {129.19921875, 1000, false, {}, 0.0, "StepsOnTicks"},
        {129.19921875, 4096, false, {}, 0.0, "StepsOnTicks"},
        // A beat of 675 ticks: the second step's tick reads the host's position cut to its
        // whole ticks, a hair short of the beat, and the step begins at the next tick.
        {61.25, 64, false, {"--steps-per-beat", "1"}, 0.0, "OneStepABeat"},
        // 8 kHz, a rate the plug-in does not take: it counts on at the 44.1 kHz it starts at.
        {120.0, 512, false, {"--rate", "8000", "--steps-per-beat", "1"}, 0.0, "At8000Hz"},
        {120.0, 512, true, {"--rate", "8000"}, 0.0, "At8000Hz"},
        // Blocks cut short by automation points, one alone and a ramp's every 32 frames.
        {999.0, 4096, false, {"--auto", "masterlevel@0.3s=0.5..0.5s=0.9"}, 0.0, "Ramp"},
        {999.0, 1000, false, {"--auto", "masterlevel@0.31s=0.5"}, 0.0, "Point"},
        {45.5, 4096, true, {"--auto", "masterlevel@0.04s=0.5..0.1s=0.9"}, 0.0, "Ramp"},
        // A start just past the loop's end, which the plug-in takes as the host's wrap.
        {120.0, 512, false, {"--start", "3.1", "--loop", "0:3"}, 0.0, "Start3_1Loop0To3"},
        // The host half a beat further on than the plug-in in each block: the plug-in's sums
        // round to a jump in some blocks and not in others.
        {720.0, 2205, false, {}, 0.0, "HalfABeat"},
        {512.0, 3375, false, {}, 0.0, "HalfABeat"},
    };
    table.insert(table.end(), more.begin(), more.end());
    // Swing: every odd step starts late by its share of a step's samples at the tempo the
    // plug-in holds, 21.5 ticks at Swing 1 and 120 BPM (8 steps a beat), read back from the
    // ring of steps its clock wrote; at 999 BPM it keeps 120 BPM, and its jumps to the host's
    // position show through the ring.
    for (const bool free : {false, true})
        for (const char* swing : {"0.3", "1"})
            for (const double tempo : {120.0, 999.0})
                for (const int block : {64, 512, 4096})
                    table.push_back({tempo, block, free, {"--param", std::string("Swing=") + swing}, 0.0,
                                     swing[0] == '1' ? "Swing1" : "Swing0_3"});
    const std::vector<TimelineCase> swung = {
        // Automation: a ramp (a point every 32 frames, each beginning a block) and a jump.
        {120.0, 512, false, {"--auto", "Swing@0.2s=0..0.6s=1"}, 0.0, "SwingRamp"},
        {45.5, 4096, true, {"--auto", "Swing@0.1s=0.2..0.7s=1"}, 0.0, "SwingRamp"},
        {120.0, 1000, false, {"--param", "Swing=0.3", "--auto", "Swing@0.5s=1"}, 0.0, "SwingJump"},
        {999.0, 64, true, {"--auto", "Swing@0.45s=1"}, 0.0, "SwingJump"},
        // A loop bar from an odd step, whose wrap the ring reads between its two ends, a
        // host loop, a start on an odd step, one step a beat and a state saved at 90 BPM.
        {120.0, 512, false, {"--param", "Swing=1", "--loop-bar", "2-4"}, 0.0, "Swing1LoopBar2To4"},
        {120.0, 64, true, {"--param", "Swing=0.7", "--loop-bar", "4-9"}, 0.0, "Swing0_7LoopBar4To9"},
        {120.0, 512, false, {"--param", "Swing=1", "--loop", "0:1.3"}, 0.0, "Swing1Loop0To1_3"},
        {120.0, 64, false, {"--param", "Swing=1", "--start", "0.125"}, 0.0, "Swing1Start0_125"},
        {45.5, 1000, false, {"--param", "Swing=1", "--steps-per-beat", "1"}, 0.0, "Swing1OneStepABeat"},
        {999.0, 512, false, {"--param", "Swing=0.6"}, 90.0, "Swing0_6StateAt90"},
        // The edges of the rates the plug-in takes, and just beyond them, where it counts at
        // 44.1 kHz.
        {120.0, 512, false, {"--param", "Swing=1", "--rate", "11050"}, 0.0, "Swing1At11050Hz"},
        {120.0, 512, false, {"--param", "Swing=1", "--rate", "11049"}, 0.0, "Swing1At11049Hz"},
        {120.0, 512, false, {"--param", "Swing=1", "--rate", "196000"}, 0.0, "Swing1At196000Hz"},
        {120.0, 512, false, {"--param", "Swing=1", "--rate", "196001"}, 0.0, "Swing1At196001Hz"},
        {120.0, 4096, true, {"--param", "Swing=1", "--rate", "196000"}, 0.0, "Swing1At196000Hz"},
        {120.0, 64, true, {"--param", "Swing=1", "--rate", "11049"}, 0.0, "Swing1At11049Hz"},
        // A Swing stored far beyond 1 reaches as far back as the ring holds, a second of
        // ticks (64 seconds): past that its odd steps read the steps of then, before it the
        // zeros the ring starts with.
        {120.0, 4096, false, {"--rate", "11050"}, 0.0, "SwingBeyondTheRingAt11050Hz", 1.0e6f, 66.0},
        // Another state under another Swing, from a program change to steps 2 to 7 under Swing
        // 0.8, whose first odd steps the plug-in reads back from the steps the state before wrote.
        {120.0, 64, false, {"--param", "Swing=1", "--program", "0.5s,0"}, 0.0, "SwingProgram", 0.0f, 0.0,
         ProgramPlan{}},
        {999.0, 64, false, {"--param", "Swing=0.5", "--program", "0.37s,0"}, 0.0, "SwingProgram", 0.0f, 0.0,
         ProgramPlan{}},
    };
    table.insert(table.end(), swung.begin(), swung.end());
    // Free-running under a note held across a program change at 0.6 s: the plug-in keeps the
    // phase it reached (8.8 steps at 8 a beat) and goes on at the program's step rate, back at
    // its loop bar's first step only where that phase lies at or past the program's loop bar.
    // From the plug-in's start (8 steps a beat over all 32) down to 3 a beat, and from 3 up to
    // 8; to a shorter loop bar (steps 3-7, which it wraps in) and from steps 1-8 to a longer
    // one (steps 1-32); without Swing, and under a Swing in the state and another in the
    // program. Also from a sequence that follows the transport at 3 steps a beat: the phase
    // moves on under the note all the same, at that rate.
    struct FreeChange {
        const char* what;
        std::vector<std::string> start;
        ProgramPlan program;
    };
    const FreeChange changes[] = {
        {"ProgramDownTo3StepsABeat", {}, {0, 31, 0.0f, 3.0, true}},
        {"ProgramUpTo8StepsABeat", {"--steps-per-beat", "3"}, {0, 31, 0.0f, 8.0, true}},
        {"ProgramToLoopBar3To7", {}, {2, 6, 0.0f, 8.0, true}},
        {"ProgramFromLoopBar1To8To1To32", {"--loop-bar", "1-8"}, {0, 31, 0.0f, 8.0, true}},
    };
    for (const FreeChange& change : changes)
        for (const bool swung : {false, true})
            for (const int block : {64, 4096}) {
                TimelineCase row{120.0, block, true, change.start, 0.0, change.what, 0.0f, 1.5, change.program};
                row.more.insert(row.more.end(), {"--program", "0.6s,0"});
                if (swung) {
                    row.more.insert(row.more.end(), {"--param", "Swing=0.6"});
                    row.program->swing = 0.8f;
                    row.what = change.what + std::string("Swing");
                }
                table.push_back(row);
            }
    for (const int block : {64, 4096})
        table.push_back({120.0, block, false, {"--steps-per-beat", "3", "--program", "0.6s,0"}, 0.0,
                         "FollowingToProgramFree", 0.0f, 1.5, ProgramPlan{0, 31, 0.0f, 8.0, true}});
    return table;
}

// The render's rate: --rate's, else the input's.
double rateOf(const TimelineCase& c) {
    const auto given = std::find(c.more.begin(), c.more.end(), "--rate");
    return given != c.more.end() && given + 1 != c.more.end() ? std::stod(*(given + 1)) : kRate;
}

// The window's pixels, read as a picture.
struct WindowPicture {
    const HsEditorView& view;
    std::uint32_t at(int x, int y) const { return view.pixelAt(x, y); }
};

class HsTimelineStepTest : public kxtest::TempHomeTest, public ::testing::WithParamInterface<TimelineCase> {
protected:
    // The command line of the row, without input and output.
    std::vector<std::string> commandLine(const TimelineCase& c) {
        std::vector<std::string> args = {"--plugin", kBundle, "--quiet", "--block", std::to_string(c.block)};
        // Free-running (the plug-in's start): a note from 50 ms for 0.6 s, and one from 0.8 s on;
        // before a change to a free-running program, one note held from 50 ms on.
        const bool heldAcross = c.program && c.program->freeRunning;
        std::vector<std::string> mode =
            c.freeRunning ? std::vector<std::string>{"--note", "0.05,60,100,0.6", "--note", "0.8,60"}
                          : std::vector<std::string>{"--param", "rstMidi=0"};
        if (heldAcross) {
            mode.erase(c.freeRunning ? mode.begin() : mode.end(), mode.end());
            mode.insert(mode.end(), {"--note", "0.05,60"});
        }
        if (c.stateTempo > 0.0) {
            const std::string state = homeFile("saved.axhs");
            std::vector<std::string> save = {"--plugin", kBundle, "--quiet", "--tempo", numberText(c.stateTempo),
                                             "--save-state", state};
            if (!c.freeRunning) save.insert(save.end(), mode.begin(), mode.end());
            save.insert(save.end(), {input, homeFile("saved.wav")});
            std::ostringstream out, err;
            EXPECT_EQ(run(save, "", pluginSide(), out, err), kExitOk) << err.str();
            args.insert(args.end(), {"--state", state});
        }
        if (c.program) {
            HsPresetPlan plan;
            plan.loopLo = c.program->loopLo;
            plan.loopHi = c.program->loopHi;
            plan.values = {{kSwingId, c.program->swing}, {kRstMidiId, c.program->freeRunning ? 1.0f : 0.0f}};
            if (c.program->stepsPerBeat > 0.0) plan.values.emplace_back(kStepRateId, stepRateValue(c.program->stepsPerBeat));
            std::string error;
            const std::vector<unsigned char> program = makePreset(plan, &error);
            // The plug-in's first start, that of the object that made it, names the bank's folder.
            char presets[1024] = {};
            EXPECT_EQ(KxRegistry("Zelvatrem").getkeyvalue("presetpath0", presets, sizeof presets - 1), 1);
            const std::filesystem::path bank = std::filesystem::path(presets) / "Midi Programs";
            std::filesystem::create_directories(bank);
            EXPECT_TRUE(!program.empty() && writeFileBytes((bank / "A Swung.kxe").string(), program, &error))
                << error;
        }
        if (c.storedSwing != 0.0f) {
            HsPresetPlan plan;
            plan.sampleRate = rateOf(c);
            plan.values = {{kSwingId, c.storedSwing}};
            std::string error;
            const std::vector<unsigned char> preset = makePreset(plan, &error);
            const std::string path = homeFile("swing.kxe");
            EXPECT_TRUE(!preset.empty() && writeFileBytes(path, preset, &error)) << error;
            args.insert(args.end(), {"--preset", path});
        }
        args.insert(args.end(), {"--tempo", numberText(c.tempo)});
        args.insert(args.end(), mode.begin(), mode.end());
        args.insert(args.end(), c.more.begin(), c.more.end());
        return args;
    }

    void writeInput(std::size_t frames) {
        audio.sampleRate = kRate;
        const auto sine = kxtest::sine(frames, 440.0, kRate, 0.5f);
        audio.channels = {sine, sine};
        input = homeFile("in.wav");
        std::string error;
        ASSERT_TRUE(writeAudioFile(input, audio, &error)) << error;
    }

    HsAudio audio;
    std::string input;
};

// At the end of every block the plug-in's window shows, under its play cursor, the step the
// timeline gives at the block's last frame: the step of the plug-in's last tick. Where the
// timeline says the sequence stands (the transport stopped, or free-running while no note is
// held) the plug-in holds the loop bar's first step, and the window shows that. Under swing
// the cursor stands where the timeline puts the plug-in's position: on the step the lanes
// read, and for the tick where an odd step is read between two entries of the ring, between
// two steps. No tolerance: the timeline follows the plug-in's own arithmetic, addition by
// addition.
TEST_P(HsTimelineStepTest, TheTimelineGivesTheStepThePluginsWindowShowsAtTheEndOfEveryBlock) {
    const TimelineCase& c = GetParam();
    // At least a second, and two dozen blocks.
    const auto frames = static_cast<std::int64_t>(
        std::max<std::size_t>(static_cast<std::size_t>(rateOf(c) * std::max(c.seconds, 1.0)),
                              24 * static_cast<std::size_t>(c.block)));
    writeInput(static_cast<std::size_t>(frames));
    std::vector<std::string> args = commandLine(c);
    args.insert(args.end(), {input, homeFile("out.wav")});
    const HsParseResult parsed = parseArguments(args);
    ASSERT_TRUE(parsed.ok()) << parsed.error;

    // hostsim's own render: the states and the timing its plot and notes read.
    std::ostringstream out, err;
    const HsPluginSide side = pluginSide();
    HsRender told(parsed.options, side, out, err);
    ASSERT_EQ(told.run(), kExitOk) << err.str();
    const HsSequencePlayed played(told.statesPlayed(), told.timingPlayed(), static_cast<double>(frames));

    // The same render with the window open, woken after every block.
    HsOptions options = parsed.options;
    const double rate = options.sampleRate.value_or(kRate);
    std::string error;
    ASSERT_TRUE(resolvePositions(options, rate, &error)) << error;
    int code = kExitOk;
    const auto session = prepareSession(options, side, rate, 2, err, code);
    ASSERT_TRUE(session) << err.str();
    HsSchedule schedule;
    const HsShownValue shown = [&](const std::string& id, const std::string& text, std::string* why) {
        return session->shownValue(id, text, why);
    };
    ASSERT_TRUE(buildSchedule(options, rate, frames, session->parameters(), schedule, &error, side.ownsParameter,
                              shown))
        << error;
    const auto view = HsEditorView::open(session->instance(), rate, 1.0, &error);
    ASSERT_TRUE(view) << error;
    struct BlockEnd {
        std::int64_t from, to;
        int shown;
    };
    std::vector<BlockEnd> ends;
    std::int64_t from = 0;
    const auto afterBlock = [&](std::int64_t done, std::int64_t) {
        view->wake();
        ends.push_back({from, done, hstest::playCursorStep(WindowPicture{*view})});
        from = done;
    };
    HsAudio rendered;
    ASSERT_TRUE(session->render(audio, frames, c.block, options.transport, schedule, rendered, afterBlock, &error))
        << error;

    ASSERT_FALSE(ends.empty());
    int wrong = 0;
    for (std::size_t k = 0; k < ends.size(); ++k) {
        const BlockEnd& end = ends[k];
        const double last = static_cast<double>(end.to - 1);
        const HsSequencePlayed::Part& part = played.parts()[played.partAt(last)];
        const int step = part.timeline.stepAt(last);
        const float position = part.timeline.stepPositionAt(last);
        // Where a step plays, the position lies on it or, read between two steps, past it.
        EXPECT_TRUE(step < 0 || step == static_cast<int>(position)) << caseName(c) << ", block " << k;
        const int expected = hstest::cursorStepAt(position);
        if (end.shown != expected && ++wrong <= 5) {
            ADD_FAILURE() << caseName(c) << ", block " << k << " (frames " << end.from << " to " << end.to
                          << "): the timeline gives step " << expected << ", the plug-in's window shows "
                          << end.shown;
        }
    }
    EXPECT_EQ(wrong, 0) << "of " << ends.size() << " blocks";
}

// Stretches of frames [from, to).
using Spans = std::vector<std::pair<double, double>>;

std::string spansText(const Spans& spans) {
    std::string text;
    for (const auto& [from, to] : spans) text += " " + numberText(from / kRate) + "-" + numberText(to / kRate) + " s";
    return text;
}

class HsTimelinePlotTest : public kxtest::TempHomeTest {};

// At 999 BPM, a tempo the plug-in does not take, a Crush zone on steps 1-4 over four seconds
// of noise. In blocks of 4096 frames the plug-in starts each block where the host's position
// stands and moves on from there at the 120 BPM it keeps, 0.186 of the 1.55 beats the host
// moves, so that the Crush sounds in six stretches, not at the start of each of the nine
// passes the host makes through the 32 steps; in blocks of 512 it keeps the host's pace 450
// frames behind it. At 120 BPM under Swing 1, a Crush zone on steps 2-4 of a loop bar of 8
// steps starts half a step late in each of the four passes: its first step is odd, and the
// plug-in reads it back through its swing ring. A MIDI note at 0.6 s, mid-step at one step a
// beat, picks pattern 2: the Crush on every step of pattern 2 is heard from the note on, and
// one on every step of pattern 1 until it. Free-running at 3 steps a beat under a note held
// from 50 ms, with a Crush zone on every fourth step from step 2, a program change at 0.9 s to
// the same at 8 steps a beat: the plug-in goes on from the phase it reached, in step 6, at the
// new rate. The plot lights the Crush row where the render changes the sound (the output set
// against its input, tick by tick), and the note says what the sequence does.
TEST_F(HsTimelinePlotTest, AtATempoThePluginDoesNotTakeThePlotLightsTheCrushWhereItChangesTheSound) {
    constexpr std::size_t kFrames = 4 * 44100;
    HsAudio noise;
    noise.sampleRate = kRate;
    noise.channels = {kxtest::noise(kFrames, 11, 0.5f), kxtest::noise(kFrames, 12, 0.5f)};
    const std::string input = homeFile("noise.wav"), output = homeFile("out.wav"), plot = homeFile("plot.png");
    std::string error;
    ASSERT_TRUE(writeAudioFile(input, noise, &error)) << error;
    // The free-running preset, and the bank that holds it (program 0) and the same at 8 steps a
    // beat (program 1).
    const auto freeCrush = [](double stepsPerBeat) {
        HsPresetPlan plan;
        plan.values = {{kRstMidiId, 1.0f}, {kStepRateId, stepRateValue(stepsPerBeat)}};
        for (int step = 1; step < 32; step += 4) plan.zones.push_back({KxLane::Crush, step, step, 0});
        std::string error;
        return makePreset(plan, &error);
    };
    const std::vector<unsigned char> three = freeCrush(3.0), eight = freeCrush(8.0);
    // The plug-in's first start, that of the objects that made them, names the bank's folder.
    char presets[1024] = {};
    ASSERT_EQ(KxRegistry("Zelvatrem").getkeyvalue("presetpath0", presets, sizeof presets - 1), 1);
    const std::filesystem::path bank = std::filesystem::path(presets) / "Midi Programs";
    std::filesystem::create_directories(bank);
    const std::string freePreset = homeFile("free.kxe");
    ASSERT_TRUE(!three.empty() && !eight.empty() && writeFileBytes(freePreset, three, &error) &&
                writeFileBytes((bank / "A Three.kxe").string(), three, &error) &&
                writeFileBytes((bank / "B Eight.kxe").string(), eight, &error))
        << error;
    const std::string kept = "note: the plug-in takes no tempo of 500 BPM or more: at --tempo 999 it keeps the 120 BPM "
                             "it held, for its tempo-synchronised effects and a free-running sequence, and a sequence "
                             "that follows the transport ";
    struct Case {
        std::vector<std::string> args;
        std::string note;
        std::size_t stretches;
    };
    const std::vector<std::string> fast = {"--tempo", "999", "--zone", "Crush:1-4"};
    const auto blocks = [&](const char* block) {
        std::vector<std::string> args = fast;
        args.insert(args.end(), {"--block", block});
        return args;
    };
    const Case cases[] = {
        {blocks("4096"),
         kept + "jumps to the host's position at the start of each block of 4096 frames and moves on from there at "
                "its own 120 BPM: 0.186 beats a block, while the host moves on 1.55 beats\n",
         6},
        {blocks("512"),
         kept + "moves at the host's 999 BPM but 450 frames (10.2 ms) behind its position: the plug-in ends each "
                "block of 512 frames 0.0232 beats (a block at its own 120 BPM) past the host's position at the "
                "block's start, while the host moves on 0.193 beats\n",
         9},
        {{"--tempo", "120", "--param", "Swing=1", "--loop-bar", "1-8", "--zone", "Crush:2-4"}, "", 4},
        // A note picks the pattern mid-step, at one step a beat: the lanes take it at the
        // note's tick, not where the step ends, into the Crush's zone and out of it.
        {{"--tempo", "120", "--steps-per-beat", "1", "--zone", "Crush:1-32:2", "--note", "0.6,61"}, "", 1},
        {{"--tempo", "120", "--steps-per-beat", "1", "--zone", "Crush:1-32", "--note", "0.6,61"}, "", 1},
        {{"--tempo", "120", "--preset", freePreset, "--note", "0.05,60", "--program", "0.9s,1"}, "", 14},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--plugin", kBundle, "--plot", plot};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.insert(args.end(), {input, output});
        std::string named;
        for (const std::string& arg : c.args) named += " " + arg;
        SCOPED_TRACE(named);
        std::ostringstream out, err;
        ASSERT_EQ(run(args, "", pluginSide(), out, err), kExitOk) << err.str();
        EXPECT_NE(out.str().find(c.note), std::string::npos) << out.str();
        EXPECT_EQ(out.str().find("note: the plug-in takes") == std::string::npos, c.note.empty()) << out.str();

        // Where the Crush acts: ticks whose output lies on average more than 0.08 from the
        // input. Fully wet it moves noise of up to 0.5 by about 0.2 on average; where it rests
        // only the DC blocker and the master level's glide act, by less than 0.02.
        HsAudio rendered;
        ASSERT_TRUE(readAudioFile(output, rendered, &error)) << error;
        ASSERT_EQ(rendered.channels[0].size(), kFrames);
        Spans heard;
        for (std::size_t tick = 0; tick + 64 <= kFrames; tick += 64) {
            double sum = 0.0;
            for (std::size_t i = tick; i < tick + 64; ++i)
                sum += std::fabs(rendered.channels[0][i] - noise.channels[0][i]);
            const bool acts = sum / 64.0 > 0.08;
            const auto frame = static_cast<double>(tick);
            if (acts && (heard.empty() || heard.back().second != frame)) heard.emplace_back(frame, frame);
            if (acts) heard.back().second = frame + 64.0;
        }
        // Where the plot lights the Crush's row: the columns (1464 over the render, from x 120)
        // whose green stands out, under the two panels.
        const hstest::Png png = hstest::readPng(plot);
        ASSERT_EQ(png.width, 1600);
        constexpr double kColumn = static_cast<double>(kFrames) / 1464.0;
        Spans lit;
        for (int x = 0; x < 1464; ++x) {
            const std::uint32_t pixel = png.at(120 + x, 400);
            if (((pixel >> 8) & 0xFF) <= ((pixel >> 16) & 0xFF) + 60) continue;
            if (lit.empty() || lit.back().second != x * kColumn) lit.emplace_back(x * kColumn, x * kColumn);
            lit.back().second = (x + 1) * kColumn;
        }
        // Each stretch lit where one is heard, from a little before its start to a little before
        // its end: the lane takes the zone at the tick the step begins and the Crush its level
        // at the next, the measure goes by whole ticks, and the plot by columns of 120.5 frames.
        // The master level glides in from 0 over the first block of 512 frames: where the plot
        // lights nothing there, that glide is what sets the output apart from the input.
        constexpr double kGlide = 512.0;
        if (!heard.empty() && heard.front().second <= kGlide && (lit.empty() || lit.front().first >= kGlide))
            heard.erase(heard.begin());
        // The measure ends with the last whole tick, which a stretch lit to the render's end
        // passes by the part of a tick beyond it.
        constexpr double kMeasured = static_cast<double>(kFrames / 64 * 64);
        for (auto& span : lit) span.second = std::min(span.second, kMeasured);
        const std::string both = "lit" + spansText(lit) + ", heard" + spansText(heard);
        ASSERT_EQ(heard.size(), c.stretches) << both;
        ASSERT_EQ(lit.size(), heard.size()) << both;
        constexpr double kSoundsLater = 3 * 64 + kColumn;
        for (std::size_t i = 0; i < lit.size(); ++i) {
            EXPECT_GE(heard[i].first - lit[i].first, 0.0) << both;
            EXPECT_LE(heard[i].first - lit[i].first, kSoundsLater) << both;
            EXPECT_GE(heard[i].second - lit[i].second, 0.0) << both;
            EXPECT_LE(heard[i].second - lit[i].second, kSoundsLater) << both;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Table, HsTimelineStepTest, ::testing::ValuesIn(timelineTable()),
                         [](const ::testing::TestParamInfo<TimelineCase>& info) { return caseName(info.param); });

} // namespace

#endif
