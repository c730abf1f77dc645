// The plug-in object's floats that controls are bound to: written by the
// engine and the host, polled by the GUI. A control writes only its own
// flags back (a meter's peak, a knob's touch flag), also relaxed. Anything
// derived from such a float to index a strip, a table or a text is held
// inside it here, whatever the float holds (NaN, infinities, huge values);
// the value itself is never clamped.
#pragma once

#include <atomic>
#include <climits>
#include <cmath>

// [main thread] Writes a flag the GUI owns into the plug-in object's float.
inline void kxPutBound(float* target, float value) {
    if (target != nullptr) std::atomic_ref<float>(*target).store(value, std::memory_order_relaxed);
}

// [any thread] Equal, or both not a number (a NaN that stays NaN is no change).
inline bool kxSameFloat(float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// [any thread] x truncated toward zero into int: NaN gives 0, values beyond
// the int range the nearest end.
inline int kxTruncInt(float x) {
    if (std::isnan(x)) return 0;
    if (x >= 2147483520.0f) return INT_MAX; // the largest float below 2^31
    if (x <= -2147483648.0f) return INT_MIN;
    return static_cast<int>(x);
}

// [any thread] x truncated toward zero into long, held to 0 .. count - 1
// (0 for a count below 1): a frame or entry index that is safe to draw.
inline long kxDrawIndex(float x, long count) {
    if (count < 1) return 0;
    const long i = kxTruncInt(x);
    return i < 0 ? 0 : (i > count - 1 ? count - 1 : i);
}

// [any thread] x held to lo .. hi, NaN giving lo: a position to draw at, or a
// value a user change leaves inside its range.
inline float kxHoldIn(float x, float lo, float hi) {
    if (std::isnan(x)) return lo;
    return x < lo ? lo : (x > hi ? hi : x);
}
