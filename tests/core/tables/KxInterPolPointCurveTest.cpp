/*
 * Checks how curve initialisers fill a KxInterPolPointCurve and that the stored points fit
 * together. An initialiser appends its values to whatever the curve holds, each with the delta to
 * the next, and closes the curve with a guard point. The parameterised suite runs one loop over a
 * list of shapes, each paired with its formula, while separate tests cover the ends, odd counts,
 * fixed shapes and joined curves. expectWellFormed holds the storage rules that these tests share.
 */
#include "KxInterPolPointCurve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Leaves out the guard point. Writing i + 1 < pointCount instead of i < pointCount - 1 keeps an
// empty curve from wrapping the unsigned count.
std::vector<float> valuesOf(const KxInterPolPointCurve& c)
{
    std::vector<float> v;
    for (std::uint32_t i = 0; i + 1 < c.pointCount; ++i)
        v.push_back(c.points[i].value);
    return v;
}

// The stored invariants: deltas to the next value, a zero delta at the last value
// and a guard point repeating it.
void expectWellFormed(const KxInterPolPointCurve& c)
{
    // One value and its guard are the least a filled curve can have; with fewer, n - 1 below would
    // wrap and index far outside. The assertion leaves only this helper, so the calling test goes
    // on.
    ASSERT_GE(c.pointCount, 2u);
    const std::uint32_t n = c.pointCount - 1;
    // The index of the last value, not of the guard: 14 values are stored as 15 points and give
    // 13.
    EXPECT_EQ(c.maxIndex, static_cast<float>(n - 1));
    for (std::uint32_t i = 0; i + 1 < n; ++i)
        EXPECT_EQ(c.points[i].delta, c.points[i + 1].value - c.points[i].value) << i;
    EXPECT_EQ(c.points[n - 1].delta, 0.0f);
    EXPECT_EQ(c.points[n].value, c.points[n - 1].value);
    EXPECT_EQ(c.points[n].delta, 0.0f);
}

TEST(KxInterPolPointCurve, NewCurveIsEmpty)
{
    KxInterPolPointCurve c;
    EXPECT_EQ(c.points, nullptr);
    EXPECT_EQ(c.pointCount, 0u);
    // An empty curve has 0.5, which no filled curve can have, as there it is a whole number.
    EXPECT_EQ(c.maxIndex, 0.5f);
}

TEST(KxInterPolPointCurve, LinearOfTwoPointsHoldsValuesDeltasAndGuard)
{
    KxInterPolPointCurve c;
    initInterPolCurveLinear(c, 2);
    ASSERT_EQ(c.pointCount, 3u);
    EXPECT_EQ(c.points[0].value, 0.0f);
    EXPECT_EQ(c.points[0].delta, 1.0f);
    EXPECT_EQ(c.points[1].value, 1.0f);
    EXPECT_EQ(c.points[1].delta, 0.0f);
    EXPECT_EQ(c.points[2].value, 1.0f);
    EXPECT_EQ(c.points[2].delta, 0.0f);
    EXPECT_EQ(c.maxIndex, 1.0f);
    // Halfway along the first segment: 0 + 0.5 * 1. A lookup at 1 lands on the last value, where
    // the zero delta adds nothing.
    EXPECT_EQ(c.lookup(0.5f), 0.5f);
    EXPECT_EQ(c.lookup(1.0f), 1.0f);
}

TEST(KxInterPolPointCurve, ASingleValueLeavesMaxIndexZero)
{
    KxInterPolPointCurve c;
    initInterPolCurveSine(c, 1);
    ASSERT_EQ(c.pointCount, 2u);
    // The only sample is at x = 0, where 0.5 + 0.5 * sin(-pi / 2) leaves a rounding residue, hence
    // the tolerance.
    EXPECT_NEAR(c.points[0].value, 0.0f, 1e-7f);
    EXPECT_EQ(c.maxIndex, 0.0f);
    KxInterPolPointCurve none;
    // Both calls get the same curve, so a point appended by either one would show in the final
    // count.
    initInterPolCurveSine(none, 0);
    initInterPolCurveSigmoid(none, -5);
    EXPECT_EQ(none.pointCount, 0u);
}

