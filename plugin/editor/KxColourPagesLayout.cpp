/*
 * Describes as data the controls of six effect pages, whose page keys run from 8 (crush) to 13
 * (reverb). Small helpers fill in each spec with its tag, place, key and the float of the plug-in
 * object it follows. A readout that is given an x shares it with the knob it belongs to, so the
 * two must move together. Only the filter type menu needs code of its own: finishFilterTypeMenu
 * completes that control once it exists.
 */
#include "KxColourPagesLayout.h"

#include "KxBitmapFactory.h"
#include "KxEffectPageRows.h"
#include "KxOptionMenu.h"
#include "KxValueConverters.h"

using namespace kxpage;
using L = KxLane;
using C = KxUniClient;

namespace
{
constexpr int kEnvModePicture = 1054;   // "FILTERENVMODE.BMP"
constexpr int kFilterTypes = 1055;      // "filtertypes.BMP"
constexpr int kFilterTypesUse = 1056;   // "filtertypes_use.bmp"
constexpr int kVowelList = 1172;        // "VOWELDP.BMP", 9 frames
constexpr int kVowelMode = 1173;        // "VOWELMODE.BMP"
// Left, top, right, bottom: both are 39 by 15 pixels, the delay's one pixel further right.
constexpr KxSpecRect kRateList{24, 495, 63, 510};
constexpr KxSpecRect kDelayList{25, 495, 64, 510};

// A function, not an address: the spec tables exist once, while every plug-in object has its own
// float, found when the client is known.
float* filterTypeIndex(KxUniClient& c) { return &c.filterTypeSelector.indexValue; }

KxControlSpec filterTypeMenu()
{
    // frames, menuEntries and the entries added in finishFilterTypeMenu describe the same four
    // filter types and have to change together.
    return {.tag = KxColourPagesLayout::kFilterTypeTag, .kind = KxControlKind::OptionMenu,
            .run = KxBuildRun::Switches, .rect = {322, 446, 379, 461}, .bitmap = kFilterTypes,
            .hoverBitmap = kFilterTypesUse, .key = 9, .binding = filterTypeIndex, .frames = 4,
            .frameHeight = kListFrameHeight, .fontSize = kListFrameHeight, .menuFlags = 2, .menuEntries = 4,
            .finish = KxColourPagesLayout::finishFilterTypeMenu};
}
} // namespace

void KxColourPagesLayout::finishFilterTypeMenu(KxControl& control, KxUniClient& client)
{
    auto* menu = dynamic_cast<KxOptionMenu*>(&control);
    if (menu == nullptr)
        return;
    // Closed, the menu shows its entry's cell of the picture; open, one cell per row, the
    // row under the pointer from the second picture, no texts.
    menu->boundValue = filterTypeIndex(client);
    menu->fontSize = kListFrameHeight;
    menu->setBackground(KxBitmapFactory::getBmp(kFilterTypes));
    menu->rowBitmap = KxBitmapFactory::getBmp(kFilterTypesUse);
    menu->currentRowBitmap = nullptr;
    // With no padding and no row gap, the picture cells of the open list join edge to edge.
    menu->paddingTop = menu->paddingBottom = menu->paddingLeft = menu->paddingRight = 0;
    menu->offsetX = 0;
    // One more than the closed menu's height, 461 - 446 = 15.
    menu->offsetY = 16;
    menu->rowGap = 0;
    menu->scrollBarWidth = 11;
    constexpr CColor kBlack{0, 0, 0, 255};
    menu->drawListFrame = true;
    menu->frameColor = CColor{174, 174, 174, 255};
    menu->listBackColor = menu->hoverBarColor = menu->hoverTextColor = menu->fontColor = kBlack;
    menu->scrollBackColor = menu->scrollThumbColor = kBlack;
    // Emptied first, so that a second run on the same menu does not leave eight entries.
    menu->removeAllEntry();
    // Since the rows show picture cells, the number and order of the entries matter here, not
    // their wording.
    const char* const kEntries[] = {"0", "entry", "entry", "entry"};
    for (int i = 0; i < 4; ++i)
        menu->addEntry(kEntries[i], i);
    // Set after the entries exist and taken from the bound float, so the menu shows the filter
    // type in use.
    menu->setValue(kxPollBound(menu->boundValue));
}

