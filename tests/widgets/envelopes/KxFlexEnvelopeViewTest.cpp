// The envelope editor driven through a frame: mapping, point, slope and zoom
// drags, insertion and removal, the toggles, the children's changes, and
// what it draws.
#include "KxDisplay.h"
#include "KxFlexEnvelopeTestKit.h"
#include "KxFlexEnvelopeView.h"
#include "KxOptionMenu.h"
#include "KxWidgetRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// A 508 x 208 view at the frame's corner. Without bars its graph is
// (4, 4, 504, 204): 500 pixels for the 10,000 positions shown at zoom 0.5,
// so position p lies at x = 4 + p / 20, and value v at y = 204 - 200 v.
class FlexEnvelopeViewTest : public ::testing::Test {
protected:
    // The flags are stored before the view is built, and the envelope is bound only once the view
    // is in the frame. Loops that reset the envelope call this after the reset, so the flags of
    // the case are in force whatever the reset left there.
    KxFlexEnvelopeView* makeView(std::uint32_t flags, bool bind = true) {
        envelope.flags = flags;
        CRect r(0, 0, 508, 208);
        view = new KxFlexEnvelopeView(r, &rig.listener, 7, rig.frame.get());
        rig.frame->addView(view);
        if (bind) view->setEnvelope(&envelope);
        return view;
    }
    // Integer division: only multiples of 20 have a pixel of their own and come back from it
    // unchanged, such as 1600 at x = 84. Tests that compare positions exactly need such positions.
    static long xOf(long position) { return 4 + position / 20; }
    // The cast drops the fraction, so values in steps of 1/200 suit it: 0.75 gives y = 54 and 0.52
    // gives y = 100.
    static long yOf(float value) { return static_cast<long>(204 - 200 * value); }
    // The listener the children report to (the view, privately).
    CControlListener* childListener() const { return view->positionDisplay->getListener(); }

    kxtest::WidgetRig rig{520, 320};
    kxtest::EnvelopeContext context;
    // Built from context.info, so context has to stay declared above it.
    KxFlexEnvelope envelope{context.info};
    // The view made last. Loops that make several delete each one before the next, since all of
    // them would lie on the same rectangle.
    KxFlexEnvelopeView* view = nullptr;
};

TEST_F(FlexEnvelopeViewTest, WithoutAnEnvelopeItTakesNoPressAndDrawsNothing) {
    makeView(0, false);
    EXPECT_EQ(rig.press(CPoint(100, 100)), kMouseEventNotHandled);
    EXPECT_EQ(view->pix2pos(100), -1);
    EXPECT_TRUE(rig.pixel(CPoint(100, 100)) == rig.frame->getBackgroundColor());
    // No redraw is asked for here: binding the envelope and one idle tick must be enough to
    // replace the background at that pixel.
    view->setEnvelope(&envelope);
    rig.idle();
    EXPECT_FALSE(rig.pixel(CPoint(100, 100)) == rig.frame->getBackgroundColor());
}

// At 20 positions a pixel, 800 lies 40 pixels into the graph, which is 8 percent of 500, and 10000
// falls on the right edge, x = 504.
TEST_F(FlexEnvelopeViewTest, HalfZoomWithoutBeatLengthShowsTheDefaultPointsAtTheirShareOfTheWidth) {
    makeView(0);
    EXPECT_EQ(view->graphRect, CRect(4, 4, 504, 204));
    const long width = 500;
    const struct {
        long position;
        long percent;
    } cases[] = {{0, 0}, {800, 8}, {1600, 16}, {3000, 30}, {10000, 100}};
    for (const auto& c : cases) {
        EXPECT_EQ(view->pos2pix(c.position) - 4, c.percent * width / 100) << c.position;
        EXPECT_EQ(view->pix2pos(4 + c.percent * width / 100), c.position) << c.position;
    }
    // Left of the graph there is no position and the answer is -1, while heights outside the graph
    // are held to 1 and 0. Between them, y = 104 gives (204 - 104) / 200 = 0.5.
    EXPECT_EQ(view->pix2pos(3), -1);
    EXPECT_EQ(view->pix2val(0), 1.0f);
    EXPECT_EQ(view->pix2val(300), 0.0f);
    EXPECT_EQ(view->pix2val(104), 0.5f);
}

