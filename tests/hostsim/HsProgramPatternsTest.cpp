// Across a program load each state's notes and the plot's pattern row name the patterns as
// they played in that state: a pattern a note picked before the load plays on in the program
// from the load, a program that picks its own pattern is named by what it holds there, and
// the patterns a state is said to have played are those it played, not those picked after.
#include "HsPlayedStates.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#ifdef KX_ZELVATREM_BUNDLE

namespace {

class HsProgramPatternsTest : public HsPlayedStatesTest {};

} // namespace

TEST_F(HsProgramPatternsTest, EachStateNamesThePatternsAsItPlayedThemAcrossAProgramLoad) {
    // Program 0: the demo's zones, all in pattern 1. Program 1: a Phaser zone on steps 1-4 of
    // pattern 3, which its own PatternKeys picks.
    HsPresetPlan phaser;
    phaser.values = {{0, 0.2f}};
    phaser.zones = {{KxLane::Phaser, 0, 3, 2}};
    if (!addProgram(demoPresetPlan(), "A Demo.kxe") || !addProgram(phaser, "B Phaser.kxe"))
        GTEST_SKIP() << "the plug-in object gives no state to write presets with";
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::vector<std::string> notes;
        std::vector<std::string> rows; // the rows' labels
        std::vector<std::pair<std::string, std::vector<Lit>>> lit; // up to `to`
        double to = 2.0;                                           // seconds
    };
    const Case cases[] = {
        {"a pattern picked before the load plays on in a program without zones in it",
         {"--zone", "Crush:1-4", "--zone", "Reverb:5-8:2", "--note", "0.5,61", "--program", "1s,0", "--note", "1.2,60"},
         {"note: from 1 s on: pattern 2, which the note at 0.5 s (key 61) picked, holds no zone, so no zone plays "
          "from 1 s to 1.2 s; pick a pattern that holds zones (--note 0.5,60: key 60 is pattern 1)"},
         // The "1" at 1.2 s gives way to the label before it.
         {"Reverse", "Stutter", "Crush", "Filter", "Delay", "Reverb", "pattern", "1", "2", "2: no zone"},
         // The note's block begins at 22016, and the plug-in takes it at a tick counted from there.
         {{"Crush", {{0.0, 22016.0, true}, {tickAt(1.5), 2.0 * kRate, true}}}, {"Reverb", {ticks(0.5, 1.0)}}}},
        {"a program that picks its own pattern",
         {"--zone", "Crush:1-4", "--program", "1.5s,1"},
         {},
         {"Phaser", "Crush", "pattern", "1", "3"},
         {{"Phaser", {ticks(4.0, 4.5)}}, {"Crush", {ticks(0, 0.5)}}},
         4.6},
        {"a pattern picked after the load is not one the state before it played",
         {"--zone", "Crush:1-4:3", "--program", "1s,0", "--note", "2,61"},
         {"note: from 0 s to 1 s: no lane has a zone in pattern 1, the pattern that played, so only the plug-in's "
          "mix, master level and DC blocker act on the sound; Crush has its zones in pattern 3: a MIDI note picks it "
          "(--note 0,62: key 62 is pattern 3), as does --param PatternKeys=0.2083",
          "note: from 1 s on: the note at 2 s (key 61) picked pattern 2, which holds no zone, so no zone plays from "
          "2 s on; pick a pattern that holds zones (--note 2,60: key 60 is pattern 1)"},
         {"Reverse", "Stutter", "Crush", "Filter", "Delay", "pattern", "1: no zone", "1", "2: no zone"},
         // The load splits the blocks, so the note's block begins between ticks; the note comes
         // 8 frames past that block's first tick, and the plug-in takes it there.
         {{"Crush", {{tickAt(1.5), tickAt(2.0) - 64.0, true}}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Played played = play(c.args);
        ASSERT_EQ(played.code, kExitOk) << played.err;
        EXPECT_EQ(played.notes, c.notes);
        EXPECT_EQ(rowLabels(played.spans, played.timing, static_cast<double>(played.left.size()), homeFile("rows.png")),
                  c.rows);
        EXPECT_EQ(litRows(played, 0.0, c.to * kRate), c.lit);
    }
    // The Phaser the second case lights is heard there first: the program's load itself
    // changes nothing before it.
    const Played without = play({"--zone", "Crush:1-4"});
    const Played loaded = play({"--zone", "Crush:1-4", "--program", "1.5s,1"});
    const long heard = firstDifference(loaded.left, without.left);
    EXPECT_GE(heard, static_cast<long>(tickAt(4.0)));
    EXPECT_LT(heard, static_cast<long>(tickAt(4.5)));
}

#endif
