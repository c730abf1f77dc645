/*
 * Keeps the predefined sync lists in one static object and hands out pointers into it. Small
 * functions describe the lists as vectors of specs that can be joined with +, build() turns each
 * description into an owned entry array through fill(), and the first three lists are also split
 * into power lists. Before build() and after release() the getters still return valid addresses,
 * but the lists there hold no entries. The order of the specs in build() decides which list each
 * getter returns.
 */
#include "DefSyncListCreator.h"

#include "KxSyncTypes.h"

#include <cstring>
#include <vector>

// Constant-initialised, so it already exists in its empty state when constructors of other static
// objects run.
constinit DefSyncListCreator defList;

namespace {

// An entry either carries its own name and beats, or is named after a sync type
// and holds 4 x that type's whole-note value, formed in double precision.
struct Spec {
    const char* name;
    double beats;
    // -1 marks a spec with its own name. 0 could not do that, since it is the real type kSyncOFF,
    // so fill() tests for >= 0.
    int syncType;
};

constexpr Spec E(const char* name, double beats)
{
    return {name, beats, -1};
}

constexpr Spec S(KxSyncTypes t)
{
    return {nullptr, 0.0, t};
}

using Specs = std::vector<Spec>;

// Takes the left side by value, so a chain of + grows a temporary and leaves the operands
// unchanged.
Specs operator+(Specs a, const Specs& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const Spec kOff = E("Off", 0.0);

Specs list1()
{
    return {kOff,           E("4 bars", 16),   E("3 bars", 12),  E("2 bars", 8),
            E("1.5 bars", 6), E("bar", 4),     E("3//4 bar", 3), E("1//2 bar", 2),
            E("3//8", 1.5), S(kSync1_4),       E("3//16", 0.75), E("1//8", 0.5),
            E("3//32", 0.375), E("1//16", 0.25), E("3//64", 0.1875), E("1//32", 0.125)};
}

Specs list3()
{
    return {S(kSync1_2),  S(kSync1_2T),  S(kSync1_4),  S(kSync1_4T),  S(kSync1_8),
            S(kSync1_8T), S(kSync1_16), S(kSync1_16T), S(kSync1_32), S(kSync1_32T)};
}

Specs list2()
{
    return Specs{E("bar", 4), S(kSync1_1T)} + list3() +
           Specs{S(kSync1_64), S(kSync1_64T), S(kSync1_128), S(kSync1_128T)};
}

Specs list4()
{
    return {S(kSync1_2), S(kSync1_4), S(kSync1_8), S(kSync1_16), S(kSync1_32), S(kSync1_64), S(kSync1_128)};
}

Specs list5()
{
    return list3() + Specs{S(kSync1_64), S(kSync1_64T), S(kSync1_128), S(kSync1_128T)};
}

Specs list11()
{
    Specs s;
    // Adding d works only while the dotted, straight and triplet groups of KxSyncTypes run through
    // the lengths in the same order: d = 2 gives 1/8P, 1/8 and 1/8T.
    for (int d = 0; d < 7; ++d) { // 1/2 .. 1/128: dotted, straight, triplet
        s.push_back(S(static_cast<KxSyncTypes>(kSync1_2P + d)));
        s.push_back(S(static_cast<KxSyncTypes>(kSync1_2 + d)));
        s.push_back(S(static_cast<KxSyncTypes>(kSync1_2T + d)));
    }
    return s;
}

Specs list12()
{
    return {E("1//16", 0.25), E("2//16", 0.5), E("3//16", 0.75), E("4//16", 1),   E("6//16", 1.5),
            E("8//16", 2),    E("10//16", 2.5), E("12//16", 3),  E("16//16", 4)};
}

// Overwrites the entries pointer without freeing an older array, so the list must be empty on
// entry; the built flag in build() sees to that.
void fill(KxSyncList& list, const Specs& specs)
{
    const auto n = static_cast<std::uint32_t>(specs.size());
    list.entries = new KxSyncEntry[n];
    list.setCount(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        KxSyncEntry& e = list.entries[i];
        const Spec& s = specs[i];
        // Zeroing the name and copying at most 15 characters keeps it terminated even when a
        // longer name is cut.
        std::memset(e.name, 0, sizeof e.name);
        if (s.syncType >= 0) {
            // kSync1_8 gives 4 x 0.125 = 0.5 beats. Scaling by 4 is exact in binary, so
            // KxPowerSyncList gets the stored value back when it multiplies by 0.25.
            e.beats = 4.0 * KxSyncValues[s.syncType];
            std::strncpy(e.name, KxSyncStrings[s.syncType], sizeof e.name - 1);
        } else {
            e.beats = s.beats;
            std::strncpy(e.name, s.name, sizeof e.name - 1);
        }
    }
}

} // namespace

void DefSyncListCreator::build()
{
    if (built)
        return;
    const Specs specs[kListCount] = {
        list1(),
        list2(),
        list3(),
        list4(),
        list5(),
        Specs{kOff} + list4(),
        Specs{kOff} + list5(),
        Specs{kOff, E("2 bars", 8), E("bar", 4)} + list4(),
        Specs{kOff, E("2 bars", 8), E("1.5 bars", 6), E("bar", 4), E("0.75 bar", 3)} + list5(),
        Specs{kOff} + list11(),
        list11(),
        list12(),
    };
    for (int i = 0; i < kListCount; ++i) {
        // Must come before the power list, which reads the entries at once and keeps a pointer to
        // the list.
        fill(lists[i], specs[i]);
        if (i < kPowerListCount)
            powerLists[i].createByFullSyncList(&lists[i]);
    }
    built = true;
}

void DefSyncListCreator::release()
{
    for (int i = kListCount - 1; i >= 0; --i) {
        delete[] lists[i].entries;
        // The null pointer and zero count let release() run again, as the destructor does, without
        // deleting an array twice.
        lists[i] = KxSyncList{};
    }
    // The sub-lists hold copies of the entries, so freeing them here does not touch the arrays
    // deleted above.
    for (KxPowerSyncList& p : powerLists)
        p.createByFullSyncList(nullptr);
    built = false;
}

KxPowerSyncList* getDefaultPowerSyncList() { return &defList.powerLists[0]; }
KxPowerSyncList* getDefaultPowerSyncListOneBeatNoP() { return &defList.powerLists[1]; }
KxPowerSyncList* getDefaultPowerSyncListOneQuarterNoP() { return &defList.powerLists[2]; }
KxSyncList* getSyncListSmallHalfTo128Straight() { return &defList.lists[3]; }
KxSyncList* getSyncListSmallHalfTo128StraightWithTriplet() { return &defList.lists[4]; }
KxSyncList* getSyncListSmallHalfTo128StraightWithOff() { return &defList.lists[5]; }
KxSyncList* getSyncListSmallHalfTo128StraightWithTripletWithOff() { return &defList.lists[6]; }
KxSyncList* getSyncListSmall2BeatsTo128StraightWithOff() { return &defList.lists[7]; }
KxSyncList* getSyncListSmall2BeatsTo128StraightWithTripletWithOff() { return &defList.lists[8]; }
KxSyncList* getSyncListHalfTo128StraightWithTPWithOff() { return &defList.lists[9]; }
KxSyncList* getSyncListHalfTo128StraightWithTP() { return &defList.lists[10]; }
KxSyncList* getDefList16tel() { return &defList.lists[11]; }
