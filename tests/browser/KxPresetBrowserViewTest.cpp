// The browser as a whole: where it puts its children, how it routes their
// reports (sorting, cloud and smart list, reset, closing, a chosen preset),
// the drag display and drop row while something is dragged, and deleting a
// program slot by key.
#include "KxBrowserViewRig.h"

#include "KxFakeHost.h"
#include "KxScrollbarX.h"
#include "VstKeyCode.h"

using namespace kxtest;

namespace {

// CRect takes left, top, right and bottom, so width and height are added to the origin: at(380,
// 20, 20, 480) spans x 380 to 400 and y 20 to 500.
CRect at(int x, int y, int w, int h) { return CRect(x, y, x + w, y + h); }

class BrowserLayout : public BrowserViewTest {};

} // namespace

TEST_F(BrowserLayout, ChildrenStandWhereTheBrowserOfEightHundredByFiveHundredPutsThem) {
    open();
    const struct {
        int tag;
        CRect rect;
    } cases[] = {
        {1, at(0, 20, 380, 480)},   {2, at(380, 20, 20, 480)},  {14, at(400, 250, 395, 240)},
        {15, at(780, 250, 20, 240)}, {0, at(400, 20, 395, 230)}, {6, at(400, 20, 395, 230)},
        {23, at(400, 0, 70, 15)},   {8, at(480, 0, 70, 15)},    {22, at(0, 0, 120, 20)},
    };
    // Tags 0 and 6 expect one and the same rectangle: the program list and the description screen
    // stand in the same place and are shown in turns.
    for (const auto& c : cases) {
        ASSERT_NE(child(c.tag), nullptr) << c.tag;
        EXPECT_EQ(child(c.tag)->getViewSize(), c.rect) << "tag " << c.tag;
    }
    auto* bar = dynamic_cast<KxScrollbarX*>(child(2));
    EXPECT_EQ(bar->scrolledView, browser->resultList);
    // The bar is given the address of the list's own scroll value, for position and zoom alike, so
    // bar and list share one field and no copy has to be kept in step.
    EXPECT_EQ(bar->positionPtr, &browser->resultList->scrollValue);
    EXPECT_EQ(bar->zoomPtr, &browser->resultList->scrollValue);
    EXPECT_EQ(dynamic_cast<KxScrollbarX*>(child(15))->scrolledView, cloud());
    EXPECT_EQ(browser->drawFlags, kKxDrawBackColor);
    EXPECT_FALSE(browser->dragDisplay->isVisible());
    EXPECT_EQ(browser->dragDisplay->text, "hallo");
    EXPECT_EQ(browser->dragDisplay->fontColor, kGreenCColor);
    EXPECT_FALSE(browser->dragDisplay->getMouseEnabled());
    EXPECT_EQ(dynamic_cast<KxButton*>(child(23))->buttonMode, 0);
    EXPECT_EQ(dynamic_cast<KxButton*>(child(8))->buttonMode, 1);
    EXPECT_STREQ(dynamic_cast<KxButton*>(child(8))->buttonText, "PrgList");
    EXPECT_TRUE(cloud()->isVisible());
    EXPECT_TRUE(browser->prgChangeList->isVisible());
}

