/*
 * Turns a lane's zone number into a gate and a level that rises, holds and falls. takeZone sets
 * the gate, runEnvelope reacts when it changes, and sendGate reads the gate and level they leave
 * behind.
 */
#include "LaneEnvelope.h"

#include "KxEnvelopeSteps.h"

using kxenv::kTiny;

void LaneEnvelope::takeZone(float zoneNumber, float globalGate)
{
    zone = zoneNumber;
    if (zone != zonePrevious) {
        zonePrevious = zone;
        // Alternating between 1 and 2 makes a move from zone 3 straight to zone 5 change the gate,
        // which restarts the attack.
        if (zone > 0.0f)
            parity = parity == 1.0f ? 2.0f : 1.0f;
    }
    gate = (zone > 0.0f ? 1.0f : 0.0f) * parity * laneSwitch * globalGate;
}

void LaneEnvelope::runEnvelope(float t, float attackMs, float releaseMs)
{
    if (gate != gatePrevious) {
        gatePrevious = gate;
        if (gate <= 0.0f) {
            state = kRelease;
            // In release the counter holds a step: level 0.5 with t * releaseMs = 100 gives about
            // 0.005. kTiny keeps a release of 0 from dividing by zero.
            counter = level / (t * releaseMs + kTiny);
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
        if (kxenv::attackTick(counter, level, t * attackMs + kTiny))
            state = kFull;
    } else if (state == kRelease) {
        if (kxenv::releaseTick(level, counter))
            state = kSilent;
    }
}

float LaneEnvelope::sendGate()
{
    const float previous = levelPrevious;
    levelPrevious = level;
    if (gate != gateSeen) {
        gateSeen = gate;
        if (gate > 0.0f)
            lastPositiveGate = gate;
    }
    // If the level was above 0 at the previous call, a closed gate still goes out as its last
    // positive value, so the tail keeps its gate.
    return previous > 0.0f ? lastPositiveGate : gate;
}
