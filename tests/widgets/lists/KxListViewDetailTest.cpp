/*
 * Drives the scrolling list body through a windowed rig whose clock the tests advance by hand. The
 * scroll state is a relative position, converted to a first row by firstVisible and computed from
 * one by absToRel, and wheel, drag and flick move it. A press on an entry sends messages to the
 * handler, a choice goes to the control listener as the entry's index, and idle ticks carry a
 * flick on after the release.
 */
#include "KxListTestKit.h"
#include "KxWidgetRig.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using kxtest::DrawnRow;

// A body of 10 rows of 16 pixels at the window's top-left corner.
struct BodyRig {
    kxtest::WidgetRig rig{300, 200};
    kxtest::MessageRecorder handler;
    std::vector<DrawnRow> rows;
    KxListViewDetail* body;
    explicit BodyRig(int entries, int flags = kKxListDragScrolls) {
        body = new KxListViewDetail(CRect(0, 0, 200, 160), &rig.listener, 7, rig.frame.get());
        kxtest::fillEntries(*body, entries);
        body->flags = flags;
        body->handler = &handler;
        rig.frame->addView(body);
    }
    // The position depends on the number of entries and visible rows, so the entries must be
    // filled first.
    void showFirst(int index) { body->position = body->absToRel(index); }
    // The rows the body hands its callback in one drawing.
    std::vector<DrawnRow> drawRows() {
        rows.clear();
        body->drawCallback = kxtest::recordRow;
        body->userData = &rows;
        CDrawContext context(300, 200);
        body->draw(&context);
        // The callback is removed again so that later drawings add no rows. The caller gets a
        // copy, since the next call clears the list.
        body->drawCallback = nullptr;
        return rows;
    }
    static CPoint rowPoint(int row, int x = 50) { return CPoint(x, row * 16 + 8); }
};

TEST(KxListViewDetail, HalfWayDownAHundredEntriesShowsTenRowsFromIndex45) {
    BodyRig r(100);
    EXPECT_EQ(r.body->visibleRows, 10u);
    // Of 100 entries 10 are on view, so the first row runs from 0 to 90: 0.5 x 90 = 45.
    r.body->position = 0.5f;
    EXPECT_EQ(r.body->firstVisible(), 45);
    const auto rows = r.drawRows();
    ASSERT_EQ(rows.size(), 10u);
    EXPECT_EQ(rows.front().index, 45);
    EXPECT_EQ(rows.front().text, "entry 45");
    EXPECT_EQ(rows.front().state, kKxListRowFirst);
    EXPECT_EQ(rows.back().index, 54);
    EXPECT_EQ(rows.back().state, kKxListRowLast);
    EXPECT_EQ(rows[3].rect, CRect(0, 48, 200, 64));
    EXPECT_EQ(r.body->getVirtualHeight(), 1600);
}

TEST(KxListViewDetail, ShiftWheelStepsTwentyRowsAndStopsAtTheTop) {
    struct Case {
        int from;
        int to;
    };
    // A positive wheel step goes towards the top. With shift it counts 20 rows, so 45 becomes 25,
    // while 5 would become -15 and is held at 0.
    for (const Case c : {Case{45, 25}, Case{5, 0}, Case{25, 5}}) {
        BodyRig r(100);
        r.showFirst(c.from);
        ASSERT_EQ(r.body->firstVisible(), c.from);
        EXPECT_TRUE(r.rig.wheel(CPoint(20, 20), 1.0f, kShift));
        EXPECT_EQ(r.body->firstVisible(), c.to) << "from " << c.from;
    }
    BodyRig r(100);
    r.showFirst(45);
    r.rig.wheel(CPoint(20, 20), -3.0f);
    EXPECT_EQ(r.body->firstVisible(), 48) << "a plain wheel step is one row";
    r.rig.wheel(CPoint(20, 20), -100.0f);
    EXPECT_EQ(r.body->firstVisible(), 90) << "never past the last full view";
}

