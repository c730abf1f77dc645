/*
 * Checks how a display turns its value into text, picks a frame of its picture strip and answers
 * the mouse and the wheel, and how a label draws its lines. The tests set public fields, then ask
 * for the text or send events and idles through the frame, and look at the listener's records, the
 * drawn rectangles or the pixels of the back buffer. The kit value follows a bound float at an
 * idle, so tests idle before reading it. Where pixels are examined a full redraw is often forced
 * first, so the result does not depend on the display having asked for one.
 */
#include "KxCondition.h"
#include "KxControlTestKit.h"
#include "KxDisplay.h"
#include "KxGoldenImage.h"
#include "KxLabel.h"
#include "KxPictureFont.h"

#include "CFontDesc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

using kxtest::RecordingListener;

// The clock is the first member, so it is in place before the frame is built. The display is added
// to the frame and the rig keeps a plain pointer that it never deletes.
struct DisplayRig {
    kxmac::ManualClock clock;
    std::unique_ptr<KxFrame> frame = kxtest::frameOf(200, 100);
    RecordingListener listener;
    KxDisplay* display;
    explicit DisplayRig(CRect r = CRect(10, 10, 110, 40)) {
        display = new KxDisplay(r, &listener, 42, frame.get());
        frame->addView(display);
    }
};

// The digits are the minimum width of the number including its point, and the suffix is not
// counted: 0.25 in width 6 gets two blanks before the sign is appended. A longer number is not
// cut, so 0.500 keeps five characters in width 3. 12.25 is an exact tie and rounds to the even
// digit, 12.2.
TEST(KxDisplay, BuiltInNumberFormatPadsToItsDigitsAndAppendsTheSuffix) {
    struct Case {
        int digits, decimals;
        float value;
        const char* suffix;
        const char* expected;
    } cases[] = {
        {4, 0, 1.0f, "", "   1"},   {3, 0, 5.0f, "ms", "  5ms"}, {3, 3, 0.5f, "", "0.500"},
        {6, 2, 0.25f, " %", "  0.25 %"}, {0, 1, 12.25f, "", "12.2"},
    };
    for (const auto& c : cases) {
        DisplayRig rig;
        rig.display->digits = c.digits;
        rig.display->decimals = c.decimals;
        rig.display->suffix = c.suffix;
        rig.display->setMax(100.0f);
        rig.display->setValue(c.value);
        EXPECT_EQ(rig.display->valueText(), c.expected);
    }
}

// Writes at most kValueTextSize bytes including the closing zero, so a long number is cut and not
// written past that size. 0.5 becomes <5>.
void convertTimesTen(float v, char* out) { std::snprintf(out, KxDisplay::kValueTextSize, "<%g>", double(v * 10.0f)); }
// The user pointer comes back unchanged from setstrconvertwithuser and is read here as a C string.
void convertWithUser(float v, char* out, void* user) {
    std::snprintf(out, KxDisplay::kValueTextSize, "%s%g", static_cast<const char*>(user), double(v));
}

TEST(KxDisplay, APrefixGoesDirectlyBeforeACallbacksTextAndWithABlankBeforeTheNumber) {
    DisplayRig rig;
    KxDisplay& d = *rig.display;
    d.setValue(0.5f);
    d.prefix = "Rate";
    d.setstrconvert(convertTimesTen);
    EXPECT_EQ(d.valueText(), "Rate<5>");
    // Taking the callback away brings the number format back. 0.5 gets no padding here, so the
    // single blank in the next text belongs to the prefix.
    d.setstrconvert(nullptr);
    d.decimals = 1;
    EXPECT_EQ(d.valueText(), "Rate 0.5");
    d.prefix = "100%d %s";
    EXPECT_EQ(d.valueText(), "100%d %s 0.5") << "a prefix is text, never a format";
    d.prefix.clear();
    // The cast is needed because the user pointer is not const; the callback only reads through
    // it.
    d.setstrconvertwithuser(convertWithUser, const_cast<char*>("u:"));
    EXPECT_EQ(d.valueText(), "u:0.5");
}

