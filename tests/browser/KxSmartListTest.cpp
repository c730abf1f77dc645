// The smart list: its cell grid, tag mode counting and filtering as the cloud
// does, author and folder choices, and its drawing in picture and kit fonts.
#include "KxTagCloudRig.h"

#include "KxGoldenImage.h"
#include "KxSmartListView.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kxtest;

namespace {

// Exercises a list view that shows tags, authors or folders with their preset counts and narrows
// the shared result when one is clicked. The fixture fills the database, the view builds its
// entries for the current mode, and filtering writes the matching presets to the database's
// result, which the tests read back. Tag choices live in the database and combine, while an author
// or folder choice is a single one held by the control's value and name. Drawing is checked by
// single pixels and golden images.
const CColor kHighlightLeft{250, 200, 0, 255};
const CColor kHighlightMiddle{200, 120, 0, 255};

// Each part has its own solid colour, so one sampled pixel tells which picture was drawn there.
// The list receives plain pointers, so these pictures must exist for as long as it draws.
struct ListPictures {
    Picture stripe = solidBitmap(8, 14, CColor{40, 40, 90, 255});
    Picture separator = solidBitmap(2, 30, CColor{0, 200, 200, 255});
    Picture left = solidBitmap(3, 14, kHighlightLeft);
    Picture middle = solidBitmap(8, 14, kHighlightMiddle);
    Picture right = solidBitmap(3, 14, CColor{250, 60, 0, 255});
    TestFont font{10, 7};
    // Sets no font; a test chooses the picture font or the kit font itself.
    void dress(KxSmartListView& list) {
        list.stripeBitmap = stripe.get();
        list.separatorBitmap = separator.get();
        list.highlightLeft = left.get();
        list.highlightMiddle = middle.get();
        list.highlightRight = right.get();
    }
};

// A list of 240 x 140 at the frame's origin over the cloud rig's database:
// presets by authors "ANN" and "BOB" in folders "Bass" and "Pads".
class SmartListTest : public TagCloudTest {
protected:
    void SetUp() override {
        TagCloudTest::SetUp();
        // The presets get indexes 0 to 4 in this order. A1 is on 0, 1, 2 and B1 on 0, 1, 3; BOB
        // has 0 and 2, ANN 1, 3 and 4; Bass holds 1, 2, 4 and Pads 0, 3.
        tagged("P0", {"A1", "B1", "C1"}, "BOB", "Pads");
        tagged("P1", {"A1", "B1"}, "ANN", "Bass");
        tagged("P2", {"A1", "D1"}, "BOB", "Bass");
        tagged("P3", {"B1", "C1"}, "ANN", "Pads");
        tagged("P4", {"E1"}, "ANN", "Bass");
        // The author index is filled by hand, once per preset, because it would keep a repeated
        // index twice.
        for (unsigned p = 0; p < db.presetCount; ++p) db.addTagToAuthorList(p, db.presets[p].author.c_str());
        results->setResult(nullptr);
    }
    KxSmartListView* makeList(CRect r = CRect(0, 0, 240, 140)) {
        list = new KxSmartListView(r, &rig->listener, 13, rig->frame.get(), &db, browser);
        // The frame owns the view from here on; the member is only a pointer for the tests.
        rig->frame->addView(list);
        list->applyFilter(); // counted, as the browser does on reset
        return list;
    }
    void showMode(int mode) {
        // A new control has the value 0, which would count as choosing the first entry. It is
        // cleared before the entries are rebuilt for the new mode and the result is filtered.
        list->setValue(-1.0f);
        list->mode = mode;
        list->setupTagMap();
        list->setResult(nullptr);
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& e : list->entries) out.push_back(e.name);
        return out;
    }
    CMouseEventResult clickEntry(int i) {
        // The cell depends on the current size and number of entries, so it is looked up for each
        // click. The event goes straight to the list, not through the frame.
        const CRect c = list->cellOf(i);
        CPoint p(c.left + 5, c.top + 5);
        return list->onMouseDown(p, kLButton, 0);
    }
    KxSmartListView* list = nullptr;
    ListPictures pictures;
};

} // namespace

