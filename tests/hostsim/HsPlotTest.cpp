// The plot of a render stays readable at any length: no text covers another, the step
// numbers give way to bar numbers and the time labels thin out where they would crowd,
// and a free-running sequence is drawn from the note that runs it. The steps and zones
// are drawn where they played, following each return of the host's loop; the bars and
// beats follow the host's meter; and a wave shows the louder of its channels.
#include "HsPlot.h"
#include "HsPlotStyle.h"
#include "HsSequencePlayed.h"
#include "HsSequenceTimeline.h"
#include "HsWindowTestSupport.h"
#include "KxTestHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <utility>

using namespace hostsim;

namespace {

class HsPlotTest : public kxtest::TempHomeTest {};

HsAudio silence(double seconds, double rate) {
    HsAudio audio;
    audio.sampleRate = rate;
    audio.channels = {std::vector<float>(static_cast<std::size_t>(seconds * rate), 0.0f)};
    return audio;
}

HsSequence filterOnFiveToEight(double stepsPerBeat) {
    HsSequence sequence;
    sequence.stepsPerBeat = stepsPerBeat;
    HsSequence::Lane lane;
    lane.name = "Filter";
    for (int s = 4; s < 8; ++s) lane.zones[0][static_cast<std::size_t>(s)] = true;
    sequence.lanes = {lane};
    return sequence;
}

// The plug-in moves its step at its ticks of 64 frames: a step whose time falls within a
// tick begins at the next.
double tickAfter(double frame) { return std::ceil(frame / 64.0) * 64.0; }

// Whether a pixel is the lit green of a lane.
bool lit(std::uint32_t pixel) { return ((pixel >> 8) & 0xFF) > ((pixel >> 16) & 0xFF) + 60; }

// The ruler's numbers, left to right.
std::vector<std::string> rulerNumbers(const std::vector<HsPlotLabel>& labels) {
    std::vector<std::pair<double, std::string>> found;
    for (const HsPlotLabel& l : labels)
        if (l.bottom < 30.0 && l.left > 100.0) found.emplace_back(l.left, l.text);
    std::sort(found.begin(), found.end());
    std::vector<std::string> numbers;
    for (const auto& f : found) numbers.push_back(f.second);
    return numbers;
}

bool overlap(const HsPlotLabel& a, const HsPlotLabel& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

} // namespace

TEST_F(HsPlotTest, NoLabelCoversAnotherAtAnyLength) {
    struct Case {
        double seconds, rate, tempo, stepsPerBeat;
        bool sequence;
        const char* ruler; // what the ruler counts
    };
    const Case cases[] = {
        {300.0, 8000.0, 120.0, 8.0, true, "bar"},  {300.0, 8000.0, 999.0, 1.0, true, "bar"},
        {300.0, 8000.0, 120.0, 4.0, false, "bar"}, {40.0, 8000.0, 180.0, 8.0, true, "bar"},
        {8.0, 44100.0, 120.0, 4.0, true, "step"},  {2.0, 44100.0, 120.0, 8.0, true, "step"},
        {1.0, 44100.0, 60.0, 8.0, true, "step"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.seconds) + " s at " + std::to_string(c.tempo) + " BPM");
        const HsAudio audio = silence(c.seconds, c.rate);
        const HsSequence sequence = filterOnFiveToEight(c.stepsPerBeat);
        std::vector<HsPlotLabel> labels;
        std::string error;
        ASSERT_TRUE(drawPlot(homeFile("plot.png"), audio, audio, c.sequence ? &sequence : nullptr,
                             HsPlotTiming{c.rate, c.tempo, 0.0, {}}, &error, &labels))
            << error;
        for (std::size_t i = 0; i < labels.size(); ++i)
            for (std::size_t j = i + 1; j < labels.size(); ++j)
                EXPECT_FALSE(overlap(labels[i], labels[j])) << labels[i].text << " / " << labels[j].text;
        // The ruler's title, and several numbers on the ruler and on the time line.
        const auto inRuler = [](const HsPlotLabel& l) { return l.bottom < 30.0 && l.left > 100.0; };
        const auto atBottom = [](const HsPlotLabel& l) { return l.top > 390.0 && l.left > 100.0; };
        EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [&](const HsPlotLabel& l) { return l.text == c.ruler; }));
        EXPECT_GE(std::count_if(labels.begin(), labels.end(), inRuler), 4);
        EXPECT_GE(std::count_if(labels.begin(), labels.end(), atBottom), 4);
        // Every number of the ruler says something: no run of the same one.
        std::vector<std::string> ruler;
        for (const HsPlotLabel& l : labels)
            if (inRuler(l)) ruler.push_back(l.text);
        EXPECT_LT(std::count(ruler.begin(), ruler.end(), ruler.front()), static_cast<long>(ruler.size()) / 2 + 1);
    }
}

