// The range control on the widget rig: handle places, stepped values, crossing
// and pushing, which handle or span a press takes, the context menu, one undo
// step and one host gesture per drag, and its picture.
#include "KxMinMaxControl.h"
#include "KxWidgetRig.h"

#include <gtest/gtest.h>

using namespace kxtest;

namespace {

// A 100-pixel range control at (10, 10) whose listener writes the values
// back into the sources, as an owner does.
struct RangeRig {
    // The rig comes first among the members because the constructor builds the control on its
    // frame and listener.
    WidgetRig rig{200, 60};
    float low = 0.0f;
    float high = 1.0f;
    KxMinMaxControl* range;

    // The defaults give the full range, 0 to 1, where a press between the handles takes a handle.
    // Tests that need a span to drag pass a narrower pair.
    explicit RangeRig(float lowValue = 0.0f, float highValue = 1.0f) : low(lowValue), high(highValue) {
        range = new KxMinMaxControl(CRect(10, 10, 110, 30), &rig.listener, 3, 4, rig.frame.get());
        // The sources point into this object, and so does the lambda below through its captured
        // this. A RangeRig therefore has to stay where it was built, as a copy's pointers would
        // still lead to the first one's values.
        range->minSource = &low;
        range->maxSource = &high;
        rig.frame->addView(range);
        rig.listener.onChange = [this](CControl*) {
            low = range->getValue();
            high = range->maxValue;
        };
        rig.idle(); // the control takes the sources' values
    }
};

} // namespace

// The two handles take their widths out of the travel: 100 - 2 - 2 leaves 96 pixels. The minimum
// at 0.5 stands at 10 + 48 = 58, and the maximum at 1.0 stands at 10 + 2 + 96 = 108. With 2-pixel
// handles the span is left with pixels 60 to 107.
TEST(KxMinMaxControl, HandlesSitWhereTheValuesPutThem) {
    RangeRig r(0.5f, 1.0f);
    EXPECT_EQ(r.range->minHandleX(2, 2), 58);
    EXPECT_EQ(r.range->maxHandleX(2, 2), 108);
    auto minImage = solidBitmap(2, 20, stripColour(1));
    auto maxImage = solidBitmap(2, 20, stripColour(2));
    r.range->minHandle = minImage.get();
    r.range->maxHandle = maxImage.get();
    // The images were put straight into the fields, so the redraw is requested by hand before
    // pixels are read.
    r.range->invalid();
    EXPECT_EQ(r.rig.pixel(CPoint(58, 20)), stripColour(1));
    EXPECT_EQ(r.rig.pixel(CPoint(59, 20)), stripColour(1));
    EXPECT_EQ(r.rig.pixel(CPoint(108, 20)), stripColour(2));
    EXPECT_EQ(r.rig.pixel(CPoint(60, 20)), kRedCColor) << "the span starts right of the minimum handle";
    EXPECT_EQ(r.rig.pixel(CPoint(107, 20)), kRedCColor);
    EXPECT_NE(r.rig.pixel(CPoint(60, 11)), kRedCColor) << "the span leaves its inset free";
}

// The two higher results are middles of fifths: 0.3 is (1 + 0.5) / 5 and 0.7 is (3 + 0.5) / 5. The
// lowest step is the exception and gives 0 instead of 0.1, so that the range can still reach its
// end.
TEST(KxMinMaxControl, StepsSnapTheDraggedValue) {
    struct Case {
        long x;
        float expected;
    };
    for (const Case c : {Case{40, 0.3f}, Case{20, 0.0f}, Case{80, 0.7f}}) {
        RangeRig r;
        r.range->stepCount = 5;
        // The press lies one pixel from the minimum handle at 10, so it is the low value that the
        // drag moves.
        r.rig.drag(CPoint(11, 20), {CPoint(c.x, 20)});
        EXPECT_FLOAT_EQ(r.low, c.expected) << "pointer at " << c.x;
    }
}

// Without handle images the minimum at 0.2 stands at pixel 30 and the maximum at 0.5 at pixel 60.
// The drag to 80 asks for (80 - 10) / 100 = 0.7, which is past the maximum. The value comes from
// the pointer's place and not from the distance moved, since 51 pixels from 29 would give 0.71.
TEST(KxMinMaxControl, TheMinimumStopsAtTheMaximumOrPushesIt) {
    struct Case {
        bool push;
        float low, high;
    };
    for (const Case c : {Case{false, 0.5f, 0.5f}, Case{true, 0.7f, 0.7f}}) {
        RangeRig r(0.2f, 0.5f);
        r.range->push = c.push;
        r.rig.drag(CPoint(29, 20), {CPoint(80, 20)});
        EXPECT_FLOAT_EQ(r.low, c.low) << "push " << c.push;
        EXPECT_FLOAT_EQ(r.high, c.high) << "push " << c.push;
    }
    // Crossing needs its own rig, because the drags above have already changed their values.
    RangeRig r(0.2f, 0.5f);
    r.range->allowCrossing = true;
    r.rig.drag(CPoint(28, 20), {CPoint(80, 20)});
    EXPECT_FLOAT_EQ(r.low, 0.7f) << "with crossing the minimum passes the maximum";
    EXPECT_FLOAT_EQ(r.high, 0.5f);
}

