/*
 * Drives the bezier view with mouse events at pixel positions and checks the path, the table, the
 * cursor and the drawn pixels. A press picks or inserts the active point, moves drag it and the
 * release clears it; modifier keys or the path's edit flags turn the gesture into a column or step
 * edit. Edits raise a change counter shared by the views, and a view refills its drawn values from
 * its path at the next idle. A path changed directly therefore needs curveChanged, or an edit
 * elsewhere, before a view shows it.
 */
#include "KxBezierTestKit.h"
#include "KxBezierView.h"
#include "KxWidgetRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace kxtest::bezier;

namespace {

// A view of 360 x 200 at the frame's corner: its inner area runs from (20, 20)
// to (340, 180), so a unit point (x, y) sits at (20 + 320 x, 20 + 160 (1 - y)).
struct BezierRig {
    // Declared before the rig, so it is destroyed after it: the view inside the rig's frame was
    // given a pointer to this path.
    KxBezierPath path{128};
    kxtest::WidgetRig rig{400, 240};
    KxBezierView* view;
    explicit BezierRig(CRect size = CRect(0, 0, 360, 200)) {
        // The change counter is shared state that outlives a test, so it is reset before the view
        // is made.
        kxResetBezierChangeState();
        view = new KxBezierView(size, &rig.listener, 3, rig.frame.get(), &path);
        rig.frame->addView(view);
    }
    // Pixel y grows downwards, hence 1 - y. Rounding to whole pixels can move a point: 0.33
    // becomes pixel 126, which reads back as 106 / 320 = 0.33125, while 0.3 is pixel 116 and reads
    // back exactly.
    static CPoint at(double x, double y) {
        return CPoint(std::lround(20 + 320 * x), std::lround(20 + 160 * (1.0 - y)));
    }
    CMouseEventResult press(double x, double y, long buttons = kLButton) { return rig.press(at(x, y), buttons); }
    // Sends one move only, straight to the target. The modifiers go to the move alone; the press
    // stays plain, because a press with shift or control held would not insert an anchor.
    void drag(double x0, double y0, double x1, double y1, long moveButtons = kLButton) {
        rig.press(at(x0, y0), kLButton);
        rig.move(at(x1, y1), moveButtons);
        rig.release(at(x1, y1), kLButton);
    }
    // Anchors' x from the head.
    std::vector<double> anchorXs() const {
        std::vector<double> xs;
        for (const KxBezierPoint* p = path.points; p != nullptr; p = p->next)
            if (!p->isControl) xs.push_back(p->x);
        return xs;
    }
};

// A path with anchors at the given x, all at y 0.2, controls in the middle.
void anchorsAt(KxBezierPath& path, const std::vector<double>& xs) {
    // Puts a control halfway between two neighbouring anchors, so n anchors give the odd count of
    // 2n - 1 points that a build needs.
    std::vector<double> xy;
    for (size_t k = 0; k < xs.size(); ++k) {
        if (k > 0) xy.insert(xy.end(), {(xs[k - 1] + xs[k]) / 2, 0.2});
        xy.insert(xy.end(), {xs[k], 0.2});
    }
    ASSERT_TRUE(path.initWithPoints(xy.data(), static_cast<int>(xy.size() / 2)));
}

} // namespace

TEST(KxBezierView, APlainPressInEmptySpaceInsertsAnAnchorAndDragsIt) {
    const struct {
        long buttons;
        // An insertion adds an anchor and a control, which makes 7 of 5. Shift or control held on
        // the press inserts nothing.
        int points;
    } cases[] = {{kLButton, 7}, {kLButton | kShift, 5}, {kLButton | kControl, 5}, {kLButton | kAlt, 7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.buttons);
        BezierRig r;
        // With alt held the press is a column edit, which inserts at the column.
        EXPECT_EQ(r.press(0.3, 0.2, c.buttons), kMouseEventHandled);
        EXPECT_EQ(r.path.numPoints(), c.points);
        EXPECT_EQ(r.view->activePoint != nullptr, c.points == 7);
        EXPECT_EQ(r.rig.frame->cursorHistory().back(), kCursorDefault);
        r.rig.release(BezierRig::at(0.3, 0.2));
        EXPECT_EQ(r.view->activePoint, nullptr);
    }
    BezierRig r;
    const int before = changestate;
    r.drag(0.3, 0.2, 0.35, 0.3);
    ASSERT_EQ(r.path.numPoints(), 7);
    const KxBezierPoint* inserted = r.path.points->next->next;
    EXPECT_NEAR(inserted->x, 0.35, 1e-6);
    EXPECT_NEAR(inserted->y, 0.3, 1e-6);
    // The whole gesture of press, move and release raises the counter by 2.
    EXPECT_EQ(changestate, before + 2);
    EXPECT_NEAR(r.path.getY(0.35), 0.3, 0.05); // a steep curve: one entry away
}

