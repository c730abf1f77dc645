// hostsim's command line: every bad word or number is refused with its own
// message, and good ones land in the options as written.
#include "HsOptions.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

using namespace hostsim;

namespace {

// Copies the literals into strings, so a table row can hold a command line as a plain list of
// words. The braces pick the vector's constructor from two iterators, since a pointer into the
// list does not turn into a string.
std::vector<std::string> words(std::initializer_list<const char*> list) { return {list.begin(), list.end()}; }

} // namespace

// Runs the parser over one table of command lines and compares the whole message each time. A
// changed word, range or quote mark in a message therefore fails its row, and the row has to
// change along with the parser.
TEST(HsOptions, EveryBadCommandLineIsRefusedWithItsOwnMessage) {
    struct Case {
        std::vector<std::string> args;
        const char* error;
    };
    // Most rows hold one fault in a line that is otherwise good, so the message cannot come from
    // anything else. Limits are checked after conversion, but the message quotes the value as
    // written: 7201b at 120 BPM is 7201 * 60 / 120 = 3600.5 s, just past 3600, and is still named
    // 7201b. With too many ramp points, the suggested --auto holds the second and third points,
    // even where a fourth was given.
    const Case cases[] = {
        {words({}), "no input file given"},
        {words({"in.wav"}), "no output file given"},
        {words({"in.wav", "out.wav", "third.wav"}), "too many files: third.wav"},
        {words({"--frobnicate", "in.wav", "out.wav"}), "unknown option --frobnicate"},
        {words({"in.wav", "out.wav", "--rate"}), "--rate needs a value"},
        {words({"in.wav", "out.wav", "--rate", "fast"}), "--rate: 'fast' is not a number"},
        {words({"in.wav", "out.wav", "--rate", "48000x"}), "--rate: '48000x' is not a number"},
        {words({"in.wav", "out.wav", "--rate", "nan"}), "--rate: 'nan' is not a number"},
        {words({"in.wav", "out.wav", "--rate", "0x10"}), "--rate: '0x10' is not a number"},
        {words({"in.wav", "out.wav", "--rate", "500"}), "--rate: 500 is outside 1000 to 768000"},
        {words({"in.wav", "out.wav", "--block", "0"}), "--block: 0 is outside 1 to 65536"},
        {words({"in.wav", "out.wav", "--block", "64.5"}), "--block: '64.5' is not a whole number"},
        {words({"in.wav", "out.wav", "--block", "99999999999999999999"}),
         "--block: '99999999999999999999' is not a whole number"},
        {words({"in.wav", "out.wav", "--tempo", "0"}), "--tempo: 0 is outside 1 to 999 BPM"},
        {words({"in.wav", "out.wav", "--tempo", "-120"}), "--tempo: -120 is outside 1 to 999 BPM"},
        {words({"in.wav", "out.wav", "--tempo", "1000"}), "--tempo: 1000 is outside 1 to 999 BPM"},
        {words({"in.wav", "out.wav", "--meter", "4"}), "--meter: '4' is not a meter like 4/4"},
        {words({"in.wav", "out.wav", "--meter", "7/6"}), "--meter: 7/6 is no meter (1 to 64 beats of 1, 2, 4, ... 64)"},
        {words({"in.wav", "out.wav", "--meter", "0/4"}), "--meter: 0/4 is no meter (1 to 64 beats of 1, 2, 4, ... 64)"},
        {words({"in.wav", "out.wav", "--start", "-1"}), "--start: -1 is negative"},
        {words({"in.wav", "out.wav", "--loop", "8"}), "--loop: '8' is not a loop like 0:8 (quarter notes)"},
        {words({"in.wav", "out.wav", "--loop", "8:4"}), "--loop: the loop 8:4 ends before it starts"},
        {words({"in.wav", "out.wav", "--loop", "4:4"}), "--loop: the loop 4:4 has no length"},
        {words({"in.wav", "out.wav", "--loop", "a:4"}),
         "--loop: 'a' is not a position (quarter notes, or a number with b, s, ms or smp)"},
        {words({"in.wav", "out.wav", "--tail", "-2"}), "--tail: -2 is negative"},
        {words({"in.wav", "out.wav", "--tail", "3600.5"}), "--tail: 3600.5 is outside 0 to 3600 s"},
        {words({"in.wav", "out.wav", "--tail", "7201b", "--tempo", "120"}), "--tail: 7201b is outside 0 to 3600 s"},
        {words({"in.wav", "out.wav", "--loop", "0:8:9"}), "--loop: '0:8:9' is not a loop like 0:8 (quarter notes)"},
        {words({"in.wav", "out.wav", "--param", "gain"}), "--param: 'gain' is not PARAMETER=VALUE"},
        {words({"in.wav", "out.wav", "--param", "=0.5"}), "--param: '=0.5' is not PARAMETER=VALUE"},
        {words({"in.wav", "out.wav", "--param", "gain=1.5"}), "--param: value 1.5 is outside 0 to 1"},
        {words({"in.wav", "out.wav", "--param", "gain="}), "--param: '' is not a number"},
        {words({"in.wav", "out.wav", "--auto", "gain=0.5"}), "--auto: 'gain=0.5' is not PARAMETER@TIME=VALUE"},
        {words({"in.wav", "out.wav", "--auto", "gain@soon=0.5"}),
         "--auto: 'soon' is not a time (seconds, or a number with ms, smp or b)"},
        {words({"in.wav", "out.wav", "--auto", "gain@-1=0.5"}), "--auto: -1 is negative"},
        {words({"in.wav", "out.wav", "--auto", "gain@10.5smp=0.5"}),
         "--auto: '10.5smp' is not a time (seconds, or a number with ms, smp or b)"},
        {words({"in.wav", "out.wav", "--auto", "gain@1=-0.1"}), "--auto: value -0.1 is outside 0 to 1"},
        {words({"in.wav", "out.wav", "--note", "1"}), "--note: '1' is not TIME,KEY[,VELOCITY[,LENGTH]]"},
        {words({"in.wav", "out.wav", "--note", "1,128"}), "--note: key 128 is outside 0 to 127"},
        {words({"in.wav", "out.wav", "--note", "1,C3"}), "--note: 'C3' is not a whole number"},
        {words({"in.wav", "out.wav", "--note", "1,60,0"}), "--note: velocity 0 is outside 1 to 127"},
        {words({"in.wav", "out.wav", "--note", "1,60,100,long"}),
         "--note: 'long' is not a time (seconds, or a number with ms, smp or b)"},
        {words({"in.wav", "out.wav", "--note", "1,60,100,1,2"}), "--note: '1,60,100,1,2' is not TIME,KEY[,VELOCITY[,LENGTH]]"},
        {words({"in.wav", "out.wav", "--program", "1"}), "--program: '1' is not TIME,PROGRAM"},
        {words({"in.wav", "out.wav", "--program", "1,-1"}), "--program: program -1 is outside 0 to 127"},
        {words({"in.wav", "out.wav", "--preset", "a.kxe", "--state", "b.axhs"}),
         "--preset and --state cannot be used together"},
        {words({"--demo", "in.wav"}), "--demo takes no input or output file (use --out-dir)"},
        {words({"in.wav", "out.wav", "--out-dir", "x"}), "--out-dir is only for --demo"},
        {words({"--list-params", "in.wav"}), "too many files: in.wav"},
        {words({"in.wav", "out.wav", "--zone", "Filter"}), "--zone: 'Filter' is not LANE:FIRST-LAST[:PATTERN]"},
        {words({"in.wav", "out.wav", "--zone", "Filter:9-4"}), "--zone: the steps 9-4 end before they start"},
        {words({"in.wav", "out.wav", "--zone", "Filter:0-4"}), "--zone: step 0 is outside 1 to 32"},
        {words({"in.wav", "out.wav", "--zone", "Filter:5-33"}), "--zone: step 33 is outside 1 to 32"},
        {words({"in.wav", "out.wav", "--zone", "Filter:5"}), "--zone: '5' is not a span of steps like 5-8"},
        {words({"in.wav", "out.wav", "--zone", "Filter:1-4:13"}), "--zone: pattern 13 is outside 1 to 12"},
        {words({"in.wav", "out.wav", "--zone", "Filter:1-4", "--preset", "a.kxe"}),
         "--zone builds its own state: it cannot be used with --preset or --state"},
        {words({"in.wav", "out.wav", "--loop-bar", "1-16", "--steps-per-beat", "2"}), ""},
        // What each mode takes.
        {words({"--demo", "--out-dir", "d", "--plugin", "p", "--quiet", "--editor", "e.png", "--scale", "2"}), ""},
        {words({"--show-preset", "x.kxe"}), ""},
        {words({"--list-params", "--plugin", "p", "--zone", "Filter:1-4", "--rate", "48000"}), ""},
        {words({"in.wav", "out.wav", "--zone", "Crush:1-2", "--steps-per-beat", "5"}),
         "--steps-per-beat: 5 is not one of 1, 4/3, 2, 3, 4 or 8"},
        {words({"in.wav", "out.wav", "--steps-per-beat", ""}),
         "--steps-per-beat: '' is not one of 1, 4/3, 2, 3, 4 or 8"},
        {words({"in.wav", "out.wav", "--steps-per-beat", "fast"}),
         "--steps-per-beat: 'fast' is not one of 1, 4/3, 2, 3, 4 or 8"},
        {words({"in.wav", "out.wav", "--bits", "8"}), "--bits: '8' is not 16, 24 or 32f"},
        {words({"in.wav", "out.wav", "--auto", "gain@1=0.5..2s"}),
         "--auto: 'gain@1=0.5..2s' is not PARAMETER@TIME=VALUE..TIME=VALUE"},
        {words({"in.wav", "out.wav", "--auto", "gain@1=0.5..2s=3"}), "--auto: value 3 is outside 0 to 1"},
        // A ramp has two points; the message gives the next ramp as its own --auto.
        {words({"in.wav", "out.wav", "--auto", "m@1s=0..2s=1..3s=0"}),
         "--auto: 'm@1s=0..2s=1..3s=0' has more than two points: a ramp goes from one point to the next, and "
         "another --auto gives the next ramp (--auto m@2s=1..3s=0)"},
        {words({"in.wav", "out.wav", "--auto", "m@1=0..2=1..3=0..4=1"}),
         "--auto: 'm@1=0..2=1..3=0..4=1' has more than two points: a ramp goes from one point to the next, and "
         "another --auto gives the next ramp (--auto m@2=1..3=0)"},
        // An output option names one file: a second is refused, whichever option it is.
        {words({"in.wav", "out.wav", "--plot", "a.png", "--plot", "b.png"}),
         "--plot is given twice ('a.png' and 'b.png'): it names one output; give it once"},
        {words({"in.wav", "out.wav", "--save-state", "a.axhs", "--save-state", "b.axhs", "--save-state", "c.axhs"}),
         "--save-state is given 3 times ('a.axhs', 'b.axhs' and 'c.axhs'): it names one output; give it once"},
        {words({"--demo", "--out-dir", "d", "--out-dir", "e"}),
         "--out-dir is given twice ('d' and 'e'): it names one output; give it once"},
        {words({"in.wav", "out.wav", "--plot", "a.png", "--plot", "a.png"}),
         "--plot is given twice ('a.png' and 'a.png'): it names one output; give it once"},
        // Repeatable options add up, the other single ones keep their last value.
        {words({"in.wav", "out.wav", "--editor", "a.png", "--editor", "b.png@1s", "--zone", "Filter:1-4", "--zone",
                "Crush:5-8", "--param", "a=1", "--param", "b=0", "--note", "0,60", "--note", "1,61", "--click",
                "1,1", "--click", "2,2", "--program", "0,1", "--program", "1,2", "--auto", "a@0=1", "--auto",
                "a@1=0"}),
         ""},
    };
    for (const Case& c : cases) {
        // Each row is parsed on its own, so nothing set by one command line reaches the next.
        const HsParseResult result = parseArguments(c.args);
        // An EXPECT lets the loop go on after a mismatch, so one run shows all the failing rows,
        // each with its words printed.
        EXPECT_EQ(result.error, c.error) << ::testing::PrintToString(c.args);
    }
}

