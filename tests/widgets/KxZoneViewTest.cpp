// The zone lane view: hit cells, creating, moving, resizing, pushing and
// deleting zones, the single-zone (loop-bar) lane, drops, cursors, drawing of
// boxes and bitmap cells, the ghost of a refused move, and the lane's
// audio-lock and rebuild states.
#include "CKitGlobals.h"
#include "KxDrawingFixtures.h"
#include "KxFloatZoneHandler.h"
#include "KxFrame.h"
#include "KxLibraryStartup.h"
#include "KxSystemInfo.h"
#include "KxTableViewFixtures.h"
#include "KxZone.h"
#include "KxZoneHandlerContainer.h"
#include "KxZoneView.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace {

using Container = KxZoneHandlerContainer<KxFloatZoneHandler>;
using Spans = std::vector<std::pair<int, int>>;
using kxtest::ListenerLog;
using kxtest::UndoPlugin;

// A product lane: 32 steps of 18 pixels over the current pattern of a container.
struct LaneRig {
    // An effect lane lets the mouse create and delete zones. With false it is the loop-bar lane,
    // which does neither and stretches its zone instead. The effect is handed to the frame,
    // through which the undo test's plug-in is reached.
    explicit LaneRig(bool effectLane = true, KxPluginBase* effect = nullptr)
        : info(1, nullptr, nullptr, nullptr), lanes(&info, 1, 12, true),
          frame(std::make_unique<KxFrame>(CRect(0, 0, 600, 40), nullptr, nullptr, nullptr, effect, nullptr)),
          context(600, 40) {
        view = new KxZoneView(CRect(0, 0, 576, 20), &log, 506, frame.get(), &lanes);
        // 32 steps of 18 pixels fill the view's width of 576 exactly; the helpers below rely on
        // these numbers.
        view->steps = 32;
        view->maxStep = 32;
        view->cellAlpha = 180;
        view->canDelete = view->createZones = effectLane;
        view->drawOutline = !effectLane;
    }
    void add(int lo, int hi) {
        KxZone* z = lanes.createZone(0);
        // The lower step comes first, in spite of the method's name.
        z->setHiLoKey(lo, hi);
        ASSERT_TRUE(lanes.addZone(z));
    }
    // Lists the zones as pairs of first and last step. Zones flagged as removed are left out,
    // because they may still stand in the list.
    Spans spans() {
        Spans out;
        for (KxZone* z : *lanes.getZones())
            if (!z->removed) out.emplace_back(z->lo, z->hi);
        return out;
    }
    // Aims at the middle of a step, 5 * 18 + 9 = 99 for step 5, well away from the edges that two
    // cells share.
    CMouseEventResult press(int step, long buttons = kLButton) { return pressAt(step * 18 + 9, buttons); }
    CMouseEventResult pressAt(int x, long buttons = kLButton) {
        CPoint p(x, 10);
        return view->onMouseDown(p, buttons, 0);
    }
    void move(int step) {
        CPoint p(step * 18 + 9, 35); // the height plays no part
        view->onMouseMoved(p, kLButton, 0);
    }
    // The release lies over step 0 on purpose: it ends the gesture, and its position must not drag
    // or stretch a zone.
    void release() {
        CPoint p(0, 10);
        view->onMouseUp(p, 0, 0);
    }
    // Paints white first, so a pixel that the view did not touch reads back as white.
    void draw() {
        context.setFillColor(CColor{255, 255, 255, 255});
        context.fillRect(CRect(0, 0, 600, 40));
        view->draw(&context);
    }
    CColor at(int x, int y) { return context.getPoint(CPoint(x, y)); }

    // The order of the members matters: the frame is destroyed before the lanes, the info and the
    // log, so the view it owns never outlives what it points to.
    ListenerLog log;
    KxSystemInfo info;
    Container lanes;
    std::unique_ptr<KxFrame> frame;
    KxZoneView* view = nullptr; // owned by the frame
    CDrawContext context;
};

TEST(KxZoneView, APressOnTheSharedEdgeOfTwoCellsHitsTheLowerOne) {
    LaneRig rig;
    // Cell n reaches from 18n to 18n + 18 with both ends included, and the lower cell wins: 18
    // belongs to cell 0, 19 to cell 1, and 576 still to cell 31.
    struct Case {
        double x;
        int cell;
    } cases[] = {{-1, -1}, {0, 0}, {17, 0}, {18, 0}, {19, 1}, {36, 1}, {37, 2}, {558, 30}, {559, 31}, {576, 31}, {577, -1}};
    for (const Case& c : cases) EXPECT_EQ(rig.view->cellAt(c.x), c.cell) << c.x;
}

