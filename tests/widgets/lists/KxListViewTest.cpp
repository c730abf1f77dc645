/*
 * Drives a scrolling list inside a test frame and checks that its body of rows, its scroll bar and
 * the track picture beside them act together. A small rig builds the list; a test then scrolls,
 * clicks, idles or draws, and reads back the body's state, the recorded rows or single pixels. The
 * body's position, where 0 is the top and 1 the end, is the state that body and bar share. Drawing
 * goes through an offscreen image unless that is turned off, so the number of recorded rows
 * depends on whether the list was dirty.
 */
#include "KxListTestKit.h"
#include "KxListView.h"
#include "KxScrollbarX.h"
#include "KxWidgetRig.h"

#include <gtest/gtest.h>

namespace {

using kxtest::DrawnRow;
using kxtest::solidBitmap;

// A list view of 10 rows (16 pixels) with a 20-pixel scroll bar at (50, 20).
struct ListRig {
    kxtest::WidgetRig rig{300, 220};
    std::vector<DrawnRow> rows;
    // Created in the constructor and handed to the frame there; the rig itself never deletes it.
    KxListView* list;
    explicit ListRig(int entries, bool noScrollbar = false, CRect where = CRect(50, 20, 250, 180)) {
        list = new KxListView(where, &rig.listener, 3, rig.frame.get(), noScrollbar, 20);
        kxtest::fillEntries(*list->body, entries);
        rig.frame->addView(list);
    }
    KxListViewDetail& body() { return *list->body; }
    // Rows are recorded only after this call. Each drawing appends to the same vector, so a test
    // either clears it or counts 10, then 20.
    void recordRows() {
        body().drawCallback = kxtest::recordRow;
        body().userData = &rows;
    }
    // The row counts from the top of the view, not of the list: row 3 is at y = 20 + 48 + 8 = 76,
    // whichever entry is scrolled there.
    CPoint rowPoint(int row) const { return CPoint(100, 20 + row * 16 + 8); }
};

TEST(KxListView, TheBodyAndScrollBarShareTheWidthAndThePosition) {
    ListRig r(30);
    EXPECT_EQ(r.body().getViewSize(), CRect(50, 20, 230, 180));
    ASSERT_NE(r.list->scrollBar, nullptr);
    EXPECT_EQ(r.list->scrollBar->getViewSize(), CRect(230, 20, 250, 180));
    // Both pointers lead to the body's own float, so bar and body can't drift apart as two copies
    // could.
    EXPECT_EQ(r.list->scrollBar->positionPtr, &r.body().position);
    EXPECT_EQ(r.list->scrollBar->zoomPtr, &r.body().position);
    EXPECT_EQ(r.list->scrollBar->scrolledView, r.list->body);
    EXPECT_EQ(r.body().owner, r.list);
    EXPECT_NE(r.body().flags & kKxListRelative, 0);

    ListRig bare(30, true);
    EXPECT_EQ(bare.list->scrollBar, nullptr);
    EXPECT_EQ(bare.body().getViewSize(), CRect(50, 20, 250, 180));
    // With no bar to show or hide, the check must leave the body at its full width.
    bare.list->checkScrollbarVisibility();
    EXPECT_EQ(bare.body().getViewSize(), CRect(50, 20, 250, 180));
    // An inset of 20 on a 200-pixel width would put this piece at x = 180 to 186, so the pixel
    // read at 182 would turn blue if the track were drawn.
    auto piece = solidBitmap(6, 200, CColor{10, 20, 250, 255});
    bare.list->trackBitmap = piece.get();
    bare.list->trackInset = 20;
    bare.body().drawCallback = [](CDrawContext*, CRect*, const char*, int, int*, void*) {};
    COffscreenContext context(static_cast<CFrame*>(nullptr), 200, 160, CColor{255, 255, 255, 255});
    bare.list->drawList(&context);
    EXPECT_EQ(context.getPoint(CPoint(182, 50)), CColor({255, 255, 255, 255})) << "no track without a scroll bar";
}

TEST(KxListView, MovingToAnIndexScrollsOnlyWhenItIsOutOfView) {
    ListRig r(30);
    r.list->moveScrollToIndex(5);
    EXPECT_EQ(r.body().position, 0.0f);
    // A leftover scroll speed, set so that the jump below has something to stop; otherwise the
    // list would glide on from its new place.
    r.body().velocity = 120.0f;
    // Row 25 can't come to the top: with 30 entries and 10 shown the last possible first row is
    // 20, so the position ends at 1.
    r.list->moveScrollToIndex(25);
    EXPECT_EQ(r.body().position, 1.0f);
    EXPECT_EQ(r.body().firstVisible(), 20) << "rows 20 to 29 show";
    EXPECT_EQ(r.body().velocity, 0.0f);
    r.list->moveScrollToIndex(3);
    EXPECT_EQ(r.body().firstVisible(), 3);

    ListRig exact(10);
    // Ten entries fill the ten rows exactly, which leaves no travel to divide by, and index 12
    // lies past the last entry.
    exact.list->scrollBar->setVisible(true);
    exact.list->moveScrollToIndex(12);
    EXPECT_EQ(exact.body().position, 0.0f) << "a list as long as its view stays at the top";
}

// The edges of the shown range: with rows 0 to 9 showing, row 9 is in view and
// leaves the scroll where it is, and row 10, just past the bottom, comes to the top.
TEST(KxListView, TheLastShownRowStaysAndTheRowJustBelowItScrollsIntoView) {
    ListRig r(30);
    ASSERT_EQ(r.body().firstVisible(), 0) << "rows 0 to 9 show";
    r.list->moveScrollToIndex(9);
    EXPECT_EQ(r.body().position, 0.0f);
    EXPECT_EQ(r.body().firstVisible(), 0);
    // The first row goes from 0 to 10, not to 1: a row out of view is brought to the top, not
    // moved in by the least distance.
    r.list->moveScrollToIndex(10);
    EXPECT_EQ(r.body().firstVisible(), 10) << "rows 10 to 19 show";
    r.list->moveScrollToIndex(19);
    EXPECT_EQ(r.body().firstVisible(), 10) << "row 19 is the last shown";
    r.list->moveScrollToIndex(9);
    EXPECT_EQ(r.body().firstVisible(), 9) << "row 9, just above the first shown, comes to the top";
}

TEST(KxListView, AChosenRowIsKeptWithThePreviousAndReported) {
    ListRig r(100);
    // Puts entry 40 at the top, so that clicks on shown rows 0 and 2 must choose entries 40 and
    // 42.
    r.body().position = r.body().absToRel(40);
    r.rig.click(r.rowPoint(0));
    r.rig.click(r.rowPoint(2));
    EXPECT_EQ(r.list->selectedIndex, 42);
    EXPECT_EQ(r.list->previousSelectedIndex, 40);
    EXPECT_EQ(r.rig.listener.count("changed"), 2);
    // Entry 42 lies within the shown 40 to 49. Had the list scrolled regardless, 42 would now be
    // first.
    r.list->moveScrollToSelected();
    EXPECT_EQ(r.body().firstVisible(), 40) << "the selection is in view already";
}

TEST(KxListView, TheScrollBarShowsOnlyForALongListAndTheBodyTakesTheRest) {
    // Five rows need 80 of the 160 pixels, so the bar goes and the body gains its 20 pixels.
    ListRig r(5);
    r.list->checkScrollbarVisibility();
    EXPECT_FALSE(r.list->scrollBar->isVisible());
    EXPECT_EQ(r.body().getViewSize(), CRect(50, 20, 250, 180));
    EXPECT_EQ(r.body().position, 0.0f);
    kxtest::fillEntries(r.body(), 30);
    // Cleared by hand so that the flag seen below can only come from the visibility check, whose
    // new body width needs a new image.
    r.list->listDirty = false;
    r.list->checkScrollbarVisibility();
    EXPECT_TRUE(r.list->scrollBar->isVisible());
    EXPECT_EQ(r.body().getViewSize(), CRect(50, 20, 230, 180));
    EXPECT_TRUE(r.list->listDirty);
    kxtest::fillEntries(r.body(), 3);
    r.body().flags |= kKxListAlwaysScrollbar;
    r.list->checkScrollbarVisibility();
    EXPECT_TRUE(r.list->scrollBar->isVisible()) << "the always flag keeps it";
}

TEST(KxListView, TheHoveredRowFollowsThePointerAndRedrawsTheList) {
    ListRig r(30);
    r.body().flags |= kKxListHover;
    r.recordRows();
    // The first tick uses up the drawing that a new list is due; only then does an empty record
    // prove that an idle list stays as it is.
    r.rig.idle();
    r.rows.clear();
    r.rig.idle();
    EXPECT_TRUE(r.rows.empty()) << "nothing changed, nothing redrawn";
    // No move event is sent. The tick itself has to read the pointer from the frame and find the
    // row under it.
    r.rig.frame->setCurrentMouseLocation(r.rowPoint(3), 0);
    r.rig.idle();
    EXPECT_EQ(r.body().hoverRow, 3);
    ASSERT_EQ(r.rows.size(), 10u) << "the hover marked the list for redrawing";
    EXPECT_EQ(r.rows[3].state, kKxListRowHover);
    EXPECT_EQ(r.rows[2].state, 0);
    r.rows.clear();
    // This point is outside the list, so the hover goes back to -1 and the rows are drawn once
    // more without it.
    r.rig.frame->setCurrentMouseLocation(CPoint(10, 10), 0);
    r.rig.idle();
    EXPECT_EQ(r.body().hoverRow, -1);
    ASSERT_EQ(r.rows.size(), 10u);
    EXPECT_EQ(r.rows[3].state, 0);
}

TEST(KxListView, TheOffscreenImageIsRedrawnOnlyWhenDirty) {
    ListRig r(30);
    r.recordRows();
    CDrawContext context(300, 220);
    r.list->draw(&context);
    EXPECT_EQ(r.rows.size(), 10u);
    EXPECT_EQ(r.rows[0].rect, CRect(0, 0, 180, 16)) << "drawn at the image's own origin";
    r.list->draw(&context);
    r.list->drawRect(&context, CRect(0, 0, 300, 220));
    EXPECT_EQ(r.rows.size(), 10u) << "a clean list copies its image";
    // Scrolling makes the image stale. The next drawing appends ten more rows, so rows[10] is the
    // first of the second pass and holds entry 15.
    r.list->moveScrollToIndex(15);
    r.list->draw(&context);
    EXPECT_EQ(r.rows.size(), 20u);
    EXPECT_EQ(r.rows[10].index, 15);
}

TEST(KxListView, WithoutOffscreenTheBodyDrawsStraightIntoTheContext) {
    ListRig r(30);
    r.recordRows();
    // Also clears the relative flag, so the row rectangles are in frame coordinates: the first
    // starts at (50, 20) instead of (0, 0).
    r.list->setUseOffscreen(false);
    EXPECT_EQ(r.body().flags & kKxListRelative, 0);
    CDrawContext context(300, 220);
    r.list->drawRect(&context, CRect(0, 0, 300, 220));
    ASSERT_EQ(r.rows.size(), 10u);
    EXPECT_EQ(r.rows[0].rect, CRect(50, 20, 230, 36));
    r.list->drawRect(&context, CRect(0, 0, 300, 220));
    EXPECT_EQ(r.rows.size(), 20u) << "every drawing draws the list";
}

// Track pieces 10, 20 and 10 pixels high; the middle piece's last 5 rows are darker,
// so that a middle piece cut short shows only its light part.
struct Track {
    std::unique_ptr<CBitmap, void (*)(CBitmap*)> top = solidBitmap(8, 10, CColor{200, 40, 40, 255});
    std::unique_ptr<CBitmap, void (*)(CBitmap*)> middle =
        kxtest::blockBitmap(8, 20, {{CRect(0, 0, 8, 15), CColor{40, 200, 40, 255}},
                                    {CRect(0, 15, 8, 20), CColor{20, 100, 20, 255}}});
    std::unique_ptr<CBitmap, void (*)(CBitmap*)> bottom = solidBitmap(8, 10, CColor{40, 40, 200, 255});
};

TEST(KxListView, AThreePieceTrackFillsTheHeightWithACutMiddlePiece) {
    // The height of 95 is chosen to cut a piece: less 10 for the top and 10 for the bottom, 75
    // remain, which is three middle pieces of 20 and 15 rows of a fourth.
    kxtest::WidgetRig rig(120, 95);
    Track track;
    auto* list = new KxListView(CRect(0, 0, 100, 95), &rig.listener, 3, rig.frame.get(), false, 12);
    rig.frame->addView(list);
    kxtest::fillEntries(*list->body, 30);
    list->backColor = CColor{255, 255, 255, 255};
    list->trackInset = 10;
    list->trackTop = track.top.get();
    list->trackMiddle = track.middle.get();
    list->trackBottom = track.bottom.get();
    // The rows draw nothing, so the pixels read below belong to the track or the background.
    list->body->drawCallback = [](CDrawContext*, CRect*, const char*, int, int*, void*) {};
    // Only the track: the scroll bar is placed out of the picture.
    list->scrollBar->setViewSize(CRect(200, 0, 212, 95));
    // The track depends on the bar being visible, not on where it stands, so the same list is
    // drawn once with it hidden and once shown.
    list->scrollBar->setVisible(false);
    COffscreenContext hidden(static_cast<CFrame*>(nullptr), 100, 95, CColor{255, 255, 255, 255});
    list->drawList(&hidden);
    EXPECT_EQ(hidden.getPoint(CPoint(93, 5)), CColor({255, 255, 255, 255})) << "no track beside a hidden bar";
    list->scrollBar->setVisible(true);
    COffscreenContext context(static_cast<CFrame*>(nullptr), 100, 95, CColor{255, 255, 255, 255});
    list->drawList(&context);
    struct Band {
        int from, to;
        CColor colour;
    };
    const CColor light{40, 200, 40, 255}, dark{20, 100, 20, 255};
    // The cut fourth piece covers 70 to 85 and has no dark band, since its dark rows 15 to 19 are
    // the ones cut off. The bottom piece follows directly at 85.
    for (const Band b : {Band{0, 10, {200, 40, 40, 255}}, Band{10, 25, light}, Band{25, 30, dark},
                         Band{30, 45, light}, Band{45, 50, dark}, Band{50, 65, light}, Band{65, 70, dark},
                         Band{70, 85, light}, Band{85, 95, {40, 40, 200, 255}}})
        for (int y = b.from; y < b.to; ++y) EXPECT_EQ(context.getPoint(CPoint(93, y)), b.colour) << "row " << y;
    // The track's left edge is at 100 - 10 = 90, so x = 89 is the last background column and 93
    // lies within the 8-pixel pieces.
    EXPECT_EQ(context.getPoint(CPoint(89, 50)), CColor({255, 255, 255, 255})) << "the track starts 10 px from the right";
    EXPECT_TRUE(kxtest::matchesGolden(context.getSurface(), "widgets", "list-view-three-piece-track",
                                      kxtest::exactWithin(0)));
}

TEST(KxListView, AOnePieceTrackHangsFromTheTopAtItsInset) {
    ListRig r(30);
    // Taller than the 160-pixel view, so a single piece hung from the top reaches the bottom
    // without being repeated.
    auto piece = solidBitmap(6, 200, CColor{10, 20, 250, 255});
    r.list->trackBitmap = piece.get();
    r.list->trackInset = 20;
    r.body().drawCallback = [](CDrawContext*, CRect*, const char*, int, int*, void*) {};
    // Moved out of the picture but left visible, because a hidden bar would take the track with
    // it.
    r.list->scrollBar->setViewSize(CRect(400, 0, 420, 160));
    COffscreenContext context(static_cast<CFrame*>(nullptr), 200, 160, CColor{255, 255, 255, 255});
    r.list->drawList(&context);
    EXPECT_EQ(context.getPoint(CPoint(182, 150)), CColor({10, 20, 250, 255}));
    // The piece covers x = 180 to 185, so 186 is the first column to its right and stays white.
    EXPECT_EQ(context.getPoint(CPoint(186, 150)), CColor({255, 255, 255, 255}));
}

} // namespace