// Gives many options at once and reads each back from its field. The input file stands after
// --plugin and the output file at the very end, so the files are told apart by their order among
// the words that belong to no option, not by where they stand in the line.
TEST(HsOptions, AFullCommandLineLandsInTheOptions) {
    const HsParseResult result = parseArguments(
        words({"--plugin", "X.aaxplugin", "in.flac", "--rate", "48000", "--block", "17", "--tempo", "98.5",
               "--meter", "7/8", "--start", "2", "--loop", "4:12", "--stopped", "--tail", "1.5", "--param",
               "Cut=off=0.25", "--auto", "#3@250ms=1", "--note", "8b,36,90,100smp", "--note", "1.5s,48",
               "--program", "22050smp,5", "--state", "s.axhs", "--save-state", "t.axhs", "--quiet", "out.aiff"}));
    // Stops here on a refused line, since the fields checked below mean nothing unless the parse
    // went through.
    ASSERT_TRUE(result.ok()) << result.error;
    const HsOptions& o = result.options;
    EXPECT_EQ(o.plugin, "X.aaxplugin");
    EXPECT_EQ(o.input, "in.flac");
    EXPECT_EQ(o.output, "out.aiff");
    EXPECT_EQ(o.sampleRate, 48000.0);
    EXPECT_EQ(o.blockSize, 17);
    EXPECT_EQ(o.transport.tempo, 98.5);
    EXPECT_EQ(o.transport.meterNumerator, 7);
    EXPECT_EQ(o.transport.meterDenominator, 8);
    // A bare number counts quarter notes for --start and --loop, so 2 is two quarter notes. For
    // --tail below, the bare 1.5 is seconds.
    EXPECT_EQ(o.transport.startBeats, 2.0);
    EXPECT_EQ(o.transport.loopStartBeats, 4.0);
    EXPECT_EQ(o.transport.loopEndBeats, 12.0);
    EXPECT_FALSE(o.transport.playing);
    EXPECT_EQ(o.tailSeconds, 1.5);
    // The count is asserted before the element is read, because indexing an empty vector is
    // undefined. The other lists below are guarded in the same way.
    ASSERT_EQ(o.parameters.size(), 1u);
    EXPECT_EQ(o.parameters[0].parameter, "Cut=off"); // the value follows the last '='
    EXPECT_EQ(o.parameters[0].value, 0.25);
    ASSERT_EQ(o.automation.size(), 1u);
    EXPECT_EQ(o.automation[0].parameter, "#3");
    // An automation time keeps the unit and the number it was written with: 250ms stays 250 in
    // milliseconds and is not turned into 0.25 seconds. Notes and programs below keep theirs
    // likewise, whereas --start, --loop and --tail end up in one fixed unit.
    EXPECT_EQ(o.automation[0].time.unit, HsTime::kMilliseconds);
    EXPECT_EQ(o.automation[0].time.amount, 250.0);
    ASSERT_EQ(o.notes.size(), 2u);
    // The first note, 8b,36,90,100smp, gives all four parts: time, key, velocity and length. Its
    // time is in quarter notes and its length in samples, so each of the two carries its own unit.
    EXPECT_EQ(o.notes[0].time.unit, HsTime::kBeats);
    EXPECT_EQ(o.notes[0].key, 36);
    EXPECT_EQ(o.notes[0].velocity, 90);
    // The length may be absent, so it is asserted before it is dereferenced.
    ASSERT_TRUE(o.notes[0].length);
    EXPECT_EQ(o.notes[0].length->unit, HsTime::kSamples);
    // The second note, 1.5s,48, stops after its key. The velocity then becomes 100 and the length
    // stays unset, which is distinct from a length of zero.
    EXPECT_EQ(o.notes[1].velocity, 100);
    EXPECT_FALSE(o.notes[1].length);
    ASSERT_EQ(o.programs.size(), 1u);
    EXPECT_EQ(o.programs[0].program, 5);
    EXPECT_EQ(o.programs[0].time.amount, 22050.0);
    EXPECT_EQ(o.stateFile, "s.axhs");
    EXPECT_EQ(o.saveStateFile, "t.axhs");
    EXPECT_TRUE(o.quiet);
}

