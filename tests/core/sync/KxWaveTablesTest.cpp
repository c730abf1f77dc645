/*
 * Pins the single-cycle wave tables to exact formulas, to chosen sample values and to their place
 * in memory. Each table holds 1024 points and a guard, with a parallel step table of differences,
 * so a reader can interpolate as value + fraction * step without wrapping its index. The same data
 * is reached through named getters, through getTable(k) and through the flat arrays, and the tests
 * check that these agree. No test initialises or changes anything, so their order does not matter.
 */
#include "KxWaveTables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Points in one period, without the guard. The stride between tables, kWaveTableLength, is one
// more: wave 1 starts at entry 1025, not 1024.
constexpr int N = 1024;

TEST(KxWaveTables, PlainShapesFollowTheirFormulas)
{
    const float* sine = getSineTable();
    const float* saw = getSawTableRM();
    const float* square = getSquareTableRM();
    const float* tri = getTriTableRM();
    for (int i = 0; i < N; ++i) {
        // Evaluated in double and rounded to float once. The comparison is exact, so a table
        // computed in single precision could miss by the last bit and fail.
        EXPECT_EQ(sine[i], static_cast<float>(std::sin(2.0 * 3.141592653589793 * i / N))) << i;
        // Division by 512 is exact in float, so no tolerance is needed. The ramp goes from 1
        // through 0 at point 512 to -0.998046875 at 1023; it does not reach -1.
        EXPECT_EQ(saw[i], 1.0f - static_cast<float>(i) / 512.0f) << i;
        EXPECT_EQ(square[i], i < 512 ? 1.0f : -1.0f) << i;
        // Three lines that meet at the peaks: 1 at point 256, 0 at 512, -1 at 768, then up to
        // -0.00390625 at 1023, one step short of the 0 in the guard.
        const float want = i <= 256 ? i / 256.0f : i <= 768 ? 2.0f - i / 256.0f : i / 256.0f - 4.0f;
        EXPECT_EQ(tri[i], want) << i;
    }
}

TEST(KxWaveTables, EveryTableHasAGuardPointEqualToPointZero)
{
    // A read between points 1023 and 1024 needs the start of the next period as its right
    // neighbour.
    for (unsigned k = 0; k < kWaveTableCount; ++k)
        EXPECT_EQ(getTable(k)[N], getTable(k)[0]) << k;
}

TEST(KxWaveTables, StepsAreTheDifferencesWithTheStatedLastEntries)
{
    for (unsigned k = 0; k < kWaveTableCount; ++k) {
        const float* t = getTable(k);
        const float* s = getTableStep(k);
        for (int i = 0; i < N; ++i) {
            // Tables 4 and 5 take their last step towards zero instead of towards the guard. In
            // table 4 the last point is -0.181244, so the step is 0.181244, while the guard of
            // 0.12726 would have made it 0.308504.
            const float want = (k == 4 || k == 5) && i == N - 1 ? 0.0f - t[i] : t[i + 1] - t[i];
            ASSERT_EQ(s[i], want) << "table " << k << " step " << i;
        }
        // The step beside the guard point is the first step again in tables 0 to 5, as if the
        // period went on, and zero in the later ones.
        EXPECT_EQ(s[N], k <= 5 ? s[0] : 0.0f) << k;
    }
    EXPECT_FLOAT_EQ(getSquareAliasStep()[N - 1], 0.181244f);
    EXPECT_FLOAT_EQ(getSawAliasStep()[N - 1], 0.282715f);
}

