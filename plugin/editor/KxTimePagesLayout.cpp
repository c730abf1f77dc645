/*
 * Holds the knobs, value displays, lists and page buttons of eight effect pages as tables. A knob
 * and the display that prints it are tied by two things that must agree: the x position and, where
 * the display reads soundValue, the number in the angle brackets. Moving or renumbering one
 * therefore means changing the other. The visible key of a row is its page's layer, as in
 * KxPageFrameLayout, apart from three rows on the Vinyl page.
 */
#include "KxTimePagesLayout.h"

#include "KxEffectPageRows.h"
#include "KxValueConverters.h"

using namespace kxpage;
using L = KxLane;
using C = KxUniClient;

namespace
{
constexpr int kStopImage = 1161;       // "stopmodeimage.BMP"
constexpr int kStutterPanInit = 1163;  // "stutterpaninit.BMP"
constexpr KxSpecRect kSizeList{25, 495, 64, 510};
// Same 39 x 15 px size as kSizeList, one pixel further left; used by the Vinyl and Stutter pages.
constexpr KxSpecRect kSpeedList{24, 495, 63, 510};
// The decay displays print milliseconds; the plug-in sets 0 for an endless decay.
constexpr float kEndlessBelow = 0.01f;
} // namespace

// Sound values 2 to 6. Knob 2 has no text display, as list 325 at the same x shows its size. By
// the formula in KxLaneControls, the release reset of 0.1 comes to 0.001 x 1000 + 5 = 6 ms.
const std::array<KxControlSpec, 14> KxTimePagesLayout::xloop = {{
    mainKnob<2>(25, 14, 0.0f),
    mainKnob<6>(445, 14, 1.0f),
    mainKnob<3>(85, 14, 0.0f),
    mainKnob<4>(205, 14),
    releaseKnob<L::XLoop>(143, 14, 0.1f),
    attackKnob<L::XLoop>(144, 14, 0.1f),
    mainKnob<5>(325, 14),
    text(319, 85, 14, soundValue<3>, convertTo100Percent),
    text(320, 205, 14, soundValue<4>, convert_100to100Percent),
    text(321, 445, 14, soundValue<6>, convertTo100Percent),
    releaseText<L::XLoop>(322, 14, convertMS),
    attackText<L::XLoop>(323, 14, convertMS),
    text(324, 325, 14, soundValue<5>, convert_100to100Percent),
    rawList(325, kSizeList, kSyncDelay, 16, 14, member<&C::xloopSizeDisplay>),
}};

// Sound values 7 to 11. Display 237 reads the decay in milliseconds from the plug-in object
// instead of soundValue<10>; an endless decay, stored as 0, falls below kEndlessBelow and shows as
// "oo". The release reset of 0.1 gives 1 + 10 = 11 ms here, because this lane's offset is larger.
const std::array<KxControlSpec, 14> KxTimePagesLayout::loop = {{
    mainKnob<9>(205, 1, 1.0f),
    mainKnob<7>(25, 1),
    mainKnob<8>(85, 1),
    mainKnob<11>(445, 1, 1.0f),
    mainKnob<10>(325, 1, 1.0f),
    releaseKnob<L::Loop>(131, 1, 0.1f),
    attackKnob<L::Loop>(132, 1, 0.1f),
    rawList(233, kSizeList, kSyncDelay, 16, 1, member<&C::loopSizeDisplay>),
    text(234, 205, 1, soundValue<9>, convertTo100Percent),
    text(235, 85, 1, soundValue<8>, convertTo100Percent),
    text(236, 445, 1, soundValue<11>, convertTo100Percent),
    number(237, 325, 1, member<&C::loopDecayMs>, 4, "ms", "oo", kEndlessBelow),
    releaseText<L::Loop>(238, 1, convertMS),
    attackText<L::Loop>(239, 1, convertMS),
}};