TEST_F(BrowserLayout, TheScreenBuildsItsTwentyOneChildrenHiddenAtTheirPlaces) {
    open();
    const struct {
        int tag, x, y, w;
    } cases[] = {{1, 0, 14, 55},    {0, 60, 14, 100},   {4, 0, 40, 55},    {3, 55, 40, 100},  {2, 155, 40, 20},
                 {15, 0, 66, 55},   {11, 55, 66, 100},  {7, 155, 66, 20},  {16, 0, 92, 55},   {12, 55, 92, 100},
                 {8, 155, 92, 20},  {17, 0, 118, 55},   {13, 55, 118, 100}, {9, 155, 118, 20}, {18, 0, 144, 55},
                 {14, 55, 144, 100}, {10, 155, 144, 20}, {5, 0, 170, 55},   {6, 55, 170, 100}, {24, 55, 196, 100},
                 {100, 0, 222, 165}};
    // 21 children against 21 table rows with different tags: together with the loop this shows
    // that no child is missing from the table.
    EXPECT_EQ(screen()->getChildren().size(), 21u);
    for (const auto& c : cases) {
        ASSERT_NE(screenChild(c.tag), nullptr) << c.tag;
        // Places in the table count from the screen's corner at (400, 20): tag 6 at (55, 170) is
        // expected at (455, 190), 100 wide and 15 high.
        EXPECT_EQ(screenChild(c.tag)->getViewSize(), at(400 + c.x, 20 + c.y, c.w, 15)) << "tag " << c.tag;
    }
    EXPECT_FALSE(screen()->isVisible());
    EXPECT_EQ(screen()->drawFlags, kKxDrawNoBackground);
    KxOptionMenu* rating = menu(6);
    ASSERT_EQ(rating->getNbEntries(), 5);
    const char* stars[] = {"*", "**", "***", "****", "*****"};
    for (int i = 0; i < 5; ++i) {
        std::string e;
        rating->getEntry(i, e);
        EXPECT_EQ(e, stars[i]);
    }
    EXPECT_EQ(menu(2)->fontSize, 16);
    EXPECT_EQ(menu(2)->fontColor, kWhiteCColor);
}

TEST_F(BrowserLayout, SortButtonsToggleTheDirectionOfTheColumnAlreadyChosen) {
    // The indices are B 0, A 1 and C 2. Names ascending give {1, 0, 2} and descending {2, 0, 1};
    // authors ascending give {2, 1, 0} and descending {0, 1, 2}. All four differ, so a wrong
    // column or direction shows.
    preset("B", {}, "z");
    preset("A", {}, "y");
    preset("C", {}, "x");
    open();
    KxPresetResultList* results = browser->resultList;
    ASSERT_TRUE(results->sortDirection);
    const struct {
        int tag;
        int column;
        bool ascending;
        std::vector<unsigned> order;
    } steps[] = {
        {3, 0, false, {2, 0, 1}}, // the name column is chosen already: its first press toggles
        {4, 1, false, {0, 1, 2}}, // author selected with the current direction
        {4, 1, true, {2, 1, 0}},  // and toggled by its second press
        {8, 0, true, {1, 0, 2}},  // "PrgList" sorts as the name column
        {5, 2, true, {0, 1, 2}},
    };
    // The steps build on each other: a press for another column keeps the current direction and a
    // press for the chosen one flips it, so the rows of the table cannot be reordered freely.
    for (const auto& s : steps) {
        report(s.tag, 1.0f);
        EXPECT_EQ(browser->sortColumn, s.column) << s.tag;
        EXPECT_EQ(results->sortDirection, s.ascending) << s.tag;
        if (s.column != 2) {
            EXPECT_EQ(db.result, s.order) << s.tag;
        }
        // Tag minus 3 is the column, so just one of the three sort buttons is lit. After "PrgList"
        // that is the name button, tag 3.
        for (int t = 3; t <= 5; ++t) EXPECT_EQ(child(t)->getValue(), t - 3 == s.column ? 1.0f : 0.0f);
    }
}

TEST_F(BrowserLayout, PrgListTakesTurnsWithTheDescriptionScreen) {
    preset("A");
    open();
    report(8, 1.0f);
    EXPECT_FALSE(browser->prgChangeList->isVisible());
    EXPECT_TRUE(screen()->isVisible());
    report(8, 0.0f);
    EXPECT_TRUE(browser->prgChangeList->isVisible());
    EXPECT_FALSE(screen()->isVisible());
}