// Free-running, the sequence starts at its loop's first step when the note is pressed
// and stands while none is held: from the tick that holds the note's frame (in blocks of
// 512 frames) to the one that holds the release's.
TEST_F(HsPlotTest, AFreeRunningSequenceIsCountedFromItsNote) {
    HsSequence sequence = filterOnFiveToEight(8.0);
    sequence.freeRunning = true;
    HsPlotTiming timing{44100.0, 120.0, 0.0, {{22050.0, 66150.0}}};
    EXPECT_EQ(sequenceStepAt(22015.0, sequence, timing), -1);
    EXPECT_EQ(sequenceStepAt(22016.0, sequence, timing), 0);
    EXPECT_EQ(sequenceStepAt(22050.0 + 4.5 * 2756.25, sequence, timing), 4);
    EXPECT_EQ(sequenceStepAt(66111.0, sequence, timing), 15);
    EXPECT_EQ(sequenceStepAt(66112.0, sequence, timing), -1);
    // The plug-in counts a note's frames from the first tick of the block that brings it, and
    // takes at a tick the notes due up to the next: a note on a tick that is not its block's
    // first is taken a tick early, and one in a block that begins after the tick holding it
    // at the block's first tick.
    struct Blocks {
        double note;
        int frames;
        std::vector<HsBlockRun> runs; // blocks begun off the grid of `frames`
        double first; // the first frame of step 0
    };
    const Blocks blocks[] = {
        {22080.0, 512, {}, 22016.0},
        {22080.0, 64, {}, 22080.0},
        {22080.0, 100, {}, 22016.0},   // in the block of 100 from 22000, whose first tick is 22016
        {22080.0, 512, {{22080.0, 512}}, 22080.0},
        {22080.0, 512, {{22015.0, 512}}, 22016.0},
        {22050.0, 512, {{22040.0, 512}}, 22080.0},
        {22050.0, 512, {{21000.0, 32}}, 22080.0}, // in the block of 32 from 22024, which holds no tick
    };
    for (const Blocks& b : blocks) {
        HsPlotTiming held{44100.0, 120.0, 0.0, {{b.note, 66150.0}}};
        held.blockFrames = b.frames;
        held.blockRuns = b.runs;
        SCOPED_TRACE(std::to_string(b.note) + ", blocks of " + std::to_string(b.frames) + ", " +
                     std::to_string(b.runs.size()) + " runs given");
        EXPECT_EQ(sequenceStepAt(b.first - 1.0, sequence, held), -1);
        EXPECT_EQ(sequenceStepAt(b.first, sequence, held), 0);
    }
    sequence.freeRunning = false;
    EXPECT_EQ(sequenceStepAt(22049.0, sequence, timing), 7);
    // Where the sequence stood still the plot says so in its ruler.
    sequence.freeRunning = true;
    timing.notesHeld.clear();
    const HsAudio audio = silence(2.0, 44100.0);
    std::vector<HsPlotLabel> labels;
    std::string error;
    ASSERT_TRUE(drawPlot(homeFile("still.png"), audio, audio, &sequence, timing, &error, &labels)) << error;
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [](const HsPlotLabel& l) {
        return l.text.find("no MIDI note was held") != std::string::npos;
    }));
    const hstest::Png png = hstest::readPng(homeFile("still.png"));
    ASSERT_EQ(png.width, 1600);
    for (int x = 120; x < 1584; ++x) {
        const std::uint32_t pixel = png.at(x, 400);
        ASSERT_FALSE(((pixel >> 8) & 0xFF) > ((pixel >> 16) & 0xFF) + 60) << "a lit lane at " << x;
    }
}

