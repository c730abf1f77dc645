// The numbers the MIDI event handler derives from data bytes: note-on
// velocities with their jitter, controller and pressure values, pitch bend,
// and the pattern a note picks. Shared by the handler and its tests.
#pragma once

#include "KxParameterMath.h"

#include <cstdint>

namespace KxMidiValues {

constexpr float kControllerFactor = 0.007874016f; // 1/127
constexpr int kJitterCount = 7;
// Tiny offsets added to note-on velocities in turn, so that two notes with the
// same velocity byte still differ and retrigger what follows them.
constexpr float kVelocityJitter[kJitterCount] = {1.2e-6f, 2.4e-6f, -1e-7f, 1.5e-6f,
                                                -1.7e-6f, 2.1e-6f, -1.9e-6f};

// [any thread] velocity byte / 128 plus the jitter entry at *jitterIndex,
// which then moves on (6 wraps to 0).
inline float noteVelocity(int32_t velocityByte, int32_t& jitterIndex)
{
    if (jitterIndex < 0 || jitterIndex >= kJitterCount)
        jitterIndex = 0;
    const float v = static_cast<float>(velocityByte) / 128.0f + kVelocityJitter[jitterIndex];
    jitterIndex = (jitterIndex + 1) % kJitterCount;
    return v;
}

// [any thread] A controller or channel-pressure byte as 0..1.
inline float controllerValue(int32_t valueByte)
{
    return static_cast<float>(valueByte) * kControllerFactor;
}

// [any thread] Bytes (lsb, msb) as -1..+1: 0 gives -1, 8192 gives 0, 16383 gives +1.
inline float pitchBend(int32_t lsb, int32_t msb)
{
    const int32_t v = msb * 128 + lsb;
    if (v >= 8192)
        return static_cast<float>(v - 8192) * (1.0f / 8191.0f);
    return static_cast<float>(v - 8192) * (1.0f / 8192.0f);
}

// [any thread] The pattern a note picks: its pitch class. A note outside 0..127 (or no
// number) counts as the nearest end of the range.
inline int32_t notePattern(float note)
{
    return kxparam::clampedIndex(note, 127) % 12;
}

} // namespace KxMidiValues
