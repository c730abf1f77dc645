// The plot of a render stays readable at any length: no text covers another, the step
// numbers give way to bar numbers and the time labels thin out where they would crowd,
// and a free-running sequence is drawn from the note that runs it. The steps and zones
// are drawn where they played, following each return of the host's loop; the bars follow
// the host's meter; and a wave shows the louder of its channels.
#include "HsPlot.h"
#include "HsWindowTestSupport.h"
#include "KxTestHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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
// and stands while none is held.
TEST_F(HsPlotTest, AFreeRunningSequenceIsCountedFromItsNote) {
    HsSequence sequence = filterOnFiveToEight(8.0);
    sequence.freeRunning = true;
    HsPlotTiming timing{44100.0, 120.0, 0.0, {{22050.0, 66150.0}}};
    EXPECT_EQ(sequenceStepAt(22049.0, sequence, timing), -1);
    EXPECT_EQ(sequenceStepAt(22050.0, sequence, timing), 0);
    EXPECT_EQ(sequenceStepAt(22050.0 + 4.5 * 2756.25, sequence, timing), 4);
    EXPECT_EQ(sequenceStepAt(66150.0, sequence, timing), -1);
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
            const double t = (x + 0.5) * framesPerColumn / rate;
            const bool heard = std::any_of(c.heard.begin(), c.heard.end(),
                                           [t](const auto& span) { return t >= span.first && t < span.second; });
            if (lit(png.at(120 + x, 400)) != heard && ++wrong <= 3)
                ADD_FAILURE() << "column at " << t << " s is " << (heard ? "dark" : "lit");
        }
        EXPECT_EQ(wrong, 0);
    }
}

// The sequence counts quarter notes whatever the meter; the plot's bar lines follow it.
TEST_F(HsPlotTest, TheBarLinesFollowTheHostsMeter) {
    struct Case {
        int numerator, denominator;
        double barSeconds; // at 120 BPM
    };
    const HsAudio audio = silence(8.0, 44100.0);
    const HsSequence sequence = filterOnFiveToEight(4.0);
    for (const Case c : {Case{4, 4, 2.0}, Case{3, 4, 1.5}, Case{7, 8, 1.75}, Case{6, 8, 1.5}, Case{5, 4, 2.5}}) {
        SCOPED_TRACE(std::to_string(c.numerator) + "/" + std::to_string(c.denominator));
        HsPlotTiming timing{44100.0, 120.0, 0.0, {}};
        timing.meterNumerator = c.numerator;
        timing.meterDenominator = c.denominator;
        std::string error;
        ASSERT_TRUE(drawPlot(homeFile("meter.png"), audio, audio, &sequence, timing, &error)) << error;
        const hstest::Png png = hstest::readPng(homeFile("meter.png"));
        // Above the silent input's line, every eighth note: a bar's line where a bar begins.
        const std::uint32_t bar = png.at(120, 50);
        for (int eighth = 0; eighth < 32; ++eighth) {
            const double t = eighth * 0.25;
            const int x = static_cast<int>(std::floor(120.0 + t * 1464.0 / 8.0));
            const double bars = t / c.barSeconds;
            EXPECT_EQ(png.at(x, 50) == bar, std::fabs(bars - std::round(bars)) < 1e-9) << t << " s";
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