// A format string is checked before it meets printf, where a wrong conversion is undefined
// behaviour: %s would take the number for an address, a second %f has no argument, %n writes to
// memory and %d expects another type. Plain text has no conversion and would hide the value. A
// doubled percent sign is not counted as a conversion.
TEST(KxDisplay, AnOwnFormatIsUsedOnlyWhenItPrintsOneFloat) {
    DisplayRig rig;
    KxDisplay& d = *rig.display;
    d.setValue(0.25f);
    d.format = "%.1f dB";
    EXPECT_EQ(d.valueText(), "0.2 dB");
    d.format = "100%% %5.2f";
    EXPECT_EQ(d.valueText(), "100%  0.25");
    for (const char* bad : {"%s", "%f %f", "%n", "%d", "text"}) {
        d.format = bad;
        EXPECT_EQ(d.valueText(), "0.250") << bad << " falls back to the built-in format";
    }
}

TEST(KxDisplay, LowTextReplacesValuesBelowTheThresholdOnly) {
    DisplayRig rig;
    KxDisplay& d = *rig.display;
    d.digits = 5;
    d.decimals = 2;
    d.lowText = "oo";
    d.setValue(0.0f);
    EXPECT_EQ(d.valueText(), " 0.00") << "the default threshold never triggers";
    // The comparison is strict, so 0.01 itself is still printed while the next smaller float, made
    // with nextafter, is already low. NaN fails every comparison and counts as low because it is
    // not at least the threshold.
    d.lowThreshold = 0.01f;
    struct Case {
        float v;
        const char* expected;
    } cases[] = {{0.0f, "oo"}, {0.005f, "oo"}, {std::nextafter(0.01f, 0.0f), "oo"}, {0.01f, " 0.01"},
                 {0.5f, " 0.50"}, {std::numeric_limits<float>::quiet_NaN(), "oo"}};
    for (const auto& c : cases) {
        d.setValue(c.v);
        EXPECT_EQ(d.valueText(), c.expected) << c.v;
    }
}

// The fraction is cut toward zero, so 2.9 gives 2 and -2.9 gives -2. 1e30 does not fit an int, and
// converting it directly would be undefined, so it is held at the largest int. Low text comes
// first and takes no suffix, which is why negative infinity prints nothing at all.
TEST(KxDisplay, IntegerValuePrintsTheTruncatedValueWithSuffixWhateverTheValueHolds) {
    DisplayRig rig;
    KxDisplay& d = *rig.display;
    d.integerValue = true;
    d.suffix = " st";
    struct Case {
        float v;
        const char* expected;
    } cases[] = {{2.9f, "2 st"}, {-2.9f, "-2 st"},
                 {1e30f, "2147483647 st"}, {-1e5f, "-100000 st"},
                 // below the default low threshold (NaN is never at least it): the empty low text
                 {-std::numeric_limits<float>::infinity(), ""}};
    for (const auto& c : cases) {
        d.setValue(c.v);
        EXPECT_EQ(d.valueText(), c.expected);
    }
}

// An asterisk anywhere in the text counts as present, not just one at the end. The display becomes
// dirty even when the text stays as it was; only the empty text leaves it untouched.
TEST(KxDisplay, AsteriskIsAddedOnceAndNeverToAnEmptyText) {
    DisplayRig rig;
    KxDisplay& d = *rig.display;
    struct Case {
        const char* text;
        const char* expected;
        bool dirty;
    } cases[] = {{"Preset", "Preset*", true}, {"Preset*", "Preset*", true}, {"Pre*set", "Pre*set", true},
                 {"", "", false}};
    for (const auto& c : cases) {
        d.text = c.text;
        // Cleared after the text is set, so a dirty flag seen later can only come from the call
        // under test.
        d.setDirty(false);
        d.addAsterixToStringIfNotThere();
        EXPECT_EQ(d.text, c.expected);
        EXPECT_EQ(d.isDirty(), c.dirty) << c.text;
    }
    // Null is accepted and empties the text; building a std::string straight from a null pointer
    // would be undefined.
    d.setstr(nullptr);
    EXPECT_EQ(d.text, "");
    d.setstr("x");
    EXPECT_EQ(d.text, "x");
}

