// The radio matrix on the widget rig: the cell under a point, stepping with
// wrap-around, drags that report each cell, the context menu, an unknown
// stepping button, a grid without cells, and its picture.
#include "KxRadioMatrix.h"
#include "KxWidgetRig.h"

#include <gtest/gtest.h>

using namespace kxtest;

namespace {

// A 4 x 2 matrix of 80 x 40 pixels at (10, 10); its listener copies the
// selection into the source, as an owner does.
struct MatrixRig {
    // As in the range rig, the source pointer and the lambda lead into this object, so it must not
    // be copied or moved after construction.
    WidgetRig rig{120, 70};
    float selected = 0.0f;
    KxRadioMatrix* matrix;
    MatrixRig() {
        matrix = new KxRadioMatrix(CRect(10, 10, 90, 50), &rig.listener, 7, rig.frame.get());
        matrix->valueSource = &selected;
        // Four columns on 80 pixels and two rows on 40 make cells of 20 x 20. cellCount is set
        // separately and has to agree with columns times rows, as stepping wraps on it.
        matrix->columns = 4;
        matrix->rows = 2;
        matrix->cellCount = 8;
        rig.frame->addView(matrix);
        rig.listener.onChange = [this](CControl* c) { selected = c->getValue(); };
    }
};

// A stepping button as the matrix's listener hears it.
struct SteppingButton : KxControl {
    // The button belongs to no frame and has no listener. Tests hand it to the matrix's
    // valueChanged themselves, so only its tag and value matter.
    SteppingButton(long tag, float v) : KxControl(CRect(0, 0, 1, 1), nullptr, tag, nullptr) { value = v; }
};

} // namespace

// The index is row * 4 + column. For (40, 35) the column is (40 - 10) / 20 = 1 and the row is (35
// - 10) / 20 = 1, which gives 5. At x = 90 the division gives column 4, which is held at 3, and at
// y = 50 row 2 is held at 1.
TEST(KxRadioMatrix, APressSelectsTheCellUnderThePointer) {
    struct Case {
        CPoint where;
        float index;
    };
    for (const Case c : {Case{CPoint(40, 35), 5.0f}, Case{CPoint(90, 20), 3.0f}, Case{CPoint(10, 50), 4.0f},
                         Case{CPoint(89, 49), 7.0f}}) {
        MatrixRig m;
        m.rig.click(c.where);
        EXPECT_EQ(m.selected, c.index) << c.where.x << ", " << c.where.y;
    }
    MatrixRig m;
    EXPECT_EQ(m.matrix->pixToX(90), 3) << "the right edge is the last column";
    EXPECT_EQ(m.matrix->pixToY(50), 1);
    // Points left of the matrix are held at the first column, so the result can always serve as a
    // column.
    EXPECT_EQ(m.matrix->pixToX(0), 0);
}

// Tag 10051 steps up and 10052 steps down. With eight cells, 7 + 1 goes to 0 and 0 - 1 goes to 7.
// The last case carries a button value of 1 and must neither step nor report; the others step at
// button value 0.
TEST(KxRadioMatrix, SteppingWrapsBothWays) {
    struct Case {
        long tag;
        float from, buttonValue, to;
    };
    for (const Case c : {Case{10051, 7.0f, 0.0f, 0.0f}, Case{10052, 0.0f, 0.0f, 7.0f}, Case{10051, 3.0f, 0.0f, 4.0f},
                         Case{10052, 3.0f, 0.0f, 2.0f}, Case{10051, 3.0f, 1.0f, 3.0f}}) {
        MatrixRig m;
        // Source and control are set to the same cell, so the step starts from c.from whichever of
        // the two is read.
        m.selected = c.from;
        m.matrix->setValue(c.from);
        SteppingButton button(c.tag, c.buttonValue);
        m.matrix->valueChanged(&button);
        EXPECT_EQ(m.selected, c.to) << "tag " << c.tag << " from " << c.from << " button " << c.buttonValue;
        EXPECT_EQ(m.rig.listener.count("changed"), c.buttonValue == 0.0f ? 1 : 0);
    }
}

TEST(KxRadioMatrix, ADragReportsEachCellAndTheReleaseSetsWithoutReporting) {
    MatrixRig m;
    // The last move goes down one row within column 3, from cell 3 to 3 + 4 = 7. The release at
    // that same point adds no sixth value.
    m.rig.drag(CPoint(15, 15), {CPoint(35, 15), CPoint(55, 15), CPoint(75, 15), CPoint(75, 45)});
    EXPECT_EQ(m.rig.listener.values, (std::vector<float>{0.0f, 1.0f, 2.0f, 3.0f, 7.0f}));
    m.rig.listener.clear();
    m.rig.press(CPoint(15, 15));
    // There is no move between press and release here, so the release itself has to find cell 6,
    // column 2 of row 1. The listener still hears only the press.
    m.rig.release(CPoint(55, 45));
    EXPECT_EQ(m.rig.listener.values, std::vector<float>{0.0f});
    EXPECT_EQ(m.matrix->getValue(), 6.0f) << "the release sets the cell under it";
    EXPECT_FALSE(m.matrix->pressed);
}