TEST_F(SmartListTest, CellsRunDownAColumnThenOnIntoTheNext) {
    makeList();
    const struct {
        int entries, height, rows, columns;
    } cases[] = {{30, 140, 10, 3}, {25, 140, 10, 3}, {10, 140, 10, 1}, {0, 140, 10, 1}, {31, 140, 10, 4}, {5, 13, 0, 0}};
    // Rows are the height divided by 14 and columns are rounded up: 31 entries at 10 rows need 4.
    // An empty list still has one column, but a height of 13 gives no rows and no columns.
    for (const auto& c : cases) {
        list->setViewSize(CRect(0, 0, 240, c.height));
        list->entries.assign(static_cast<size_t>(c.entries), KxTagInfo{});
        EXPECT_EQ(list->rowsPerColumn(), c.rows) << c.entries;
        EXPECT_EQ(list->columns(), c.columns) << c.entries;
    }
    list->setViewSize(CRect(0, 0, 240, 140));
    list->entries.assign(30, KxTagInfo{});
    // Three columns share the width of 240, 80 each. Entry 10 falls in column 10 / 10 = 1, row 0,
    // and entry 29 in column 2, row 9.
    EXPECT_EQ(list->cellOf(10), CRect(80, 0, 160, 14)); // the 11th heads column 2
    EXPECT_EQ(list->cellOf(9), CRect(0, 126, 80, 140));
    EXPECT_EQ(list->cellOf(29), CRect(160, 126, 240, 140));
}

TEST_F(SmartListTest, TagModeListsTagsAlphabeticallyAndCountsAsTheCloudDoes) {
    db.tagList[tagIndex("B1")].selected = true;
    makeList();
    EXPECT_EQ(list->mode, 0);
    EXPECT_EQ(names(), (std::vector<std::string>{"A1", "B1", "C1", "D1", "E1"}));
    list->applyFilter();
    filter();
    EXPECT_EQ(listed(), (std::vector<unsigned>{0, 1, 3}));
    // Both views filter the same database, so with B1 selected the counts must agree tag by tag;
    // A1, for example, shares presets 0 and 1 with it.
    for (const KxTagInfo& e : list->entries) EXPECT_EQ(e.count, drawnCount(e.name)) << e.name;
    // Without a selection every tag counts all its presets and the result lists all.
    db.tagList[tagIndex("B1")].selected = false;
    list->applyFilter();
    const std::uint64_t all[] = {3, 3, 2, 1, 1};
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(list->entries[i].count, all[i]) << i;
    EXPECT_EQ(listed().size(), 5u);
}

TEST_F(SmartListTest, TwoSelectedTagsNarrowTheResultAndAnEmptyTagIsDeselected) {
    makeList();
    clickEntry(0); // A1
    EXPECT_EQ(listed(), (std::vector<unsigned>{0, 1, 2}));
    // A second tag intersects with the first: {0,1,2} and {0,1,3} leave {0,1}.
    clickEntry(1); // B1
    EXPECT_EQ(listed(), (std::vector<unsigned>{0, 1}));
    // Emptied behind the list's back. Had the tag stayed selected, the intersection would be
    // empty; dropping it brings back all of A1's presets.
    db.tagList[tagIndex("B1")].presets.clear();
    list->applyFilter();
    EXPECT_FALSE(db.tagList[tagIndex("B1")].selected);
    EXPECT_EQ(listed(), (std::vector<unsigned>{0, 1, 2}));
}

TEST_F(SmartListTest, ClickingATagOfCountZeroChangesNoSelectionButFiltersAgain) {
    makeList();
    clickEntry(0); // A1: E1 now counts 0
    ASSERT_EQ(list->entries[4].count, 0u);
    // A deliberately wrong result: only a new filter run can turn it back into A1's presets, which
    // shows that the click filtered although it selected nothing.
    db.result = {4};
    EXPECT_EQ(clickEntry(4), kMouseEventHandled);
    EXPECT_FALSE(db.tagList[tagIndex("E1")].selected);
    EXPECT_TRUE(db.tagList[tagIndex("A1")].selected);
    EXPECT_EQ(listed(), (std::vector<unsigned>{0, 1, 2}));
}

