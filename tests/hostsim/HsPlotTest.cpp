// The plot of a render stays readable at any length: no text covers another, the step
// numbers give way to bar numbers and the time labels thin out where they would crowd,
// and a free-running sequence is drawn from the note that runs it.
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
    for (int s = 4; s < 8; ++s) lane.on[static_cast<std::size_t>(s)] = true;
    sequence.lanes = {lane};
    return sequence;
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