TEST_F(BrowserLayout, CloudAndSmartListModesShowOneFilterViewAtATime) {
    preset("A", {"DARK"}, "Ann");
    preset("B", {"SOFT"}, "Bob");
    open();
    for (int mode = 0; mode < 3; ++mode) {
        smart->setValue(3.0f);
        // Tags 17 to 19 stand for the modes 0 to 2, and tag 16 leads back to the cloud. The value
        // 3 set before must fall back to -1, so a row chosen in one mode does not carry over to
        // the next.
        report(17 + mode, 1.0f);
        EXPECT_FALSE(cloud()->isVisible());
        EXPECT_TRUE(smart->isVisible());
        EXPECT_EQ(smart->mode, mode);
        EXPECT_EQ(smart->getValue(), -1.0f);
        EXPECT_FALSE(smart->entries.empty());
        for (int t = 16; t <= 19; ++t) EXPECT_EQ(child(t)->getValue(), t == 17 + mode ? 1.0f : 0.0f) << t;
    }
    report(16, 1.0f);
    EXPECT_TRUE(cloud()->isVisible());
    EXPECT_FALSE(smart->isVisible());
    for (int t = 16; t <= 19; ++t) EXPECT_EQ(child(t)->getValue(), t == 16 ? 1.0f : 0.0f) << t;
}

TEST_F(BrowserLayout, ResetClearsEverySelectionAndListsAllPresets) {
    preset("A", {"DARK"}, "Ann");
    preset("B", {"SOFT"}, "Bob");
    open();
    db.tagList[0].selected = true;
    db.authorList[1].selected = true;
    cloud()->applyFilter();
    ASSERT_EQ(db.result, std::vector<unsigned>{0});
    smart->setValue(1.0f);
    // Forgets the redraws so far, so that the last rectangle checked below comes from the reset
    // and covers the whole browser.
    rig->frame->clearRecords();
    report(20, 1.0f);
    EXPECT_FALSE(db.tagList[0].selected);
    EXPECT_FALSE(db.authorList[1].selected);
    EXPECT_EQ(db.result.size(), 2u);
    EXPECT_EQ(smart->getValue(), -1.0f);
    for (const KxTagInfo& w : cloud()->tagList) EXPECT_TRUE(w.visible);
    ASSERT_FALSE(rig->frame->invalidatedRects().empty());
    EXPECT_EQ(rig->frame->invalidatedRects().back(), browser->getViewSize());
}

TEST_F(BrowserLayout, RebuildRefiltersTheViewThatIsShown) {
    preset("A", {"DARK"});
    open();
    // B is added after the browser was opened, so the counts of two below are the work of rebuild
    // and not of open.
    preset("B", {"SOFT"});
    browser->rebuild();
    EXPECT_EQ(cloud()->tagList.size(), 2u);
    EXPECT_EQ(cloud()->drawList.size(), 2u);
    report(17, 1.0f);
    preset("C", {"WARM"});
    browser->rebuild();
    EXPECT_EQ(cloud()->tagList.size(), 3u);
    EXPECT_EQ(smart->entries.size(), 3u); // the smart list was rebuilt; the hidden cloud is not filtered
    EXPECT_TRUE(cloud()->drawList.empty());
}

TEST_F(BrowserLayout, CloseActsOnTheReleaseOnly) {
    open();
    auto* close = dynamic_cast<KxButton*>(child(23));
    close->hover = true;
    report(23, 1.0f);
    EXPECT_TRUE(browser->isVisible());
    // The press with value 1 left the browser open; the value 0 of the release closes it. The
    // hover flag, set by hand above, has to be cleared along with it.
    report(23, 0.0f);
    EXPECT_FALSE(browser->isVisible());
    EXPECT_FALSE(close->hover);
}

TEST_F(BrowserLayout, AClickOnAResultRowReachesTheBrowsersListener) {
    preset("A");
    preset("B");
    open();
    rig->idle();
    // Drops what was reported so far, so that the one change counted comes from the click.
    rig->listener.clear();
    // y is 41: the list's top at 20, one row of 14 and half a row more, which is row 1 counted
    // from 0.
    rig->click(CPoint(30, 20 + 14 + 7)); // second row
    ASSERT_EQ(rig->listener.count("changed"), 1);
    EXPECT_EQ(browser->lastAction, 2);
    EXPECT_EQ(browser->chosenIndex, 1);
    report(0, 0.0f);
    // A report from tag 0 gives action 1, where the click on a result row gave 2, so lastAction
    // tells the listener which kind of report it got.
    EXPECT_EQ(browser->lastAction, 1);
}

