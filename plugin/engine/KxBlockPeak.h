// The output meters' block peak.
#pragma once

#include "KxStereoLanes.h"

#include <algorithm>
#include <cstring>

// The largest sample, as a running std::max from 0 would give it (a NaN never wins and
// a -0 never replaces the +0 it starts from, so the order of the comparisons cannot
// show): eight running maxima in two vectors, four samples to a compare.
inline float kxBlockPeak(const float* x, int frames)
{
    KxLanes p = {0.0f, 0.0f, 0.0f, 0.0f}, q = p;
    int i = 0;
    for (; i + 8 <= frames; i += 8) {
        KxLanes a, b;
        std::memcpy(&a, x + i, sizeof a);
        std::memcpy(&b, x + i + 4, sizeof b);
        p = p < a ? a : p;
        q = q < b ? b : q;
    }
    float peak = 0.0f;
    for (int k = 0; k < 4; ++k)
        peak = std::max(peak, std::max(p[k], q[k]));
    for (; i < frames; ++i)
        peak = std::max(peak, x[i]);
    return peak;
}
