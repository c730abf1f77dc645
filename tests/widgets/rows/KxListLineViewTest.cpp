// The list row view and its value menu on the widget rig: where the menu opens,
// the adjust, paint and open-on-release gestures of the drag modes, one-based
// rows, Command-clicks, the menu's hover, choice and close, and a view that
// goes while its menu is open.
#include "KxListLine.h"
#include "KxListLineView.h"
#include "KxListLineViewMenu.h"
#include "KxWidgetRig.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using kxtest::WidgetRig;
using Picture = std::unique_ptr<CBitmap, void (*)(CBitmap*)>;

// Eight steps of 20 pixels from x = 10 (step i's centre at 20 + 20 i) over a
// list of five entries; the menu is a grid of 3 x 2 cells of 20 pixels.
class ListLineViewTest : public ::testing::Test {
protected:
    ListLineViewTest() {
        model.maximum = 5.0f;
        view = new KxListLineView(CRect(10, 10, 170, 30), &rig.listener, 42, rig.frame.get());
        view->model = &model;
        menu = view->valueMenu;
        menu->backgroundBitmap = background.get();
        menu->columns = 3;
        menu->rows = 2;
        menu->cellWidth = 20;
        menu->cellHeight = 20;
        view->menuYOffset = 12;
        rig.frame->addView(view);
    }
    static CPoint at(int step, int dy = 0) { return CPoint(20 + 20 * step, 20 + dy); }
    std::vector<float> values() const {
        std::vector<float> out;
        for (std::uint64_t s = 0; s < model.steps; ++s) out.push_back(model.valueAt(s));
        return out;
    }
    void set(const std::vector<float>& v) {
        for (std::size_t s = 0; s < v.size(); ++s) model.setValueAt(s, v[s]);
    }
    bool menuShown() const { return rig.frame->modalControl == menu && rig.frame->isChild(menu); }
    // The centre of menu cell i on the frame.
    CPoint cell(int i) const {
        CRect r;
        menu->getRect(r, i);
        return CPoint(menu->getViewSize().left + r.left + 10, menu->getViewSize().top + r.top + 10);
    }

    KxListLine model{nullptr, 8, 1};
    Picture background = kxtest::solidBitmap(60, 40, CColor{30, 30, 30, 255});
    WidgetRig rig{300, 100};
    KxListLineView* view = nullptr;
    KxListLineViewMenu* menu = nullptr;
};