TEST_F(BrowserLayout, TagsOutsideTheTableOnlyRedraw) {
    preset("A", {"DARK"});
    open();
    const std::vector<unsigned> before = db.result;
    for (int tag : {-1, 7, 11, 21, 24, 99}) {
        KxDisplay other(CRect(0, 0, 10, 10), nullptr, tag, rig->frame.get());
        other.setValue(0.0f);
        browser->setDirty(false);
        browser->valueChanged(&other);
        EXPECT_TRUE(browser->isDirty()) << tag;
        EXPECT_TRUE(browser->isVisible());
        EXPECT_EQ(db.result, before);
        EXPECT_EQ(browser->lastAction, 0);
    }
    EXPECT_EQ(rig->listener.count("changed"), 0);
}

// ---- deleting a program slot by key ----

TEST_F(BrowserLayout, BackAndDeleteEmptyTheSelectedSlotWithOneUndoStep) {
    preset("A", {}, "author", 0, true);
    open();
    rig->frame->setFocusView(browser);
    for (unsigned char key : {VKEY_BACK, VKEY_DELETE}) {
        // The first key empties the slot, so it is filled again for the second. The steps are
        // counted after the filling, which leaves only the deletion to add one.
        ASSERT_TRUE(db.midiPrgList.loadIntoSlot(presetPath("A").c_str(), 5, "A"));
        browser->prgChangeList->selectedRow = 5;
        const size_t steps = rig->plugin.steps();
        rig->host.clear();
        EXPECT_EQ(rig->frame->injectKeyDown(VstKeyCode{0, key, 0}), 1);
        EXPECT_FALSE(db.midiPrgList.hasPrg(5));
        EXPECT_EQ(db.midiPrgList.slots[5].name, "empty");
        EXPECT_EQ(rig->plugin.steps(), steps + 1);
        EXPECT_EQ(rig->host.count(audioMasterUpdateDisplay), 1u);
    }
}

TEST_F(BrowserLayout, DeleteIsNotHandledWithoutASelectedFilledSlot) {
    preset("A", {}, "author", 0, true);
    open();
    ASSERT_TRUE(db.midiPrgList.loadIntoSlot(presetPath("A").c_str(), 5, "A"));
    const struct {
        int row;
        unsigned char key;
        bool listShown;
    } cases[] = {{-1, VKEY_DELETE, true}, {4, VKEY_DELETE, true}, {128, VKEY_DELETE, true},
                 {5, VKEY_RETURN, true},  {5, VKEY_DELETE, false}};
    // Each case fails one condition: no row selected, an empty slot, a row past the last slot 127,
    // another key, or a hidden list. Slot 5 stays filled throughout, so any deletion would show.
    for (const auto& c : cases) {
        browser->prgChangeList->selectedRow = c.row;
        browser->prgChangeList->setVisible(c.listShown);
        rig->host.clear();
        VstKeyCode key{0, c.key, 0};
        EXPECT_EQ(browser->onKeyDown(key), 0) << c.row;
        EXPECT_TRUE(db.midiPrgList.hasPrg(5));
        EXPECT_EQ(rig->plugin.steps(), 0u);
        EXPECT_EQ(rig->host.count(audioMasterUpdateDisplay), 0u);
    }
    VstKeyCode up{0, VKEY_DELETE, 0};
    EXPECT_EQ(browser->onKeyUp(up), 1);
}

// ---- dragging ----

