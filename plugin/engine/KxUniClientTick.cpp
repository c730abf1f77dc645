#include "KxUniClient.h"

#include "KxBeatStretcher.h"
#include "KxBitCrushQuorm2.h"
#include "KxChorusQuorm2.h"
#include "KxEffect.h"
#include "KxLevelDelay.h"
#include "KxLooperX.h"
#include "KxLooperX2.h"
#include "KxPhaser.h"
#include "KxParameterMath.h"
#include "KxRelaxed.h"
#include "KxReverb2.h"
#include "KxReverserX.h"
#include "KxScratchLooper.h"
#include "KxStereoPanAmp.h"
#include "KxTonalDelay.h"
#include "KxVEXAFilter.h"
#include "KxVinyl.h"

#include <algorithm>
#include <bit>
#include <cstdint>

using kxr::get;
using kxr::put;

namespace
{
constexpr int kTempoId = 501;
constexpr int kStutterTempoId = 36;
constexpr int kFilterDecayId = 48;

constexpr int kTonalMixId = 35;
constexpr int kStutterMixId = 39;
constexpr int kFilterCutoffId = 44;
constexpr int kChorusMixId = 60;
constexpr int kDelayDryLevelId = 65;
constexpr int kReverbDryLevelId = 71;

// Gate parameter of each time effect's engine; -1 for lanes that take no gate.
constexpr int kGateIndex[KxLaneTable::kLaneCount] = {4, 4, 5, 3, 3, 3, -1, -1, -1, -1, -1, -1, -1, -1};
// Stutter and Filter move on at every tick; the other lanes' effects can rest through one.
constexpr bool canRest(KxLane l) { return l != KxLane::Stutter && l != KxLane::Filter; }
constexpr int kTapeGateIndex = 2;
constexpr int kTonalLevelIndex = 4;
constexpr int kDelayLevelIndex = 4;
constexpr int kReverbLevelIndex = 5;

float clampUnit(float v)
{
    if (!(v > 0.0f))
        return 0.0f;
    return v < 1.0f ? v : 1.0f;
}

} // namespace

inline float KxUniClient::laneMix(KxLane l) const
{
    return kxparam::unit(get(sound[static_cast<std::size_t>(KxLaneTable::of(l).destinationIds[0])].value));
}

void KxUniClient::followHostTempo(double tempo)
{
    // Tempos of 500 BPM or more are not taken; the values below are then derived
    // again at every tick while such a tempo lasts.
    systemInfo.setTempo(tempo);
    setParameter(kTempoId, get(tempoValue));
    setParameter(kStutterTempoId, get(sound[kStutterTempoId].value));
    setParameter(kFilterDecayId, get(sound[kFilterDecayId].value));
    bpmChangeManager.informClientsBPM();
    deriveRateDependents();
}

void KxUniClient::adoptStoredTempo(double tempo)
{
    const double usable = usableTempo(tempo);
    if (usable <= 0.0 || usable >= KxSystemInfo::kMaxTempo || hostTempoGiven.load())
        return;
    // The audio path changes the tempo only inside the engine; the lock keeps it out meanwhile.
    lockEngine();
    if (!hostTempoGiven.load() && usable != systemInfo.bpm)
        followHostTempo(usable);
    unlockEngine();
}

void KxUniClient::deriveRateDependents()
{
    deriveStepClock();
    deriveStutterRate();
    deriveFilterDecayStep();
    if (silenceWindow != systemInfo.sampleRateInt) {
        silenceWindow = systemInfo.sampleRateInt;
        put(silenceCounter, 0);
    }
}

void KxUniClient::wake()
{
    put(silenceCounter, 0);
    put(asleep, false);
}