TEST(KxBezierView, RightClicksDeleteInteriorAnchorsAndDoubleClicksStraightenControls) {
    BezierRig r;
    // The two end anchors can't be deleted, so the count stays at 5 until the interior one is
    // clicked.
    r.press(0.0, 0.0, kRButton);
    r.press(1.0, 0.0, kRButton);
    EXPECT_EQ(r.path.numPoints(), 5);
    r.press(0.5, 1.0, kRButton);
    EXPECT_EQ(r.path.numPoints(), 3);
    EXPECT_EQ(r.view->activePoint, nullptr);
    EXPECT_EQ(r.path.table[63], 0.0);

    BezierRig s;
    KxBezierPoint* control = s.path.points->next;
    // The control is moved without the view knowing, so curveChanged has to follow before the
    // press at the new place.
    control->x = 0.1;
    control->y = 0.8;
    control->relX = 0.2;
    s.view->curveChanged();
    s.press(0.1, 0.8, kLButton | kDoubleClick);
    EXPECT_EQ(s.view->activePoint, control);
    // The double click puts the control back in the middle of its anchors (0, 0) and (0.5, 1),
    // which is also the default shape. The table must then match that of an untouched path.
    EXPECT_EQ(control->x, 0.25);
    EXPECT_EQ(control->y, 0.5);
    EXPECT_EQ(control->relX, 0.5);
    EXPECT_EQ(s.path.table[20], KxBezierPath(128).table[20]);
}