// At 999 BPM in blocks of 4096 frames the plug-in starts each block where the host stands
// and moves on at the 120 BPM it keeps, so that a zone on one step can play for as little as
// a tick at a block's end or start: the plot samples each column of the lane's row finely
// enough to meet the shortest stretch the timeline lights, and every one shows.
TEST_F(HsPlotTest, AZoneThatPlaysForATickShowsInItsRow) {
    constexpr double kRate = 44100.0, kSeconds = 20.0, kFrames = kSeconds * kRate, kColumn = kFrames / 1464.0;
    HsSequence sequence = filterOnFiveToEight(4.0);
    sequence.lanes[0].zones[0] = {};
    sequence.lanes[0].zones[0][2] = true;
    HsPlotTiming timing{kRate, 999.0, 0.0, {}};
    timing.blockFrames = 4096;
    const HsAudio audio = silence(kSeconds, kRate);
    std::string error;
    ASSERT_TRUE(drawPlot(homeFile("short.png"), audio, audio, &sequence, timing, &error)) << error;
    const hstest::Png png = hstest::readPng(homeFile("short.png"));
    ASSERT_EQ(png.width, 1600);
    const HsStateSpans spans = {HsStateSpan{0.0, sequence}};
    const HsSequencePlayed played(spans, timing, kFrames);
    const auto stretches = played.lit(0, 0.0, kFrames);
    ASSERT_TRUE(std::any_of(stretches.begin(), stretches.end(),
                            [&](const auto& s) { return s.to - s.from < kColumn / 2.0; }))
        << "no stretch shorter than half a column";
    // A column shows a zone where its green outweighs its red at all: the row, the grid lines
    // across it and the grey of a lane switched off are even.
    const auto tinted = [&](int x) {
        const std::uint32_t pixel = png.at(120 + x, 400);
        return static_cast<int>((pixel >> 8) & 0xFF) > static_cast<int>((pixel >> 16) & 0xFF) + 4;
    };
    int missed = 0;
    for (const auto& s : stretches) {
        bool shows = false;
        for (auto x = static_cast<int>(s.from / kColumn); x < static_cast<int>(std::ceil(s.to / kColumn)); ++x)
            shows = shows || tinted(x);
        if (!shows && ++missed <= 3) ADD_FAILURE() << "the stretch lit from frame " << s.from << " to " << s.to;
    }
    EXPECT_EQ(missed, 0) << "of " << stretches.size();
}

// Every pixel column draws the smallest and the largest of all the samples it covers, and
// the grid lies behind the waves: a constant level draws one height in every column at any
// length, also where bar, beat and step lines cross it.
TEST_F(HsPlotTest, AConstantLevelDrawsOneHeightInEveryColumnAtAnyLength) {
    struct Case {
        double seconds, rate;
    };
    constexpr double kInputLevel = 0.5, kOutputLevel = 0.83;
    for (const Case c : {Case{1.0, 44100.0}, Case{40.0, 48000.0}, Case{180.0, 44100.0}, Case{600.0, 8000.0}}) {
        SCOPED_TRACE(std::to_string(c.seconds) + " s at " + std::to_string(c.rate) + " Hz");
        // Full level either way once in every 7 samples, a tenth of it between: every
        // column (30 samples at the shortest) covers both extremes, and a column that
        // reads only some of its samples misses them.
        auto level = [&](double peak) {
            HsAudio audio;
            audio.sampleRate = c.rate;
            std::vector<float> samples(static_cast<std::size_t>(c.seconds * c.rate));
            for (std::size_t i = 0; i < samples.size(); ++i) {
                const std::size_t phase = i % 7;
                samples[i] = static_cast<float>(phase == 3 ? peak : phase == 5 ? -peak : (i % 2 == 0 ? 0.1 : -0.1) * peak);
            }
            audio.channels = {std::move(samples)};
            return audio;
        };
        const HsSequence sequence = filterOnFiveToEight(4.0);
        std::string error;
        ASSERT_TRUE(drawPlot(homeFile("level.png"), level(kInputLevel), level(kOutputLevel), &sequence,
                             HsPlotTiming{c.rate, 120.0, 0.0, {}}, &error))
            << error;
        const hstest::Png png = hstest::readPng(homeFile("level.png"));
        ASSERT_EQ(png.width, 1600);
        // The input's panel starts under the 30-pixel ruler, the output's 180 pixels lower;
        // a panel is 170 pixels high and full scale lies 81 pixels from its middle.
        for (const auto& [top, peak] : {std::pair<int, double>{30, kInputLevel}, {210, kOutputLevel}}) {
            const int middle = top + 85;
            const std::uint32_t wave = png.at(120, middle);
            const int expectedTop = static_cast<int>(std::floor(middle - peak * 81.0));
            const int expectedBottom = static_cast<int>(std::floor(middle + peak * 81.0));
            int wrong = 0;
            for (int x = 120; x < 1584; ++x) {
                int high = middle, low = middle;
                while (high > top && png.at(x, high - 1) == wave) --high;
                while (low < top + 169 && png.at(x, low + 1) == wave) ++low;
                if (high != expectedTop || low != expectedBottom) {
                    if (++wrong <= 3) ADD_FAILURE() << "column " << x << " spans " << high << " to " << low;
                }
            }
            EXPECT_EQ(wrong, 0) << "panel at " << top;
        }
    }
}

