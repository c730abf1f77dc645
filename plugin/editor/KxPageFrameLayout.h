// The frame every effect page is built on, as rows of KxControlSpec in the order the
// window builds them: the page image, the sub-page switch, per sub-page (A, B) the
// 32-step table editor, its List menu, Smooth knob and display and rnd button, the
// record switch, the two snapshot step buttons (which lie above all other controls,
// over the page's snapshot menu) and the Stutter page's two 8-step tables.
// A page's controls carry its snapshot layer as visible key; those of one sub-page the
// sub-page's group, 16 + 2 (layer mod 14) for A and one more for B.
#pragma once

#include "KxControlSpec.h"
#include "KxLaneTable.h"

#include <array>

struct KxPageFrameLayout
{
    struct Page
    {
        KxLane lane;
        int layer;
        int imageTag, imageBitmap, imageBottom;
        int switchTag, switchStart;
        int tableA, tableB, barBitmap;
        int listA, listB, entries, startA, startB, listBitmap, listHoverBitmap;
        int smoothA, smoothB, displayA, displayB, displayLeft;
        int rndA, rndB, record;
        int previous, next, previousBitmap, nextBitmap;

        int groupA() const { return 16 + 2 * (layer % 14); }
        int groupB() const { return groupA() + 1; }
    };
    // In the order of the pages' blocks of buttons (Reverb first, X-Loop last). [any thread]
    static const std::array<Page, KxLaneTable::kLaneCount> pages;

    static constexpr int kStutterLayer = 7;
    static constexpr int kStutterLevelTag = 533;
    static constexpr int kStutterPanTag = 534;

    // Every control of the frame, on all fourteen pages. [any thread]
    static const std::array<KxControlSpec, 212> rows;
};
