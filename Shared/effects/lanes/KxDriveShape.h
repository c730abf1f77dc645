// The drive stage that the crushers share: the signal driven 50 times into a
// high-pass, shaped softly up to |y| = 2.5 (where the curve reaches 1.71875) and held
// at ±2.5 beyond it, then low-passed.
#pragma once

#include "KxBsmallfilter.h"
#include "KxStereoLanes.h"

#include <bit>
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

// [audio thread] The soft curve between the two filters.
inline float kxDriveCurve(float y) {
    if (std::fabs(y) > 2.5f) return y > 0.0f ? 2.5f : -2.5f;
    return (1.0f - 0.125f * std::fabs(y)) * y;
}

// [audio thread] One sample through the pre filter, the shaper and the post filter.
inline float kxDriveShape(KxBsmallfilter& pre, KxBsmallfilter& post, float x) {
    const float y = kxDriveCurve(static_cast<float>(pre.step(static_cast<double>(x) * 50.0)));
    return static_cast<float>(post.step(y));
}

// The stereo drive stage's four filters (a high-pass tap before the curve, a low-pass
// tap after it), their states and coefficients copied side by side for a sample loop
// whose output writes would otherwise make the compiler reload and store them every
// sample; store() hands the states back.
struct KxStereoDriveStage {
    KxStereoDoubles preLow, preHigh, preBand;
    const KxStereoDoubles preF, preQ;
    KxStereoDoubles postLow, postHigh, postBand;
    const KxStereoDoubles postF, postQ;

    KxStereoDriveStage(const KxBsmallfilter& preL, const KxBsmallfilter& preR, const KxBsmallfilter& postL,
                       const KxBsmallfilter& postR)
        : preLow{preL.low, preR.low}, preHigh{preL.high, preR.high}, preBand{preL.band, preR.band},
          preF{preL.f, preR.f}, preQ{preL.q, preR.q}, postLow{postL.low, postR.low},
          postHigh{postL.high, postR.high}, postBand{postL.band, postR.band}, postF{postL.f, postR.f},
          postQ{postL.q, postR.q} {}

    void store(KxBsmallfilter& preL, KxBsmallfilter& preR, KxBsmallfilter& postL, KxBsmallfilter& postR) const {
        preL.low = preLow[0];
        preL.high = preHigh[0];
        preL.band = preBand[0];
        preR.low = preLow[1];
        preR.high = preHigh[1];
        preR.band = preBand[1];
        postL.low = postLow[0];
        postL.high = postHigh[0];
        postL.band = postBand[0];
        postR.low = postLow[1];
        postR.high = postHigh[1];
        postR.band = postBand[1];
    }
};

// kxDriveCurve on every lane: both branches computed, ±2.5 with the sign of y chosen
// where |y| > 2.5 (a NaN takes the soft branch, as there).
inline KxLanes kxDriveCurveLanes(KxLanes y) {
    const KxLanes magnitude = kxLanesAbs(y);
    const KxLanes soft = (1.0f - 0.125f * magnitude) * y;
    const KxLanes held = reinterpret_cast<KxLanes>((reinterpret_cast<KxLanesInt>(y) & static_cast<int>(0x80000000u)) |
                                                   std::bit_cast<int>(2.5f));
    return magnitude > 2.5f ? held : soft;
}
