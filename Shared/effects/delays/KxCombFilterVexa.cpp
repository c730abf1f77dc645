#include "KxCombFilterVexa.h"

#include "KxFinite.h"
#include "KxRamp.h"
#include "KxStereoLanes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Soft clip of the fed-back signal: linear within ±0.501187 (-6 dB), then bending
// towards a slope of a quarter. Both channels side by side and without a branch: where
// the signal wanders about the knee, a guessed branch would fail at random. Each lane
// works out both bends and keeps the one of the side it is on.
inline KxLanes softClip(KxLanes y) {
    constexpr float kT = 0.501187f;
    const KxLanes over = y - kT;
    const KxLanes e = kxLanesMin(over, 0.997626f);
    const KxLanes high = kT + 0.2512f * over + 0.7488f * e * (1.0f - 0.5011898f * e);
    const KxLanes under = y + kT;
    const KxLanes f = kxLanesMax(under, -0.997626f);
    const KxLanes low = -kT + 0.2512f * under + 0.7488f * f * (1.0f - 0.5011898f * kxLanesAbs(f));
    return y > kT ? high : (y < -kT ? low : y);
}

// The line's output d samples back (1 = the slot written last).
inline float readBack(const float* ring, std::uint32_t length, std::uint32_t w, std::uint32_t i, float frac) {
    const std::uint32_t p = w >= i ? w - i : w + length - i;
    const std::uint32_t q = p >= 1 ? p - 1 : length - 1;
    return ring[p] + (ring[q] - ring[p]) * frac;
}

} // namespace

KxCombFilterVexa::KxCombFilterVexa() {
    leftRing.alloc(kInitialRingLength);
    rightRing.alloc(kInitialRingLength);
}

void KxCombFilterVexa::setSampleRate(float rate, float tickLength) {
    sampleRate = rate;
    glideTicks = rate * 0.022000002f / tickLength;
    smoothingFactor = 1.0f / tickLength;
}

void KxCombFilterVexa::setParameter(int index, float value) {
    if (index == 0) {
        if (!(value >= 1.0f)) return;
        const float d = std::max(sampleRate / value, 1.0f);
        if (d >= static_cast<float>(ringLength) && d < 1e7f) {
            ringLength = static_cast<std::uint32_t>(d);
            leftRing.resize(ringLength);
            rightRing.resize(ringLength);
        }
        if (d != targetDelay) {
            targetDelay = d;
            // A glide of at least one tick, whatever the owner's tick length.
            glideTicksLeft = std::max(glideTicks, 1.0f);
            glideStep = (glideValue - d) / glideTicksLeft;
        }
    } else if (index == 1) {
        // Amounts outside 0..1 (or no number) are held to it.
        const float v = value > 0.0f ? std::min(value, 1.0f) : 0.0f;
        const float t = std::max(1000.0f * v * v * v, 1e-5f);
        const float x = -6.2831855f / t;
        const float e = x < -27.631f ? 0.0f : std::exp2(1.4426941f * x);
        feedbackTarget = -e;
    }
}

void KxCombFilterVexa::reset() {
    const float start = sampleRate * 0.033356007f;
    std::uint32_t w = start > 0.0f ? static_cast<std::uint32_t>(std::min(start, 1e9f)) : 0;
    if (w >= ringLength) w = 0;
    writeIndex = w;
    for (KxArray<float>* ring : {&leftRing, &rightRing})
        if (ring->data) std::memset(ring->data, 0, std::min<std::size_t>(w, ring->size) * sizeof(float));
    glideValue = targetDelay;
    smoothedDelay = targetDelay;
    smoothedFeedback = feedbackTarget;
    smoothedDelayStep = 0.0f;
    feedbackStep = 0.0f;
}

void KxCombFilterVexa::clock() {
    if (glideValue != targetDelay) {
        glideValue -= glideStep;
        glideTicksLeft -= 1.0f;
        if (glideTicksLeft <= 0.0f) {
            glideValue = targetDelay;
            glideStep = 0.0f;
        }
    }
    kxramp::start(smoothedDelay, glideValue, smoothedDelayStep, smoothingFactor);
    kxramp::start(smoothedFeedback, feedbackTarget, feedbackStep, smoothingFactor);
}

void KxCombFilterVexa::onSRATEChange() {}

void KxCombFilterVexa::blockprocess(float* left, float* right, int n) {
    float* ringL = leftRing.data;
    float* ringR = rightRing.data;
    const std::uint32_t length = ringLength;
    if (n < 1 || !ringL || !ringR || leftRing.size < length || rightRing.size < length) return;
    // The ring holds delays up to its length; a target it could not grow to is held there.
    const float longest = static_cast<float>(length);
    float d = smoothedDelay, fb = smoothedFeedback;
    const float dStep = smoothedDelayStep, fbStep = feedbackStep;
    std::uint32_t w = writeIndex < length ? writeIndex : 0;
    for (int k = 0; k < n; ++k) {
        d += dStep;
        fb += fbStep;
        const float held = d >= 0.0f ? std::min(d, longest) : 0.0f;
        const std::uint32_t i = static_cast<std::uint32_t>(held);
        const float frac = held - static_cast<float>(i);
        const float yL = readBack(ringL, length, w, i, frac);
        const float yR = readBack(ringR, length, w, i, frac);
        const KxLanes fed = kxLanesFiniteOrZero(kxLanes(left[k], right[k])) + fb * softClip(kxLanes(yL, yR));
        ringL[w] = fed[0];
        ringR[w] = fed[1];
        if (++w >= length) w = 0;
        left[k] = yL;
        right[k] = yR;
    }
    smoothedDelay = d;
    smoothedFeedback = fb;
    writeIndex = w;
}
