// The song position's and the scratch phase's shortcuts must land on the very bits that
// adding the step sample by sample gives, or decline.
#include "KxExactAdvance.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>

namespace {

double added(double at, double step, int count)
{
    for (int i = 0; i < count; ++i)
        at += step;
    return at;
}

// Checks one case; returns whether the shortcut answered.
bool agrees(double at, double step, int count)
{
    double result = -1.0;
    if (!kxadvance::exactly(at, step, count, result))
        return false;
    EXPECT_EQ(std::bit_cast<std::uint64_t>(result), std::bit_cast<std::uint64_t>(added(at, step, count)))
        << "at " << at << " step " << step << " count " << count;
    return true;
}

TEST(ExactAdvance, MatchesFrameByFrameAdditionAtEveryTempoAndPosition)
{
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> tempo(20.0, 499.0), beats(0.0, 4096.0), unit(0.0, 1.0);
    const double rates[] = {22050.0, 44100.0, 48000.0, 96000.0, 192000.0};
    int answered = 0;
    for (int i = 0; i < 20000; ++i) {
        const double samplesPerBeat = rates[i % 5] * 60.0 / tempo(random);
        const double step = 1.0 / samplesPerBeat;
        // Positions anywhere, and right under a power of two, where a run leaves the binade.
        double at = beats(random);
        if (i % 4 == 0)
            at = std::ldexp(1.0, static_cast<int>(unit(random) * 12.0)) - unit(random) * 64.0 * step;
        if (!(at > 0.0))
            continue;
        answered += agrees(at, step, 1 + static_cast<int>(unit(random) * 1100.0)) ? 1 : 0;
    }
    // The shortcut is the common case, not a rarity.
    EXPECT_GT(answered, 15000);
}

TEST(ExactAdvance, DeclinesWhereTheAdditionsCouldRoundDifferently)
{
    const double spacing = std::ldexp(1.0, 1 - 52); // the spacing of [2, 4)
    struct Case {
        const char* what;
        double at, step;
        int count;
    };
    const Case cases[] = {
        {"a step half-way between two multiples", 2.0 + 3 * spacing, 5.5 * spacing, 10},
        {"a run past the binade", 4.0 - 10 * spacing, 3 * spacing, 4},
        {"a first addition past the binade", 4.0 - spacing, 3 * spacing, 1},
        {"a negative position", -2.0, 1e-5, 10},
        {"position zero", 0.0, 1e-5, 10},
        {"a step of zero", 2.0, 0.0, 10},
        {"a backward step", 2.0, -1e-5, 10},
        {"a NaN step", 2.0, std::nan(""), 10},
        {"an infinite position", INFINITY, 1e-5, 10},
        {"a subnormal position", 1e-310, 1e-320, 10},
        {"a negative count", 2.0, 1e-5, -1},
    };
    for (const Case& c : cases) {
        double result = 123.0;
        EXPECT_FALSE(kxadvance::exactly(c.at, c.step, c.count, result)) << c.what;
        EXPECT_EQ(result, 123.0) << c.what;
    }
    // Just inside: the last addition ends one spacing under the next power of two.
    EXPECT_TRUE(agrees(4.0 - 13 * spacing, 3 * spacing, 4));
    // A step below half the spacing never moves the position.
    EXPECT_TRUE(agrees(3.0, 0.25 * spacing, 100));
    EXPECT_TRUE(agrees(3.0, 0.75 * spacing, 100));
}

// The additions a run below `limit` may take: each position reached stays below it.
int addedBelow(float& at, float step, float limit, int most)
{
    int n = 0;
    for (float p = at + step; n < most && p < limit; p += step) {
        at = p;
        ++n;
    }
    return n;
}

TEST(ExactAdvance, AFloatRunStopsJustBelowItsLimitOrItsBinadeOnTheAddedBits)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const float limits[] = {1.5707964f, 4.712389f, 6.2831855f};
    int taken = 0;
    for (int i = 0; i < 20000; ++i) {
        const float limit = limits[i % 3];
        const float at = limit * unit(random);
        // Steps of long and short scratch loops, and some that cross a limit at once.
        const float step = i % 7 == 0 ? 2.0f * unit(random) : std::ldexp(unit(random), -(2 + i % 17));
        const int most = static_cast<int>(unit(random) * 1200.0f);
        float fast = at;
        const int n = kxadvance::stepsBelow(fast, step, limit, most);
        if (n == 0) {
            EXPECT_EQ(std::bit_cast<std::uint32_t>(fast), std::bit_cast<std::uint32_t>(at));
            continue;
        }
        ++taken;
        float slow = at;
        ASSERT_LE(n, addedBelow(slow, step, limit, n)) << "at " << at << " step " << step;
        ASSERT_LT(fast, limit);
        EXPECT_EQ(std::bit_cast<std::uint32_t>(fast), std::bit_cast<std::uint32_t>(slow))
            << "at " << at << " step " << step << " n " << n;
        // It stops only at `most`, at the limit or where the binade ends.
        const float next = fast + step;
        EXPECT_TRUE(n == most || !(next < limit) || std::ilogb(next) != std::ilogb(at)) << "at " << at;
    }
    EXPECT_GT(taken, 10000);
    const struct {
        const char* what;
        float at, step, limit;
    } declines[] = {
        {"a NaN position", std::nanf(""), 1e-4f, 6.0f},
        {"position zero", 0.0f, 1e-4f, 6.0f},
        {"a negative position", -1.0f, 1e-4f, 6.0f},
        {"at the limit", 4.712389f, 1e-4f, 4.712389f},
        {"beyond the limit", 7.0f, 1e-4f, 6.2831855f},
        {"a half-way step", 3.0f, 0x1p-22f * 1.5f, 3.5f},
    };
    for (const auto& c : declines) {
        float at = c.at;
        EXPECT_EQ(kxadvance::stepsBelow(at, c.step, c.limit, 100), 0) << c.what;
        EXPECT_EQ(std::bit_cast<std::uint32_t>(at), std::bit_cast<std::uint32_t>(c.at)) << c.what;
    }
}

} // namespace