TEST(KxRadioMatrix, ARightOrControlClickOpensTheMenuAndKeepsTheSelection) {
    for (const long buttons : {long(kRButton), long(kLButton | kApple)}) {
        MatrixRig m;
        // Cell 5 is selected first because the menu press at (15, 15) lies on cell 0. If that
        // press selected as well, the value would drop to 0.
        m.rig.click(CPoint(40, 35));
        m.rig.listener.clear();
        auto* menu = new MenuRecorder(m.rig.frame.get());
        m.matrix->addMenu(menu);
        EXPECT_EQ(m.rig.press(CPoint(15, 15), buttons), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
        EXPECT_EQ(menu->shown, 1);
        EXPECT_EQ(menu->mode, kModalCloseOutside);
        EXPECT_EQ(menu->point, CPoint(15, 15));
        EXPECT_EQ(menu->shownArea, CRect(10, 10, 90, 50));
        // The matrix asks for its menu on the left, unlike the range control, whose test expects
        // false.
        EXPECT_TRUE(menu->placeLeft);
        EXPECT_EQ(menu->additionalId, 7);
        EXPECT_EQ(menu->additionalOffset, 0);
        // Opening the menu also sets when the info display goes away: the frame's present clock
        // plus its exit delay.
        EXPECT_EQ(m.matrix->infoHideTime, m.rig.frame->clock + m.rig.frame->infoExitDelay);
        EXPECT_EQ(m.matrix->getValue(), 5.0f);
        EXPECT_TRUE(m.rig.listener.events.empty());
    }
}

TEST(KxRadioMatrix, AnUnknownSteppingButtonShowsANotice) {
    MatrixRig m;
    // The recorder has to exist before the call, as it collects the notices shown from here on.
    NoticeRecorder notices;
    SteppingButton button(99, 0.0f);
    m.matrix->valueChanged(&button);
    EXPECT_EQ(notices.texts(), std::vector<std::string>{"unknown value in RadioMatrix::valueChanged : val:"});
    EXPECT_TRUE(m.rig.listener.events.empty());
}

// Both the cell width and the wrap-around would divide by zero in this state. The press point is
// the one that selects cell 5 in a normal grid, so its refusal comes from the missing columns.
TEST(KxRadioMatrix, AGridWithoutCellsTakesNoPressAndStepsNowhere) {
    MatrixRig m;
    m.matrix->columns = 0;
    m.matrix->cellCount = 0;
    CPoint p(40, 35);
    EXPECT_EQ(m.matrix->onMouseDown(p, kLButton, 0), kMouseEventNotHandled);
    SteppingButton button(10052, 0.0f);
    m.matrix->valueChanged(&button);
    EXPECT_TRUE(m.rig.listener.events.empty());
    auto cells = solidBitmap(80, 40, kRedCColor);
    // A red cell image makes any drawing of a selected cell visible at (15, 15), where cell 0
    // would be.
    m.matrix->cellImage = cells.get();
    m.matrix->invalid();
    EXPECT_NE(m.rig.pixel(CPoint(15, 15)), kRedCColor);
}

TEST(KxRadioMatrix, Picture) {
    MatrixRig m;
    std::vector<Block> off, on;
    for (int i = 0; i < 8; ++i) {
        // Each block leaves one pixel free on every side of its 20 x 20 cell, so neighbouring
        // cells can't run into each other unnoticed.
        const CRect cell((i % 4) * 20 + 1, (i / 4) * 20 + 1, (i % 4) * 20 + 19, (i / 4) * 20 + 19);
        off.push_back({cell, CColor{60, 60, 70, 255}});
        // A different colour for each cell shows which part of the image was copied, not just that
        // something was drawn.
        on.push_back({cell, stripColour(20 + 25 * i)});
    }
    auto background = blockBitmap(80, 40, off);
    auto cells = blockBitmap(80, 40, on);
    m.matrix->setBackground(background.get());
    m.matrix->cellImage = cells.get();
    // Only the source is written; the matrix has to pick the selection up from there. Cell 6 is
    // column 2 of row 1 and covers x 50 to 69 and y 30 to 49, so (55, 35) lies inside it.
    m.selected = 6.0f;
    m.rig.frame->setBackgroundColor(CColor{20, 20, 20, 255});
    m.rig.frame->invalid();
    EXPECT_EQ(m.rig.pixel(CPoint(55, 35)), stripColour(20 + 25 * 6));
    EXPECT_EQ(m.rig.pixel(CPoint(15, 15)), (CColor{60, 60, 70, 255}));
    EXPECT_TRUE(matchesGolden(m.rig.frame->getBackBuffer()->getSurface(), "widgets", "radio-matrix", exactWithin(0)));
}