// Rate and distort show derived floats instead of the knob position: 198 the rate in hertz, 199
// the quantised distort, which is also the float that the modulation entry of parameter 42
// publishes.
const std::array<KxControlSpec, 12> KxColourPagesLayout::crush = {{
    mainKnob<40>(25, 8, 0.0f),
    mainKnob<41>(145, 8, 1.0f),
    mainKnob<43>(445, 8, 1.0f),
    mainKnob<42>(265, 8, 0.0f),
    releaseKnob<L::Crush>(125, 8, 0.0f),
    attackKnob<L::Crush>(126, 8, 0.0f),
    text(197, 25, 8, soundValue<40>, convertTo100Percent),
    text(198, 145, 8, member<&C::crushRateHz>, convertHZ),
    text(199, 265, 8, member<&C::crushDistortQuantised>, convertTo100Percent),
    text(200, 445, 8, soundValue<43>, convertTo100Percent),
    releaseText<L::Crush>(201, 8, convertMS),
    attackText<L::Crush>(202, 8, convertMS),
}};

// Tag 47 is the filter envelope's attack knob, 142 the lane's Attack knob. The knobs take
// the mouse in a margin around their pictures.
const std::array<KxControlSpec, 20> KxColourPagesLayout::filter = {{
    mainKnob<45>(85, 9, 0.5f, 5),
    mainKnob<44>(25, 9, 0.5f, 15),
    mainKnob<49>(445, 9, 1.0f, 7),
    mainKnob<47>(205, 9, 0.0f, 3),
    mainKnob<48>(265, 9, 0.5f, 3),
    mainKnob<46>(145, 9, 0.5f, 15),
    releaseKnob<L::Filter>(141, 9, 0.0f),
    attackKnob<L::Filter>(142, 9, 0.0f),
    // The effective cut-off as a vowel; the converter stays attached though no text is drawn.
    [] {
        // This list and text 305 both show the cut-off below knob 44, at the left of the page.
        // Each has a key of its own instead of page key 9, so the mask can show either one.
        KxControlSpec d = roundedList(292, kRateList, kVowelList, 9, kVowelKey, member<&C::filterCutoff>);
        d.converter = convertHZ;
        return d;
    }(),
    text(293, 85, 9, soundValue<45>, convertTo100Percent),
    text(294, 145, 9, member<&C::filterPeakDisplay>, convert_100to100Percent),
    text(295, 205, 9, member<&C::filterAttackMs>, convertMS),
    text(296, 445, 9, soundValue<49>, convertTo100Percent),
    text(297, 265, 9, member<&C::filterDecayMs>, convertMS),
    releaseText<L::Filter>(298, 9, convertMS),
    attackText<L::Filter>(299, 9, convertMS),
    // The effective cut-off in hertz, which the editor's idle computes.
    text(305, 25, kCutoffHzKey, member<&C::filterCutoffHz>, convertHZ),
    pageButton(411, {322, 495, 379, 510}, kEnvModePicture, 9, switchState<&C::envMode>, 1),
    filterTypeMenu(),
    [] {
        // Same column as the filter type menu above it and the envelope mode button below it (x
        // 322 to 379), and in the same build run as the menu.
        KxControlSpec b = pageButton(479, {322, 465, 379, 480}, kVowelMode, 9, switchIndex<479>, 1,
                                     KxBuildRun::Switches);
        // Set on the finished spec, replacing whatever count pageButton gave it.
        b.stateCount = 2;
        return b;
    }(),
}};

// The rate has a picture list in place of a text, bound to the raw value of parameter 50. The
// stages are a count, so 162 uses number on phaserStagesDisplay where its neighbours convert to
// percent.
const std::array<KxControlSpec, 16> KxColourPagesLayout::phaser = {{
    mainKnob<50>(25, 10, 0.385f),
    mainKnob<52>(145, 10),
    mainKnob<53>(205, 10),
    mainKnob<51>(85, 10, 1.0f),
    mainKnob<55>(445, 10, 1.0f),
    mainKnob<54>(265, 10),
    releaseKnob<L::Phaser>(119, 10, 0.0f),
    attackKnob<L::Phaser>(120, 10, 0.0f),
    roundedList(159, kRateList, kSyncList, 27, 10, soundValue<50>),
    text(160, 205, 10, soundValue<53>, convertTo100Percent),
    text(161, 145, 10, soundValue<52>, convertTo100Percent),
    number(162, 85, 10, member<&C::phaserStagesDisplay>, 3, " "),
    text(163, 445, 10, soundValue<55>, convertTo100Percent),
    text(164, 265, 10, soundValue<54>, convertTo100Percent),
    releaseText<L::Phaser>(165, 10, convertMS),
    attackText<L::Phaser>(166, 10, convertMS),
}};

