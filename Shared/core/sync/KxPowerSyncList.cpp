/*
 * Splits a full sync list into three smaller ones by note kind. createByFullSyncList() classifies
 * each entry twice through kindOf(), first to size the arrays and then to copy the entries in
 * their original order. Straight entries go into all three sub-lists, triplet and dotted ones into
 * one each.
 */
#include "KxPowerSyncList.h"

#include "KxSyncTypes.h"

namespace {

enum class EntryKind { None, Straight, Triplet, Dotted };

bool matchesAny(double wholeNotes, int first, int last)
{
    for (int t = first; t <= last; ++t) {
        if (wholeNotes == KxSyncValues[t])
            return true;
    }
    return false;
}

// Exact comparison with the stored values: "Off" (0 beats) and bar multiples
// such as "2 bars" belong to no sub-list.
EntryKind kindOf(const KxSyncEntry& e)
{
    // Beats to whole notes: 6 beats give 1.5, which equals 1/1P and counts as dotted, while 16
    // beats give 4.0 and match nothing.
    const double w = e.beats * 0.25;
    if (matchesAny(w, kSyncOFF, kSync1_128))
        return EntryKind::Straight;
    if (matchesAny(w, kSync1_1T, kSync1_128T))
        return EntryKind::Triplet;
    if (matchesAny(w, kSync1_1P, kSync1_128P))
        return EntryKind::Dotted;
    return EntryKind::None;
}

// With n = 0 the result is still a list object, with a count of 0, so a sub-list pointer is not
// null once a full list is set.
KxSyncList* makeList(std::uint32_t n)
{
    KxSyncList* list = new KxSyncList;
    list->entries = new KxSyncEntry[n];
    list->setCount(n);
    return list;
}

// Does not check the bounds: the counting pass must have sized the array with the same kindOf()
// results.
void append(KxSyncList* list, std::uint32_t& used, const KxSyncEntry& e)
{
    list->entries[used++] = e;
}

} // namespace

KxPowerSyncList::~KxPowerSyncList()
{
    freeSubLists();
}

void KxPowerSyncList::freeSubLists()
{
    // Starts at 1 because slot 0 points to the full list, which is not owned.
    for (int i = 1; i < 4; ++i) {
        if (lists[i]) {
            delete[] lists[i]->entries;
            delete lists[i];
            lists[i] = nullptr;
        }
    }
}

void KxPowerSyncList::createByFullSyncList(KxSyncList* full)
{
    // Lets the method be called again with another list without leaking the old sub-lists.
    freeSubLists();
    lists[0] = full;
    if (!full)
        return;
    std::uint32_t nS = 0, nT = 0, nD = 0;
    for (std::uint32_t i = 0; i < full->count; ++i) {
        switch (kindOf(full->entries[i])) {
        case EntryKind::Straight: ++nS; break;
        case EntryKind::Triplet: ++nT; break;
        case EntryKind::Dotted: ++nD; break;
        case EntryKind::None: break;
        }
    }
    lists[kSyncFilterStraight] = makeList(nS);
    lists[kSyncFilterStraightTriplet] = makeList(nS + nT);
    lists[kSyncFilterStraightDotted] = makeList(nS + nD);

    std::uint32_t usedS = 0, usedT = 0, usedD = 0;
    for (std::uint32_t i = 0; i < full->count; ++i) {
        const KxSyncEntry& e = full->entries[i];
        switch (kindOf(e)) {
        case EntryKind::Straight:
            append(lists[kSyncFilterStraight], usedS, e);
            append(lists[kSyncFilterStraightTriplet], usedT, e);
            append(lists[kSyncFilterStraightDotted], usedD, e);
            break;
        case EntryKind::Triplet:
            append(lists[kSyncFilterStraightTriplet], usedT, e);
            break;
        case EntryKind::Dotted:
            append(lists[kSyncFilterStraightDotted], usedD, e);
            break;
        case EntryKind::None:
            break;
        }
    }
}
