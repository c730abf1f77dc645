#include "KxFlushToZero.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// A product whose exact result lies below the smallest normal float.
float subnormalProduct()
{
    volatile float a = std::numeric_limits<float>::min(); // smallest normal
    volatile float b = 0.25f;
    return a * b;
}

class FlushToZeroTest : public ::testing::Test {
protected:
    void SetUp() override { saved = KxFlushToZeroScope::currentMode(); }
    void TearDown() override { KxFlushToZeroScope::setMode(saved); }
    std::uint64_t saved = 0;
};

TEST_F(FlushToZeroTest, SubnormalResultsBecomeZeroInsideTheScopeOnly)
{
    ASSERT_FALSE(KxFlushToZeroScope::flushToZeroOn());
    EXPECT_EQ(std::fpclassify(subnormalProduct()), FP_SUBNORMAL);
    {
        KxFlushToZeroScope scope;
        EXPECT_TRUE(KxFlushToZeroScope::flushToZeroOn());
        EXPECT_EQ(subnormalProduct(), 0.0f);
    }
    EXPECT_FALSE(KxFlushToZeroScope::flushToZeroOn());
    EXPECT_EQ(std::fpclassify(subnormalProduct()), FP_SUBNORMAL);
}

TEST_F(FlushToZeroTest, TheWholePreviousModeComesBackAndOtherBitsStayAsTheyWere)
{
    // Round toward zero is another bit of the same mode word; it must survive the
    // scope untouched and come back unchanged.
    const std::uint64_t before = KxFlushToZeroScope::currentMode();
#if defined(__x86_64__) || defined(__i386__)
    const std::uint64_t other = 0x6000; // rounding control: toward zero
#else
    const std::uint64_t other = 3u << 22; // rounding mode: toward zero
#endif
    KxFlushToZeroScope::setMode(before | other);
    {
        KxFlushToZeroScope scope;
        EXPECT_EQ(KxFlushToZeroScope::currentMode() & other, other);
    }
    EXPECT_EQ(KxFlushToZeroScope::currentMode(), before | other);
}

TEST_F(FlushToZeroTest, AScopeOpenedWhileTheModeIsAlreadyOnLeavesItOn)
{
    KxFlushToZeroScope outer;
    {
        KxFlushToZeroScope inner;
        EXPECT_TRUE(KxFlushToZeroScope::flushToZeroOn());
    }
    EXPECT_TRUE(KxFlushToZeroScope::flushToZeroOn());
}

} // namespace