// A display over a 5-frame strip of 100 x 30 frames, bound to a float.
struct StripRig : DisplayRig {
    std::unique_ptr<CBitmap, void (*)(CBitmap*)> strip = kxtest::stripBitmap(5, 100, 30);
    float bound = 0.0f;
    StripRig() {
        display->frameStrip = strip.get();
        display->frameHeight = 30;
        display->frameCount = 5;
        display->valuePtr = &bound;
        // Without the value text the sampled pixel shows the strip's colour and nothing drawn over
        // it.
        display->showValue = false;
        // Gets the first draw out of the way and drops its record, so redrawnAt sees later draws
        // only.
        frame->idle();
        frame->clearRecords();
    }
    // Sets the float, runs one idle; true when the display was drawn again.
    bool redrawnAt(float v) {
        bound = v;
        // Cleared before the idle, or rectangles of an earlier draw would be taken for a new one.
        frame->clearRecords();
        frame->idle();
        return !frame->drawnRects().empty();
    }
    // The point lies inside the display at (10, 10, 110, 40), and its colour tells which of the
    // five frames was drawn.
    int shownFrame() { return kxtest::stripFrameOf(kxtest::shownAt(*frame, CPoint(50, 20)), 5); }
};

TEST(KxDisplay, RedrawsOnlyWhenTheStripFrameChanges) {
    StripRig rig;
    EXPECT_EQ(rig.shownFrame(), 0);
    EXPECT_FALSE(rig.redrawnAt(0.1f)) << "4 x 0.1 is still frame 0";
    EXPECT_FLOAT_EQ(rig.display->getValue(), 0.1f) << "the kit value follows anyway";
    EXPECT_TRUE(rig.redrawnAt(0.25f));
    EXPECT_EQ(rig.shownFrame(), 1);
    EXPECT_FALSE(rig.redrawnAt(0.49f));
    EXPECT_TRUE(rig.redrawnAt(1.0f));
    EXPECT_EQ(rig.shownFrame(), 4);
}

// Rounding adds one half before the fraction is cut, so frame 1 begins at 0.125 instead of 0.25,
// and frame 2 at 0.375.
TEST(KxDisplay, RoundFrameRedrawsAtTheRoundedBoundary) {
    StripRig rig;
    rig.display->roundFrame = true;
    EXPECT_FALSE(rig.redrawnAt(0.12f)) << "4 x 0.12 + 0.5 = 0.98";
    EXPECT_TRUE(rig.redrawnAt(0.13f)) << "4 x 0.13 + 0.5 = 1.02";
    EXPECT_EQ(rig.shownFrame(), 1);
    EXPECT_FALSE(rig.redrawnAt(0.37f));
    EXPECT_TRUE(rig.redrawnAt(0.38f));
    EXPECT_EQ(rig.shownFrame(), 2);
}

// In raw mode the float is the frame index itself, so 2.0 means frame 2 and 7.0 is held to 4;
// otherwise it is a share of the range. NaN ends at frame 0 in both modes. The index has to be
// held in range, or the offset would point outside the strip.
TEST(KxDisplay, BoundFloatsOutsideTheRangeDrawAnEndFrameOfTheStrip) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float v;
        bool raw;
        int frame;
    } cases[] = {{nan, false, 0}, {inf, false, 4}, {-inf, false, 0}, {1e30f, false, 4}, {-1e30f, false, 0},
                 {7.0f, true, 4}, {-3.0f, true, 0}, {nan, true, 0},  {1e30f, true, 4},  {2.0f, true, 2}};
    for (const auto& c : cases) {
        StripRig rig;
        rig.display->rawValue = c.raw;
        rig.bound = c.v;
        rig.frame->idle();
        // Frame 0 is also the starting frame, so an idle alone might draw nothing for those cases.
        // The qualified name calls the base class's redrawAll even if the frame's class has one of
        // its own.
        rig.frame->CFrame::redrawAll();
        EXPECT_EQ(rig.shownFrame(), c.frame) << c.v << (c.raw ? " raw" : "");
        // The offset is in pixels: frame 4 of 30 pixels each starts at 120.
        EXPECT_EQ(rig.display->lastFrameOffset, c.frame * 30);
    }
}