// At full range a span would have no room to move, so the press goes to a handle instead. The
// handles stand at 10 and 110 with their middle at 60, so 40 belongs to the minimum (tag 3) and 80
// to the maximum (tag 4).
TEST(KxMinMaxControl, AtFullRangeAPressBetweenGrabsTheNearerHandle) {
    struct Case {
        long x;
        long tag;
    };
    for (const Case c : {Case{40, 3L}, Case{80, 4L}}) {
        RangeRig r;
        r.rig.press(CPoint(c.x, 20));
        EXPECT_TRUE(r.range->tracking);
        EXPECT_FALSE(r.range->draggingSpan);
        EXPECT_EQ(r.range->getTag(), c.tag) << "press at " << c.x;
        r.rig.release(CPoint(c.x, 20));
    }
}

TEST(KxMinMaxControl, ASpanDragStopsAtTheEndsKeepingItsWidth) {
    RangeRig r(0.2f, 0.5f);
    r.rig.press(CPoint(50, 20));
    ASSERT_TRUE(r.range->draggingSpan);
    EXPECT_EQ(r.range->getTag(), 3) << "a span drag keeps the tag";
    EXPECT_EQ(r.range->spanSteps, 0) << "no step arithmetic without steps";
    // The pointer moved 30 pixels of 100, so both values rise by 0.3.
    r.rig.move(CPoint(80, 20));
    EXPECT_FLOAT_EQ(r.low, 0.5f);
    EXPECT_FLOAT_EQ(r.high, 0.8f);
    const size_t reports = r.rig.listener.values.size();
    // Another 30 pixels would put the high value at 1.1. The whole step is dropped, not shortened
    // to end at 1.0, which is what keeps the width at 0.3.
    r.rig.move(CPoint(110, 20));
    EXPECT_FLOAT_EQ(r.low, 0.5f) << "past the end the step is dropped";
    EXPECT_FLOAT_EQ(r.high, 0.8f);
    EXPECT_EQ(r.rig.listener.values.size(), reports) << "a dropped step is not reported";
    // A jump far past the other end must not squeeze the span either; only the width is checked
    // here, not where the span stops.
    r.rig.move(CPoint(-20, 20));
    EXPECT_FLOAT_EQ(r.high - r.low, 0.3f);
    r.rig.release(CPoint(-20, 20));
}

TEST(KxMinMaxControl, ASteppedSpanDragKeepsItsStepCount) {
    RangeRig r(0.3f, 0.7f);
    r.range->stepCount = 5;
    r.rig.press(CPoint(55, 20));
    EXPECT_EQ(r.range->spanSteps, 2); // trunc(4 x 0.7 + 0.5) - trunc(4 x 0.3 + 0.5)
    // Twenty pixels are one fifth of the width, so both values go up one step. 0.5 and 0.9 are
    // again middles of fifths and still two steps apart.
    r.rig.move(CPoint(75, 20));
    EXPECT_FLOAT_EQ(r.low, 0.5f);
    EXPECT_FLOAT_EQ(r.high, 0.9f);
    r.rig.release(CPoint(75, 20));
}

// The clicks build on each other: the second leaves tag 4, so the third shows that the tag also
// changes back.
TEST(KxMinMaxControl, HandlesSwitchTheTag) {
    RangeRig r(0.2f, 0.5f);
    r.rig.click(CPoint(5 + 10, 20));
    EXPECT_EQ(r.range->getTag(), 3);
    r.rig.click(CPoint(105, 20));
    EXPECT_EQ(r.range->getTag(), 4) << "right of the maximum handle";
    r.rig.click(CPoint(29, 20));
    EXPECT_EQ(r.range->getTag(), 3) << "on the minimum handle";
}