TEST(KxZoneView, AClickOnAnEmptyStepCreatesAOneStepZoneThatADragWidens) {
    LaneRig rig;
    EXPECT_EQ(rig.press(5), kMouseEventHandled);
    EXPECT_EQ(rig.spans(), (Spans{{5, 5}}));
    EXPECT_FALSE(rig.view->moveMode); // one-step zones resize
    EXPECT_EQ(rig.frame->getCursor(), kCursorHSize);
    rig.move(9);
    EXPECT_EQ(rig.spans(), (Spans{{5, 9}}));
    rig.release();
    EXPECT_EQ(rig.frame->getCursor(), kCursorDefault);
    // One report of 1 for the press and one of 0 for the release; widening the zone in between
    // reports nothing.
    EXPECT_EQ(rig.log.values, (std::vector<float>{1.0f, 0.0f}));
    // The engine's per-step table follows the zone; widened, it is a new zone to the
    // engine, with a number the one-step zone did not have.
    for (unsigned long step = 5; step <= 9; ++step)
        EXPECT_EQ(rig.lanes.getYHandler(0)->stepZoneAt(step), 2.0f) << step;
    // Zero marks a step that no zone covers.
    EXPECT_EQ(rig.lanes.getYHandler(0)->stepZoneAt(10), 0.0f);
}

TEST(KxZoneView, AMovedZoneStopsAtTheFirstStepAndItsGhostShowsTheWantedPlace) {
    LaneRig rig;
    rig.add(4, 9);
    // Step 6 lies inside the zone, away from its ends at 4 and 9, so the drag moves the zone as a
    // whole.
    rig.press(6);
    EXPECT_TRUE(rig.view->moveMode);
    EXPECT_EQ(rig.frame->getCursor(), kCursorHand);
    // Four steps to the left of the press: 4 to 9 becomes 0 to 5.
    rig.move(2);
    EXPECT_EQ(rig.spans(), (Spans{{0, 5}}));
    // Film strip of 20-pixel rows: one cell, left end, middle, right end.
    const CColor single{200, 0, 0, 255}, leftEnd{0, 160, 0, 255}, middle{0, 0, 200, 255}, rightEnd{200, 200, 0, 255};
    auto strip = kxtest::blockBitmap(18, 80, {{CRect(0, 0, 18, 20), single}, {CRect(0, 20, 18, 40), leftEnd},
                                               {CRect(0, 40, 18, 60), middle}, {CRect(0, 60, 18, 80), rightEnd}});
    rig.view->zoneBitmap = strip.get();
    // With an alpha of 0 the cells are drawn unblended, so the pixels can be compared with the
    // strip's colours exactly.
    rig.view->cellAlpha = 0;
    rig.draw();
    EXPECT_EQ(rig.at(5, 10), leftEnd);
    EXPECT_EQ(rig.at(40, 10), middle);
    EXPECT_EQ(rig.at(5 * 18 + 5, 10), rightEnd);
    rig.move(1); // lo would be -1: refused
    EXPECT_EQ(rig.spans(), (Spans{{0, 5}}));
    rig.draw();
    // The ghost: middle cells at alpha 128 from the left over the zone's own cells.
    const CColor ghosted = rig.at(5, 10);
    // The wanted place, -1 to 4, covers step 0 with a middle cell. Blended over the left end at
    // 128 of 255, its blue of 200 gives about 100, and 127 of 255 of the green of 160 remains,
    // about 79.
    EXPECT_NE(ghosted, leftEnd);
    EXPECT_NEAR(ghosted.blue, 200 * 128 / 255, 1);
    EXPECT_NEAR(ghosted.green, 160 * 127 / 255, 1);
    EXPECT_EQ(rig.at(6 * 18 + 5, 10), (CColor{255, 255, 255, 255})); // five ghost cells only
    rig.release();
    // The strip is destroyed before the rig, so the view must let go of it first.
    rig.view->zoneBitmap = nullptr;
}

TEST(KxZoneView, AJumpInOneMoveAndBackRestoresTheZone) {
    LaneRig rig;
    rig.add(4, 9);
    rig.press(6);
    // The distance is counted from the press and not from the previous move: 4 - 6 gives 2 to 7,
    // and returning to step 6 gives a distance of 0 and the old place.
    rig.move(4);
    EXPECT_EQ(rig.spans(), (Spans{{2, 7}}));
    rig.move(6);
    EXPECT_EQ(rig.spans(), (Spans{{4, 9}}));
}

