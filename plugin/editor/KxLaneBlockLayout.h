// The lane block between the header and the step tables, as rows of KxControlSpec in
// the order the window builds them: the loop-bar row and the fourteen effect lanes'
// zone rows on the plug-in object's zone containers, each lane's clear button and
// bypass switch, the lane-pick area over the lane labels, the lane arrow, the page
// marker and the play cursor, which lies above everything.
#pragma once

#include "KxControlSpec.h"
#include "KxLaneTable.h"

#include <array>

struct KxLaneBlockLayout
{
    // Steps are 18 px wide from x 184; rows 17 px high on an 18 px pitch.
    static constexpr int kStepsLeft = 184;
    static constexpr int kStepWidth = 18;
    static constexpr int kSteps = 32;
    static constexpr int kRowHeight = 17;
    static constexpr int kLoopBarTop = 73;
    static constexpr int kFirstLaneTop = 92;
    static constexpr int kLanePitch = 18;

    static constexpr int kLanePickTag = 500;
    static constexpr int kLoopBarTag = 519;
    static constexpr int kArrowTag = 489;
    static constexpr int kMarkerTag = 232;
    static constexpr int kCursorTag = 498;

    // One effect lane, top to bottom: its zone row, clear button and bypass switch.
    struct Lane
    {
        KxLane lane;
        int zoneTag, zoneBitmap;
        int clearTag, clearBitmap;
        int bypassTag, bypassBitmap;
    };
    static const std::array<Lane, KxLaneTable::kLaneCount> lanes;

    // Top of the row of lane position k (0 the first lane under the loop bar). [any thread]
    static constexpr int laneTop(int k) { return kFirstLaneTop + kLanePitch * k; }

    // Every control of the block. [any thread]
    static const std::array<KxControlSpec, 47> rows;
};