TEST(KxWaveTables, GettersPointIntoTheFlatArrays)
{
    // Indices 1 and 7 appear twice: the two sine getters share one table, as do getSquareTableRM
    // and getPureSquare.
    const struct {
        const float* table;
        const float* step;
        unsigned k;
    } cases[] = {
        {getSawTable(), getSawStep(), 0},                 {getSineTable(), getSineStep(), 1},
        {getSineTableRM(), getSineStepRM(), 1},           {getSquareTable(), getSquareStep(), 2},
        {getTriTable(), getTriStep(), 3},                 {getSquareAliasTable(), getSquareAliasStep(), 4},
        {getSawAliasTable(), getSawAliasStep(), 5},       {getSawTableRM(), getSawStepRM(), 6},
        {getSquareTableRM(), getSquareStepRM(), 7},       {getPureSquare(), getPureSquareStep(), 7},
        {getTriTableRM(), getTriStepRM(), 8},
    };
    for (const auto& c : cases) {
        // Addresses are compared, not contents, so a getter that returned an equal copy would
        // fail.
        EXPECT_EQ(c.table, audiotable + c.k * kWaveTableLength) << c.k;
        EXPECT_EQ(c.step, audiotablestep + c.k * kWaveTableLength) << c.k;
        EXPECT_EQ(getTable(c.k), c.table);
        EXPECT_EQ(getTableStep(c.k), c.step);
    }
    // 9 is the first index past the last table. The result is null rather than a clamped table, so
    // a caller with an unchecked index has to test for it.
    EXPECT_EQ(getTable(9), nullptr);
    EXPECT_EQ(getTableStep(100), nullptr);
    // The second wave is one period of a sine (entries 1025 .. 2049).
    EXPECT_NEAR(audiotable[1025 + 256], 1.0f, 1e-7f);
}

TEST(KxWaveTables, NamesAndMeanLevels)
{
    EXPECT_STREQ(getTableName(0), "saw");
    EXPECT_STREQ(getTableName(1), "sine");
    EXPECT_STREQ(getTableName(2), "square");
    EXPECT_STREQ(getTableName(3), "tri");
    // Index 4 does have a table but no name of its own, so "empty" does not tell whether getTable
    // would return data.
    EXPECT_STREQ(getTableName(4), "empty");
    EXPECT_STREQ(getTableName(99), "empty");
    // Stored constants, compared exactly. The sine value lies close to 2 / pi = 0.63662, the mean
    // of a rectified sine.
    EXPECT_EQ(getWaveIntegral(kTableSaw), 0.45050138f);
    EXPECT_EQ(getWaveIntegral(kTableSine), 0.63661778f);
    EXPECT_EQ(getWaveIntegral(kTableSquare), 0.83637053f);
    EXPECT_EQ(getWaveIntegral(kTableTriangle), 0.46326768f);
}

// Both bounds are inclusive, hence the + 1. On equal values the lowest index wins, here and in
// argmin.
int argmax(const float* t, int lo, int hi)
{
    return static_cast<int>(std::max_element(t + lo, t + hi + 1) - t);
}

int argmin(const float* t, int lo, int hi)
{
    return static_cast<int>(std::min_element(t + lo, t + hi + 1) - t);
}

// Looks at neighbouring pairs from at - slack to at + slack, so both ends must lie inside the
// table. With at = 481 and slack = 1 these are 480/481 and 481/482. A left point of exactly zero
// counts as a crossing.
bool crossesZeroNear(const float* t, int at, int slack)
{
    for (int i = at - slack; i < at + slack; ++i) {
        if ((t[i] >= 0.0f) != (t[i + 1] >= 0.0f) || t[i] == 0.0f)
            return true;
    }
    return false;
}

TEST(KxWaveTables, AnalogSawPassesThroughItsKeyPoints)
{
    const float* t = getSawTable();
    EXPECT_FLOAT_EQ(t[0], 0.98145f);
    EXPECT_FLOAT_EQ(t[1], 0.99997f);
    // The jump back up is spread over points 1022, 1023, 0 and 1, so the extremes are not at the
    // ends of the period and the falling check below runs only between them.
    EXPECT_EQ(argmax(t, 0, N - 1), 1);
    EXPECT_EQ(argmin(t, 0, N - 1), 1022);
    EXPECT_FLOAT_EQ(t[1022], -0.80069f);
    EXPECT_FLOAT_EQ(t[1023], -0.48760f);
    EXPECT_TRUE(crossesZeroNear(t, 481, 1));
    for (int i = 1; i < 1022; ++i)
        ASSERT_LT(t[i + 1], t[i]) << i; // falls all the way
    // Slightly concave: below the straight line from point 1 to point 1022.
    EXPECT_LT(t[511], (0.99997f + -0.80069f) / 2.0f);
}

