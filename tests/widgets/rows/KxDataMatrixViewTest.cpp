// The data-matrix view over a small poly matrix on the widget rig: the cell
// mapping, presses outside the view, the four edit modes, the Shift-right step of
// every cell, the wheel, the layer it shows and an empty grid.
#include "KxDataMatrixPolyFloat.h"
#include "KxDataMatrixView.h"
#include "KxWidgetRig.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using kxtest::WidgetRig;
using Grid = std::vector<std::vector<int>>; // rows of columns

// Four columns of 20 pixels and three rows of 10 from (10, 10); cells hold 0 .. 3.
class DataMatrixViewTest : public ::testing::Test {
protected:
    DataMatrixViewTest() {
        matrix.init(4, 3, 2, 4);
        view = new KxDataMatrixView(CRect(10, 10, 90, 40), &rig.listener, 43, rig.frame.get(), false);
        // Widens the mouse area by 6 pixels on each side, from (10, 10, 90, 40) to (4, 4, 96, 46).
        for (std::int32_t& m : view->mouseMargin) m = 6;
        view->init(&matrix, nullptr);
        rig.frame->addView(view);
    }
    static CPoint at(int column, int row) { return CPoint(20 + 20 * column, 15 + 10 * row); }
    // Takes its shape from the matrix's present sizes, so a test that sets a size to 0 must
    // restore it before comparing.
    Grid grid() const {
        Grid g(matrix.sizeY, std::vector<int>(matrix.sizeX));
        for (std::uint64_t r = 0; r < matrix.sizeY; ++r)
            for (std::uint64_t c = 0; c < matrix.sizeX; ++c) g[r][c] = matrix.getValueAnimationState(c, r);
        return g;
    }
    // The grid is indexed by row and then column, while the matrix takes the column first; hence
    // the swapped order in the call.
    void set(const Grid& g) {
        for (std::size_t r = 0; r < g.size(); ++r)
            for (std::size_t c = 0; c < g[r].size(); ++c) matrix.setValue(c, r, g[r][c]);
    }

    // Comes before the rig so that it is destroyed after it: the view holds a pointer to this
    // matrix.
    KxDataMatrixPolyFloat matrix{nullptr};
    WidgetRig rig{200, 100};
    KxDataMatrixView* view = nullptr;
};

TEST_F(DataMatrixViewTest, PointsOutsideMapToTheNearestEdgeCells) {
    EXPECT_EQ(view->getMouseableArea(), CRect(4, 4, 96, 46));
    EXPECT_EQ(view->pixToX(-100), 0u);
    // (35 - 10) / 20 is 1.25, which is column 1; 89 gives 3.95 and column 3. Results beyond the
    // grid are held at 0 or at the last cell.
    EXPECT_EQ(view->pixToX(35), 1u);
    EXPECT_EQ(view->pixToX(89), 3u);
    EXPECT_EQ(view->pixToX(500), 3u);
    EXPECT_EQ(view->pixToY(0), 0u);
    EXPECT_EQ(view->pixToY(25), 1u);
    EXPECT_EQ(view->pixToY(200), 2u);
}

TEST_F(DataMatrixViewTest, PressesOutsideTheViewSizeAreNotTakenInsideTheWiderMouseArea) {
    // One point on each side, left, top, right and bottom, within the 6-pixel margin but off the
    // view itself.
    for (const CPoint& p : {CPoint(6, 20), CPoint(50, 6), CPoint(94, 20), CPoint(50, 44)}) {
        EXPECT_EQ(rig.press(p), kMouseEventNotHandled) << p.x << "," << p.y;
        EXPECT_FALSE(rig.wheel(p, 1.0f));
    }
    EXPECT_EQ(grid(), Grid(3, std::vector<int>(4, 0)));
    view->setVisible(false);
    EXPECT_EQ(rig.press(at(1, 1)), kMouseEventNotHandled);
}

