// Automation as the host sends it: a ramp is a point every 32 frames from its start and
// one on its end with the end value itself, and the points of several parameters come in
// the order of their frames, at one frame in the order they were given.
#include "HsAutomation.h"
#include "HsSchedule.h"

#include <gtest/gtest.h>

using namespace hostsim;

namespace {

std::vector<std::int64_t> framesOf(const std::vector<HsScheduledValue>& points) {
    std::vector<std::int64_t> frames;
    for (const auto& point : points) {
        frames.push_back(point.frame);
    }
    return frames;
}

} // namespace

TEST(HsAutomationTest, ARampIsAPointEveryThirtyTwoFramesAndOneOnItsEnd) {
    struct Case {
        std::int64_t from, to;
        std::vector<std::int64_t> frames;
    };
    const Case cases[] = {
        {100, 164, {100, 132, 164}},       // ends on a point of the spacing
        {100, 170, {100, 132, 164, 170}},  // ends between two
        {0, 1, {0, 1}},
    };
    for (const Case& c : cases) {
        HsAutomation automation;
        automation.addRamp("gain", c.from, 0.2, c.to, 0.9);
        const auto points = automation.points();
        EXPECT_EQ(framesOf(points), c.frames) << c.from << ".." << c.to;
        EXPECT_EQ(automation.size(), c.frames.size());
        EXPECT_EQ(points.front().value, 0.2);
        EXPECT_EQ(points.back().value, 0.9); // the end value itself, not a sum that lands near it
        for (std::size_t i = 1; i + 1 < points.size(); ++i) {
            EXPECT_DOUBLE_EQ(points[i].value,
                             0.2 + 0.7 * static_cast<double>(points[i].frame - c.from) / double(c.to - c.from));
        }
    }
}

TEST(HsAutomationTest, PointsOfSeveralParametersComeByFrameThenInTheOrderGiven) {
    HsAutomation automation;
    automation.addRamp("a", 0, 0.0, 64, 1.0);
    automation.addPoint("b", 32, 0.5);
    automation.addPoint("c", 10, 0.25);
    automation.addRamp("d", 32, 1.0, 40, 0.0);
    std::vector<std::string> order;
    for (const auto& point : automation.points()) {
        order.push_back(point.id + "@" + std::to_string(point.frame));
    }
    EXPECT_EQ(order, (std::vector<std::string>{"a@0", "c@10", "a@32", "b@32", "d@32", "d@40", "a@64"}));
    EXPECT_TRUE(HsAutomation().empty());
    EXPECT_TRUE(HsAutomation::Cursor(HsAutomation()).done());
}

// A value written as the plug-in shows it: one of a few steps' texts in any case, or a
// number in the unit of the texts at either end, anywhere between them; nothing else.
TEST(HsShownValues, AValueIsReadInTheTextsOrTheUnitTheParameterShows) {
    const std::vector<std::string> onOff = {"Off", "On"}, none;
    struct Case {
        std::string text;
        const std::vector<std::string>& steps;
        std::string lowest, highest;
        std::optional<double> value;
    };
    const Case cases[] = {
        {"On", onOff, "Off", "On", 1.0},
        {"off", onOff, "Off", "On", 0.0},
        {" ON ", onOff, "Off", "On", 1.0},
        {"Maybe", onOff, "Off", "On", std::nullopt},
        {"50%", onOff, "Off", "On", std::nullopt},
        {"50.48%", none, "0.00%", "100.00%", 0.5048},
        {"100%", none, "0.00%", "100.00%", 1.0},
        {"0 %", none, "0.00%", "100.00%", 0.0},
        {"100.01%", none, "0.00%", "100.00%", std::nullopt},
        {"-1%", none, "0.00%", "100.00%", std::nullopt},
        {"50", none, "0.00%", "100.00%", std::nullopt},
        {"50 ms", none, "0.00%", "100.00%", std::nullopt},
        {"%", none, "0.00%", "100.00%", std::nullopt},
        {"1.2.3%", none, "0.00%", "100.00%", std::nullopt},
        {"125 ms", none, "0.0 ms", "500.0 ms", 0.25},
        {"125MS", none, "0.0 ms", "500.0 ms", 0.25},
        {"0.5 s", none, "0.0 ms", "500.0 ms", std::nullopt},
        {"-6.0 dB", none, "-12.0 dB", "+12.0 dB", 0.25},
        {"6", none, "0", "12", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto value = valueOfShownText(c.text, c.steps, c.lowest, c.highest);
        ASSERT_EQ(value.has_value(), c.value.has_value()) << c.text;
        if (value) {
            EXPECT_DOUBLE_EQ(*value, *c.value) << c.text;
        }
    }
}
