/*
 * Drives a frame with injected mouse and key input and compares the order in which its views
 * report what reached them. A press picks a view from the top down, and the view that keeps it
 * receives that pointer's moves until the release or a cancel. Views share one log through a
 * reference, so a single list shows both who was asked and in which order. Later tests cover
 * focus, cursors, idle redraws, and the path of an edit from a control to the host.
 */
#include "AEffGUIEditor.h"
#include "AudioEffectX.h"
#include "CControl.h"
#include "CFrame.h"
#include "KxFakeHost.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using kxtest::FakeHost;
using kxtest::isCall;

namespace {

// Records what reaches it and answers presses with a set result.
class RecordingView : public CView {
public:
    RecordingView(const CRect& r, std::string name, std::vector<std::string>& log,
                  CMouseEventResult pressResult = kMouseEventHandled)
        : CView(r), name(std::move(name)), log(log), pressResult(pressResult) {}

    CMouseEventResult onMouseDown(CPoint& where, const long&, unsigned pointer) override {
        record("down", where, pointer);
        return pressResult;
    }
    CMouseEventResult onMouseMoved(CPoint& where, const long&, unsigned pointer) override {
        record("moved", where, pointer);
        return kMouseEventHandled;
    }
    CMouseEventResult onMouseUp(CPoint& where, const long&, unsigned pointer) override {
        record("up", where, pointer);
        return kMouseEventHandled;
    }
    void onMouseCancelled(unsigned pointer) override { log.push_back(name + " cancelled " + std::to_string(pointer)); }
    long onKeyDown(VstKeyCode& key) override {
        log.push_back(name + " key " + std::to_string(key.character));
        return keyResult;
    }

    // -1 means not handled, so the frame offers the key to the next candidate.
    long keyResult = -1;

private:
    void record(const char* what, const CPoint& where, unsigned pointer) {
        log.push_back(name + " " + what + " " + std::to_string(pointer) + " @" + std::to_string(int(where.x)) + "," +
                      std::to_string(int(where.y)));
    }
    std::string name;
    std::vector<std::string>& log;
    CMouseEventResult pressResult;
};

struct FrameFixture : ::testing::Test {
    std::vector<std::string> log;
    CFrame* frame = new CFrame(CRect(0, 0, 200, 100), nullptr, nullptr);
    // Runs before the members are destroyed, so the views go while the log they refer to still
    // exists.
    ~FrameFixture() override { frame->forget(); }

