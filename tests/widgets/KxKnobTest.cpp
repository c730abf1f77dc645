/*
 * Tests the knob by its value, its pixels, its listener events and its undo steps. The rig binds
 * the knob to a float; an idle call copies that float into the knob, except during a press, and
 * edits travel the other way only through the listener. Most tests therefore set the float, call
 * idle, inject mouse input through the frame and then check the knob. Strip frames have distinct
 * colours, so one pixel tells which frame is shown.
 */
#include "KxControlTestKit.h"
#include "KxGoldenImage.h"
#include "KxKnob.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using kxtest::RecordingListener;

// A knob at (20, 20)-(60, 120) over a 128-frame strip of 40 x 100 frames,
// bound to a float, in a frame on the test clock.
struct KnobRig {
    kxmac::ManualClock clock;
    kxtest::UndoPluginWithManager plugin;
    std::unique_ptr<CBitmap, void (*)(CBitmap*)> strip = kxtest::stripBitmap(128, 40, 100);
    std::unique_ptr<KxFrame> frame = kxtest::frameOf(200, 200, &plugin);
    RecordingListener listener;
    float bound = 0.0f;
    KxKnob* knob;
    // A pixel of drag moves the value by a hundredth of dragFactor, so the default of 0.5 gives
    // 0.005 a pixel and 100 pixels cover half the range.
    explicit KnobRig(float dragFactor = 0.5f) {
        knob = new KxKnob(CRect(20, 20, 60, 120), &listener, 7, frame.get(), strip.get(), 100, 128, dragFactor);
        // The knob keeps the address of the rig's float, so a test changes the value by writing to
        // bound and calling idle.
        knob->valuePtr = &bound;
        frame->addView(knob);
        frame->idle();
    }
    // Follows the listener: writes the kit value into the bound float, as the plug-in does.
    void bindBack() {
        // Without this an edit stays in the knob alone, and the next idle call after the release
        // puts the old float back.
        listener.onChange = [this](CControl* c) { bound = c->getValue(); };
    }
    int shownFrame() {
        // Redraws the whole frame, so the answer does not depend on whether the knob asked for a
        // redraw. The pixel read is the middle of the knob.
        frame->CFrame::redrawAll();
        return kxtest::stripFrameOf(frame->getBackBuffer()->getPoint(CPoint(40, 70)), 128);
    }
};

TEST(KxKnob, StripFrameByValueWithAndWithoutFloorFrames) {
    // Without floorFrames the frame is the value times 127, cut to a whole number: 0.5 gives 63.5
    // and so 63, and 0.999 gives 126.9 and so 126. With it the same values give 64 and 127, so the
    // last frame is reached before the value is exactly 1. Both ways keep 0 and 1 on the end
    // frames.
    struct Case {
        float v;
        bool floor;
        int frame;
    } cases[] = {{1.0f, false, 127}, {0.0f, false, 0}, {0.5f, false, 63}, {0.999f, false, 126},
                 {1.0f, true, 127},  {0.999f, true, 127}, {0.5f, true, 64}, {0.0f, true, 0}};
    for (const auto& c : cases) {
        KnobRig rig;
        rig.knob->floorFrames = c.floor;
        rig.bound = c.v;
        rig.frame->idle();
        EXPECT_EQ(rig.knob->frameIndex(), c.frame) << c.v << (c.floor ? " floor" : "");
        EXPECT_EQ(rig.shownFrame(), c.frame) << c.v << (c.floor ? " floor" : "");
    }
}

TEST(KxKnob, BoundFloatsOutsideTheRangeDrawAnEndFrameAndKeepTheirValue) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float v;
        int frame;
    } cases[] = {{nan, 0}, {inf, 127}, {-inf, 0}, {1e30f, 127}, {-1e30f, 0}, {1.5f, 127}, {-0.5f, 0}};
    for (bool floor : {false, true})
        for (const auto& c : cases) {
            KnobRig rig;
            rig.knob->floorFrames = floor;
            rig.bound = c.v;
            rig.frame->idle();
            EXPECT_EQ(rig.shownFrame(), c.frame) << c.v;
            // Not-a-number is unequal even to itself, so an equality check could not pass for it;
            // only its frame is checked.
            if (!std::isnan(c.v)) {
                EXPECT_EQ(rig.knob->getValue(), c.v) << "the value itself is not clamped";
            }
        }
}

