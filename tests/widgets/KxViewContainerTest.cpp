/*
 * Tests a container that places its children relative to itself, and above all who owns and
 * deletes a child in each situation. Adding a child makes a record with its relative position and
 * an owned flag, and sets its parent; moving or resizing works from these records. Controls built
 * with a frame are listed there, so the frame deletes those still alive at its end, while a
 * container deletes the children it owns. Probes log presses and deletions, which lets the tests
 * see both.
 */
#include "KxWidgetProbe.h"

#include "KxFrame.h"
#include "KxViewContainer.h"

#include <gtest/gtest.h>

namespace {

using kxtest::Probe;

// The container's origin is (50, 40), so a, added at (10, 20), lands at (60, 60) and b, added at
// (40, 50), at (90, 90). The tests' expected rectangles follow from these numbers. The container
// and its children need no delete here, since the frame takes care of them.
struct Placed {
    Placed() : frame(CRect(0, 0, 300, 200), nullptr, nullptr, nullptr, nullptr, nullptr) {
        container = new KxViewContainer(CRect(50, 40, 150, 140), nullptr, 1, &frame);
        a = new Probe("a", CRect(0, 0, 20, 10), &frame, nullptr, 11);
        b = new Probe("b", CRect(0, 0, 10, 10), &frame, nullptr, 12);
        a->mouseMargin[2] = 3; // the mouseable area reaches 3 px further right
        a->setViewSize(CRect(0, 0, 20, 10));
        container->addControl(a, 10, 20);
        container->addControl(b, 40, 50);
    }
    KxFrame frame;
    KxViewContainer* container;
    Probe* a;
    Probe* b;
};

TEST(KxViewContainer, ChildrenArePlacedRelativeToTheContainerAndFollowIt) {
    Placed s;
    EXPECT_EQ(s.a->getViewSize(), CRect(60, 60, 80, 70));
    EXPECT_EQ(s.a->getMouseableArea(), CRect(60, 60, 83, 70));
    // Moving the container to the origin leaves the recorded offset (10, 20) alone, so that offset
    // becomes the child's absolute position.
    s.container->setViewSize(CRect(0, 0, 100, 100));
    EXPECT_EQ(s.a->getViewSize(), CRect(10, 20, 30, 30));
    EXPECT_EQ(s.container->getMouseableArea(), CRect(0, 0, 100, 100));
    s.a->setViewAndMouseSizeVCAware(CRect(5, 6, 25, 16)); // relative inside a container
    EXPECT_EQ(s.a->getViewSize(), CRect(5, 6, 25, 16));
    int x = 0, y = 0;
    s.container->getRelativeCtrlPos(s.a, x, y);
    EXPECT_EQ(x, 5);
    EXPECT_EQ(y, 6);
}

TEST(KxViewContainer, PositionOperationsByTagMoveAndRecord) {
    Placed s;
    // Position is relative, 50 + 1 and 40 + 2, the width becomes 30, and -1 keeps the height of
    // 10.
    s.container->setPos(12, 1, 2, 30, -1);
    EXPECT_EQ(s.b->getViewSize(), CRect(51, 42, 81, 52));
    s.container->setNewWidthHeight(12, 8, -1);
    EXPECT_EQ(s.b->getViewSize(), CRect(51, 42, 59, 52));
    // The point is taken in frame coordinates, and the record stores it relative to the container:
    // 100 - 50 = 50. The absolute call below does the same, giving 60 - 40 = 20 for y.
    s.container->setNewRelativePosition(CPoint(100, 100), 12);
    EXPECT_EQ(s.b->getViewSize(), CRect(100, 100, 108, 110));
    EXPECT_EQ(s.container->getControlPosByTag(12)->x, 50);
    s.container->setControlPositionAbsolut(CPoint(70, 60), 12);
    EXPECT_EQ(s.container->getControlPosByTag(12)->y, 20);
    s.container->setPos(99, 1, 2, 3, 4); // no such tag: nothing happens
    // Shifts the children by (1, 1) from where they stand: b goes from (70, 60) to (71, 61) and
    // keeps its 8 by 10 size.
    s.container->readjustAllControls(1, 1);
    EXPECT_EQ(s.b->getViewSize(), CRect(71, 61, 79, 71));
}

TEST(KxViewContainer, OptimiseSizeShrinksToTheVisibleChildrenWhoKeepTheirPlaces) {
    Placed s;
    // The new rectangle is the union of a at (60, 60, 80, 70) and b at (90, 90, 100, 100). The
    // container's origin moves, yet the children must not move with it. With no visible child the
    // union is empty.
    s.container->optimiseSize();
    EXPECT_EQ(s.container->getViewSize(), CRect(60, 60, 100, 100));
    EXPECT_EQ(s.a->getViewSize(), CRect(60, 60, 80, 70));
    EXPECT_EQ(s.b->getViewSize(), CRect(90, 90, 100, 100));
    s.container->setAllVisible(false);
    s.container->optimiseSize();
    EXPECT_EQ(s.container->getViewSize(), CRect(0, 0, 0, 0));
}

TEST(KxViewContainer, AChildDeletedOnItsOwnLeavesTheContainer) {
    Placed s;
    delete s.a;
    ASSERT_EQ(s.container->getChildren().size(), 1u);
    EXPECT_EQ(s.container->getFirstControl(), s.b);
    // Removal hands b back to the test, which then deletes it. A deleted control leaves the
    // frame's list too, so the container is the one entry left.
    s.container->removeControl(s.b);
    EXPECT_TRUE(s.container->getChildren().empty());
    delete s.b; // not owned any more
    EXPECT_EQ(s.frame.controls.size(), 1u);
}

// The ways a child outlives its place in a container, and who deletes the two.
enum class LeftBehind { Removed, NotOwnedAtRemoveAll, NotOwnedAtDeletion };

// One way of leaving a child behind, paired with who deletes container and child afterwards.
struct LeftBehindCase {
    const char* name;
    LeftBehind how;
    bool frameDeletes; // else the container is deleted first, then the child
};

TEST(KxViewContainer, AChildLeftBehindHasNoParentAndOutlivesItsFormerContainer) {
    const LeftBehindCase cases[] = {
        {"removeControl, deleted by hand", LeftBehind::Removed, false},
        {"removeControl, deleted by the frame", LeftBehind::Removed, true},
        {"removeAll of a record not owned, deleted by hand", LeftBehind::NotOwnedAtRemoveAll, false},
        {"removeAll of a record not owned, deleted by the frame", LeftBehind::NotOwnedAtRemoveAll, true},
        {"a record not owned at the container's deletion", LeftBehind::NotOwnedAtDeletion, false},
    };
    for (const LeftBehindCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared outside the inner block so that it outlives the frame, whose destructor may
        // delete the child and thereby write to the log.
        kxtest::ProbeLog log;
        {
            KxFrame frame(CRect(0, 0, 300, 200), nullptr, nullptr, nullptr, nullptr, nullptr);
            auto* container = new KxViewContainer(CRect(50, 40, 150, 140), nullptr, 1, &frame);
            auto* child = new Probe("child", CRect(0, 0, 10, 10), &frame, &log);
            container->addControl(child, 10, 20);
            ASSERT_EQ(child->getParentView(), container);
            if (c.how == LeftBehind::Removed) {
                container->removeControl(child);
            } else {
                // Clearing the flag tells the container to let the child go without deleting it.
                // In the deletion case the child is still inside when the container is destroyed.
                container->children.back()->owned = false;
                if (c.how == LeftBehind::NotOwnedAtRemoveAll) container->removeAll();
            }
            if (c.how != LeftBehind::NotOwnedAtDeletion) {
                EXPECT_EQ(child->getParentView(), nullptr);
                EXPECT_TRUE(container->getChildren().empty());
            }
            if (!c.frameDeletes) {
                delete container;
                // Reading the child here is valid only because the container did not delete it;
                // its parent pointer must already be cleared, or it would point at a destroyed
                // container.
                EXPECT_EQ(child->getParentView(), nullptr);
                EXPECT_TRUE(log.deleted.empty());
                delete child;
            }
        }
        // Exactly one entry shows that the child was deleted once, neither leaked nor deleted by
        // both sides.
        EXPECT_EQ(log.deleted, std::vector<std::string>{"child"});
    }
}

// removeControl lets the child go at once: the moment the call returns the child
// has no parent, and the release of a press it held ends in no removed child.
TEST(KxViewContainer, ARemovedChildHasNoParentAtOnceAndGetsNoReleaseOfAPressItHeld) {
    kxtest::ProbeLog log;
    KxFrame frame(CRect(0, 0, 300, 200), nullptr, nullptr, nullptr, nullptr, nullptr);
    auto* container = new KxViewContainer(CRect(50, 40, 150, 140), nullptr, 1, &frame);
    auto* child = new Probe("child", CRect(0, 0, 20, 10), &frame, &log, 11);
    auto* other = new Probe("other", CRect(0, 0, 20, 10), &frame, &log, 12);
    container->addControl(child, 10, 20);
    container->addControl(other, 40, 20);
    // Inside child, which covers (60, 60) to (80, 70), and left of other, which starts at x = 90.
    CPoint at(65, 65);
    ASSERT_EQ(container->onMouseDown(at, kLButton, 0), kMouseEventHandled);
    ASSERT_EQ(log.events, std::vector<std::string>{"child down 0"});
    container->removeControl(child);
    EXPECT_EQ(child->getParentView(), nullptr);
    EXPECT_EQ(other->getParentView(), container) << "the other child stays";
    ASSERT_EQ(container->getChildren().size(), 1u);
    // The container took the press, but its target is gone. An unchanged log shows that the
    // release reached neither the removed child nor the one that stayed.
    container->onMouseUp(at, kLButton, 0);
    EXPECT_EQ(log.events, std::vector<std::string>{"child down 0"});
    delete container;
    EXPECT_EQ(log.deleted, std::vector<std::string>{"other"});
    delete child;
}

TEST(KxViewContainer, AChildAddedTwiceKeepsItsParentUntilItsLastRecordGoes) {
    Placed s;
    // A second add makes a second record for the same child. Each removeControl() drops one, so
    // the parent is cleared by the second call.
    s.container->addControl(s.b, 0, 0);
    s.container->removeControl(s.b);
    EXPECT_EQ(s.b->getParentView(), s.container);
    s.container->removeControl(s.b);
    EXPECT_EQ(s.b->getParentView(), nullptr);
    delete s.b;
}

TEST(KxViewContainer, HiddenContainersAskTheFrameForAFullRedraw) {
    Placed s;
    s.frame.addView(s.container);
    // Starts at neither 0 nor 1, so that both the opening and the closing write can be seen.
    float open = 0.5f;
    s.container->openFlag = &open;
    s.container->showModal(kModalCloseInside);
    EXPECT_EQ(open, 1.0f);
    s.frame.idle();
    s.container->looseFocus();
    // Drops the rectangles recorded so far, so the one found after idle() comes from the redrawAll
    // flag: a single invalidation of the whole 300 by 200 frame.
    s.frame.clearRecords();
    EXPECT_EQ(open, 0.0f);
    EXPECT_EQ(s.frame.modalControl, nullptr);
    EXPECT_TRUE(s.frame.redrawAll);
    s.frame.idle();
    ASSERT_EQ(s.frame.invalidatedRects().size(), 1u);
    EXPECT_EQ(s.frame.invalidatedRects()[0], CRect(0, 0, 300, 200));
}

} // namespace