// One pixel is worth 0.01, up or right being positive. Shift makes that twenty times finer, so 100
// pixels give 0.05, and the drag scale multiplies it: 20 x 0.01 x 0.5 = 0.1.
TEST(KxDisplay, DragsChangeTheKitValueAndTellTheListener) {
    struct Case {
        long buttons;
        bool horizontal;
        CPoint to;
        float scale;
        float expected;
    } cases[] = {
        {kLButton, false, CPoint(20, -80), 1.0f, 1.0f},              // 100 px up
        {kLButton | kShift, false, CPoint(20, -80), 1.0f, 0.05f},    // with Shift
        {kLButton, false, CPoint(20, 70), 1.0f, 0.0f},               // down: clamped at 0
        {kLButton, false, CPoint(20, 0), 0.5f, 0.1f},                // 20 px at drag scale 0.5
        {kLButton, true, CPoint(60, 20), 1.0f, 0.4f},                // 40 px right
        {kRButton, false, CPoint(20, -80), 1.0f, 1.0f},              // the right button drags too
    };
    for (const auto& c : cases) {
        DisplayRig rig;
        rig.display->horizontalDrag = c.horizontal;
        rig.display->dragScale = c.scale;
        ASSERT_EQ(rig.frame->injectMouseDown(CPoint(20, 20), c.buttons), kMouseEventHandled);
        rig.frame->injectMouseMoved(c.to, c.buttons);
        EXPECT_NEAR(rig.display->getValue(), c.expected, 1e-6) << c.to.x << "," << c.to.y;
        // One move gives one report, even for the downward drag whose value stays at 0.
        ASSERT_EQ(rig.listener.values.size(), 1u);
        EXPECT_EQ(rig.listener.count("begin"), 0) << "a display sends no edit notifications";
        rig.frame->injectMouseUp(c.to, 0);
        EXPECT_FALSE(rig.display->dragging);
    }
}

// While a drag runs, idle does not copy the bound float in. Ten pixels up take 0.2 to 0.3, and an
// idle in between would otherwise throw the change away. After the release the float rules again,
// so a listener has to write the new value to it if the drag is to last.
TEST(KxDisplay, ADragKeepsTheBoundFloatFromOverwritingTheDraggedValue) {
    DisplayRig rig;
    float bound = 0.2f;
    rig.display->valuePtr = &bound;
    rig.frame->idle();
    EXPECT_FLOAT_EQ(rig.display->getValue(), 0.2f);
    rig.frame->injectMouseDown(CPoint(20, 20), kLButton);
    rig.frame->injectMouseMoved(CPoint(20, 10), kLButton);
    rig.frame->idle();
    EXPECT_FLOAT_EQ(rig.display->getValue(), 0.3f);
    rig.frame->injectMouseUp(CPoint(20, 10), 0);
    rig.frame->idle();
    EXPECT_FLOAT_EQ(rig.display->getValue(), 0.2f) << "the listener never wrote the float";
}

// One notch is worth 0.0175, neither scaled by the drag scale of 3 nor made finer by Shift. Two
// notches back would give -0.0175, which is held at 0, and that turn is reported too.
TEST(KxDisplay, WheelAddsItsStepRegardlessOfModifiersAndShowValue) {
    DisplayRig rig;
    rig.display->showValue = false;
    rig.display->dragScale = 3.0f;
    EXPECT_TRUE(rig.frame->injectWheel(CPoint(20, 20), 1.0f, kShift));
    EXPECT_FLOAT_EQ(rig.display->getValue(), 0.0175f);
    rig.frame->injectWheel(CPoint(20, 20), -2.0f);
    EXPECT_FLOAT_EQ(rig.display->getValue(), 0.0f);
    EXPECT_EQ(rig.listener.values.size(), 2u);
    rig.display->setMouseEnabled(false);
    CPoint p(20, 20);
    EXPECT_FALSE(rig.display->onWheel(p, 1.0f, 0));
}

TEST(KxDisplay, IntegerValueTruncatesOnReleaseWithoutTellingTheListener) {
    DisplayRig rig;
    rig.display->integerValue = true;
    // The range is widened because a drag is held to it: the 2.7 reached below would stop at 1.
    rig.display->setMax(10.0f);
    rig.frame->injectMouseDown(CPoint(20, 30), kLButton);
    rig.frame->injectMouseMoved(CPoint(20, 3), kLButton); // 27 px up: 0.27
    rig.frame->injectMouseMoved(CPoint(20, -240), kLButton); // 243 px more: 2.7 in all
    // The fraction is kept during the drag. Cutting it at every move would turn the first 0.27
    // into 0 and make slow drags stand still.
    EXPECT_NEAR(rig.display->getValue(), 2.7f, 1e-5);
    // Counted just before the release, so a report sent by the cut from 2.7 to 2.0 would be
    // noticed.
    const size_t reports = rig.listener.values.size();
    rig.frame->injectMouseUp(CPoint(20, -240), 0);
    EXPECT_FLOAT_EQ(rig.display->getValue(), 2.0f);
    EXPECT_EQ(rig.listener.values.size(), reports);
}

