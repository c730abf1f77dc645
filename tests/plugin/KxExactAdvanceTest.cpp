// The song position's shortcut must land on the very bits that adding the increment
// frame by frame gives, or decline.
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

} // namespace