TEST_F(SmartListTest, ChoosingAnAuthorListsItsPresetsAndChoosingItAgainClearsTheChoice) {
    makeList();
    showMode(1);
    EXPECT_EQ(names(), (std::vector<std::string>{"BOB", "ANN"})); // database order
    EXPECT_EQ(list->entries[1].count, 3u);
    EXPECT_EQ(clickEntry(1), kMouseEventHandled);
    EXPECT_EQ(list->getValue(), 1.0f);
    EXPECT_EQ(list->selectedName, "ANN");
    EXPECT_EQ(listed(), (std::vector<unsigned>{1, 3, 4}));
    // A click on the entry already chosen works as a toggle and returns the value to -1.
    EXPECT_EQ(clickEntry(1), kMouseEventHandled);
    EXPECT_EQ(list->getValue(), -1.0f);
    EXPECT_EQ(list->selectedName, "NoThInG");
    EXPECT_EQ(listed().size(), 5u);
}

TEST_F(SmartListTest, FolderModeCountsFoldersInNameOrderAndListsAllWithoutAChoice) {
    makeList();
    showMode(2);
    EXPECT_EQ(names(), (std::vector<std::string>{"Bass", "Pads"}));
    EXPECT_EQ(list->entries[0].count, 3u);
    // The name standing for no choice is spelt differently here than in author mode, and case
    // matters when comparing it.
    EXPECT_EQ(list->selectedName, "nOtHing");
    EXPECT_EQ(listed().size(), 5u);
    clickEntry(1);
    EXPECT_EQ(list->selectedName, "Pads");
    EXPECT_EQ(listed(), (std::vector<unsigned>{0, 3}));
    clickEntry(1);
    EXPECT_EQ(list->selectedName, "nOtHing");
    EXPECT_EQ(listed().size(), 5u);
    // A list given only marks the lists dirty.
    std::vector<std::string> ignored{"Bass"};
    // Cleared first so that the dirty state below can only come from the call. Bass alone would
    // list three presets, so five shows that the given names are not applied.
    results->setDirty(false);
    list->setResult(&ignored);
    EXPECT_TRUE(results->isDirty());
    EXPECT_EQ(listed().size(), 5u);
}

TEST_F(SmartListTest, AListLowerThanARowDrawsAndTakesNothing) {
    makeList(CRect(0, 0, 240, 13));
    pictures.dress(*list);
    list->pictureFont = &pictures.font.font;
    Canvas canvas(240, 20);
    list->draw(&canvas.context);
    EXPECT_TRUE(canvas.blank());
    CPoint p(5, 5);
    EXPECT_EQ(list->onMouseDown(p, kLButton, 0), kMouseEventNotHandled);
}

TEST_F(SmartListTest, TagModeAfterConstructionHighlightsTheFirstEntryAndZeroCountsAreFaint) {
    makeList();
    pictures.dress(*list);
    list->pictureFont = &pictures.font.font;
    db.tagList[tagIndex("A1")].selected = true;
    // Selecting directly in the database does not update the counts; this run sets E1 to 0, as its
    // only preset lacks A1.
    list->applyFilter(); // E1 counts 0
    Canvas canvas(240, 140);
    list->draw(&canvas.context);
    EXPECT_EQ(canvas.at(1, 7), kHighlightLeft); // entry 0: the control's value is 0
    // Text "E1(0)" at (4, 56 + 1): glyphs at alpha 125 over row 4's stripe.
    const CColor e = glyphColourOf('E'), stripe{40, 40, 90, 255};
    const CColor seen = canvas.at(4 + 1, 14 * 4 + 1 + 1);
    // Integer blend at 125 / 255: a glyph value of 200 over 40 gives 40 + 160 * 125 / 255 = 118.
    // The tolerance of 1 below allows for different rounding.
    const auto over = [](int glyph, int under) { return under + (glyph - under) * 125 / 255; };
    EXPECT_NEAR(seen.red, over(e.red, stripe.red), 1);
    EXPECT_NEAR(seen.green, over(e.green, stripe.green), 1);
    EXPECT_NEAR(seen.blue, over(e.blue, stripe.blue), 1);
    // A count above zero draws opaque, so the glyph colour must match exactly.
    EXPECT_EQ(canvas.at(4 + 1, 14 * 3 + 2), glyphColourOf('D')); // "D1(1)" whole
    EXPECT_TRUE(matchesGolden(canvas.context.getSurface(), "browser", "smart-list-tags", exactWithin(0)));
}

