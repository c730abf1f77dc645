/*
 * Builds interpolation curves by appending one value at a time and repairing the slope of the
 * point before it. The initialisers sample a formula over 0..1 through one of two helpers, which
 * differ only in the precision of the running x, or append literal values. For a curve that starts
 * empty, n appended values leave n + 1 points and a maxIndex of n - 1, which is what lookup scales
 * by.
 */
#include "KxInterPolPointCurve.h"

#include <cmath>
#include <initializer_list>

KxInterPolPointCurve::~KxInterPolPointCurve()
{
    delete[] points;
    points = nullptr;
    pointCount = 1;
}

void KxInterPolPointCurve::addBP(float y)
{
    // The first value is stored twice, as point and as guard, so a curve of one value already
    // reads as a constant.
    if (pointCount < 2 || !points) {
        Point* fresh = new Point[2]{{y, 0.0f}, {y, 0.0f}};
        delete[] points;
        points = fresh;
        pointCount = 2;
        maxIndex = 0.0f;
        return;
    }
    // The old guard at c - 1 becomes the new last value, and the point before it gets its real
    // slope. Appending 0 and then 1 gives {0, 1}, {1, 0}, {1, 0} with maxIndex 1, so lookup(0.5)
    // is 0.5 and lookup(1) reads the zero slope of point 1.
    const std::uint32_t c = pointCount;
    const float last = points[c - 1].value;
    Point* fresh = new Point[c + 1];
    for (std::uint32_t i = 0; i < c; ++i)
        fresh[i] = points[i];
    fresh[c] = {y, 0.0f};
    fresh[c - 1] = {y, 0.0f};
    fresh[c - 2] = {last, y - last};
    delete[] points;
    points = fresh;
    pointCount = c + 1;
    maxIndex = static_cast<float>(c - 1);
}

namespace {

constexpr double kPi = 3.141592653589793;

// x = 0, s, 2s, ... accumulated by repeated addition in double precision.
template <class Shape>
void appendDouble(KxInterPolPointCurve& curve, int n, Shape shape)
{
    if (n < 1)
        return;
    // A single value is sampled at x = 0, which avoids dividing by zero; n = 5 gives steps of
    // 0.25.
    const double s = n > 1 ? 1.0 / (n - 1) : 0.0;
    double x = 0.0;
    for (int k = 0; k < n; ++k, x += s)
        curve.addBP(shape(x));
}

// The same with x accumulated in single precision.
template <class Shape>
void appendFloat(KxInterPolPointCurve& curve, int n, Shape shape)
{
    if (n < 1)
        return;
    const float s = n > 1 ? 1.0f / static_cast<float>(n - 1) : 0.0f;
    float x = 0.0f;
    for (int k = 0; k < n; ++k, x += s)
        curve.addBP(shape(x));
}

float f(double v)
{
    return static_cast<float>(v);
}

} // namespace

void initInterPolCurveLinear(KxInterPolPointCurve& curve, int n)
{
    appendDouble(curve, n, [](double x) { return f(x); });
}

void initInterPolCurveQuadratic(KxInterPolPointCurve& curve, int n)
{
    appendFloat(curve, n, [](float x) { return x * x; });
}

void initInterPolCurveQuadraticInv(KxInterPolPointCurve& curve, int n)
{
    appendFloat(curve, n, [](float x) { return 1.0f - (1.0f - x) * (1.0f - x); });
}

void initInterPolCurveSqrt(KxInterPolPointCurve& curve, int n)
{
    appendDouble(curve, n, [](double x) {
        const float xf = f(x);
        // Zero and values below the smallest normal float give exactly 0.
        return xf < 1.1754944e-38f ? 0.0f : std::sqrt(xf);
    });
}

void initInterPolCurveSine(KxInterPolPointCurve& curve, int n)
{
    // A half cosine rise: 0 at x = 0, 0.5 in the middle, 1 at the end.
    appendDouble(curve, n, [](double x) { return f(0.5 + 0.5 * std::sin(kPi * x - 1.5707963705062866)); });
}

void initInterPolCurveSineUp(KxInterPolPointCurve& curve, int n)
{
    appendDouble(curve, n, [](double x) { return f(std::sin(x * 1.5707963267948966)); });
}

void initInterPolCurveSineUpDown(KxInterPolPointCurve& curve, int n)
{
    appendDouble(curve, n, [](double x) { return f(std::sin(kPi * x)); });
}

void initInterPolCurveAntiSine(KxInterPolPointCurve& curve, int n)
{
    appendDouble(curve, n, [](double x) {
        // Two quarter waves joined at 0.5, steep at both ends and flat in the middle: x = 0.25
        // gives about 0.354 and x = 0.75 about 0.646.
        if (x < 0.5)
            return f(0.5 * std::sin(kPi * x + 4.371139006309477e-8) - 0.5) + 0.5f;
        return f(0.5 * std::sin(kPi * x - 3.141592697301183) + 0.5) + 0.5f;
    });
}

void initInterPolCurveLinear35Percent(KxInterPolPointCurve& curve, int n)
{
    appendDouble(curve, n, [](double x) {
        // Both halves meet at 0.5, where the first has flattened out and the second starts
        // steeply: x = 0.75 gives about 0.854.
        if (x < 0.5)
            return 0.5f * f(std::sin(kPi * x));
        return f(0.5 * std::sin(kPi * x - 1.5707963267948966) + 0.5);
    });
}

void initInterPolCurveSigmoid(KxInterPolPointCurve& curve, int n)
{
    // The exponent is zero at x = 0.5, giving 0.5. At x = 0 the power is about 1000000, so the
    // curve starts near 0.000001 rather than at 0.
    appendDouble(curve, n,
                 [](double x) { return f(1.0 / (std::exp2(19.931568569324174 - 39.86313713864835 * x) + 1.0)); });
}

void initInterPolCurveSigmoidSoft(KxInterPolPointCurve& curve, int n)
{
    // Here the power at x = 0 is only about 100, so the ends lie near 0.0099 and 0.9901.
    appendDouble(curve, n,
                 [](double x) { return f(1.0 / (std::exp2(6.643856189774724 - 13.287712379549449 * x) + 1.0)); });
}

void initInterPolCurveAntiSigmoid(KxInterPolPointCurve& curve, int n)
{
    appendDouble(curve, n, [](double x) {
        // Leaves 0 steeply, stays close to 0.5 through the middle and climbs to 1 at the end: x =
        // 0.25 already gives about 0.499.
        if (x < 0.5)
            return 0.5f - f(1.0 / (std::exp2(39.86313713864835 * x) + 1.0));
        return f(1.0 / (std::exp2(39.86313713864835 - 39.86313713864835 * x) + 1.0)) + 0.5f;
    });
}

void initInterPolCurveWeird(KxInterPolPointCurve& curve)
{
    for (float v : {1.0f, 1.0f, 1.0f, 1.0f, 0.5f, 0.0f, -0.5f, -1.0f, -1.0f, -1.0f, -1.0f})
        curve.addBP(v);
}

void initInterPolCurveSquareSmooth(KxInterPolPointCurve& curve, int)
{
    curve.addBP(0.0f);
    curve.addBP(0.25f);
    curve.addBP(0.75f);
    for (int i = 0; i < 94; ++i)
        curve.addBP(1.0f);
    curve.addBP(0.75f);
    curve.addBP(0.25f);
    curve.addBP(0.0f);
}