void KxUniClient::controlTick()
{
    KxClockInput in;
    in.loopLo = loopBarZones ? loopBarZones->getEngineZoneLo(0) : 0.0f;
    in.loopHi = loopBarZones ? loopBarZones->getEngineZoneHi(0) : 0.0f;
    in.freeRunning = get(rstMidi.state) != 0;
    in.stepsPerBeat = get(stepsPerBeat);
    in.songPosition = systemInfo.songPositionD;
    in.noNoteHeld = get(heldNoteGateOff);
    in.ticksPerMs = systemInfo.ticksPerMs;
    in.midiPhaseStep = get(midiPhaseStep);
    in.swingDelayTicks = get(swingDelayTicks);
    in.retriggerSwitch = get(retrigger.stateF);
    const KxSwingRingView ring{swingRing ? swingRing->data : nullptr, get(swingRingSize), &swingRingWrite};
    if (sequencer.tick(in, ring)) {
        put(flipValue, KxSequencerClock::flipped(get(flipValue)));
        put(globalGate, get(flipValue) * get(runGate));
    }
    put(stepPosition, sequencer.swungStep);
    masterRampTarget = get(masterGain);

    runLanes();

    finalWetGain = get(wetGain);
    finalDryGain = get(dryGain);
    runModulationTables();
    midiOutSuppression = 0.0f;
}

void KxUniClient::runLanes()
{
    const float t = systemInfo.ticksPerMs;
    const float globalGateNow = get(globalGate);
    const int step = KxSequencerClock::stepIndex(sequencer.swungStep);
    // The count is taken first: an edit that lands during the lanes shows at the next tick.
    const unsigned edits = engineEdits.load(std::memory_order_acquire);
    // Audio since the last tick keeps only the memos of effects that it cannot move, and
    // those only when it was the whole tick: a part of one leaves a buffer effect's
    // sweep open.
    const int ran = laneFramesRan;
    laneFramesRan = 0;
    const bool newEpoch = edits != laneRestEdits || (ran != 0 && ran != systemInfo.tickLengthInt) ||
                          !kxSameBits(globalGateNow, laneRestGate);
    if (newEpoch) {
        // A new epoch: every memo taken before is void.
        ++laneRestEpoch;
        laneRestEdits = edits;
        laneRestGate = globalGateNow;
    }
    // A memo holds when its tag is the epoch's, the mark of an effect audio can move
    // left out where no audio ran.
    const std::uint64_t epochTag = laneRestEpoch * 2;
    const std::uint64_t tagMask = ran != 0 ? ~std::uint64_t{0} : ~std::uint64_t{1};
    readLaneZones(step);
    for (std::size_t i = 0; i < KxLaneTable::kLaneCount; ++i) {
        const KxLane l = static_cast<KxLane>(i);
        const KxLaneState& state = lanes[i];
        LaneEnvelope& env = laneEnvelopes[i];
        const float laneSwitch = get(state.enable.stateF);
        const float zone = laneZoneNow[i];
        LaneRestMemo& memo = laneRest[i];
        const std::uint64_t zoneAndSwitch =
            std::uint64_t{std::bit_cast<std::uint32_t>(zone)} << 32 | std::bit_cast<std::uint32_t>(laneSwitch);
        // The tick's zone and gate calls would find what they found at the last one.
        if ((memo.tag & tagMask) == epochTag && memo.zoneAndSwitch == zoneAndSwitch)
            continue;
        env.laneSwitch = laneSwitch;
        env.takeZone(zone, globalGateNow);
        // Most lanes rest most of the time, and a sleeping engine rests them all.
        if (canRest(l) && env.atRest()) {
            if (const LaneRest r = laneEffectRest(l); r != LaneRest::runs) {
                memo = {epochTag + (r == LaneRest::restsStill ? 0u : 1u), zoneAndSwitch};
                continue;
            }
        }
        memo.tag = 0;
        env.runEnvelope(t, get(state.attackMs), get(state.releaseMs));
        runLaneEffect(l, env);
    }
}

