// The control-rate ramp shared by the effects: once per tick a smoothed value
// gets a per-sample step toward its target, and a step inside the snap window
// lands the value on the target at once.
#pragma once

#include "KxWetRamp.h"

namespace kxramp {

// The usual window is -1e-7 < step < 1e-7; a few ramps use a narrower upper
// bound or a far narrower window on both sides.
inline constexpr float kSnapLow = -1e-7f;
inline constexpr float kSnapHigh = 1e-7f;
inline constexpr float kSnapHighNarrow = 1e-8f;
inline constexpr float kSnapFine = 1e-10f;

// step = (target - current) × r, snapped inside (low, high).
inline void start(float& current, float target, float& step, float r, float low, float high) {
    step = (target - current) * r;
    if (kxInSnapWindow(step, low, high)) {
        step = 0.0f;
        current = target;
    }
}

inline void start(float& current, float target, float& step, float r) {
    start(current, target, step, r, kSnapLow, kSnapHigh);
}

} // namespace kxramp

namespace kxramp {

// A slow glide over a fixed duration counted in ticks: a new target restarts
// it, and each call moves the value one tick's share until the counter runs
// out, where the value lands exactly on the target. Returns true while the
// value moved.
inline bool glide(float& current, float& step, float& lastTarget, float& counter, float target,
                  float ticks) {
    if (target != lastTarget) {
        lastTarget = target;
        counter = ticks;
        step = (current - target) / counter;
    }
    if (current == lastTarget) return false;
    current -= step;
    counter -= 1.0f;
    if (counter <= 0.0f) current = lastTarget;
    return true;
}

} // namespace kxramp