TEST(KxListViewDetail, AListShorterThanItsViewNeverScrolls) {
    BodyRig r(5);
    EXPECT_TRUE(r.rig.wheel(CPoint(20, 20), -5.0f));
    EXPECT_EQ(r.body->position, 0.0f);
    r.rig.drag(BodyRig::rowPoint(4), {BodyRig::rowPoint(2), BodyRig::rowPoint(0)});
    EXPECT_EQ(r.body->position, 0.0f);
    EXPECT_EQ(r.body->firstVisible(), 0);
    // Five entries in ten rows leave no scroll range to scale by, 5 - 10 being negative, and
    // absToRel answers with a tiny positive number.
    EXPECT_NEAR(r.body->absToRel(3), 0.0001f, 1e-7f);
    EXPECT_EQ(r.drawRows().size(), 5u) << "without exact rows only the entries are drawn";
}

TEST(KxListViewDetail, APressBelowTheEntriesIsTakenButReportsNothing) {
    BodyRig r(5);
    EXPECT_EQ(r.rig.press(BodyRig::rowPoint(7)), kMouseEventHandled);
    EXPECT_EQ(r.body->flags & kKxListPressed, 0);
    r.rig.release(BodyRig::rowPoint(7));
    EXPECT_TRUE(r.handler.messages.empty());
    EXPECT_TRUE(r.rig.listener.events.empty());
}

TEST(KxListViewDetail, ARowIsChosenByReleaseOnItOrAtOnceByPress) {
    BodyRig r(100);
    r.showFirst(30);
    r.rig.click(BodyRig::rowPoint(4));
    ASSERT_EQ(r.rig.listener.values.size(), 1u);
    EXPECT_EQ(r.rig.listener.values[0], 34.0f);
    EXPECT_EQ(r.handler.messages, (std::vector<std::string>{"onMouseDown", "onMouseUp"}));

    BodyRig other(100, 0); // no drag scrolling: the release lands on another row
    other.rig.press(BodyRig::rowPoint(2));
    other.rig.release(BodyRig::rowPoint(5));
    EXPECT_TRUE(other.rig.listener.values.empty());

    // With select-on-press the press reports the row itself and the release reports it once more.
    // rightClick is set by the right button's press and cleared by its release.
    BodyRig atPress(100, kKxListDragScrolls | kKxListSelectOnPress);
    atPress.rig.press(BodyRig::rowPoint(6), kRButton);
    ASSERT_EQ(atPress.rig.listener.values.size(), 1u);
    EXPECT_EQ(atPress.rig.listener.values[0], 6.0f);
    EXPECT_TRUE(atPress.body->rightClick);
    atPress.rig.release(BodyRig::rowPoint(6), kRButton);
    EXPECT_EQ(atPress.rig.listener.values.size(), 2u) << "the release on the row chooses it again";
    EXPECT_FALSE(atPress.body->rightClick);
}

TEST(KxListViewDetail, DraggingTheListMovesItByRowsWithinItsEnds) {
    struct Case {
        int first;
        int fromRow;
        int toRow;
        int expected;
    };
    // Pulling from row 5 to 8 moves the content down, so the first row falls by 3: 45 - 3 = 42. At
    // the ends 1 - 3 becomes 0 and 89 + 3 becomes 90. The point halfway makes the movement arrive
    // in two steps.
    for (const Case c : {Case{45, 5, 8, 42}, Case{1, 2, 5, 0}, Case{45, 8, 5, 48}, Case{89, 8, 5, 90}}) {
        BodyRig r(100);
        r.showFirst(c.first);
        r.rig.drag(BodyRig::rowPoint(c.fromRow), {BodyRig::rowPoint((c.fromRow + c.toRow) / 2), BodyRig::rowPoint(c.toRow)});
        EXPECT_EQ(r.body->firstVisible(), c.expected) << "from " << c.first;
        EXPECT_TRUE(r.rig.listener.values.empty()) << "a scrolling press chooses nothing";
    }
}