// Covers the options that describe lanes, the loop bar, ramps and the output format, among them
// parts that may be left out and values that are not plain numbers.
TEST(HsOptions, LanesRampsAndTheOutputFormatLandInTheOptions) {
    const HsParseResult result =
        parseArguments(words({"in.wav", "out.flac", "--zone", "Filter:5-8", "--zone", "tonal-delay:1-32:12",
                              "--loop-bar", "1-16", "--steps-per-beat", "4/3", "--bits", "16", "--realtime",
                              "--auto", "Swing@1b=0..2.5s=0.3", "--plot", "p.png"}));
    ASSERT_TRUE(result.ok()) << result.error;
    const HsOptions& o = result.options;
    ASSERT_EQ(o.zones.size(), 2u);
    // The lane's name is kept just as typed, and the steps keep the count from 1 that the command
    // line uses, so 5-8 is stored as 5 and 8 rather than shifted to start from 0.
    EXPECT_EQ(o.zones[0].lane, "Filter");
    EXPECT_EQ(o.zones[0].first, 5);
    EXPECT_EQ(o.zones[0].last, 8);
    // Filter:5-8 names no pattern and gets pattern 1. The second zone names 12, the highest that
    // is taken.
    EXPECT_EQ(o.zones[0].pattern, 1);
    EXPECT_EQ(o.zones[1].pattern, 12);
    EXPECT_EQ(o.loopBar, std::make_pair(1, 16));
    // The fraction has to give the same double as 4.0 / 3.0, since the comparison is exact. A
    // rounded decimal such as 1.333 would fail.
    EXPECT_EQ(o.stepsPerBeat, 4.0 / 3.0);
    EXPECT_EQ(o.bits, HsBits::k16);
    EXPECT_TRUE(o.realtime);
    // A ramp is one automation entry and not two: the first point fills the entry's own time and
    // value, the second its rampTo and rampValue. The two ends may differ in unit, here quarter
    // note 1 to 2.5 seconds.
    ASSERT_EQ(o.automation.size(), 1u);
    EXPECT_EQ(o.automation[0].time.unit, HsTime::kBeats);
    ASSERT_TRUE(o.automation[0].rampTo);
    EXPECT_EQ(o.automation[0].rampTo->amount, 2.5);
    EXPECT_EQ(o.automation[0].rampValue, 0.3);
    EXPECT_EQ(o.plotFile, "p.png");
}

