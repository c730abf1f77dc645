// The glide table's view driven through a frame: step geometry, drawing values
// in the line area, painting glide flags in the button row, and the pictures.
#include "KxControlTestKit.h"
#include "KxGlideTable.h"
#include "KxGlideTableView.h"
#include "KxGoldenImage.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A 300 x 60 view at (10, 10) over 16 steps (width 18, pixels 298..309 belong to
// no step); the line area is rows 10..50, the button row 51..69.
class GlideViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(table.init(16, 2));
        frame = kxtest::frameOf(320, 80);
        view = new KxGlideTableView(CRect(10, 10, 310, 70), nullptr, 7, frame.get());
        view->glideTable = &table;
        view->buttonBitmap = button.get();
        view->curveHeight = 40;
        frame->addView(view);
    }
    CCoord stepMid(int x) const { return 10 + 18 * x + 9; }
    uint64_t flag(int x) const { return *table.glide(x); }
    float value(int x) const { return *table.value(x); }
    void click(CPoint p, long buttons = kLButton)
    {
        frame->injectMouseDown(p, buttons);
        frame->injectMouseUp(p, 0);
    }

    KxGlideTable table{nullptr, 0, true};
    std::unique_ptr<KxFrame> frame;
    KxGlideTableView* view = nullptr;
    decltype(kxtest::solidBitmap(1, 1, CColor{})) button = kxtest::solidBitmap(18, 20, CColor{230, 120, 20, 255});
};

TEST_F(GlideViewTest, SixteenStepsInThreeHundredPixelsAreEighteenWideWithTwelveDeadPixels)
{
    EXPECT_EQ(view->xToPix(1), 10 + 18);
    EXPECT_EQ(view->pixToX(10 + 18 * 15 + 5), 15u);
    EXPECT_EQ(view->pixToX(305), 15u); // limited to the last step
    EXPECT_EQ(view->yToPix(0.5f), 30);
    EXPECT_FLOAT_EQ(view->pixToY(30), 0.5f);
    EXPECT_FLOAT_EQ(view->pixToY(5), 0.0f);
    EXPECT_FLOAT_EQ(view->pixToY(60), 1.0f);
    // A press in the dead pixels edits nothing.
    frame->injectMouseDown(CPoint(300, 20), kLButton);
    frame->injectMouseUp(CPoint(300, 20), 0);
    for (int x = 0; x < 16; ++x) EXPECT_EQ(value(x), 0.0f) << x;
}

TEST_F(GlideViewTest, PressOnTheBorderOfStepsThreeAndFourEditsStepThree)
{
    click(CPoint(10 + 18 * 4, 30));
    EXPECT_FLOAT_EQ(value(3), 0.5f);
    EXPECT_EQ(value(4), 0.0f);
}

TEST_F(GlideViewTest, LineAreaTopRowSetsOneAndBottomRowSetsZero)
{
    *table.value(5) = 0.3f;
    click(CPoint(stepMid(2), 10));
    click(CPoint(stepMid(5), 50));
    EXPECT_EQ(value(2), 1.0f);
    EXPECT_EQ(value(5), 0.0f);
    // With shift the step also starts gliding.
    click(CPoint(stepMid(6), 20), kLButton | kShift);
    EXPECT_EQ(flag(6), 1u);
}

TEST_F(GlideViewTest, LeftClickInTheButtonRowTogglesOnPressOnly)
{
    frame->injectMouseDown(CPoint(stepMid(4), 60), kLButton);
    EXPECT_EQ(flag(4), 1u);
    frame->injectMouseUp(CPoint(stepMid(4), 60), 0);
    EXPECT_EQ(flag(4), 1u);
    click(CPoint(stepMid(4), 60));
    EXPECT_EQ(flag(4), 0u);
}