TEST_F(SmartListTest, AuthorModeWithSeparatorsAndTheChosenAuthor) {
    for (int i = 0; i < 14; ++i) tagged("Q" + std::to_string(i), {"A1"}, "AU" + std::to_string(i));
    // Starts at 5 because SetUp has already indexed the first five presets; adding them again
    // would double their counts.
    for (unsigned p = 5; p < db.presetCount; ++p) db.addTagToAuthorList(p, db.presets[p].author.c_str());
    makeList();
    pictures.dress(*list);
    list->pictureFont = &pictures.font.font;
    showMode(1);
    // BOB and ANN come first, so entry 11 is AU9. Sixteen entries at 10 rows make two columns of
    // 120 pixels.
    clickEntry(11);
    Canvas canvas(240, 140);
    list->draw(&canvas.context);
    EXPECT_EQ(list->columns(), 2);
    EXPECT_EQ(canvas.at(116, 5), CColor(0, 200, 200, 255)); // the separator 4 pixels left of 120
    EXPECT_EQ(canvas.at(116, 137), CColor(0, 200, 200, 255));
    EXPECT_EQ(canvas.at(116, 138), kBlack); // ending 2 pixels above the bottom
    EXPECT_EQ(canvas.at(121, 14 + 7), kHighlightLeft);       // entry 11: column 2, row 1
    EXPECT_TRUE(matchesGolden(canvas.context.getSurface(), "browser", "smart-list-authors", exactWithin(0)));
}

TEST_F(SmartListTest, KitFontTextIsTheNameAndCount) {
    // The list keeps only a pointer to the font, so the font has to outlive the drawing below.
    CFontDesc face("Arial", 11);
    makeList();
    pictures.dress(*list);
    list->font = &face;
    list->fontSize = 11;
    list->fontColor = CColor{255, 255, 255, 255};
    list->applyFilter();
    Canvas canvas(240, 140);
    list->draw(&canvas.context);
    // Kit text is compared by its mean difference, whereas the picture fonts have to match pixel
    // for pixel.
    EXPECT_TRUE(matchesGolden(canvas.context.getSurface(), "browser", "smart-list-text", meanBelow(0.5)));
}

TEST_F(SmartListTest, WithoutBitmapsOrFontsOnlyWhatIsSetIsDrawn) {
    makeList();
    Canvas canvas(240, 140);
    // This first pass only has to get through with nothing set; the second one draws over it on
    // the same canvas.
    list->draw(&canvas.context); // no font: the text goes in the context's own
    pictures.dress(*list);
    // Each picture is optional on its own: the left cap still appears without the middle part,
    // which would otherwise cover x = 100.
    list->highlightMiddle = nullptr;
    list->separatorBitmap = nullptr;
    list->draw(&canvas.context);
    EXPECT_EQ(canvas.at(1, 7), kHighlightLeft);
    EXPECT_EQ(canvas.at(100, 7), CColor(40, 40, 90, 255)); // the stripe, no middle part over it
}

TEST_F(SmartListTest, TheAlphabeticalOrderAndRaisingCounts) {
    const auto named = [](const char* name) {
        KxTagInfo e;
        e.name = name;
        return e;
    };
    const KxTagInfo ab = named("AB"), abc = named("ABC"), b = named("B");
    // A name that is the beginning of another sorts before it.
    EXPECT_TRUE(MyTagDataSortalpha(ab, abc));
    EXPECT_TRUE(MyTagDataSortalpha(abc, b));
    EXPECT_FALSE(MyTagDataSortalpha(b, ab));
    std::vector<KxTagInfo> entries{named("X"), named("Y"), named("Z")};
    std::string x = "X", y = "Y", none;
    // X is passed twice yet counted once, so a preset repeating a tag does not inflate its count.
    // The empty name matches none of the entries.
    raiseCount(entries, x, x, y, none);
    EXPECT_EQ(entries[0].count, 1u); // once per entry and call
    EXPECT_EQ(entries[1].count, 1u);
    EXPECT_EQ(entries[2].count, 0u);
}
