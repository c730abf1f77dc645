// The gate and attack/release envelope of one effect lane. Every control tick the
// engine hands it the zone under the swung step; the lane turns that into a gate
// value (a trigger: each new zone and each retrigger is a new value), ramps its
// level up and down in whole ticks, and tells the effect which gate to hold.
#pragma once

#include "KxEnvelopeSteps.h"

#include <bit>
#include <cstdint>

// Every lane runs these at every control tick: they are defined here so that the
// tick's lane loop takes them inline.
struct LaneEnvelope {
    // Envelope states.
    static constexpr float kAttack = 1.0f;
    static constexpr float kFull = 4.0f;
    static constexpr float kRelease = 5.0f;
    static constexpr float kSilent = 6.0f;

    // [audio thread] The zone number under the step (0 = none) and the global gate
    // give this tick's gate; adjacent zones alternate the parity so that each new
    // zone is a new gate value.
    void takeZone(float zoneNumber, float globalGate);
    // [audio thread] Starts the attack or the release on a gate change, otherwise
    // moves the level one tick on. Times in milliseconds, t = ticks per millisecond.
    void runEnvelope(float ticksPerMs, float attackMs, float releaseMs);
    // [audio thread] The gate the lane's effect gets: the last positive gate while
    // the level of the previous tick was above 0, so the effect keeps what it
    // captured through the whole release.
    float sendGate();
    // [audio thread] After takeZone: true when runEnvelope and sendGate would change
    // nothing and the gate sent is +0 (the gate closed and seen closed, the level 0 now
    // and at the last tick, no attack or release running).
    bool atRest() const
    {
        // Five +0s are five words of zero bits: one test for all.
        const auto bits = [](float x) { return std::bit_cast<std::uint32_t>(x); };
        return (bits(gate) | bits(gatePrevious) | bits(gateSeen) | bits(level) | bits(levelPrevious)) == 0u &&
               state != kAttack && state != kRelease;
    }

    float zone = 0.0f;
    float zonePrevious = 0.0f;
    float parity = 0.0f;
    float laneSwitch = 0.0f; // the lane's switch, 0 or 1
    float gate = 0.0f;
    float gatePrevious = 0.0f;
    float level = 0.0f;
    float counter = 0.0f; // attack ticks counted, or the release step
    float state = 0.0f;
    float levelPrevious = 0.0f;
    float lastPositiveGate = 0.0f;
    float gateSeen = 0.0f;
};

inline void LaneEnvelope::takeZone(float zoneNumber, float globalGate)
{
    zone = zoneNumber;
    if (zone != zonePrevious) {
        zonePrevious = zone;
        if (zone > 0.0f)
            parity = parity == 1.0f ? 2.0f : 1.0f;
    }
    gate = (zone > 0.0f ? 1.0f : 0.0f) * parity * laneSwitch * globalGate;
}

inline void LaneEnvelope::runEnvelope(float t, float attackMs, float releaseMs)
{
    if (gate != gatePrevious) {
        gatePrevious = gate;
        if (gate <= 0.0f) {
            state = kRelease;
            counter = level / (t * releaseMs + kxenv::kTiny);
        } else {
            counter = 0.0f;
            state = kAttack;
            // The attack resumes from the level the lane has now.
            if (level > 0.0f)
                counter = level * attackMs * t;
        }
        return;
    }
    if (state == kAttack) {
        if (kxenv::attackTick(counter, level, t * attackMs + kxenv::kTiny))
            state = kFull;
    } else if (state == kRelease) {
        if (kxenv::releaseTick(level, counter))
            state = kSilent;
    }
}

inline float LaneEnvelope::sendGate()
{
    const float previous = levelPrevious;
    levelPrevious = level;
    if (gate != gateSeen) {
        gateSeen = gate;
        if (gate > 0.0f)
            lastPositiveGate = gate;
    }
    return previous > 0.0f ? lastPositiveGate : gate;
}
