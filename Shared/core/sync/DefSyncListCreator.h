// The twelve predefined sync lists and three power lists that exist once per
// process. Built by the library start-up before any instance exists and read-only
// afterwards, so any thread may read them.
#pragma once

#include "KxPowerSyncList.h"
#include "KxSyncList.h"

class DefSyncListCreator {
public:
    static constexpr int kListCount = 12;
    static constexpr int kPowerListCount = 3;

    constexpr DefSyncListCreator() = default;
    DefSyncListCreator(const DefSyncListCreator&) = delete;
    DefSyncListCreator& operator=(const DefSyncListCreator&) = delete;
    ~DefSyncListCreator() { release(); }

    // [start-up thread] Allocates. Builds lists 1..12 in order, each of the first
    // three followed by its power list; does nothing when already built.
    void build();
    // [unload thread] Frees every entry array (last list first) and the power
    // lists' sub-lists; safe to call when nothing is built.
    void release();
    bool isBuilt() const { return built; }

    KxSyncList lists[kListCount];           // lists 1..12 at 0..11
    KxPowerSyncList powerLists[kPowerListCount]; // on lists 1..3

private:
    bool built = false;
};

extern DefSyncListCreator defList;

// [any thread] Pointers into defList (their lists are empty until it is built).
KxPowerSyncList* getDefaultPowerSyncList();              // power list 1, 16 entries
KxPowerSyncList* getDefaultPowerSyncListOneBeatNoP();    // power list 2, 16 entries
KxPowerSyncList* getDefaultPowerSyncListOneQuarterNoP(); // power list 3, 10 entries
KxSyncList* getSyncListSmallHalfTo128Straight();                    // list 4, 7
KxSyncList* getSyncListSmallHalfTo128StraightWithTriplet();         // list 5, 14
KxSyncList* getSyncListSmallHalfTo128StraightWithOff();             // list 6, 8
KxSyncList* getSyncListSmallHalfTo128StraightWithTripletWithOff();  // list 7, 15
KxSyncList* getSyncListSmall2BeatsTo128StraightWithOff();           // list 8, 10
KxSyncList* getSyncListSmall2BeatsTo128StraightWithTripletWithOff(); // list 9, 19
KxSyncList* getSyncListHalfTo128StraightWithTPWithOff();            // list 10, 22
KxSyncList* getSyncListHalfTo128StraightWithTP();                   // list 11, 21
KxSyncList* getDefList16tel();                                      // list 12, 9
