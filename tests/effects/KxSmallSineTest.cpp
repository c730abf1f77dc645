#include "KxSmallSine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

// Measured against the long double sine, unrounded, so that the bound does not hang on
// how a reference is rounded.
TEST(KxSmallSine, StaysWithinAnUlpAndAHalfOfTheSineUpToAnEighthOfATurn)
{
    constexpr int kSteps = 100000;
    for (int i = 0; i <= kSteps; ++i) {
        const double x = std::numbers::pi / 4 * i / kSteps;
        const double s = kxSmallSine(x);
        const long double ulp = std::nextafter(s, std::numeric_limits<double>::infinity()) - s;
        EXPECT_LE(std::fabs(static_cast<long double>(s) - std::sin(static_cast<long double>(x))), 1.5L * ulp) << x;
        EXPECT_EQ(kxSmallSine(-x), -s) << "odd: " << x;
    }
    EXPECT_EQ(kxSmallSine(0.0), 0.0);
    EXPECT_EQ(kxSmallSine(1e-300), 1e-300);
}
