// The button row view on the widget rig: which step a point hits, clicks that
// advance on release, painting drags, clearing with the right button, the
// exclusive mode, the context menu, the wheel and the undo steps of a gesture.
#include "KxBtnLine.h"
#include "KxBtnLineView.h"
#include "KxWidgetRig.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using kxtest::WidgetRig;

// Eight steps of 20 pixels from x = 10; step i's centre is at 20 + 20 i.
class BtnLineViewTest : public ::testing::Test {
protected:
    // With a maximum of 3 a step has four states, 0 to 3. The view is given a pointer to the
    // fixture's row, so the tests can change the row directly and see the view act on it.
    BtnLineViewTest() {
        model.maximum = 3.0f;
        view = new KxBtnLineView(CRect(10, 10, 170, 30), &rig.listener, 41, rig.frame.get());
        view->model = &model;
        rig.frame->addView(view);
    }
    static CPoint at(int step, int dx = 0) { return CPoint(20 + 20 * step + dx, 20); }
    std::vector<float> values() const {
        std::vector<float> out;
        for (std::uint64_t s = 0; s < model.steps; ++s) out.push_back(model.valueAt(s));
        return out;
    }
    // Writes only as many steps as the list holds; the steps after them keep their values.
    void set(const std::vector<float>& v) {
        for (std::size_t s = 0; s < v.size(); ++s) model.setValueAt(s, v[s]);
    }

    // Declared before the rig and therefore destroyed after it, so the row outlives the frame that
    // the view was added to.
    KxBtnLine model{nullptr, 8, 1};
    WidgetRig rig{300, 100};
    KxBtnLineView* view = nullptr;
};

TEST_F(BtnLineViewTest, SharedBorderBelongsToTheLeftStep) {
    // Dividing gives (50 - 10) / 20 = 2, yet step 1 must take the point: a step includes its right
    // border, and the left one wins.
    rig.click(CPoint(50, 20)); // the border of steps 1 and 2
    EXPECT_EQ(values(), (std::vector<float>{0, 1, 0, 0, 0, 0, 0, 0}));
    rig.click(CPoint(51, 30)); // inside step 2, on the bottom edge
    EXPECT_EQ(values(), (std::vector<float>{0, 1, 1, 0, 0, 0, 0, 0}));
}

TEST_F(BtnLineViewTest, ClickAdvancesTheStepOnReleaseAndWrapsAfterTheMaximum) {
    set({0, 0, 2});
    // The press alone must leave the value at 2, since it may still become a painting drag. The
    // release takes it to 3, and one more click wraps it to 0.
    EXPECT_EQ(rig.press(at(2)), kMouseEventHandled);
    EXPECT_EQ(model.valueAt(2), 2.0f);
    rig.release(at(2));
    EXPECT_EQ(model.valueAt(2), 3.0f);
    rig.click(at(2));
    EXPECT_EQ(model.valueAt(2), 0.0f);
}

TEST_F(BtnLineViewTest, DragPaintsBackToThePressStepAndRestoresNothing) {
    set({0, 0, 3, 0, 0, 0, 0, 0});
    // The pressed step's 3 is painted on every step from 2 to 6, though the pointer jumped there
    // in one move. Coming back to 4 leaves 5 and 6 painted.
    rig.drag(at(2), {at(6), at(4)});
    EXPECT_EQ(values(), (std::vector<float>{0, 0, 3, 3, 3, 3, 3, 0}));
    // Painting leftwards reaches back to the press step too; the release adds nothing.
    set({1, 0, 0, 2, 0, 0, 0, 0});
    rig.drag(at(3), {at(0)});
    EXPECT_EQ(values(), (std::vector<float>{2, 2, 2, 2, 0, 0, 0, 0}));
}

TEST_F(BtnLineViewTest, OnOffRowTogglesOnPressAndPaintsTheNewValue) {
    // With two states the press toggles at once, so the value to paint is already the new one:
    // step 0 turns to 1, and the drag carries that 1 to steps 1 and 2.
    model.maximum = 1.0f;
    set({0, 0, 0, 1});
    rig.press(at(0));
    EXPECT_EQ(model.valueAt(0), 1.0f);
    rig.move(at(2));
    rig.release(at(2));
    EXPECT_EQ(values(), (std::vector<float>{1, 1, 1, 1, 0, 0, 0, 0}));
    rig.click(at(3));
    EXPECT_EQ(model.valueAt(3), 0.0f);
}

TEST_F(BtnLineViewTest, RightPressAndDragClearStepByStep) {
    set({2, 2, 2, 2, 2, 2, 2, 2});
    rig.press(at(1), kRButton);
    EXPECT_EQ(model.valueAt(1), 0.0f);
    // Unlike left-button painting, clearing doesn't fill the gap: the jumps from 1 to 4 and from 4
    // to 6 leave steps 2, 3 and 5 at their value 2.
    rig.move(at(4), kRButton);
    rig.move(at(6), kRButton);
    rig.release(at(6), kRButton);
    EXPECT_EQ(values(), (std::vector<float>{2, 0, 2, 2, 0, 2, 0, 2}));
    // A Control-click is a right click.
    rig.click(at(7), kLButton | kApple);
    EXPECT_EQ(model.valueAt(7), 0.0f);
}

