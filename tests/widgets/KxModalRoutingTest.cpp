/*
 * Checks where a frame sends presses, moves and releases while a container is shown modally, and
 * how a container places, finds and hides its children. Scene puts a container with a child probe
 * over a background probe, and both probes write to one shared log. An entry reads as probe, event
 * and pointer number, so "child down 1" is pointer 1's press on the child. The tests inject events
 * into the frame, then compare the joined log and the container's state with what the mode calls
 * for.
 */
#include "KxWidgetProbe.h"

#include "KxFrame.h"
#include "KxViewContainer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using kxtest::Probe;
using kxtest::ProbeLog;

// A frame with a background control over everything, and a container at
// (50, 50)-(150, 150) holding one child at (60, 60)-(100, 100).
struct Scene {
    // The background is added first, so the container lies above it. With kModalNone the container
    // becomes an ordinary view of the frame; with the other modes showModal puts it up.
    explicit Scene(int mode) {
        frame = std::make_unique<KxFrame>(CRect(0, 0, 200, 200), nullptr, nullptr, nullptr, nullptr, nullptr);
        back = new Probe("back", CRect(0, 0, 200, 200), frame.get(), &log);
        frame->addView(back);
        container = new KxViewContainer(CRect(50, 50, 150, 150), nullptr, 1, frame.get());
        child = new Probe("child", CRect(0, 0, 40, 40), frame.get(), &log);
        // The offset counts from the container's corner: (50, 50) plus (10, 10) moves the 40 by 40
        // child to (60, 60)-(100, 100).
        container->addControl(child, 10, 10);
        if (mode == kModalNone) {
            frame->addView(container);
        } else {
            container->forcedModalMode = static_cast<KxModalMode>(mode);
            container->showModal(static_cast<KxModalMode>(mode));
        }
    }
    // An ordinary container is never the frame's modalControl, so this stays false for kModalNone
    // even while the container can be seen.
    bool open() const { return frame->modalControl == container && container->isVisible(); }
    // An empty log gives an empty string, which is what the table expects when no probe was
    // reached.
    std::string joined() const {
        std::string s;
        for (const auto& e : log.events) s += (s.empty() ? "" : ", ") + e;
        return s;
    }

    // Declared before the frame and so destroyed after it: the probes hold a pointer to this log
    // for as long as they live.
    ProbeLog log;
    std::unique_ptr<KxFrame> frame;
    Probe* back;
    KxViewContainer* container;
    Probe* child;
};

// The values index kPoints, so both must keep the same order.
enum Where { kOnChild, kInsideEmpty, kOutside };

struct RouteCase {
    int mode;
    Where where;
    CMouseEventResult press;
    const char* events; // everything the probes saw, press and release
    bool openAfterPress;
    bool openAfterRelease;
};

// In turn: inside the child, inside the container but beside the child, and over the background
// alone.
const CPoint kPoints[] = {CPoint(70, 70), CPoint(120, 120), CPoint(10, 10)};

