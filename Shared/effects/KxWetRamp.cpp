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
    sweepLeft = 0;
}

bool KxWetRamp::sweep(int frames, int tickFrames) {
    const bool opens = frames > sweepLeft;
    if (opens) {
        const int n = std::max(frames, tickFrames);
        const float w0 = limitLevel(current);
        const float w1 = limitLevel(w0 + static_cast<float>(n) * step);
        current = w1;

        const float wet0 = std::sqrt(w0);
        const float dry0 = std::sqrt(1.0f - w0);
        const float steps = static_cast<float>(n + 1);
        gains.wet = wet0;
        gains.dry = dry0;
        gains.wetIncrement = (std::sqrt(w1) - wet0) / steps;
        gains.dryIncrement = (std::sqrt(1.0f - w1) - dry0) / steps;
        sweepLeft = n;
    }
    sweepLeft -= frames;
    return opens;
}

void kxApplyDryGain(KxEqualPowerGains& gains, float* left, float* right, int frames) {
    float dry = gains.dry;
    const float increment = gains.dryIncrement;
    for (int i = 0; i < frames; ++i) {
        dry += increment;
        left[i] *= dry;
        right[i] *= dry;
    }
    gains.dry = dry;
}