// The menu gets the click point, the display's rectangle and the display's tag as its id. The
// result tells the frame to expect no move or release, so no drag is begun underneath the menu.
TEST(KxDisplay, ARightClickShowsTheMenuModalWithTheTag) {
    DisplayRig rig;
    auto* menu = new kxtest::MenuRecorder(rig.frame.get());
    rig.display->addMenu(menu);
    EXPECT_EQ(rig.frame->injectMouseDown(CPoint(30, 25), kRButton), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_EQ(menu->shown, 1);
    EXPECT_EQ(menu->mode, kModalCloseOutside);
    EXPECT_EQ(menu->shownId, 42);
    EXPECT_EQ(menu->point, CPoint(30, 25));
    EXPECT_EQ(menu->shownArea, CRect(10, 10, 110, 40));
    EXPECT_FALSE(menu->placeLeft);
    EXPECT_FALSE(rig.display->dragging);
    // Without a menu a right press starts a drag.
    rig.display->addMenu(nullptr);
    EXPECT_EQ(rig.frame->injectMouseDown(CPoint(30, 25), kRButton), kMouseEventHandled);
    EXPECT_TRUE(rig.display->dragging);
}

// A display with the glyph-strip font: each character is drawn as its cell's colour.
struct PictureRig : DisplayRig {
    std::unique_ptr<CBitmap, void (*)(CBitmap*)> glyphs = kxtest::glyphStrip();
    KxPictureFont font;
    // The display starts at 0, 0 and is as wide as the frame, so the one pixel row read by shows
    // crosses the whole text.
    PictureRig() : DisplayRig(CRect(0, 0, 200, 20)) {
        font.bitmap = glyphs.get();
        display->pictureFont = &font;
        display->noBackground = true;
    }
    // Redraws everything first, so fields changed since the last draw count without an idle. It
    // then looks for the character's colour in row 5 and does not care where in the text it
    // stands.
    bool shows(char c) {
        frame->CFrame::redrawAll();
        for (long x = 0; x < 200; ++x)
            if (frame->getBackBuffer()->getPoint(CPoint(x, 5)) == kxtest::glyphColourOf(c)) return true;
        return false;
    }
};

// The switch is compared exactly: 0 gives the fixed text, 1 the value text, and 0.5 or 2 give
// neither. It is not a rounded on or off.
TEST(KxDisplay, SwitchValueChoosesTheFixedTextTheValueTextOrNeither) {
    struct Case {
        float s;
        bool fixed, valueText;
    } cases[] = {{0.0f, true, false}, {1.0f, false, true}, {0.5f, false, false}, {2.0f, false, false}};
    for (const auto& c : cases) {
        PictureRig rig;
        float s = c.s;
        rig.display->switchValue = &s;
        rig.display->text = "A";
        // An integer value prints 7 as a single character, which the glyph strip shows as one
        // colour to look for.
        rig.display->integerValue = true;
        rig.display->setMax(10.0f);
        rig.display->setValue(7.0f);
        rig.display->textAlign = 2;
        EXPECT_EQ(rig.shows('A'), c.fixed) << c.s;
        EXPECT_EQ(rig.shows('7'), c.valueText) << c.s;
    }
}

TEST(KxDisplay, ASwitchChangeRedrawsAtTheNextIdle) {
    PictureRig rig;
    float s = 0.0f;
    rig.display->switchValue = &s;
    rig.frame->idle();
    // The first idle may have drawn, so its record is dropped; the second must draw nothing while
    // the switch stands still.
    rig.frame->clearRecords();
    rig.frame->idle();
    EXPECT_TRUE(rig.frame->drawnRects().empty());
    s = 1.0f;
    rig.frame->idle();
    EXPECT_FALSE(rig.frame->drawnRects().empty());
    EXPECT_FLOAT_EQ(rig.display->lastSwitchValue, 1.0f);
}

// The fraction is cut, so 1.9 picks entry 1. With two entries, 2.0 is already outside and shows
// Err, as do negative numbers, NaN and values too large for an int.
TEST(KxDisplay, AColouredTextIndexOutsideTheEntriesShowsErrWithTheBitmapFont) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float index;
        char expected;
    } cases[] = {{0.0f, 'A'}, {1.9f, 'B'}, {2.0f, 'E'}, {-1.0f, 'E'}, {nan, 'E'}, {1e30f, 'E'}};
    for (const auto& c : cases) {
        PictureRig rig;
        float bound = c.index;
        rig.display->valuePtr = &bound;
        rig.display->rawValue = true;
        rig.display->showValue = false;
        rig.display->coloredText.segments = {{"A", kRedCColor}, {"B", kGreenCColor}};
        EXPECT_TRUE(rig.shows(c.expected)) << c.index;
        if (c.expected == 'E') {
            EXPECT_TRUE(rig.shows('r'));
        }
    }
}