TEST(KxModalRouting, EveryModeRoutesPressAndReleaseAsItsRuleSays) {
    // Mode 2 closes on a press outside, mode 3 on one in the container's empty part, mode 4 on
    // either, and mode 5 also on a release on the child. Their closing press reaches no probe and
    // asks for no further events. Mode 6 hands an outside press to the background and closes on
    // the release, while mode 9 closes first and then passes the press on.
    const RouteCase cases[] = {
        {0, kOnChild, kMouseEventHandled, "child down 0, child up 0", true, true},
        {0, kInsideEmpty, kMouseEventNotHandled, "", true, true},
        {0, kOutside, kMouseEventHandled, "back down 0", true, true},
        {1, kOnChild, kMouseEventHandled, "child down 0, child up 0", true, true},
        {1, kInsideEmpty, kMouseEventNotHandled, "", true, true},
        {1, kOutside, kMouseEventNotHandled, "", true, true},
        {2, kOnChild, kMouseEventHandled, "child down 0, child up 0", true, true},
        {2, kInsideEmpty, kMouseEventNotHandled, "", true, true},
        {2, kOutside, kMouseDownEventHandledButDontNeedMovedOrUpEvents, "", false, false},
        {3, kOnChild, kMouseEventHandled, "child down 0, child up 0", true, true},
        {3, kInsideEmpty, kMouseDownEventHandledButDontNeedMovedOrUpEvents, "", false, false},
        {3, kOutside, kMouseEventNotHandled, "", true, true},
        {4, kOnChild, kMouseEventHandled, "child down 0, child up 0", true, true},
        {4, kInsideEmpty, kMouseDownEventHandledButDontNeedMovedOrUpEvents, "", false, false},
        {4, kOutside, kMouseDownEventHandledButDontNeedMovedOrUpEvents, "", false, false},
        {5, kOnChild, kMouseEventHandled, "child down 0, child up 0", true, false},
        {5, kInsideEmpty, kMouseDownEventHandledButDontNeedMovedOrUpEvents, "", false, false},
        {5, kOutside, kMouseDownEventHandledButDontNeedMovedOrUpEvents, "", false, false},
        {6, kOnChild, kMouseEventHandled, "child down 0, child up 0", true, true},
        {6, kInsideEmpty, kMouseEventNotHandled, "", true, true},
        {6, kOutside, kMouseEventHandled, "back down 0", true, false},
        {7, kOnChild, kMouseEventHandled, "child down 0, child up 0", true, true},
        {7, kInsideEmpty, kMouseEventNotHandled, "", true, true},
        {7, kOutside, kMouseEventHandled, "back down 0, back up 0", true, true},
        {8, kOnChild, kMouseEventHandled, "child down 0, child up 0", true, true},
        {8, kOutside, kMouseEventHandled, "back down 0, back up 0", true, true},
        {9, kOnChild, kMouseEventHandled, "child down 0, child up 0", true, true},
        {9, kInsideEmpty, kMouseEventNotHandled, "", true, true},
        {9, kOutside, kMouseEventHandled, "back down 0, back up 0", false, false},
        // Not modal: the frame's own routing; a container takes only presses on a child.
        {10, kOnChild, kMouseEventHandled, "child down 0, child up 0", false, false},
        {10, kInsideEmpty, kMouseEventHandled, "back down 0, back up 0", false, false},
        {10, kOutside, kMouseEventHandled, "back down 0, back up 0", false, false},
    };
    for (const auto& c : cases) {
        // A fresh scene for each row, since a press may close the container for good.
        Scene s(c.mode);
        const CPoint p = kPoints[c.where];
        EXPECT_EQ(s.frame->injectMouseDown(p, kLButton, 0), c.press) << "mode " << c.mode << " where " << c.where;
        EXPECT_EQ(s.open(), c.openAfterPress) << "mode " << c.mode << " where " << c.where;
        // Sent even after a press that closed the container or was not handled, so that a stray
        // release would show up in the log compared below.
        s.frame->injectMouseUp(p, kLButton, 0);
        EXPECT_EQ(s.open(), c.openAfterRelease) << "mode " << c.mode << " where " << c.where;
        EXPECT_EQ(s.joined(), c.events) << "mode " << c.mode << " where " << c.where;
    }
}

TEST(KxModalRouting, ModeSevenSendsAnOutsideDragToTheViewsWhileTheOtherPointerReachesTheModal) {
    Scene s(kModalPassOutside);
    EXPECT_EQ(s.frame->injectMouseDown(CPoint(10, 10), kLButton, 0), kMouseEventHandled);
    // Each pointer has a receiver of its own: pointer 0 stays with the background while pointer 1
    // is taken by the child.
    EXPECT_EQ(s.frame->injectMouseDown(CPoint(70, 70), kLButton, 1), kMouseEventHandled);
    s.frame->injectMouseMoved(CPoint(20, 20), kLButton, 0);
    s.frame->injectMouseMoved(CPoint(75, 75), kLButton, 1);
    s.frame->injectMouseMoved(CPoint(80, 80), kLButton, 0); // over the modal, still the outside drag
    // (80, 80) lies inside the child, so routing by position would log "child up 0". The release
    // goes to the view that took pointer 0's press.
    s.frame->injectMouseUp(CPoint(80, 80), kLButton, 0);
    s.frame->injectMouseUp(CPoint(75, 75), kLButton, 1);
    EXPECT_EQ(s.joined(), "back down 0, child down 1, back move 0, child move 1, back move 0, back up 0, child up 1");
    EXPECT_TRUE(s.open());
}

TEST(KxModalRouting, ModeNineClosesAndDeliversTheSamePress) {
    Scene s(kModalCloseAndPass);
    // No release follows: the press alone has to close the container and reach the view below.
    EXPECT_EQ(s.frame->injectMouseDown(CPoint(10, 10), kLButton, 0), kMouseEventHandled);
    EXPECT_EQ(s.frame->modalControl, nullptr);
    // The container is still read after it was closed and taken out of the frame, so closing must
    // leave the object alive.
    EXPECT_FALSE(s.container->isVisible());
    EXPECT_FALSE(s.frame->isChild(s.container));
    EXPECT_EQ(s.joined(), "back down 0");
}