TEST(KxZoneView, ShiftPushesTheNeighboursEdgeButNeverSwallowsIt) {
    for (bool shift : {false, true}) {
        LaneRig rig;
        rig.add(0, 3);
        rig.add(4, 7);
        // Step 3 is the upper end of the first zone, so this press resizes it. Without shift the
        // neighbour that starts at 4 blocks the way.
        rig.press(3, kLButton | (shift ? kShift : 0));
        EXPECT_FALSE(rig.view->moveMode);
        rig.move(5);
        EXPECT_EQ(rig.spans(), shift ? (Spans{{0, 5}, {6, 7}}) : (Spans{{0, 3}, {4, 7}})) << shift;
        // Reaching step 7 would leave the neighbour without a step. The move is refused as a whole
        // and not shortened to step 6, so both zones stay as they were.
        rig.move(7);
        EXPECT_EQ(rig.spans(), shift ? (Spans{{0, 5}, {6, 7}}) : (Spans{{0, 3}, {4, 7}})) << shift;
    }
}

TEST(KxZoneView, EdgesResizeDownToOneStep) {
    // An end dragged past the opposite one hands over to it. From 9 down to 4 the zone shrinks to
    // 4 to 4, and going on to 2 pulls the lower end along, 2 to 4. From 4 upwards the lower end
    // stops at 8, and past 9 the upper end follows, 8 to 12.
    struct Case {
        int grab, to;
        std::pair<int, int> want;
    } cases[] = {{4, 8, {8, 9}}, {4, 9, {8, 9}}, {9, 4, {4, 4}}, {9, 2, {2, 4}}, {4, 12, {8, 12}}};
    for (const Case& c : cases) {
        LaneRig rig;
        rig.add(4, 9);
        rig.press(c.grab);
        // The pointer visits the steps one by one, as the outcome depends on the way and not just
        // on the target.
        for (int k = c.grab; k != c.to; k += c.to > c.grab ? 1 : -1) rig.move(k);
        rig.move(c.to);
        EXPECT_EQ(rig.spans(), (Spans{c.want})) << c.grab << " to " << c.to;
    }
}

TEST(KxZoneView, ARightClickDeletesAZoneAndReportsOneThenZero) {
    LaneRig rig;
    rig.add(4, 9);
    EXPECT_EQ(rig.press(6, kRButton), kMouseEventHandled);
    EXPECT_TRUE(rig.spans().empty());
    rig.release();
    EXPECT_EQ(rig.log.values, (std::vector<float>{1.0f, 0.0f}));
    rig.add(10, 12);
    // A double click with the left button deletes a zone as well.
    rig.press(11, kLButton | kDoubleClick);
    EXPECT_TRUE(rig.spans().empty());
}

TEST(KxZoneView, TheLoopBarLaneStretchesItsZoneToClicksAndOpensAnUndoStepForEveryPress) {
    // Declared before the rig, so it outlives the frame that refers to it.
    UndoPlugin plugin;
    LaneRig rig(false, &plugin);
    rig.view->undoMode = undoWholeState;
    rig.add(8, 15);
    // A press outside the zone pulls the nearer end to it: 8 to 15 becomes 3 to 15 here, and the
    // press at 20 below makes it 3 to 20.
    rig.press(3);
    EXPECT_EQ(rig.spans(), (Spans{{3, 15}}));
    rig.release();
    rig.press(20);
    EXPECT_EQ(rig.spans(), (Spans{{3, 20}}));
    rig.release();
    EXPECT_EQ(rig.press(10, kRButton), kMouseEventHandled); // grabs, never deletes
    EXPECT_NE(rig.view->grabbedZone, nullptr);
    rig.release();
    EXPECT_EQ(rig.press(25, kRButton), kMouseEventHandled); // an empty step: nothing
    EXPECT_EQ(rig.spans(), (Spans{{3, 20}}));
    // One entry for each of the four presses so far, at 3, 20, 10 and 25, including the two that
    // changed nothing.
    EXPECT_EQ(plugin.undo.entries.size(), 4u);
    EXPECT_EQ(plugin.undo.entries.back()->object, &rig.lanes);
    // Presses beside the cells stretch to the window's first and last step.
    CPoint left(-2, 10);
    // A margin of 4 pixels on the left and right makes -2 and 579 count as hits beside a view that
    // spans 0 to 576.
    rig.view->mouseMargin[0] = rig.view->mouseMargin[2] = 4;
    rig.view->setViewSize(rig.view->getViewSize());
    rig.view->onMouseDown(left, kLButton, 0);
    rig.release();
    CPoint right(579, 10);
    rig.view->onMouseDown(right, kLButton, 0);
    rig.release();
    EXPECT_EQ(rig.spans(), (Spans{{0, 31}}));
}

