// A render whose effect changes its state as it goes (a program loaded, an edit in the
// window, the host's bypass) is drawn and told state by state: each state lights its lanes
// only where it played, from the plug-in's first tick in the block it took effect in;
// nothing is lit while the host bypasses the plug-in; and the notes say from when to when
// each holds, with one line for the bypass. Through hostsim and the product, the plot
// agrees with the audio.
#include "HsPlayedStates.h"
#include "HsPlot.h"
#include "HsSequenceNotes.h"
#include "HsSequencePlayed.h"
#include "HsWindowTestSupport.h"
#include "KxTestHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

namespace {

HsSequence::Lane lane(const std::string& name, int first, int last) {
    HsSequence::Lane l;
    l.name = name;
    for (int s = first - 1; s < last; ++s) l.zones[0][static_cast<std::size_t>(s)] = true;
    return l;
}

HsSequence sequenceOf(std::vector<HsSequence::Lane> lanes) {
    HsSequence sequence;
    sequence.lanes = std::move(lanes);
    return sequence;
}

HsSequence freeRunning(HsSequence sequence) {
    sequence.freeRunning = true;
    return sequence;
}

HsSequence loopBar(HsSequence sequence, int first, int last) {
    sequence.loopFirst = first - 1;
    sequence.loopLast = last - 1;
    return sequence;
}

HsStateSpan state(double seconds, HsSequence sequence, bool bypassed = false) {
    return HsStateSpan{seconds * kRate, std::move(sequence), bypassed};
}

HsStateSpan bypass(double seconds, HsSequence sequence) { return state(seconds, std::move(sequence), true); }


HsRenderFacts facts() {
    HsRenderFacts f;
    f.freeRunSwitch = "rstMidi";
    f.freeRunSwitchLabel = "MIDI RESTART";
    return f;
}

} // namespace

