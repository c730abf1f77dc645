// sync/: tempo helpers and listeners, sync types and sync lists, wave tables.
//
// Named menus of tempo-synced lengths in beats, from which an effect's knob picks
// entry trunc((count - 1) x v + 0.5). The list does not own its entries: whoever
// built it frees them.
#pragma once

#include <cstdint>

struct KxSyncEntry {
    double beats;
    char name[16];
};

struct KxSyncList {
    KxSyncEntry* entries = nullptr;
    std::uint32_t count = 0;
    float countF = 0.0f;
    float invCount = 0.0f;

    // [main thread] Sets count with its float copies.
    void setCount(std::uint32_t n)
    {
        count = n;
        countF = static_cast<float>(n);
        invCount = n ? 1.0f / static_cast<float>(n) : 0.0f;
    }
};

// An effect's sync mode: which list of its power list it picks from.
enum KxSyncFilter : int {
    kSyncFilterFull = 0,
    kSyncFilterStraight = 1,
    kSyncFilterStraightTriplet = 2,
    kSyncFilterStraightDotted = 3,
};
