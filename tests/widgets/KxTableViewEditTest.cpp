// The step-table editor's editing: mapping pixels to steps and values,
// painting, lines, fine and whole-row moves, toggles, the wheel, loop drags,
// commands, the context menu, undo and the flag handshake with the table.
#include "KxNoticeRecorder.h"
#include "KxTableViewFixtures.h"
#include "KxTableXY.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using kxtest::ListenerLog;
using kxtest::TableViewRig;
using kxtest::UndoPlugin;

namespace {

// Feeds mouse, wheel and command events straight into the view's handlers and reads the outcome
// from the table. A drag is a press, then moves, then a release; the view keeps the grabbed step,
// loop point or mode between those calls, so their order matters. In the usual rig, column x
// stands for step x / 18 and row y for the value (50 - y) / 50, which is where the expected
// numbers come from. Painting writes the table only under the kViewReading bit and gives way while
// kBusy is set. Other tests follow undo, the menu and the change detection in update().
constexpr unsigned kEditable = 0x20000;
constexpr long kLeft = kLButton;

// Step i's pixel column (the middle of its 18 pixels) in a 576-pixel graph.
int column(int step) { return step * 18 + 9; }

// A 32-step table in a 576 x 50 graph: row y stands for (50 - y) / 50.
struct EditRig : TableViewRig {
    // 50 rows make each pixel worth exactly 0.02, so rows such as 40, 25 and 10 give the round
    // values 0.2, 0.5 and 0.8.
    explicit EditRig(unsigned flags = kEditable) : TableViewRig(32, flags, CRect(0, 0, 576, 50)) {}
    // Modifier keys travel in the same mask as the buttons, as in kLeft | kShift.
    CMouseEventResult press(int x, int y, long buttons = kLeft) {
        CPoint p(x, y);
        return view->onMouseDown(p, buttons, 0);
    }
    void move(int x, int y, long buttons = kLeft) {
        CPoint p(x, y);
        view->onMouseMoved(p, buttons, 0);
    }
    // The mask defaults to 0 because the button is already up when a release arrives.
    void release(int x, int y, long buttons = 0) {
        CPoint p(x, y);
        view->onMouseUp(p, buttons, 0);
    }
    float value(unsigned long i) { return table.getValueRelative(i); }
};

// Left of the graph is held at step 0. The right edge itself gives 32.0, one past the last step,
// while a column beyond it gives the last index, 31. Zoom 0.5 shows 16 steps and the position
// shifts them over the other 16: x = 288 is 8 steps in, plus 1.0 * 16 = 24.
TEST(KxTableViewEdit, PixelColumnsMapToStepsAtTheEdgesOutsideAndZoomed) {
    EditRig rig;
    struct Case {
        int x;
        float zoom, position;
        unsigned flags;
        float step;
    } cases[] = {
        {-1, 0, 0, kEditable, 0.0f},   {0, 0, 0, kEditable, 0.0f},     {288, 0, 0, kEditable, 16.0f},
        {575, 0, 0, kEditable, 31.944445f}, {576, 0, 0, kEditable, 32.0f}, {577, 0, 0, kEditable, 31.0f},
        {288, 0.5f, 0, kEditable, 8.0f}, {288, 0.5f, 1.0f, kEditable, 24.0f}, {0, 0.5f, 0.5f, kEditable, 8.0f},
        // Separators without the polyline bit map the whole table whatever the zoom.
        {288, 0.5f, 1.0f, kEditable | 0x100, 16.0f},
        {288, 0.5f, 1.0f, kEditable | 0x108, 24.0f},
    };
    for (const Case& c : cases) {
        rig.table.flags.store(c.flags);
        rig.view->horizontalZoom = c.zoom;
        rig.view->horizontalPosition = c.position;
        EXPECT_FLOAT_EQ(rig.view->recttotablex(c.x), c.step) << "x " << c.x << " zoom " << c.zoom;
    }
}

// Zoom 1 stretches the 50 rows to 300, of which 250 are hidden. The position runs from the top
// down, hiding (1 - position) * 250 rows below the window. At 0.5 that is 125, so the bottom row
// reads 125 / 300 and the top row 175 / 300.
TEST(KxTableViewEdit, PixelRowsMapToValuesAtTheEdgesOutsideAndZoomed) {
    EditRig rig;
    struct Case {
        int y;
        float zoom, position;
        float value;
    } cases[] = {
        {-1, 0, 0.5f, 1.0f}, {0, 0, 0.5f, 1.0f}, {50, 0, 0.5f, 0.0f}, {51, 0, 0.5f, 0.0f}, {40, 0, 0.5f, 0.2f},
        {50, 1.0f, 0.5f, 125.0f / 300.0f}, {0, 1.0f, 0.5f, 175.0f / 300.0f}, {50, 1.0f, 1.0f, 0.0f},
        {0, 1.0f, 0.0f, 1.0f},
    };
    for (const Case& c : cases) {
        rig.view->verticalZoom = c.zoom;
        rig.view->verticalPosition = c.position;
        EXPECT_FLOAT_EQ(rig.view->recttotabley(c.y), c.value) << "y " << c.y << " zoom " << c.zoom;
    }
}

// Starting from 0.5, both extremes are real changes: row 0 gives 1.0 and row 50 gives 0.0. Column
// 576 still belongs to the view, though it changes no step, and 577 is refused.
TEST(KxTableViewEdit, APressSetsTheStepToThePointerHeightAndTheRightEdgeChangesNothing) {
    EditRig rig;
    rig.setAll(0.5f);
    EXPECT_EQ(rig.press(column(4), 0), kMouseEventHandled);
    EXPECT_FLOAT_EQ(rig.value(4), 1.0f);
    rig.release(column(4), 0);
    rig.press(column(5), 50);
    EXPECT_FLOAT_EQ(rig.value(5), 0.0f);
    rig.release(column(5), 50);
    // x = R maps to step 32, which the table ignores.
    rig.press(576, 10);
    rig.release(576, 10);
    // Looks for side effects: apart from the two pressed steps, the row must be as it was.
    for (unsigned long i = 0; i < 32; ++i) {
        if (i != 4 && i != 5) {
            EXPECT_FLOAT_EQ(rig.value(i), 0.5f) << i;
        }
    }
    EXPECT_EQ(rig.press(577, 10), kMouseEventNotHandled);
    rig.table.flags.store(0); // not editable
    EXPECT_EQ(rig.press(column(1), 10), kMouseEventNotHandled);
}

// A move paints from the last step to the new one, both included, and gives them all the new
// height instead of a slope. So step 3 loses its 0.2, and the neighbours 2 and 10 stay 0.
TEST(KxTableViewEdit, OneFastMovePaintsEverySkippedStep) {
    EditRig rig;
    rig.press(column(3), 40); // step 3 jumps to 0.2
    rig.move(column(9), 25);  // one event from step 3 to step 9 at 0.5
    for (int i = 3; i <= 9; ++i) EXPECT_FLOAT_EQ(rig.value(static_cast<unsigned long>(i)), 0.5f) << i;
    EXPECT_FLOAT_EQ(rig.value(2), 0.0f);
    EXPECT_FLOAT_EQ(rig.value(10), 0.0f);
    // Backwards too.
    rig.move(column(1), 10);
    // The way back starts at step 9, where the last move ended, and overwrites the first stroke at
    // 0.8.
    for (int i = 1; i <= 9; ++i) EXPECT_FLOAT_EQ(rig.value(static_cast<unsigned long>(i)), 0.8f) << i;
    EXPECT_EQ(rig.table.flags.load() & KxTable::kViewReading, 0u);
}

TEST(KxTableViewEdit, CommandDrawsAStraightLineFromThePressedStep) {
    EditRig rig;
    rig.press(column(2), 40, kLeft | kControl); // step 2 at 0.2
    rig.move(column(6), 20, kLeft | kControl);  // to step 6 at 0.6
    const float line[] = {0.2f, 0.3f, 0.4f, 0.5f, 0.6f};
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(rig.value(static_cast<unsigned long>(2 + i)), line[i], 1e-6f) << 2 + i;
    // Each move draws anew from the anchor, so step 3 becomes 0.2 + 0.4 / 2 = 0.4. A shorter line
    // does not take back the longer one: steps 5 and 6 keep 0.5 and 0.6.
    rig.move(column(4), 20, kLeft | kControl); // back to step 4 at 0.6: steps 3 and 4 only
    EXPECT_NEAR(rig.value(3), 0.4f, 1e-6f);
    EXPECT_NEAR(rig.value(4), 0.6f, 1e-6f);
    EXPECT_NEAR(rig.value(5), 0.5f, 1e-6f);
    EXPECT_NEAR(rig.value(6), 0.6f, 1e-6f);
    EXPECT_NEAR(rig.value(2), 0.2f, 1e-6f); // the anchor stays
}

// The press sets the value by height; each move then adds 0.002 per pixel travelled since the
// previous event. The view carries the sum on beyond 1 and only the table's value is held in
// range, so an overshoot to 1.4 has to be dragged back by 200 pixels before the step starts to
// fall.
TEST(KxTableViewEdit, ShiftRaisesTheStepByATenthPerFiftyPixelsWithAnUnclampedRunningValue) {
    EditRig rig;
    rig.press(column(5), 25, kLeft | kShift);
    EXPECT_FLOAT_EQ(rig.value(5), 0.5f);
    rig.move(column(5), -25, kLeft | kShift); // 50 px up
    EXPECT_NEAR(rig.value(5), 0.6f, 1e-5f);
    rig.move(column(9), -225, kLeft | kShift); // 200 px more: 1.0; x plays no part
    EXPECT_NEAR(rig.value(5), 1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(rig.value(9), 0.0f);
    rig.move(column(9), -425, kLeft | kShift); // 1.4, held at 1
    EXPECT_FLOAT_EQ(rig.value(5), 1.0f);
    rig.move(column(9), -375, kLeft | kShift); // 50 px down: 1.3, still 1
    EXPECT_FLOAT_EQ(rig.value(5), 1.0f);
    rig.move(column(9), -225, kLeft | kShift); // 150 px down: 1.0
    rig.move(column(9), -200, kLeft | kShift); // 25 px down: 0.95
    EXPECT_NEAR(rig.value(5), 0.95f, 1e-5f);
}

// Every move is reckoned from the row as it was at the press, not from the values written last.
// The step at 0.9 is held at 1.0 on the way up and yet reaches 0.9 - 0.4 = 0.5 afterwards; working
// on from the held value would give 0.4.
TEST(KxTableViewEdit, AltMovesTheWholeRowClampingEachStepAndRestoresOnTheWayBack) {
    EditRig rig;
    const float start[] = {0.1f, 0.5f, 0.9f, 0.0f};
    for (unsigned long i = 0; i < 32; ++i) rig.table.setValueRelative(i, start[i % 4]);
    rig.press(column(7), 30, kLeft | kAlt);
    EXPECT_FLOAT_EQ(rig.value(7), 0.0f); // the press itself changes nothing
    // The modifier is no longer passed: whole-row mode is fixed by the press and lasts until the
    // release.
    rig.move(column(7), -70);            // 100 px up: +0.2
    const float up[] = {0.3f, 0.7f, 1.0f, 0.2f};
    for (unsigned long i = 0; i < 32; ++i) EXPECT_NEAR(rig.value(i), up[i % 4], 1e-5f) << i;
    // The offset counts from the press at row 30, so 200 pixels below it give -0.4, although this
    // move covers 300.
    rig.move(column(7), 230); // 300 px down: -0.4
    const float down[] = {0.0f, 0.1f, 0.5f, 0.0f};
    for (unsigned long i = 0; i < 32; ++i) EXPECT_NEAR(rig.value(i), down[i % 4], 1e-5f) << i;
    rig.move(column(7), 30); // back to the press height
    for (unsigned long i = 0; i < 32; ++i) EXPECT_NEAR(rig.value(i), start[i % 4], 1e-5f) << i;
    rig.release(column(7), 30);
    EXPECT_FALSE(rig.view->wholeRowMode);
    // The release ends the mode but keeps the snapshot table allocated.
    EXPECT_NE(rig.view->snapshotTable, nullptr);
}

// The pointer height, worth 0.1 at row 45, plays no part. Any value but exact zero, 0.5 included,
// becomes 0.
TEST(KxTableViewEdit, ToggleTablesFlipExactZeroToOneAndAnythingElseToZero) {
    EditRig rig(kEditable | 0x800);
    rig.table.setValueRelative(1ul, 0.5f);
    rig.table.setValueRelative(2ul, 1.0f);
    // The result tells the caller that no move or release will be needed, so three presses may
    // follow one another and no drag is left open.
    for (int step : {0, 1, 2}) EXPECT_EQ(rig.press(column(step), 45), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_FLOAT_EQ(rig.value(0), 1.0f);
    EXPECT_FLOAT_EQ(rig.value(1), 0.0f);
    EXPECT_FLOAT_EQ(rig.value(2), 0.0f);
    EXPECT_FALSE(rig.view->dragging);
}

// One wheel unit adds 0.0175 to a relative value, and Shift cuts that to a quarter, 0.004375. A
// distance of -100 would take off 1.75, and the value stops at 0.
TEST(KxTableViewEdit, TheWheelNudgesRelativeValuesAndStepsIntegerTablesByOne) {
    EditRig rig;
    rig.table.setValueRelative(3ul, 0.5f);
    EXPECT_TRUE(rig.view->onWheel(CPoint(column(3), 20), 1.0f, 0));
    EXPECT_NEAR(rig.value(3), 0.5175f, 1e-6f);
    EXPECT_TRUE(rig.view->onWheel(CPoint(column(3), 20), 1.0f, kShift));
    EXPECT_NEAR(rig.value(3), 0.521875f, 1e-6f);
    EXPECT_TRUE(rig.view->onWheel(CPoint(column(3), 20), -100.0f, 0));
    EXPECT_FLOAT_EQ(rig.value(3), 0.0f);
    EXPECT_FALSE(rig.view->onWheel(CPoint(600, 20), 1.0f, 0)); // outside
    // An integer table: whole steps within min .. max, whatever the distance.
    rig.table.max = 10.0f;
    rig.table.flags.fetch_or(0x8000);
    // setValue and peekValue work in the table's own units, here up to 10, unlike the relative 0
    // to 1 used above.
    rig.table.setValue(4ul, 3.0f);
    rig.view->onWheel(CPoint(column(4), 20), 0.25f, 0);
    EXPECT_FLOAT_EQ(rig.table.peekValue(4), 4.0f);
    // Only the sign of the distance counts: -3 takes off one step, so the two turns lead from 4 to
    // 3 to 2.
    rig.view->onWheel(CPoint(column(4), 20), -3.0f, 0);
    rig.view->onWheel(CPoint(column(4), 20), -3.0f, 0);
    EXPECT_FLOAT_EQ(rig.table.peekValue(4), 2.0f);
    rig.table.setValue(5ul, 10.0f);
    rig.view->onWheel(CPoint(column(5), 20), 1.0f, 0);
    EXPECT_FLOAT_EQ(rig.table.peekValue(5), 10.0f);
    // The wheel left the read position where the engine put it.
    rig.table.readPos.store(7.0f);
    rig.view->onWheel(CPoint(column(4), 20), 1.0f, 0);
    EXPECT_FLOAT_EQ(rig.table.readPos.load(), 7.0f);
}

struct LoopCase {
    int x;         // press column in the strip
    int grabbed;   // 0 start, 1 middle, 2 end
};

// The loop from step 10 to 20 covers columns 180 to 360. A press is judged by its share of that
// width: 198 is 18 / 180 = 10 % and takes the start, 342 is 90 % and takes the end. Exactly 20 %
// and 80 % still count as the middle.
TEST(KxTableViewEdit, LoopStripPressesGrabTheStartTheMiddleOrTheEnd) {
    const LoopCase cases[] = {{198, 0}, {270, 1}, {342, 2}, {216, 1}, {324, 1}}; // 10, 50, 90, 20, 80 %
    for (const LoopCase& c : cases) {
        EditRig rig(kEditable | 0x80);
        rig.table.setLoopS(10.0f);
        rig.table.setLoopE(20.0f);
        EXPECT_EQ(rig.press(c.x, 45), kMouseEventHandled);
        EXPECT_EQ(rig.view->grabLoopStart, c.grabbed == 0) << c.x;
        EXPECT_EQ(rig.view->grabLoopMiddle, c.grabbed == 1) << c.x;
        EXPECT_EQ(rig.view->grabLoopEnd, c.grabbed == 2) << c.x;
        rig.release(c.x, 45);
    }
}

// A middle drag moves both points by the pointer's travel in steps, so the length of 10 is kept:
// 54 pixels are 3 steps, giving 13 and 23.
TEST(KxTableViewEdit, LoopDragsMoveThePointsAndReportValueZero) {
    EditRig rig(kEditable | 0x80);
    ListenerLog log;
    rig.view->setListener(&log);
    rig.table.setLoopS(10.0f);
    rig.table.setLoopE(20.0f);
    rig.press(270, 45); // the middle, at step 15
    rig.move(270 + 3 * 18, 45);
    EXPECT_FLOAT_EQ(rig.table.loopStart, 13.0f);
    EXPECT_FLOAT_EQ(rig.table.loopEnd, 23.0f);
    EXPECT_EQ(log.values, std::vector<float>{0.0f});
    rig.move(270 + 3 * 18, 45, 0); // no button: the grab ends, nothing moves
    // With the button down again the drag must not resume; a new grab needs a new press.
    rig.move(270 + 6 * 18, 45);
    EXPECT_FLOAT_EQ(rig.table.loopStart, 13.0f);
    rig.release(270, 45);
    // Start dragged to step 5.
    rig.press(13 * 18 + 18, 45); // 10 % of 13..23
    // Column 91 is step 5.06, and the start lands on 5: loop points go to whole steps.
    rig.move(5 * 18 + 1, 45);
    EXPECT_FLOAT_EQ(rig.table.loopStart, 5.0f);
    EXPECT_FLOAT_EQ(rig.table.loopEnd, 23.0f);
    rig.release(5 * 18 + 1, 45);
}

// In the first case the end stops at start + 1. In the second the loop already ends at the table's
// last boundary, 32, so the end cannot give way and the start stops at 32 - 4 = 28. In the third
// there is room, and the start at 9 pushes the end to 9 + 3 = 12.
TEST(KxTableViewEdit, LoopsKeepTheirMinimumLength) {
    struct Case {
        float start, end;
        int minimum;
        int pressX, dragToX;
        float wantStart, wantEnd;
    } cases[] = {
        {5.0f, 10.0f, 1, 171, 5 * 18 + 1, 5.0f, 6.0f},    // the end onto the start
        {20.0f, 32.0f, 4, 382, 31 * 18 + 1, 28.0f, 32.0f}, // the start near the end
        {0.0f, 10.0f, 3, 9, 9 * 18 + 1, 9.0f, 12.0f},     // the start pushes the end
    };
    for (const Case& c : cases) {
        EditRig rig(kEditable | 0x80);
        rig.table.minLoopLength = c.minimum;
        rig.table.setLoopS(c.start);
        rig.table.setLoopE(c.end);
        rig.press(c.pressX, 45);
        rig.move(c.dragToX, 45);
        EXPECT_FLOAT_EQ(rig.table.loopStart, c.wantStart) << c.start << ".." << c.end;
        EXPECT_FLOAT_EQ(rig.table.loopEnd, c.wantEnd) << c.start << ".." << c.end;
    }
}

// The sender's tag picks the command and its value triggers it. At 0.5 the randomize tag leaves
// the row alone, yet the view still becomes dirty.
TEST(KxTableViewEdit, CommandsActOnlyAtValueOne) {
    kxtest::NoticeRecorder notices;
    EditRig rig;
    EditRig other;
    for (unsigned long i = 0; i < 32; ++i) rig.table.setValueRelative(i, static_cast<float>(i) / 31.0f);
    CControl sender(CRect(0, 0, 1, 1), nullptr, KxTableView::kRandomizeCommand);
    sender.setValue(0.5f);
    rig.view->setDirty(false);
    rig.view->valueChanged(&sender);
    for (unsigned long i = 0; i < 32; ++i) EXPECT_FLOAT_EQ(rig.value(i), static_cast<float>(i) / 31.0f);
    EXPECT_TRUE(rig.view->isDirty());
    // Copy here, paste there.
    sender.setValue(1.0f);
    sender.setTag(KxTableView::kCopyCommand);
    rig.view->valueChanged(&sender);
    sender.setTag(KxTableView::kPasteCommand);
    // Copy ran on one view and paste runs on another, so the copied row must be held where both
    // can reach it.
    other.view->valueChanged(&sender);
    for (unsigned long i = 0; i < 32; ++i) EXPECT_FLOAT_EQ(other.value(i), static_cast<float>(i) / 31.0f);
    sender.setTag(KxTableView::kDefaultCommand);
    other.view->valueChanged(&sender);
    for (unsigned long i = 0; i < 32; ++i) EXPECT_FLOAT_EQ(other.value(i), 0.0f);
    sender.setTag(KxTableView::kRandomizeCommand);
    other.view->valueChanged(&sender);
    int changed = 0;
    for (unsigned long i = 0; i < 32; ++i) changed += other.value(i) != 0.0f ? 1 : 0;
    // Random values cannot be predicted, so one step away from the default of 0 is enough.
    EXPECT_GT(changed, 0);
    EXPECT_TRUE(notices.texts().empty());
    // A tag that matches no command raises a notice. Its text is compared letter by letter, so
    // rewording it in the view means changing it here too.
    sender.setTag(12);
    rig.view->valueChanged(&sender);
    EXPECT_EQ(notices.texts(), std::vector<std::string>{"unknown value innKxTableView valuechanged : val:"});
}

// A menu that records how the view opens it.
struct MenuProbe : KxControl {
    explicit MenuProbe(KxFrame* f) : KxControl(CRect(0, 0, 50, 80), nullptr, 0, f) {}
    void setAdditionalID(long id) override { additionalID = id; }
    void setAdditionalIDOffset(long offset) override { additionalOffset = offset; }
    // Only records the arguments and opens nothing, so the press returns at once. The area is
    // copied because the pointer may refer to the caller's local.
    void showModal(KxModalMode mode, CPoint*, long id, CRect* area, bool) override {
        shownMode = mode;
        shownID = id;
        if (area != nullptr) shownArea = *area;
    }
    // -1 stands for "never called", as a real step offset starts at 0.
    long additionalID = -1, additionalOffset = -1, shownID = -1;
    int shownMode = -1;
    CRect shownArea;
};

// The menu gets the step as its ID offset and a strip 16 pixels wide over the full height as its
// area: step 6 gives columns 117 to 133.
TEST(KxTableViewEdit, ARightClickOpensTheMenuOnTheStepUnderThePointer) {
    EditRig rig;
    auto* menu = new MenuProbe(rig.frame.get());
    rig.view->addMenu(menu);
    EXPECT_EQ(rig.press(column(6), 20, kRButton), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_EQ(menu->additionalID, 7);
    EXPECT_EQ(menu->additionalOffset, 6);
    EXPECT_EQ(menu->shownMode, 2);
    EXPECT_EQ(menu->shownID, 7);
    EXPECT_EQ(menu->shownArea, CRect(column(6), 0, column(6) + 16, 50));
    EXPECT_FLOAT_EQ(rig.value(6), 0.0f); // nothing edited
    // Put back to -1, so that the 8 below can come only from the second press.
    menu->additionalOffset = -1;
    rig.press(column(8), 20, kLeft | kApple); // Control-click
    EXPECT_EQ(menu->additionalOffset, 8);
}

TEST(KxTableViewEdit, PressAndReleaseSetTheEditIndicator) {
    EditRig rig;
    // 0.5 is neither of the two values the view writes, so both the press and the release must
    // show.
    float indicator = 0.5f;
    rig.view->editIndicator = &indicator;
    rig.press(column(1), 10);
    EXPECT_EQ(indicator, 1.0f);
    rig.release(column(1), 10);
    EXPECT_EQ(indicator, 0.0f);
    EXPECT_FALSE(rig.view->dragging);
}

// The undo entry must be taken before the press writes its value, and must cover both rows, not
// just the one on view. Row 0 goes from 0.25 to 1.0 by the press and has to come back.
TEST(KxTableViewEdit, APressOpensOneUndoStepWithTheWholeStackBeforeItsFirstChange) {
    UndoPlugin plugin;
    KxSystemInfo info(1, nullptr, nullptr, nullptr);
    KxTableXY stack(info, 32, 1, true);
    stack.setSizeY(2);
    stack.flags.store(kEditable);
    stack.setPosY(1ul);
    stack.setValueRelative(3ul, 0.75f);
    stack.setPosY(0ul);
    stack.setValueRelative(3ul, 0.25f);
    TableViewRig rig(32, kEditable, CRect(0, 0, 576, 50), &plugin);
    rig.view->undoMode = undoWholeState;
    rig.view->setTable(&stack);
    CPoint p(column(3), 0);
    rig.view->onMouseDown(p, kLeft, 0);
    rig.view->onMouseUp(p, 0, 0);
    ASSERT_EQ(plugin.undo.entries.size(), 1u);
    EXPECT_EQ(plugin.undo.entries[0]->object, &stack);
    EXPECT_FLOAT_EQ(stack.getValueRelative(3ul, 0ul), 1.0f);
    // Changes the row that is not shown, behind the view's back. Undo still brings back its 0.75,
    // which proves that the entry holds the whole stack.
    stack.setValueRelative(3ul, 1ul, 0.0f); // the other row changes too
    plugin.undo.doUndo();
    EXPECT_FLOAT_EQ(stack.getValueRelative(3ul, 0ul), 0.25f);
    EXPECT_FLOAT_EQ(stack.getValueRelative(3ul, 1ul), 0.75f);
    // Without an undo mode nothing is recorded.
    rig.view->undoMode = undoNone;
    rig.view->onMouseDown(p, kLeft, 0);
    // The first press's entry is still listed after its undo, so a count of 1 means that this
    // press added none.
    EXPECT_EQ(plugin.undo.entries.size(), 1u);
    rig.view->setTable(nullptr);
}

// A table that records every relative write and whether the view held bit 1 then.
struct WatchedTable : KxTable {
    explicit WatchedTable(KxSystemInfo& info) : KxTable(info, 32) {}
    using KxTable::setValueRelative;
    // The flag is read at the moment of the write, which shows whether the view held its bit
    // during the painting and not just around it. The call is then passed on, so the table still
    // changes.
    void setValueRelative(float x, float r) override {
        ++writes;
        if (flags.load() & kViewReading) ++writesUnderBitOne;
        KxTable::setValueRelative(x, r);
    }
    int writes = 0;
    int writesUnderBitOne = 0;
};

TEST(KxTableViewEdit, APaintingStepWhileTheTableRebuildsWritesNothingAndLowersBitOne) {
    EditRig rig;
    WatchedTable watched(rig.info);
    watched.flags.store(kEditable);
    rig.view->setTable(&watched);
    rig.press(column(2), 20);
    rig.move(column(6), 20);
    // Steps 2 to 6 make five counted writes, and the count under the bit must match it.
    EXPECT_EQ(watched.writes, 5);
    EXPECT_EQ(watched.writesUnderBitOne, 5); // every painting write runs under bit 1
    EXPECT_EQ(watched.flags.load() & KxTable::kViewReading, 0u);
    // Raised in mid-drag: the next move must write nothing and still lower the view's bit.
    watched.flags.fetch_or(KxTable::kBusy);
    rig.move(column(12), 10);
    EXPECT_EQ(watched.writes, 5);
    EXPECT_EQ(watched.flags.load() & KxTable::kViewReading, 0u);
    EXPECT_FALSE(rig.view->aquirelock());
    watched.flags.fetch_and(~KxTable::kBusy);
    // On success aquirelock() returns with kViewReading raised, and lowering it is the caller's
    // job. When it refuses, the bit is down, so nothing needs undoing.
    EXPECT_TRUE(rig.view->aquirelock());
    EXPECT_NE(watched.flags.load() & KxTable::kViewReading, 0u);
    watched.flags.fetch_and(~KxTable::kViewReading);
    // The watched table dies before the rig, so the view is detached here. Without a table the
    // lock is refused as well.
    rig.view->setTable(nullptr);
    EXPECT_FALSE(rig.view->aquirelock());
}

// update() compares the table with what the view remembers and marks it dirty on a difference. The
// first call takes in the starting state, so the second, with nothing changed, must leave the view
// clean.
TEST(KxTableViewEdit, ChangeDetectionFollowsThePositionTheRowAndTheMirroredValues) {
    EditRig rig(kEditable | 0x800000 | 0x40000);
    rig.view->setTable(&rig.table); // sizes the mirror
    EXPECT_EQ(rig.view->valueMirror.size, 32u);
    rig.view->update(nullptr);
    rig.view->setDirty(false);
    rig.view->update(nullptr);
    EXPECT_FALSE(rig.view->isDirty());
    // Written straight to the table, without telling the view. Only the comparison with the mirror
    // can find it, and the mirror then takes over the 0.25.
    rig.table.setValue(9ul, 0.25f); // the engine's record mode, say
    rig.view->update(nullptr);
    EXPECT_TRUE(rig.view->isDirty());
    EXPECT_FLOAT_EQ(rig.view->valueMirror[9], 0.25f);
    rig.view->setDirty(false);
    rig.table.readPos.store(5.0f);
    rig.view->update(nullptr);
    EXPECT_TRUE(rig.view->isDirty());
    EXPECT_FLOAT_EQ(rig.view->lastPosition, 5.0f);
    // Bit 0x20 toggles the layout: the label strip appears.
    rig.table.flags.fetch_or(0x40 | 0x20);
    rig.view->update(nullptr);
    // The label strip takes 8 rows from the top of the graph, and the layout is already right
    // after update(), before any draw.
    EXPECT_EQ(rig.view->graphRect.top, 8);
}

} // namespace