using Init = void (*)(KxInterPolPointCurve&, int);

// One initialiser with its expected formula. The lambdas below capture nothing, so they convert to
// the plain function pointers held here.
struct ShapeCase {
    const char* name;
    Init init;
    double (*shape)(double x); // the stated value, before rounding to float
    bool floatX;               // x accumulated in single precision
    float tolerance;           // 0: exact to the float of the stated formula
};

constexpr double kPi = 3.141592653589793;

// Constants in rows with tolerance 0 must keep all their digits. The offset in Sine, for one, is
// pi / 2 rounded to single precision, not the double value used in SineUp.
const ShapeCase kShapes[] = {
    {"Linear", initInterPolCurveLinear, [](double x) { return x; }, false, 0},
    {"Quadratic", initInterPolCurveQuadratic, [](double x) { return x * x; }, true, 1e-7f},
    {"QuadraticInv", initInterPolCurveQuadraticInv, [](double x) { return 1 - (1 - x) * (1 - x); }, true, 1e-7f},
    {"Sqrt", initInterPolCurveSqrt, [](double x) { return std::sqrt(x); }, false, 1e-7f},
    {"Sine", initInterPolCurveSine, [](double x) { return 0.5 + 0.5 * std::sin(kPi * x - 1.5707963705062866); },
     false, 0},
    {"SineUp", initInterPolCurveSineUp, [](double x) { return std::sin(x * 1.5707963267948966); }, false, 0},
    {"SineUpDown", initInterPolCurveSineUpDown, [](double x) { return std::sin(kPi * x); }, false, 0},
    {"AntiSine", initInterPolCurveAntiSine,
     [](double x) { return x < 0.5 ? 0.5 * std::sin(kPi * x) : 0.5 * std::sin(kPi * x - kPi) + 1.0; }, false,
     1e-6f},
    {"Linear35Percent", initInterPolCurveLinear35Percent,
     [](double x) { return x < 0.5 ? 0.5 * std::sin(kPi * x) : 0.5 * std::sin(kPi * x - kPi / 2) + 0.5; }, false,
     1e-7f},
    {"Sigmoid", initInterPolCurveSigmoid,
     [](double x) { return 1.0 / (std::exp2(19.931568569324174 - 39.86313713864835 * x) + 1.0); }, false, 0},
    {"SigmoidSoft", initInterPolCurveSigmoidSoft,
     [](double x) { return 1.0 / (std::exp2(6.643856189774724 - 13.287712379549449 * x) + 1.0); }, false, 0},
    {"AntiSigmoid", initInterPolCurveAntiSigmoid,
     [](double x) {
         // Two half sigmoids joined at 0.5: x = 0 gives 0.5 - 1 / 2 = 0 and x = 1 gives 1 / 2 +
         // 0.5 = 1. At the join each half misses 0.5 by about 1e-6.
         return x < 0.5 ? 0.5 - 1.0 / (std::exp2(39.86313713864835 * x) + 1.0)
                        : 1.0 / (std::exp2(39.86313713864835 - 39.86313713864835 * x) + 1.0) + 0.5;
     },
     false, 1e-7f},
};

class CurveShapes : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(CurveShapes, AppendsTheStatedValuesAtEvenlySpacedX)
{
    const ShapeCase& sc = GetParam();
    // 2 is the smallest count with a defined spacing, 1 / (n - 1). The larger ones have spacings
    // such as 1 / 99 that are not exact in binary, so rounding in x builds up.
    for (int n : {2, 3, 100, 128}) {
        KxInterPolPointCurve c;
        sc.init(c, n);
        ASSERT_EQ(c.pointCount, static_cast<std::uint32_t>(n + 1)) << n;
        expectWellFormed(c);
        // x is summed step by step in both precisions and not computed as k / (n - 1). The sums
        // carry the same rounding drift as the stored values, without which the exact comparisons
        // could fail.
        double xd = 0.0;
        float xf = 0.0f;
        for (int k = 0; k < n; ++k) {
            const double x = sc.floatX ? xf : xd;
            const float want = static_cast<float>(sc.shape(x));
            if (sc.tolerance == 0)
                EXPECT_EQ(c.points[k].value, want) << sc.name << " n=" << n << " k=" << k;
            else
                EXPECT_NEAR(c.points[k].value, want, sc.tolerance) << sc.name << " n=" << n << " k=" << k;
            xd += 1.0 / (n - 1);
            xf += 1.0f / static_cast<float>(n - 1);
        }
    }
}