TEST(KxDisplay, TheBoundTextAndATextSourceRewriteTheFixedText) {
    struct Source : KxDisplayTextSource {
        void writeText(std::string& out) override { out = "from source"; }
    };
    struct Once : KxCondition {
        bool fired = false;
        // The single equals sign is an assignment: the first call sets fired and returns true, and
        // later calls stop at the first operand and return false.
        bool isTrue() override { return !fired && (fired = true); }
    };
    DisplayRig rig;
    std::string bound = "bound";
    rig.display->boundText = &bound;
    rig.frame->idle();
    EXPECT_EQ(rig.display->text, "bound");
    // The bound text is detached first, as it would otherwise compete with the source for the same
    // text at the next idle.
    rig.display->boundText = nullptr;
    rig.display->textSource = new Source;
    rig.display->textCondition = new Once;
    rig.frame->idle();
    EXPECT_EQ(rig.display->text, "from source");
    // The condition is false from now on, so the source is not asked again and a text set by hand
    // survives the idle.
    rig.display->text = "kept";
    rig.frame->idle();
    EXPECT_EQ(rig.display->text, "kept");
}

TEST(KxDisplay, CtrlInitPutsTheConfigurationBackButKeepsTextsAndFlags) {
    DisplayRig rig;
    KxDisplay& d = *rig.display;
    float s = 1.0f;
    d.switchValue = &s;
    d.lastSwitchValue = 1.0f;
    d.digits = 9;
    d.maxValue = 4.0f;
    d.frameCount = 3;
    d.lastFrameOffset = 30;
    d.insetLeft = 4;
    d.textAlign = 2;
    d.roundFrame = true;
    d.text = "t";
    d.suffix = "s";
    d.setstrconvert(convertTimesTen);
    d.ctrlInit();
    EXPECT_EQ(d.switchValue, nullptr);
    EXPECT_FLOAT_EQ(d.lastSwitchValue, -1.0f);
    EXPECT_EQ(d.digits, 3);
    EXPECT_FLOAT_EQ(d.maxValue, 1.0f);
    EXPECT_EQ(d.frameCount, 0);
    // An offset of -1 belongs to no frame, since real offsets start at 0, so the reset display
    // does not pass for one that already shows a frame.
    EXPECT_EQ(d.lastFrameOffset, -1);
    EXPECT_EQ(d.insetLeft, 0);
    EXPECT_EQ(d.textAlign, 0);
    EXPECT_TRUE(d.roundFrame);
    EXPECT_EQ(d.text, "t");
    EXPECT_EQ(d.suffix, "s");
    EXPECT_EQ(d.strConvert, &convertTimesTen);
}

// A kit font that outlives the frame drawing with it (the draw context keeps a reference).
std::unique_ptr<CFontDesc, void (*)(CFontDesc*)> kitFont() {
    // The font counts its references, so the deleter gives one up with forget. A plain delete
    // would pull it away from a draw context that still holds it.
    return {new CFontDesc("Arial", 10), [](CFontDesc* f) { f->forget(); }};
}

