// The Stutter lane's own effect, computed by the engine once per control tick: a
// pattern of repeats per beat that walks two 8-step tables (pan and level), each
// repeat shaped by an attack-decay envelope, delivered as the two gains of the
// plug-in object's pan/amp stage.
#pragma once

#include "KxAttackDecayEnvelope.h"
#include "KxTableStepCache.h"

class KxTableXY;
class KxStereoPanAmp;

// What one stutter tick reads from the rest of the engine.
struct KxStutterInput {
    float laneLevel = 0.0f;       // the Stutter lane's envelope level
    float mix = 0.0f;             // StutterMix raw value
    float gate = 0.0f;            // the gate the lane sends
    float repeatPhaseStep = 0.0f; // repeats per tick
    float ticksPerMs = 0.0f;
    float attackMs = 0.0f;        // per repeat
    float decayMs = 0.0f;
    float base = 0.25f;           // gain of the stage's unity point, divided by 4
};

struct KxStutter {
    static constexpr float kPhaseLimit = 132000.0f;

    // [audio thread] One tick; the pan and level tables are read in row 0 (either
    // may be null: it reads as 0). Sets the stage's two targets and clocks it.
    void tick(const KxStutterInput& in, KxTableXY* panTable, KxTableXY* levelTable,
              KxStereoPanAmp& stage);

    float stutterWet = 0.0f;
    float repeatPhase = 0.0f;
    float repeatGateSeen = 0.0f;
    float stutterPan = 0.0f;
    float stutterLevel = 0.0f;
    float repeatTrigger = 0.0f;
    float repeatTriggerGate = 0.0f;
    float repeatNumberSeen = 0.0f;
    KxAttackDecayEnvelope repeatEnv;
    KxTableStepCache panCache;
    KxTableStepCache levelCache;
};