// Under a host loop the transport goes back to the loop's start each time it reaches the
// end: the ruler counts the steps of each pass again, and a lane is lit at each time its
// zone played and nowhere else, not at all when the loop never reaches it.
TEST_F(HsPlotTest, TheStepsAndZonesAreDrawnWhereTheyPlayedUnderAHostLoop) {
    struct Case {
        int first, last;   // the zone's steps, from 1
        double loopEnd;    // quarter notes; the loop starts at 0
        std::vector<std::pair<double, double>> heard; // seconds of each pass
        int stepsPerPass;
    };
    const Case cases[] = {
        {5, 8, 4.0, {{0.5, 1.0}, {2.5, 3.0}, {4.5, 5.0}, {6.5, 7.0}}, 16},
        {9, 12, 1.0, {}, 4},
        {5, 8, 3.0, {{0.5, 1.0}, {2.0, 2.5}, {3.5, 4.0}, {5.0, 5.5}, {6.5, 7.0}}, 12},
    };
    const double rate = 44100.0, seconds = 8.0;
    const HsAudio audio = silence(seconds, rate);
    for (const Case& c : cases) {
        SCOPED_TRACE("zone " + std::to_string(c.first) + "-" + std::to_string(c.last) + ", loop 0:" +
                     std::to_string(c.loopEnd));
        HsSequence sequence;
        HsSequence::Lane lane;
        lane.name = "Stutter";
        for (int s = c.first - 1; s < c.last; ++s) lane.zones[0][static_cast<std::size_t>(s)] = true;
        sequence.lanes = {lane};
        HsPlotTiming timing{rate, 120.0, 0.0, {}};
        timing.loopStartBeats = 0.0;
        timing.loopEndBeats = c.loopEnd;
        std::vector<HsPlotLabel> labels;
        std::string error;
        ASSERT_TRUE(drawPlot(homeFile("loop.png"), audio, audio, &sequence, timing, &error, &labels)) << error;
        // A step is an eighth of a second: 64 of them, counted from 1 in each pass.
        std::vector<std::string> expected;
        for (int k = 0; k < 64; ++k) expected.push_back(std::to_string(k % c.stepsPerPass + 1));
        EXPECT_EQ(rulerNumbers(labels), expected);
        // The lane's row lies under the two panels; each column shows the step at its middle.
        const hstest::Png png = hstest::readPng(homeFile("loop.png"));
        ASSERT_EQ(png.width, 1600);
        const double framesPerColumn = seconds * rate / 1464.0;
        int wrong = 0;
        for (int x = 0; x < 1464; ++x) {
            const double frame = (x + 0.5) * framesPerColumn;
            const bool heard = std::any_of(c.heard.begin(), c.heard.end(), [&](const auto& span) {
                return frame >= tickAfter(span.first * rate) && frame < tickAfter(span.second * rate);
            });
            if (lit(png.at(120 + x, 400)) != heard && ++wrong <= 3)
                ADD_FAILURE() << "column at " << frame / rate << " s is " << (heard ? "dark" : "lit");
        }
        EXPECT_EQ(wrong, 0);
    }
}