// Checks the time reader on its own, apart from any option. Good text gives a number with its
// unit, and a number without a unit counts as seconds.
TEST(HsOptions, TimesReadInTheirUnits) {
    struct Case {
        const char* text;
        HsTime::Unit unit;
        double amount;
    };
    const Case cases[] = {
        {"2", HsTime::kSeconds, 2.0},        {"2.5s", HsTime::kSeconds, 2.5},
        {"250ms", HsTime::kMilliseconds, 250.0}, {"44100smp", HsTime::kSamples, 44100.0},
        {"8b", HsTime::kBeats, 8.0},         {"0", HsTime::kSeconds, 0.0},
    };
    for (const Case& c : cases) {
        const auto time = parseTime(c.text);
        // The result is dereferenced on the next lines, so a missing one must end the test here.
        // The rows after it then go unchecked.
        ASSERT_TRUE(time) << c.text;
        EXPECT_EQ(time->unit, c.unit) << c.text;
        EXPECT_EQ(time->amount, c.amount) << c.text;
    }
    // Each of these must give no time at all: no number, a unit alone, a blank before or within,
    // an unknown unit, infinity, a number too large for a double (1e999), and a negative one. The
    // options report a negative time with a message of its own, which the tests further down
    // check.
    for (const char* bad : {"", "s", "ms", "1 s", " 1", "1m", "inf", "1e999", "-0.5"}) {
        EXPECT_FALSE(parseTime(bad)) << bad;
    }
}

