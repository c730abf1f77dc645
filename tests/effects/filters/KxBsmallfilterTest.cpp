/*
 * Checks a small filter that keeps its state in doubles and takes its coefficient f from the
 * caller. A step computes high from the input and the old band and low, then band from the new
 * high, then low from the new band. The tests compare that order with a written-out copy, try f at
 * 0 and 1, and check what the memory manager can reset.
 */
#include "KxBsmallfilter.h"
#include "KxMemoryManager.h"
#include "KxSignals.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(KxBsmallfilter, ZeroCoefficientPassesTheSignalThroughTheHighOutput) {
    KxBsmallfilter f(nullptr, static_cast<double>(0.89f), KxBsmallfilter::highOutput);
    const kxtest::Signal x = kxtest::noise(1000, 5);
    for (float v : x) EXPECT_EQ(static_cast<float>(f.step(v)), v);
    EXPECT_EQ(f.low, 0.0);
}

TEST(KxBsmallfilter, HighOutputOfAConstantDecaysToZeroAtCoefficientOne) {
    KxBsmallfilter f(nullptr, static_cast<double>(0.89f), KxBsmallfilter::highOutput);
    f.f = 1.0;
    double y = 1.0;
    // With damping 0.89 the first step gives high 1, band 1, low 1, the second high -0.89, band
    // 0.11, low 1.11. Low settles at the constant input, which leaves nothing for high.
    for (int i = 0; i < 2000; ++i) y = f.step(1.0);
    EXPECT_LT(std::fabs(y), 1e-9);
}

TEST(KxBsmallfilter, StepsInDoublePrecisionInTheStatedOrder) {
    KxBsmallfilter f(nullptr, 1.0, KxBsmallfilter::lowOutput);
    f.f = static_cast<double>(0.38f);
    double low = 0, high = 0, band = 0;
    const double q = 1.0, c = static_cast<double>(0.38f);
    const kxtest::Signal x = kxtest::noise(200, 9);
    for (float v : x) {
        // The comparisons are exact, so the grouping counts: v - q * band - low could round
        // differently and fail.
        high = v - (q * band + low);
        band = band + c * high;
        low = low + c * band;
        EXPECT_EQ(f.step(v), low);
    }
    EXPECT_EQ(f.high, high);
    EXPECT_EQ(f.band, band);
}

TEST(KxBsmallfilter, RegistersItsThreeStatesAndAMemoryResetKeepsTheCoefficient) {
    KxMemoryManager memory;
    {
        KxBsmallfilter f(&memory, 1.0, KxBsmallfilter::highOutput);
        ASSERT_EQ(memory.entries.size(), 3u);
        EXPECT_EQ(memory.entries[0].pointer, &f.low);
        EXPECT_EQ(memory.entries[1].pointer, &f.high);
        EXPECT_EQ(memory.entries[2].pointer, &f.band);
        for (const auto& e : memory.entries) EXPECT_EQ(e.byteCount, 8u);
        f.f = 0.5;
        for (int i = 0; i < 10; ++i) f.step(0.3);
        memory.resetMemory();
        EXPECT_EQ(f.low, 0.0);
        EXPECT_EQ(f.high, 0.0);
        EXPECT_EQ(f.band, 0.0);
        EXPECT_EQ(f.f, 0.5);
        // Unlike the manager's reset, which reaches just the registered states, clear() zeroes the
        // coefficient too.
        f.clear();
        EXPECT_EQ(f.f, 0.0);
    }
    // The filter has left its scope, so its entries must be gone too, or the manager would keep
    // pointers to dead members.
    EXPECT_TRUE(memory.entries.empty());
}
