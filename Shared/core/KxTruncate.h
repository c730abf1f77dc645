// Truncation of computed sample counts and indices to integers. A C++ conversion
// of NaN or of a value out of range is undefined, and a host can feed NaN or huge
// positions into these computations, so every such conversion saturates instead.
#pragma once

#include <cstdint>
#include <limits>

template <class Int>
constexpr Int kxTruncate(double v)
{
    if (!(v == v)) // NaN
        return 0;
    constexpr double lo = static_cast<double>(std::numeric_limits<Int>::min());
    constexpr double hi = static_cast<double>(std::numeric_limits<Int>::max());
    if (v <= lo)
        return std::numeric_limits<Int>::min();
    if (v >= hi)
        return std::numeric_limits<Int>::max();
    return static_cast<Int>(v);
}

// trunc(v) limited to lo .. hi, NaN giving lo: for indices into fixed tables.
constexpr int kxTruncateIndex(double v, int lo, int hi)
{
    if (!(v == v) || v <= lo)
        return lo;
    if (v >= hi)
        return hi;
    return static_cast<int>(v);
}
