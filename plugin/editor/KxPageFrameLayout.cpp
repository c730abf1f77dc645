/*
 * Expands the fourteen records of pages into one flat table of control rows. For each page,
 * buildRows fills a list per kind of control through the small helpers, takes the parameter
 * bindings from KxLaneBindings by lane, and at the end joins the lists in the order images, knobs,
 * displays, buttons, menus, switches, tables. The controls of sub-pages A and B lie on the same
 * rectangles and are kept apart by their visible keys, so a wrong key would put two of them on top
 * of each other.
 */
#include "KxPageFrameLayout.h"

#include "KxLaneBindings.h"
#include "KxValueConverters.h"

#include <algorithm>
#include <vector>

namespace
{
using K = KxControlKind;
using R = KxBuildRun;
using L = KxLane;

// Palette entries.
constexpr int kWhite = 1, kBlack = 4, kGrey = 12;
constexpr int kTableBack = 13, kTableBars = 14, kTableGrid = 15, kTableStep = 16;
// This set has no grid entry; stutterTable fills that slot with kGrey.
constexpr int kStutterBack = 17, kStutterBars = 18, kStutterStep = 19;

constexpr int kSwitchBitmap = 1081;  // "modulatortrack.BMP"
constexpr int kTableBitmap = 1168;   // "TBG.BMP"
constexpr int kSmoothBitmap = 1072;  // "invparam.BMP": 128 frames of 15 px
constexpr int kDisplayBitmap = 1049; // "displaybg.BMP"
constexpr int kRndBitmap = 1090;     // "rnd.BMP"
constexpr int kRecordBitmap = 1089;  // "recordknob.BMP"

// 576 px wide, which is 32 steps of 18 px, the same step width as in the lane block.
constexpr KxSpecRect kTableRect{185, 345, 761, 396};
constexpr KxSpecRect kSwitchRect{136, 346, 177, 363};
constexpr KxSpecRect kListRect{12, 381, 89, 396};
constexpr KxSpecRect kSmoothRect{137, 381, 176, 396};
constexpr KxSpecRect kRndRect{94, 380, 111, 397};
constexpr KxSpecRect kRecordRect{115, 380, 132, 397};
// These two cover the outer 15 px at either end of the snapshot menu's field (x 397 to 528) and
// leave 101 px of it free between them.
constexpr KxSpecRect kPreviousRect{397, 412, 412, 427};
constexpr KxSpecRect kNextRect{513, 412, 528, 427};

KxControlSpec table(int tag, int key, int barBitmap)
{
    KxControlSpec s{.tag = tag, .kind = K::TableView, .run = R::Tables, .rect = kTableRect, .bitmap = kTableBitmap,
                    .key = key};
    // The slots are back, bars, grid, step and black, in that order; stutterTable must fill them
    // the same way.
    s.colours = {kTableBack, kTableBars, kTableGrid, kTableStep, kBlack};
    s.barBitmap = barBitmap;
    return s;
}

// The key is the page's layer and not a sub-page group, so both small tables stay in view
// whichever sub-page is in front. At 144 px for 8 steps, a step is 18 px wide, as in the large
// tables.
KxControlSpec stutterTable(int tag, KxSpecRect r)
{
    KxControlSpec s{.tag = tag, .kind = K::TableView, .run = R::Tables, .rect = r,
                    .key = KxPageFrameLayout::kStutterLayer};
    s.colours = {kStutterBack, kStutterBars, kGrey, kStutterStep, kBlack};
    return s;
}

// Entry count and pictures come from the page and are shared by its two lists; tag, key, binding
// and start entry are what differ between A and B.
KxControlSpec list(const KxPageFrameLayout::Page& p, int tag, int key, KxBinding b, int start)
{
    KxControlSpec s{.tag = tag, .kind = K::ListMenu, .run = R::OptionMenus, .rect = kListRect,
                    .bitmap = p.listBitmap, .hoverBitmap = p.listHoverBitmap, .key = key, .binding = b,
                    .fontSize = 15, .menuFlags = 2, .menuEntries = p.entries, .text = "entry"};
    s.initialEntry = start;
    return s;
}

KxControlSpec smoothKnob(int tag, int key, KxBinding b)
{
    KxControlSpec s{.tag = tag, .kind = K::Knob, .run = R::Knobs, .rect = kSmoothRect, .bitmap = kSmoothBitmap,
                    .key = key, .binding = b, .frames = 128, .frameHeight = 15, .sensitivity = 1.0f,
                    .resetValue = 0.0f, .learnable = true};
    // The knob itself is not drawn: the display on the same spot shows its value, while the knob
    // stays there for the mouse and for MIDI learn.
    s.drawn = false;
    return s;
}

// left is 137 or 138 depending on the page; the other edges match the knob's rectangle. The mouse
// is disabled here so that the display does not take the clicks meant for the knob.
KxControlSpec smoothDisplay(int tag, int left, int key, KxBinding b)
{
    return {.tag = tag, .kind = K::Display, .run = R::Displays, .rect = {left, 381, 176, 396},
            .bitmap = kDisplayBitmap, .key = key, .binding = b, .mouseEnabled = false, .converter = convertMS,
            .fontSize = 9, .colour = kWhite, .textAlign = 1, .textInset = 1};
}

// Record and the sub-page switch pass mode 1, the rnd and snapshot step buttons mode 0. The step
// buttons also pass no binding, and TopLayer as parent, because they overlap the snapshot menu.
KxControlSpec button(int tag, KxSpecRect r, int bitmap, int key, KxBinding b, int mode, bool learnable,
                     KxControlParent parent = KxControlParent::Frame)
{
    return {.tag = tag, .kind = K::Button, .run = R::Buttons, .rect = r, .bitmap = bitmap, .key = key, .binding = b,
            .parent = parent, .learnable = learnable, .buttonMode = mode, .initialState = 0.0f};
}

// Tags are distinct within each list sorted with this, so the result is fully determined although
// std::sort is not stable.
bool byTag(const KxControlSpec& a, const KxControlSpec& b) { return a.tag < b.tag; }

std::array<KxControlSpec, 212> buildRows()
{
    std::vector<KxControlSpec> images, knobs, displays, buttons, menus, switches, tables;
    for (const KxPageFrameLayout::Page& p : KxPageFrameLayout::pages) {
        const KxLaneBindings& b = KxLaneBindings::of(p.lane);
        // Reverb, layer 13, gets groups 42 and 43; Loop, layer 1, gets 18 and 19; X-Loop, layer
        // 14, wraps round to 16 and 17. No two pages share a group.
        const int a = p.groupA(), bb = p.groupB();
        images.push_back({.tag = p.imageTag, .kind = K::Image, .run = R::Images, .rect = {4, 405, 533, p.imageBottom},
                          .bitmap = p.imageBitmap, .hoverBitmap = p.imageBitmap, .key = p.layer,
                          .mouseEnabled = false});
        knobs.push_back(smoothKnob(p.smoothA, a, b.smoothA));
        knobs.push_back(smoothKnob(p.smoothB, bb, b.smoothB));
        displays.push_back(smoothDisplay(p.displayA, p.displayLeft, a, b.smoothMsA));
        displays.push_back(smoothDisplay(p.displayB, p.displayLeft, bb, b.smoothMsB));
        // The page's buttons in tag order; which rnd button is A's follows the table, not
        // the tag (on the Loop and Filter pages the lower tag is B's).
        std::vector<KxControlSpec> block = {
            button(p.rndA, kRndRect, kRndBitmap, a, b.rndA, 0, true),
            button(p.rndB, kRndRect, kRndBitmap, bb, b.rndB, 0, true),
            button(p.record, kRecordRect, kRecordBitmap, p.layer, b.record, 1, false),
            button(p.previous, kPreviousRect, p.previousBitmap, p.layer, nullptr, 0, false,
                   KxControlParent::TopLayer),
            button(p.next, kNextRect, p.nextBitmap, p.layer, nullptr, 0, false, KxControlParent::TopLayer),
        };
        // On the Loop page this turns 382, 380, 381, 383, 384 into 380 (rnd B), 381 (record), 382
        // (rnd A), 383, 384.
        std::sort(block.begin(), block.end(), byTag);
        buttons.insert(buttons.end(), block.begin(), block.end());
        menus.push_back(list(p, p.listA, a, b.listA, p.startA));
        menus.push_back(list(p, p.listB, bb, b.listB, p.startB));
        KxControlSpec s = button(p.switchTag, kSwitchRect, kSwitchBitmap, p.layer, b.subPage, 1, false);
        // button sets the Buttons run and state 0; both are replaced, so the switch is built after
        // the menus and starts at 1 on the Scratch and X-Loop pages.
        s.run = R::Switches;
        s.initialState = static_cast<float>(p.switchStart);
        switches.push_back(s);
        tables.push_back(table(p.tableA, a, p.barBitmap));
        tables.push_back(table(p.tableB, bb, p.barBitmap));
    }
    // Appended last, but the sort below moves 533 and 534 to their place between Tonal's 532 and
    // Stutter's 535.
    tables.push_back(stutterTable(KxPageFrameLayout::kStutterLevelTag, {237, 437, 381, 469}));
    tables.push_back(stutterTable(KxPageFrameLayout::kStutterPanTag, {237, 481, 381, 513}));
    // Knobs are left in page order on purpose of the sequence: their tags do not rise from page to
    // page (Reverb has 99 and 100, Phaser 93 and 94), so sorting would reorder them. Displays and
    // buttons are in tag order already.
    for (std::vector<KxControlSpec>* run : {&images, &menus, &switches, &tables})
        std::sort(run->begin(), run->end(), byTag);

    // The size must match what the loop above yields: 14 images, 28 knobs, 28 displays, 70
    // buttons, 28 menus, 14 switches and 30 tables make 212. Surplus rows would be dropped from
    // the end, and missing ones would leave default rows there.
    std::array<KxControlSpec, 212> out{};
    auto at = out.begin();
    for (const std::vector<KxControlSpec>* run : {&images, &knobs, &displays, &buttons, &menus, &switches, &tables})
        for (const KxControlSpec& row : *run)
            if (at != out.end())
                *at++ = row;
    return out;
}
} // namespace

