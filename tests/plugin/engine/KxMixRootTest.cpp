#include "KxMixRoot.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace
{
// The root rounded once: the double root of a float is exact to far more bits than a
// float keeps, so rounding it to float rounds the true root.
float exactlyRoundedRoot(float x) { return static_cast<float>(std::sqrt(static_cast<double>(x))); }

struct Mismatches
{
    long count = 0;
    float first = 0.0f;
};

void weigh(Mismatches& m, float x)
{
    if (std::bit_cast<std::uint32_t>(kxparam::mixRoot(x)) != std::bit_cast<std::uint32_t>(exactlyRoundedRoot(x))) {
        if (m.count == 0)
            m.first = x;
        ++m.count;
    }
}
} // namespace

// Every float from 1/4 to 1 spans every significand at both parities of the exponent,
// which is all a root's rounding depends on; the sweep of exponents covers the scale.
TEST(MixRoot, GivesTheExactlyRoundedRootOfEveryFloatFromAQuarterToOne)
{
    Mismatches m;
    const std::uint32_t from = std::bit_cast<std::uint32_t>(0.25f);
    const std::uint32_t to = std::bit_cast<std::uint32_t>(1.0f);
    for (std::uint32_t bits = from; bits <= to; ++bits)
        weigh(m, std::bit_cast<float>(bits));
    EXPECT_EQ(m.count, 0) << "first at " << m.first;
}

TEST(MixRoot, GivesTheExactlyRoundedRootAtEveryExponentOfANormalFloat)
{
    Mismatches m;
    for (std::uint32_t exponent = 1; exponent < 255; ++exponent)
        for (std::uint32_t significand = 0; significand < (1u << 23); significand += 997)
            weigh(m, std::bit_cast<float>(exponent << 23 | significand));
    weigh(m, std::numeric_limits<float>::max());
    weigh(m, std::numeric_limits<float>::min());
    EXPECT_EQ(m.count, 0) << "first at " << m.first;
}

TEST(MixRoot, GivesExactlyZeroWhereThereIsNoRootToTake)
{
    const float none[] = {0.0f, -0.0f, std::numeric_limits<float>::denorm_min(), 1.1754942e-38f, -1.0f,
                          -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()};
    for (const float x : none)
        EXPECT_EQ(std::bit_cast<std::uint32_t>(kxparam::mixRoot(x)), 0u) << x;
}