// The buttons passed with the moves choose between two rates: with the left button 100 pixels
// change the slope by 0.125, which is 1/800 a pixel; with none 20 pixels change it by 0.1, which
// is 1/200 a pixel.
TEST_F(FlexEnvelopeViewTest, DraggingAHandleDownBendsTheSegmentAndReportsOnceOnRelease) {
    const struct {
        long buttons;
        long travel;
        float change;
    } cases[] = {{kLButton, 100, 0.125f}, {0, 20, 0.1f}};
    for (const auto& c : cases) {
        rig.listener.clear();
        // The pass before left this segment bent, so the reset has to come before the starting
        // slope is read.
        envelope.reset();
        makeView(0);
        const float before = envelope.getSlopeRelativ(2); // segment 2 falls: down bends it less
        // Segment 2 runs from point 1 at 800 to point 2 at 1600. Its handle is taken halfway, at
        // 1200, at the height the curve has there.
        const CPoint handle(xOf(1200), yOf(envelope.getValueByPosition(1200)));
        EXPECT_EQ(rig.press(handle), kMouseEventHandled);
        EXPECT_TRUE(view->slopeDrag);
        // Four steps of 25 or 5 pixels must add up to the change for the whole travel. The release
        // repeats the last point, so it adds nothing.
        for (long step = 1; step <= 4; ++step)
            rig.move(CPoint(handle.x, handle.y + c.travel * step / 4), c.buttons);
        EXPECT_EQ(rig.listener.count("changed"), 0);
        rig.release(CPoint(handle.x, handle.y + c.travel));
        EXPECT_NEAR(envelope.getSlopeRelativ(2), before - c.change, 1e-5f);
        EXPECT_FALSE(view->slopeDrag);
        EXPECT_EQ(view->selected, 2);
        EXPECT_EQ(rig.listener.count("changed"), 1);
        delete view;
    }
}

TEST_F(FlexEnvelopeViewTest, PressingAPointSetsItsValueAndDraggingMovesIt) {
    makeView(0);
    // The point stands at 0.8, y = 44. A press 10 pixels lower still takes hold of it and sets the
    // pressed height at once, before any move.
    rig.press(CPoint(xOf(1600), yOf(0.75f)));
    EXPECT_TRUE(view->pointDrag);
    EXPECT_EQ(view->selected, 2);
    EXPECT_EQ(envelope.points[2].value, 0.75f);
    // 20 pixels right are 20 * 20 = 400 positions, from 1600 to 2000, and 20 pixels down take 20 /
    // 200 = 0.1 off the value.
    rig.move(CPoint(xOf(1600) + 20, yOf(0.75f) + 20));
    EXPECT_EQ(envelope.points[2].position, 2000);
    EXPECT_NEAR(envelope.points[2].value, 0.65f, 1e-6f);
    // Here x = 184 stands for 3600, beyond the last point at 3000, so the position stays at 2000.
    rig.move(CPoint(xOf(1600) + 100, yOf(0.75f) + 20)); // onto the last point: refused
    EXPECT_EQ(envelope.points[2].position, 2000);
    rig.release(CPoint(0, 0));
    EXPECT_EQ(rig.listener.count("changed"), 1);
}

TEST_F(FlexEnvelopeViewTest, TheLastPointKeepsItsEndValueWhenPressed) {
    for (const auto& [flags, kept] : {std::pair{0u, 0.0f}, std::pair{static_cast<unsigned>(kFlexCentredEnd), 0.5f}}) {
        envelope.reset();
        makeView(flags);
        envelope.points[3].value = kept;
        // The pressed height, 0.3, differs from both kept values, so a press that wrote it into
        // the end point would show.
        rig.press(CPoint(xOf(3000), yOf(0.3f)));
        EXPECT_EQ(view->selected, 3);
        EXPECT_EQ(envelope.points[3].value, kept);
        rig.release(CPoint(xOf(3000), yOf(0.3f)));
        delete view;
    }
}

TEST_F(FlexEnvelopeViewTest, ZoomDragRaisesTheZoomByAFifthPerHundredPixelsAndStaysInRange) {
    makeView(kFlexZoomBar);
    // The bar takes the lowest 15 pixels and leaves a gap of 5 above it, so the graph ends at 184
    // instead of 204.
    EXPECT_EQ(view->zoomBarRect, CRect(4, 189, 504, 204));
    EXPECT_EQ(view->graphRect, CRect(4, 4, 504, 184));
    EXPECT_EQ(rig.press(CPoint(200, 195)), kMouseEventHandled);
    rig.move(CPoint(200, 295));
    EXPECT_NEAR(view->zoom, 0.7f, 1e-6f);
    // Another 300 pixels would raise the zoom from 0.7 to 1.3, so this move shows the upper limit.
    rig.move(CPoint(200, 595));
    EXPECT_EQ(view->zoom, 0.98f);
    rig.move(CPoint(900, 595));
    EXPECT_EQ(view->scroll, 1.0f);
    // Each move counts from the one before it: 595 pixels up would take 1.19 off 0.98, so the zoom
    // stops at 0. Counted from the press at y = 195 it would only fall to 0.5 - 0.39 = 0.11.
    rig.move(CPoint(-900, 0));
    EXPECT_EQ(view->scroll, 0.0f);
    EXPECT_EQ(view->zoom, 0.0f);
    rig.release(CPoint(0, 0));
    rig.press(CPoint(200, 195), kLButton | kDoubleClick);
    // The double click fits the envelope to the width: the last point at 3000 over the full 20000
    // gives 0.15.
    EXPECT_NEAR(view->zoom, 3000.0f / 20000.0f, 1e-6f);
    EXPECT_EQ(view->scroll, 0.0f);
}

