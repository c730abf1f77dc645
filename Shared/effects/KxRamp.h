// The control-rate ramp shared by the effects: once per tick a smoothed value
// gets a per-sample step toward its target, and a step inside the snap window
// lands the value on the target at once.
#pragma once

#include "KxRest.h"
#include "KxWetRamp.h"

#include <cmath>

namespace kxramp {

// The usual window is -1e-7 < step < 1e-7; a few ramps use a narrower upper
// bound or a far narrower window on both sides.
inline constexpr float kSnapLow = -1e-7f;
inline constexpr float kSnapHigh = 1e-7f;
inline constexpr float kSnapHighNarrow = 1e-8f;
inline constexpr float kSnapFine = 1e-10f;

// step = (target - current) × r, snapped inside (low, high). Current and step are
// plain floats or shared ones (KxShared<float>) alike.
template <class Current, class Step>
inline void start(Current& current, float target, Step& step, float r, float low, float high) {
    const float s = (target - static_cast<float>(current)) * r;
    step = s;
    if (kxInSnapWindow(s, low, high)) {
        step = 0.0f;
        current = target;
    }
}

template <class Current, class Step>
inline void start(Current& current, float target, Step& step, float r) {
    start(current, target, step, r, kSnapLow, kSnapHigh);
}

// True when start() with these arguments would leave current and step as they are,
// to the bit: the same arithmetic, compared instead of stored.
template <class Current, class Step>
inline bool holds(const Current& current, float target, const Step& step, float r, float low, float high) {
    const float s = (target - static_cast<float>(current)) * r;
    if (kxInSnapWindow(s, low, high)) return kxIsPositiveZero(step) && kxSameBits(current, target);
    return kxSameBits(step, s);
}

template <class Current, class Step>
inline bool holds(const Current& current, float target, const Step& step, float r) {
    return holds(current, target, step, r, kSnapLow, kSnapHigh);
}

// True when value += step leaves value as it is, to the bit, so that a sample loop may
// leave the addition out: a step of -0 on a finite value, or +0 on one that is not -0.
inline bool addsNothing(float value, float step) {
    return std::isfinite(value) && (kxSameBits(step, -0.0f) || (kxIsPositiveZero(step) && !kxSameBits(value, -0.0f)));
}

} // namespace kxramp

namespace kxramp {

// A slow glide over a fixed duration counted in ticks: a new target restarts
// it, and each call moves the value one tick's share until the counter runs
// out, where the value lands exactly on the target. Returns true while the
// value moved.
template <class Current, class Step, class Last, class Counter>
inline bool glide(Current& current, Step& step, Last& lastTarget, Counter& counter, float target, float ticks) {
    if (target != static_cast<float>(lastTarget)) {
        lastTarget = target;
        counter = ticks;
        step = (static_cast<float>(current) - target) / ticks;
    }
    const float last = lastTarget;
    if (static_cast<float>(current) == last) return false;
    current = static_cast<float>(current) - static_cast<float>(step);
    counter = static_cast<float>(counter) - 1.0f;
    if (static_cast<float>(counter) <= 0.0f) current = last;
    return true;
}

} // namespace kxramp
