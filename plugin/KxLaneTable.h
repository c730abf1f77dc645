// The fourteen effect lanes as data: which records, tables and zone container belong to each
// lane, how many destinations its modulation slots choose from, and which parameters those
// destinations are. The plug-in object's wiring, pattern selection and destination refresh
// walk these rows instead of naming every lane by hand.
#pragma once

#include <array>
#include <cstddef>

// Lanes in the order the audio path and the pattern selection visit them.
enum class KxLane : int
{
    XLoop,
    Loop,
    Scratch,
    Reverse,
    Stretch,
    Vinyl,
    Tonal,
    Stutter,
    Crush,
    Filter,
    Phaser,
    Chorus,
    Delay,
    Reverb,
};

struct KxLaneRow
{
    KxLane lane;
    unsigned layer;              // snapshot layer and page key
    int zoneId;                  // record of the lane's zone container
    unsigned long zoneDimensionId;
    int enableId;                // lane switch
    int releaseId;
    int attackId;
    int listA, listB;
    int smoothA, smoothB;
    int rndA, rndB;
    int tableA, tableB;
    unsigned long tableDimensionA, tableDimensionB;
    int selectorSize;            // n of the destination selectors
    int destinationCount;        // entries 1..destinationCount exist
    std::array<int, 6> destinationIds; // the parameter behind each entry, in entry order
};

struct KxLaneTable
{
    static constexpr std::size_t kLaneCount = 14;
    static constexpr int kFirstSoundId = 2;
    static constexpr int kLastSoundId = 72;

    // In the order the start-up wiring visits the lanes (Reverb first, X-Loop last).
    static const std::array<KxLaneRow, kLaneCount> rows;

    // Row of a lane. [any thread]
    static const KxLaneRow& of(KxLane lane);
    // Lane whose sound parameter paramId is (2..72), or -1. [any thread]
    static int laneOfSoundId(int paramId);
};
