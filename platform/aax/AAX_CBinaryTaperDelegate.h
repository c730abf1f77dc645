// Taper of an on/off parameter: normalized values from 0.5 up are on, and on
// is 1.0 normalized, off 0.0.
#pragma once

#include "AAX_ITaperDelegate.h"

template <typename T>
class AAX_CBinaryTaperDelegate : public AAX_ITaperDelegate<T> {
public:
    AAX_CBinaryTaperDelegate* Clone() const override { return new AAX_CBinaryTaperDelegate(*this); }
    T GetMinimumValue() const override { return T(false); }
    T GetMaximumValue() const override { return T(true); }
    T ConstrainRealValue(T value) const override { return T(value != T(false)); }
    T NormalizedToReal(double normalizedValue) const override { return T(normalizedValue >= 0.5); }
    double RealToNormalized(T realValue) const override {
        return realValue != T(false) ? 1.0 : 0.0;
    }
};
