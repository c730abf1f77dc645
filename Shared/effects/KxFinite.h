// Guard for samples entering an effect's recursions: a NaN or an infinity
// would otherwise stay in a filter state or circulate in a delay line for good.
#pragma once

#include <cfloat>
#include <cmath>
#include <cstddef>

// [audio thread] x itself when finite, else 0
inline float kxFiniteOrZero(float x) { return std::fabs(x) <= FLT_MAX ? x : 0.0f; }

// [any thread] every sample of the n at `samples` made finite in place; no allocation
inline void kxKeepFinite(float* samples, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) samples[i] = kxFiniteOrZero(samples[i]);
}
