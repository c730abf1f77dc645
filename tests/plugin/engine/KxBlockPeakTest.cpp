// The meters' block peak: exactly what a running std::max from 0 gives, whatever the
// block's length and whatever NaNs, negative zeros and negative samples it holds.
#include "KxBlockPeak.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace {

float runningMax(const std::vector<float>& x)
{
    float peak = 0.0f;
    for (float v : x)
        peak = std::max(peak, v);
    return peak;
}

TEST(BlockPeak, IsTheRunningMaximumFromZeroToTheBit)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<float> sample(-1.0f, 1.0f);
    std::uniform_int_distribution<int> kind(0, 9);
    for (int length = 0; length <= 70; ++length) {
        for (int trial = 0; trial < 20; ++trial) {
            std::vector<float> x(static_cast<std::size_t>(length));
            for (float& v : x) {
                const int k = kind(random);
                v = k == 0 ? NAN : k == 1 ? -0.0f : k == 2 ? -std::fabs(sample(random)) : sample(random);
            }
            EXPECT_EQ(std::bit_cast<std::uint32_t>(kxBlockPeak(x.data(), length)),
                      std::bit_cast<std::uint32_t>(runningMax(x)))
                << "length " << length;
        }
    }
    // All negative, all NaN, all -0: the +0 it starts from.
    for (float v : {-0.5f, static_cast<float>(NAN), -0.0f}) {
        const std::vector<float> x(19, v);
        EXPECT_EQ(std::bit_cast<std::uint32_t>(kxBlockPeak(x.data(), 19)), 0u);
    }
}

} // namespace