TEST(KxModalRouting, ACapturingChildGetsAnotherPointersPressOnlyForThePlainRightButtonOrMultiTouch) {
    struct Case {
        long buttons;
        bool multiTouch;
        const char* receiver; // of pointer 1's press: the child, or the view below the container
    } cases[] = {
        {kLButton, false, "back down 1"},
        {kRButton, false, "child down 1"},
        {kRButton | kShift, false, "back down 1"},
        {kLButton, true, "child down 1"},
    };
    for (const auto& c : cases) {
        Scene s(kModalNone);
        s.child->multiTouch = c.multiTouch;
        // Pointer 0 gives the child the capture that the rule is about. The log is then cleared,
        // leaving only pointer 1's press to compare.
        ASSERT_EQ(s.frame->injectMouseDown(CPoint(70, 70), kLButton, 0), kMouseEventHandled);
        s.log.clear();
        // The point is over the child in all four cases. When the container turns the press down,
        // the frame offers it to the background, which is why the result is the same throughout.
        EXPECT_EQ(s.frame->injectMouseDown(CPoint(72, 72), c.buttons, 1), kMouseEventHandled);
        EXPECT_EQ(s.joined(), c.receiver) << "buttons " << c.buttons;
    }
}

TEST(KxModalRouting, ShowModalPastTheRightEdgeIsPlacedFlushAndWrittenBack) {
    KxFrame frame(CRect(0, 0, 200, 200), nullptr, nullptr, nullptr, nullptr, nullptr);
    auto* container = new KxViewContainer(CRect(0, 0, 100, 50), nullptr, 1, &frame);
    auto* child = new Probe("child", CRect(0, 0, 10, 10), &frame, nullptr);
    container->addControl(child, 5, 6);
    CPoint where(130, 20); // the right edge would be 30 px past the frame's
    container->showModal(kModalAll, &where);
    // The left edge becomes 200 - 100 = 100 and the height 20 is kept. The caller's point is
    // changed through the pointer, so it holds the real position afterwards.
    EXPECT_EQ(where, CPoint(100, 20));
    EXPECT_EQ(container->getViewSize(), CRect(100, 20, 200, 70));
    EXPECT_EQ(child->getViewSize(), CRect(105, 26, 115, 36)) << "children follow the container";
    CPoint farLeft(-20, -10); // no lower bound
    // The container is already up, so this call moves it: -20 + 100 puts the right edge at 80, and
    // -10 + 50 the bottom at 40.
    container->showModal(kModalAll, &farLeft);
    EXPECT_EQ(container->getViewSize(), CRect(-20, -10, 80, 40));
}

TEST(KxModalRouting, AddControlAtMinus10000KeepsTheChildWhereItIsAndRecordsZero) {
    KxFrame frame(CRect(0, 0, 200, 200), nullptr, nullptr, nullptr, nullptr, nullptr);
    auto* container = new KxViewContainer(CRect(50, 50, 150, 150), nullptr, 1, &frame);
    auto* child = new Probe("child", CRect(7, 8, 17, 18), &frame, nullptr, 5);
    // An x of -10000 means "do not move". The recorded offset is then (0, 0) and not the real
    // distance, which from (50, 50) to (7, 8) would be negative.
    container->addControl(child, -10000, 0);
    EXPECT_EQ(child->getViewSize(), CRect(7, 8, 17, 18));
    ASSERT_EQ(container->getChildren().size(), 1u);
    EXPECT_EQ(container->getChildren()[0]->x, 0);
    EXPECT_EQ(container->getChildren()[0]->y, 0);
    EXPECT_EQ(child->getParentView(), container);
    // Started at -1, so the zeros below must have been written by the call.
    int x = -1, y = -1;
    EXPECT_TRUE(child->getVCRelatedPosition(x, y));
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
}

TEST(KxModalRouting, HidingAContainerDuringADragCancelsItsCapture) {
    Scene s(kModalNone);
    ASSERT_EQ(s.frame->injectMouseDown(CPoint(70, 70), kLButton, 0), kMouseEventHandled);
    s.frame->injectMouseMoved(CPoint(72, 72), kLButton, 0);
    // Hidden in mid-drag: the child gets one cancel, and neither the later move nor the release
    // reaches it.
    s.container->setVisible(false);
    EXPECT_TRUE(s.frame->redrawAll);
    s.frame->injectMouseMoved(CPoint(74, 74), kLButton, 0);
    EXPECT_FALSE(s.container->hasActiveMousing());
    s.frame->injectMouseUp(CPoint(74, 74), kLButton, 0);
    EXPECT_EQ(s.joined(), "child down 0, child move 0, child cancel 0");
}

TEST(KxModalRouting, GetControlByTagFindsTheFirstAdded) {
    KxFrame frame(CRect(0, 0, 200, 200), nullptr, nullptr, nullptr, nullptr, nullptr);
    auto* container = new KxViewContainer(CRect(0, 0, 100, 100), nullptr, 1, &frame);
    auto* a = new Probe("a", CRect(0, 0, 10, 10), &frame, nullptr, 4);
    auto* b = new Probe("b", CRect(0, 0, 10, 10), &frame, nullptr, 4);
    container->addControl(a, 0, 0);
    container->addControl(b, 20, 0);
    // Both children carry tag 4, and the one added first wins. A tag that no child has gives null.
    EXPECT_EQ(container->getControlByTag(4), a);
    EXPECT_EQ(container->getControlByTag(9), nullptr);
}

} // namespace