// --start and --loop take every form of a time, a bare number counting quarter notes as the
// host's transport does; samples wait for the rate, which may be the input's.
TEST(HsOptions, StartAndLoopTakeEveryTimeForm) {
    struct Case {
        std::vector<std::string> args;
        double startBeats;
    };
    // At 120 BPM, the tempo when none is given, a second is two quarter notes: 2s gives 4, 500ms
    // gives 1, and 22050 samples at 44100 Hz are half a second and give 1. In the last row --tempo
    // follows --start, and 1s still gives 90 / 60 = 1.5, so the conversion has to wait until the
    // whole line is read.
    const Case cases[] = {
        {words({"--start", "3"}), 3.0},           {words({"--start", "4b"}), 4.0},
        {words({"--start", "2s"}), 4.0},          {words({"--start", "2.5"}), 2.5},
        {words({"--start", "500ms"}), 1.0},       {words({"--start", "22050smp", "--rate", "44100"}), 1.0},
        {words({"--start", "1s", "--tempo", "90"}), 1.5},
    };
    for (const Case& c : cases) {
        // The row is const, so its words are copied before the two file names are added behind
        // them.
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"in.wav", "out.wav"});
        const HsParseResult r = parseArguments(args);
        ASSERT_TRUE(r.ok()) << r.error;
        // Exact comparison of doubles works here because the expected values, such as 1.5 and 2.5,
        // are held exactly in binary.
        EXPECT_EQ(r.options.transport.startBeats, c.startBeats) << ::testing::PrintToString(c.args);
    }
    // No --rate is given, so the parser cannot turn samples into quarter notes. The result is not
    // const because resolvePositions fills in the positions later.
    HsParseResult samples =
        parseArguments(words({"in.wav", "out.wav", "--start", "11025smp", "--loop", "1s:88200smp"}));
    ASSERT_TRUE(samples.ok()) << samples.error;
    EXPECT_EQ(samples.options.transport.startBeats, 0.0) << "samples wait for the rate";
    std::string error;
    // Second step, to be run once the rate is known. 11025 samples at 44100 Hz are 0.25 s, or 0.5
    // quarter notes at 120 BPM. The loop's 1s gives 2, and its 88200 samples, 2 s, give 4.
    ASSERT_TRUE(resolvePositions(samples.options, 44100.0, &error)) << error;
    EXPECT_EQ(samples.options.transport.startBeats, 0.5);
    EXPECT_EQ(samples.options.transport.loopStartBeats, 2.0);
    EXPECT_EQ(samples.options.transport.loopEndBeats, 4.0);
    // With no samples in the loop, the parser alone settles both ends, even in mixed units: 1s
    // becomes 2 quarter notes beside 4b, with no call to resolvePositions.
    HsParseResult loop = parseArguments(words({"in.wav", "out.wav", "--loop", "1s:4b"}));
    ASSERT_TRUE(loop.ok()) << loop.error;
    EXPECT_EQ(loop.options.transport.loopStartBeats, 2.0);
    EXPECT_EQ(loop.options.transport.loopEndBeats, 4.0);
    // The ends are compared after conversion, not by their bare numbers' units: 1s is 2 quarter
    // notes at 120 BPM, which lies before 3b. The message still shows both ends as typed.
    EXPECT_EQ(parseArguments(words({"in.wav", "out.wav", "--loop", "3b:1s"})).error,
              "--loop: the loop 3b:1s ends before it starts");
    EXPECT_EQ(parseArguments(words({"in.wav", "out.wav", "--start", "-2s"})).error, "--start: -2s is negative");
    EXPECT_EQ(parseArguments(words({"in.wav", "out.wav", "--start", "soon"})).error,
              "--start: 'soon' is not a position (quarter notes, or a number with b, s, ms or smp)");
    // A loop in samples that ends where it starts is found once the rate is known.
    HsParseResult empty = parseArguments(words({"in.wav", "out.wav", "--loop", "1s:44100smp"}));
    // The parse has to succeed, since the length of 44100 samples is not known yet.
    ASSERT_TRUE(empty.ok()) << empty.error;
    // At 44100 Hz, 44100 samples are 1 s, the same place as the start. A fault found this late
    // comes back as false with the message in error, worded as the parser words it, so a caller
    // has to check this result as well as the parser's.
    EXPECT_FALSE(resolvePositions(empty.options, 44100.0, &error));
    EXPECT_EQ(error, "--loop: the loop 1s:44100smp has no length");
}

// Every option that takes a time or a position, with what goes before and after the
// time in its value.
const std::vector<std::pair<std::string, std::pair<std::string, std::string>>>& timedOptions() {
    // The list is built on the first call and then shared by the tests that walk it. An option
    // with two places for a time has two rows: --note for its time and its length, --auto for its
    // first point and its ramp's end. The text around the time must be good in itself, or a test
    // would see some other message. A new option that takes a time needs a row here to be covered.
    static const std::vector<std::pair<std::string, std::pair<std::string, std::string>>> options = {
        {"--tail", {"", ""}},           {"--note", {"", ",60"}},         {"--note", {"0,60,100,", ""}},
        {"--program", {"", ",1"}},      {"--auto", {"gain@", "=1"}},     {"--auto", {"gain@0=0..", "=1"}},
        {"--editor", {"w.png@", ""}},   {"--click", {"10,10@", ""}},     {"--drag", {"1,1:2,2@", ""}},
        {"--wheel", {"10,10,1@", ""}},  {"--key", {"a@", ""}},           {"--start", {"", ""}},
        {"--loop", {"0:", ""}},
    };
    return options;
}