TEST(KxListViewDetail, ExactRowsHandPastTheEntriesRowsToTheCallbackAsEmpty) {
    BodyRig r(4, kKxListDragScrolls | kKxListExactRows);
    const auto rows = r.drawRows();
    ASSERT_EQ(rows.size(), 10u);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(rows[i].index, i);
        EXPECT_EQ(rows[i].text, i < 4 ? "entry " + std::to_string(i) : std::string("empty"));
        EXPECT_EQ((rows[i].state & kKxListRowEmpty) != 0, i >= 4) << i;
    }
    EXPECT_EQ(rows[9].state, kKxListRowEmpty | kKxListRowLast);
}

// Presses at 100 ms, then one row up every 20 ms, released where the last move was.
void flick(BodyRig& r, int moves, double msPerMove, int pixelsPerMove = 16) {
    r.rig.clock.advanceMs(100);
    CPoint p = BodyRig::rowPoint(9);
    r.rig.press(p);
    for (int i = 0; i < moves; ++i) {
        // Time passes before each move, so each one yields a speed sample of pixelsPerMove /
        // msPerMove: 16 px in 20 ms is 800 px/s. The release follows the last move with no time
        // between.
        r.rig.clock.advanceMs(msPerMove);
        p.y -= pixelsPerMove;
        r.rig.move(p);
    }
    r.rig.release(p);
}

TEST(KxListViewDetail, AFlickKeepsTheListMovingAndSlowsByAFifthEachTick) {
    BodyRig r(100, kKxListDragScrolls | kKxListFlick);
    flick(r, 3, 20.0);
    // Samples of 800 px/s: (0 + 800) / 2, (400 + 800) / 2, then capped at 500; released
    // at once: 500 x 0.15.
    EXPECT_FLOAT_EQ(r.body->velocity, 75.0f);
    const float before = r.body->position;
    r.rig.idle();
    EXPECT_FLOAT_EQ(r.body->velocity, 60.0f);
    EXPECT_GT(r.body->position, before);
    std::vector<float> speeds;
    // Each tick leaves 0.8 of the speed: from 60, the 13th pass leaves 3.30, and the 14th would
    // leave 2.64 and gives 0 instead. The limit of 30 keeps a list that fails to stop from hanging
    // the test.
    for (int i = 0; i < 30 && r.body->velocity != 0.0f; ++i) {
        r.rig.idle();
        speeds.push_back(r.body->velocity);
    }
    ASSERT_GE(speeds.size(), 2u);
    EXPECT_EQ(speeds.back(), 0.0f);
    EXPECT_GE(std::fabs(speeds[speeds.size() - 2]), 3.0f) << "the last speed kept was at least 3";
    const float settled = r.body->position;
    r.rig.idle(3);
    EXPECT_EQ(r.body->position, settled);
}

TEST(KxListViewDetail, AShortOrSlowFlickLeavesNoMomentum) {
    // Speed alone would be enough here, as the second sample gives (400 + 800) / 2, capped at 500.
    // The length of the gesture counts as well: 60 ms over three moves keeps momentum, 40 ms does
    // not.
    BodyRig quick(100, kKxListDragScrolls | kKxListFlick);
    flick(quick, 2, 20.0); // 40 ms from press to the last move
    EXPECT_EQ(quick.body->velocity, 0.0f);
    BodyRig slow(100, kKxListDragScrolls | kKxListFlick);
    flick(slow, 1, 400.0); // 40 px/s, halved, then x 0.15 at release
    EXPECT_EQ(slow.body->velocity, 0.0f);
    // This one makes the same three moves without a pause, so the zero for the next list comes
    // from the half second before its release.
    BodyRig late(100, kKxListDragScrolls | kKxListFlick);
    flick(late, 3, 20.0);
    ASSERT_NE(late.body->velocity, 0.0f);
    BodyRig waited(100, kKxListDragScrolls | kKxListFlick);
    waited.rig.clock.advanceMs(100);
    CPoint p = BodyRig::rowPoint(9);
    waited.rig.press(p);
    for (int i = 0; i < 3; ++i) {
        waited.rig.clock.advanceMs(20);
        p.y -= 16;
        waited.rig.move(p);
    }
    waited.rig.clock.advanceMs(500);
    waited.rig.release(p);
    EXPECT_EQ(waited.body->velocity, 0.0f) << "a pause of half a second before the release";
}

