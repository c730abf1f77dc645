// The fourteen effect lanes as the editor's controls and the page logic see them: the
// identifiers of each lane's command buttons and table switch, its envelope offsets, the
// weight of its row in the lane list and the order in which its destinations are merged.
// Complements KxLaneTable, which holds what the start-up wiring and the sound parameters use.
#pragma once

#include "KxLaneTable.h"

#include <array>
#include <cstddef>

struct KxLaneControlRow
{
    KxLane lane;
    int subPageId;         // "Switch c": which of the two tables is in front
    int initId;            // clears the zones of the current pattern
    int recordId;          // arms recording into the front table
    int prevId, nextId;    // snapshot buttons
    float releaseOffsetMs; // added to v cubed x 1000
    float attackOffsetMs;
    float rowWeight;       // a lane row's value times this feeds the lane selection
    std::array<int, 6> mergeOrder; // destination indices 1..n, 0 after the last
};

struct KxLaneControls
{
    // Indexed by KxLane: X-Loop first, Reverb last.
    static const std::array<KxLaneControlRow, KxLaneTable::kLaneCount> rows;

    static const KxLaneControlRow& of(KxLane lane) // [any thread]
    {
        return rows[static_cast<std::size_t>(lane)];
    }
};