void KxUniClient::readLaneZones(int step)
{
    // The counts are taken before the patterns and the tables: a rebuild or a pattern
    // switch under way shows at the next tick. A count where it was says that no pattern
    // moved, so the patterns themselves are loaded only when the zones are read again.
    const unsigned rebuilds = KxFloatZoneHandler::tableRebuilds.load(std::memory_order_acquire);
    const unsigned switches = KxEnginePattern::stores.load(std::memory_order_acquire);
    if (step == laneZoneStep && rebuilds == laneZoneRebuilds && switches == laneZoneSwitches)
        return;
    laneZoneStep = step;
    laneZoneRebuilds = rebuilds;
    laneZoneSwitches = switches;
    // Each zone is read from the pattern kept beside it, loaded once: a switch away and
    // back between two loads would keep one pattern's zone under the other's name.
    for (std::size_t i = 0; i < KxLaneTable::kLaneCount; ++i) {
        const KxLaneZones* zones = laneZones[i].get();
        const unsigned long pattern = zones ? zones->engineCurrent.load(std::memory_order_relaxed) : 0;
        laneZonePattern[i] = pattern;
        laneZoneNow[i] = zones ? zones->getStepZone(pattern, static_cast<unsigned long>(step)) : 0.0f;
    }
}

// The dry level a delay lane hands its effect: the lane's own dry level while the lane
// is in, the base level while it is out.
inline float KxUniClient::laneDryLevel(float dry, float level) const
{
    return tonalBase + (dry - tonalBase) * level;
}

// Whole ticks of audio keep the effect at rest when it says so.
template <class Effect, class... AtRest>
[[gnu::always_inline]] inline KxUniClient::LaneRest KxUniClient::ownEffectRest(const KxEffect* engine,
                                                                               const Effect* own, AtRest... atRest)
{
    if (engine == nullptr || engine != own || !own->atRest(atRest...))
        return LaneRest::runs;
    return own->staysAtRest() ? LaneRest::restsStill : LaneRest::rests;
}

// Inlined into the lane loop: its call would cost as much as most of its tests.
[[gnu::always_inline]] inline KxUniClient::LaneRest KxUniClient::laneEffectRest(KxLane l)
{
    // With the envelope at rest the lane passes a closed gate and a wet level of +0
    // (0 times a mix within 0..1); the lanes whose tick also passes other values, or
    // whose effect moves on at every tick, always run. A lane without an engine touches
    // nothing, so audio cannot end its rest.
    const std::size_t i = static_cast<std::size_t>(l);
    const KxEffect* engine = laneEngines[i];
    const unsigned gateIndex = static_cast<unsigned>(kGateIndex[i]);
    switch (l) {
    case KxLane::XLoop: return ownEffectRest(engine, xloop.get(), gateIndex);
    case KxLane::Loop: return ownEffectRest(engine, loop.get(), gateIndex);
    case KxLane::Scratch: return ownEffectRest(engine, scratch.get(), gateIndex);
    case KxLane::Reverse: return ownEffectRest(engine, reverser.get(), gateIndex);
    case KxLane::Stretch: return ownEffectRest(engine, stretcher.get(), gateIndex);
    case KxLane::Vinyl: {
        const KxEffect* chosen = vinylEngine();
        return chosen ? ownEffectRest(chosen, vinyl.get()) : LaneRest::restsStill;
    }
    case KxLane::Crush: return engine ? ownEffectRest(engine, crush.get()) : LaneRest::restsStill;
    case KxLane::Phaser: return phaser ? ownEffectRest(phaser.get(), phaser.get()) : LaneRest::restsStill;
    case KxLane::Chorus:
        // Its lane only sets the mix target.
        return !chorus || kxIsPositiveZero(chorus->mixTarget) ? LaneRest::restsStill : LaneRest::runs;
    case KxLane::Tonal:
        return engine ? ownEffectRest(engine, tonal.get(), laneDryLevel(get(tonalLevelGain), 0.0f))
                      : LaneRest::restsStill;
    case KxLane::Delay:
        return engine ? ownEffectRest(engine, delay.get(), laneDryLevel(get(sound[kDelayDryLevelId].value), 0.0f))
                      : LaneRest::restsStill;
    case KxLane::Reverb:
        return engine ? ownEffectRest(engine, reverb.get(), laneDryLevel(get(sound[kReverbDryLevelId].value), 0.0f))
                      : LaneRest::restsStill;
    default: return LaneRest::runs;
    }
}

