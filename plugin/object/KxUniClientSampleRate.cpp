/*
 * Carries a sample-rate change through the plug-in. The entry point takes the engine lock and
 * passes the rate to the base class and the context; CalcInit then sizes the swing ring, brings
 * the lane engines to the rate and sends the stored parameter values through setParameter again.
 * That replay follows the ring and engine work so that whatever the setters derive is worked out
 * on settled state. Two small gate functions at the end form a chain of their own: the second
 * reads what the first stored.
 */
#include "KxUniClient.h"

#include "KxBufferEffect.h"
#include "KxLaneControls.h"
#include "KxParameterMath.h"
#include "KxRelaxed.h"

#include <algorithm>
#include <cmath>
#include <iterator>

using kxr::get;
using kxr::put;

namespace
{
// Every stored value goes through the entry again in this order: the switch blocks first,
// so that pages and sub-pages are right before anything else; the zone lanes (with 0) feed
// the lane selection, and the lane area, sent after the Stutter lane, settles it on a page.
constexpr int kReapplyOrder[] = {
    463, 464, 465, 466, 467, 468, 469, 470, 471, 472, 473, 474, 475, 476, 477, 478, 479, 480, 481,
    116, 417, 519, 501, 418, 420, 421, 1, 0,
    2, 3, 4, 5, 520, 102, 6, 144, 143,
    7, 9, 8, 10, 513, 103, 11, 132, 131,
    12, 13, 14, 15, 16, 517, 104, 17, 140, 139,
    18, 19, 20, 514, 105, 21, 134, 133,
    395, 22, 23, 24, 515, 106, 25, 136, 135,
    26, 27, 28, 516, 107, 29, 138, 137,
    30, 31, 32, 33, 511, 108, 35, 128, 127, 34,
    512, 109, 39, 130, 129, 36, 37, 38,
    40, 41, 42, 510, 110, 43, 126, 125,
    44, 411, 518, 111, 49, 142, 141, 47, 48, 46, 45,
    50, 53, 52, 51, 54, 507, 112, 55, 120, 119,
    56, 57, 58, 59, 508, 113, 60, 122, 121,
    61, 63, 62, 64, 509, 114, 66, 124, 123, 65,
    67, 68, 69, 70, 506, 115, 72, 118, 117, 71,
    462, 101,
    434, 99, 338, 435, 100,
    436, 93, 344, 437, 94,
    438, 95, 350, 439, 96,
    440, 97, 356, 441, 98,
    442, 89, 362, 443, 90,
    444, 85, 368, 445, 86,
    446, 87, 375, 447, 88,
    500,
    448, 75, 381, 449, 76,
    450, 81, 387, 451, 82,
    452, 77, 393, 453, 78,
    83, 84, 454, 400, 455,
    456, 79, 406, 457, 80,
    458, 91, 413, 459, 92,
    460, 73, 426, 461, 74,
};
// Catches an entry lost or added by accident while the table is edited. Only the count is checked,
// so a changed order or a swapped identifier still compiles.
static_assert(std::size(kReapplyOrder) == 230);

// What each engine needs after a rate change, beyond the rate itself.
struct EngineSteps
{
    KxLane lane;
    bool reset;
    bool rate;
    bool prepare;
    // Takes effect only where the lane's engine is a KxBufferEffect; for another type the step is
    // passed over.
    bool internalPrepare;
};
// Rows are worked through from top to bottom. Stutter asks for no engine call, yet its row is
// needed: prepareEngines sets the two stutter spans when it reaches it.
constexpr EngineSteps kEngineSteps[] = {
    {KxLane::XLoop, true, true, false, false},    {KxLane::Loop, true, true, false, false},
    {KxLane::Scratch, false, true, false, true},  {KxLane::Reverse, true, true, false, false},
    {KxLane::Stretch, true, true, false, true},   {KxLane::Vinyl, false, true, false, false},
    {KxLane::Tonal, true, true, true, false},     {KxLane::Stutter, false, false, false, false},
    {KxLane::Crush, true, true, false, false},    {KxLane::Filter, false, true, false, false},
    {KxLane::Phaser, true, true, true, false},    {KxLane::Chorus, false, true, false, false},
    {KxLane::Delay, false, true, false, false},   {KxLane::Reverb, true, false, true, false},
};
} // namespace

// The flag is ignored. The rate is fetched with getSampleRate, so the plug-in base has to know the
// new one before this runs.
void KxUniClient::CalcInit(bool)
{
    // Within 11050..196000 Hz the host's rate becomes the context's; otherwise the
    // context's previous rate stays and everything below runs on it.
    systemInfo.setSampleRate(getSampleRate());

    const float tick = systemInfo.tickLength;
    // The tick length is in samples, so dividing by the rate gives seconds: 48 samples at 48000 Hz
    // are 0.001 s.
    put(tickSeconds, tick / systemInfo.sampleRate);
    put(twoTickSamples, tick + tick);
    prepareSwingRing(static_cast<int>(systemInfo.rateFactor * 44100.0f));

    prepareEngines();

    // Each value is read just before it is sent, so a setter that changes a later identifier's
    // stored value is still heeded in the same pass.
    for (const int id : kReapplyOrder)
        setParameter(id, storedValue(id));

    updateGateAndPattern();
}