    // Later views lie above earlier ones. The frame owns the view, and the returned pointer is for
    // changing its settings.
    RecordingView* add(const CRect& r, const char* name, CMouseEventResult result = kMouseEventHandled) {
        auto* v = new RecordingView(r, name, log, result);
        frame->addView(v);
        return v;
    }
};

using MouseRouting = FrameFixture;

// The point (30, 30) lies in three views. The top one is hidden and the middle one takes no mouse,
// so the press falls through to the bottom one, and neither of the others logs it.
TEST_F(MouseRouting, APressGoesToTheTopmostVisibleMouseEnabledViewHoldingIt) {
    add(CRect(0, 0, 100, 100), "bottom");
    add(CRect(10, 10, 60, 60), "middle")->setMouseEnabled(false);
    add(CRect(20, 20, 50, 50), "top")->setVisible(false);
    add(CRect(150, 0, 200, 100), "aside");
    EXPECT_EQ(frame->injectMouseDown(CPoint(30, 30), kLButton), kMouseEventHandled);
    EXPECT_EQ(log, std::vector<std::string>{"bottom down 0 @30,30"});
    log.clear();
    frame->injectMouseUp(CPoint(30, 30), kLButton);
    // The right and bottom edges of a mouseable area lie outside it.
    EXPECT_EQ(frame->injectMouseDown(CPoint(100, 50), kLButton), kMouseEventNotHandled);
    EXPECT_EQ(frame->injectMouseDown(CPoint(99, 99), kLButton), kMouseEventHandled);
}

struct ResultCase {
    CMouseEventResult topResult;
    std::vector<std::string> expected;
};

class PressResults : public FrameFixture, public ::testing::WithParamInterface<ResultCase> {};

// Two views cover the same area and the upper one's answer decides. The move after the release
// carries no button and must not be logged, as the capture has ended by then.
TEST_P(PressResults, OneKeepsThePointerTwoAndZeroPassItOnThreeEndsIt) {
    add(CRect(0, 0, 100, 100), "below");
    add(CRect(0, 0, 100, 100), "top", GetParam().topResult);
    frame->injectMouseDown(CPoint(5, 5), kLButton);
    frame->injectMouseMoved(CPoint(6, 7), kLButton);
    frame->injectMouseUp(CPoint(6, 7), kLButton);
    frame->injectMouseMoved(CPoint(8, 8), 0);
    EXPECT_EQ(log, GetParam().expected);
}

// Not handled and not implemented act alike: the lower view gets the press and captures the
// pointer. The last result consumes the press without a capture, so neither view sees the move or
// the release.
INSTANTIATE_TEST_SUITE_P(
    Kit, PressResults,
    ::testing::Values(ResultCase{kMouseEventHandled, {"top down 0 @5,5", "top moved 0 @6,7", "top up 0 @6,7"}},
                      ResultCase{kMouseEventNotHandled,
                                 {"top down 0 @5,5", "below down 0 @5,5", "below moved 0 @6,7", "below up 0 @6,7"}},
                      ResultCase{kMouseEventNotImplemented,
                                 {"top down 0 @5,5", "below down 0 @5,5", "below moved 0 @6,7", "below up 0 @6,7"}},
                      ResultCase{kMouseDownEventHandledButDontNeedMovedOrUpEvents, {"top down 0 @5,5"}}));

TEST_F(MouseRouting, PointersZeroAndOneAreKeptApart) {
    add(CRect(0, 0, 100, 100), "left");
    add(CRect(100, 0, 200, 100), "right");
    frame->injectMouseDown(CPoint(10, 10), kLButton, 0);
    frame->injectMouseDown(CPoint(110, 10), kLButton, 1);
    // Pointer 0 moves over the right view and pointer 1 over the left, yet both stay with the view
    // they pressed.
    frame->injectMouseMoved(CPoint(150, 50), kLButton, 0);
    frame->injectMouseMoved(CPoint(20, 20), kLButton, 1);
    frame->injectMouseUp(CPoint(150, 50), kLButton, 0);
    frame->injectMouseMoved(CPoint(21, 21), kLButton, 1);
    frame->injectMouseUp(CPoint(21, 21), kLButton, 1);
    EXPECT_EQ(log, (std::vector<std::string>{"left down 0 @10,10", "right down 1 @110,10", "left moved 0 @150,50",
                                             "right moved 1 @20,20", "left up 0 @150,50", "right moved 1 @21,21",
                                             "right up 1 @21,21"}));
    // Two pointers are tracked; index 2 is refused even over a view that would take it.
    EXPECT_EQ(frame->injectMouseDown(CPoint(10, 10), kLButton, 2), kMouseEventNotHandled);
}

TEST_F(MouseRouting, ACancelReachesTheCapturingViewOnceAndEndsTheCapture) {
    add(CRect(0, 0, 100, 100), "a");
    add(CRect(100, 0, 200, 100), "b");
    frame->injectMouseDown(CPoint(10, 10), kLButton, 0);
    frame->injectMouseDown(CPoint(110, 10), kLButton, 1);
    frame->onMouseCancelled(1);
    // The second cancel finds no capture and logs nothing, and the move behind it has no receiver.
    // Pointer 0 keeps its own capture throughout.
    frame->onMouseCancelled(1);
    frame->injectMouseMoved(CPoint(120, 10), kLButton, 1);
    EXPECT_EQ(frame->getMouseDownView(0), frame->getView(0));
    EXPECT_EQ(frame->getMouseDownView(1), nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"a down 0 @10,10", "b down 1 @110,10", "b cancelled 1"}));
}

TEST_F(MouseRouting, ChildrenOfAContainerSeeTheirContainersCoordinates) {
    auto* box = new CViewContainer(CRect(50, 20, 150, 80), frame);
    frame->addView(box);
    box->addView(new RecordingView(CRect(10, 10, 30, 30), "inner", log));
    // The box starts at (50, 20), so (65, 35) becomes (15, 15), inside the inner view's 10 to 30.
    // The inner view's own origin is not taken off.
    frame->injectMouseDown(CPoint(65, 35), kLButton);
    frame->injectMouseUp(CPoint(70, 40), kLButton);
    EXPECT_EQ(log, (std::vector<std::string>{"inner down 0 @15,15", "inner up 0 @20,20"}));
    CPoint p(0, 0);
    box->getView(0)->localToFrame(p);
    EXPECT_EQ(p, CPoint(50, 20));
}