void KxUniClient::runLaneEffect(KxLane l, LaneEnvelope& env)
{
    const std::size_t i = static_cast<std::size_t>(l);
    KxEffect* engine = laneEngines[i];
    const float level = env.level;
    const float wet = level * laneMix(l);
    switch (l) {
    case KxLane::XLoop:
    case KxLane::Loop:
    case KxLane::Scratch:
    case KxLane::Reverse:
    case KxLane::Stretch: {
        const float gate = env.sendGate();
        if (engine) {
            engine->setParameter(static_cast<unsigned>(kGateIndex[i]), gate);
            engine->clock();
            engine->setdrywet(wet);
        }
        return;
    }
    case KxLane::Vinyl: {
        const float gate = env.sendGate();
        KxEffect* chosen = vinylEngine();
        const bool tape = chosen && chosen == tapeEngine;
        if (chosen) {
            chosen->setParameter(static_cast<unsigned>(tape ? kTapeGateIndex : kGateIndex[i]), gate);
            chosen->clock();
            chosen->setdrywet(wet);
        }
        return;
    }
    case KxLane::Tonal:
        if (engine) {
            engine->setParameter(kTonalLevelIndex, laneDryLevel(get(tonalLevelGain), level));
            engine->clock();
            engine->setdrywet(kxparam::unit(get(sound[kTonalMixId].value)) * level);
        }
        return;
    case KxLane::Stutter:
        runStutter(env);
        return;
    case KxLane::Crush:
        if (engine) {
            engine->clock();
            engine->setdrywet(wet);
        }
        return;
    case KxLane::Filter:
        runFilterLane(env, wet);
        return;
    case KxLane::Phaser:
        if (phaser) {
            phaser->clock();
            phaser->wetGain = wet;
        }
        return;
    case KxLane::Chorus:
        if (chorus)
            chorus->mixTarget = kxparam::unit(get(sound[kChorusMixId].value)) * 0.99f * level;
        return;
    case KxLane::Delay:
        if (engine) {
            engine->setParameter(kDelayLevelIndex, laneDryLevel(get(sound[kDelayDryLevelId].value), level));
            engine->clock();
            engine->setdrywet(wet);
        }
        return;
    case KxLane::Reverb:
        if (engine) {
            engine->setParameter(kReverbLevelIndex, laneDryLevel(get(sound[kReverbDryLevelId].value), level));
            engine->clock();
            engine->setdrywet(wet);
        }
        return;
    }
}

void KxUniClient::runStutter(LaneEnvelope& env)
{
    KxStutterInput in;
    in.gate = env.sendGate();
    in.laneLevel = env.level;
    in.mix = kxparam::unit(get(sound[kStutterMixId].value));
    in.repeatPhaseStep = get(stutterRepeatsPerTick);
    in.ticksPerMs = systemInfo.ticksPerMs;
    in.attackMs = get(stutterAttackMs);
    in.decayMs = get(stutterDecayMs);
    in.base = stutterBase;
    if (stutterOutput)
        stutter.tick(in, stutterPanTable.get(), stutterLevelTable.get(), *stutterOutput);
}

void KxUniClient::runFilterLane(LaneEnvelope& env, float wet)
{
    const float gate = env.sendGate();
    cutoffEnv.run(gate, systemInfo.ticksPerMs, get(filterAttackMs), get(filterDecayMs),
                  KxAttackDecayEnvelope::Release::OverDecay);
    const bool followsInput = get(envMode.state) != 0;
    if (followsInput)
        followerBacklog.feed(follower);
    const float source = followsInput ? clampUnit(follower.followerOut) : cutoffEnv.level;
    const float cutoff = clampUnit(get(sound[kFilterCutoffId].value) + source * get(filterPeakAmount));
    put(filterCutoff, cutoff);
    if (!filter)
        return;
    // The base operation only stores the value; the filter reads its own field.
    filter->KxEffect::setParameter(0, cutoff);
    filter->cutoffValue = cutoff;
    filter->clock();
    filter->wetTarget = wet;
}