// The buffer only grows. After a drop from 96000 to 44100 samples the larger buffer stays and only
// the size in use shrinks; without a ring the size is 0.
void KxUniClient::prepareSwingRing(int wanted)
{
    if (!swingRing || swingRing->capacity < static_cast<std::size_t>(wanted)) {
        std::unique_ptr<KxArray<float>> grown = makeSwingRing(static_cast<std::size_t>(wanted));
        // Without memory the ring keeps its buffer and the swing delay its reach.
        if (grown && grown->data)
            swingRing = std::move(grown);
    }
    const int size = swingRing ? static_cast<int>(std::min<std::size_t>(swingRing->capacity,
                                                                         static_cast<std::size_t>(wanted)))
                               : 0;
    if (swingRing)
        swingRing->size = static_cast<std::size_t>(size);
    put(swingRingSize, size);
    // A write position left over from a longer ring would lie outside the new size, so it starts
    // again at 0.
    if (get(swingRingWrite) >= size)
        put(swingRingWrite, 0);
}

// The ring can come back without data when the allocation fails; the caller has to test data
// before it replaces the old ring.
std::unique_ptr<KxArray<float>> KxUniClient::makeSwingRing(std::size_t n)
{
    auto ring = std::make_unique<KxArray<float>>();
    ring->memoryManager = &memoryManager;
    ring->registered = true;
    ring->aligned = true;
    ring->alloc(n);
    return ring;
}

void KxUniClient::prepareEngines()
{
    for (const EngineSteps& steps : kEngineSteps) {
        if (steps.lane == KxLane::Stutter) {
            put(stutterAttackSpan, 480.0f);
            put(stutterDecaySpan, 456.0f);
        } else if (steps.lane == KxLane::Filter) {
            // Both are steps per sample and shrink as the rate rises: at 44100 Hz they come to
            // about 0.0227 and 0.0000712.
            const float inverseRate = 1.0f / systemInfo.sampleRate;
            put(filterDecayRate, 999.99994f * inverseRate);
            put(filterAttackRate, 3.14159f * inverseRate);
        }
        // The crusher's reset also gives its four filters their fixed coefficients again.
        if (KxEffect* engine = laneEngines[static_cast<std::size_t>(steps.lane)]) {
            if (steps.reset)
                engine->reset();
            if (steps.rate)
                engine->onSRATEChange();
            if (steps.prepare)
                engine->prepare();
            if (steps.internalPrepare)
                if (auto* buffer = dynamic_cast<KxBufferEffect*>(engine))
                    buffer->internalprepare();
        }
        // The tape engine has no row in the table; it follows the Vinyl row, even when that lane
        // has no engine.
        if (steps.lane == KxLane::Vinyl && tapeEngine)
            tapeEngine->onSRATEChange();
    }
    put(tonalTuneSpan, 0.565f);
    put(tonalFeedSpan, 0.5f);
    put(stutterTempoSpan, 6.0f);
    put(filterPeakSpan, 4.0f);
}

// Looks in the members that hold a value outside the parameter table first, then among the lanes'
// own identifiers, and in the table last. An identifier found nowhere gives 0.
float KxUniClient::storedValue(int id)
{
    switch (id) {
    case 0: return get(patternKeysValue);
    case 462: return get(fourWaySelector.value);
    case 470: return get(pageSelector.value);
    case 500: return get(mouseAreaValue);
    case 501: return get(tempoValue);
    default: break;
    }
    // Has to come before the table lookup: a zone identifier answers 0 here whatever a record of
    // the same number holds.
    for (const KxLaneRow& row : KxLaneTable::rows) {
        if (id == row.zoneId)
            return 0.0f;
        if (id == KxLaneControls::of(row.lane).recordId)
            return get(lane(row.lane).recordArm.value);
    }
    if (id == 519)
        return 0.0f;
    const KxParameterObject* record = parameters.findByParamId(id);
    return record && record->value ? get(*record->value) : 0.0f;
}

void KxUniClient::deriveRunSource()
{
    put(runSource, get(rstMidi.state) != 0 ? get(heldNoteGate) : get(systemInfo.transportRunning));
}

// A product of gates: one factor of 0 closes the result. runGate leaves out the flip value,
// globalGate includes it. Call deriveRunSource first, or an old run source is used.
void KxUniClient::deriveGlobalGate()
{
    const float gate = get(runSource) * get(bypassAll.stateF);
    put(runGate, gate);
    put(globalGate, gate * get(flipValue));
}

// The fade step is per sample: 48000 Hz gives 480 samples and a step of 1/480, while a rate of 0
// gives a step of 1 instead of a division by zero.
void KxUniClient::setSampleRate(float rate)
{
    lockEngine();
    KxPluginBase::setSampleRate(rate);
    const float previous = systemInfo.sampleRate;
    systemInfo.setSampleRate(rate);
    // The context may refuse a rate, so its own value is compared and not the argument: 8000 Hz
    // leaves it unchanged and the clients are not told.
    if (systemInfo.sampleRate != previous)
        bpmChangeManager.informClientsSRate();
    CalcInit(false);
    deriveRateDependents();
    // A 10 ms cross-fade at the host's rate, whatever the context kept.
    fadeStep = 1.0f / std::max(1.0f, std::trunc(rate * 0.01f));
    unlockEngine();
}