// The sequence counts its steps in quarter notes from the song's start whatever the meter;
// the grid draws a beat of the meter (4/D quarter notes) from each bar line (N of them),
// beat lines crowding closer than a few pixels give way as a whole, and the ruler's step
// numbers that fall on one of the meter's beats are bold. Under a host loop the grid
// follows each return; free-running, the steps count from the note and no beat of the
// transport's meter is drawn over them.
TEST_F(HsPlotTest, TheGridAndTheBoldStepNumbersFollowTheMetersBeatsFromEachBarLine) {
    struct Case {
        int numerator, denominator;
        double stepsPerBeat, seconds;
        double loopStart = 0.0, loopEnd = 0.0; // quarter notes; none when equal
    };
    const Case cases[] = {
        {4, 4, 4.0, 8.0},
        {7, 8, 4.0, 8.0},
        {6, 8, 4.0, 8.0},
        {3, 4, 4.0, 8.0},
        {5, 4, 4.0, 8.0},
        {12, 16, 2.0, 8.0},            // beats finer than the steps
        {5, 8, 4.0 / 3.0, 8.0},        // steps of three of the meter's sixteenths
        {7, 8, 4.0, 8.0, 1.5, 5.0},    // a loop that starts an eighth into a quarter, mid-bar
        {7, 8, 4.0, 122.0},            // quarter notes 6 pixels apart: the meter's eighths give way
        {7, 8, 4.0, 122.0, 1.5, 40.0}, // ... and the bars still follow each return
        {3, 2, 4.0, 244.0},            // quarter notes 3 pixels apart: the meter's half notes stay
        {6, 32, 1.0, 30.0},            // the meter's 32nd notes give way, the quarter-note steps stay
    };
    // The lowest rate the plug-in takes as a host gives it is 11050 Hz.
    constexpr double kRate = 16000.0, kFramesPerBeat = 8000.0; // at 120 BPM
    enum Line { kNone, kStep, kBeat, kBar };
    const auto lineAt = [](const hstest::Png& png, int x) {
        const double green = static_cast<double>((png.at(x, 50) >> 8) & 0xFF) / 255.0;
        const std::pair<Line, double> greys[] = {{kNone, plotstyle::kPanel.g},
                                                 {kStep, plotstyle::kStepLine.g},
                                                 {kBeat, plotstyle::kBeatLine.g},
                                                 {kBar, plotstyle::kBarLine.g}};
        return std::min_element(std::begin(greys), std::end(greys), [green](const auto& a, const auto& b) {
                   return std::fabs(a.second - green) < std::fabs(b.second - green);
               })->first;
    };
    // The darkness of a label's pixels: a bold one is darker than the same text regular.
    const auto ink = [](const hstest::Png& png, const HsPlotLabel& l) {
        double sum = 0.0;
        for (int y = static_cast<int>(std::floor(l.top)); y < static_cast<int>(std::ceil(l.bottom)); ++y)
            for (int x = static_cast<int>(std::floor(l.left)); x < static_cast<int>(std::ceil(l.right)); ++x)
                sum += 255.0 - static_cast<double>((png.at(x, y) >> 8) & 0xFF);
        return sum;
    };
    const auto stepLabels = [](const std::vector<HsPlotLabel>& labels) {
        std::vector<HsPlotLabel> found;
        for (const HsPlotLabel& l : labels)
            if (l.bottom < 30.0 && l.left > 100.0) found.push_back(l);
        std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.left < b.left; });
        return found;
    };

    // Free-running from a note held from the start, every number regular and nothing of the
    // meter: each text's regular ink. At 234.375 BPM a step is 1024 frames, 16 ticks of
    // 1/16 of a step each, which the plug-in counts from the note's tick as the first: every
    // step after the first begins a tick before its time, pass after pass.
    std::map<std::string, double> regular;
    {
        HsSequence sequence = filterOnFiveToEight(4.0);
        sequence.freeRunning = true;
        HsPlotTiming timing{kRate, 234.375, 0.0, {{0.0, 4.0 * kRate}}};
        timing.meterNumerator = 7;
        timing.meterDenominator = 8;
        const HsAudio audio = silence(4.0, kRate);
        std::vector<HsPlotLabel> labels;
        std::string error;
        ASSERT_TRUE(drawPlot(homeFile("free.png"), audio, audio, &sequence, timing, &error, &labels)) << error;
        const hstest::Png png = hstest::readPng(homeFile("free.png"));
        for (int s = 0; s < 62; ++s) {
            const double frame = s == 0 ? 0.0 : s * 1024.0 - 64.0;
            const auto x = static_cast<int>(std::floor(120.0 + frame * (1464.0 / (4.0 * kRate))));
            EXPECT_EQ(lineAt(png, x), kStep) << "free-running step " << s;
        }
        for (const HsPlotLabel& l : stepLabels(labels)) regular[l.text] = ink(png, l);
        ASSERT_EQ(regular.size(), 32u);
    }

    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.numerator) + "/" + std::to_string(c.denominator) + ", " +
                     std::to_string(c.stepsPerBeat) + " steps a beat, " + std::to_string(c.seconds) + " s, loop " +
                     std::to_string(c.loopStart) + ":" + std::to_string(c.loopEnd));
        const HsAudio audio = silence(c.seconds, kRate);
        const HsSequence sequence = filterOnFiveToEight(c.stepsPerBeat);
        HsPlotTiming timing{kRate, 120.0, 0.0, {}};
        timing.meterNumerator = c.numerator;
        timing.meterDenominator = c.denominator;
        const bool looping = c.loopEnd > c.loopStart;
        if (looping) {
            timing.loopStartBeats = c.loopStart;
            timing.loopEndBeats = c.loopEnd;
        }
        std::vector<HsPlotLabel> labels;
        std::string error;
        ASSERT_TRUE(drawPlot(homeFile("meter.png"), audio, audio, &sequence, timing, &error, &labels)) << error;
        const hstest::Png png = hstest::readPng(homeFile("meter.png"));
        ASSERT_EQ(png.width, 1600);

        // Every place of interest lies on a 64th note of the transport, also after a return.
        const double frames = c.seconds * kRate, pixelsPerFrame = 1464.0 / frames;
        const double beat = 4.0 / c.denominator, bar = beat * c.numerator;
        const double pixelsPerBeat = kFramesPerBeat * pixelsPerFrame;
        const bool beatLines = beat * pixelsPerBeat >= 4.0, stepLines = pixelsPerBeat / c.stepsPerBeat >= 4.0;
        const auto whole = [](double v) { return std::fabs(v - std::round(v)) < 1e-9; };
        const auto positionAt = [&](double frame) {
            const double p = frame / kFramesPerBeat;
            return looping && p >= c.loopEnd ? c.loopStart + std::fmod(p - c.loopStart, c.loopEnd - c.loopStart) : p;
        };
        std::map<int, Line> expected;
        std::set<int> returns;
        int wrong = 0;
        for (long long k = 0; k * kFramesPerBeat / 16.0 <= frames; ++k) {
            const double frame = static_cast<double>(k) * kFramesPerBeat / 16.0, p = positionAt(frame);
            const auto x = static_cast<int>(std::floor(120.0 + frame * pixelsPerFrame));
            if (looping && p == c.loopStart && p < frame / kFramesPerBeat) returns.insert(x);
            Line line = kNone;
            if (whole(p / bar)) line = beatLines ? kBar : kBeat;
            else if (whole(p / beat) && beatLines) line = kBeat;
            expected[x] = std::max(expected[x], line);
        }
        // The steps where the timeline begins them: at the first tick whose position reaches
        // the step, at its time or up to a tick after (one on its very time may read a
        // position a hair short of it); the timeline's own test holds it to the plug-in's step.
        const HsSequenceTimeline timeline(sequence, timing, frames);
        std::vector<HsSequenceTimeline::Stretch> stretches;
        ASSERT_TRUE(timeline.stretches(4000, stretches));
        for (const auto& start : timeline.stepStarts(stretches)) {
            const double late =
                (positionAt(start.frame) - static_cast<double>(start.count) / static_cast<float>(c.stepsPerBeat)) *
                kFramesPerBeat;
            if (start.frame > 0.0 && (late < -1e-6 || late > 64.0 + 1e-6) && ++wrong <= 3)
                ADD_FAILURE() << "step " << start.count << " begins " << late << " frames after its time";
            // A step on one of the meter's beats draws the beat's line alone, where beats are drawn.
            const bool onBeat = whole(static_cast<double>(start.count) / c.stepsPerBeat / beat);
            if (stepLines && !(onBeat && beatLines)) {
                const auto at = static_cast<int>(std::floor(120.0 + start.frame * pixelsPerFrame));
                expected[at] = std::max(expected[at], kStep);
            }
        }
        for (const auto& [x, line] : expected) {
            if (x < 1584 && !returns.count(x) && lineAt(png, x) != line && ++wrong <= 3)
                ADD_FAILURE() << "column " << x << " draws line kind " << lineAt(png, x) << ", not " << line;
        }
        EXPECT_EQ(wrong, 0);

        // Each step number is the sequence's, counted in quarter notes from the song's start,
        // and bold where the step begins on one of the meter's beats.
        const std::vector<HsPlotLabel> ruler = stepLabels(labels);
        if (!stepLines) {
            EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [](const HsPlotLabel& l) { return l.text == "bar"; }));
            // Numbers on bar lines, each its bar's from the song's start.
            EXPECT_GE(ruler.size(), 4u);
            for (const HsPlotLabel& l : ruler) {
                const double p = positionAt(((l.left + l.right) / 2.0 - 120.0) / pixelsPerFrame);
                EXPECT_EQ(l.text, std::to_string(std::llround(p / bar) + 1)) << "at " << p << " quarter notes";
            }
            continue;
        }
        const double framesPerStep = kFramesPerBeat / c.stepsPerBeat;
        const long long steps = static_cast<long long>(std::floor(frames / framesPerStep + 1e-9));
        ASSERT_EQ(static_cast<long long>(ruler.size()), steps);
        for (long long k = 0; k < steps; ++k) {
            const HsPlotLabel& l = ruler[static_cast<std::size_t>(k)];
            const double p = positionAt(static_cast<double>(k) * framesPerStep);
            const auto count = static_cast<long long>(std::floor(p * c.stepsPerBeat + 1e-9));
            EXPECT_EQ(l.text, std::to_string(count % 32 + 1)) << "step " << k;
            const bool bold = ink(png, l) > regular.at(l.text) * 1.15;
            EXPECT_EQ(bold, whole(p / beat)) << "step " << k << " (" << l.text << ") at " << p << " quarter notes";
        }
    }
}