// Every option that takes a time takes each of its forms: seconds bare or with s,
// milliseconds, samples and quarter notes.
TEST(HsOptions, EveryOptionThatTakesATimeTakesEachForm) {
    // All the forms are later than zero and shorter than an hour, so they fit behind the 0: of
    // --loop and the 0=0.. of a ramp, and stay within what --tail takes.
    const std::vector<std::string> forms = {"2", "2s", "500ms", "8b", "22050smp"};
    for (const auto& [option, around] : timedOptions()) {
        for (const std::string& form : forms) {
            // Puts the form into its place: for a note's length, 0,60,100, and 500ms make
            // 0,60,100,500ms.
            const std::string value = around.first + form + around.second;
            const HsParseResult result = parseArguments({"in.wav", "out.wav", option, value});
            EXPECT_TRUE(result.ok()) << option << " " << value << ": " << result.error;
        }
    }
    // The tail is stored in seconds whatever its form, so samples need the rate and quarter notes
    // the tempo: 22050 / 44100 = 0.5 s, and 8 * 60 / 96 = 5 s.
    HsParseResult tail = parseArguments({"in.wav", "out.wav", "--tail", "22050smp", "--rate", "44100"});
    ASSERT_TRUE(tail.ok()) << tail.error;
    EXPECT_EQ(tail.options.tailSeconds, 0.5);
    tail = parseArguments({"in.wav", "out.wav", "--tail", "8b", "--tempo", "96"});
    ASSERT_TRUE(tail.ok()) << tail.error;
    EXPECT_EQ(tail.options.tailSeconds, 5.0);
}

// A time or a position that is good but for its sign is called negative, in one wording
// for every option that takes one.
TEST(HsOptions, EveryOptionThatTakesATimeCallsANegativeOneNegative) {
    for (const auto& [option, around] : timedOptions()) {
        for (const std::string form : {"-1", "-1s", "-250ms", "-2b", "-10smp"}) {
            const std::string value = around.first + form + around.second;
            // The message names just the time and not the whole value: 0,60,100,-2b is answered
            // with -2b. For --loop, 0:-1 must be called negative and not a loop that ends before
            // it starts, so the sign is checked ahead of the order of the ends.
            EXPECT_EQ(parseArguments({"in.wav", "out.wav", option, value}).error, option + ": " + form + " is negative")
                << value;
        }
    }
}

// A time or a position left empty (a bare @, a comma with nothing after it) is called
// missing, in one wording for every option that takes one.
TEST(HsOptions, EveryOptionThatTakesATimeCallsAMissingOneMissing) {
    for (const auto& [option, around] : timedOptions()) {
        // Joins what stands before and after with no time between, which gives values such as
        // gain@=1 or 0:.
        const std::string value = around.first + around.second;
        // These two take positions, whose bare numbers are quarter notes, so their message lists
        // the forms differently from the options that take times in seconds.
        const bool position = option == "--start" || option == "--loop";
        EXPECT_EQ(parseArguments({"in.wav", "out.wav", option, value}).error,
                  option + (position ? ": the position is missing (quarter notes, or a number with b, s, ms or smp)"
                                     : ": the time is missing (seconds, or a number with ms, smp or b)"))
            << value;
    }
    // Here the key's name is left out along with the time, and the time is still the part that is
    // called missing.
    EXPECT_EQ(parseArguments({"in.wav", "out.wav", "--key", "@"}).error,
              "--key: the time is missing (seconds, or a number with ms, smp or b)");
}

// An option that takes one value keeps the last one given, as the help says; an output
// option given twice is refused (the table above).
TEST(HsOptions, ASingleValueGivenAgainKeepsTheLastAndTheHelpSaysSo) {
    // Each option is given twice with different values, so keeping the first would show: 100 then
    // 140 must give 140.
    const HsParseResult result = parseArguments(words({"in.wav", "out.wav", "--tempo", "100", "--tempo", "140",
                                                       "--block", "64", "--block", "17", "--preset", "a.kxe",
                                                       "--preset", "b.kxe", "--bits", "16", "--bits", "24"}));
    ASSERT_TRUE(result.ok()) << result.error;
    EXPECT_EQ(result.options.transport.tempo, 140.0);
    EXPECT_EQ(result.options.blockSize, 17);
    EXPECT_EQ(result.options.presetFile, "b.kxe");
    EXPECT_EQ(result.options.bits, HsBits::k24);
    const std::string help = usageText();
    // The text looked for spans a line break in the help, so wrapping that paragraph differently
    // fails the test even with the same words.
    EXPECT_NE(help.find("An option not marked repeatable takes one value: given again, its last value counts; an "
                        "output\noption (--plot, --save-state, --out-dir) given twice is refused.\n"),
              std::string::npos)
        << help;
    // Every option that adds up says so.
    for (const char* repeatable : {"--editor", "--click", "--drag", "--wheel", "--key", "--zone", "--param", "--auto",
                                   "--note", "--program"}) {
        // The blanks on both sides match the name as an entry of the list, indented by two, and
        // keep it from matching as the start of a longer name.
        const std::size_t at = help.find(std::string("  ") + repeatable + " ");
        ASSERT_NE(at, std::string::npos) << repeatable;
        // The entry ends where the next one starts, so the word found must be in this option's own
        // text and not a neighbour's. For the last entry there is no next one, and substr then
        // takes all that is left.
        const std::size_t next = help.find("\n  --", at + 1);
        EXPECT_NE(help.substr(at, next - at).find("repeatable"), std::string::npos) << repeatable;
    }
}