TEST(KxKnob, AHandleMovesAlongItsTrack) {
    // The 10 x 20 handle has 100 - 20 = 80 pixels of travel on the vertical track and 40 - 10 = 30
    // on the horizontal one. It is made before the rigs, since the knobs keep only a plain pointer
    // to it.
    auto handle = kxtest::solidBitmap(10, 20, kxtest::stripColour(9));
    // Kind 2 runs vertically with the maximum at the top, kind 1 horizontally with the maximum at
    // the right. At 0.5 the handle's top is 20 + 40 = 60 and its left is 20 + 15 = 35.
    // Not-a-number goes to the low end, and 9.0 stops at the high end instead of leaving the knob.
    struct Case {
        int kind;
        float v;
        CRect expected;
    } cases[] = {{2, 1.0f, CRect(20, 20, 30, 40)},  {2, 0.0f, CRect(20, 100, 30, 120)},
                 {2, 0.5f, CRect(20, 60, 30, 80)},  {1, 0.5f, CRect(35, 20, 45, 40)},
                 {1, 1.0f, CRect(50, 20, 60, 40)},  {2, std::numeric_limits<float>::quiet_NaN(), CRect(20, 100, 30, 120)},
                 {1, 9.0f, CRect(50, 20, 60, 40)}};
    for (const auto& c : cases) {
        KnobRig rig;
        rig.knob->bitmap = handle.get();
        rig.knob->knobMode = 2;
        rig.knob->overlayKind = c.kind;
        rig.bound = c.v;
        rig.frame->setBackgroundColor(kWhiteCColor);
        rig.frame->idle();
        rig.frame->CFrame::redrawAll();
        // Searches the whole frame and not just the expected place, so a second copy of the handle
        // or a part drawn outside the track would widen the result.
        CRect found(1000, 1000, -1, -1);
        for (long y = 0; y < 200; ++y)
            for (long x = 0; x < 200; ++x)
                if (rig.frame->getBackBuffer()->getPoint(CPoint(x, y)) == kxtest::stripColour(9)) {
                    found.left = std::min<CCoord>(found.left, x);
                    found.top = std::min<CCoord>(found.top, y);
                    found.right = std::max<CCoord>(found.right, x + 1);
                    found.bottom = std::max<CCoord>(found.bottom, y + 1);
                }
        EXPECT_EQ(found, c.expected) << "kind " << c.kind << " v " << c.v;
    }
}

TEST(KxKnob, RelativeDragsFollowTheDragFactorAndShift) {
    // Drags start at (40, 70), so the distance is counted from there. At factor 1.0 a pixel is
    // worth 0.01: 20 pixels down from 0.5 gives 0.3. In direction 2 both axes add up, so 10 right
    // and 10 up give 0.2.
    struct Case {
        float factor;
        long buttons;
        int direction;
        CPoint to;
        float from, expected;
    } cases[] = {
        {0.5f, kLButton, 0, CPoint(40, -30), 0.0f, 0.5f},          // 100 px up
        {0.5f, kLButton | kShift, 0, CPoint(40, 60), 0.0f, 0.0025f}, // 10 px up, 0.00025 a pixel
        {1.0f, kLButton, 0, CPoint(40, 90), 0.5f, 0.3f},           // 20 px down
        {1.0f, kLButton, 0, CPoint(40, -100), 0.5f, 1.0f},         // clamped at the maximum
        {1.0f, kLButton, 1, CPoint(70, 70), 0.0f, 0.3f},           // horizontal: right raises
        {1.0f, kLButton, 2, CPoint(50, 60), 0.0f, 0.2f},           // both: up and right
        {1.0f, kLButton, 5, CPoint(40, 0), 0.4f, 0.4f},            // no direction: no movement
    };
    for (const auto& c : cases) {
        KnobRig rig(c.factor);
        rig.knob->direction = c.direction;
        rig.bound = c.from;
        // Loads the starting value before the press, because the bound float is not read once the
        // button is down.
        rig.frame->idle();
        ASSERT_EQ(rig.frame->injectMouseDown(CPoint(40, 70), c.buttons), kMouseEventHandled);
        rig.frame->injectMouseMoved(c.to, c.buttons);
        EXPECT_NEAR(rig.knob->getValue(), c.expected, 1e-6) << c.to.x << "," << c.to.y << " dir " << c.direction;
        rig.frame->injectMouseUp(c.to, 0);
        EXPECT_EQ(rig.listener.events.front(), "begin");
        EXPECT_EQ(rig.listener.events.back(), "end");
    }
}