// A wave draws the smallest and largest sample of every channel: a louder channel shows
// whichever it is.
TEST_F(HsPlotTest, AStereoWaveShowsItsLouderChannelInEveryColumn) {
    struct Case {
        double left, right;
    };
    for (const Case c : {Case{0.3, 0.8}, Case{0.8, 0.3}, Case{-0.6, 0.2}}) {
        SCOPED_TRACE(std::to_string(c.left) + " / " + std::to_string(c.right));
        HsAudio audio;
        audio.sampleRate = 44100.0;
        // Each channel at its level either way, in turns.
        for (double level : {c.left, c.right}) {
            std::vector<float> samples(44100);
            for (std::size_t i = 0; i < samples.size(); ++i)
                samples[i] = static_cast<float>(i % 2 == 0 ? level : -level);
            audio.channels.push_back(samples);
        }
        const double peak = std::max(std::fabs(c.left), std::fabs(c.right));
        std::string error;
        ASSERT_TRUE(drawPlot(homeFile("stereo.png"), audio, audio, nullptr, HsPlotTiming{44100.0, 120.0, 0.0, {}},
                             &error))
            << error;
        const hstest::Png png = hstest::readPng(homeFile("stereo.png"));
        ASSERT_EQ(png.width, 1600);
        // The output's panel: its middle 295 pixels down, full scale 81 pixels from it.
        const int middle = 295;
        const std::uint32_t wave = png.at(700, middle);
        int wrong = 0;
        for (int x = 120; x < 1584; ++x) {
            int high = middle, low = middle;
            while (high > 210 && png.at(x, high - 1) == wave) --high;
            while (low < 379 && png.at(x, low + 1) == wave) ++low;
            if ((high != static_cast<int>(std::floor(middle - peak * 81.0)) ||
                 low != static_cast<int>(std::floor(middle + peak * 81.0))) &&
                ++wrong <= 3)
                ADD_FAILURE() << "column " << x << " spans " << high << " to " << low;
        }
        EXPECT_EQ(wrong, 0);
    }
}

