/*
 * Wires the plug-in object at start-up: parameter ids get the addresses of the floats that hold
 * their values, and each lane's two modulation slots and its destinations are prepared. init files
 * and binds the parameters before it wires the lanes. The areas, slots and destinations hold
 * pointers into this object, so it must stay at one address afterwards.
 */
#include "KxUniClient.h"

#include "KxParameterMath.h"
#include "KxPhaser.h"
#include "KxReverb2.h"

namespace
{
// Sound parameters whose modulation entry publishes a derived value, not the raw one.
struct DerivedEntry
{
    int paramId;
    float KxUniClient::*member;
};

// An id missing here publishes its raw sound value; publishDestinations looks each destination up
// in this table.
const DerivedEntry kDerivedEntries[] = {
    {18, &KxUniClient::reverseSizeQuantised}, {30, &KxUniClient::tonalTuneNorm},
    {31, &KxUniClient::tonalFeedNorm},        {34, &KxUniClient::tonalLevelGain},
    {36, &KxUniClient::stutterTempoNorm},     {37, &KxUniClient::stutterAttackNorm},
    {38, &KxUniClient::stutterDecayNorm},     {42, &KxUniClient::crushDistortQuantised},
    {46, &KxUniClient::filterPeakNorm},       {61, &KxUniClient::delayTimeMapped},
};
} // namespace

void KxUniClient::init()
{
    parameters.fileParameters();
    bindParameters();
    parameters.fileResetParameters();
    parameters.buildLayerInfos();

    phaser->setAttribute(0, 1);
    reverb->setParameter(1, 1.0f);

    for (const KxLaneRow& row : KxLaneTable::rows)
        wireLane(row);

    // The areas reach their floats through these pointers, so the values live in this object and
    // need no copying.
    for (std::size_t i = 0; i < KxMouseAreaChunk::kValueCount; ++i) {
        mouseArea.values[i] = &mouseAreaValues[i];
        tempoArea.values[i] = &tempoAreaValues[i];
        patternKeysArea.values[i] = &patternKeysValues[i];
    }
}

void KxUniClient::bindParameters()
{
    KxParameterModel& p = parameters;
    p.bindObject(0, &patternKeysArea);
    p.bindValue(1, &masterlevel);
    for (int id = KxLaneTable::kFirstSoundId; id <= KxLaneTable::kLastSoundId; ++id)
        p.bindValue(id, &sound[static_cast<std::size_t>(id)].value);

    for (const KxLaneRow& row : KxLaneTable::rows) {
        KxLaneState& l = lane(row.lane);
        p.bindValue(row.enableId, &l.enable.value);
        p.bindValue(row.releaseId, &l.releaseValue);
        p.bindValue(row.attackId, &l.attackValue);
        p.bindValue(row.listA, &l.slotA.listValue);
        p.bindValue(row.listB, &l.slotB.listValue);
        p.bindValue(row.smoothA, &l.slotA.glideValue);
        p.bindValue(row.smoothB, &l.slotB.glideValue);
        p.bindValue(row.rndA, &l.slotA.rnd.value);
        p.bindValue(row.rndB, &l.slotB.rnd.value);
    }

    p.bindValue(101, &globalWet);
    p.bindValue(116, &swingValue);
    p.bindValue(373, &initStutter.value);
    p.bindValue(395, &stretchSnap.value);
    p.bindValue(411, &envMode.value);
    p.bindValue(417, &rstMidi.value);
    p.bindValue(418, &bypassAll.value);
    p.bindValue(420, &powerlaw.value);
    p.bindValue(421, &retrigger.value);
    p.bindValue(433, &chaos.value);

    // The two tables run in parallel: block i belongs to the parameter of key row i.
    for (std::size_t i = 0; i < switchBlocks.size(); ++i) {
        const int id = KxSwitchBlock::keyRows[i].paramId;
        switchBlocks[i].setStart(id);
        p.bindValue(id, &switchBlocks[i].value);
    }
    pageSelector.setStart();
    filterTypeSelector.setStart();
    p.bindValue(477, &filterTypeSelector.value);

    p.bindObject(500, &mouseArea);
    p.bindObject(501, &tempoArea);
}

void KxUniClient::wireLane(const KxLaneRow& row)
{
    KxLaneState& l = lane(row.lane);
    // The stutter lane's slots start at -1, those of every other lane at 0.
    const float recordStep = row.lane == KxLane::Stutter ? -1.0f : 0.0f;
    for (KxModSlot* slot : {&l.slotA, &l.slotB}) {
        // Derived from the list value as it stands now, so a later change of listValue needs both
        // forms of the index worked out again.
        slot->destIndex = kxparam::selectorIndex(slot->listValue, row.selectorSize);
        slot->destIndexF = static_cast<float>(slot->destIndex);
        slot->recordStep = recordStep;
        // Each slot points at its own values; a plain copy of a slot would still point into the
        // one it came from.
        for (std::size_t i = 0; i < slot->slotValues.size(); ++i)
            slot->slotValuePtrs[i] = &slot->slotValues[i];
    }
    publishDestinations(row.lane);
}

void KxUniClient::publishDestinations(KxLane which)
{
    const KxLaneRow& row = KxLaneTable::of(which);
    KxLaneState& l = lane(which);
    // Entry numbers start at 1 but array places at 0, so destinations[0] holds entry 1.
    for (int k = 0; k < row.destinationCount; ++k) {
        const int id = row.destinationIds[static_cast<std::size_t>(k)];
        KxDestination& entry = l.destinations[static_cast<std::size_t>(k)];
        // The raw value is the default; a match in kDerivedEntries replaces it below, while touch
        // stays with the sound parameter. For id 18, value ends at reverseSizeQuantised and touch
        // at sound[18].touch.
        entry.value = &sound[static_cast<std::size_t>(id)].value;
        entry.touch = &sound[static_cast<std::size_t>(id)].touch;
        for (const DerivedEntry& derived : kDerivedEntries)
            if (derived.paramId == id)
                entry.value = &(this->*derived.member);
    }
}
