// The preset result list: its row geometry and scrolling, the six sort orders
// and a kept selection, and the gestures (choose, drag out, double click, the
// extra row) through the frame of the widget rig.
#include "KxBrowserListRig.h"

#include "KxBrowserRows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

using namespace kxtest;

namespace {

struct ScrollCase {
    int presets;
    int selection;
    float scroll; // after sortList(.., true)
};

} // namespace

// With a kept selection, the wanted first row is selection minus 5, divided by the hidden rows and
// held to 0..1. For 36 presets and selection 20 that is 15 / 26; selection 3 gives -2 and ends at
// 0.
TEST_F(BrowserListTest, KeepingTheSelectionScrollsItFiveRowsBelowTheTopFrom36Presets) {
    const ScrollCase cases[] = {
        {36, 20, 15.0f / 26.0f}, // 10 rows visible: 26 hidden
        {35, 20, 0.25f},         // 35 never scroll on their own
        {36, 3, 0.0f},           // above the sixth row: the top
        {36, 35, 1.0f},          // 30 / 26, clamped
        {40, 0, 0.0f},
    };
    addNumbered(40);
    for (const ScrollCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.presets) + " presets, selection " + std::to_string(c.selection));
        db.result.resize(static_cast<size_t>(c.presets));
        // The numbered names already sort in storage order, so result position and preset index
        // agree and the selection must come back unchanged.
        std::iota(db.result.begin(), db.result.end(), 0u);
        results->scrollValue = 0.25f;
        db.selection = c.selection;
        results->sortList(true, true);
        EXPECT_FLOAT_EQ(results->scrollValue, c.scroll);
        EXPECT_EQ(db.selection, c.selection); // P000.. stays in order
    }
}

// Ten of 36 rows fit, so 26 are hidden: 0.5 stands for row 13 and row 13 for 0.5. Pixel 27 gives
// row 1 even at full scroll, so ypixtoindex counts from the top of the view and leaves adding the
// first row to its caller.
TEST_F(BrowserListTest, GeometryFollowsTheRowsThatDoNotFit) {
    addNumbered(36);
    EXPECT_EQ(results->visibleRows(), 10);
    EXPECT_EQ(results->getVirtualHeight(), 36 * 14);
    results->scrollValue = 1.0f;
    EXPECT_EQ(results->firstVisibleRow(), 26);
    EXPECT_EQ(results->relToAbs(0.5f), 13u);
    EXPECT_FLOAT_EQ(results->absToRel(13), 0.5f);
    EXPECT_EQ(results->ypixtoindex(27), 1);
    db.selection = 30;
    EXPECT_EQ(results->getSelectedPresetPosition(), 4);
    // 36 equals the row count and is the first invalid position. Both values must give the far
    // off-screen mark instead of a row number near the view.
    for (const int selection : {36, 37}) {
        db.selection = selection;
        EXPECT_EQ(results->getSelectedPresetPosition(), -20000) << selection;
    }
}

TEST_F(BrowserListTest, WithAllRowsInViewTheListStaysAtTheTop) {
    addNumbered(10); // exactly the visible rows: nothing hidden, no quotient
    results->scrollValue = 0.7f;
    EXPECT_EQ(results->firstVisibleRow(), 0);
    EXPECT_EQ(results->absToRel(3), 0.0f);
    db.selection = 5;
    results->scrollselectedToMiddle();
    // Ten presets in ten rows still take the wheel although nothing can move; the refusal begins
    // at nine.
    EXPECT_TRUE(results->onWheel(CPoint(5, 5), -1.0f, 0));
    EXPECT_EQ(results->scrollValue, 0.0f);
}

// A negative distance moves down the list. The first row is held to 0..90: 10 less 20 stops at 0,
// 85 plus 20 stops at 90. A distance of 0.6 moves nothing, so part of a step is dropped and not
// rounded.
TEST_F(BrowserListTest, TheWheelScrollsRowsAndShiftTwentyAtATime) {
    addNumbered(100); // 90 hidden
    struct Case {
        int first;
        float distance;
        long buttons;
        int expectedFirst;
    };
    const Case cases[] = {
        {45, -1.0f, 0, 46},  {45, 1.0f, 0, 44},   {45, -1.0f, kShift, 65}, {45, 1.0f, kShift, 25},
        {10, 1.0f, kShift, 0}, {85, -1.0f, kShift, 90}, {45, 0.6f, 0, 45},
    };
    for (const Case& c : cases) {
        // The small addition is worth 0.009 of a row at 90 hidden rows. It keeps float error from
        // turning row 45 into 44 when the value is cut to a whole row.
        results->scrollValue = results->absToRel(c.first) + 1e-4f;
        ASSERT_EQ(results->firstVisibleRow(), c.first);
        EXPECT_TRUE(rig->wheel(CPoint(20, 20), c.distance, c.buttons));
        EXPECT_EQ(results->firstVisibleRow(), c.expectedFirst) << c.first << " " << c.distance << " " << c.buttons;
    }
    results->scrollValue = results->absToRel(10);
    rig->wheel(CPoint(20, 20), 1.0f, kShift);
    EXPECT_EQ(results->scrollValue, 0.0f); // past the top
}

