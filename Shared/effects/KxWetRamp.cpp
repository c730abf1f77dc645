#include "KxWetRamp.h"

#include "KxRamp.h"

#include <algorithm>
#include <cmath>

namespace {
// NaN counts as silent, so a poisoned target cannot reach the square roots.
float limitLevel(float level) { return level > 0.0f ? std::min(level, 1.0f) : 0.0f; }
} // namespace

void KxWetRamp::clock(float target, float tickRecip, float low, float high) {
    kxramp::start(current, target, step, tickRecip, low, high);
}

KxEqualPowerGains kxEqualPowerBlock(KxWetRamp& ramp, int frames) {
    const float w0 = limitLevel(ramp.current);
    const float w1 = limitLevel(w0 + static_cast<float>(frames) * ramp.step);
    ramp.current = w1;

    const float wet0 = std::sqrt(w0);
    const float dry0 = std::sqrt(1.0f - w0);
    const float steps = static_cast<float>(frames + 1);
    KxEqualPowerGains gains;
    gains.wet = wet0;
    gains.dry = dry0;
    gains.wetIncrement = (std::sqrt(w1) - wet0) / steps;
    gains.dryIncrement = (std::sqrt(1.0f - w1) - dry0) / steps;
    return gains;
}

void kxApplyDryGain(const KxEqualPowerGains& gains, float* left, float* right, int frames) {
    float dry = gains.dry;
    for (int i = 0; i < frames; ++i) {
        dry += gains.dryIncrement;
        left[i] *= dry;
        right[i] *= dry;
    }
}
