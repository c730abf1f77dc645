/*
 * Resamples by linear interpolation, clips buffers and shapes single values; getconvertsize gives
 * the output length that samplerateconverter writes, so callers size the output with it.
 */
#include "KxSampleHelpers.h"

#include <algorithm>
#include <cmath>

int getconvertsize(float srcRate, float dstRate, int n) {
    if (srcRate == 0.0f) return 0;
    float m = static_cast<float>(n) * dstRate / srcRate;
    // Keeps the cast within int range; NaN, infinite, negative and oversized lengths give 0.
    return std::isfinite(m) && m > 0.0f && m < 2147483520.0f ? static_cast<int>(m) : 0;
}

int samplerateconverter(float srcRate, float dstRate, const float* in, float* out, int n) {
    if (srcRate == dstRate || srcRate == 0.0f || n < 1) return 1;
    int m = getconvertsize(srcRate, dstRate, n);
    if (m < 1) return 1;
    const float step = srcRate / dstRate;
    float p = 0.0f;
    for (int k = 0; k < m; ++k, p += step) {
        int i = std::min(static_cast<int>(p), n - 1);
        // The last sample interpolates towards the first, treating the input as a loop.
        int j = i + 1 >= n ? 0 : i + 1;
        out[k] = in[i] + (in[j] - in[i]) * (p - static_cast<float>(i));
    }
    return 1;
}

void clipBuffer(float* buf, unsigned n) {
    for (unsigned k = 0; k < n; ++k) buf[k] = std::clamp(buf[k], -0.999f, 0.999f);
}

float processShaped(float x) {
    if (x > 10.0f) return 15.0f;
    if (x < -10.0f) return -15.0f;
    return 1.0f - 0.25f * x * std::fabs(x);
}