TEST_F(GlideViewTest, PaintingFromStepTwoToSixAndBackToFourLeavesFiveAndSixOn)
{
    frame->injectMouseDown(CPoint(stepMid(2), 60), kLButton);
    frame->injectMouseMoved(CPoint(stepMid(6), 60), kLButton);
    for (int x = 2; x <= 6; ++x) EXPECT_EQ(flag(x), 1u) << x;
    frame->injectMouseMoved(CPoint(stepMid(4), 60), kLButton);
    frame->injectMouseUp(CPoint(stepMid(4), 60), 0);
    const std::vector<uint64_t> expected = {0, 0, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    for (int x = 0; x < 16; ++x) EXPECT_EQ(flag(x), expected[x]) << x;
}

TEST_F(GlideViewTest, PressInTheLineAreaReleasedInTheButtonRowTogglesThere)
{
    frame->injectMouseDown(CPoint(stepMid(8), 30), kLButton);
    frame->injectMouseMoved(CPoint(stepMid(9), 60), kLButton);
    EXPECT_EQ(value(9), 0.0f); // a drag begun in the line area sets 0 below it
    frame->injectMouseUp(CPoint(stepMid(9), 60), 0);
    EXPECT_EQ(flag(9), 1u);
}

TEST_F(GlideViewTest, ShiftRightClickWithoutAMenuClearsAndWithAMenuOpensIt)
{
    *table.glide(3) = 1;
    click(CPoint(stepMid(3), 60), kRButton | kShift);
    EXPECT_EQ(flag(3), 0u);

    kxtest::MenuRecorder* menu = new kxtest::MenuRecorder(frame.get());
    view->addMenu(menu);
    *table.glide(5) = 1;
    CPoint p(stepMid(5), 60);
    EXPECT_EQ(view->onMouseDown(p, kRButton | kShift, 0), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_EQ(menu->shown, 1);
    EXPECT_EQ(menu->mode, kModalCloseOutside);
    EXPECT_EQ(menu->additionalId, 7);
    EXPECT_EQ(menu->additionalOffset, 5);
    EXPECT_EQ(menu->shownId, 7);
    EXPECT_EQ(flag(5), 1u);
    delete menu;
}

TEST_F(GlideViewTest, TableWithoutStepsOrTooNarrowViewDrawsNothingAndIgnoresTheMouse)
{
    KxGlideTable empty(nullptr, 0, true);
    view->glideTable = &empty;
    CPoint p(stepMid(1), 60);
    EXPECT_EQ(view->onMouseDown(p, kLButton, 0), kMouseEventNotHandled);
    frame->CFrame::redrawAll();

    KxGlideTable wide(nullptr, 0, true);
    ASSERT_TRUE(wide.init(400, 1));
    view->glideTable = &wide;
    EXPECT_EQ(view->onMouseDown(p, kLButton, 0), kMouseEventNotHandled);
    frame->injectMouseMoved(p, kLButton);
    frame->injectMouseUp(p, 0);
    frame->CFrame::redrawAll();
    frame->updateWindow();
    EXPECT_NE(frame->getBackBuffer()->getPoint(CPoint(stepMid(1), 60)), (CColor{230, 120, 20, 255}));
}

TEST_F(GlideViewTest, LinesAndButtonsAreDrawnFromTheStripsAtTheirOffsets)
{
    // A line area of 8 rows: every source row of the line picture has its own colour.
    view->curveHeight = 8;
    auto lines = kxtest::stripBitmap(160, 18, 1);
    view->lineBitmap = lines.get();
    const float values[16] = {1.0f, 0.5f, 0.5f, 0.0f, 0.25f, 1.0f, 0.75f, 0.75f,
                              0.0f, 1.0f, 0.5f, 0.125f, 0.875f, 0.5f, 0.25f, 0.0f};
    const int glides[16] = {0, 1, 1, 0, 1, 1, 0, 1, 1, 0, 1, 1, 0, 0, 1, 1};
    for (int x = 0; x < 16; ++x) {
        *table.value(x) = values[x];
        *table.glide(x) = glides[x];
    }
    frame->CFrame::redrawAll();
    frame->updateWindow();
    CDrawContext* back = frame->getBackBuffer();
    // Held step 3 at value 0: row 18 - 1 from offset h - 1 = 7.
    EXPECT_EQ(kxtest::stripFrameOf(back->getPoint(CPoint(10 + 18 * 3, 17)), 160), 7);
    // Gliding step 8 rising from 0 to 1 (d = 8): strip at (h - 1)(d + 1) = 63 from row top.
    EXPECT_EQ(kxtest::stripFrameOf(back->getPoint(CPoint(10 + 18 * 8, 10)), 160), 63);
    // Gliding step 1 falling from 0.5 to 0.5 is level: offset h - 1.
    EXPECT_EQ(kxtest::stripFrameOf(back->getPoint(CPoint(10 + 18, 13)), 160), 7);
    // Gliding step 4 from 0.25 to 1.0 rises by 6 rows: (h - 1) * 7 = 49 at row y2 = 10.
    EXPECT_EQ(kxtest::stripFrameOf(back->getPoint(CPoint(10 + 18 * 4, 10)), 160), 49);
    // Gliding step 14 falls from 0.25 (row 16) to 0.0 (row 18), d = 2: (h - d) + (h + d) h = 86.
    EXPECT_EQ(kxtest::stripFrameOf(back->getPoint(CPoint(10 + 18 * 14, 16)), 160), 86);
    // Buttons only under gliding steps.
    EXPECT_EQ(back->getPoint(CPoint(stepMid(1), 30)), (CColor{230, 120, 20, 255}));
    EXPECT_NE(back->getPoint(CPoint(stepMid(3), 30)), (CColor{230, 120, 20, 255}));
    EXPECT_TRUE(kxtest::matchesGolden(back->getSurface(), "widgets", "glide-view-strips", kxtest::exactWithin(0)));

    view->lineBitmap = nullptr;
    view->curveHeight = 40;
    frame->CFrame::redrawAll();
    frame->updateWindow();
    EXPECT_TRUE(kxtest::matchesGolden(back->getSurface(), "widgets", "glide-view-lines", kxtest::exactWithin(0)));
}

TEST_F(GlideViewTest, UpdateMarksDirtyWhenTheTableOrItsLayerChanges)
{
    view->update(nullptr);
    view->setDirty(false);
    view->update(nullptr);
    EXPECT_FALSE(view->isDirty());
    table.redrawTag++;
    view->update(nullptr);
    EXPECT_TRUE(view->isDirty());
    view->setDirty(false);
    table.currentLayer = 1;
    view->update(nullptr);
    EXPECT_TRUE(view->isDirty());
}

} // namespace