// Columns are 1/16 apart and the nearest one is taken: 0.52 * 16 = 8.32, so column 8 at x 0.5.
// Anchors less than one column away are removed, here 0.47 and 0.53, while 0.4375 and 0.5625,
// exactly one column away, stay. The first and last anchors are kept.
TEST(KxBezierView, AColumnPressSetsTheNearestColumnsAnchorAndClearsItsNeighbourhood) {
    const struct {
        const char* name;
        std::vector<double> anchors;
        std::vector<double> expected;
    } cases[] = {
        {"anchor on the column", {0, 0.4375, 0.47, 0.5, 0.53, 0.5625, 1}, {0, 0.4375, 0.5, 0.5625, 1}},
        {"anchor inserted", {0, 0.4375, 0.47, 0.53, 0.5625, 1}, {0, 0.4375, 0.5, 0.5625, 1}},
        {"ends kept", {0, 0.49, 1}, {0, 0.5, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BezierRig r;
        anchorsAt(r.path, c.anchors);
        // With this flag a plain press edits columns, as alt does without it.
        r.path.editFlags = 1;
        r.press(0.52, 0.7);
        // Exact comparison works because the surviving positions are multiples of 1/16, which a
        // double holds exactly.
        EXPECT_EQ(r.anchorXs(), c.expected);
        ASSERT_TRUE(wellLinked(r.path));
        ASSERT_NE(r.view->activePoint, nullptr);
        EXPECT_EQ(r.view->activePoint->x, 0.5);
        EXPECT_NEAR(r.view->activePoint->y, 0.7, 1e-6);
        EXPECT_GT(r.path.getY(0.5), 0.6);
    }
}

TEST(KxBezierView, AColumnDragSetsEveryColumnItPasses) {
    BezierRig r;
    anchorsAt(r.path, {0, 1});
    r.path.editFlags = 1;
    r.press(0.5, 0.6);
    // One move jumps from column 8 to column 12, and the columns between them have to be filled
    // too or a fast drag would leave gaps.
    r.rig.move(BezierRig::at(0.75, 0.3));
    EXPECT_EQ(r.anchorXs(), (std::vector<double>{0, 0.5, 0.5625, 0.625, 0.6875, 0.75, 1}));
    ASSERT_TRUE(wellLinked(r.path));
    // Starts at the anchor at 0.5625, the first one set by the move. The control before it is left
    // out, as it lies between heights 0.6 and 0.3.
    for (const KxBezierPoint* p = r.path.points->next->next->next->next; p != nullptr && p->x <= 0.75; p = p->next) {
        EXPECT_NEAR(p->y, 0.3, 1e-6) << p->x;
        if (p->isControl) {
            EXPECT_EQ(p->relX, 0.5);
        }
    }
    EXPECT_NEAR(r.path.points->next->next->y, 0.6, 1e-6);
    // Staying in the column changes only its height.
    r.rig.move(BezierRig::at(0.76, 0.9));
    EXPECT_EQ(r.view->activePoint->x, 0.75);
    EXPECT_NEAR(r.view->activePoint->y, 0.9, 1e-6);
    // Only the anchor at 0.75 was raised. The curve around 0.625 lies between anchors still at
    // 0.3, so it stays flat.
    EXPECT_NEAR(r.path.getY(0.625), 0.3, 1e-6);
    EXPECT_EQ(r.anchorXs().size(), 7u);
    r.rig.release(BezierRig::at(0.76, 0.9));
    EXPECT_EQ(r.view->activePoint, nullptr);
}

// A step edit takes the cell that contains the press, not the nearest line: 0.3 * 16 = 4.8 is cell
// 4, from 0.25 to 0.3125. Edit flag 2 with a plain press and shift with alt without the flag lead
// to the same result.
TEST(KxBezierView, AStepPressDrawsAFlatBarOverItsGridCell) {
    for (const long buttons : {long(kLButton), long(kLButton | kShift | kAlt)}) {
        SCOPED_TRACE(buttons);
        BezierRig r;
        const double flat[] = {0, 0, 0.5, 0, 1, 0};
        ASSERT_TRUE(r.path.initWithPoints(flat, 3));
        if (buttons == kLButton) r.path.editFlags = 2;
        r.press(0.3, 0.8, buttons);
        ASSERT_TRUE(wellLinked(r.path));
        for (int i = 0; i < 128; ++i) {
            // Entry 31 holds x 0.25 (the rise), entry 39 x 0.3125 (the fall).
            const double expected = i >= 31 && i <= 38 ? 0.8 : 0.0;
            ASSERT_NEAR(r.path.table[i], expected, 1e-6) << i;
        }
        EXPECT_EQ(r.path.getY(0.2), 0.0);
        EXPECT_NEAR(r.path.getY(0.28), 0.8, 1e-6);
        EXPECT_EQ(r.path.getY(0.5), 0.0);
        ASSERT_NE(r.view->activePoint, nullptr);
        // The active point is the bar's left edge, not the x that was pressed.
        EXPECT_EQ(r.view->activePoint->x, 0.25);
        // Dragging up raises the same bar.
        r.rig.move(BezierRig::at(0.3, 0.5), buttons);
        EXPECT_NEAR(r.path.getY(0.28), 0.5, 1e-6);
        EXPECT_EQ(r.path.getY(0.2), 0.0);
        // Dragging right adds bars at the new height.
        r.rig.move(BezierRig::at(0.4, 0.5), buttons);
        // The pointer ended in cell 6, from 0.375 to 0.4375. Reading at 0.36 checks cell 5, which
        // the single move passed over.
        EXPECT_NEAR(r.path.getY(0.36), 0.5, 1e-6);
        EXPECT_EQ(r.path.getY(0.6), 0.0);
        ASSERT_TRUE(wellLinked(r.path));
    }
}

// Shift reverses the path's snap switch, so a drag snaps when exactly one of the two is on.
TEST(KxBezierView, DraggingSnapsToTheGridAsTheSwitchAndShiftSay) {
    const struct {
        bool snapToGrid;
        long buttons;
        bool snapped;
    } cases[] = {{false, kLButton, false}, {false, kLButton | kShift, true}, {true, kLButton, true},
                 {true, kLButton | kShift, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.snapToGrid) + " " + std::to_string(c.buttons));
        BezierRig r;
        r.path.snapToGrid = c.snapToGrid;
        r.drag(0.3, 0.2, 0.33, 0.41, c.buttons);
        const KxBezierPoint* p = r.path.points->next->next;
        // The drag ends on whole pixels that read back as 0.33125 and 0.4125. Times 16 that is 5.3
        // and 6.6, so snapping rounds to 5/16 = 0.3125 and 7/16 = 0.4375.
        EXPECT_NEAR(p->x, c.snapped ? 0.3125 : 0.33125, 1e-6);
        EXPECT_NEAR(p->y, c.snapped ? 0.4375 : 0.4125, 1e-6);
    }
}

TEST(KxBezierView, DraggedPointsStayWhereTheirReferencesAllow) {
    BezierRig r;
    // The head may change its height but not its x.
    r.drag(0.0, 0.0, 0.3, 0.4);
    EXPECT_EQ(r.path.points->x, 0.0);
    EXPECT_NEAR(r.path.points->y, 0.4, 1e-6);
    // A control stays inside the box of its two anchors (it followed the head to y 0.7).
    EXPECT_NEAR(r.path.points->next->y, 0.7, 1e-6);
    r.drag(0.25, 0.7, 0.9, 0.1);
    const KxBezierPoint* control = r.path.points->next;
    // The target is right of and below the box, so the control stops at the corner x 0.5, y 0.4.
    // That is relative x 1 and relative y 0, measured from the head at 0.4 to the anchor at 1.
    EXPECT_EQ(control->x, 0.5);
    EXPECT_NEAR(control->y, 0.4, 1e-6);
    EXPECT_EQ(control->relX, 1.0);
    EXPECT_EQ(control->relY, 0.0);
    // An anchor stays between its neighbours and takes its controls along.
    r.drag(0.5, 1.0, 1.2, 0.9);
    const KxBezierPoint* mid = r.path.points->next->next;
    EXPECT_EQ(mid->x, 1.0);
    EXPECT_EQ(r.path.lastPoint()->x, 1.0);
    EXPECT_EQ(mid->next->x, 1.0);
    // With command held an interior anchor does not move.
    r.path.initWithPoints(std::vector<double>{0, 0, 0.25, 0.5, 0.5, 1, 0.75, 0.5, 1, 0}.data(), 5);
    // Control is held during the move only. The press is plain and picks the anchor, so it is the
    // move that gets ignored.
    r.drag(0.5, 1.0, 0.6, 0.7, kLButton | kControl);
    EXPECT_EQ(r.path.points->next->next->x, 0.5);
    EXPECT_EQ(r.path.points->next->next->y, 1.0);
}

// On the default path the rising side is y = 2x, so (0.125, 0.25) is on the curve and away from
// points. At (0.25, 0.5) the curve passes a control, and the point wins. At x 0.9 the curve is at
// 0.2, too far from 0.05.
TEST(KxBezierView, TheSizeAllCursorShowsOnlyOverTheCurveAwayFromPoints) {
    const struct {
        double x, y;
        int cursor;
        bool hover;
    } cases[] = {{0.125, 0.25, kCursorSizeAll, false}, {0.125, 0.8, kCursorDefault, false},
                 {0.25, 0.5, kCursorDefault, true}, {0.9, 0.05, kCursorDefault, false}};
    BezierRig r;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + " " + std::to_string(c.y));
        // Moves without a press go to the view under the pointer; the frame routes only drags.
        CPoint p = BezierRig::at(c.x, c.y);
        EXPECT_EQ(r.view->onMouseMoved(p, 0, 0), kMouseEventHandled);
        ASSERT_FALSE(r.rig.frame->cursorHistory().empty());
        EXPECT_EQ(r.rig.frame->cursorHistory().back(), c.cursor);
        EXPECT_EQ(r.view->hoverPoint != nullptr, c.hover);
    }
}