TEST_F(BrowserListTest, TheWheelIsRefusedWhileFewerPresetsThanRowsAreListed) {
    addNumbered(9);
    EXPECT_FALSE(results->onWheel(CPoint(5, 5), -1.0f, 0));
    // At least twenty presets are listed from here on, so the refusal below comes from the hidden
    // list and not from the count.
    results->setVisible(false);
    addNumbered(20);
    EXPECT_FALSE(results->onWheel(CPoint(5, 5), -1.0f, 0));
}

// The four presets differ in every sort key, so each descending order is the exact reverse of the
// ascending one. By author, Abe, Ada, Bea, Cem gives presets 3, 2, 0, 1.
TEST_F(BrowserListTest, EachColumnSortsBothWays) {
    addPreset("Cello", "Bea", 2);
    addPreset("alto", "Cem", 4);
    addPreset("Bass", "Ada", 0);
    addPreset("Bass.old", "Abe", 1);
    struct Case {
        int column;
        bool ascending;
        std::vector<unsigned> order;
    };
    const Case cases[] = {
        {0, true, {2, 3, 0, 1}},  // bytewise: upper case first, a prefix first
        {0, false, {1, 0, 3, 2}}, {1, true, {3, 2, 0, 1}}, {1, false, {1, 0, 2, 3}},
        {2, true, {2, 3, 0, 1}},  {2, false, {1, 0, 3, 2}}, {7, true, {0, 1, 2, 3}}, // other columns keep the order
    };
    for (const Case& c : cases) {
        browser->sortColumn = c.column;
        // Starting from storage order each time keeps one case from passing on the order the
        // previous one left behind.
        db.result = {0, 1, 2, 3};
        results->sortList(c.ascending, false);
        EXPECT_EQ(db.result, c.order) << "column " << c.column << (c.ascending ? " up" : " down");
    }
}

TEST_F(BrowserListTest, ComparatorsReadTheDatabaseTheListSorted) {
    addPreset("b", "x", 3);
    addPreset("a", "y", 1);
    // The comparators take bare preset indices and look the presets up through g_presetStorage, so
    // that pointer must be at this database before they are called.
    results->setResult(nullptr);
    EXPECT_EQ(g_presetStorage, &db);
    EXPECT_TRUE(sortAlphaUp(1, 0));
    EXPECT_TRUE(sortAlphaDown(0, 1));
    EXPECT_TRUE(sortAuthorUp(0, 1));
    EXPECT_TRUE(sortAuthorDown(1, 0));
    EXPECT_TRUE(sortRatingUp(1, 0));
    EXPECT_TRUE(sortRatingDown(0, 1));
    // Equal items must compare false both ways, the strict weak ordering that standard sort
    // algorithms require.
    EXPECT_FALSE(sortRatingDown(0, 0));
}

// The selection is a position in the result, not a preset index, so it has to be looked up again
// after each sort: Zeta is preset 0 and moves from position 0 to position 2. A null argument
// stands for the whole database.
TEST_F(BrowserListTest, SetResultListsAllPresetsSortedAndKeepsTheSelectedPreset) {
    addPreset("Zeta");
    addPreset("Alpha");
    addPreset("Mid");
    db.result = {0, 1, 2};
    db.selection = 0; // Zeta
    results->scrollValue = 0.5f;
    browser->sortColumn = 0;
    results->setResult(nullptr);
    EXPECT_EQ(db.result, (std::vector<unsigned>{1, 2, 0}));
    EXPECT_EQ(db.selection, 2);
    EXPECT_EQ(results->scrollValue, 0.0f);
    EXPECT_TRUE(db.resultChanged);

    std::vector<unsigned> some{2, 1};
    results->setResult(&some); // Zeta is no longer listed
    EXPECT_EQ(db.result, (std::vector<unsigned>{1, 2}));
    EXPECT_EQ(db.selection, -1);

    results->sortDirection = false;
    db.selection = 0; // Alpha
    // Source and target are the same vector here. Emptying the result before copying from the
    // argument would lose the list.
    results->setResult(&db.result); // its own result: sorted in place
    EXPECT_EQ(db.result, (std::vector<unsigned>{2, 1}));
    EXPECT_EQ(db.selection, 1);
}