TEST(KxMinMaxControl, ARightClickOpensTheMenuAtThePressPoint) {
    RangeRig r(0.2f, 0.5f);
    auto* menu = new MenuRecorder(r.rig.frame.get());
    menu->setVisible(false);
    r.range->addMenu(menu);
    // This result tells the frame to send no moves and no release, which is why the test doesn't
    // release the button here.
    EXPECT_EQ(r.rig.press(CPoint(50, 25), kRButton), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_EQ(menu->shown, 1);
    EXPECT_EQ(menu->mode, kModalCloseOutside);
    EXPECT_EQ(menu->point, CPoint(50, 25));
    EXPECT_EQ(menu->shownId, 3);
    EXPECT_EQ(menu->shownArea, CRect(10, 10, 110, 30));
    EXPECT_FALSE(menu->placeLeft);
    EXPECT_EQ(menu->additionalId, 3);
    EXPECT_EQ(menu->additionalOffset, 0);
    // The menu's own rectangle was moved so that its top left corner is the press point.
    EXPECT_EQ(menu->getViewSize(), CRect(50, 25, 70, 45));
    EXPECT_TRUE(menu->isVisible());
    EXPECT_FALSE(r.range->tracking) << "no drag follows the menu";
    EXPECT_TRUE(r.rig.listener.events.empty());

    // With no menu attached the right button counts as an ordinary press, so this one does need
    // its release.
    RangeRig plain(0.2f, 0.5f);
    EXPECT_EQ(plain.rig.press(CPoint(50, 25), kRButton), kMouseEventHandled) << "without a menu: a press";
    plain.rig.release(CPoint(50, 25), kRButton);
}

TEST(KxMinMaxControl, ADragIsOneUndoStepAndOneHostGesture) {
    RangeRig r(0.2f, 0.5f);
    r.range->undoMode = undoParameter;
    // The drag ends with a release at its last point, and that release reports once more although
    // the pointer hasn't moved since 40.
    r.rig.drag(CPoint(29, 20), {CPoint(31, 20), CPoint(35, 20), CPoint(40, 20)});
    EXPECT_EQ(r.rig.plugin.steps(), 1u);
    EXPECT_EQ(r.rig.host.count(audioMasterBeginEdit), 1u);
    EXPECT_EQ(r.rig.host.count(audioMasterEndEdit), 1u);
    EXPECT_EQ(r.rig.listener.count("begin"), 1);
    EXPECT_EQ(r.rig.listener.count("end"), 1);
    EXPECT_EQ(r.rig.listener.count("changed"), 4); // three moves and the release
}

// RangeRig always sets both sources, so this control is built by hand without them. The handler is
// called directly to see its own answer.
TEST(KxMinMaxControl, APressWithoutSourcesIsIgnored) {
    WidgetRig rig(200, 60);
    auto* range = new KxMinMaxControl(CRect(10, 10, 110, 30), &rig.listener, 3, 4, rig.frame.get());
    rig.frame->addView(range);
    CPoint p(50, 20);
    EXPECT_EQ(range->onMouseDown(p, kLButton, 0), kMouseEventNotHandled);
    EXPECT_FALSE(range->tracking);
}

TEST(KxMinMaxControl, ASourceChangedElsewhereMarksItDirtyButNotDuringADrag) {
    RangeRig r(0.2f, 0.5f);
    r.range->setDirty(false);
    r.low = 0.3f;
    r.range->update(nullptr);
    EXPECT_TRUE(r.range->isDirty());
    // The control takes the changed source here, so that the next check starts from equal values
    // and depends on the drag alone.
    r.rig.idle();
    r.rig.press(CPoint(50, 20));
    r.range->setDirty(false);
    // The source now differs from the control just as it did above; only the running drag keeps
    // the control from being marked dirty.
    r.high = 0.9f;
    r.range->update(nullptr);
    EXPECT_FALSE(r.range->isDirty());
    r.rig.release(CPoint(50, 20));
}

TEST(KxMinMaxControl, Picture) {
    RangeRig r(0.25f, 0.75f);
    float third = 0.5f;
    auto minImage = solidBitmap(6, 20, CColor{40, 120, 220, 255});
    auto maxImage = solidBitmap(6, 20, CColor{220, 160, 40, 255});
    r.range->minHandle = minImage.get();
    r.range->maxHandle = maxImage.get();
    r.range->thirdSource = &third;
    r.rig.frame->setBackgroundColor(CColor{30, 30, 30, 255});
    r.rig.frame->invalid();
    // The colour is not used. The call is there to have the frame drawn before its back buffer is
    // compared.
    r.rig.pixel(CPoint(0, 0));
    EXPECT_TRUE(matchesGolden(r.rig.frame->getBackBuffer()->getSurface(), "widgets", "range-control", exactWithin(0)));
}

TEST(KxMinMaxControl, ACancelledDragEndsTheHostGestureItBegan) {
    RangeRig r(0.2f, 0.5f);
    r.rig.press(CPoint(29, 20));
    r.range->onMouseCancelled(0);
    EXPECT_EQ(r.rig.host.count(audioMasterBeginEdit), 1u);
    EXPECT_EQ(r.rig.host.count(audioMasterEndEdit), 1u);
    EXPECT_FALSE(r.range->tracking);
    // A second cancel finds no open gesture. Ending it again would leave the host with more ends
    // than begins.
    r.range->onMouseCancelled(0);
    EXPECT_EQ(r.rig.host.count(audioMasterEndEdit), 1u) << "only a gesture that began ends";
}
