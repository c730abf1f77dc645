#include "KxUniClient.h"

#include "KxRelaxed.h"
#include "KxRest.h"
#include "KxTableXY.h"

#include <cmath>

using kxr::get;
using kxr::put;

namespace
{
// A table drives its destination while the integer part of its hold value is 0 or 1;
// at 2 it freezes, and with its destination's knob held it records.
constexpr float kRecordLevel = 3.0f;

// The rare turns of a slot's tick, kept out of line so that the common case, a slot
// whose step value and output stand still, stays a handful of loads and compares.
[[gnu::noinline]] void recordStep(KxModSlot& slot, KxTableXY* table, unsigned long step, float key)
{
    slot.recordStep = key;
    if (table)
        table->setValue(step, table->getYChange(), get(slot.destValue));
}

[[gnu::noinline]] bool moveOutput(KxModSlot& slot, float current, float t)
{
    bool moved = false;
    const float target = slot.heldValue;
    if (target != slot.target) {
        slot.target = target;
        const float glideMs = get(slot.glideMs);
        if (glideMs == 0.0f) {
            current = target;
            moved = true;
        } else {
            slot.rampTicks = glideMs * t;
            slot.rampStep = (current - target) / slot.rampTicks;
        }
    }
    if (current != slot.target) {
        current -= slot.rampStep;
        slot.rampTicks -= 1.0f;
        if (slot.rampTicks <= 0.0f) {
            current = slot.target;
            slot.rampStep = 0.0f;
        }
        moved = true;
    }
    if (!moved)
        return false;
    put(slot.output, current);
    int index = get(slot.destIndex);
    if (index < 0 || static_cast<std::size_t>(index) >= slot.slotValues.size())
        index = 0;
    put(slot.slotValues[static_cast<std::size_t>(index)], current);
    return true;
}

} // namespace

inline bool KxUniClient::runModulationTable(KxModSlot& slot, unsigned long step, float swung, float t, bool& still)
{
    KxTableXY* table = slot.table;

    // An armed, held destination writes its value as the recording starts, at each new
    // step while it lasts, and once more at the tick it ends. Nothing else writes a step:
    // the key alone cannot tell a recording at step 0 from none, nor a slot's start value.
    const bool armed = get(slot.recordSum) >= kRecordLevel;
    if ((armed || slot.recording) && (armed != slot.recording || swung != slot.recordStep)) [[unlikely]] {
        slot.recording = armed;
        recordStep(slot, table, step, armed ? swung : 0.0f);
        still = false;
    }

    if (table) {
        slot.tableValue = slot.tableCache.get(*table, step, [step](KxTableXY& t) { return t.getValue(step); });
        still = still && !slot.tableCache.reread();
    } else {
        slot.tableValue = 0.0f;
    }

    // The whole part of the mode is 0 or 1: -1 < mode < 2.
    const float mode = get(slot.mode);
    const float followed = (mode > -1.0f && mode < 2.0f) ? slot.tableValue : 0.0f;
    if (followed != slot.lastGated) {
        slot.lastGated = followed;
        slot.heldValue = slot.tableValue;
        still = false;
    }

    // At rest: the held value is the target and the output has reached it.
    const float current = get(slot.output);
    if (slot.heldValue == slot.target && current == slot.target) [[likely]]
        return false;
    still = false;
    return moveOutput(slot, current, t);
}

void KxUniClient::runModulationTables()
{
    const float t = systemInfo.ticksPerMs;
    const float swung = sequencer.swungStep;
    const unsigned long step = static_cast<unsigned long>(KxSequencerClock::stepIndex(swung));

    // A tick changes nothing while every slot stood still at the last one and nothing a
    // slot reads has moved since: the step, the tables (their shared count only grows)
    // and the modes and record levels set from outside (counted by noteModulationEdit).
    // The counts are taken first: a change that lands during the slots' run shows at
    // the next tick.
    const unsigned edits = modulationEdits.load(std::memory_order_acquire);
    const unsigned long changes = modulationTableChanges.load(std::memory_order_acquire);
    if (modulationStill.slots && kxSameBits(swung, modulationStill.swung) && edits == modulationStill.edits &&
        changes == modulationStill.tableChanges)
        return;

    bool still = true;
    // Reverb first, X-Loop last; table A before table B.
    for (const KxLaneRow& row : KxLaneTable::rows) {
        KxLaneState& l = lane(row.lane);
        if (runModulationTable(l.slotA, step, swung, t, still))
            mergeDestinations(row.lane);
        if (runModulationTable(l.slotB, step, swung, t, still))
            mergeDestinations(row.lane);
    }
    modulationStill = {still, swung, edits, changes};
}

void KxUniClient::noteModulationEdit()
{
    modulationEdits.fetch_add(1, std::memory_order_release);
}