TEST_F(BtnLineViewTest, ExclusiveModeLeavesAtMostOneStepOn) {
    // The start has two steps on, which the mode itself would not leave. The press on step 3 turns
    // both off, and a second click turns step 3 off as well, so none on is allowed.
    view->mode = 1;
    set({0, 1, 0, 0, 1});
    EXPECT_EQ(rig.press(at(3)), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    rig.release(at(3));
    EXPECT_EQ(values(), (std::vector<float>{0, 0, 0, 1, 0, 0, 0, 0}));
    rig.click(at(3));
    EXPECT_EQ(values(), (std::vector<float>(8, 0.0f)));
    rig.wheel(at(5), 1.0f);
    EXPECT_EQ(values(), (std::vector<float>{0, 0, 0, 0, 0, 1, 0, 0}));
}

// The press is 3 pixels right of the centre, at x = 83, to tell the pointer from the step. The
// area handed to the menu starts at that 83 and keeps the view's other three sides, while the
// offset is the step number. The step's value must not change.
TEST_F(BtnLineViewTest, ShiftRightPressShowsTheContextMenuForTheStep) {
    auto* menu = new kxtest::MenuRecorder(rig.frame.get());
    view->addMenu(menu);
    set({2, 2, 2, 2});
    EXPECT_EQ(rig.press(at(3, 3), kRButton | kShift), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_EQ(menu->shown, 1);
    EXPECT_EQ(menu->mode, kModalCloseOutside);
    EXPECT_TRUE(menu->hadPoint);
    EXPECT_EQ(menu->point, at(3, 3));
    EXPECT_EQ(menu->shownId, 41);
    EXPECT_EQ(menu->shownArea, CRect(83, 10, 170, 30));
    EXPECT_FALSE(menu->placeLeft);
    EXPECT_EQ(menu->additionalId, 41);
    EXPECT_EQ(menu->additionalOffset, 3);
    EXPECT_EQ(model.valueAt(3), 2.0f);
    // Without Shift the right press clears as usual.
    rig.click(at(3), kRButton);
    EXPECT_EQ(menu->shown, 1);
    EXPECT_EQ(model.valueAt(3), 0.0f);
}

TEST_F(BtnLineViewTest, WheelStepsAStateAndPointsOutsideAreNotTaken) {
    // Turning down from 0 wraps to the maximum 3, and turning up from there wraps back to 0.
    EXPECT_TRUE(rig.wheel(at(0), -1.0f));
    EXPECT_EQ(model.valueAt(0), 3.0f);
    EXPECT_TRUE(rig.wheel(at(0), 1.0f));
    EXPECT_EQ(model.valueAt(0), 0.0f);
    EXPECT_FALSE(rig.wheel(CPoint(250, 20), 1.0f));
    EXPECT_EQ(rig.press(CPoint(250, 20)), kMouseEventNotHandled);
    view->setVisible(false);
    EXPECT_EQ(rig.press(at(0)), kMouseEventNotHandled);
}

TEST_F(BtnLineViewTest, EachGestureOpensOneUndoStepAndTheWheelNone) {
    view->undoMode = undoParameter;
    rig.click(at(1));
    EXPECT_EQ(rig.plugin.steps(), 1u);
    // Painting three further steps still belongs to the one gesture begun by the press, so the
    // count grows by one, not by one for each step.
    rig.drag(at(1), {at(2), at(3), at(4)});
    EXPECT_EQ(rig.plugin.steps(), 2u);
    rig.drag(at(5), {at(6)}, kRButton);
    EXPECT_EQ(rig.plugin.steps(), 3u);
    for (int i = 0; i < 3; ++i) rig.wheel(at(0), 1.0f);
    EXPECT_EQ(rig.plugin.steps(), 3u);
    view->undoMode = undoNone;
    rig.click(at(1));
    EXPECT_EQ(rig.plugin.steps(), 3u);
}

TEST_F(BtnLineViewTest, NotifyTellsTheListenerOfEveryChange) {
    rig.click(at(1));
    EXPECT_EQ(rig.listener.count("changed"), 0);
    view->notify = true;
    rig.click(at(1));                 // the release
    rig.drag(at(1), {at(2), at(3)});  // two paints
    rig.wheel(at(0), 1.0f);           // one step
    // The release gives one, the two paints two and the wheel one. The presses and the release
    // that ends the drag add none, and the click made before notify was set isn't counted.
    EXPECT_EQ(rig.listener.count("changed"), 4);
}

TEST_F(BtnLineViewTest, UpdateFollowsTheCursorStepAndTheCurrentDimension) {
    // Lets the first drawing pass, so that a dirty view afterwards can only come from update.
    rig.idle(2);
    EXPECT_FALSE(view->isDirty());
    model.cursorStep = 3;
    view->update(nullptr);
    EXPECT_TRUE(view->isDirty());
    EXPECT_EQ(view->shownCursorStep, 3u);
    rig.idle(1);
    EXPECT_FALSE(view->isDirty());
    model.currentDimension = 0;
    view->update(nullptr);
    EXPECT_FALSE(view->isDirty());
}

TEST_F(BtnLineViewTest, RowWithoutStepsTakesAPressAndChangesNothing) {
    // With no steps there is no cell to hit, yet the press and the wheel are still taken. Only a
    // view with no row at all turns the press down.
    KxBtnLine empty(nullptr, 0, 1);
    view->model = &empty;
    EXPECT_EQ(rig.press(at(1)), kMouseEventHandled);
    rig.release(at(1));
    EXPECT_TRUE(rig.wheel(at(1), 1.0f));
    // This also takes the view off the local row, which is gone at the end of the test while the
    // view lives on in the frame.
    view->model = nullptr;
    EXPECT_EQ(rig.press(at(1)), kMouseEventNotHandled);
}

} // namespace
