#include "KxLaneBlockLayout.h"

#include "KxLaneBindings.h"
#include "KxUniClient.h"

#include <algorithm>
#include <vector>

namespace
{
using K = KxControlKind;
using R = KxBuildRun;
using L = KxLane;

// Palette entries.
constexpr int kWhite = 1, kBlack = 4, kViolet = 10, kGreen = 11, kGrey = 12;

constexpr int kZoneLoopBarBitmap = 1178; // "zoneloopbar.BMP"
constexpr int kArrowBitmap = 1085;       // "pfeil.bmp"
constexpr int kMarkerBitmap = 1170;      // "tracklist.BMP": 14 frames of 252 px
constexpr int kCursorBitmap = 1088;      // "readpos.BMP"

float* laneArrowOffset(KxUniClient& c) { return &c.selectedLaneRowY; }
float* selectedPage(KxUniClient& c) { return &c.pageSelector.pageValue; }
float* playCursor(KxUniClient& c) { return &c.playCursorOffset; }
float* playCursorAlpha(KxUniClient& c) { return &c.playCursorAlpha; }

KxControlSpec zoneRow(int tag, int top, int bitmap, bool loopBar)
{
    KxControlSpec s{.tag = tag, .kind = K::ZoneView, .run = R::Zones,
                    .rect = {KxLaneBlockLayout::kStepsLeft, top,
                             KxLaneBlockLayout::kStepsLeft + KxLaneBlockLayout::kSteps * KxLaneBlockLayout::kStepWidth,
                             top + KxLaneBlockLayout::kRowHeight},
                    .bitmap = bitmap, .key = 0};
    s.steps = KxLaneBlockLayout::kSteps;
    if (loopBar) {
        s.zoneAlpha = 57;
        s.zoneEdits = false;
        s.zoneFrames = true;
        s.colours = {kGrey, kWhite, kGrey};
    } else {
        s.zoneAlpha = 180;
        s.zoneEdits = true;
        s.zoneFrames = false;
        s.colours = {kBlack, kViolet, kGreen};
    }
    return s;
}

std::array<KxControlSpec, 47> buildRows()
{
    std::vector<KxControlSpec> rows;
    // The arrow sits among the page images; the play cursor is built with them but lies
    // above every other control.
    rows.push_back({.tag = KxLaneBlockLayout::kArrowTag, .kind = K::Image, .run = R::Images, .rect = {9, 94, 25, 114},
                    .bitmap = kArrowBitmap, .hoverBitmap = kArrowBitmap, .key = 0, .mouseEnabled = false,
                    .offsetY = laneArrowOffset});
    rows.push_back({.tag = KxLaneBlockLayout::kCursorTag, .kind = K::Image, .run = R::Images,
                    .rect = {185, 74, 202, 396}, .bitmap = kCursorBitmap, .hoverBitmap = kCursorBitmap, .key = 0,
                    .parent = KxControlParent::TopLayer, .mouseEnabled = false, .offsetX = playCursor,
                    .alpha = playCursorAlpha});
    rows.push_back({.tag = KxLaneBlockLayout::kMarkerTag, .kind = K::Display, .run = R::Displays,
                    .rect = {9, 92, 25, 344}, .bitmap = kMarkerBitmap, .key = 0, .binding = selectedPage,
                    .frames = 14, .frameHeight = 252, .rawStrip = true, .mouseEnabled = false});

    // Each lane's clear button and bypass switch open its page's block of buttons; the
    // blocks are built in the order of their clear tags (Reverb first, X-Loop last).
    std::array<int, KxLaneTable::kLaneCount> byClearTag{};
    for (std::size_t k = 0; k < byClearTag.size(); ++k)
        byClearTag[k] = static_cast<int>(k);
    std::sort(byClearTag.begin(), byClearTag.end(), [](int a, int b) {
        return KxLaneBlockLayout::lanes[static_cast<std::size_t>(a)].clearTag <
               KxLaneBlockLayout::lanes[static_cast<std::size_t>(b)].clearTag;
    });
    for (const int k : byClearTag) {
        const KxLaneBlockLayout::Lane& lane = KxLaneBlockLayout::lanes[static_cast<std::size_t>(k)];
        const KxLaneBindings& b = KxLaneBindings::of(lane.lane);
        const int top = KxLaneBlockLayout::laneTop(k);
        rows.push_back({.tag = lane.clearTag, .kind = K::Button, .run = R::Buttons,
                        .rect = {147, top, 164, top + KxLaneBlockLayout::kRowHeight}, .bitmap = lane.clearBitmap,
                        .key = 0, .binding = b.clear, .buttonMode = 0, .initialState = 0.0f});
        rows.push_back({.tag = lane.bypassTag, .kind = K::Button, .run = R::Buttons,
                        .rect = {165, top, 182, top + KxLaneBlockLayout::kRowHeight}, .bitmap = lane.bypassBitmap,
                        .key = 0, .binding = b.bypass, .learnable = true, .buttonMode = 1, .initialState = 1.0f});
    }

    rows.push_back({.tag = KxLaneBlockLayout::kLanePickTag, .kind = K::MouseArea, .run = R::MouseAreas,
                    .rect = {9, 91, 146, 342}, .key = 0, .wheelEnabled = false});

    // Zone rows in tag order.
    std::vector<KxControlSpec> zones;
    zones.push_back(zoneRow(KxLaneBlockLayout::kLoopBarTag, KxLaneBlockLayout::kLoopBarTop, kZoneLoopBarBitmap, true));
    for (std::size_t k = 0; k < KxLaneBlockLayout::lanes.size(); ++k) {
        const KxLaneBlockLayout::Lane& lane = KxLaneBlockLayout::lanes[k];
        zones.push_back(zoneRow(lane.zoneTag, KxLaneBlockLayout::laneTop(static_cast<int>(k)), lane.zoneBitmap, false));
    }
    std::sort(zones.begin(), zones.end(), [](const KxControlSpec& a, const KxControlSpec& b) { return a.tag < b.tag; });
    rows.insert(rows.end(), zones.begin(), zones.end());

    std::array<KxControlSpec, 47> out{};
    std::copy_n(rows.begin(), std::min(rows.size(), out.size()), out.begin());
    return out;
}
} // namespace

