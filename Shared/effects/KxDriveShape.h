// The drive stage that the crushers share: the signal driven 50 times into a
// high-pass, shaped softly up to |y| = 2.5 (where the curve reaches 1.71875) and held
// at ±2.5 beyond it, then low-passed.
#pragma once

#include "KxBsmallfilter.h"

#include <cmath>
#include <initializer_list>

// [main thread] Clears the four filters of a stereo drive stage and sets their
// coefficients: the high-passes about 83 Hz, the low-passes about 2.7 kHz at 44.1 kHz.
inline void kxResetDriveFilters(KxBsmallfilter& preL, KxBsmallfilter& preR, KxBsmallfilter& postL,
                                KxBsmallfilter& postR) {
    for (KxBsmallfilter* filter : {&preL, &preR, &postL, &postR}) filter->clear();
    preL.f = 0.011859f;
    preR.f = 0.011859f;
    postL.f = 0.38f;
    postR.f = 0.38f;
}

// [audio thread] One sample through the pre filter, the shaper and the post filter.
inline float kxDriveShape(KxBsmallfilter& pre, KxBsmallfilter& post, float x) {
    float y = static_cast<float>(pre.step(static_cast<double>(x) * 50.0));
    if (std::fabs(y) > 2.5f)
        y = y > 0.0f ? 2.5f : -2.5f;
    else
        y = (1.0f - 0.125f * std::fabs(y)) * y;
    return static_cast<float>(post.step(y));
}
