// The tick steps the engine's envelopes share: an attack that counts whole ticks
// up to its length, and a release that falls by a fixed step to silence.
#pragma once

namespace kxenv {

// Keeps a zero time from dividing by zero without moving any real time.
constexpr float kTiny = 1e-18f;

// One attack tick over `length` ticks; true (level 1, counter 0) once it is complete.
inline bool attackTick(float& counter, float& level, float length)
{
    counter += 1.0f;
    if (counter >= length) {
        counter = 0.0f;
        level = 1.0f;
        return true;
    }
    level = counter / length;
    return false;
}

// One release tick; true (level 0) once the level is silent.
inline bool releaseTick(float& level, float step)
{
    level -= step;
    if (level <= 0.0f) {
        level = 0.0f;
        return true;
    }
    return false;
}

} // namespace kxenv