TEST(KxZoneView, DropsPreviewFromTheTopRowToTheNextZoneAndToOneStepAtTheBottom) {
    LaneRig rig;
    rig.add(20, 25);
    struct Case {
        int step;
        int y;
        int lo, hi;
    } cases[] = {{5, 0, 5, 19}, {5, 20, 5, 5}, {5, 10, 5, 11}, {5, 3, 5, 16}, {17, 10, 17, 19}, {27, 0, 27, 127}};
    for (const Case& c : cases) {
        CPoint p(c.step * 18 + 9, c.y);
        // The last argument tells a preview, false, from the real drop, true.
        EXPECT_TRUE(rig.view->dropRequest(nullptr, 3, 2000, p, false));
        EXPECT_EQ(rig.view->dropLo, c.lo) << c.step << "," << c.y;
        EXPECT_EQ(rig.view->dropHi, c.hi) << c.step << "," << c.y;
        EXPECT_EQ(rig.view->dropType, 3);
    }
    CPoint occupied(22 * 18 + 9, 10);
    EXPECT_TRUE(rig.view->dropRequest(nullptr, 3, 2000, occupied, false));
    // Over an existing zone the request is still accepted, but -1 marks that there is nothing to
    // preview.
    EXPECT_EQ(rig.view->dropLo, -1);
    CPoint outside(590, 10);
    EXPECT_FALSE(rig.view->dropRequest(nullptr, 3, 2000, outside, false));
    CPoint other(40, 10);
    EXPECT_FALSE(rig.view->dropRequest(nullptr, 3, 1999, other, true));
    CPoint drop(5 * 18 + 9, 10);
    EXPECT_TRUE(rig.view->dropRequest(nullptr, 0, 2000, drop, true));
    // The drop creates the span that the preview showed for the same point, and clears the
    // preview.
    EXPECT_EQ(rig.spans(), (Spans{{5, 11}, {20, 25}}));
    EXPECT_EQ(rig.view->dropLo, -1);
}

TEST(KxZoneView, BoxesTakeTheirColourFromTheZonesMiddleStep) {
    // The font global is null until the library has started.
    KxLibraryStartup();
    LaneRig rig;
    rig.view->zoneBitmap = nullptr;
    rig.view->font = gNormalFont;
    rig.add(0, 3);
    rig.add(28, 31);
    rig.draw();
    // t = 2 / 32 and 30 / 32 between green and yellow.
    EXPECT_EQ(rig.at(5, 3), (CColor{15, 255, 0, 255}));
    EXPECT_EQ(rig.at(28 * 18 + 5, 3), (CColor{239, 255, 0, 255}));
    EXPECT_EQ(rig.at(4 * 18 + 5, 3), (CColor{255, 255, 255, 255}));
    // The zone's number is written in the middle.
    int dark = 0;
    // The zone is 72 pixels wide, so these columns surround its centre at 36. The box has a green
    // of 255, so dark pixels can come from the number alone; a count is used as the exact glyphs
    // do not matter.
    for (int x = 20; x < 52; ++x)
        for (int y = 2; y < 18; ++y) dark += rig.at(x, y).green < 100 ? 1 : 0;
    EXPECT_GT(dark, 3);
}

TEST(KxZoneView, BitmapCellsBlendAtTheLanesAlpha) {
    LaneRig rig;
    const CColor cell{40, 120, 200, 255};
    // All four rows of the strip share one colour, so it does not matter which kind of cell is
    // drawn.
    auto strip = kxtest::solidBitmap(18, 80, cell);
    rig.view->zoneBitmap = strip.get();
    rig.add(2, 4);
    rig.draw();
    // For the red of 40 this is (7200 + 19125) / 255, about 103.
    auto blended = [](int c) { return (c * 180 + 255 * (255 - 180)) / 255; };
    for (int x : {2 * 18 + 3, 3 * 18 + 9, 4 * 18 + 15}) {
        const CColor p = rig.at(x, 10);
        EXPECT_NEAR(p.red, blended(40), 1) << x;
        EXPECT_NEAR(p.green, blended(120), 1) << x;
        EXPECT_NEAR(p.blue, blended(200), 1) << x;
    }
    EXPECT_EQ(rig.at(5 * 18 + 3, 10), (CColor{255, 255, 255, 255}));
    rig.view->zoneBitmap = nullptr;
}