// The help says what --zone is refused with, what a note's length and velocity do, and that
// --param takes a switch's values as --list-params shows them.
TEST(HsOptions, TheHelpSaysWhatZoneNoteAndParamTake) {
    const std::string help = usageText();
    // Several of these pieces include line breaks and the indent of the help's second column, so
    // they fix the layout as well as the words.
    for (const char* text : {"--zone builds a state of its own and is refused\nwith --preset or --state",
                             "LENGTH more than 0, held to the end\n",
                             "without LENGTH; VELOCITY (1 to 127, default 100)\n",
                             "changes nothing in this plug-in's sound",
                             "or a value as\n                                  --list-params shows it, in any case: one of its "
                             "texts (On, Off,\n                                  bypass, ...) or a number with its "
                             "unit (50.48%)",
                             "automation point, V as --param takes it (0.5, On, 50.48%, ...)"}) {
        EXPECT_NE(help.find(text), std::string::npos) << text << "\n" << help;
    }
    EXPECT_EQ(help.find("Without --preset or --state, --zone"), std::string::npos) << help;
    // On is not a number, yet the parser takes it and keeps it in text, as typed. The name may
    // hold a blank, since it is all that stands before the equals sign.
    const HsParseResult result = parseArguments(words({"in.wav", "out.wav", "--param", "Bypass Filter=On"}));
    ASSERT_TRUE(result.ok()) << result.error;
    ASSERT_EQ(result.options.parameters.size(), 1u);
    EXPECT_EQ(result.options.parameters[0].text, "On");
}

// The help says where a start at or past the loop's end goes, as the host's transport takes it.
TEST(HsOptions, TheHelpSaysWhereAStartPastTheLoopGoes) {
    // In the help's example the loop is 4 long, so a start at 9 goes back by two lengths: 9 - 2 *
    // 4 = 1.
    EXPECT_NE(usageText().find("  --loop A:B                      transport loop from position A to B (as --start); a "
                               "--start at or\n"
                               "                                  past B plays the first block there, then goes back "
                               "by whole loop\n"
                               "                                  lengths (--loop 0:4 --start 9 goes on as --start 1 "
                               "would)\n"),
              std::string::npos)
        << usageText();
}

// A place on the transport beyond the farthest the plug-in follows (500,000,000 quarter
// notes) is refused, named as written with the range, in every form, from just past it
// on; the farthest itself is taken.
TEST(HsOptions, PositionsBeyondTheFarthestAreRefusedWithTheRange) {
    // The ending all the refusals share. The rows come as close as 500000000.001, which a double
    // keeps apart from the limit but a float would not, its steps there being 32. They also reach
    // 1e19, more than a signed 64-bit integer can hold, so the limit has to be checked before any
    // conversion to such an integer.
    const std::string range = " is outside the positions hostsim plays, 0 to 500000000 quarter notes";
    struct Case {
        std::vector<std::string> args;
        std::string error;
    };
    // At 120 BPM a second is two quarter notes, and at 44100 Hz 11025000000000 samples
    // are 500000000 quarter notes.
    const Case cases[] = {
        {{"--start", "500000000.001"}, "--start: 500000000.001" + range},
        {{"--start", "500000001"}, "--start: 500000001" + range},
        {{"--start", "250000000.001s"}, "--start: 250000000.001s" + range},
        {{"--start", "250000000001ms"}, "--start: 250000000001ms" + range},
        {{"--start", "11025000000001smp", "--rate", "44100"}, "--start: 11025000000001smp" + range},
        {{"--start", "1e19"}, "--start: 1e19" + range},
        {{"--start", "1e300"}, "--start: 1e300" + range},
        {{"--start", "1e306s"}, "--start: 1e306s" + range},
        {{"--start", "1e19smp", "--rate", "44100"}, "--start: 1e19smp" + range},
        {{"--loop", "0:500000000.001"}, "--loop: 500000000.001" + range},
        {{"--loop", "500000001:500000002"}, "--loop: 500000001" + range},
        {{"--loop", "1e19:1e20"}, "--loop: 1e19" + range},
        {{"--start", "500000000"}, ""},
        {{"--start", "250000000s"}, ""},
        {{"--start", "11025000000000smp", "--rate", "44100"}, ""},
        {{"--loop", "0:500000000"}, ""},
        {{"--loop", "499999999.5:500000000"}, ""},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"in.wav", "out.wav"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        // The rows in samples give --rate, which lets the parser itself refuse them. When both
        // ends of a loop are too far, as in 1e19:1e20, the first is the one named.
        EXPECT_EQ(parseArguments(args).error, c.error) << ::testing::PrintToString(c.args);
    }
}

