/*
 * Shapes the stage's gain into a rhythmic pattern, one control tick at a time. A running phase
 * picks one of eight table steps; the step's level scales the repeat envelope, its pan splits the
 * result, and the wet amount blends that with the plain gain. The phase, the last gate and the
 * last repeat number persist between ticks, because changes in them restart the pattern or the
 * envelope.
 */
#include "KxStutter.h"

#include "KxStereoPanAmp.h"
#include "KxTableXY.h"
#include "KxTruncate.h"

namespace {

float clampUnit(float v)
{
    // The negated test sends NaN to 0 as well.
    if (!(v > 0.0f))
        return 0.0f;
    return v < 1.0f ? v : 1.0f;
}

float readRow0(KxTableXY* table, KxTableStepCache& cache, unsigned long step)
{
    if (!table)
        return 0.0f;
    return cache.get(*table, step, [step](KxTableXY& t) { return t.getValue(step, 0ul); });
}

} // namespace

void KxStutter::tick(const KxStutterInput& in, KxTableXY* panTable, KxTableXY* levelTable,
                     KxStereoPanAmp& stage)
{
    stutterWet = in.laneLevel * in.mix;

    repeatPhase += in.repeatPhaseStep;
    if (!(repeatPhase < kPhaseLimit))
        repeatPhase = 0.0f;
    // Every new gate (a new zone, a parity flip, a retrigger) starts the pattern
    // at its first repeat.
    if (in.gate != repeatGateSeen) {
        repeatGateSeen = in.gate;
        repeatPhase = 0.0f;
    }

    const int whole = kxTruncate<int>(repeatPhase);
    // Phase 9.6 gives step 1 and repeat number 2; while the wet amount is 0, step 0 is read.
    const unsigned long index = stutterWet > 0.0f ? static_cast<unsigned long>(whole & 7) : 0ul;
    stutterPan = readRow0(panTable, panCache, index);
    stutterLevel = readRow0(levelTable, levelCache, index);

    const float repeatNumber = static_cast<float>((whole & 7) + 1);
    if (in.gate != repeatTriggerGate) {
        repeatTriggerGate = in.gate;
        repeatTrigger = in.gate;
    }
    // Tested after the gate, so when both change in one tick the repeat number is the trigger that
    // stays.
    if (repeatNumber != repeatNumberSeen) {
        repeatNumberSeen = repeatNumber;
        repeatTrigger = repeatNumber;
    }
    repeatEnv.run(repeatTrigger, in.ticksPerMs, in.attackMs, in.decayMs,
                  KxAttackDecayEnvelope::Release::AtOnce);

    const float e = stutterLevel * in.base * repeatEnv.level;
    // Pan 0.5 leaves both sides at 1; pan 0.25 gives 0.5 on the left and 1 on the right.
    const float panLeft = clampUnit(2.0f * stutterPan);
    const float panRight = clampUnit(2.0f - 2.0f * stutterPan);
    const float left = (panLeft * e - in.base) * stutterWet + in.base;
    const float right = (panRight * e - in.base) * stutterWet + in.base;
    stage.setParameter(0, left);
    stage.setParameter(1, right);
    stage.clock();
}
