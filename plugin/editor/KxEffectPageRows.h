// The pieces every effect page is made of, as KxControlSpec rows: the main knobs of the
// knob row (with their touch flag), the Attack and Release knobs, the value displays under
// them (text with a converter or a number format, or one frame of a picture list), and the
// floats of the plug-in object they are bound to. KxTimePagesLayout and KxColourPagesLayout
// write their tables with these, so the shared geometry and looks live in one place.
#pragma once

#include "KxControlSpec.h"
#include "KxLaneTable.h"
#include "KxUniClient.h"

#include <cstddef>

namespace kxpage
{

// Pictures of the pages (ids of the editor's bitmap table).
inline constexpr int kDuo = 1050;          // "duo.bmp", 128 frames of 40 px
inline constexpr int kDuoSmall = 1052;     // "duosmall.bmp", 128 frames of 28 px
inline constexpr int kDisplayBg = 1049;    // "displaybg.BMP"
inline constexpr int kSyncList = 1165;     // "synclist.BMP", 27 frames
inline constexpr int kSyncList10 = 1166;   // "synclist10noP.BMP", 10 frames
inline constexpr int kSyncDelay = 1167;    // "synclist_delay.BMP", 16 frames
inline constexpr int kStutterList = 1162;  // "stutterlist8.BMP", 8 frames
inline constexpr int kOffOn = 1082;        // "offon.BMP"
inline constexpr int kListFrameHeight = 15;

inline constexpr int kKnobTop = 453;
inline constexpr int kDisplayTop = 495;
inline constexpr int kDisplayBottom = 510;
inline constexpr KxSpecRect kReleaseKnob{497, 458, 525, 486};
inline constexpr KxSpecRect kAttackKnob{403, 458, 431, 486};
inline constexpr KxSpecRect kReleaseDisplay{490, 495, 529, 510};
inline constexpr KxSpecRect kAttackDisplay{398, 495, 437, 510};

// The floats a page control is bound to.
template <int Id>
float* soundValue(KxUniClient& c)
{
    return &c.sound[static_cast<std::size_t>(Id)].value;
}
template <int Id>
float* soundTouch(KxUniClient& c)
{
    return &c.sound[static_cast<std::size_t>(Id)].touch;
}
template <KxLane L>
float* releaseValue(KxUniClient& c)
{
    return &c.lanes[static_cast<std::size_t>(L)].releaseValue;
}
template <KxLane L>
float* attackValue(KxUniClient& c)
{
    return &c.lanes[static_cast<std::size_t>(L)].attackValue;
}
// The times the Attack and Release displays show: v^3 x 1000 ms, without the lane's offset.
template <KxLane L>
float* releaseShown(KxUniClient& c)
{
    return &c.lanes[static_cast<std::size_t>(L)].releaseCubicMs;
}
template <KxLane L>
float* attackShown(KxUniClient& c)
{
    return &c.lanes[static_cast<std::size_t>(L)].attackCubicMs;
}
// A float the plug-in object keeps for a display or a page control.
template <float KxUniClient::*Member>
float* member(KxUniClient& c)
{
    return &(c.*Member);
}
template <KxSwitchState KxUniClient::*Member>
float* switchState(KxUniClient& c)
{
    return &(c.*Member).stateF;
}
template <int Id>
float* switchIndex(KxUniClient& c)
{
    return &c.switchBlockFor(Id)->indexValue;
}

// A knob of the knob row at slot x, bound to sound parameter Id and its touch flag.
template <int Id>
KxControlSpec mainKnob(int x, int key, float reset = 0.5f, int margin = 0)
{
    return {.tag = Id, .kind = KxControlKind::Knob, .run = KxBuildRun::Knobs,
            .rect = {x, kKnobTop, x + 40, kKnobTop + 40}, .bitmap = kDuo, .key = key, .binding = soundValue<Id>,
            .frames = 128, .frameHeight = 40, .sensitivity = 0.5f, .resetValue = reset, .mouseMargin = margin,
            .learnable = true, .touchBinding = soundTouch<Id>};
}

// The same knob without a touch flag.
template <int Id>
KxControlSpec untouchedKnob(int x, int key, float reset)
{
    KxControlSpec k = mainKnob<Id>(x, key, reset);
    k.touchBinding = nullptr;
    return k;
}

// The lane's Release (tag releaseTag) and Attack knobs.
template <KxLane L>
KxControlSpec releaseKnob(int tag, int key, float reset = 0.5f)
{
    return {.tag = tag, .kind = KxControlKind::Knob, .run = KxBuildRun::Knobs, .rect = kReleaseKnob,
            .bitmap = kDuoSmall, .key = key, .binding = releaseValue<L>, .frames = 128, .frameHeight = 28,
            .sensitivity = 0.5f, .resetValue = reset, .learnable = true};
}
template <KxLane L>
KxControlSpec attackKnob(int tag, int key, float reset = 0.5f)
{
    KxControlSpec k = releaseKnob<L>(tag, key, reset);
    k.rect = kAttackKnob;
    k.binding = attackValue<L>;
    return k;
}

// A text display: white, size 9, centred, inset 1 px from the left and the top, on its
// background picture; it takes no mouse input.
inline KxControlSpec textAt(int tag, KxSpecRect r, int key, KxBinding b, KxConverter converter)
{
    return {.tag = tag, .kind = KxControlKind::Display, .run = KxBuildRun::Displays, .rect = r,
            .bitmap = kDisplayBg, .key = key, .binding = b, .frames = 1, .frameHeight = kListFrameHeight,
            .mouseEnabled = false, .converter = converter, .fontSize = 9, .colour = 1, .textAlign = 1,
            .textInset = 1};
}
// Under the knob of slot x.
inline KxControlSpec text(int tag, int x, int key, KxBinding b, KxConverter converter)
{
    return textAt(tag, {x - 1, kDisplayTop, x + 38, kDisplayBottom}, key, b, converter);
}
// A number without converter: "%<width>.0f" and the unit; below lowBelow only lowText.
inline KxControlSpec number(int tag, int x, int key, KxBinding b, int width, const char* unit,
                            const char* lowText = nullptr, float lowBelow = 0.0f)
{
    KxControlSpec d = text(tag, x, key, b, nullptr);
    d.numberWidth = width;
    d.numberPrecision = 0;
    d.unitText = unit;
    d.lowText = lowText;
    d.lowBelow = lowBelow;
    return d;
}
template <KxLane L>
KxControlSpec releaseText(int tag, int key, KxConverter converter)
{
    return textAt(tag, kReleaseDisplay, key, releaseShown<L>, converter);
}
template <KxLane L>
KxControlSpec attackText(int tag, int key, KxConverter converter)
{
    return textAt(tag, kAttackDisplay, key, attackShown<L>, converter);
}

// A picture list: raw (frame trunc(f)) or rounded over frames (frame trunc((frames-1) f + 0.5)).
inline KxControlSpec rawList(int tag, KxSpecRect r, int bitmap, int frames, int key, KxBinding b)
{
    return {.tag = tag, .kind = KxControlKind::Display, .run = KxBuildRun::Displays, .rect = r, .bitmap = bitmap,
            .key = key, .binding = b, .frames = frames, .frameHeight = kListFrameHeight, .rawStrip = true,
            .mouseEnabled = false};
}
inline KxControlSpec roundedList(int tag, KxSpecRect r, int bitmap, int frames, int key, KxBinding b)
{
    KxControlSpec d = rawList(tag, r, bitmap, frames, key, b);
    d.rawStrip = false;
    d.normalisedStrip = true;
    d.roundedStrip = true;
    return d;
}

// A page button: no text, off at first; mode 0 momentary, 1 toggling between its states.
inline KxControlSpec pageButton(int tag, KxSpecRect r, int bitmap, int key, KxBinding b, int mode,
                                KxBuildRun run = KxBuildRun::Buttons)
{
    return {.tag = tag, .kind = KxControlKind::Button, .run = run, .rect = r, .bitmap = bitmap, .key = key,
            .binding = b, .frames = 2, .frameHeight = r.bottom - r.top, .buttonMode = mode};
}

} // namespace kxpage
