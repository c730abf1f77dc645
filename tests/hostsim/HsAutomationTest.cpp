// Automation as the host sends it: a ramp is a point every 32 frames from its start and
// one on its end with the end value itself, and the points of several parameters come in
// the order of their frames, at one frame in the order they were given.
#include "HsAutomation.h"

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