TEST(KxKnob, AbsoluteModesJumpToThePointerInsideAndOutside) {
    // The value is the pointer's place within the knob: at y = 45 it is (120 - 45) / 100 = 0.75,
    // and horizontally x = 30 gives (30 - 20) / 40 = 0.25. Pointers beyond an end give that end's
    // value.
    struct Case {
        int direction;
        CPoint press;
        float expected;
    } cases[] = {{0, CPoint(40, 20), 1.0f},  {0, CPoint(40, 120), 0.0f}, {0, CPoint(40, 45), 0.75f},
                 {0, CPoint(40, 5), 1.0f},   {0, CPoint(40, 150), 0.0f}, {1, CPoint(30, 70), 0.25f},
                 {1, CPoint(10, 70), 0.0f},  {1, CPoint(90, 70), 1.0f}};
    for (const auto& c : cases) {
        KnobRig rig;
        rig.knob->knobMode = 1;
        rig.knob->direction = c.direction;
        // One pixel wider and higher than the knob, so that points on its right and bottom edges,
        // such as (40, 120), count as places to press.
        const bool inside = CRect(20, 20, 61, 121).pointInside(c.press);
        if (inside) {
            rig.frame->injectMouseDown(c.press, kLButton);
        } else {
            // A press outside would not reach the knob, so these cases press in the middle and
            // drag out.
            rig.frame->injectMouseDown(CPoint(40, 70), kLButton);
            rig.frame->injectMouseMoved(c.press, kLButton);
        }
        EXPECT_FLOAT_EQ(rig.knob->getValue(), c.expected) << c.press.x << "," << c.press.y;
        rig.frame->injectMouseUp(c.press, 0);
    }
}

TEST(KxKnob, RelativeOnlyMakesAnAbsoluteKnobDragAndResetOnDoubleClick) {
    KnobRig rig(1.0f);
    rig.knob->knobMode = 1;
    rig.knob->relativeOnly = true;
    rig.knob->setDefaultValue(0.25f);
    rig.bound = 0.5f;
    rig.frame->idle();
    // An absolute press at y = 25 would jump to 0.95. With relativeOnly the value stays, and the
    // drag of 10 pixels up then adds 10 x 0.01.
    rig.frame->injectMouseDown(CPoint(40, 25), kLButton);
    EXPECT_FLOAT_EQ(rig.knob->getValue(), 0.5f) << "no jump on press";
    rig.frame->injectMouseMoved(CPoint(40, 15), kLButton);
    EXPECT_FLOAT_EQ(rig.knob->getValue(), 0.6f);
    rig.frame->injectMouseUp(CPoint(40, 15), 0);
    rig.frame->injectMouseDown(CPoint(40, 25), kLButton | kDoubleClick);
    EXPECT_FLOAT_EQ(rig.knob->getValue(), 0.25f);

    // Without relativeOnly a double-click in an absolute mode just jumps.
    KnobRig plain;
    plain.knob->knobMode = 1;
    plain.knob->setDefaultValue(0.25f);
    // The default is 0.25 and the pointer's place is worth 0.75, so the two possible outcomes
    // cannot be mixed up.
    plain.frame->injectMouseDown(CPoint(40, 45), kLButton | kDoubleClick);
    EXPECT_FLOAT_EQ(plain.knob->getValue(), 0.75f);
}