TEST(KxDisplay, AValueTextOverAStripFrameMatchesItsGolden) {
    kxmac::ManualClock clock;
    auto font = kitFont();
    auto frame = kxtest::frameOf(120, 40);
    auto strip = kxtest::stripBitmap(3, 100, 20);
    // One float serves both purposes: the text prints it as 5, while the strip of three frames
    // holds the index to 2.
    float bound = 5.0f;
    auto* d = new KxDisplay(CRect(10, 10, 110, 30), nullptr, 1, frame.get());
    d->font = font.get();
    d->fontSize = 12;
    d->frameStrip = strip.get();
    d->frameHeight = 20;
    d->frameCount = 3;
    d->valuePtr = &bound;
    d->rawValue = true; // the kit value is the float itself, and so is the frame index
    d->digits = 3;
    d->decimals = 0;
    d->suffix = "ms";
    d->textAlign = 2;
    d->insetRight = 4;
    frame->addView(d);
    frame->idle();
    frame->CFrame::redrawAll();
    EXPECT_EQ(d->valueText(), "  5ms");
    // Sampled two pixels in from the display's top left corner.
    EXPECT_EQ(frame->getBackBuffer()->getPoint(CPoint(12, 12)), kxtest::stripColour(2)) << "frame 5 held to the last";
    EXPECT_TRUE(kxtest::matchesGolden(frame->getBackBuffer()->getSurface(), "widgets", "display_value_on_strip",
                                      kxtest::meanBelow(0.5)));
}

// Rows of the band [top, bottom) of the back buffer holding any pixel other than white.
bool inkIn(KxFrame& frame, long top, long bottom, long width) {
    // The bottom row is not part of the band, so neighbouring bands share no row. Faint grey from
    // smoothed glyph edges counts as ink too.
    for (long y = top; y < bottom; ++y)
        for (long x = 0; x < width; ++x)
            if (!(frame.getBackBuffer()->getPoint(CPoint(x, y)) == kWhiteCColor)) return true;
    return false;
}

TEST(KxLabel, EachLineOfAMultiLineLabelDrawsInItsOwnBand) {
    // The first text holds a real line break, the second a backslash followed by the letter n.
    // Both must split into two lines and match the same picture.
    for (const char* text : {"A\nB", "A\\nB"}) {
        kxmac::ManualClock clock;
        auto font = kitFont();
        auto frame = kxtest::frameOf(40, 40);
        auto* label =
            new KxLabel(CRect(0, 0, 40, 40), nullptr, 0, frame.get(), text, font.get(), 10, kBlackCColor, 12, 0);
        frame->setBackgroundColor(kWhiteCColor);
        frame->addView(label);
        frame->CFrame::redrawAll();
        // At 12 pixels per line, the first line may ink rows 0 to 11 and the second 12 to 23;
        // anything below would mean a third line or a wrong step.
        EXPECT_TRUE(inkIn(*frame, 0, 12, 40)) << text;
        EXPECT_TRUE(inkIn(*frame, 12, 24, 40)) << text;
        EXPECT_FALSE(inkIn(*frame, 24, 40, 40)) << text;
        EXPECT_TRUE(kxtest::matchesGolden(frame->getBackBuffer()->getSurface(), "widgets", "label_two_lines",
                                          kxtest::meanBelow(0.5)));
        EXPECT_FALSE(label->getMouseEnabled());
    }
}

TEST(KxLabel, ANullTextDrawsNothingAndAnInvisibleLabelNeither) {
    kxmac::ManualClock clock;
    auto font = kitFont();
    auto frame = kxtest::frameOf(40, 20);
    // Everything not white is taken for ink, so the background has to be white before the first
    // draw.
    frame->setBackgroundColor(kWhiteCColor);
    auto* empty =
        new KxLabel(CRect(0, 0, 40, 20), nullptr, 0, frame.get(), nullptr, font.get(), 10, kBlackCColor, 0, 0);
    auto* hidden = new KxLabel(CRect(0, 0, 40, 20), nullptr, 0, frame.get(), "W", font.get(), 10, kBlackCColor, 0, 0);
    hidden->setVisible(false);
    frame->addView(empty);
    frame->addView(hidden);
    frame->CFrame::redrawAll();
    EXPECT_FALSE(inkIn(*frame, 0, 20, 40));
    // Showing the same label now puts ink on the frame, which proves that the blank result before
    // was not due to a font or size that draws nothing.
    hidden->setVisible(true);
    frame->CFrame::redrawAll();
    EXPECT_TRUE(inkIn(*frame, 0, 20, 40));
}

} // namespace