TEST(KxWaveTables, DroopingSquarePassesThroughItsKeyPoints)
{
    const float* t = getSquareTable();
    EXPECT_FLOAT_EQ(t[0], 0.99796f);
    EXPECT_FLOAT_EQ(t[510], 0.6935f);
    EXPECT_FLOAT_EQ(t[511], 0.6154f);
    EXPECT_FLOAT_EQ(t[512], -0.99814f);
    EXPECT_FLOAT_EQ(t[1023], -0.6936f);
    // From 0.99796 to 0.6935 in 510 steps is about -0.0006 each. The loop stops before point 511,
    // whose drop of 0.0781 already belongs to the edge.
    for (int i = 0; i < 510; ++i)
        ASSERT_NEAR(t[i + 1] - t[i], -0.0006f, 0.0001f) << i;
    for (int i = 512; i < 1023; ++i)
        ASSERT_NEAR(t[i + 1] - t[i], 0.0006f, 0.0001f) << i;
}

TEST(KxWaveTables, RoundedTrianglePassesThroughItsKeyPoints)
{
    const float* t = getTriTable();
    EXPECT_FLOAT_EQ(t[0], 0.0031f);
    // The rounding delays the extremes: 278 and 791 here against 256 and 768 in the plain
    // triangle.
    EXPECT_EQ(argmax(t, 0, N - 1), 278);
    EXPECT_FLOAT_EQ(t[278], 0.91931f);
    EXPECT_EQ(t[512], 0.0f);
    EXPECT_EQ(argmin(t, 0, N - 1), 791);
    EXPECT_FLOAT_EQ(t[791], -0.91937f);
    EXPECT_FLOAT_EQ(t[1023], -0.0024f);
    EXPECT_GT(t[511], 0.0f);
    EXPECT_LT(t[513], 0.0f);
}

TEST(KxWaveTables, RoundedSquarePassesThroughItsKeyPoints)
{
    const float* t = getSquareAliasTable();
    EXPECT_FLOAT_EQ(t[0], 0.12726f);
    // Each edge needs 19 points to reach its extreme, from 0 to 19 and from 512 to 531.
    EXPECT_EQ(argmax(t, 0, N - 1), 19);
    EXPECT_FLOAT_EQ(t[19], 0.99765f);
    EXPECT_FLOAT_EQ(t[500], 0.6912f);
    EXPECT_EQ(t[512], 0.0f);
    EXPECT_EQ(argmin(t, 0, N - 1), 531);
    EXPECT_FLOAT_EQ(t[531], -0.99762f);
    EXPECT_FLOAT_EQ(t[1000], -0.7159f);
    EXPECT_FLOAT_EQ(t[1023], -0.181244f);
    for (int i = 1000; i < 1023; ++i)
        ASSERT_GT(t[i + 1], t[i]) << i; // rising into the next edge
}

TEST(KxWaveTables, RoundedResetSawPassesThroughItsKeyPoints)
{
    const float* t = getSawAliasTable();
    EXPECT_FLOAT_EQ(t[0], 0.20563f);
    EXPECT_EQ(argmax(t, 0, N - 1), 5);
    EXPECT_FLOAT_EQ(t[5], 0.99664f);
    EXPECT_TRUE(crossesZeroNear(t, 485, 1));
    EXPECT_EQ(argmin(t, 0, N - 1), 953);
    EXPECT_FLOAT_EQ(t[953], -0.76251f);
    EXPECT_FLOAT_EQ(t[1023], -0.282715f);
    // The reset is a slope of 70 points here, from -0.76251 up to -0.282715, and goes on through
    // point 0 to the peak at 5.
    for (int i = 953; i < 1023; ++i)
        ASSERT_GT(t[i + 1], t[i]) << i;
}

TEST(KxWaveTables, AllShapesStayWithinPlusMinusOne)
{
    for (unsigned k = 0; k < kWaveTableCount; ++k) {
        const float* t = getTable(k);
        // Covers the guard too. There is no tolerance, since the plain shapes reach exactly 1, and
        // a NaN fails because it compares false.
        for (int i = 0; i < kWaveTableLength; ++i)
            ASSERT_LE(std::fabs(t[i]), 1.0f) << k << " " << i;
    }
}

} // namespace