// Sound values 12 to 17. The converter belongs to the parameter: 13, 15 and 16 use
// convert_100to100Percent, 14 and 17 convertTo100Percent. A release reset of 0 leaves just the
// lane's offset, 5 ms.
const std::array<KxControlSpec, 16> KxTimePagesLayout::scratch = {{
    mainKnob<13>(85, 3),
    mainKnob<17>(445, 3, 1.0f),
    mainKnob<12>(25, 3),
    mainKnob<16>(265, 3),
    mainKnob<15>(205, 3),
    mainKnob<14>(145, 3),
    releaseKnob<L::Scratch>(139, 3, 0.0f),
    attackKnob<L::Scratch>(140, 3, 0.0f),
    text(279, 85, 3, soundValue<13>, convert_100to100Percent),
    text(280, 445, 3, soundValue<17>, convertTo100Percent),
    rawList(281, kSizeList, kSyncDelay, 16, 3, member<&C::scratchSizeDisplay>),
    text(282, 205, 3, soundValue<15>, convert_100to100Percent),
    text(283, 265, 3, soundValue<16>, convert_100to100Percent),
    text(284, 145, 3, soundValue<14>, convertTo100Percent),
    releaseText<L::Scratch>(285, 3, convertMS),
    attackText<L::Scratch>(286, 3, convertMS),
}};

// Sound values 18 to 21. Knob 20 and display 250 treat the decay as the Loop page does, with
// milliseconds from the plug-in object and "oo" for 0.
const std::array<KxControlSpec, 12> KxTimePagesLayout::reverse = {{
    mainKnob<18>(25, 4, 0.7f),
    mainKnob<21>(445, 4, 1.0f),
    mainKnob<19>(145, 4),
    releaseKnob<L::Reverse>(133, 4, 0.0f),
    attackKnob<L::Reverse>(134, 4, 0.0f),
    mainKnob<20>(265, 4, 1.0f),
    rawList(245, kSizeList, kSyncDelay, 16, 4, member<&C::reverseSizeDisplay>),
    text(246, 145, 4, soundValue<19>, convertTo100Percent),
    text(247, 445, 4, soundValue<21>, convertTo100Percent),
    releaseText<L::Reverse>(248, 4, convertMS),
    attackText<L::Reverse>(249, 4, convertMS),
    number(250, 265, 4, member<&C::reverseDecayMs>, 3, "ms", "oo", kEndlessBelow),
}};

// Sound values 22 to 25. This page has no list, so knob 22 gets a text display, 256, which can
// differ from the knob's own value while the snap of button 395 is on.
const std::array<KxControlSpec, 13> KxTimePagesLayout::stretch = {{
    mainKnob<22>(25, 2),
    mainKnob<25>(445, 2, 1.0f),
    mainKnob<23>(145, 2),
    mainKnob<24>(265, 2),
    releaseKnob<L::Stretch>(135, 2, 0.0f),
    attackKnob<L::Stretch>(136, 2, 0.0f),
    // The speed the effect runs at: snapped to eighths while StretchSnap is on.
    text(256, 25, 2, member<&C::stretchSpeedApplied>, convertTo100Percent),
    text(257, 145, 2, soundValue<23>, convertTo100Percent),
    text(258, 265, 2, soundValue<24>, convertTo100Percent),
    text(259, 445, 2, soundValue<25>, convertTo100Percent),
    releaseText<L::Stretch>(260, 2, convertMS),
    attackText<L::Stretch>(261, 2, convertMS),
    pageButton(395, {80, 461, 121, 478}, kOffOn, 2, switchState<&C::stretchSnap>, 1),
}};