// Two rows fewer than the phaser page, which has one more main knob with its readout.
const std::array<KxControlSpec, 14> KxColourPagesLayout::chorus = {{
    mainKnob<56>(25, 11, 0.593f),
    mainKnob<57>(85, 11),
    mainKnob<60>(445, 11),
    mainKnob<59>(205, 11),
    mainKnob<58>(145, 11, 0.2f),
    releaseKnob<L::Chorus>(121, 11, 0.0f),
    attackKnob<L::Chorus>(122, 11, 0.0f),
    text(172, 145, 11, soundValue<58>, convertTo100Percent),
    text(173, 205, 11, soundValue<59>, convertTo100Percent),
    text(174, 85, 11, soundValue<57>, convertTo100Percent),
    text(175, 445, 11, soundValue<60>, convertTo100Percent),
    // The rate the chorus is given, 0.6 of the knob: frames 0 to 16 of the 27.
    roundedList(176, {25, 495, 63, 510}, kSyncList, 27, 11, member<&C::chorusRateScaled>),
    releaseText<L::Chorus>(177, 11, convertMS),
    attackText<L::Chorus>(178, 11, convertMS),
}};

// The time list follows delayTimeDisplay, while the modulation entry of parameter 61 publishes
// delayTimeMapped; a change to the time mapping has to keep both in mind.
const std::array<KxControlSpec, 16> KxColourPagesLayout::delay = {{
    mainKnob<61>(25, 12, 0.593f),
    mainKnob<62>(85, 12),
    mainKnob<63>(145, 12),
    mainKnob<66>(445, 12),
    mainKnob<64>(205, 12),
    releaseKnob<L::Delay>(123, 12, 1.0f),
    attackKnob<L::Delay>(124, 12, 0.0f),
    mainKnob<65>(325, 12, 1.0f),
    rawList(184, kDelayList, kSyncDelay, 16, 12, member<&C::delayTimeDisplay>),
    text(185, 85, 12, soundValue<62>, convertTo100Percent),
    text(186, 145, 12, soundValue<63>, convertTo100Percent),
    text(187, 205, 12, soundValue<64>, convertTo100Percent),
    text(188, 445, 12, soundValue<66>, convertTo100Percent),
    releaseText<L::Delay>(189, 12, convertMS),
    attackText<L::Delay>(190, 12, convertMS),
    text(192, 325, 12, soundValue<65>, convertTo100Percent),
}};

// The dry level (71) is no modulation target: its knob has no touch flag.
const std::array<KxControlSpec, 16> KxColourPagesLayout::reverb = {{
    mainKnob<67>(25, 13),
    mainKnob<69>(145, 13),
    mainKnob<68>(85, 13),
    mainKnob<72>(445, 13, 0.3f),
    mainKnob<70>(205, 13, 0.2f),
    releaseKnob<L::Reverb>(117, 13),
    attackKnob<L::Reverb>(118, 13, 0.0f),
    untouchedKnob<71>(325, 13, 0.3f),
    text(146, 25, 13, soundValue<67>, convertTo100Percent),
    text(147, 85, 13, soundValue<68>, convertTo100Percent),
    text(148, 145, 13, soundValue<69>, convertTo100Percent),
    text(149, 205, 13, soundValue<70>, convertTo100Percent),
    text(150, 445, 13, soundValue<72>, convertTo100Percent),
    releaseText<L::Reverb>(151, 13, convertMS),
    attackText<L::Reverb>(152, 13, convertMS),
    text(156, 325, 13, soundValue<71>, convertTo100Percent),
}};

// Spans, because the pages differ in length (12, 20, 16, 14, 16 and 16 rows). They only refer to
// the arrays above and copy nothing. The order follows the page keys, so the page with key k is at
// k - 8: the delay, key 12, is at 4.
const std::array<std::span<const KxControlSpec>, 6> KxColourPagesLayout::pages = {{
    crush, filter, phaser, chorus, delay, reverb,
}};
