/*
 * Holds the constant row tables for the header band and the about screen. Small helpers fill in
 * the fields that controls of one kind share, and the rows add position, picture and tag. Bindings
 * are functions that take the plug-in object and return the address of one of its floats, so the
 * tables hold no pointer into a particular object and can be built before one exists.
 */
#include "KxHeaderLayout.h"

#include "KxUniClient.h"
#include "KxValueConverters.h"

namespace
{
using K = KxControlKind;
using R = KxBuildRun;

// The returned address points into the plug-in object itself, so it must not be used after that
// object is gone.
float* masterlevel(KxUniClient& c) { return &c.masterlevel; }
// Bound twice in the header: knob 116 and text display 314 share this float, so the text shows the
// value the fader holds.
float* swing(KxUniClient& c) { return &c.swingValue; }
float* globalWet(KxUniClient& c) { return &c.globalWet; }
// Used directly as a frame number by a strip of 6 pictures, so 0 to 5 are the indexes that have
// one.
float* stepRateIndex(KxUniClient& c) { return &c.tempoIndex; }
float* patternPicture(KxUniClient& c) { return &c.patternDisplay; }
float* currentPattern(KxUniClient& c) { return &c.currentPattern; }
float* peakLeft(KxUniClient& c) { return &c.meterLeft; }
float* peakRight(KxUniClient& c) { return &c.meterRight; }
float* rstMidi(KxUniClient& c) { return &c.rstMidi.stateF; }
float* bypass(KxUniClient& c) { return &c.bypassAll.stateF; }
float* powerlaw(KxUniClient& c) { return &c.powerlaw.stateF; }
float* retrigger(KxUniClient& c) { return &c.retrigger.stateF; }
float* initAll(KxUniClient& c) { return &c.initAllButton.stateF; }
float* copyAll(KxUniClient& c) { return &c.copyAllButton.stateF; }
float* pasteAll(KxUniClient& c) { return &c.pasteAllButton.stateF; }
float* chaos(KxUniClient& c) { return &c.chaos.stateF; }
// The 480 here is also the tag of the button bound to this function; change both together. The
// lookup result is dereferenced at once, so a switch block for that tag has to exist.
float* patternOctave(KxUniClient& c) { return &c.switchBlockFor(480)->indexValue; }

// A header knob: 128 frames of 74 px, or the Swing fader.
KxControlSpec knob(int tag, KxSpecRect r, int bitmap, KxBinding b, int frames, int frameHeight, float sensitivity,
                   float reset)
{
    // The frame height goes with the rectangle: the round knobs are 74 px high, as in 521 - 447,
    // and use 74 px frames.
    return {.tag = tag, .kind = K::Knob, .run = R::Knobs, .rect = r, .bitmap = bitmap, .key = 0, .binding = b,
            .frames = frames, .frameHeight = frameHeight, .sensitivity = sensitivity, .resetValue = reset,
            .learnable = true};
}

// A picture display of a strip, frame = trunc(bound float).
KxControlSpec strip(int tag, KxSpecRect r, int bitmap, int key, KxBinding b, int frames, int frameHeight)
{
    // Mouse input is off because these are pictures only; areas 501 and 0 lie over strips 306 and
    // 317 and take the clicks there.
    return {.tag = tag, .kind = K::Display, .run = R::Displays, .rect = r, .bitmap = bitmap, .key = key,
            .binding = b, .frames = frames, .frameHeight = frameHeight, .rawStrip = true, .mouseEnabled = false};
}

KxControlSpec meter(int tag, KxSpecRect r, KxBinding b)
{
    // Both channels come through here, so they share one picture and one segment scale and differ
    // only in tag, rectangle and bound float.
    return {.tag = tag, .kind = K::LevelMeter, .run = R::Displays, .rect = r, .bitmap = 1075, .key = 0,
            .binding = b, .segments = 35, .unitySegments = 31};
}

KxControlSpec button(int tag, KxSpecRect r, int bitmap, int key, KxBinding b, int mode, float initial,
                     bool learnable = false, KxControlParent parent = KxControlParent::Frame)
{
    // Mode 0 is momentary and 1 toggles. In the header, toggling buttons start at 1 and momentary
    // ones at 0.
    return {.tag = tag, .kind = K::Button, .run = R::Buttons, .rect = r, .bitmap = bitmap, .key = key,
            .binding = b, .parent = parent, .learnable = learnable, .buttonMode = mode, .initialState = initial};
}

KxControlSpec area(int tag, KxSpecRect r, int key)
{
    // No binding is set, so a change here is known by its tag alone.
    return {.tag = tag, .kind = K::MouseArea, .run = R::MouseAreas, .rect = r, .key = key, .wheelEnabled = false};
}
} // namespace

