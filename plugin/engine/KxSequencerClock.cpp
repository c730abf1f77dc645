/*
 * Works out once per control tick which sequence step plays. tick stores the loop window first,
 * because the phase, the step and the retrigger all depend on it, then updates the release hold,
 * whose changes restart the free-running phase. The resulting step goes through the swing ring to
 * become swungStep, while the retrigger is judged on the undelayed step.
 */
#include "KxSequencerClock.h"

#include "KxEnvelopeSteps.h"
#include "KxTruncate.h"

#include <cmath>

using kxenv::kTiny;

float KxSequencerClock::loopLength() const
{
    // A loop bar drawn backwards (or not at all) still gives a one-step loop.
    const float length = loopEnd - loopStart + 1.0f;
    // A window from 0 to 15 gives 16 steps. The floor of 1 also keeps the modulo in tick from
    // dividing by zero.
    return length >= 1.0f ? length : 1.0f;
}

void KxSequencerClock::runReleaseHold(float noNoteHeld, float ticksPerMs)
{
    if (noNoteHeld != noNoteHeldPrevious) {
        noNoteHeldPrevious = noNoteHeld;
        if (noNoteHeld == 1.0f) {
            releaseHold = 1.0f;
            releaseHoldCount = 1.0f;
            // The count falls from 1 by this much per tick, so the hold lasts about a millisecond.
            // At 0.75 ticks per millisecond the step is about 1.33 and the next tick already ends
            // it.
            releaseHoldStep = 1.0f / (ticksPerMs + kTiny);
        } else {
            releaseHoldCount -= releaseHoldStep;
            releaseHold = 1.0f;
            if (releaseHoldCount < 0.0f)
                releaseHold = 0.0f;
        }
    } else if (releaseHoldCount > 0.0f) {
        releaseHoldCount -= releaseHoldStep;
        if (releaseHoldCount < 0.0f)
            releaseHold = 0.0f;
    }
}

void KxSequencerClock::swing(KxSwingRingView ring, float delayTicks)
{
    if (!ring.data || ring.size <= 0 || !ring.write) {
        swungStep = stepNow;
        return;
    }
    int& write = *ring.write;
    if (write < 0 || write >= ring.size)
        write = 0;
    ring.data[write] = stepNow;
    // The delay cannot reach further back than the ring holds.
    const float d = delayTicks > 0.0f ? std::fmin(delayTicks, static_cast<float>(ring.size - 1)) : 0.0f;
    // At the longest delay, size - 1, the fraction is 0, so the slot just written gets no weight
    // although o lands on it.
    const int whole = static_cast<int>(d);
    int r = write - whole;
    if (r < 0)
        r += ring.size;
    int o = r - 1;
    if (o < 0)
        o = ring.size - 1;
    // A delay of 2.25 ticks takes three quarters of the value two ticks back and one quarter of
    // the value three ticks back.
    const float delayed = ring.data[o] + (ring.data[r] - ring.data[o]) * (1.0f - (d - static_cast<float>(whole)));
    if (++write >= ring.size)
        write = 0;
    // Only odd steps start late; the following even step is never delayed, so
    // an odd step ends on time.
    const bool odd = (kxTruncate<std::int64_t>(stepNow) & 1) != 0;
    swungStep = odd ? delayed : stepNow;
}

bool KxSequencerClock::tick(const KxClockInput& in, KxSwingRingView ring)
{
    loopStart = in.loopLo;
    loopEnd = in.loopHi;
    const float length = loopLength();

    runReleaseHold(in.noNoteHeld, in.ticksPerMs);

    midiPhase += in.midiPhaseStep;
    // Written as a negation so that a NaN phase restarts too.
    if (!(midiPhase < length))
        midiPhase = 0.0f;
    if (releaseHold != releaseHoldPrevious) {
        releaseHoldPrevious = releaseHold;
        midiPhase = 0.0f;
    }

    if (in.freeRunning) {
        stepNow = std::trunc(midiPhase) + loopStart;
    } else {
        // With 4 steps per beat, position 5.3 gives step 21, which in a 16-step loop is the sixth
        // step, loopStart + 5.
        const auto step = static_cast<std::uint32_t>(
            kxTruncate<std::int64_t>(static_cast<double>(in.stepsPerBeat) * in.songPosition));
        const auto steps = kxTruncate<std::uint32_t>(length);
        stepNow = static_cast<float>(step % steps) + loopStart;
    }

    swing(ring, in.swingDelayTicks);

    const float r0 = stepPrevious;
    stepPrevious = stepNow;
    // Only arriving at loopStart counts. On the next tick the previous step equals loopStart, the
    // value drops to 0 and can fire again later; a one-step loop never leaves, so it does not
    // repeat.
    const float retrigger = (stepNow == loopStart && r0 != loopStart) ? in.retriggerSwitch : 0.0f;
    if (retrigger == retriggerPending)
        return false;
    retriggerPending = retrigger;
    return retrigger > 0.0f;
}