TEST(KxKnob, ResetSendsTheTouchFlagSequenceInsideOneEdit) {
    struct Case {
        long buttons;
        int mode;
    } cases[] = {{kLButton | kControl, 0}, {kLButton | kDoubleClick, 0}, {kLButton | kControl, 1}};
    for (const auto& c : cases) {
        KnobRig rig;
        float touched = 0.0f;
        rig.knob->touchedPtr = &touched;
        rig.knob->knobMode = c.mode;
        rig.knob->setDefaultValue(0.8f);
        // The listener notes the flag's value at each report, which shows the order of flag and
        // report and not just the final state.
        rig.listener.watched = &touched;
        // No release will follow this press, so the knob has to lower the flag and close the edit
        // before it returns.
        EXPECT_EQ(rig.frame->injectMouseDown(CPoint(40, 70), c.buttons),
                  kMouseDownEventHandledButDontNeedMovedOrUpEvents);
        EXPECT_FLOAT_EQ(rig.knob->getValue(), 0.8f);
        // The first report goes out with the flag raised and the second after it is lowered, so
        // the receiver sees both states although the reset is over at once. Without a bound flag
        // the second report has no purpose and is left out.
        EXPECT_EQ(rig.listener.events, (std::vector<std::string>{"begin", "changed", "changed", "end"}));
        EXPECT_EQ(rig.listener.watchedAtReport, (std::vector<float>{1.0f, 0.0f}));
        EXPECT_FALSE(rig.knob->mouseDown);
    }
    KnobRig untouched;
    untouched.frame->injectMouseDown(CPoint(40, 70), kLButton | kControl);
    EXPECT_EQ(untouched.listener.events, (std::vector<std::string>{"begin", "changed", "end"}));
}

TEST(KxKnob, ADragRaisesTheTouchFlagUntilRelease) {
    KnobRig rig;
    float touched = 0.0f;
    rig.knob->touchedPtr = &touched;
    rig.listener.watched = &touched;
    rig.frame->injectMouseDown(CPoint(40, 70), kLButton);
    EXPECT_FLOAT_EQ(touched, 1.0f);
    rig.frame->injectMouseMoved(CPoint(40, 60), kLButton);
    rig.frame->injectMouseUp(CPoint(40, 60), 0);
    EXPECT_FLOAT_EQ(touched, 0.0f);
    // The raised flag is reported before the edit begins, unlike in a reset. Then come the move,
    // the lowered flag on release and the end of the edit.
    EXPECT_EQ(rig.listener.events, (std::vector<std::string>{"changed", "begin", "changed", "changed", "end"}));
    EXPECT_EQ(rig.listener.watchedAtReport, (std::vector<float>{1.0f, 1.0f, 0.0f}));
}

TEST(KxKnob, WheelStepsAndSpringBack) {
    KnobRig rig;
    EXPECT_TRUE(rig.frame->injectWheel(CPoint(40, 70), 1.0f));
    EXPECT_FLOAT_EQ(rig.knob->getValue(), 0.0175f);
    rig.frame->injectWheel(CPoint(40, 70), 1.0f, kShift);
    // No idle call comes between the wheel turns: it would read the bound float, still 0, and undo
    // the first step. The last turn asks for 5 x 0.0175 downwards and is stopped at 0.
    EXPECT_FLOAT_EQ(rig.knob->getValue(), 0.0175f + 0.0055f);
    rig.frame->injectWheel(CPoint(40, 70), -5.0f);
    EXPECT_FLOAT_EQ(rig.knob->getValue(), 0.0f);
    EXPECT_EQ(rig.listener.count("begin"), 3);
    EXPECT_EQ(rig.listener.count("end"), 3);
    EXPECT_EQ(rig.plugin.steps(), 0u) << "no undo step for the wheel";

    KnobRig spring;
    spring.knob->springBack = true;
    CPoint p(40, 70);
    // A knob that springs back has no release to end a wheel turn, so it refuses the wheel and
    // sends no events.
    EXPECT_FALSE(spring.knob->onWheel(p, 1.0f, 0));
    EXPECT_TRUE(spring.listener.events.empty());
    spring.frame->injectMouseDown(p, kLButton);
    spring.frame->injectMouseMoved(CPoint(40, 10), kLButton);
    // The drag of 60 pixels reaches 60 x 0.005 = 0.3 before the release takes the value to 0.5. No
    // default is set here, so that is the value the knob has from the start.
    spring.frame->injectMouseUp(CPoint(40, 10), 0);
    EXPECT_FLOAT_EQ(spring.knob->getValue(), 0.5f) << "release springs back";
}

