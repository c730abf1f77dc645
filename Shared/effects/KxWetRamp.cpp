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
    if (frames < 1) return;
    const float increment = gains.dryIncrement;
    if (increment == 0.0f) {
        // Adding a zero increment once more leaves the gain as the first addition left
        // it, so every sample has the same gain; multiplying by exactly 1 changes no
        // sample. With one factor the order of the samples does not matter either.
        const float dry = gains.dry + increment;
        gains.dry = dry;
        if (dry == 1.0f) return;
        for (int i = 0; i < frames; ++i) left[i] *= dry;
        for (int i = 0; i < frames; ++i) right[i] *= dry;
        return;
    }
    // The ramp's gains one after another, then applied in a loop that vectorises.
    constexpr int kChunk = 64;
    float ramp[kChunk];
    float dry = gains.dry;
    for (int done = 0; done < frames; done += kChunk) {
        const int n = std::min(kChunk, frames - done);
        for (int i = 0; i < n; ++i) {
            dry += increment;
            ramp[i] = dry;
        }
        float* l = left + done;
        float* r = right + done;
        for (int i = 0; i < n; ++i) {
            l[i] *= ramp[i];
            r[i] *= ramp[i];
        }
    }
    gains.dry = dry;
}