// Sound values 26 to 29. Image 494, knob 27 and display 269 carry kVinylExtrasKey instead of 5, so
// they show and hide together, separately from the rest of the page; a control added to that group
// needs the same key. Switch 474 names the Switches run explicitly, the run the sub-page switches
// are built in.
const std::array<KxControlSpec, 14> KxTimePagesLayout::vinyl = {{
    {.tag = 494, .kind = KxControlKind::Image, .run = KxBuildRun::Images, .rect = {128, 432, 198, 512},
     .bitmap = kStopImage, .key = kVinylExtrasKey, .frames = 1, .frameHeight = 80, .mouseEnabled = false},
    mainKnob<26>(25, 5, 0.555f),
    mainKnob<29>(445, 5, 1.0f),
    mainKnob<27>(145, kVinylExtrasKey),
    releaseKnob<L::Vinyl>(137, 5, 0.0f),
    attackKnob<L::Vinyl>(138, 5, 0.0f),
    mainKnob<28>(265, 5),
    roundedList(268, kSpeedList, kSyncList10, 10, 5, member<&C::vinylSpeedScaled>),
    text(269, 145, kVinylExtrasKey, soundValue<27>, convertTo100Percent),
    text(270, 445, 5, soundValue<29>, convertTo100Percent),
    releaseText<L::Vinyl>(271, 5, convertMS),
    attackText<L::Vinyl>(272, 5, convertMS),
    text(274, 265, 5, soundValue<28>, convertTo100Percent),
    pageButton(474, {333, 468, 374, 485}, kOffOn, 5, switchIndex<474>, 1, KxBuildRun::Switches),
}};

// Sound values 30 to 35. Displays 208, 209 and 216 read members of the plug-in object for knobs
// 31, 30 and 34, so they print a derived value and not the knob's own.
const std::array<KxControlSpec, 16> KxTimePagesLayout::tonal = {{
    mainKnob<30>(25, 6, 0.544f),
    mainKnob<31>(85, 6, 0.9f),
    mainKnob<32>(145, 6),
    mainKnob<35>(445, 6),
    mainKnob<33>(205, 6, 0.0f),
    releaseKnob<L::Tonal>(127, 6, 0.0f),
    attackKnob<L::Tonal>(128, 6, 0.0f),
    mainKnob<34>(325, 6, 1.0f),
    text(208, 85, 6, member<&C::tonalFeedback>, convertTo100Percent),
    text(209, 25, 6, member<&C::tonalTuneMapped>, converttonotes0_1),
    text(210, 145, 6, soundValue<32>, convertTo100Percent),
    text(211, 205, 6, soundValue<33>, convertTo100Percent),
    text(212, 445, 6, soundValue<35>, convertTo100Percent),
    releaseText<L::Tonal>(213, 6, convertMS),
    attackText<L::Tonal>(214, 6, convertMS),
    text(216, 325, 6, member<&C::tonalLevelDb>, convertDB),
}};

// Tag 37 is the page's attack knob, 130 the lane's Attack knob.
const std::array<KxControlSpec, 13> KxTimePagesLayout::stutter = {{
    // The reset is the parameter's start value: length entry 5.
    mainKnob<36>(25, 7, 0.666667f),
    mainKnob<39>(445, 7, 1.0f),
    mainKnob<38>(145, 7),
    releaseKnob<L::Stutter>(129, 7, 0.0f),
    attackKnob<L::Stutter>(130, 7, 0.0f),
    mainKnob<37>(85, 7, 0.0f),
    rawList(221, kSpeedList, kStutterList, 8, 7, member<&C::stutterTempoEntry>),
    text(222, 145, 7, member<&C::stutterDecayNorm>, convertTo100Percent),
    text(223, 445, 7, soundValue<39>, convertTo100Percent),
    releaseText<L::Stutter>(224, 7, convertMS),
    attackText<L::Stutter>(225, 7, convertMS),
    text(226, 85, 7, member<&C::stutterAttackNorm>, convertTo100Percent),
    pageButton(373, {201, 494, 231, 511}, kStutterPanInit, 7, switchState<&C::initStutter>, 0),
}};

// Same order as the first eight rows of KxLaneControls, which are indexed by KxLane. The layer is
// no index here: Stretch has key 2 but stands at position 4. Spans allow for the different
// lengths, 12 to 16 rows, and refer to the arrays above without copying them.
const std::array<std::span<const KxControlSpec>, 8> KxTimePagesLayout::pages = {{
    xloop, loop, scratch, reverse, stretch, vinyl, tonal, stutter,
}};
