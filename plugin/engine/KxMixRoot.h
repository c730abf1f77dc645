// The square root the global wet and dry gains take with "powerlaw" on: exactly rounded,
// so a preset renders the same bits on every processor (the root of 1 is 1, and a fully
// dry or fully wet mix passes the other side untouched). It runs only when the mix moves.
// Inputs that cannot have a root (below the smallest normal float, negative, NaN) give
// exactly 0.
#pragma once

#include <cmath>

namespace kxparam {

// [any thread]
inline float mixRoot(float x)
{
    if (!(x >= 1.17549435e-38f))
        return 0.0f;
    return std::sqrt(x);
}

} // namespace kxparam
