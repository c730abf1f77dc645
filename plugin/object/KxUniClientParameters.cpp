#include "KxUniClient.h"

#include "KxParameterMath.h"
#include "KxParameterTable.h"
#include "KxRelaxed.h"
#include "KxUniClientEditor.h"

#include <cmath>

using kxr::get;
using kxr::put;

namespace
{
// The value a record starts with; 0 for an identifier without a float record.
float startValueOf(unsigned id)
{
    const int row = KxParameterTable::rowOfParamId(static_cast<int>(id));
    if (row < 0)
        return 0.0f;
    const KxParameterRow& r = KxParameterTable::rows[static_cast<std::size_t>(row)];
    return r.boundToFloat() ? r.startValue : 0.0f;
}
} // namespace

void KxUniClient::setParameter(VstInt32 index, float value)
{
    // Negative identifiers wrap to large ones and fall out with everything above 520.
    const unsigned id = static_cast<unsigned>(index);
    if (id > static_cast<unsigned>(kHighestEntryId))
        return;
    // Every source ends here: host automation and state, presets and snapshots, MIDI links
    // and the modulation tables. A value that is no number at all cannot be stored as
    // received (it would become a position, a length or a gain nothing bounds), so the
    // record starts over from its start value.
    if (!std::isfinite(value))
        value = startValueOf(id);
    setParameterValue(id, index, value);
    noteEngineEdit();
}

void KxUniClient::setParameterValue(unsigned id, VstInt32 index, float value)
{
    if (id <= 1)
        setGlobalParameter(index, value);
    else if (id <= 35)
        setTimeEffectParameter(index, value);
    else if (id <= 72)
        setColourEffectParameter(index, value);
    else if (id <= 144)
        setEnvelopeParameter(index, value);
    else if (id < 336)
        return;
    else if (id <= 433)
        setCommandParameter(index, value);
    else if (id <= 469)
        setModulationParameter(index, value);
    else if (id <= 481)
        setPageParameter(index, value);
    else if (id < 500 || (id >= 502 && id <= 505) || id == 519)
        return;
    else
        setAreaParameter(index, value);
}

void KxUniClient::storeRaw(int index, float value)
{
    KxParameterObject* record = parameters.findByParamId(index);
    if (record && record->value)
        put(*record->value, value);
}

void KxUniClient::setGlobalParameter(int index, float value)
{
    if (index == 1) {
        put(masterlevel, value);
        // The master gain reaches +6 dB at the knob's top, and no further.
        const float level = kxparam::unit(value);
        put(masterGain, level + level);
        put(masterOutputGain, level + level);
        return;
    }
    put(patternKeysValue, value);
    put(patternKeysValues[2], value);
    put(keyPattern, static_cast<float>(kxparam::clampedIndex(12.0f * value, 11)));
    mergePattern();
    applyPattern();
}

void KxUniClient::mergePattern()
{
    kxr::takeIfChanged(get(notePattern), lastNotePattern, chosenPattern);
    kxr::takeIfChanged(get(keyPattern), lastKeyPattern, chosenPattern);
}

void KxUniClient::applyPattern()
{
    const KxSwitchBlock& octave = *switchBlockFor(480);
    const float octaveOn = get(octave.indexValue);
    const float current = get(chosenPattern) * octaveOn;
    put(currentPattern, current);
    const unsigned long pattern = static_cast<unsigned long>(kxparam::clampedIndex(current, 11));
    for (const auto& zones : laneZones) {
        zones->engineCurrent.store(pattern, std::memory_order_relaxed);
        zones->current.store(pattern, std::memory_order_relaxed);
    }
    for (const auto& table : modulationTables)
        table->setPosY(pattern);
    put(patternDisplay, octaveOn + current);
}

void KxUniClient::refreshDestinations(KxLane which)
{
    const KxLaneRow& row = KxLaneTable::of(which);
    KxLaneState& l = lane(which);
    for (KxModSlot* slot : {&l.slotA, &l.slotB}) {
        const int i = static_cast<int>(get(slot->destIndexF));
        float touch = 0.0f;
        if (i >= 1 && i <= row.destinationCount) {
            const KxDestination& entry = l.destinations[static_cast<std::size_t>(i - 1)];
            put(slot->destValue, get(*entry.value));
            touch = get(*entry.touch);
        } else {
            put(slot->destValue, 0.0f);
        }
        put(slot->destTouch, touch);
        put(slot->recordSum, get(slot->mode) + touch);
    }
    noteModulationEdit();
}

KxSwitchBlock* KxUniClient::switchBlockFor(int paramId)
{
    for (std::size_t i = 0; i < switchBlocks.size(); ++i)
        if (KxSwitchBlock::keyRows[i].paramId == paramId)
            return &switchBlocks[i];
    return nullptr;
}