// The Scratch, Reverse and Stretch lanes draw the pictures named after one another: the
// Scratch lane the "stretch" files, the Reverse lane the "scratch" files and the Stretch
// lane the "reverse" files.
const std::array<KxLaneBlockLayout::Lane, KxLaneTable::kLaneCount> KxLaneBlockLayout::lanes = {{
    {L::XLoop, 520, 1180, 424, 1071, 102, 1046},   // zoneRESTART, initxloop, bypassxloop
    {L::Loop, 513, 1177, 379, 1063, 103, 1039},    // zoneloop, INITLOOP, BYPASSLOOP
    {L::Scratch, 517, 1186, 404, 1069, 104, 1044}, // zonestretch, INITSTRETCH, BYPASSSTRETCH
    {L::Reverse, 514, 1184, 385, 1067, 105, 1043}, // zonescratch, INITSCRATCH, BYPASSSCRATCH
    {L::Stretch, 515, 1182, 391, 1066, 106, 1042}, // zonereverse, INITREVERSE, BYPASSREVERSE
    {L::Vinyl, 516, 1185, 398, 1068, 107, 1033},   // zonestop, INITSTOP, BYPASS STOP
    {L::Tonal, 511, 1188, 366, 1070, 108, 1045},   // zonetonal, INITTONAL, BYPASSTONAL
    {L::Stutter, 512, 1187, 372, 1057, 109, 1034}, // zonestutter, INIT STUTTER, BYPASS STUTTER
    {L::Crush, 510, 1175, 360, 1060, 110, 1036},   // zonecrush, INITCRUSH, BYPASSCRUSHH
    {L::Filter, 518, 1183, 410, 1062, 111, 1038},  // zonerfilter, INITFILTER, BYPASSFILTER
    {L::Phaser, 507, 1179, 342, 1064, 112, 1040},  // zonephaser, INITPHASER, BYPASSPHASER
    {L::Chorus, 508, 1174, 348, 1059, 113, 1032},  // zonechorus, INITCHORUS, BYPASS CHORUS
    {L::Delay, 509, 1176, 354, 1061, 114, 1037},   // zonedelay, INITDELAY, BYPASSDELAY
    {L::Reverb, 506, 1181, 336, 1065, 115, 1041},  // zonereverb, INITREVERB, BYPASSREVERB
}};

const std::array<KxControlSpec, 47> KxLaneBlockLayout::rows = buildRows();