TEST_F(BrowserLayout, ADraggedPresetShowsItsNameBesideThePointerAndMarksTheDropRow) {
    preset("Alpha");
    preset("Beta");
    open();
    rig->idle();
    KxPrgChangeList* programs = browser->prgChangeList;
    const int top = 20, h = 14;
    rig->press(CPoint(30, 20 + 7));
    rig->move(CPoint(60, 60));
    rig->idle();
    ASSERT_EQ(browser->resultList->draggedEntry, 0);
    EXPECT_TRUE(browser->dragDisplay->isVisible());
    EXPECT_EQ(browser->dragDisplay->text, "Alpha");
    EXPECT_EQ(browser->dragDisplay->getViewSize(), at(60, 60, 120, 20));
    EXPECT_EQ(programs->dropRow, -1); // not over the list
    const struct {
        int y;
        int row;
    } rows[] = {{top + 3, 0}, {top + h, 0}, {top + h + 1, 1}, {top + 5 * h, 4}, {top + 5 * h + 1, 5}};
    // The expected rows follow (y - top - 1) / 14 in whole numbers: y 34 gives 13 / 14 = 0, y 35
    // gives 14 / 14 = 1 and y 90 gives 69 / 14 = 4. The pixel on a row's lower edge still belongs
    // to that row.
    for (const auto& r : rows) {
        rig->move(CPoint(500, r.y));
        // The drop row and the display's place are checked only after an idle call, which has to
        // follow each move.
        rig->idle();
        EXPECT_EQ(programs->dropRow, r.row) << r.y;
        EXPECT_EQ(browser->dragDisplay->getViewSize(), at(500, r.y, 120, 20));
    }
    // Put back by hand, because the last move left row 5 here. The check that follows then shows
    // that a pointer above the list sets no row.
    programs->dropRow = -1;
    rig->move(CPoint(500, top - 1)); // above the list
    rig->idle();
    EXPECT_EQ(programs->dropRow, -1);
    rig->release(CPoint(500, top - 1));
    rig->idle();
    EXPECT_FALSE(browser->dragDisplay->isVisible());
}

TEST_F(BrowserLayout, TheDropRowCountsTheListsScrollAndStopsAtItsLastSlot) {
    open();
    KxPrgChangeList* programs = browser->prgChangeList;
    browser->dragDisplay->setVisible(true);
    programs->draggedSlot = 3; // the display stays shown while a slot is dragged
    const int visible = 230 / 14; // 16 rows in view
    programs->scrollValue = 1.0f;
    rig->frame->setCurrentMouseLocation(CPoint(450, 20 + 14 * 2 + 5), 0);
    rig->idle();
    // Scrolled to the end, the first row in view is 128 - 16 = 112. The pointer's y of 53 is 33
    // below the list's top, row 2 in view, so the slot is 114.
    EXPECT_EQ(programs->dropRow, 2 + 128 - visible);
    programs->dropRow = -1;
    // y is 305, which would be row 20 where only 16 are in view. Added to 112 it would give 132,
    // past the last slot 127, so no row may be marked.
    rig->frame->setCurrentMouseLocation(CPoint(450, 20 + 14 * 20 + 5), 0); // below the list's rows in view
    rig->idle();
    EXPECT_EQ(programs->dropRow, -1);
}

TEST_F(BrowserLayout, ADraggedSlotShowsItsNameAndNothingShowsWithoutTheFlag) {
    preset("A", {}, "author", 0, true);
    open();
    // The slot's name differs from the file's name A, so the text shown must come from the slot.
    ASSERT_TRUE(db.midiPrgList.loadIntoSlot(presetPath("A").c_str(), 1, "Slot One"));
    KxPrgChangeList* programs = browser->prgChangeList;
    programs->draggedSlot = 1;
    rig->frame->setCurrentMouseLocation(CPoint(200, 300), 0);
    rig->idle();
    EXPECT_TRUE(browser->dragDisplay->isVisible());
    EXPECT_EQ(browser->dragDisplay->text, "Slot One");
    // draggedSlot is still 1, so it is the flag alone that hides the display.
    browser->dragDisplayFlag = false;
    rig->idle();
    EXPECT_FALSE(browser->dragDisplay->isVisible());
}