// The Scratch, Reverse and Stretch tables draw the bar pictures named after one another,
// as their lanes do. -1: the List starts at the plug-in object's entry at its first update.
const std::array<KxPageFrameLayout::Page, KxLaneTable::kLaneCount> KxPageFrameLayout::pages = {{
    // lane, layer, image tag, bitmap, bottom, switch, start, tables, bar, lists, entries, starts, bitmaps,
    // smooth knobs, displays, display x, rnd A, rnd B, record, previous, next, bitmaps
    {L::Reverb, 13, 482, 1025, 514, 463, 0, 521, 522, 1010, 434, 435, 6, 5, -1, 1107, 1104, 99, 100, 154, 155, 137,
     337, 339, 338, 340, 341, 1140, 1139},
    {L::Phaser, 10, 483, 1023, 514, 464, 0, 523, 524, 1009, 436, 437, 6, -1, -1, 1103, 1102, 93, 94, 168, 169, 138,
     343, 345, 344, 346, 347, 1134, 1133},
    {L::Chorus, 11, 484, 1018, 514, 465, 0, 525, 526, 1004, 438, 439, 6, -1, -1, 1093, 1092, 95, 96, 180, 181, 137,
     349, 351, 350, 352, 353, 1122, 1121},
    {L::Delay, 12, 485, 1020, 514, 466, 0, 527, 528, 1006, 440, 441, 6, -1, -1, 1097, 1096, 97, 98, 193, 194, 137,
     355, 357, 356, 358, 359, 1125, 1124},
    {L::Crush, 8, 486, 1019, 514, 467, 0, 529, 530, 1005, 442, 443, 5, -1, -1, 1095, 1094, 89, 90, 204, 205, 137,
     361, 363, 362, 364, 365, 1137, 1136},
    {L::Tonal, 6, 487, 1031, 514, 468, 0, 531, 532, 1016, 444, 445, 7, -1, -1, 1117, 1116, 85, 86, 217, 218, 138,
     367, 369, 368, 370, 371, 1155, 1154},
    {L::Stutter, 7, 488, 1029, 518, 469, 0, 535, 536, 1015, 446, 447, 5, -1, -1, 1115, 1114, 87, 88, 228, 229, 137,
     374, 376, 375, 377, 378, 1152, 1151},
    {L::Loop, 1, 490, 1022, 511, 471, 0, 537, 538, 1008, 448, 449, 6, -1, -1, 1101, 1100, 75, 76, 241, 242, 137,
     382, 380, 381, 383, 384, 1131, 1130},
    {L::Reverse, 4, 491, 1026, 514, 472, 0, 539, 540, 1012, 450, 451, 5, 4, -1, 1106, 1105, 81, 82, 252, 253, 138,
     386, 388, 387, 389, 390, 1143, 1142},
    {L::Stretch, 2, 492, 1030, 514, 473, 0, 541, 542, 1011, 452, 453, 5, -1, -1, 1112, 1113, 77, 78, 263, 264, 137,
     392, 394, 393, 396, 397, 1149, 1148},
    {L::Vinyl, 5, 493, 1028, 514, 475, 0, 543, 544, 1013, 454, 455, 5, -1, -1, 1111, 1110, 83, 84, 275, 276, 138,
     399, 401, 400, 402, 403, 1157, 1164},
    {L::Scratch, 3, 495, 1027, 514, 476, 1, 545, 546, 1014, 456, 457, 7, 2, -1, 1108, 1109, 79, 80, 288, 289, 137,
     405, 407, 406, 408, 409, 1146, 1145},
    {L::Filter, 9, 496, 1021, 514, 478, 0, 547, 548, 1007, 458, 459, 7, -1, -1, 1099, 1098, 91, 92, 301, 302, 137,
     414, 412, 413, 415, 416, 1128, 1127},
    {L::XLoop, 14, 499, 1024, 514, 481, 1, 549, 550, 1017, 460, 461, 7, 5, 1, 1118, 1119, 73, 74, 327, 328, 138,
     425, 427, 426, 428, 429, 1160, 1159},
}};

// Defined after pages, which buildRows reads: dynamic initialisation within one source file
// follows the order of definition.
const std::array<KxControlSpec, 212> KxPageFrameLayout::rows = buildRows();