TEST(KxBezierView, DisplayOnlyTakesNoMouseAndDrawsNoGrid) {
    // The inner area is 320 pixels wide, so the first vertical line of 16 columns is at 20 + 320 /
    // 16 = 40. The curve is far below this pixel.
    const CPoint onGridLine(40, 25);
    BezierRig r;
    r.rig.idle();
    EXPECT_EQ(r.rig.pixel(onGridLine), kGreyCColor);
    r.view->setMode(kBezierDisplayOnly);
    r.rig.idle(); // the frame redraws dirty views at its idle
    EXPECT_EQ(r.rig.pixel(onGridLine), kWhiteCColor);
    EXPECT_EQ(r.press(0.3, 0.2), kMouseEventNotHandled);
    CPoint p = BezierRig::at(0.3, 0.2);
    // Move and release are sent straight to the view, because the press was refused and so began
    // no drag.
    EXPECT_EQ(r.view->onMouseMoved(p, kLButton, 0), kMouseEventNotHandled);
    EXPECT_EQ(r.view->onMouseUp(p, kLButton, 0), kMouseEventNotHandled);
    EXPECT_EQ(r.path.numPoints(), 5);
    // The curve is still shown: the fill under the triangle's top.
    EXPECT_NE(r.rig.pixel(BezierRig::at(0.5, 0.5)), kWhiteCColor);
}