TEST(KxListViewDetail, MovesInTheSameMillisecondGiveNoSpeedSample) {
    BodyRig r(100, kKxListDragScrolls | kKxListFlick);
    r.rig.clock.advanceMs(100);
    r.rig.press(BodyRig::rowPoint(9));
    r.rig.clock.advanceMs(20);
    r.rig.move(BodyRig::rowPoint(8));
    EXPECT_FLOAT_EQ(r.body->velocity, 400.0f);
    r.rig.move(BodyRig::rowPoint(7)); // no time has passed
    EXPECT_FLOAT_EQ(r.body->velocity, 400.0f);
    // lastY stays at the last sample, not the last move, so the distance skipped here counts in
    // the next one: 32 px / 20 ms = 1600 px/s, (400 + 1600) / 2 = 1000, capped at 500.
    EXPECT_EQ(r.body->lastY, BodyRig::rowPoint(8).y);
    r.rig.clock.advanceMs(20);
    r.rig.move(BodyRig::rowPoint(6)); // 32 px over the 20 ms since the sample
    EXPECT_FLOAT_EQ(r.body->velocity, 500.0f);
    EXPECT_TRUE(std::isfinite(r.body->velocity));
}

TEST(KxListViewDetail, MomentumStopsWhenTheEntriesGoDuringAFlick) {
    BodyRig r(100, kKxListDragScrolls | kKxListFlick);
    flick(r, 3, 20.0);
    ASSERT_NE(r.body->velocity, 0.0f);
    // The entries go while momentum is still running, so the next tick has to work with an empty
    // list and must leave neither a speed nor a position that is not finite.
    r.body->entries.clear();
    r.rig.idle();
    EXPECT_EQ(r.body->velocity, 0.0f);
    EXPECT_TRUE(std::isfinite(r.body->position));
}

TEST(KxListViewDetail, AZeroEntryHeightIsTakenAsOnePixel) {
    BodyRig r(100);
    // A height of 0 would mean a division by zero when the rows are counted; taken as 1 it gives
    // 160 rows of one pixel, so y 40 is index 40.
    r.body->setEntryHeight(0);
    EXPECT_EQ(r.body->entryHeight, 1u);
    EXPECT_EQ(r.body->visibleRows, 160u);
    EXPECT_EQ(r.body->ypixtoindex(40), 40);
    r.body->setEntryHeight(20);
    EXPECT_EQ(r.body->visibleRows, 8u);
}

TEST(KxListViewDetail, MovingAnEntrySidewaysDragsAndDropsIt) {
    BodyRig r(100, kKxListDragScrolls | kKxListEntryDrag);
    r.rig.press(CPoint(50, 40));
    r.rig.move(CPoint(53, 40));
    EXPECT_EQ(r.body->flags & kKxListDragging, 0) << "three pixels are no drag yet";
    r.rig.move(CPoint(56, 40));
    EXPECT_NE(r.body->flags & kKxListDragging, 0);
    r.rig.move(CPoint(60, 70)); // another row: no scrolling while an entry is dragged
    r.rig.release(CPoint(60, 70));
    // A single onMouseDrag stands for the whole drag, and the drop follows the release message.
    // lastPointX and lastPointY still hold the drop position afterwards.
    EXPECT_EQ(r.handler.messages, (std::vector<std::string>{"onMouseDown", "onMouseMoved", "onMouseMoved",
                                                            "onMouseDrag", "onMouseUp", "onMouseDrop"}));
    EXPECT_EQ(r.body->lastPointX, 60);
    EXPECT_EQ(r.body->lastPointY, 70);
    EXPECT_EQ(r.body->firstVisible(), 0);
    EXPECT_EQ(r.body->flags & (kKxListDragging | kKxListPressed), 0);
}

} // namespace
