// The derivations the parameter entry shares: switch states, n-way selector indices and
// clamped table indices. A stored raw value may lie anywhere (presets and hosts send what
// they like, NaN included); every index derived here stays inside its table.
#pragma once

#include <cmath>

namespace kxparam {

// trunc(x) clamped to 0..top; NaN gives 0. [any thread]
inline int clampedIndex(float x, int top)
{
    if (!(x > 0.0f))
        return 0;
    if (x >= static_cast<float>(top))
        return top;
    return static_cast<int>(x);
}

// A level or mix within 0..1, NaN as 0: a gain derived from it is never more than the
// range's top gives, however far the stored value lies outside. [any thread]
inline float unit(float v)
{
    if (!(v > 0.0f))
        return 0.0f;
    return v < 1.0f ? v : 1.0f;
}

// Lane and record switches: trunc(min(v + v, 1)), on from 0.5. [any thread]
inline int switchState(float v)
{
    if (std::isnan(v))
        return 0;
    return clampedIndex(std::fmin(v + v, 1.0f), 1);
}

// Sub-page and mode switches: trunc(min(2 v + 0.001, 1)), on from 0.4995. [any thread]
inline int subSwitchState(float v)
{
    if (std::isnan(v))
        return 0;
    return clampedIndex(std::fmin(2.0f * v + 0.001f, 1.0f), 1);
}

// Destination selectors: trunc(min(v (n + 1), n)). [any thread]
inline int selectorIndex(float v, int n)
{
    if (std::isnan(v))
        return 0;
    return clampedIndex(std::fmin(v * static_cast<float>(n + 1), static_cast<float>(n)), n);
}

// Page and filter-type selectors: trunc(min(k v + 0.001, k - 1)). [any thread]
inline int pagedIndex(float v, int k)
{
    if (std::isnan(v))
        return 0;
    return clampedIndex(std::fmin(static_cast<float>(k) * v + 0.001f, static_cast<float>(k - 1)), k - 1);
}

} // namespace kxparam