TEST_F(FlexEnvelopeViewTest, RightClickOrDoubleClickInsertsAndRemoves) {
    const struct {
        const char* name;
        long buttons;
        std::uint32_t flags;
        bool edits;
    } cases[] = {
        {"right click", kRButton, 0, true},
        {"double click", kLButton | kDoubleClick, 0, true},
        {"double click without double-click editing", kLButton | kDoubleClick, kFlexNoDoubleClick, false},
        {"right click without double-click editing", kRButton, kFlexNoDoubleClick, true},
    };
    for (const auto& c : cases) {
        envelope.reset();
        makeView(c.flags);
        rig.listener.clear();
        // This is pixel (104, 100), between point 2 at 1600 and point 3 at 3000, so the new point
        // takes index 3 and the old last point moves up to 4.
        const CPoint where(xOf(2000), yOf(0.52f));
        rig.click(where, c.buttons);
        if (!c.edits) {
            EXPECT_EQ(envelope.numPoints, 4) << c.name;
            // The continue skips the delete at the end of the loop, so the view has to go here.
            delete view;
            continue;
        }
        ASSERT_EQ(envelope.numPoints, 5) << c.name;
        EXPECT_EQ(envelope.points[3].position, 2000) << c.name;
        EXPECT_EQ(envelope.points[3].value, 0.52f) << c.name;
        EXPECT_EQ(view->selected, 3) << c.name;
        // The same click now meets the point just inserted and removes it. Selection falls back to
        // 0, and the two edits make two reports.
        rig.click(where, c.buttons);
        EXPECT_EQ(envelope.numPoints, 4) << c.name;
        EXPECT_EQ(view->selected, 0) << c.name;
        EXPECT_EQ(rig.listener.count("changed"), 2) << c.name;
        delete view;
    }
}

TEST_F(FlexEnvelopeViewTest, ModeToggleCyclesStopSustainReleaseStop) {
    makeView(kFlexSideBar);
    envelope.flags &= ~(kFlexSustain | kFlexRelease);
    // No step of the cycle expects 5, so the first click has to write both markers to pass.
    // Sustain puts them at 1 and 2; leaving it sets both to -1.
    envelope.sustainStart = envelope.sustainEnd = 5;
    EXPECT_EQ(view->modeToggleRect, CRect(4, 164, 55, 204));
    const struct {
        std::uint32_t mode;
        int start, end;
    } cycle[] = {{kFlexSustain | kFlexRelease, 1, 2}, {kFlexRelease, -1, -1}, {0, -1, -1}, {kFlexSustain | kFlexRelease, 1, 2}};
    for (const auto& c : cycle) {
        rig.click(CPoint(30, 180));
        EXPECT_EQ(envelope.flags & (kFlexSustain | kFlexRelease), c.mode);
        EXPECT_EQ(envelope.sustainStart, c.start);
        EXPECT_EQ(envelope.sustainEnd, c.end);
    }
    EXPECT_EQ(rig.listener.count("changed"), 4);
}