// Each state lights the lanes it has from the first tick at or after the block it took
// effect in, up to where the next takes over; a bypass darkens every lane once the plug-in
// has faded into it (441 frames at 44.1 kHz, and the frame it reaches the input at), from
// the render's start too, but not where a bypass goes on from one before it; and where a
// bypass ends, what played under it is heard from that block up to the next state's tick.
TEST(HsSequencePlayed, EachStateLightsItsLanesOnlyWhereItPlayed) {
    constexpr double kFade = 442.0;
    const HsSequence filter58 = sequenceOf({lane("Filter", 5, 8)});
    HsSequence both = filter58; // and steps 21-24
    for (int s = 20; s < 24; ++s) both.lanes[0].zones[0][static_cast<std::size_t>(s)] = true;
    HsSequence mixAtZero = filter58, switchedOff = filter58;
    mixAtZero.lanes[0].unheard = "its FilterMix is 0";
    switchedOff.lanes[0].running = false;
    switchedOff.lanes[0].unheard = "it is switched off";
    struct Row {
        std::string lane;
        std::vector<Lit> lit;
    };
    struct Case {
        const char* what;
        HsStateSpans spans;
        std::vector<Row> rows; // every row, in order
    };
    const Case cases[] = {
        {"one state", {state(0, filter58)}, {{"Filter", {ticks(0.5, 1.0), ticks(4.5, 5.0)}}}},
        {"a program at 6.1 s, mid-step: its Filter from the tick after, its Crush later",
         {state(0, sequenceOf({lane("Filter", 1, 4)})),
          state(6.1, sequenceOf({lane("Filter", 17, 20), lane("Crush", 25, 28)}))},
         {{"Filter", {ticks(0, 0.5), ticks(4.0, 4.5), {tickAt(6.1), tickAt(6.5), true}}},
          {"Crush", {ticks(7.0, 7.5)}}}},
        {"two programs, the second bringing a lane before the first's",
         {state(0, sequenceOf({lane("Crush", 1, 4)})), state(3, sequenceOf({lane("Filter", 29, 32)})),
          state(6, sequenceOf({lane("Filter", 17, 20), lane("Crush", 21, 24)}))},
         {{"Filter", {ticks(3.5, 4.0), ticks(6.0, 6.5)}}, {"Crush", {ticks(0, 0.5), ticks(6.5, 7.0)}}}},
        // Its zone on steps 2-4 read at the tick at 0.125 s alone: the program's block begins a
        // tick later, and the lane's level has not moved.
        {"a program whose block begins a tick into a zone",
         {state(0, sequenceOf({lane("Filter", 2, 4)})), HsStateSpan{5632.0, filter58, false}},
         {{"Filter", {{tickAt(0.125), 5632.0, false}, ticks(0.5, 1.0), ticks(4.5, 5.0)}}}},
        {"bypassed from the start", {bypass(0, filter58)}, {{"Filter", {}}}},
        {"bypassed from the start, a zone at the start",
         {bypass(0, sequenceOf({lane("Filter", 1, 4)}))},
         {{"Filter", {{0.0, kFade, true}}}}},
        {"bypassed from 0.75 s, mid-zone, to 4.6 s",
         {state(0, both), bypass(0.75, both), state(4.6, both)},
         {{"Filter", {{tickAt(0.5), 0.75 * kRate + kFade, true}, {4.6 * kRate, tickAt(5.0), true}, ticks(6.5, 7.0)}}}},
        {"bypassed from 0.75 s, mid-zone, and again by a state of its own from 0.8 s",
         {state(0, both), bypass(0.75, both), bypass(0.8, sequenceOf({lane("Filter", 5, 8)}))},
         {{"Filter", {{tickAt(0.5), 0.75 * kRate + kFade, true}}}}},
        // The plug-in goes on fading through an edit made within the fade, and plays the
        // edit's zone from its tick there.
        {"bypassed from 0.745 s, an edit within the fade bringing a zone from 0.75 s",
         {state(0, filter58), bypass(0.745, filter58), bypass(0.747, sequenceOf({lane("Filter", 7, 8)}))},
         {{"Filter", {{tickAt(0.5), 0.747 * kRate, true}, {tickAt(0.75), 0.745 * kRate + kFade, true}}}}},
        {"its Mix at 0 from 3 s, and switched off too from 4.75 s, mid-zone",
         {state(0, filter58), state(3, mixAtZero), state(4.75, switchedOff)},
         {{"Filter", {ticks(0.5, 1.0), {tickAt(4.5), tickAt(5.0), false}}}}},
        {"standing free-running, then following the transport from 2 s",
         {state(0, freeRunning(loopBar(sequenceOf({lane("Filter", 3, 4)}), 1, 16))),
          state(2, loopBar(sequenceOf({lane("Filter", 3, 4)}), 1, 16))},
         {{"Filter", {ticks(2.25, 2.5), ticks(4.25, 4.5), ticks(6.25, 6.5)}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HsPlotTiming timing{kRate, 120.0, 0.0, {}};
        timing.bypassFadeFrames = kFade;
        const HsSequencePlayed played(c.spans, timing, kFrames);
        ASSERT_EQ(played.lanes().size(), c.rows.size());
        for (std::size_t row = 0; row < c.rows.size(); ++row) {
            EXPECT_EQ(played.lanes()[row], c.rows[row].lane);
            const auto lit = played.lit(row, 0.0, kFrames);
            EXPECT_EQ(lit, c.rows[row].lit) << c.rows[row].lane;
        }
    }
}

class HsSequencePlayedTest : public kxtest::TempHomeTest {};

// The sequence moves, and the grid and ruler show steps, only where a state moved it.
TEST_F(HsSequencePlayedTest, TheSequenceRunsOnlyWhereAStateMovedIt) {
    const HsSequence standing = freeRunning(sequenceOf({lane("Filter", 1, 4)}));
    const HsPlotTiming timing{kRate, 120.0, 0.0, {}};
    const HsStateSpans still = {state(0, standing)};
    const HsStateSpans moving = {state(0, standing), state(2, sequenceOf({lane("Filter", 1, 4)}))};
    const HsSequencePlayed a(still, timing, kFrames), b(moving, timing, kFrames);
    EXPECT_FALSE(a.runs());
    EXPECT_TRUE(b.runs());
    EXPECT_FALSE(b.parts()[0].timeline.runsWithin(b.parts()[0].from, b.parts()[0].to));
    EXPECT_EQ(b.parts()[1].from, tickAt(2.0));
    // The ruler counts no step before 2 s.
    HsAudio audio;
    audio.sampleRate = kRate;
    audio.channels = {std::vector<float>(static_cast<std::size_t>(kFrames), 0.0f)};
    std::vector<HsPlotLabel> labels;
    std::string error;
    ASSERT_TRUE(drawPlot(homeFile("plot.png"), audio, audio, moving, timing, &error, &labels)) << error;
    double firstStep = 1e9;
    for (const HsPlotLabel& l : labels)
        if (l.bottom < 30.0 && l.left > 120.0 && l.text != "step") firstStep = std::min(firstStep, l.left);
    EXPECT_GT(firstStep, 120.0 + 2.0 / 8.0 * 1464.0);
}

// The pattern row names where a state plays another pattern, or one that now holds no zone,
// and the lanes' rows say where the host bypassed the plug-in.
TEST_F(HsSequencePlayedTest, ThePlotNamesEachStatesPatternAndTheHostsBypass) {
    HsSequence picked = sequenceOf({lane("Filter", 1, 4)});
    picked.patterns = {{0.0, 0}, {2.0 * kRate, 1, 61}};
    HsSequence zonesInTwo = picked; // a program whose Filter zones lie in pattern 2
    zonesInTwo.lanes[0].zones[1] = zonesInTwo.lanes[0].zones[0];
    zonesInTwo.lanes[0].zones[0] = {};
    const HsStateSpans spans = {state(0, picked), state(3, zonesInTwo), bypass(5, zonesInTwo)};
    EXPECT_EQ(rowLabels(spans, HsPlotTiming{kRate, 120.0, 0.0, {}}, kFrames, homeFile("plot.png")),
              (std::vector<std::string>{"Filter", "bypassed by the host", "pattern", "1", "2: no zone", "2"}));
}

// A program that picks its own pattern as it loads (its PatternKeys) is named in the pattern
// row from where it plays, by what that program holds in that pattern: not by the state
// before the load, which holds no zone there.
TEST_F(HsSequencePlayedTest, ThePatternALoadPicksIsNamedByTheProgramThatPlaysIt) {
    HsSequence before = sequenceOf({lane("Crush", 1, 4)});
    before.patterns = {{0.0, 0}, {1.5 * kRate, 2}}; // the load at 1.5 s brings pattern 3
    HsSequence program = sequenceOf({lane("Phaser", 1, 4)});
    program.lanes[0].zones[2] = program.lanes[0].zones[0];
    program.lanes[0].zones[0] = {};
    program.patterns = before.patterns;
    const HsStateSpans spans = {state(0, before), state(1.5, program)};
    EXPECT_EQ(rowLabels(spans, HsPlotTiming{kRate, 120.0, 0.0, {}}, kFrames, homeFile("plot.png")),
              (std::vector<std::string>{"Phaser", "Crush", "pattern", "1", "3"}));
    const HsSequencePlayed played(spans, HsPlotTiming{kRate, 120.0, 0.0, {}}, kFrames);
    EXPECT_EQ(played.lit(0, 0.0, kFrames), (std::vector<Lit>{ticks(4.0, 4.5)}));
}

// The line where another state takes over stands in the pixel column of the frame it acts
// from: the first tick at or after a program's or an edit's block, a bypass's block itself.
TEST_F(HsSequencePlayedTest, TheLineWhereAStateBeginsStandsInItsColumn) {
    const HsSequence filter = sequenceOf({lane("Filter", 5, 8)});
    struct Case {
        const char* what;
        HsStateSpans spans;
        std::vector<double> lines; // frames
    };
    const Case cases[] = {
        {"one state", {state(0, filter)}, {}},
        {"a program mid-tick at 2.5 s", {state(0, filter), state(2.5, sequenceOf({lane("Crush", 1, 4)}))},
         {tickAt(2.5)}},
        {"a program, then the host's bypass from 5.3 s",
         {state(0, filter), state(2.5, sequenceOf({lane("Crush", 1, 4)})), bypass(5.3, filter)},
         {tickAt(2.5), 5.3 * kRate}},
    };
    HsAudio audio;
    audio.sampleRate = kRate;
    audio.channels = {std::vector<float>(static_cast<std::size_t>(kFrames), 0.0f)};
    const double pixelsPerFrame = (1600.0 - 120.0 - 16.0) / kFrames;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        ASSERT_TRUE(drawPlot(homeFile("plot.png"), audio, audio, c.spans, HsPlotTiming{kRate, 120.0, 0.0, {}}, &error))
            << error;
        const hstest::Png png = hstest::readPng(homeFile("plot.png"));
        ASSERT_EQ(png.width, 1600);
        // Purple, as no grid line, wave or lane is; above the silent input's line.
        std::vector<int> purple;
        for (int x = 0; x < png.width; ++x) {
            const std::uint32_t pixel = png.at(x, 50);
            const int r = static_cast<int>((pixel >> 16) & 0xFF), g = static_cast<int>((pixel >> 8) & 0xFF),
                      b = static_cast<int>(pixel & 0xFF);
            if (r > g + 40 && b > g + 40) purple.push_back(x);
        }
        std::vector<int> expected;
        for (const double frame : c.lines) expected.push_back(static_cast<int>(std::floor(120.0 + frame * pixelsPerFrame)));
        EXPECT_EQ(purple, expected);
    }
}

// A note held free-running up to the very tick a state takes effect at leaves that state
// standing: it moves, and its notes say it moved, only where a note is held within it. The
// note ends at a block's first frame (blocks of 512), where the plug-in takes its end.
TEST(HsSequencePlayed, ANoteThatEndsWhereAStateBeginsDoesNotRunIt) {
    const double start = 172.0 * 512.0; // the second state's block, on a tick
    const HsSequence first = freeRunning(sequenceOf({lane("Filter", 1, 4)}));
    const HsSequence second = freeRunning(sequenceOf({lane("Crush", 1, 4)}));
    const HsStateSpans spans = {state(0, first), HsStateSpan{start, second, false}};
    const std::string standing = "note: from 1.997 s on: the sequence never moved";
    struct Case {
        double noteEnd; // frames
        bool secondRuns;
    };
    const Case cases[] = {{start - 512.0, false}, {start, false}, {start + 512.0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE("the note ends at " + std::to_string(c.noteEnd));
        HsPlotTiming timing{kRate, 120.0, 0.0, {{0.0, c.noteEnd}}};
        const HsSequencePlayed played(spans, timing, kFrames);
        ASSERT_EQ(played.parts().size(), 2u);
        const auto& part = played.parts()[1];
        EXPECT_EQ(part.from, start);
        EXPECT_TRUE(played.parts()[0].timeline.runsWithin(0.0, start));
        EXPECT_EQ(part.timeline.runsWithin(part.from, part.to), c.secondRuns);
        const auto notes = sequenceNotes(spans, timing, kFrames, facts());
        const bool said = std::any_of(notes.begin(), notes.end(),
                                      [&](const std::string& n) { return n.rfind(standing, 0) == 0; });
        EXPECT_EQ(said, !c.secondRuns) << ::testing::PrintToString(notes);
    }
}

// Where the host bypasses the plug-in the input passes through: the rows say so alone, and
// what acts where no zone plays is said from where the plug-in processed.
TEST_F(HsSequencePlayedTest, TheRowsTellTheBypassAsTheNotesDo) {
    const HsSequence none;
    const std::string onlyMix = "no lane has a zone: only the mix, master level and DC blocker acted on the output";
    struct Case {
        const char* what;
        HsStateSpans spans;
        std::vector<std::pair<std::string, double>> rows; // each text with its left edge
    };
    const double at3 = std::floor(120.0 + tickAt(3.0) * 1464.0 / kFrames) + 4.5;
    const double bypassAt3 = std::floor(120.0 + 3.0 * kRate * 1464.0 / kFrames) + 4.5;
    const Case cases[] = {
        {"processed throughout", {state(0, none)}, {{onlyMix, 126.0}}},
        {"bypassed throughout", {bypass(0, none)}, {{"bypassed by the host", 124.5}}},
        {"bypassed until 3 s", {bypass(0, none), state(3, none)}, {{"bypassed by the host", 124.5}, {onlyMix, at3}}},
        {"bypassed from 3 s", {state(0, none), bypass(3, none)}, {{onlyMix, 126.0}, {"bypassed by the host", bypassAt3}}},
    };
    HsAudio audio;
    audio.sampleRate = kRate;
    audio.channels = {std::vector<float>(static_cast<std::size_t>(kFrames), 0.0f)};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<HsPlotLabel> labels;
        std::string error;
        ASSERT_TRUE(drawPlot(homeFile("plot.png"), audio, audio, c.spans, HsPlotTiming{kRate, 120.0, 0.0, {}}, &error,
                             &labels))
            << error;
        std::vector<std::pair<std::string, double>> rows;
        for (const HsPlotLabel& l : labels)
            if (l.top > 390.0 && l.bottom < rowsEnd(labels)) rows.emplace_back(l.text, l.left);
        std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
        EXPECT_EQ(rows, c.rows);
    }
}

// With one state the notes are as they always were; with several each says when it holds,
// neighbours that tell the same are told once, and one line tells the host's bypass.
TEST(HsSequencePlayed, TheNotesSayWhenEachStatePlayedAndWhenTheHostBypassed) {
    const HsSequence filter = sequenceOf({lane("Filter", 5, 8)});
    const HsSequence none;
    const std::string never =
        "the sequence never moved, so no zone played: with MIDI RESTART on it runs only while a MIDI note is held; "
        "hold one with --note TIME,NOTE (for example --note 0,60), or switch MIDI RESTART off in the window or with "
        "--param rstMidi=0 to follow the host's transport";
    const std::string noLane = "no lane has a zone, so only the plug-in's mix, master level and DC blocker act on "
                               "the sound; switch lanes on with --zone (for example --zone Filter:5-8) or give a "
                               "--preset that has zones";
    const std::string bypassed = "note: the host bypassed the plug-in (Master Bypass) ";
    const std::string passed = ": once the plug-in had faded into the bypass (10 ms), the input passed through and no zone was heard";
    struct Case {
        const char* what;
        HsStateSpans spans;
        std::vector<std::string> notes;
    };
    HsSequence picked = filter; // a note at 2 s picks pattern 2, which holds no zone
    picked.patterns = {{0.0, 0}, {2.0 * kRate, 1, 61}};
    const std::string pickedTwo =
        "the note at 2 s (key 61) picked pattern 2, which holds no zone, so no zone plays from 2 s";
    const std::string pickOne = "; pick a pattern that holds zones (--note 2,60: key 60 is pattern 1)";
    HsSequence crushPicked = sequenceOf({lane("Crush", 1, 4)}); // the program's, under the same note
    crushPicked.patterns = picked.patterns;
    HsSequence stepRate = none;
    stepRate.stepsPerBeat = 8.0;
    // A Crush zone in pattern 3 alone; a note at 5 s picks pattern 2.
    const std::string pickThree = "a MIDI note picks it (--note 0,62: key 62 is pattern 3)";
    HsSequence elsewhereOnly = none;
    elsewhereOnly.elsewhere = {{"Crush", 2, pickThree}};
    elsewhereOnly.patterns = {{0.0, 0}, {5.0 * kRate, 1, 61}};
    const Case cases[] = {
        {"one state, heard", {state(0, filter)}, {}},
        {"one state without zones", {state(0, none)}, {"note: " + noLane}},
        {"bypassed throughout", {bypass(0, filter)}, {bypassed + "for the whole render" + passed}},
        {"bypassed from 2 s to 5 s", {state(0, filter), bypass(2, filter), state(5, filter)},
         {bypassed + "from 2 s to 5 s" + passed}},
        {"bypassed twice, zones lost after 6 s",
         {state(0, filter), bypass(1, filter), state(2, filter), bypass(3, filter), state(6, none)},
         {bypassed + "from 1 s to 2 s and from 3 s to 6 s" + passed, "note: from 6 s on: " + noLane}},
        {"standing until the window switched MIDI RESTART off at 2 s",
         {state(0, freeRunning(filter)), state(2, filter)},
         {"note: from 0 s to 2 s: " + never}},
        {"a program without zones from 6 s", {state(0, filter), state(6, none)}, {"note: from 6 s on: " + noLane}},
        {"two states that tell the same", {state(0, none), state(3, stepRate)}, {"note: " + noLane}},
        {"a pattern without zones picked before a program",
         {state(0, picked), state(3, crushPicked)},
         {"note: from 0 s to 3 s: " + pickedTwo + " to 3 s" + pickOne,
          "note: from 3 s on: pattern 2, which the note at 2 s (key 61) picked, holds no zone, so no zone plays from "
          "3 s on" + pickOne}},
        {"a state that plays only pattern 1 before a note picks pattern 2 in the next",
         {state(0, elsewhereOnly), state(3, none)},
         {"note: from 0 s to 3 s: no lane has a zone in pattern 1, the pattern that played, so only the plug-in's "
          "mix, master level and DC blocker act on the sound; Crush has its zones in pattern 3: " + pickThree,
          "note: from 3 s on: " + noLane}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(sequenceNotes(c.spans, HsPlotTiming{kRate, 120.0, 0.0, {}}, kFrames, facts()), c.notes);
    }
}

#ifdef KX_ZELVATREM_BUNDLE

// The plot and the notes follow each program change from the block hostsim loaded it in:
// before it, the lanes of the render without it; after it, the program's, as a render that
// starts with the program lights them; a program the bank lacks changes nothing.
TEST_F(HsPlayedStatesTest, ThePlotAndTheNotesFollowEachProgramChange) {
    HsPresetPlan reverb; // program 1
    reverb.zones = {{KxLane::Reverb, 8, 11, 0}};
    if (!addProgram(demoPresetPlan(), "A Demo.kxe") || !addProgram(reverb, "B Reverb.kxe") ||
        !addProgram(HsPresetPlan{}, "C Empty.kxe"))
        GTEST_SKIP() << "the plug-in object gives no state to write presets with";
    std::string error;
    ASSERT_TRUE(writeFileBytes(homeFile("demo.kxe"), makePreset(demoPresetPlan(), &error), &error)) << error;
    ASSERT_TRUE(writeFileBytes(homeFile("reverb.kxe"), makePreset(reverb, &error), &error)) << error;
    const Played plain = play({"--zone", "Filter:1-4"});
    const Played demo = play({"--preset", homeFile("demo.kxe")});
    const Played verb = play({"--preset", homeFile("reverb.kxe")});
    const Played empty = play({});
    ASSERT_EQ(plain.code, kExitOk) << plain.err;
    ASSERT_EQ(plain.spans.size(), 1u);
    struct Change {
        double seconds;
        const Played* program;
    };
    struct Case {
        std::vector<std::string> args;
        std::vector<Change> changes; // the states after the first
        std::vector<std::string> notes;
        bool heard = true; // the changes change the sound within the render
    };
    const Case cases[] = {
        {{"--zone", "Filter:1-4", "--program", "6s,0"}, {{6.0, &demo}}, {}},
        {{"--zone", "Filter:1-4", "--program", "3s,0", "--program", "6s,1"}, {{3.0, &demo}, {6.0, &verb}}, {}},
        {{"--zone", "Filter:1-4", "--program", "6s,7"}, {}, {}, false},
        // A program without zones: the notes say from when none plays.
        {{"--zone", "Filter:1-4", "--program", "6s,2"},
         {{6.0, &empty}},
         {"note: from 6 s on: no lane has a zone, so only the plug-in's mix, master level and DC blocker act on the "
          "sound; switch lanes on with --zone (for example --zone Filter:5-8) or give a --preset that has zones"},
         false}, // Filter 1-4 would next play at 8 s
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const Played changed = play(c.args);
        ASSERT_EQ(changed.code, kExitOk) << changed.err;
        EXPECT_EQ(changed.notes, c.notes);
        ASSERT_EQ(changed.spans.size(), c.changes.size() + 1);
        // Each stretch lit as the render that played its state from the start lights it.
        std::vector<double> starts = {0.0};
        for (const Change& change : c.changes) starts.push_back(tickAt(change.seconds));
        starts.push_back(kFrames);
        for (std::size_t i = 0; i + 1 < starts.size(); ++i) {
            SCOPED_TRACE("state " + std::to_string(i));
            if (i > 0) {
                EXPECT_EQ(changed.spans[i].from, c.changes[i - 1].seconds * kRate);
            }
            const Played& alone = i == 0 ? plain : *c.changes[i - 1].program;
            EXPECT_EQ(litRows(changed, starts[i], starts[i + 1]), litRows(alone, starts[i], starts[i + 1]));
        }
        // The audio agrees: the render without the changes up to the first.
        const long differs = firstDifference(changed.left, plain.left);
        EXPECT_EQ(differs != -1, c.heard);
        if (c.heard) {
            EXPECT_GE(differs, static_cast<long>(c.changes.front().seconds * kRate));
        }
    }
}

// The host's automation of a lane's switch and of its mix begins a new state from the block
// that carries the point that changes what the lane does: before it, the plot lights the
// lane as a render that starts in the first state does, and after it as one that starts in
// the second does; the notes say from when. A ramp begins one only where it reaches 0, and
// one that stops short of 0 none. A state the render starts from gives the values it
// starts with. The lane's zones are green where it is heard and grey where the notes say
// they change nothing, switched off or at a Mix of 0 alike.
TEST_F(HsPlayedStatesTest, ThePlotAndTheNotesFollowTheAutomationOfALanesSwitchAndMix) {
    const std::vector<std::string> zone = {"--zone", "Filter:5-8"};
    auto with = [&](std::vector<std::string> more) {
        more.insert(more.begin(), zone.begin(), zone.end());
        return more;
    };
    const Played on = play(with({}));
    const Played off = play(with({"--param", "Bypass Filter=Off"}));
    // Its Mix at 0 also in a saved state, which the host's view of the parameters does not
    // show until the window wakes.
    const Played silent = play(with({"--param", "FilterMix=0", "--save-state", homeFile("silent.axhs")}));
    ASSERT_EQ(on.code, kExitOk) << on.err;
    const std::string switchedOff = "the Filter lane's zones change nothing: it is switched off; its switch beside "
                                    "its row in the window, or --param \"Bypass Filter=1\", switches it on";
    const std::string mixAtZero = "the Filter lane's zones change nothing: its FilterMix is 0; the Mix knob on the "
                                  "Filter page, or --param FilterMix=1, raises it";
    struct Case {
        std::vector<std::string> args;
        const Played* first;
        double seconds; // where the second state takes effect; 0: none does
        const Played* second;
        std::vector<std::string> notes;
        double sent = seconds; // the first point: the sound is the first state's up to it
    };
    const Case cases[] = {
        {with({"--auto", "Bypass Filter@3s=0"}), &on, 3.0, &off, {"note: from 3 s on: " + switchedOff}},
        {with({"--param", "Bypass Filter=Off", "--auto", "Bypass Filter@3s=1"}), &off, 3.0, &on,
         {"note: from 0 s to 3 s: " + switchedOff}},
        {with({"--auto", "FilterMix@3s=0"}), &on, 3.0, &silent, {"note: from 3 s on: " + mixAtZero}},
        {with({"--auto", "FilterMix@1s=1..3.5s=0"}), &on, 3.5, &silent, {"note: from 3.5 s on: " + mixAtZero}, 1.0},
        {with({"--auto", "FilterMix@1s=1..3.5s=0.2"}), &on, 0.0, nullptr, {}, 1.0},
        {{"--state", homeFile("silent.axhs"), "--auto", "FilterMix@3s=1"}, &silent, 3.0, &on,
         {"note: from 0 s to 3 s: " + mixAtZero}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const Played played = play(c.args);
        ASSERT_EQ(played.code, kExitOk) << played.err;
        EXPECT_EQ(played.notes, c.notes);
        EXPECT_GE(firstDifference(played.left, c.first->left), static_cast<long>(c.sent * kRate));
        EXPECT_EQ(played.spans.size(), c.second ? 2u : 1u);
        if (!c.second || played.spans.size() != 2u) {
            EXPECT_EQ(litRows(played, 0.0, kFrames), litRows(*c.first, 0.0, kFrames));
            EXPECT_TRUE(litAs(played, 0.0, kFrames, c.first == &on));
            continue;
        }
        EXPECT_EQ(played.spans[1].from, c.seconds * kRate);
        const double from = tickAt(c.seconds);
        EXPECT_EQ(litRows(played, 0.0, from), litRows(*c.first, 0.0, from));
        EXPECT_EQ(litRows(played, from, kFrames), litRows(*c.second, from, kFrames));
        EXPECT_TRUE(litAs(played, 0.0, from, c.first == &on));
        EXPECT_TRUE(litAs(played, from, kFrames, c.second == &on));
    }
}

namespace {

// How a row of the table below takes a lane's Mix to 0.
enum class MixAtZero {
    Set,
    FromState,
    FromStateRaised,
    Automated,
    Ramped,
    Table,
    TableGlide,
    TableGlideFromState,
    TableGlideThen,
    TableGlideThenProgram
};

struct MixCase {
    const char* lane;
    const char* mix;
    MixAtZero how;
    // The lane's modulation table aimed at its Mix, with what else the row sets
    // (PARAMETER=V each, in order): its smoothing, the Mix. The tables' steps are all 0
    // (the Stutter's hold steps of their own, which move its Mix).
    std::vector<const char*> table = {};
    // A table that glides the Mix to 0 over its smoothing: the plug-in's tick from which
    // the lanes read 0, and that frame as the notes tell it, in seconds.
    int landsAtTick = 0;
    const char* landsAt = "";
    // What the host does once the table has glided the Mix to 0 (TableGlideThen: further
    // arguments; TableGlideThenProgram: when it changes to a program of the same state with
    // its Mix at 1), where the lane is then heard or not (seconds: from the plug-in's tick at
    // that time on), and the notes that say so, in order.
    std::vector<const char*> then = {};
    std::vector<std::pair<double, bool>> after = {};
    std::vector<std::string> notes = {};
    const char* tag = ""; // tells rows of one kind apart
};

std::string mixCaseName(const MixCase& c) {
    static const char* const how[] = {"Set",        "FromState",  "FromStateRaised",     "Automated",
                                      "Ramped",     "Table",      "TableGlide",          "TableGlideFromState",
                                      "TableGlideThen", "TableGlideThenProgram"};
    std::string name = std::string(c.lane) + how[static_cast<int>(c.how)];
    for (std::size_t i = 1; i < c.table.size(); ++i) {
        const std::string set = c.table[i];
        name += "With" + set.substr(0, set.find('=')) + (set.substr(set.find('=') + 1) == "0" ? "0" : "");
    }
    return name + c.tag;
}

void PrintTo(const MixCase& c, std::ostream* os) { *os << mixCaseName(c); }

class HsMixAtZeroTest : public HsPlayedStatesTest, public ::testing::WithParamInterface<MixCase> {};

const std::string kFilterTableB = "the Filter lane's zones change nothing: its modulation table B";

} // namespace

// A lane whose Mix stands at 0 changes nothing, as its note says, and the plot draws its zones
// grey there and green where the lane is heard: a Mix at 0 from the start, from a saved state
// (and automated back up from there), automated to 0, ramped to 0, and held at 0 by a
// modulation table of steps all 0. Such a table glides the Mix from where its output starts
// down to 0 over its smoothing, from the plug-in's first tick, also under a restored state:
// its zones are heard until the Mix gets there, also where the Mix stood at 0 before; once
// there it writes the Mix no more, and a Mix the host or a program sets later is heard. Two
// seconds of noise through a zone on steps 2-4 of a loop bar of 8, played at 0.125 to 0.5 s
// and again from 1.125 s. Where the zones are grey the output is, to the sample, that of a
// render whose zone lies outside the loop bar (after a glide, once what the lane made has
// died away); where green it is not, from the zone on (a Delay's echo may come just after it).
TEST_P(HsMixAtZeroTest, ALaneWhoseMixIsZeroIsDrawnGreyWhereItChangesNothing) {
    const MixCase& c = GetParam();
    constexpr std::size_t kNoise = 2 * 44100;
    constexpr double kEcho = kRate / 4.0;
    useNoise(kNoise);
    const std::string lane = c.lane, mix = c.mix;
    std::vector<std::string> args = {"--loop-bar", "1-8", "--zone", lane + ":2-4"};
    std::vector<std::string> table;
    for (const char* set : c.table) table.insert(table.end(), {"--param", set});
    const std::string nothing = "the " + lane + " lane's zones change nothing: its ";
    bool heardFirst = false;
    double change = 0.0; // seconds; 0: none
    std::string note = "note: " + nothing + mix + " is 0";
    const std::string state = homeFile("silent.axhs");
    if (c.how == MixAtZero::FromState || c.how == MixAtZero::FromStateRaised || c.how == MixAtZero::TableGlideFromState) {
        std::vector<std::string> save = args;
        if (c.how == MixAtZero::TableGlideFromState) {
            save.insert(save.end(), table.begin(), table.end());
        } else {
            save.insert(save.end(), {"--param", mix + "=0"});
        }
        save.insert(save.end(), {"--save-state", state});
        ASSERT_EQ(play(save).code, kExitOk);
    }
    const std::string tableNote = nothing + "modulation table " + (c.table.empty() ? "" : c.table[0]) + " (MOD TABLE ";
    switch (c.how) {
    case MixAtZero::Set: args.insert(args.end(), {"--param", mix + "=0"}); break;
    case MixAtZero::FromState: args = {"--state", state}; break;
    case MixAtZero::FromStateRaised:
        args = {"--state", state, "--auto", mix + "@1s=1"};
        change = 1.0;
        note = "note: from 0 s to 1 s: " + nothing + mix + " is 0";
        break;
    case MixAtZero::Automated:
        args.insert(args.end(), {"--auto", mix + "@1s=0"});
        heardFirst = true;
        change = 1.0;
        note = "note: from 1 s on: " + nothing + mix + " is 0";
        break;
    case MixAtZero::Ramped:
        args.insert(args.end(), {"--auto", mix + "@0.2s=1..0.9s=0"});
        heardFirst = true;
        change = 0.9;
        note = "note: from 0.9 s on: " + nothing + mix + " is 0";
        break;
    case MixAtZero::Table:
        args.insert(args.end(), table.begin(), table.end());
        note = "note: " + nothing + "modulation table ";
        break;
    case MixAtZero::TableGlide:
    case MixAtZero::TableGlideFromState:
    case MixAtZero::TableGlideThen:
    case MixAtZero::TableGlideThenProgram:
        if (c.how == MixAtZero::TableGlideFromState) {
            args = {"--state", state};
        } else {
            args.insert(args.end(), table.begin(), table.end());
        }
        heardFirst = true;
        note = std::string("note: from ") + c.landsAt + " s on: " + nothing + "modulation table ";
        break;
    }
    args.insert(args.end(), c.then.begin(), c.then.end());
    if (c.how == MixAtZero::TableGlideThenProgram) {
        // The Filter's zone and table as the render starts, its Mix at 1 as --zone writes it.
        HsPresetPlan program;
        program.sampleRate = kRate;
        program.loopLo = 0;
        program.loopHi = 7;
        program.zones = {{KxLane::Filter, 1, 3, 0}};
        const std::string list = c.table[0];
        program.values = {{std::stoi(list.substr(0, list.find('='))), std::stod(list.substr(list.find('=') + 1))}};
        if (!addProgram(program, "A Table.kxe"))
            GTEST_SKIP() << "the plug-in object gives no state to write presets with";
    }
    const Played plain = play({"--loop-bar", "1-8", "--zone", lane + ":20-20"});
    const Played played = play(args);
    ASSERT_EQ(played.code, kExitOk) << played.err;
    const std::vector<std::string> notes = c.notes.empty() ? std::vector<std::string>{note} : c.notes;
    ASSERT_EQ(played.notes.size(), notes.size()) << played.out;
    for (std::size_t i = 0; i < notes.size(); ++i) {
        EXPECT_EQ(played.notes[i].rfind(notes[i], 0), 0u) << played.notes[i];
    }
    const bool glides = c.landsAtTick > 0;
    if (c.how == MixAtZero::Table || glides) {
        // The table aimed at the Mix: A is 2n, B 2n + 1 of the lane's lists.
        const std::string list = c.table[0];
        const char slot = std::stoi(list.substr(0, list.find('='))) % 2 == 0 ? 'A' : 'B';
        EXPECT_NE(played.notes[0].find(std::string("modulation table ") + slot + " (MOD TABLE " + slot +
                                       ", TARGET Mix on the " + lane + " page"),
                  std::string::npos)
            << played.notes[0];
    }
    const double at = glides ? c.landsAtTick * 64.0 : change > 0.0 ? tickAt(change) : kNoise;
    // Where the lane is heard and where not, each from a frame on.
    std::vector<std::pair<double, bool>> stretches = {{0.0, heardFirst}};
    if (at < kNoise) {
        stretches.emplace_back(at, !heardFirst);
    }
    for (const auto& [seconds, heard] : c.after) {
        stretches.emplace_back(tickAt(seconds), heard);
    }
    // After a glide, grey once what the lane made while heard has died away.
    expectLitAsHeard(played, plain, stretches, kNoise, kEcho, glides);
}

INSTANTIATE_TEST_SUITE_P(
    Table, HsMixAtZeroTest,
    ::testing::Values(MixCase{"Stutter", "StutterMix", MixAtZero::Set}, MixCase{"Stutter", "StutterMix", MixAtZero::Automated},
                      MixCase{"Stutter", "StutterMix", MixAtZero::Ramped}, MixCase{"Filter", "FilterMix", MixAtZero::Set},
                      MixCase{"Filter", "FilterMix", MixAtZero::FromState},
                      MixCase{"Filter", "FilterMix", MixAtZero::FromStateRaised},
                      MixCase{"Filter", "FilterMix", MixAtZero::Ramped},
                      MixCase{"Filter", "FilterMix", MixAtZero::Table, {"458=0.2"}},
                      // The Filter's table B smooths over 129.6 ms as the plug-in starts: 89.3 ticks.
                      MixCase{"Filter", "FilterMix", MixAtZero::TableGlide, {"459=0.2"}, 90, "0.131"},
                      MixCase{"Filter", "FilterMix", MixAtZero::TableGlide, {"459=0.2", "FilterMix=0"}, 90, "0.131"},
                      MixCase{"Filter", "FilterMix", MixAtZero::TableGlideFromState, {"459=0.2"}, 90, "0.131"},
                      MixCase{"Filter", "FilterMix", MixAtZero::Table, {"459=0.2", "FilterSmoothB=0"}},
                      // Once the table has written its 0 it writes the Mix no more: a Mix the host
                      // sets later stands, up or down; one set while it glides does not.
                      MixCase{"Filter", "FilterMix", MixAtZero::TableGlideThen, {"459=0.2"}, 90, "0.131",
                              {"--auto", "FilterMix@1s=1"}, {{1.0, true}},
                              {"note: from 0.131 s to 1 s: " + kFilterTableB},
                              "RaisedAfter"},
                      MixCase{"Filter", "FilterMix", MixAtZero::TableGlideThen, {"459=0.2"}, 90, "0.131",
                              {"--auto", "FilterMix@0.1s=1"}, {}, {}, "RaisedWhileGliding"},
                      MixCase{"Filter", "FilterMix", MixAtZero::TableGlideThen, {"459=0.2"}, 90, "0.131",
                              {"--auto", "FilterMix@0.3s=0", "--auto", "FilterMix@1.3s=1"}, {{0.3, false}, {1.3, true}},
                              {"note: from 0.131 s to 0.3 s: " + kFilterTableB,
                               "note: from 0.3 s to 1.3 s: the Filter lane's zones change nothing: its FilterMix is 0"},
                              "ToZeroAndBack"},
                      MixCase{"Filter", "FilterMix", MixAtZero::TableGlideThen, {"459=0.2"}, 90, "0.131",
                              {"--auto", "FilterMix@0.6s=1..1.3s=0"}, {{0.6, true}, {1.3, false}},
                              {"note: from 0.131 s to 0.6 s: " + kFilterTableB,
                               "note: from 1.3 s on: the Filter lane's zones change nothing: its FilterMix is 0"},
                              "Ramp"},
                      MixCase{"Filter", "FilterMix", MixAtZero::TableGlideThenProgram, {"459=0.2"}, 90, "0.131",
                              {"--program", "0.8s,0"}, {{0.8, true}},
                              {"note: from 0.131 s to 0.8 s: " + kFilterTableB}},
                      MixCase{"Delay", "DelayMix", MixAtZero::Automated},
                      MixCase{"Delay", "DelayMix", MixAtZero::Ramped},
                      MixCase{"Delay", "DelayMix", MixAtZero::FromStateRaised},
                      MixCase{"Delay", "DelayMix", MixAtZero::Table, {"440=0.2"}},
                      // 1 s of smoothing: its echo of the first zone is heard.
                      MixCase{"Delay", "DelayMix", MixAtZero::TableGlide, {"441=0.2", "DelaySmoothB=1"}, 690, "1.001"},
                      MixCase{"Reverse", "ReversMix", MixAtZero::Ramped}, MixCase{"Reverse", "ReversMix", MixAtZero::Set},
                      MixCase{"Reverse", "ReversMix", MixAtZero::Table, {"450=0.2"}},
                      MixCase{"Reverse", "ReversMix", MixAtZero::TableGlide, {"451=0.2", "ReverseSmoothB=0.3"}, 207, "0.3"},
                      MixCase{"Crush", "CrushMix", MixAtZero::Automated}, MixCase{"Crush", "CrushMix", MixAtZero::Ramped},
                      MixCase{"Crush", "CrushMix", MixAtZero::FromState},
                      MixCase{"Crush", "CrushMix", MixAtZero::Table, {"442=0.2"}},
                      MixCase{"Crush", "CrushMix", MixAtZero::TableGlide, {"443=0.2", "CrushSmoothB=0.3"}, 207, "0.3"}),
    [](const ::testing::TestParamInfo<MixCase>& info) { return mixCaseName(info.param); });

// The plug-in fades into a host bypass over 10 ms of the host's rate, also at a rate it does
// not count at. The plug-in side measures the fade on the plug-in, and the render agrees: its
// output is its input from the frame the fade ends at, and not yet just before; the plot
// lights a lane through the fade.
TEST_F(HsPlayedStatesTest, TheFadeIntoABypassIsThePlugInsOwnAtTheHostsRate) {
    constexpr double kBypassAt = 10000.0;
    for (const double rate : {44100.0, 200000.0, 8000.0}) {
        SCOPED_TRACE(rate);
        const std::optional<double> fade = bypassFadeFrames(rate);
        ASSERT_TRUE(fade);
        EXPECT_NEAR(*fade, rate * 0.01, 2.0);
        HsAudio noise;
        noise.sampleRate = rate;
        noise.channels = {kxtest::noise(40000, 5, 0.5f)};
        input = homeFile("noise.wav");
        std::string error;
        ASSERT_TRUE(writeAudioFile(input, noise, &error)) << error;
        const Played played = play({"--rate", std::to_string(static_cast<int>(rate)), "--zone", "Filter:1-32",
                                    "--param", "masterlevel=0.5", "--auto", "Master Bypass@10000smp=1"});
        ASSERT_EQ(played.code, kExitOk) << played.err;
        const std::vector<float>& dry = noise.channels[0];
        ASSERT_EQ(played.left.size(), dry.size());
        const auto passes = static_cast<std::size_t>(kBypassAt + *fade);
        EXPECT_NE(played.left[passes - 1], dry[passes - 1]);
        for (std::size_t i = passes; i < dry.size(); ++i) ASSERT_EQ(played.left[i], dry[i]) << "frame " << i;
        const auto rows = litRows(played, 0.0, 40000.0);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].second.back().to, kBypassAt + *fade);
    }
}

// While the host bypasses the plug-in no lane is lit and the output is its input; one note
// says so. Set from the start, and automated on and off midway.
TEST_F(HsPlayedStatesTest, NoLaneIsLitWhileTheHostBypassesThePlugIn) {
    const std::vector<float> dry = inputLeft();
    const std::string note = "note: the host bypassed the plug-in (Master Bypass) ";
    const std::string passed = ": once the plug-in had faded into the bypass (10 ms), the input passed through and no zone was heard";
    struct Case {
        std::vector<std::string> args;
        double from, to; // seconds bypassed
        std::vector<std::pair<std::string, std::vector<Lit>>> lit;
        std::vector<std::string> notes;
    };
    const std::vector<std::string> zones = {"--zone", "Filter:5-8", "--zone", "Filter:21-24"};
    auto with = [&](std::vector<std::string> more) {
        more.insert(more.begin(), zones.begin(), zones.end());
        return more;
    };
    const Case cases[] = {
        {with({}), 0, 0, {{"Filter", {ticks(0.5, 1.0), ticks(2.5, 3.0), ticks(4.5, 5.0), ticks(6.5, 7.0)}}}, {}},
        {with({"--param", "Master Bypass=1"}), 0, 8, {}, {note + "for the whole render" + passed}},
        {with({"--auto", "Master Bypass@4.25s=1", "--auto", "Master Bypass@6s=0"}),
         4.25,
         6,
         {{"Filter", {ticks(0.5, 1.0), ticks(2.5, 3.0), ticks(6.5, 7.0)}}},
         {note + "from 4.25 s to 6 s" + passed}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const Played played = play(c.args);
        ASSERT_EQ(played.code, kExitOk) << played.err;
        EXPECT_EQ(played.notes, c.notes);
        EXPECT_EQ(litRows(played, 0.0, kFrames), c.lit);
        ASSERT_EQ(played.left.size(), dry.size());
        // The plug-in passes its input through from 10 ms into the bypass to its end.
        const auto first = static_cast<std::size_t>(c.from * kRate) + 441;
        const auto last = static_cast<std::size_t>(c.to * kRate);
        for (std::size_t i = first; i < last; ++i) ASSERT_EQ(played.left[i], dry[i]) << "frame " << i;
        // And where a lane is lit, the output is not its input.
        for (const auto& [name, stretches] : c.lit)
            for (const Lit& s : stretches) {
                const long differs = firstDifference(played.left, dry, static_cast<std::size_t>(s.from));
                EXPECT_TRUE(differs >= 0 && differs < static_cast<long>(s.to)) << name << " lit from " << s.from;
            }
    }
}

// The window switches MIDI RESTART off at 2 s, with a Filter zone drawn at the start and no
// note held: the sequence stands until then, and the plot lights the zone first in the block
// in which the output first differs from a plain render.
TEST_F(HsPlayedStatesTest, ThePlotLightsTheZoneWhereTheWindowsEditIsFirstHeard) {
    const Played plain = play({});
    const Played edited = play({"--click", "60,262@0s", "--drag", "265,262:319,262@0s", "--click", "329,61@2s"});
    ASSERT_EQ(edited.code, kExitOk) << edited.err;
    ASSERT_EQ(edited.spans.size(), 2u);
    EXPECT_TRUE(edited.spans[0].sequence.freeRunning);
    EXPECT_FALSE(edited.spans[1].sequence.freeRunning);
    EXPECT_EQ(edited.spans[1].from, 2.0 * kRate);
    ASSERT_EQ(edited.notes.size(), 1u);
    EXPECT_EQ(edited.notes[0].rfind("note: from 0 s to 2 s: the sequence never moved, so no zone played", 0), 0u)
        << edited.notes[0];
    const auto rows = litRows(edited, 0.0, kFrames);
    ASSERT_FALSE(rows.empty());
    double firstLit = kFrames;
    for (const auto& row : rows) firstLit = std::min(firstLit, row.second.front().from);
    const long differs = firstDifference(edited.left, plain.left);
    ASSERT_GT(differs, 0);
    // Blocks of 512 frames from the event's frame on.
    const auto blockOf = [](double frame) { return std::floor((frame - 2.0 * kRate) / 512.0); };
    EXPECT_EQ(blockOf(firstLit), blockOf(static_cast<double>(differs)))
        << "lit from " << firstLit << ", heard from " << differs;
    EXPECT_LE(firstLit, static_cast<double>(differs));
}

// An edit in the window that the sequence does not read (the master level's knob) changes
// the sound from its block but leaves one state: the notes are told as for any render.
TEST_F(HsPlayedStatesTest, AnEditTheSequenceDoesNotReadLeavesOneState) {
    const Played plain = play({});
    const Played edited = play({"--drag", "697,484:697,444@1s"});
    ASSERT_EQ(edited.code, kExitOk) << edited.err;
    EXPECT_GE(firstDifference(edited.left, plain.left), static_cast<long>(kRate));
    EXPECT_EQ(edited.spans.size(), 1u);
    EXPECT_EQ(edited.notes, plain.notes);
    ASSERT_EQ(plain.notes.size(), 1u);
    EXPECT_EQ(plain.notes[0].rfind("note: no lane has a zone", 0), 0u);
}

// Live, a program loads on the plug-in's own thread while the render goes on: its state is
// drawn from the block after its load ended, a few blocks after the change.
TEST_F(HsPlayedStatesTest, ALiveRenderDrawsAProgramFromTheBlockAfterItsLoad) {
    if (!addProgram(demoPresetPlan(), "A Demo.kxe"))
        GTEST_SKIP() << "the plug-in object gives no state to write presets with";
    std::string error;
    ASSERT_TRUE(writeAudioFile(input, makeDrumLoop(kRate, 120.0, 1), &error)) << error; // 2 s
    const Played live = play({"--zone", "Filter:1-4", "--program", "0.5s,0", "--realtime"});
    ASSERT_EQ(live.code, kExitOk) << live.err;
    ASSERT_EQ(live.spans.size(), 2u);
    const double loaded = live.spans[1].from;
    EXPECT_GT(loaded, 0.5 * kRate);
    EXPECT_LT(loaded, 0.75 * kRate);
    // The plug-in renders silent blocks while it loads: its state acts from the first block
    // that is not, or a block earlier where the load ended during a block. The block that
    // brings the change plays on: the plug-in takes it at its tick there (34 frames before
    // it), and the load begins once that block is over.
    std::size_t heard = 22528; // the block after the one that brings the change
    const auto silent = [&](std::size_t from) {
        return std::all_of(live.left.begin() + static_cast<long>(from), live.left.begin() + static_cast<long>(from) + 512,
                           [](float x) { return x == 0.0f; });
    };
    while (heard + 512 <= live.left.size() && silent(heard)) heard += 512;
    EXPECT_GE(loaded, static_cast<double>(heard) - 512.0);
    EXPECT_LE(loaded, static_cast<double>(heard));
    const std::vector<std::pair<std::string, std::vector<Lit>>> lit = {
        {"Crush", {{tickAt(1.5), 2.0 * kRate, true}}},
        {"Filter", {ticks(0, 0.5), {std::ceil(loaded / 64.0) * 64.0, tickAt(1.0), true}}}};
    EXPECT_EQ(litRows(live, 0.0, 2.0 * kRate), lit);
}

#endif