// The row's name becomes part of the test name, so it must be unique and made of letters, digits
// or underscores, as gtest demands.
INSTANTIATE_TEST_SUITE_P(Shapes, CurveShapes, ::testing::ValuesIn(kShapes),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(KxInterPolPointCurve, ShapesHaveTheirStatedEnds)
{
    KxInterPolPointCurve sigmoid, soft, sqrtCurve, anti;
    initInterPolCurveSigmoid(sigmoid, 101);
    initInterPolCurveSigmoidSoft(soft, 101);
    initInterPolCurveSqrt(sqrtCurve, 128);
    initInterPolCurveAntiSigmoid(anti, 101);
    // With 101 values, index 50 is x = 0.5, where the exponent is 0 and the result 1 / (1 + 1). At
    // x = 0 the power of two is about 1e6, so the curve starts near 1e-6 and not at 0.
    EXPECT_EQ(sigmoid.points[50].value, 0.5f);
    EXPECT_NEAR(sigmoid.points[0].value, 0.0f, 1.1e-6f);
    EXPECT_NEAR(sigmoid.points[100].value, 1.0f, 1.1e-6f);
    // The soft form has a power of about 100 at x = 0, so it starts at 1 / 101 = 0.0099.
    EXPECT_NEAR(soft.points[0].value, 0.0099f, 1e-4f);
    EXPECT_EQ(sqrtCurve.points[0].value, 0.0f);
    // x has been summed from 127 inexact steps by now, yet the end must still round to exactly 1.
    EXPECT_EQ(sqrtCurve.points[127].value, 1.0f);
    EXPECT_NEAR(anti.points[0].value, 0.0f, 1e-7f);
    EXPECT_NEAR(anti.points[100].value, 1.0f, 1e-6f);
    EXPECT_NEAR(anti.points[50].value, 0.5f, 2e-6f);
}

TEST(KxInterPolPointCurve, FixedShapesIgnoreTheCount)
{
    KxInterPolPointCurve weird, square;
    initInterPolCurveWeird(weird);
    // The 7 has no effect: 3 + 94 + 3 = 100 values are stored, and the guard makes 101 points.
    initInterPolCurveSquareSmooth(square, 7);
    EXPECT_EQ(valuesOf(weird), (std::vector<float>{1, 1, 1, 1, 0.5f, 0, -0.5f, -1, -1, -1, -1}));
    expectWellFormed(weird);
    std::vector<float> want = {0, 0.25f, 0.75f};
    want.insert(want.end(), 94, 1.0f);
    want.insert(want.end(), {0.75f, 0.25f, 0});
    EXPECT_EQ(valuesOf(square), want);
    EXPECT_EQ(square.pointCount, 101u);
    expectWellFormed(square);
}

TEST(KxInterPolPointCurve, TwoInitialisersConcatenate)
{
    KxInterPolPointCurve c;
    initInterPolCurveLinear(c, 3);
    // The second call must drop the guard of the first. If it stayed, there would be six ones in a
    // row instead of five. It must also redo the delta at the join, which expectWellFormed checks.
    initInterPolCurveWeird(c);
    std::vector<float> want = {0, 0.5f, 1};
    want.insert(want.end(), {1, 1, 1, 1, 0.5f, 0, -0.5f, -1, -1, -1, -1});
    EXPECT_EQ(valuesOf(c), want);
    expectWellFormed(c);
    EXPECT_EQ(c.maxIndex, 13.0f);
}

} // namespace