// A transport that stands still moves a sequence that follows it nowhere: the ruler says
// so and no lane is lit.
TEST_F(HsPlotTest, AStoppedTransportLightsNoLaneAndTheRulerSaysSo) {
    const HsSequence sequence = filterOnFiveToEight(4.0);
    HsPlotTiming timing{44100.0, 120.0, 0.0, {}};
    timing.playing = false;
    EXPECT_EQ(sequenceStepAt(30000.0, sequence, timing), -1);
    const HsAudio audio = silence(2.0, 44100.0);
    std::vector<HsPlotLabel> labels;
    std::string error;
    ASSERT_TRUE(drawPlot(homeFile("stopped.png"), audio, audio, &sequence, timing, &error, &labels)) << error;
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [](const HsPlotLabel& l) {
        return l.text == "the transport is stopped: the sequence did not run";
    }));
    const hstest::Png png = hstest::readPng(homeFile("stopped.png"));
    ASSERT_EQ(png.width, 1600);
    for (int x = 120; x < 1584; ++x) ASSERT_FALSE(lit(png.at(x, 400))) << "a lit lane at " << x;
}

// A host loop shorter than a pixel column sends the transport back more often than a grid
// can show: the ruler says how often, and the lanes are still lit where their zones play.
TEST_F(HsPlotTest, AHostLoopTooShortToDrawIsNamedAndItsZonesStillShow) {
    HsSequence sequence;
    HsSequence::Lane lane;
    lane.name = "Filter";
    lane.zones[0][0] = true;
    sequence.lanes = {lane};
    HsPlotTiming timing{44100.0, 120.0, 0.0, {}};
    timing.loopStartBeats = 0.0;
    timing.loopEndBeats = 0.001; // a millisecond at 120 BPM
    const HsAudio audio = silence(8.0, 44100.0);
    std::vector<HsPlotLabel> labels;
    std::string error;
    ASSERT_TRUE(drawPlot(homeFile("dense.png"), audio, audio, &sequence, timing, &error, &labels)) << error;
    EXPECT_EQ(rulerNumbers(labels),
              std::vector<std::string>{"the host's loop sends the transport back every 0.5 ms, more often than the plot "
                                       "can draw"});
    const hstest::Png png = hstest::readPng(homeFile("dense.png"));
    ASSERT_EQ(png.width, 1600);
    for (int x = 120; x < 1584; ++x) ASSERT_TRUE(lit(png.at(x, 400))) << "a dark lane at " << x;
}

// Under swing a late step is shorter than a step and the one before it longer: each number of
// the ruler stands over the middle of its step as the plug-in plays it, inside the step's grid
// lines, not half a plain step after where it begins.
TEST_F(HsPlotTest, UnderSwingEachStepNumberStandsOverItsStepAsPlayed) {
    constexpr double kRate = 44100.0, kFrames = 2.0 * kRate, kPixelsPerFrame = 1464.0 / kFrames;
    HsStateSpan span;
    span.sequence = filterOnFiveToEight(4.0);
    span.sequence.loopLast = 7;
    for (const float amount : {1.0f, 0.4f}) {
        SCOPED_TRACE("swing amount " + std::to_string(amount));
        span.swing = {{0.0, amount}};
        const HsPlotTiming timing{kRate, 120.0, 0.0, {}};
        const HsAudio audio = silence(2.0, kRate);
        std::vector<HsPlotLabel> labels;
        std::string error;
        ASSERT_TRUE(drawPlot(homeFile("swing.png"), audio, audio, HsStateSpans{span}, timing, &error, &labels))
            << error;
        const HsSequenceTimeline timeline(span.sequence, timing, kFrames, span.swing, nullptr, 0.0);
        std::vector<HsSequenceTimeline::Stretch> stretches;
        ASSERT_TRUE(timeline.stretches(100, stretches));
        const std::vector<HsSequenceTimeline::StepStart> starts = timeline.stepStarts(stretches);
        std::vector<std::pair<double, std::string>> numbers;
        for (const HsPlotLabel& l : labels)
            if (l.bottom < 30.0 && l.left > 100.0) numbers.emplace_back((l.left + l.right) / 2.0, l.text);
        std::sort(numbers.begin(), numbers.end());
        ASSERT_EQ(numbers.size() + 1, starts.size()); // the render's last step is cut short
        for (std::size_t i = 0; i < numbers.size(); ++i) {
            const double from = 120.0 + starts[i].frame * kPixelsPerFrame;
            const double to = 120.0 + starts[i + 1].frame * kPixelsPerFrame;
            EXPECT_EQ(numbers[i].second, std::to_string(starts[i].step + 1));
            EXPECT_NEAR(numbers[i].first, (from + to) / 2.0, 1.5)
                << "step " << numbers[i].second << " played from x " << from << " to " << to;
        }
    }
}