TEST(KxKnob, AWheelStepHoldsTheTouchFlagForTheHoldTime) {
    KnobRig rig;
    float touched = 0.0f;
    rig.knob->touchedPtr = &touched;
    rig.knob->touchHoldTime = 500;
    rig.frame->idle();
    rig.frame->injectWheel(CPoint(40, 70), 1.0f);
    EXPECT_FLOAT_EQ(touched, 1.0f);
    EXPECT_EQ(rig.knob->touchResetTime, rig.frame->clock + 500);
    // Exactly the hold time: the clock equals the reset time, and equal is not yet enough to lower
    // the flag.
    rig.clock.advanceMs(500);
    rig.frame->idle();
    EXPECT_FLOAT_EQ(touched, 1.0f) << "the clock must pass the reset time";
    // A press in progress keeps it.
    rig.frame->injectMouseDown(CPoint(40, 70), kLButton);
    // Now the time is past, but the press keeps both the flag and the pending reset.
    rig.clock.advanceMs(1);
    rig.frame->idle();
    EXPECT_FLOAT_EQ(touched, 1.0f);
    EXPECT_NE(rig.knob->touchResetTime, -1);
    rig.frame->injectMouseUp(CPoint(40, 70), 0);
    // The release has lowered the flag itself, so it is raised by hand to show that the pending
    // reset still does its work. Afterwards -1 stands for no reset pending.
    touched = 1.0f; // still held by the earlier wheel step
    rig.frame->idle();
    EXPECT_FLOAT_EQ(touched, 0.0f);
    EXPECT_EQ(rig.knob->touchResetTime, -1);

    KnobRig noHold;
    float flag = 0.0f;
    noHold.knob->touchedPtr = &flag;
    noHold.frame->injectWheel(CPoint(40, 70), 1.0f);
    EXPECT_FLOAT_EQ(flag, 0.0f) << "hold time 0: the wheel does not raise the flag";
}