namespace {

// Each option --help lists, by its name, with the word for its value ("" for a switch).
std::map<std::string, std::string> optionsOfHelp(const std::string& help) {
    std::map<std::string, std::string> options;
    std::istringstream lines(help);
    std::string line;
    while (std::getline(lines, line)) {
        // Searching backwards from position 0 can match only at the start, so this asks whether
        // the line begins with two blanks and a dash. Headings and the deeper indented lines that
        // continue an entry are passed over.
        if (line.rfind("  -", 0) != 0) {
            continue;
        }
        // "  -h,--help   this text", "  --plugin PATH   the plug-in bundle ..."
        const std::size_t nameEnd = line.find(' ', 2);
        const std::string names = line.substr(2, nameEnd - 2);
        std::string value;
        // One blank after the name is followed by the value's word, while two or more lead to the
        // description. In "  --plugin PATH   the plug-in", the name ends at index 10 and index 11
        // holds P, so PATH is the value.
        if (nameEnd != std::string::npos && line[nameEnd + 1] != ' ') {
            value = line.substr(nameEnd + 1, line.find(' ', nameEnd + 1) - nameEnd - 1);
        }
        std::istringstream each(names);
        std::string name;
        // Names joined by a comma, such as -h,--help, become an entry each, with the same value.
        while (std::getline(each, name, ',')) {
            options[name] = value;
        }
    }
    return options;
}

// Each option of the options table in hostsim's manual, by its name, with the word for
// its value: the first cell of each row, in code spans ("`-h`, `--help`", "`--bits
// 16\|24\|32f`").
std::map<std::string, std::string> optionsOfManual(const std::string& path) {
    std::map<std::string, std::string> options;
    // A manual that cannot be opened gives no lines and so an empty map, which the test below
    // reports as a missing option.
    std::ifstream manual(path);
    std::string line;
    bool inTable = false;
    while (std::getline(manual, line)) {
        if (line.rfind("## ", 0) == 0) {
            // Each second-level heading decides anew, so the table counts only between the Options
            // heading and the next one of that level. Renaming the heading would leave the map
            // empty.
            inTable = line == "## Options";
            continue;
        }
        // Option rows begin with a bar, a blank and a code span, which leaves out the table's
        // header and the line of dashes under it.
        if (!inTable || line.rfind("| `", 0) != 0) {
            continue;
        }
        std::string cell;
        // Reads the first cell, from behind the leading bar to the next bar that is not escaped.
        // An escaped bar loses its backslash, so 16\|24\|32f becomes 16|24|32f, the form to be
        // compared with the help.
        for (std::size_t i = 1; i < line.size() && line[i] != '|'; ++i) {
            if (line[i] == '\\' && i + 1 < line.size() && line[i + 1] == '|') {
                ++i;
            }
            cell += line[i];
        }
        // Goes through the cell's code spans one by one. Unlike in the help, each span carries its
        // own value: whatever follows its first blank, or none. A span that is never closed runs
        // to the cell's end and stops the loop.
        for (std::size_t open = cell.find('`'); open != std::string::npos;) {
            const std::size_t close = cell.find('`', open + 1);
            const std::string span = cell.substr(open + 1, close - open - 1);
            const std::size_t blank = span.find(' ');
            options[span.substr(0, blank)] = blank == std::string::npos ? "" : span.substr(blank + 1);
            open = close == std::string::npos ? close : cell.find('`', close + 1);
        }
    }
    return options;
}

} // namespace

// The manual's table of options and --help name the same options, each with the same word
// for its value, so that neither holds an option the other lacks.
TEST(HsOptions, TheManualsTableListsEveryOptionTheHelpListsAndNoOther) {
    // The path starts at the source folder set by the build, so the test needs the source tree in
    // place when it runs, not only when it is built.
    const std::string manual = std::string(KX_SOURCE_DIR) + "/hostsim/README.md";
    const std::map<std::string, std::string> inHelp = optionsOfHelp(usageText());
    const std::map<std::string, std::string> inManual = optionsOfManual(manual);
    // If the help's layout changed so that few lines or none were recognised, the loops below
    // would have little to compare. This lower bound makes that a failure. It is a minimum, so
    // adding options does not require changing it.
    ASSERT_GE(inHelp.size(), 30u) << usageText();
    for (const auto& [name, value] : inHelp) {
        const auto row = inManual.find(name);
        // The row is dereferenced next, so a name the manual lacks ends the test, and later
        // missing names show only once this one is added.
        ASSERT_NE(row, inManual.end()) << name << " is missing from the table in " << manual;
        EXPECT_EQ(row->second, value) << name;
    }
    // The other direction needs the names alone, since the values of shared options were compared
    // above.
    for (const auto& [name, value] : inManual) {
        EXPECT_EQ(inHelp.count(name), 1u) << name << " stands in the table in " << manual << " but not in --help";
    }
}