TEST_F(MouseRouting, GetViewAtSkipFindsTheHighestVisibleChildBelowTheSkippedOne) {
    RecordingView* bottom = add(CRect(0, 0, 100, 100), "bottom");
    RecordingView* hidden = add(CRect(0, 0, 100, 100), "hidden");
    RecordingView* middle = add(CRect(0, 0, 50, 50), "middle");
    RecordingView* top = add(CRect(0, 0, 100, 100), "top");
    hidden->setVisible(false);
    EXPECT_EQ(frame->getViewAt(CPoint(10, 10), top), middle);
    // All four edges of the mouseable area count.
    EXPECT_EQ(frame->getViewAt(CPoint(50, 50), top), middle);
    // Outside the middle view, and the next one down is hidden, so the bottom view is found.
    EXPECT_EQ(frame->getViewAt(CPoint(60, 60), top), bottom);
    EXPECT_EQ(frame->getViewAt(CPoint(10, 10), middle), bottom);
    EXPECT_EQ(frame->getViewAt(CPoint(10, 10), bottom), nullptr);
    // The cast picks the overload that takes a view to skip. A null view, or one that is not a
    // child of the frame, gives no result and does not fall back to a search from the top.
    EXPECT_EQ(frame->getViewAt(CPoint(10, 10), static_cast<CView*>(nullptr)), nullptr);
    RecordingView stranger(CRect(0, 0, 10, 10), "stranger", log);
    EXPECT_EQ(frame->getViewAt(CPoint(5, 5), &stranger), nullptr);
    frame->setVisible(false);
    EXPECT_EQ(frame->getViewAt(CPoint(10, 10), top), nullptr);
}

TEST_F(MouseRouting, TheModalViewTakesEveryPressAndTheFocusViewTheKeys) {
    RecordingView* under = add(CRect(0, 0, 200, 100), "under");
    auto* modal = new RecordingView(CRect(150, 50, 200, 100), "modal", log);
    EXPECT_EQ(frame->setModalView(modal), 1);
    // The point lies outside the modal view and inside the one under it, so position plays no part
    // while a modal view is set.
    frame->injectMouseDown(CPoint(10, 10), kLButton);
    frame->injectMouseUp(CPoint(10, 10), kLButton);
    EXPECT_EQ(log, (std::vector<std::string>{"modal down 0 @10,10", "modal up 0 @10,10"}));
    log.clear();

    under->setWantsFocus(true);
    frame->setFocusView(under);
    VstKeyCode key{'a', 0, 0};
    // The focus view is asked first, and the modal view next when the first answers -1. The result
    // is that of the last one asked: -1 here, then 1 once the modal view takes the key.
    EXPECT_EQ(frame->injectKeyDown(key), -1);
    modal->keyResult = 1;
    EXPECT_EQ(frame->injectKeyDown(key), 1);
    EXPECT_EQ(log, (std::vector<std::string>{"under key 97", "modal key 97", "under key 97", "modal key 97"}));
    frame->setModalView(nullptr);
    EXPECT_EQ(frame->getModalView(), nullptr);
    EXPECT_EQ(frame->getNbViews(), 1);
    // Taking the modal view out of the frame leaves the test's own reference, which is given up
    // here.
    modal->forget();
}

TEST_F(MouseRouting, TabMovesTheFocusToTheNextViewThatWantsIt) {
    RecordingView* a = add(CRect(0, 0, 10, 10), "a");
    add(CRect(10, 0, 20, 10), "b");
    RecordingView* c = add(CRect(20, 0, 30, 10), "c");
    a->setWantsFocus(true);
    c->setWantsFocus(true);
    frame->setFocusView(a);
    VstKeyCode tab{0, VKEY_TAB, 0};
    // The view in between does not want the focus, so tab goes from the first to the third and
    // then wraps round. With shift it wraps the other way, from the first to the third.
    EXPECT_EQ(frame->injectKeyDown(tab), 1);
    EXPECT_EQ(frame->getFocusView(), c);
    EXPECT_EQ(frame->injectKeyDown(tab), 1);
    EXPECT_EQ(frame->getFocusView(), a);
    VstKeyCode backTab{0, VKEY_TAB, MODIFIER_SHIFT};
    EXPECT_EQ(frame->injectKeyDown(backTab), 1);
    EXPECT_EQ(frame->getFocusView(), c);
}