TEST(KxZoneView, DrawingStopsAtAnAudioLockedLaneAndWaitsForARebuiltList) {
    LaneRig rig;
    rig.add(2, 4);
    rig.lanes.setAudioLock(true);
    rig.draw();
    EXPECT_EQ(rig.at(3 * 18, 10), (CColor{255, 255, 255, 255}));
    rig.lanes.setAudioLock(false);
    rig.draw();
    EXPECT_NE(rig.at(3 * 18, 10), (CColor{255, 255, 255, 255}));
    // While the lane rewrites its list it shows none: nothing drawn, the view stays dirty.
    KxFloatZoneHandler* lane = rig.lanes.getYHandler(0);
    lane->modifying = true;
    // Cleared first, so the flag found afterwards was set by the drawing itself.
    rig.view->setDirty(false);
    rig.draw();
    EXPECT_EQ(rig.at(3 * 18, 10), (CColor{255, 255, 255, 255}));
    EXPECT_TRUE(rig.view->isDirty());
    lane->modifying = false;
}

// A lane whose audio-lock check always fails at once, and which counts deletions.
struct RefusingLane : KxFloatZoneHandler {
    RefusingLane(KxSystemInfo* info) : KxFloatZoneHandler(info, 1, true) {}
    bool checkAudioLock() const override { return false; }
    void deleteZone(KxZone* zone) override {
        // Counts the call and still lets the base class dispose of the zone.
        ++deleted;
        KxFloatZoneHandler::deleteZone(zone);
    }
    int deleted = 0;
};

// The view creates the zone before the lane can refuse it, so the view has to hand it back for
// deletion, or it would leak. The press counts as handled all the same.
TEST(KxZoneView, AZoneTheLaneRefusesIsDeletedAndNotGrabbed) {
    KxSystemInfo info(1, nullptr, nullptr, nullptr);
    RefusingLane lane(&info);
    KxFrame frame(CRect(0, 0, 600, 40), nullptr, nullptr, nullptr, nullptr, nullptr);
    auto* view = new KxZoneView(CRect(0, 0, 576, 20), nullptr, 507, &frame, &lane);
    view->steps = 32;
    CPoint p(5 * 18 + 9, 10);
    EXPECT_EQ(view->onMouseDown(p, kLButton, 0), kMouseEventHandled);
    EXPECT_EQ(lane.deleted, 1);
    EXPECT_TRUE(lane.zones.empty());
    EXPECT_EQ(view->grabbedZone, nullptr);
    // A refused drop likewise.
    CPoint d(9 * 18 + 9, 10);
    EXPECT_TRUE(view->dropRequest(nullptr, 0, 2000, d, true));
    EXPECT_EQ(lane.deleted, 2);
}

TEST(KxZoneView, UpdateRedrawsOnAPatternChangeOrARequestAndCommandsActAtOne) {
    LaneRig rig;
    // The first update takes note of the current pattern, so the change made below is the one that
    // marks the view.
    rig.view->update(nullptr);
    rig.view->setDirty(false);
    rig.lanes.current = 3;
    rig.view->update(nullptr);
    EXPECT_TRUE(rig.view->isDirty());
    EXPECT_EQ(rig.view->lastRedrawIdent, 3);
    rig.view->setDirty(false);
    rig.lanes.changed = true;
    rig.view->update(nullptr);
    EXPECT_TRUE(rig.view->isDirty());
    // The update consumes the request, so one request causes one redraw.
    EXPECT_FALSE(rig.lanes.changed.load());
    rig.add(1, 2);
    CControl sender(CRect(0, 0, 1, 1), nullptr, KxZoneView::kClearCommand);
    // A command acts at the value 1; a control halfway there clears nothing.
    sender.setValue(0.5f);
    rig.view->valueChanged(&sender);
    EXPECT_EQ(rig.spans(), (Spans{{1, 2}}));
    sender.setValue(1.0f);
    rig.view->valueChanged(&sender);
    EXPECT_TRUE(rig.spans().empty());
    VstKeyCode key{};
    EXPECT_EQ(rig.view->onKeyDown(key), 0);
    EXPECT_EQ(rig.view->onKeyUp(key), 0);
}

} // namespace