TEST_F(FlexEnvelopeViewTest, TogglePressEndsAtTheToggle) {
    makeView(kFlexSideBar);
    const struct {
        CPoint where;
        std::uint32_t flag;
    } cases[] = {{CPoint(30, 100), kFlexSync}, {CPoint(30, 140), kFlexSlideFix}};
    for (const auto& c : cases) {
        // Comparing against before ^ flag checks that the press flips this one bit and leaves the
        // others as they were.
        const std::uint32_t before = envelope.flags;
        // The wide range of this press would reach point 0 from the side bar.
        EXPECT_EQ(rig.press(c.where), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
        EXPECT_EQ(envelope.flags, before ^ c.flag);
        EXPECT_FALSE(view->pointDrag);
        EXPECT_EQ(view->selected, 1);
        // Had the press gone on to the point search, point 0 would be selected and would have
        // taken the height of the press.
        EXPECT_EQ(envelope.points[0].value, 0.0f);
        EXPECT_TRUE(view->isDirty());
    }
}

TEST_F(FlexEnvelopeViewTest, ChoosingAQuarterInTheSyncMenuDividesThePositions) {
    makeView(kFlexSideBar);
    // Setting the value only chooses the entry; the test hands the change to the view itself
    // through childListener.
    view->syncMenu->setValue(2.0f);
    EXPECT_EQ(view->syncMenu->getNbEntries(), 24);
    std::string name;
    view->syncMenu->getEntry(2, name);
    EXPECT_EQ(name, "1/4");
    childListener()->valueChanged(view->syncMenu);
    // Each default position, 0, 800, 1600 and 3000, is multiplied by 0.25.
    EXPECT_EQ(kxtest::positionsOf(envelope), (std::vector<std::int64_t>{0, 200, 400, 750}));
    EXPECT_EQ(envelope.syncLength, 0.25f);
    EXPECT_EQ(rig.listener.count("changed"), 1);
}

TEST_F(FlexEnvelopeViewTest, DisplayEditsApplyOnlyToAPointInUse) {
    makeView(kFlexInfoBar);
    // sameEnvelope compares the flags too, so the untouched copy needs the ones makeView stored.
    KxFlexEnvelope before(context.info);
    before.flags = envelope.flags;
    // Four points are in use, so 0 to 3 are valid: -1 lies just below, 4 just above and 99 far
    // beyond. All slots are compared, so a write to the unused slot 4 would be noticed.
    for (long selection : {-1L, 4L, 99L}) {
        view->selected = selection;
        view->valueDisplay->setValue(0.3f);
        childListener()->valueChanged(view->valueDisplay);
        view->slopeDisplay->setValue(0.75f);
        childListener()->valueChanged(view->slopeDisplay);
        EXPECT_TRUE(kxtest::sameEnvelope(envelope, before)) << selection;
    }
    // The displays still hold 0.3 and 0.75 from the loop. With a valid selection the same two
    // reports now take effect.
    view->selected = 2;
    childListener()->valueChanged(view->valueDisplay);
    childListener()->valueChanged(view->slopeDisplay);
    EXPECT_EQ(envelope.points[2].value, 0.3f);
    EXPECT_EQ(envelope.points[2].base, 4.0f);
}

TEST_F(FlexEnvelopeViewTest, AnUnknownChildTagShowsItsNotice) {
    makeView(0);
    // The recorder has to exist before the report is sent, so that it catches the notice.
    kxtest::NoticeRecorder notices;
    KxDisplay stranger(CRect(), nullptr, 9, nullptr);
    childListener()->valueChanged(&stranger);
    EXPECT_EQ(notices.texts(), std::vector<std::string>{"unknown value in KxFlexEnvelopeView : val:"});
    // An unknown tag does not stop the report: the view's own listener still hears of one change.
    EXPECT_EQ(rig.listener.count("changed"), 1);
}

TEST_F(FlexEnvelopeViewTest, NothingIsDrawnWhileAChildMenuIsOpen) {
    makeView(kFlexSideBar);
    rig.press(CPoint(30, 20)); // the sync menu opens its list
    ASSERT_NE(rig.frame->modalControl, nullptr);
    // A fresh context for each draw keeps the pixels of one from being taken for the other's.
    CDrawContext open(520, 320);
    view->draw(&open);
    EXPECT_EQ(open.getPoint(CPoint(300, 100)).alpha, 0);
    view->syncMenu->close();
    ASSERT_EQ(rig.frame->modalControl, nullptr);
    CDrawContext closed(520, 320);
    view->draw(&closed);
    EXPECT_NE(closed.getPoint(CPoint(300, 100)).alpha, 0);
}

TEST_F(FlexEnvelopeViewTest, TransformsOfTheEditMenuReachTheEnvelope) {
    makeView(kFlexSideBar);
    // Mirroring turns each value v into 1 - v, so 0.8 becomes 0.2, but the last point stays at 0.
    // The last two rows expect the default values back, and even they report one change.
    const struct {
        int entry;
        std::vector<float> values;
    } cases[] = {{KxFlexEnvelopeView::kMirror, {1.0f, 0.0f, 0.2f, 0.0f}},
                 {KxFlexEnvelopeView::kReverse, {0.0f, 0.5f, 0.0f, 0.8f}},
                 {KxFlexEnvelopeView::kSyncToSpeed, {0.0f, 1.0f, 0.8f, 0.0f}},
                 {12, {0.0f, 1.0f, 0.8f, 0.0f}}};
    for (const auto& c : cases) {
        envelope.reset();
        rig.listener.clear();
        view->editMenu->setValue(static_cast<float>(c.entry));
        childListener()->valueChanged(view->editMenu);
        const std::vector<float> got = kxtest::valuesOf(envelope);
        // Reads as many values as the row lists, so a transform tested here must leave at least
        // that many points in use.
        for (size_t k = 0; k < c.values.size(); ++k) EXPECT_NEAR(got[k], c.values[k], 1e-6f) << c.entry;
        EXPECT_EQ(rig.listener.count("changed"), 1) << c.entry;
    }
}

} // namespace
