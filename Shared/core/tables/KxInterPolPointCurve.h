// A point curve that stores each value with the slope to the next one, so a reader
// interpolates with one multiply-add; a guard point repeats the last value. The
// initialisers append fixed shapes (sine, sigmoid, square root, ...). Curves are
// built once outside the audio path: every append reallocates the whole array.
#pragma once

#include <cstdint>

class KxInterPolPointCurve {
public:
    struct Point {
        float value;
        float delta; // next value - own value
    };

    KxInterPolPointCurve() = default;
    KxInterPolPointCurve(const KxInterPolPointCurve&) = delete;
    KxInterPolPointCurve& operator=(const KxInterPolPointCurve&) = delete;
    ~KxInterPolPointCurve();

    // [main thread] Allocates. Appends one value.
    void addBP(float y);

    // [any thread] The curve at x in 0..1: points[i].value + (p - i) x points[i].delta
    // with p = x x maxIndex, i = trunc(p). x outside 0..1 is the caller's concern.
    float lookup(float x) const
    {
        const float p = x * maxIndex;
        const auto i = static_cast<std::uint32_t>(p);
        return points[i].value + (p - static_cast<float>(i)) * points[i].delta;
    }

    Point* points = nullptr;
    std::uint32_t pointCount = 0;
    float maxIndex = 0.5f;
};

// [main thread] Each appends to what the curve already holds. The counted ones
// append n values for x = 0, s, 2s, ... 1 with s = 1 / (n - 1), nothing when n < 1.
void initInterPolCurveLinear(KxInterPolPointCurve& curve, int n);
void initInterPolCurveQuadratic(KxInterPolPointCurve& curve, int n);
void initInterPolCurveQuadraticInv(KxInterPolPointCurve& curve, int n);
void initInterPolCurveSqrt(KxInterPolPointCurve& curve, int n);
void initInterPolCurveSine(KxInterPolPointCurve& curve, int n);
void initInterPolCurveSineUp(KxInterPolPointCurve& curve, int n);
void initInterPolCurveSineUpDown(KxInterPolPointCurve& curve, int n);
void initInterPolCurveAntiSine(KxInterPolPointCurve& curve, int n);
void initInterPolCurveLinear35Percent(KxInterPolPointCurve& curve, int n);
void initInterPolCurveSigmoid(KxInterPolPointCurve& curve, int n);
void initInterPolCurveSigmoidSoft(KxInterPolPointCurve& curve, int n);
void initInterPolCurveAntiSigmoid(KxInterPolPointCurve& curve, int n);
// The 11 values 1, 1, 1, 1, 0.5, 0, -0.5, -1, -1, -1, -1.
void initInterPolCurveWeird(KxInterPolPointCurve& curve);
// 100 values whatever n: 0, 0.25, 0.75, 94 times 1, 0.75, 0.25, 0.
void initInterPolCurveSquareSmooth(KxInterPolPointCurve& curve, int n);
