/*
 * Connects each lane's two modulation slots to the destinations they drive. Picking a menu entry
 * points the slot at a destination, hands over the slot's current output and merges at once; the
 * merge then passes changed results on as ordinary parameter changes. Identifiers that belong to
 * neither the four-way selector nor a lane's menus go on to the sub-page switches.
 */
#include "KxUniClient.h"

#include "KxLaneControls.h"
#include "KxParameterMath.h"
#include "KxRelaxed.h"

#include <cmath>

using kxr::get;
using kxr::put;

namespace
{
constexpr int kFourWayId = 462;
} // namespace

void KxUniClient::setModulationParameter(int index, float value)
{
    if (index == kFourWayId) {
        // NaN needs its own test because fmin would return the other operand, 3, and pick the last
        // state. A value of 0.5 picks state 2.
        const float x = std::isnan(value) ? 0.0f : std::fmin(value * 4.0f, 3.0f);
        kxr::putState(fourWaySelector, value, kxparam::clampedIndex(x, 3));
        return;
    }
    for (const KxLaneRow& row : KxLaneTable::rows) {
        if (index != row.listA && index != row.listB)
            continue;
        KxLaneState& l = lane(row.lane);
        KxModSlot& slot = index == row.listA ? l.slotA : l.slotB;
        put(slot.listValue, value);
        // The menu reads the entry picked; the slot drives the entry's destination.
        const int entry = kxparam::selectorIndex(value, row.selectorSize);
        // Destinations count from 1 and 0 means none, hence the i - 1 below, while slotValues is
        // indexed by i itself. The float copy keeps the menu entry, which may differ from i.
        const int i = row.destinationOf(entry);
        put(slot.destIndex, i);
        put(slot.destIndexF, static_cast<float>(entry));
        float touch = 0.0f;
        if (i >= 1) {
            const KxDestination& entry = l.destinations[static_cast<std::size_t>(i - 1)];
            put(slot.destValue, get(*entry.value));
            touch = get(*entry.touch);
        } else {
            put(slot.destValue, 0.0f);
        }
        put(slot.destTouch, touch);
        put(slot.recordSum, touch + get(slot.mode));
        noteModulationEdit();
        // The new destination takes over the slot's current output; the previous one keeps
        // its last contribution.
        put(slot.slotValues[static_cast<std::size_t>(i)], get(slot.output));
        mergeDestinations(row.lane);
        return;
    }
    setSubPageSwitch(index, value);
}

void KxUniClient::mergeDestinations(KxLane which)
{
    const KxLaneRow& row = KxLaneTable::of(which);
    KxLaneState& l = lane(which);
    // A 0 ends the order list early. Slot B comes after slot A, so if both bring a new value, B's
    // is the one left in the merge.
    for (const int d : KxLaneControls::of(which).mergeOrder) {
        if (d == 0)
            break;
        const std::size_t at = static_cast<std::size_t>(d);
        KxDestMerge& m = l.merge[at - 1];
        kxr::takeIfChanged(get(l.slotA.slotValues[at]), m.lastA, m.merged);
        kxr::takeIfChanged(get(l.slotB.slotValues[at]), m.lastB, m.merged);
        const float merged = get(m.merged);
        if (merged != get(m.applied)) {
            // Recorded before the send, so a merge reached again from setParameter finds nothing
            // new here. It is recorded even while sending is off, so the value is not sent later
            // unless it changes.
            put(m.applied, merged);
            if (mergesSend)
                setParameter(row.destinationIds[at - 1], merged);
        }
    }
}
