// Linear taper between a minimum and a maximum. The real value is rounded to
// 1/RealPrecision (computed in double) and kept inside the range; a
// RealPrecision of 0 means no rounding. Non-finite normalized values give the
// minimum.
#pragma once

#include "AAX_ITaperDelegate.h"

#include <cmath>

template <typename T, long RealPrecision = 1000>
class AAX_CLinearTaperDelegate : public AAX_ITaperDelegate<T> {
public:
    AAX_CLinearTaperDelegate(T minValue = T(0), T maxValue = T(1)) : mMin(minValue), mMax(maxValue) {}

    AAX_CLinearTaperDelegate* Clone() const override { return new AAX_CLinearTaperDelegate(*this); }
    T GetMinimumValue() const override { return mMin; }
    T GetMaximumValue() const override { return mMax; }

    T ConstrainRealValue(T value) const override {
        const T lo = mMin < mMax ? mMin : mMax;
        const T hi = mMin < mMax ? mMax : mMin;
        if (!(value >= lo)) { // NaN included
            return lo;
        }
        return value > hi ? hi : value;
    }

    T NormalizedToReal(double normalizedValue) const override {
        if (!std::isfinite(normalizedValue)) {
            return mMin;
        }
        double real = normalizedValue * (double(mMax) - double(mMin)) + double(mMin);
        if (RealPrecision > 0) {
            real = std::floor(real * double(RealPrecision) + 0.5) / double(RealPrecision);
        }
        return ConstrainRealValue(static_cast<T>(real));
    }

    double RealToNormalized(T realValue) const override {
        if (mMax == mMin) {
            return 0.0;
        }
        return (double(ConstrainRealValue(realValue)) - double(mMin)) / (double(mMax) - double(mMin));
    }

private:
    T mMin;
    T mMax;
};