TEST_F(DataMatrixViewTest, EditModesPaintMoveStepAndFill) {
    struct Case {
        const char* what;
        std::uint64_t mode;
        CPoint press;
        long buttons;
        // Where the pointer goes between press and release; when empty, the release happens at the
        // press point.
        std::vector<CPoint> path;
        Grid expected;
    };
    // The values differ enough to tell a painted cell from a swapped one, and hold 3s that a step
    // down can lower.
    const Grid start = {{3, 1, 2, 1}, {0, 2, 0, 0}, {1, 0, 0, 3}};
    // Mode 0 paints the pressed value, mode 1 carries the cell along, mode 2 steps and then
    // paints, and mode 3 steps and then carries. Carrying swaps with each cell passed: 3 1 2 1
    // becomes 1 3 2 1, then 1 2 3 1, then 1 2 1 3. A fill uses the value after the step, so a 2
    // raised by Shift fills its row with 3.
    const std::vector<Case> cases = {
        {"paint past the right edge and above", 0, at(1, 1), kLButton, {CPoint(150, 35), CPoint(30, -20)},
         {{3, 2, 2, 1}, {0, 2, 0, 0}, {1, 0, 0, 2}}},
        {"move along the row", 1, at(0, 0), kLButton, {at(1, 0), at(2, 0), at(3, 0)},
         {{1, 2, 1, 3}, {0, 2, 0, 0}, {1, 0, 0, 3}}},
        {"step up", 2, at(2, 1), kLButton, {}, {{3, 1, 2, 1}, {0, 2, 1, 0}, {1, 0, 0, 3}}},
        {"step down and paint", 2, at(0, 0), kRButton, {at(1, 0)}, {{2, 2, 2, 1}, {0, 2, 0, 0}, {1, 0, 0, 3}}},
        {"Shift fills the row", 2, at(1, 1), kLButton | kShift, {}, {{3, 1, 2, 1}, {3, 3, 3, 3}, {1, 0, 0, 3}}},
        {"Command fills the column", 2, at(1, 1), kLButton | kControl, {}, {{3, 3, 2, 1}, {0, 3, 0, 0}, {1, 3, 0, 3}}},
        {"Command-right steps down into the column", 2, at(3, 2), kRButton | kControl, {},
         {{3, 1, 2, 2}, {0, 2, 0, 2}, {1, 0, 0, 2}}},
        {"a double click fills nothing", 2, at(1, 1), kLButton | kShift | kDoubleClick, {},
         {{3, 1, 2, 1}, {0, 3, 0, 0}, {1, 0, 0, 3}}},
        {"step and move", 3, at(0, 2), kLButton, {at(0, 1)}, {{3, 1, 2, 1}, {2, 2, 0, 0}, {0, 0, 0, 3}}},
        {"no such mode", 7, at(0, 2), kLButton, {at(0, 1)}, start},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        set(start);
        matrix.editMode = c.mode;
        // The press is taken and tracked in every case, even for mode 7, which edits nothing.
        EXPECT_EQ(rig.press(c.press, c.buttons), kMouseEventHandled);
        EXPECT_TRUE(view->tracking);
        for (const CPoint& p : c.path) rig.move(p, c.buttons);
        // Drops what the press and the moves reported, so that the count of one below belongs to
        // the release alone.
        rig.listener.clear();
        rig.release(c.path.empty() ? c.press : c.path.back(), c.buttons);
        EXPECT_FALSE(view->tracking);
        EXPECT_EQ(rig.listener.count("changed"), 1);
        EXPECT_EQ(grid(), c.expected);
    }
}

TEST_F(DataMatrixViewTest, ShiftRightStepsEveryCellAndStartsNoGesture) {
    set({{3, 1, 2, 1}, {0, 2, 0, 0}, {1, 0, 0, 3}});
    // The whole grid goes up by one, with 3 wrapping to 0, whichever cell was pressed. The press
    // is reported as not handled, and no tracking begins that a later move could paint with.
    EXPECT_EQ(rig.press(at(2, 2), kRButton | kShift), kMouseEventNotHandled);
    EXPECT_FALSE(view->tracking);
    EXPECT_EQ(grid(), (Grid{{0, 2, 3, 2}, {1, 3, 1, 1}, {2, 1, 1, 0}}));
}

TEST_F(DataMatrixViewTest, WheelStepsTheCellUnderThePointer) {
    EXPECT_TRUE(rig.wheel(at(3, 1), 1.0f));
    // Turning down from 0 wraps to 3, the highest of the four states.
    EXPECT_TRUE(rig.wheel(at(0, 0), -1.0f));
    EXPECT_EQ(grid(), (Grid{{3, 0, 0, 0}, {0, 0, 0, 1}, {0, 0, 0, 0}}));
}

TEST_F(DataMatrixViewTest, UpdateFollowsTheMatrixLayer) {
    // Uses up the first drawing, so the dirty mark below comes from the change of layer.
    rig.idle(2);
    EXPECT_FALSE(view->isDirty());
    matrix.currentLayer = 1;
    view->update(nullptr);
    EXPECT_TRUE(view->isDirty());
    EXPECT_EQ(view->shownLayer, 1u);
}

TEST_F(DataMatrixViewTest, EmptyGridDoesNothing) {
    // The first pass has no columns and the second no rows, since either one alone leaves the grid
    // without a cell.
    for (int which = 0; which < 2; ++which) {
        matrix.sizeX = which == 0 ? 0 : 4;
        matrix.sizeY = which == 0 ? 3 : 0;
        EXPECT_EQ(rig.press(at(1, 1)), kMouseEventNotHandled);
        EXPECT_EQ(rig.press(at(1, 1), kRButton | kShift), kMouseEventNotHandled);
        EXPECT_TRUE(rig.wheel(at(1, 1), 1.0f));
        // Asks only for the axis that is empty: there is no last cell to hold the result at, so
        // the answer is 0.
        EXPECT_EQ(which == 0 ? view->pixToX(50) : view->pixToY(20), 0u);
        // Gives the view a tick while the grid is empty, which it must get through as well.
        rig.idle(1);
    }
    // Restored so that grid() reads all twelve cells and shows that none was written in either
    // pass.
    matrix.sizeX = 4;
    matrix.sizeY = 3;
    EXPECT_EQ(grid(), Grid(3, std::vector<int>(4, 0)));
}

} // namespace
