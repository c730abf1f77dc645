/*
 * Runs the envelope as a small state machine in which counter changes its meaning: ticks elapsed
 * in attack and decay, the fall per tick in release. A tick that sees the trigger change only sets
 * up the new state; counting starts with the next one.
 */
#include "KxAttackDecayEnvelope.h"

#include "KxEnvelopeSteps.h"

using kxenv::kTiny;

namespace {
constexpr float kHuge = 1e18f;
} // namespace

void KxAttackDecayEnvelope::startRelease(float t, float decayMs, Release release)
{
    state = kRelease;
    // At level 0.5, 2 ticks per ms and 50 ms the step is 0.005, so a release takes 100 ticks from
    // whatever level it starts.
    counter = release == Release::AtOnce ? level * kHuge : level / (t * decayMs + kTiny);
}

void KxAttackDecayEnvelope::run(float trigger, float t, float attackMs, float decayMs,
                                Release release)
{
    if (trigger != triggerPrevious) {
        triggerPrevious = trigger;
        if (trigger > 0.0f) {
            counter = 0.0f;
            state = kAttack;
            if (attackMs == 0.0f) {
                level = 1.0f;
                state = kDecay;
            } else if (level > 0.0f) {
                // Starts part-way up so the level does not jump: level 0.5 in a 40-tick attack
                // resumes at tick 20.
                counter = level * attackMs * t;
            }
        } else {
            startRelease(t, decayMs, release);
        }
        return;
    }
    if (state == kAttack) {
        if (kxenv::attackTick(counter, level, t * attackMs + kTiny))
            state = kDecay;
    } else if (state == kDecay) {
        counter += 1.0f;
        const float length = t * decayMs + kTiny;
        if (trigger <= 0.0f) {
            startRelease(t, decayMs, release);
        } else if (counter >= length) {
            level = 0.0f;
            state = kEnded;
        } else {
            level = 1.0f - counter / length;
        }
    } else if (state == kRelease) {
        if (kxenv::releaseTick(level, counter))
            state = kSilent;
    }
}