// The folder has to go before the dot is searched for: cutting "x.y/Name" at its first dot would
// leave "x". Both slash kinds end a folder, and a name that starts with a dot comes out empty.
TEST(BrowserRows, ShownNamesDropFoldersAndEverythingFromTheFirstDot) {
    const std::pair<const char*, const char*> cases[] = {
        {"folder/Lead Bass.old.kxe", "Lead Bass"}, {"a\\b/Pad.kxe", "Pad"}, {"Plain", "Plain"},
        {"x.y/Name", "Name"}, {".hidden", ""}, {"", ""},
    };
    for (const auto& [name, shown] : cases) EXPECT_EQ(kxrows::shownName(name), shown) << name;
}

// At a pitch of 14, row 0 covers pixels 0 to 14 and row 1 covers 15 to 28. A point above the top
// gives -1, so it isn't mistaken for row 0.
TEST(BrowserRows, ARowBorderBelongsToTheUpperRow) {
    const std::pair<int, int> cases[] = {{-1, -1}, {0, 0}, {13, 0}, {14, 0}, {15, 1}, {28, 1}, {29, 2}};
    for (const auto& [y, row] : cases) EXPECT_EQ(kxrows::rowAt(y, 0, 14), row) << y;
    EXPECT_EQ(kxrows::rowAt(54, 40, 14), 0);
    EXPECT_EQ(kxrows::rowAt(55, 40, 14), 1);
}

TEST(BrowserRows, ScrollArithmeticDependsOnlyOnTheRowCount) {
    struct Case {
        int count;
        long h;
        int visible;
        unsigned firstAtHalf;
        float valueFor13;
    };
    // A view 140.5 pixels high at top 40: whole rows by integer division, the
    // hidden rows by float division.
    const Case cases[] = {
        {128, 14, 10, 59, 13.0f / (128.0f - 140.5f / 14.0f)},
        {36, 14, 10, 13, 13.0f / (36.0f - 140.5f / 14.0f)},
        {11, 14, 10, 0, 1.0f}, // one row beyond the view, 0.96 rows hidden
        {10, 14, 10, 0, 0.0f}, // as many rows as the view holds: nothing hidden
        {5, 14, 10, 0, 0.0f},
        {128, 0, 140, 0, 0.0f}, // a zero pitch counts as one pixel
    };
    for (const Case& c : cases) {
        // At 128 rows the two divisions differ visibly: firstAt works with 118 whole hidden rows
        // and gives 59 at half, while cutting half of 117.96 would give 58. valueFor divides by
        // the 117.96.
        const kxrows::RowScroll rows{c.count, CRect(0, 40, 200, 180.5), c.h};
        EXPECT_EQ(rows.visible(), c.visible) << c.count << " " << c.h;
        EXPECT_EQ(rows.firstAt(0.5f), c.firstAtHalf) << c.count << " " << c.h;
        EXPECT_FLOAT_EQ(rows.valueFor(13.0f), c.valueFor13) << c.count << " " << c.h;
        // Converting NaN or a negative float to unsigned is undefined in C++, so both must be
        // caught before the conversion.
        EXPECT_EQ(rows.firstAt(std::nanf("")), 0u);
        EXPECT_EQ(rows.firstAt(-3.0f), 0u);
    }
    const kxrows::RowScroll rows{128, CRect(0, 40, 200, 180), 14};
    EXPECT_EQ(rows.firstAt(2.0f), 118u);
    EXPECT_EQ(rows.indexAt(40), 0);
    EXPECT_EQ(rows.indexAt(54), 1); // the plain quotient, without the border rule of rowAt
    EXPECT_EQ(rows.indexAt(81), 2);
}

// --- gestures through the frame ---

TEST_F(BrowserListTest, APressAndReleaseChoosesThePresetUnderIt) {
    addNumbered(20);
    const CPoint row3 = resultRow(3);
    // Three pixels of travel still count as a click. The second round finds row 3 already selected
    // and must report it again.
    for (const int moved : {0, 3}) {
        rig->listener.clear();
        rig->press(row3);
        rig->move(CPoint(row3.x + moved, row3.y));
        rig->release(CPoint(row3.x + moved, row3.y));
        EXPECT_EQ(rig->listener.values, (std::vector<float>{3.0f})) << moved;
        EXPECT_EQ(db.selection, 3);
        EXPECT_EQ(results->draggedEntry, -1);
        EXPECT_FALSE(results->mouseActive);
    }
}

TEST_F(BrowserListTest, AClickOnARowBorderChoosesTheUpperRow) {
    addNumbered(20);
    // At a pitch of 14, y 28 is the border of rows 1 and 2; the plain quotient would choose row 2.
    rig->click(CPoint(30, 28));
    EXPECT_EQ(rig->listener.values, (std::vector<float>{1.0f}));
}

