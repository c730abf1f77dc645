/*
 * Builds, at compile time, one constant table row per lane holding the accessors that find the
 * lane's displayed floats in a given client. The accessors are plain functions of the client, so
 * one table serves every instance, and KxLaneBindings::of merely picks the row.
 */
#include "KxLaneBindings.h"

#include "KxLaneControls.h"
#include "KxUniClient.h"

#include <array>
#include <utility>

namespace
{
template <KxLane L>
struct Lane
{
    static KxLaneState& of(KxUniClient& c) { return c.lanes[static_cast<std::size_t>(L)]; }
    static float* clear(KxUniClient& c) { return &of(c).initButton.stateF; }
    static float* bypass(KxUniClient& c) { return &of(c).enable.stateF; }
    static float* record(KxUniClient& c) { return &of(c).recordArm.stateF; }
    // Unlike the others this float lives in a switch block, not in the lane state, and the result
    // is null when the lane's sub-page id has no block.
    static float* subPage(KxUniClient& c)
    {
        KxSwitchBlock* block = c.switchBlockFor(KxLaneControls::of(L).subPageId);
        return block != nullptr ? &block->indexValue : nullptr;
    }
    static float* rndA(KxUniClient& c) { return &of(c).slotA.rnd.stateF; }
    static float* rndB(KxUniClient& c) { return &of(c).slotB.rnd.stateF; }
    static float* listA(KxUniClient& c) { return &of(c).slotA.destIndexF; }
    static float* listB(KxUniClient& c) { return &of(c).slotB.destIndexF; }
    static float* smoothA(KxUniClient& c) { return &of(c).slotA.glideValue; }
    static float* smoothB(KxUniClient& c) { return &of(c).slotB.glideValue; }
    static float* smoothMsA(KxUniClient& c) { return &of(c).slotA.glideMs; }
    static float* smoothMsB(KxUniClient& c) { return &of(c).slotB.glideMs; }

    // The order must match the members of KxLaneBindings; a swapped pair of accessors would still
    // compile.
    static constexpr KxLaneBindings bindings{clear, bypass, record, subPage, rndA,    rndB,
                                             listA, listB,  smoothA, smoothB, smoothMsA, smoothMsB};
};

template <std::size_t... I>
constexpr std::array<KxLaneBindings, sizeof...(I)> allLanes(std::index_sequence<I...>)
{
    return {Lane<static_cast<KxLane>(I)>::bindings...};
}

constexpr std::array<KxLaneBindings, KxLaneTable::kLaneCount> kLanes =
    allLanes(std::make_index_sequence<KxLaneTable::kLaneCount>{});
} // namespace

const KxLaneBindings& KxLaneBindings::of(KxLane lane)
{
    // A negative lane becomes a huge index here, so the one comparison sends values out of range
    // on either side to lane 0.
    const auto i = static_cast<std::size_t>(lane);
    return kLanes[i < kLanes.size() ? i : 0];
}