TEST_F(ListLineViewTest, PressOpensTheMenuCentredOnThePointerInsideTheMouseArea) {
    struct Case {
        CPoint press;
        int xOffset;
        int centre;
        CRect expected;
    };
    const std::vector<Case> cases = {
        {CPoint(80, 20), 0, 0, CRect(50, 32, 110, 72)},   // centred
        {CPoint(15, 20), 0, 0, CRect(10, 32, 70, 72)},    // held at the left
        {CPoint(165, 20), 0, 0, CRect(110, 32, 170, 72)}, // held at the right
        {CPoint(80, 20), -5, 0, CRect(75, 32, 135, 72)},  // the owner's offset
        {CPoint(88, 20), 0, 1, CRect(50, 32, 110, 72)},   // over step 3's cell
    };
    for (const Case& c : cases) {
        view->menuXOffset = c.xOffset;
        view->centreOverStep = c.centre;
        EXPECT_EQ(rig.press(c.press), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
        EXPECT_TRUE(menuShown());
        EXPECT_EQ(menu->getViewSize(), c.expected);
        EXPECT_EQ(menu->getMouseableArea(), c.expected);
        EXPECT_EQ(menu->step, static_cast<std::uint64_t>((static_cast<long>(c.press.x) - 10) / 20));
        EXPECT_EQ(menu->hoverCell, -1);
        EXPECT_TRUE(view->menuOpen);
        // A press outside the menu closes it and chooses nothing.
        rig.click(CPoint(250, 90));
        EXPECT_FALSE(menuShown());
        EXPECT_FALSE(view->menuOpen);
        EXPECT_EQ(values(), (std::vector<float>(8, 0.0f)));
    }
}

TEST_F(ListLineViewTest, AdjustModeFollowsTheVerticalTravel) {
    view->dragMode = 1;
    set({0, 0, 0, 2});
    rig.press(at(3));
    EXPECT_FLOAT_EQ(view->paintValue, 0.375f);
    rig.move(at(3, -25));
    EXPECT_FLOAT_EQ(view->paintValue, 0.625f);
    EXPECT_EQ(model.valueAt(3), 3.0f);
    rig.move(at(3, 200)); // far down: held at the first entry
    EXPECT_EQ(model.valueAt(3), 0.0f);
    rig.move(at(3, -300)); // far up: held at the last
    EXPECT_EQ(model.valueAt(3), 4.0f);
    rig.release(at(3));
    EXPECT_FALSE(menuShown());
}

TEST_F(ListLineViewTest, DragModeTwoOpensOnReleaseAdjustsOrPaints) {
    view->dragMode = 2;
    set({0, 0, 2});
    // Press and release without moving: the menu opens at the release point.
    EXPECT_EQ(rig.press(at(2)), kMouseEventHandled);
    EXPECT_FALSE(menuShown());
    rig.release(at(2));
    EXPECT_TRUE(menuShown());
    EXPECT_EQ(menu->getViewSize(), CRect(30, 32, 90, 72));
    rig.click(CPoint(250, 90));

    // Four pixels up: an adjust gesture.
    rig.press(at(2));
    rig.move(at(2, -4));
    EXPECT_EQ(view->moveState, 2);
    rig.move(at(2, -30));
    rig.release(at(2, -30));
    EXPECT_EQ(model.valueAt(2), 3.0f);
    EXPECT_FALSE(menuShown());

    // Sideways out of the cell: the pressed entry is painted under the pointer.
    rig.press(at(2));
    rig.move(at(3));
    rig.move(at(5));
    rig.release(at(5));
    EXPECT_EQ(view->moveState, 1);
    EXPECT_EQ(values(), (std::vector<float>{0, 0, 3, 3, 0, 3, 0, 0}));
    EXPECT_FALSE(menuShown());
}

TEST_F(ListLineViewTest, MenuOpenedOnReleaseEndsAtTheFrameHeight) {
    view->menuYOffset = 70; // the menu would reach 130 on a frame 100 high
    view->dragMode = 2;
    rig.click(at(1));
    ASSERT_TRUE(menuShown());
    EXPECT_EQ(menu->getViewSize(), CRect(10, 60, 70, 100));
    rig.click(CPoint(250, 5));
    // Opened on press it is not moved.
    view->dragMode = 0;
    rig.press(at(1));
    EXPECT_EQ(menu->getViewSize(), CRect(10, 90, 70, 130));
}

TEST_F(ListLineViewTest, PressDragOntoACellAndReleaseChoosesIt) {
    rig.press(at(2));
    ASSERT_TRUE(menuShown());
    rig.move(cell(4));
    rig.release(cell(4));
    EXPECT_FALSE(menuShown());
    EXPECT_EQ(model.valueAt(2), 4.0f);
    // A press on a cell chooses it at once, with one undo step of the menu.
    menu->undoMode = undoParameter;
    rig.press(at(6));
    rig.press(cell(1));
    EXPECT_EQ(model.valueAt(6), 1.0f);
    EXPECT_EQ(rig.plugin.steps(), 1u);
    EXPECT_FALSE(menuShown());
    rig.release(cell(1));
    EXPECT_EQ(model.valueAt(6), 1.0f);
}

TEST_F(ListLineViewTest, OneBasedRowsStoreTheEntryPlusOne) {
    view->oneBased = true;
    menu->oneBased = 1;
    rig.press(at(0));
    rig.press(cell(0));
    EXPECT_EQ(model.valueAt(0), 1.0f);
    rig.press(at(1));
    rig.press(cell(5));
    EXPECT_EQ(model.valueAt(1), 6.0f);
}

TEST_F(ListLineViewTest, CommandClickWrapsBothWays) {
    set({4, 0});
    EXPECT_EQ(rig.press(at(0), kLButton | kControl), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_EQ(model.valueAt(0), 0.0f);
    rig.press(at(1), kRButton | kControl);
    EXPECT_EQ(model.valueAt(1), 4.0f);
    EXPECT_FALSE(menuShown());
}

TEST_F(ListLineViewTest, RightButtonResetsAndShiftPaints) {
    model.defaultValue = 2.0f;
    set({4, 4, 4, 4, 4, 4, 1, 0});
    rig.drag(at(0), {at(2), at(3)}, kRButton);
    EXPECT_EQ(values(), (std::vector<float>{2, 4, 2, 2, 4, 4, 1, 0}));
    rig.drag(at(6), {at(4), at(5)}, kLButton | kShift);
    EXPECT_EQ(values(), (std::vector<float>{2, 4, 2, 2, 1, 1, 1, 0}));
    EXPECT_FALSE(menuShown());
    // Shift-right with a context menu shows it for the step.
    auto* extra = new kxtest::MenuRecorder(rig.frame.get());
    view->addMenu(extra);
    EXPECT_EQ(rig.press(at(5), kRButton | kShift), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_EQ(extra->shown, 1);
    EXPECT_EQ(extra->mode, kModalCloseOutside);
    EXPECT_EQ(extra->shownId, 42);
    EXPECT_EQ(extra->additionalOffset, 5);
    EXPECT_EQ(extra->shownArea, CRect(120, 10, 170, 30));
}

TEST_F(ListLineViewTest, WheelStepsTheEntryWithoutUndo) {
    view->undoMode = undoParameter;
    EXPECT_TRUE(rig.wheel(at(0), -1.0f));
    EXPECT_EQ(model.valueAt(0), 4.0f);
    EXPECT_TRUE(rig.wheel(at(0), 1.0f));
    EXPECT_EQ(model.valueAt(0), 0.0f);
    EXPECT_FALSE(rig.wheel(CPoint(250, 20), 1.0f));
    EXPECT_EQ(rig.plugin.steps(), 0u);
}

TEST_F(ListLineViewTest, ViewWithoutAMenuOrBackgroundTakesNoPress) {
    menu->backgroundBitmap = nullptr;
    EXPECT_EQ(rig.press(at(1)), kMouseEventNotHandled);
    EXPECT_TRUE(rig.wheel(at(1), 1.0f));
    EXPECT_EQ(model.valueAt(1), 1.0f);
    auto* bare = new KxListLineView(CRect(10, 40, 170, 60), nullptr, 1, rig.frame.get(), true);
    bare->model = &model;
    rig.frame->addView(bare);
    EXPECT_EQ(bare->valueMenu, nullptr);
    EXPECT_EQ(rig.press(CPoint(20, 50)), kMouseEventNotHandled);
    EXPECT_TRUE(rig.wheel(CPoint(20, 50), 1.0f));
    EXPECT_EQ(model.valueAt(0), 1.0f);
}

TEST_F(ListLineViewTest, HoverFollowsThePointerAndStaysWhenItLeavesTheCells) {
    rig.press(at(2));
    ASSERT_TRUE(menuShown());
    rig.frame->setCurrentMouseLocation(cell(4), 0);
    rig.idle();
    EXPECT_EQ(menu->hoverCell, 4);
    rig.frame->setCurrentMouseLocation(CPoint(250, 90), 0);
    rig.idle();
    EXPECT_EQ(menu->hoverCell, 4);
}

TEST_F(ListLineViewTest, ClosingTheMenuMarksTheFrameDirtyOnTheNextUpdate) {
    rig.press(at(2));
    rig.click(CPoint(250, 90));
    EXPECT_TRUE(view->menuJustClosed);
    EXPECT_EQ(view->infoHideTime, rig.frame->clock + rig.frame->infoExitDelay);
    rig.frame->setDirty(false);
    view->update(nullptr);
    EXPECT_TRUE(rig.frame->isDirty());
    EXPECT_FALSE(view->menuJustClosed);
}

TEST_F(ListLineViewTest, ViewDestroyedWithItsMenuOpenClosesItFirst) {
    rig.press(at(2));
    ASSERT_TRUE(menuShown());
    delete view;
    EXPECT_EQ(rig.frame->modalControl, nullptr);
    for (KxControl* c : rig.frame->controls) EXPECT_NE(c, static_cast<KxControl*>(menu));
    // The frame goes on taking presses and ticks.
    rig.click(at(2));
    rig.idle(2);
}

TEST_F(ListLineViewTest, FrameClosedWithTheMenuOpenDeletesBoth) {
    rig.press(at(2));
    ASSERT_TRUE(menuShown());
    rig.frame.reset();
}

} // namespace