TEST(KxKnob, ARightClickOpensTheMenuOrDragsWithoutOne) {
    KnobRig rig;
    // Stays a plain pointer for reading the records; the test hands the menu to the knob and does
    // not delete it.
    auto* menu = new kxtest::MenuRecorder(rig.frame.get());
    rig.knob->addMenu(menu);
    EXPECT_EQ(rig.frame->injectMouseDown(CPoint(30, 50), kRButton), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_EQ(menu->shown, 1);
    EXPECT_EQ(menu->mode, kModalCloseOutside);
    // Without an additional id the menu is opened with the knob's own id, the 7 from the rig; the
    // 300 set further down takes its place.
    EXPECT_EQ(menu->shownId, 7);
    EXPECT_EQ(menu->additionalId, 7);
    EXPECT_EQ(menu->additionalOffset, 0);
    EXPECT_TRUE(menu->hadPoint);
    EXPECT_EQ(menu->shownArea, CRect(20, 20, 60, 120));
    EXPECT_TRUE(menu->placeLeft);
    EXPECT_EQ(rig.plugin.steps(), 0u);
    rig.knob->setAdditionalID(300);
    // The area stays the same kind of anchor, but the menu is no longer given the click point.
    rig.knob->menuAtPointer = false;
    rig.frame->injectMouseDown(CPoint(30, 50), kRButton);
    EXPECT_EQ(menu->shownId, 300);
    EXPECT_FALSE(menu->hadPoint);

    // With no menu the right button edits like the left one: 20 pixels x 0.005 = 0.1, and the
    // press opens one undo step.
    KnobRig plain;
    plain.knob->undoMode = undoParameter;
    EXPECT_EQ(plain.frame->injectMouseDown(CPoint(40, 70), kRButton), kMouseEventHandled);
    plain.frame->injectMouseMoved(CPoint(40, 50), kRButton);
    EXPECT_FLOAT_EQ(plain.knob->getValue(), 0.1f);
    EXPECT_EQ(plain.plugin.steps(), 1u);
}

TEST(KxKnob, EachPressOpensOneUndoStep) {
    KnobRig rig;
    rig.knob->undoMode = undoWholeState;
    for (int press = 1; press <= 3; ++press) {
        rig.frame->injectMouseDown(CPoint(40, 70), kLButton);
        // Nine moves per press, so a step opened for each move would be noticed at once.
        for (int y = 69; y > 60; --y) rig.frame->injectMouseMoved(CPoint(40, y), kLButton);
        rig.frame->injectMouseUp(CPoint(40, 60), 0);
        EXPECT_EQ(rig.plugin.steps(), static_cast<size_t>(press));
    }
    rig.frame->injectMouseDown(CPoint(40, 70), kLButton | kControl);
    EXPECT_EQ(rig.plugin.steps(), 4u) << "a reset is a press too";
    for (int i = 0; i < 4; ++i) rig.frame->injectWheel(CPoint(40, 70), 1.0f);
    EXPECT_EQ(rig.plugin.steps(), 4u);
}

TEST(KxKnob, AHiddenKnobDrawsNothingButStillEdits) {
    KnobRig rig;
    // The knob's edits have to arrive in the float, because the result is checked there and not in
    // the knob.
    rig.bindBack();
    rig.knob->hidden = true;
    rig.bound = 1.0f;
    rig.frame->setBackgroundColor(kWhiteCColor);
    // Takes 1.0 into the knob before the press, so the drag of 40 pixels down ends at 1.0 - 40 x
    // 0.005 = 0.8.
    rig.frame->idle();
    rig.frame->CFrame::redrawAll();
    EXPECT_EQ(rig.frame->getBackBuffer()->getPoint(CPoint(40, 70)), kWhiteCColor);
    rig.frame->injectMouseDown(CPoint(40, 70), kLButton);
    rig.frame->injectMouseMoved(CPoint(40, 110), kLButton);
    rig.frame->injectMouseUp(CPoint(40, 110), 0);
    EXPECT_FLOAT_EQ(rig.bound, 0.8f);
    EXPECT_EQ(rig.listener.count("begin"), 1);
}

TEST(KxKnob, TheBoundFloatIsNotReadDuringAPress) {
    KnobRig rig;
    rig.frame->injectMouseDown(CPoint(40, 70), kLButton);
    rig.frame->injectMouseMoved(CPoint(40, 50), kLButton);
    // Stands for a change from outside in the middle of a drag. It must not pull the knob away
    // from the pointer, but it is not lost either: the first idle call after the release takes it
    // over.
    rig.bound = 0.9f;
    rig.frame->idle();
    EXPECT_FLOAT_EQ(rig.knob->getValue(), 0.1f);
    rig.frame->injectMouseUp(CPoint(40, 50), 0);
    rig.frame->idle();
    EXPECT_FLOAT_EQ(rig.knob->getValue(), 0.9f);
}

TEST(KxKnob, WithoutABitmapTheValueIsWrittenOnWhite) {
    KnobRig rig;
    // Only the knob's pointer is cleared; the rig still owns the strip and releases it.
    rig.knob->bitmap = nullptr;
    rig.bound = 0.25f;
    rig.frame->idle();
    rig.frame->CFrame::redrawAll();
    // A corner pixel fixes the white ground exactly, while the written text is compared with a
    // stored picture within a tolerance.
    EXPECT_EQ(rig.frame->getBackBuffer()->getPoint(CPoint(21, 21)), kWhiteCColor);
    EXPECT_TRUE(kxtest::matchesGolden(rig.frame->getBackBuffer()->getSurface(), "widgets", "knob_unbitmapped",
                                      kxtest::meanBelow(0.5)));
}

TEST(KxKnob, TheNativeWheelShowsAWhiteBarAtTheValue) {
    KnobRig rig;
    rig.knob->nativeWheel = 1;
    rig.bound = 0.5f;
    rig.frame->idle();
    rig.frame->CFrame::redrawAll();
    // Height 100: the bar's bottom at 120 - trunc(95 x 0.5) = 73.
    EXPECT_EQ(rig.frame->getBackBuffer()->getPoint(CPoint(40, 70)), kWhiteCColor);
    // The bar covers the rows 68 to 72, with black just above at 67 and just below at 73. Its 5
    // pixels and the 95 of travel fill the height of 100, so at value 1 the bottom would be at 25
    // and the top at the knob's upper edge, 20.
    EXPECT_EQ(rig.frame->getBackBuffer()->getPoint(CPoint(40, 68)), kWhiteCColor);
    EXPECT_EQ(rig.frame->getBackBuffer()->getPoint(CPoint(40, 73)), kBlackCColor);
    EXPECT_EQ(rig.frame->getBackBuffer()->getPoint(CPoint(40, 67)), kBlackCColor);
}

} // namespace