TEST_F(BrowserListTest, AReleaseOnAnotherRowSelectsItWithoutReporting) {
    addNumbered(20);
    // onMouseDown needs an lvalue, which a temporary point is not. The dereferenced pointer
    // supplies one that lives until the end of the statement.
    results->onMouseDown(*std::make_unique<CPoint>(resultRow(1)), kLButton, 0);
    CPoint other = resultRow(4);
    results->onMouseUp(other, kLButton, 0);
    EXPECT_EQ(db.selection, 4);
    EXPECT_EQ(results->getValue(), 4.0f);
    EXPECT_TRUE(rig->listener.values.empty());
}

// Four pixels is the smallest travel that starts a drag. The dragged entry is the pressed row, and
// the release must reset it to -1 without choosing anything.
TEST_F(BrowserListTest, FourPixelsOfTravelDragInsteadOfChoosing) {
    addNumbered(20);
    const CPoint row2 = resultRow(2);
    rig->press(row2);
    rig->move(CPoint(row2.x, row2.y + 4));
    EXPECT_EQ(results->dragState, 2);
    EXPECT_EQ(results->draggedEntry, 2);
    rig->release(CPoint(row2.x, row2.y + 4));
    EXPECT_TRUE(rig->listener.values.empty());
    EXPECT_EQ(results->draggedEntry, -1);
}

TEST_F(BrowserListTest, APressBesideThePresetsLeavesNothingToDrag) {
    addNumbered(5);
    // A complete click on a real row comes first, so a row remembered from it would show up as the
    // pressed preset on the empty row.
    rig->press(resultRow(1));
    rig->release(resultRow(1));
    rig->press(resultRow(7)); // an empty row
    EXPECT_EQ(results->pressedPreset, -1);
    rig->move(CPoint(30, 130));
    EXPECT_EQ(results->draggedEntry, -1);
    rig->release(CPoint(30, 130));
    EXPECT_TRUE(db.midiPrgList.slots[0].name == "empty");
}

TEST_F(BrowserListTest, ADoubleClickChoosesAndClosesOnlyInLayoutOne) {
    addNumbered(20);
    CPoint row4 = resultRow(4);
    EXPECT_EQ(results->onMouseDown(row4, kLButton | kDoubleClick, 0), kMouseEventHandled);
    EXPECT_TRUE(rig->listener.values.empty());
    EXPECT_TRUE(browser->isVisible());
    // The first press is finished before the layout changes. Clearing the listener afterwards
    // means the value checked below can come from the second double click alone.
    results->onMouseUp(row4, kLButton, 0);

    rig->listener.clear();
    browser->layoutVariant = 1;
    // The browser closes during the press itself, so the return value tells the frame not to
    // deliver the moves and the release of this gesture.
    EXPECT_EQ(results->onMouseDown(row4, kLButton | kDoubleClick, 0), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_EQ(rig->listener.values, (std::vector<float>{4.0f}));
    EXPECT_EQ(db.selection, 4);
    EXPECT_FALSE(browser->isVisible());
}

// Row 6 lies past the three presets. Even in layout one the browser must stay open, since there is
// nothing to choose.
TEST_F(BrowserListTest, ADoubleClickBesideThePresetsIsAPress) {
    addNumbered(3);
    browser->layoutVariant = 1;
    CPoint empty = resultRow(6);
    EXPECT_EQ(results->onMouseDown(empty, kLButton | kDoubleClick, 0), kMouseEventHandled);
    EXPECT_TRUE(browser->isVisible());
}

TEST_F(BrowserListTest, TheExtraRowAsksTheHostInsteadOfChoosing) {
    addNumbered(3);
    results->extraRow = true;
    // The extra row sits directly after the last preset, at index 3 for three presets. A click
    // there makes one host call and reports no value.
    rig->click(resultRow(3)); // the extra row
    ASSERT_EQ(rig->host.calls().size(), 1u);
    EXPECT_TRUE(isCall(rig->host.calls()[0], 51, 101, 1, 0.0f));
    EXPECT_EQ(rig->host.calls()[0].ptr, nullptr);
    EXPECT_TRUE(rig->listener.values.empty());
    rig->host.clear();
    rig->click(resultRow(1));
    EXPECT_TRUE(rig->host.calls().empty());
    EXPECT_EQ(rig->listener.values, (std::vector<float>{1.0f}));
    rig->click(resultRow(5)); // below every row
    EXPECT_TRUE(rig->host.calls().empty());
}

TEST_F(BrowserListTest, ACancelClearsTheMouseFlagAndRedraws) {
    addNumbered(3);
    rig->press(resultRow(0));
    EXPECT_TRUE(results->mouseActive);
    // Idling first uses up the redraw left by the press, so the dirty state checked at the end
    // comes from the cancel.
    rig->idle();
    EXPECT_FALSE(results->isDirty());
    results->onMouseCancelled(0);
    EXPECT_FALSE(results->mouseActive);
    EXPECT_TRUE(results->isDirty());
}