TEST(KxBezierView, AViewNarrowerThanItsMarginsDrawsNothingAndTakesNoPress) {
    // The view is 35 pixels wide and the margins take 20 on either side, which leaves no inner
    // width and so no values.
    BezierRig r(CRect(10, 10, 45, 120));
    EXPECT_EQ(r.view->values, nullptr);
    const CColor before = r.rig.pixel(CPoint(20, 60));
    r.rig.idle(2);
    EXPECT_EQ(r.rig.pixel(CPoint(20, 60)), before);
    EXPECT_EQ(r.rig.press(CPoint(20, 60)), kMouseEventNotHandled);
    // Grown, it gets values of its inner width and fills them at the next idle.
    r.view->setViewSize(CRect(10, 10, 210, 120));
    // 200 - 40 leaves 160 values. Checked first, because the loop below reads that many.
    ASSERT_EQ(r.view->valueCount, 160);
    // The graph view draws from the view's own array, so its pointer and size have to follow when
    // that array is replaced.
    EXPECT_EQ(r.view->graphView->externBuffer, r.view->values);
    EXPECT_EQ(r.view->graphView->externSize, 160u);
    r.rig.idle();
    // Integer arithmetic spreads 128 table entries over 160 columns: column 0 reads entry 0 and
    // column 159 reads entry 127.
    for (int i = 0; i < 160; ++i) ASSERT_EQ(r.view->values[i], static_cast<float>(r.path.getY(i * 128 / 160))) << i;
    r.view->setViewSize(CRect(10, 10, 40, 120));
    EXPECT_EQ(r.view->valueCount, 0);
    r.rig.idle();
    EXPECT_EQ(r.rig.press(CPoint(20, 60)), kMouseEventNotHandled);
}

TEST(KxBezierView, AnEditInOneViewRefillsEveryViewAtTheNextIdle) {
    BezierRig r(CRect(0, 0, 180, 100));
    KxBezierPath other(128);
    auto* second = new KxBezierView(CRect(200, 0, 380, 100), &r.rig.listener, 4, r.rig.frame.get(), &other);
    r.rig.frame->addView(second);
    r.rig.idle();
    EXPECT_EQ(second->values[70], static_cast<float>(other.getY(70 * 128 / 140)));
    // The owner changes the second path without telling anybody.
    const double flat[] = {0, 0.25, 0.5, 0.25, 1, 0.25};
    other.initWithPoints(flat, 3);
    r.rig.idle();
    // The idle alone refills nothing: the counter has not moved, so the second view still shows
    // the old curve.
    EXPECT_NE(second->values[70], 0.25f);
    // An edit in the first view moves the shared counter.
    r.rig.press(CPoint(40, 70));
    r.rig.release(CPoint(40, 70));
    r.rig.idle();
    // The counter doesn't say which path was edited, so the second view reads its own path again
    // and finds the flat line.
    for (int i = 0; i < 140; ++i) ASSERT_EQ(second->values[i], 0.25f) << i;
    EXPECT_EQ(r.view->values[20], static_cast<float>(r.path.getY(20 * 128 / 140)));
    r.rig.idle();
    // The idle before has already taken note of the counter, and a value that has not changed
    // since is not reported twice.
    EXPECT_FALSE(second->updateCondition.isTrue());
}

TEST(KxBezierView, AShiftedPathShowsItsWrappedCopyAndHandles) {
    BezierRig r;
    const double shape[] = {0, 0.1, 0.15, 0.9, 0.3, 0.6, 0.55, 0.2, 0.7, 0.5, 0.85, 0.95, 1, 0.1};
    ASSERT_TRUE(r.path.initWithPoints(shape, 7));
    r.path.tableOffset = 24; // 60 pixels to the right
    // Both the points and the offset were set directly on the path, so the view has to be told.
    r.view->curveChanged();
    // The control (0.15, 0.9) is shown 60 pixels right of its place; hovered, it is filled.
    CPoint overControl(128, 36);
    // The control belongs at pixel 20 + 320 * 0.15 = 68 and is drawn at 68 + 60 = 128, at height
    // 20 + 160 * 0.1 = 36. The hit test has to undo the same shift, or the handle could not be
    // grabbed where it is seen.
    r.view->onMouseMoved(overControl, 0, 0);
    ASSERT_EQ(r.view->hoverPoint, r.path.points->next);
    r.rig.idle();
    // The picture is compared from the frame's back buffer, so the whole frame is marked and
    // redrawn first.
    r.rig.frame->invalid();
    r.rig.frame->updateWindow();
    EXPECT_TRUE(kxtest::matchesGolden(r.rig.frame->getBackBuffer()->getSurface(), "widgets", "bezier-view-shifted",
                                      kxtest::exactWithin(0)));
}
