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

    // The destination a selector entry drives. X-Loop's selectors have a seventh entry
    // beyond its destinations: like entry 0 it drives none.
    constexpr int destinationOf(int entry) const { return entry > destinationCount ? 0 : entry; }
};

struct KxLaneTable
{
    static constexpr std::size_t kLaneCount = 14;
    static constexpr int kFirstSoundId = 2;
    static constexpr int kLastSoundId = 72;

    // In the order the start-up wiring visits the lanes (Reverb first, X-Loop last).
    static constexpr std::array<KxLaneRow, kLaneCount> rows = {{
        // lane, layer, zone, zone dim, enable, release, attack, lists, smooth, rnd, tables, table dims,
        // selector size, entries, destinations
        {KxLane::Reverb, 13, 506, 2099, 115, 117, 118, 434, 435, 99, 100, 337, 339, 521, 522, 219, 235, 5, 5,
         {72, 67, 68, 69, 70, 0}},
        {KxLane::Phaser, 10, 507, 1975, 112, 119, 120, 436, 437, 93, 94, 343, 345, 523, 524, 367, 383, 5, 5,
         {55, 50, 52, 53, 54, 0}},
        {KxLane::Chorus, 11, 508, 2015, 113, 121, 122, 438, 439, 95, 96, 349, 351, 525, 526, 511, 527, 5, 5,
         {60, 56, 57, 58, 59, 0}},
        {KxLane::Delay, 12, 509, 2056, 114, 123, 124, 440, 441, 97, 98, 355, 357, 527, 528, 659, 675, 5, 5,
         {66, 61, 62, 63, 64, 0}},
        {KxLane::Crush, 8, 510, 1737, 110, 125, 126, 442, 443, 89, 90, 361, 363, 529, 530, 804, 820, 4, 4,
         {43, 40, 41, 42, 0, 0}},
        {KxLane::Tonal, 6, 511, 1601, 108, 127, 128, 444, 445, 85, 86, 367, 369, 531, 532, 982, 998, 6, 6,
         {35, 30, 31, 32, 33, 34}},
        {KxLane::Stutter, 7, 512, 1639, 109, 129, 130, 446, 447, 87, 88, 374, 376, 535, 536, 1158, 1174, 4, 4,
         {39, 36, 37, 38, 0, 0}},
        {KxLane::Loop, 1, 513, 1280, 103, 131, 132, 448, 449, 75, 76, 382, 380, 537, 538, 2244, 2260, 5, 5,
         {11, 7, 8, 9, 10, 0}},
        {KxLane::Reverse, 4, 514, 1400, 105, 133, 134, 450, 451, 81, 82, 386, 388, 539, 540, 2375, 2391, 4, 4,
         {21, 18, 19, 20, 0, 0}},
        {KxLane::Stretch, 2, 515, 1463, 106, 135, 136, 452, 453, 77, 78, 392, 394, 541, 542, 2490, 2506, 4, 4,
         {25, 22, 23, 24, 0, 0}},
        {KxLane::Vinyl, 5, 516, 1533, 107, 137, 138, 454, 455, 83, 84, 399, 401, 543, 544, 2615, 2628, 4, 4,
         {29, 26, 27, 28, 0, 0}},
        {KxLane::Scratch, 3, 517, 1340, 104, 139, 140, 456, 457, 79, 80, 405, 407, 545, 546, 2747, 2763, 6, 6,
         {17, 12, 13, 14, 15, 16}},
        {KxLane::Filter, 9, 518, 1780, 111, 141, 142, 458, 459, 91, 92, 414, 412, 547, 548, 2899, 2915, 6, 6,
         {49, 44, 45, 46, 47, 48}},
        // The X-Loop selectors reach a seventh position, which has no destination.
        {KxLane::XLoop, 14, 520, 1217, 102, 143, 144, 460, 461, 73, 74, 425, 427, 549, 550, 3067, 3083, 6, 5,
         {6, 2, 3, 4, 5, 0}},
    }};

    // Row of a lane. [any thread] The audio path asks for every lane at every control tick.
    static constexpr const KxLaneRow& of(KxLane lane)
    {
        const auto l = static_cast<std::size_t>(lane);
        return rows[l < kLaneCount ? kRowOfLane[l] : 0];
    }
    // Lane whose sound parameter paramId is (2..72), or -1. [any thread]
    static int laneOfSoundId(int paramId);

private:
    // The rows by lane number; a lane without a row (there is none) would get the first.
    static constexpr std::array<std::size_t, kLaneCount> kRowOfLane = [] {
        std::array<std::size_t, kLaneCount> index{};
        std::array<bool, kLaneCount> seen{};
        for (std::size_t r = 0; r < kLaneCount; ++r) {
            const auto l = static_cast<std::size_t>(rows[r].lane);
            if (l < kLaneCount && !seen[l]) {
                index[l] = r;
                seen[l] = true;
            }
        }
        return index;
    }();
};