TEST_F(MouseRouting, TheFrameKnowsTheMouseAndRecordsCursors) {
    CPoint where;
    EXPECT_FALSE(frame->getCurrentMouseLocation(where));
    frame->injectMouseDown(CPoint(12, 34), kLButton | kShift);
    ASSERT_TRUE(frame->getCurrentMouseLocation(where));
    EXPECT_EQ(where, CPoint(12, 34));
    EXPECT_EQ(frame->getCurrentMouseButtons(), kLButton | kShift);
    frame->injectMouseUp(CPoint(13, 35), kLButton);
    EXPECT_EQ(frame->getCurrentMouseButtons(), 0);
    frame->setCursor(kCursorHand);
    frame->setCursor(kCursorHSize);
    frame->setCursor(kCursorDefault);
    EXPECT_EQ(frame->cursorHistory(), (std::vector<int>{9, 2, 0}));
}

// A control whose idle-time value change makes it dirty.
class ValueView : public CControl {
public:
    using CControl::CControl;
    void draw(CDrawContext*) override {
        ++draws;
        // Clears the mark, or the next idle would draw the control again.
        setDirty(false);
    }
    int draws = 0;
};

TEST_F(MouseRouting, IdleInvalidatesAndRedrawsOnlyDirtyViews) {
    auto* a = new ValueView(CRect(0, 0, 20, 20));
    auto* b = new ValueView(CRect(40, 0, 60, 20));
    frame->addView(a);
    frame->addView(b);
    // The first idle takes care of whatever the new views still need drawn; the records and
    // counters then start from zero.
    frame->idle();
    frame->clearRecords();
    a->draws = b->draws = 0;
    // The value differs from the one drawn last, which makes this control dirty; its rectangle is
    // then the one both invalidated and drawn.
    b->setValue(0.7f);
    frame->idle();
    EXPECT_EQ(frame->invalidatedRects(), std::vector<CRect>{CRect(40, 0, 60, 20)});
    EXPECT_EQ(frame->drawnRects(), std::vector<CRect>{CRect(40, 0, 60, 20)});
    EXPECT_EQ(a->draws, 0);
    EXPECT_EQ(b->draws, 1);
    frame->idle();
    EXPECT_EQ(b->draws, 1);
    EXPECT_EQ(frame->getTicks(), 3u);
}

class EditEffect : public AudioEffectX {
public:
    explicit EditEffect(audioMasterCallback master) : AudioEffectX(master, 1, 1) {}
    void processReplacing(float**, float**, VstInt32) override {}
};

// Stores the tag for a begin and its negative for an end, so one list holds kind and order. A tag
// of 0 would not tell them apart.
class ListenerLog : public CControlListener {
public:
    void valueChanged(CControl*) override {}
    void controlBeginEdit(CControl* c) override { events.push_back(c->getTag()); }
    void controlEndEdit(CControl* c) override { events.push_back(-c->getTag()); }
    std::vector<long> events;
};

TEST(KitControl, BeginAndEndEditReachTheHostAsOpcodes43And44) {
    FakeHost host;
    auto* effect = new EditEffect(host.callback());
    auto* editor = new AEffGUIEditor(effect);
    // The frame gets the editor, which got the effect: this chain is how a control's edit finds
    // the host callback.
    auto* frame = new CFrame(CRect(0, 0, 100, 100), nullptr, editor);
    ListenerLog listener;
    auto* control = new CControl(CRect(0, 0, 10, 10), &listener, 17);
    frame->addView(control);
    host.clear();
    control->beginEdit();
    control->endEdit();
    auto calls = host.calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_TRUE(isCall(calls[0], 43, 17));
    EXPECT_TRUE(isCall(calls[1], 44, 17));
    EXPECT_EQ(listener.events, (std::vector<long>{17, -17}));
    frame->forget();
    delete effect;
}

TEST(KitControl, ADirtyValueIsTheOneNotYetDrawn) {
    CControl control(CRect(0, 0, 10, 10));
    EXPECT_FALSE(control.isDirty());
    control.setValue(0.25f);
    EXPECT_TRUE(control.isDirty());
    control.setDirty(false);
    EXPECT_FALSE(control.isDirty());
    // The maximum drops below the value 0.25, and bounceValue then brings the value back to 0.2.
    control.setMax(0.2f);
    control.bounceValue();
    EXPECT_EQ(control.getValue(), 0.2f);
}

} // namespace