// The size is written out: an extra row beyond 24 does not compile, while a larger size without a
// row leaves a default-constructed spec at the end.
const std::array<KxControlSpec, 24> KxHeaderLayout::header = {{
    {.tag = 497, .kind = K::Image, .run = R::Images, .rect = {469, 51, 664, 71}, .bitmap = 1074, .key = 45,
     .mouseEnabled = false},
    knob(1, {660, 447, 734, 521}, 1051, masterlevel, 128, 74, 0.5f, 0.5f),
    [] {
        // The fader is 62 px wide and 18 px high, so it is dragged sideways. The helper has no
        // parameter for that, hence the change on a copy inside the lambda.
        KxControlSpec s = knob(116, {120, 53, 182, 71}, 1053, swing, 48, 19, 1.0f, 0.0f);
        s.horizontalDrag = true;
        return s;
    }(),
    [] {
        // Resets to 1.0, unlike the master knob beside it, which resets to 0.5.
        KxControlSpec s = knob(101, {558, 447, 632, 521}, 1051, globalWet, 128, 74, 0.5f, 1.0f);
        s.mouseMargin = 2;
        return s;
    }(),
    strip(306, {27, 74, 183, 91}, 1169, 0, stepRateIndex, 6, 17),
    {.tag = 314, .kind = K::Display, .run = R::Displays, .rect = {185, 54, 224, 69}, .bitmap = 1049, .key = 0,
     .binding = swing, .converter = convertTo100Percent, .fontSize = 9, .colour = 3, .textAlign = 1,
     .textInset = 1},
    strip(317, {472, 54, 577, 69}, 1073, 45, patternPicture, 13, 15),
    strip(318, {580, 54, 619, 69}, 1091, 45, currentPattern, 12, 15),
    meter(333, {752, 414, 754, 515}, peakLeft),
    meter(334, {755, 414, 757, 515}, peakRight),
    {.tag = 335, .kind = K::Display, .run = R::Displays, .rect = {721, 505, 747, 520}, .bitmap = 1079, .key = 0,
     .frames = 128, .frameHeight = 30, .normalisedStrip = true},
    button(417, {309, 53, 350, 70}, 1082, 0, rstMidi, 1, 1.0f),
    button(418, {250, 19, 300, 38}, 1035, 0, bypass, 1, 1.0f, true),
    button(419, {194, 19, 244, 38}, 1001, 0, nullptr, 0, 0.0f),
    button(422, {171, 19, 188, 38}, 1086, 0, nullptr, 0, 0.0f),
    button(423, {13, 19, 30, 38}, 1087, 0, nullptr, 0, 0.0f),
    button(430, {720, 53, 761, 70}, 1058, 0, initAll, 0, 0.0f),
    button(431, {622, 54, 640, 69}, 1048, 45, copyAll, 0, 0.0f),
    button(432, {643, 54, 661, 69}, 1084, 45, pasteAll, 0, 0.0f),
    button(433, {675, 53, 716, 70}, 1047, 0, chaos, 0, 0.0f, true),
    {.tag = 470, .kind = K::OptionMenu, .run = R::OptionMenus, .rect = {280, 16, 320, 36}, .fontSize = 16,
     .menuFlags = 2, .menuEntries = 14, .hidden = true, .text = "entry"},
    [] {
        // The helper puts each button into the Buttons run; this one is moved to Switches and
        // otherwise stays an ordinary toggling button.
        KxControlSpec s = button(480, {423, 53, 464, 70}, 1082, 0, patternOctave, 1, 1.0f);
        s.run = R::Switches;
        return s;
    }(),
    area(501, {28, 74, 183, 90}, 0),
    area(0, {471, 53, 575, 69}, 45),
}};

// Each row names the About parent, because the helper's default is the frame and these rectangles
// are relative to the screen. Button 420 starts at x 182, which with the screen's left edge of 184
// is 366 in the window.
const std::array<KxControlSpec, 6> KxHeaderLayout::about = {{
    button(420, {182, 105, 243, 121}, 1080, 0, powerlaw, 1, 0.0f, false, KxControlParent::About),
    button(421, {182, 141, 243, 157}, 1083, 0, retrigger, 1, 1.0f, false, KxControlParent::About),
    {.tag = 503, .kind = K::LocalLink, .run = R::Links, .rect = {182, 69, 243, 85}, .bitmap = 1076,
     .hoverBitmap = 1076, .key = 0, .parent = KxControlParent::About, .folderOnly = true},
    {.tag = 504, .kind = K::WebLink, .run = R::Links, .rect = {253, 69, 314, 85}, .hoverBitmap = 1076, .key = 0,
     .parent = KxControlParent::About},
    {.tag = 505, .kind = K::WebLink, .run = R::Links, .rect = {252, 69, 313, 85}, .bitmap = 1003,
     .hoverBitmap = 1003, .key = 0, .parent = KxControlParent::About},
    {.tag = 566, .kind = K::Label, .run = R::Label, .rect = {199, 32, 239, 52}, .key = 0,
     .parent = KxControlParent::About, .mouseEnabled = false, .fontSize = 11, .colour = 1, .text = kVersionText},
}};
