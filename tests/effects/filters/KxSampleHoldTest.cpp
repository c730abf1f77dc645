#include "KxSampleHold.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <vector>

namespace {

std::vector<int> takenAt(float increment, int samples) {
    KxSampleHold hold;
    hold.increment = increment;
    std::vector<int> taken;
    for (int i = 0; i < samples; ++i) {
        if (hold.advance()) taken.push_back(i);
    }
    return taken;
}

TEST(SampleHold, QuarterIncrementTakesEveryFourthSampleAcrossTheWrap) {
    const std::vector<int> taken = takenAt(0.25f, 200);
    ASSERT_GE(taken.size(), 40u);
    EXPECT_EQ(taken.front(), 3);   // the phase reaches 1.0 on the fourth sample
    for (size_t i = 1; i < taken.size(); ++i) EXPECT_EQ(taken[i] - taken[i - 1], 4) << i;
    // 64 samples bring the phase from 15.75 to 16, which restarts at 0
    EXPECT_NE(std::find(taken.begin(), taken.end(), 63), taken.end());
}

TEST(SampleHold, ZeroIncrementNeverTakesAValue) {
    EXPECT_TRUE(takenAt(0.0f, 1000).empty());
}

TEST(SampleHold, RateIsTwiceTheIncrementTimesTheSampleRate) {
    // increment 2F / rate: F = 1000 Hz at 44.1 kHz takes 2000 values a second
    const std::vector<int> taken = takenAt(2.0f * 1000.0f / 44100.0f, 44100);
    EXPECT_NEAR(static_cast<double>(taken.size()), 2000.0, 2.0);
}

TEST(SampleHold, NonFinitePhaseRestartsAtZero) {
    KxSampleHold hold;
    hold.phase = std::numeric_limits<float>::quiet_NaN();
    hold.increment = 0.5f;
    hold.advance();
    EXPECT_EQ(hold.phase, 0.0f);
}

} // namespace
