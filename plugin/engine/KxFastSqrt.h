// The square root the wet and dry gains use: the processor's reciprocal-square-root
// estimate refined by one Newton step, as cheap as a few multiplies. Inputs that cannot
// have a root (below the smallest normal float, negative, NaN) give exactly 0.
#pragma once

#include <cmath>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace kxparam {

// [any thread]
inline float fastSqrt(float x)
{
    if (!(x >= 1.17549435e-38f))
        return 0.0f;
#if defined(__SSE__)
    const float r = _mm_cvtss_f32(_mm_rsqrt_ss(_mm_set_ss(x)));
#else
    const float r = 1.0f / std::sqrt(x);
#endif
    return 0.5f * x * r * (3.0f - x * r * r);
}

} // namespace kxparam
