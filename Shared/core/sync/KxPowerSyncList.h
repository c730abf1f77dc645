// A full sync list with its straight, straight-plus-triplet and straight-plus-dotted
// sub-lists, precomputed so that an effect switches its sync mode by picking another
// pointer, without allocating on the audio thread.
#pragma once

#include "KxSyncList.h"

class KxPowerSyncList {
public:
    KxPowerSyncList() = default;
    KxPowerSyncList(const KxPowerSyncList&) = delete;
    KxPowerSyncList& operator=(const KxPowerSyncList&) = delete;
    // Frees the three sub-lists; the full list stays with its owner.
    ~KxPowerSyncList();

    // [main thread] Allocates. Sorts the entries of full into the sub-lists by
    // comparing their whole-note lengths with the sync-type table.
    void createByFullSyncList(KxSyncList* full);

    // Indexed by KxSyncFilter: the full list (not owned), then the owned sub-lists.
    KxSyncList* lists[4] = {nullptr, nullptr, nullptr, nullptr};

private:
    void freeSubLists();
};