// A program loaded mid-step under a held note takes the free-running phase over at its own
// step rate: the step that plays on into it ends where the new state's next step begins, and
// its number stands over the middle of it as played, across the line where the state changed;
// where the new state starts a step of its own at once (its shorter loop bar sends the phase
// back to its first step), the step cut short by the change has its number over what played
// of it. Also under swing, which starts the odd steps late.
TEST_F(HsPlotTest, AStepThatPlaysOnIntoTheNextStateHasItsNumberOverItAsPlayed) {
    constexpr double kRate = 44100.0, kFrames = 2.0 * kRate, kPixelsPerFrame = 1464.0 / kFrames;
    struct Case {
        int loopLast;
        float swing;
        double seconds; // where the program takes over: in step 6, odd, or in step 3, even
        bool free = true;
    };
    // Following the transport, the program's 8 steps a beat count on the song position: at
    // 0.9 s, in step 8 at 4 a beat, it plays step 15, begun before it took over.
    const Case cases[] = {{31, 0.0f, 0.9}, {3, 0.0f, 0.9}, {31, 0.5f, 0.9}, {31, 0.5f, 0.5}, {31, 0.0f, 0.9, false}};
    for (const auto& [loopLast, swing, seconds, free] : cases) {
        SCOPED_TRACE("the program's loop bar ends on step " + std::to_string(loopLast + 1) + ", swing " +
                     std::to_string(swing) + ", at " + std::to_string(seconds) + " s" + (free ? "" : ", following"));
        HsStateSpans spans(2);
        spans[0].sequence = filterOnFiveToEight(free ? 3.0 : 4.0);
        spans[1].sequence = filterOnFiveToEight(loopLast == 31 ? 8.0 : 3.0);
        spans[1].sequence.loopLast = loopLast;
        spans[1].from = seconds * kRate;
        for (HsStateSpan& span : spans) {
            span.sequence.freeRunning = free;
            span.swing = {{span.from, swing}};
        }
        const HsPlotTiming timing{kRate, 120.0, 0.0, {{0.05 * kRate, kFrames}}};
        const HsAudio audio = silence(2.0, kRate);
        std::vector<HsPlotLabel> labels;
        std::string error;
        ASSERT_TRUE(drawPlot(homeFile("program.png"), audio, audio, spans, timing, &error, &labels)) << error;
        // Where each step played, tick by tick, whichever state played it.
        const HsSequencePlayed played(spans, timing, kFrames);
        std::vector<std::pair<int, std::pair<double, double>>> runs;
        for (double frame = 0.0; frame < kFrames; frame += 64.0) {
            const int step = played.parts()[played.partAt(frame)].timeline.stepAt(frame);
            if (!runs.empty() && runs.back().first == step) {
                runs.back().second.second = frame + 64.0;
            } else {
                runs.push_back({step, {frame, frame + 64.0}});
            }
        }
        int numbers = 0;
        for (const HsPlotLabel& l : labels) {
            if (l.bottom >= 30.0 || l.left <= 100.0) continue;
            ++numbers;
            const double x = (l.left + l.right) / 2.0;
            const auto run = std::find_if(runs.begin(), runs.end(), [&](const auto& r) {
                return 120.0 + r.second.first * kPixelsPerFrame <= x && x < 120.0 + r.second.second * kPixelsPerFrame;
            });
            ASSERT_NE(run, runs.end()) << l.text << " at x " << x;
            const double from = 120.0 + run->second.first * kPixelsPerFrame;
            const double to = 120.0 + run->second.second * kPixelsPerFrame;
            EXPECT_EQ(l.text, std::to_string(run->first + 1)) << "at x " << x;
            EXPECT_NEAR(x, (from + to) / 2.0, 1.5) << "step " << l.text << " played from x " << from << " to " << to;
        }
        EXPECT_GE(numbers, loopLast == 31 ? 20 : 10);
    }
}
