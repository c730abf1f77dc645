// Guard for samples entering an effect's recursions: a NaN or an infinity
// would otherwise stay in a filter state or circulate in a delay line for good.
#pragma once

#include <cfloat>
#include <cmath>

// [audio thread] x itself when finite, else 0
inline float kxFiniteOrZero(float x) { return std::fabs(x) <= FLT_MAX ? x : 0.0f; }
