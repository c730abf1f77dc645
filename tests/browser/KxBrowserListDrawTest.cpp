// How the two lists draw: stripes, the selection bar, the rating images, the
// drop row's frame and the row painter's flags, with synthetic pictures and a
// fixed-advance picture font (exact goldens), and with the kit's font (text
// goldens with a small mean tolerance).
#include "KxBrowserListRig.h"

#include "CDrawContext.h"
#include "KxDrawingFixtures.h"
#include "KxGoldenImage.h"
#include "KxPictureFont.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using namespace kxtest;

namespace {

using Picture = std::unique_ptr<CBitmap, void (*)(CBitmap*)>;

// The rating images: rating i is ratingColour[i].
const CColor kRatingColours[5] = {{90, 90, 90, 255}, {0, 160, 255, 255}, {0, 220, 90, 255}, {230, 230, 0, 255},
                                  {255, 0, 200, 255}};

// Five cells of 60 x 14 stacked downwards, with rating i starting at y = 14 * i; rating 3 covers
// 42 up to 56.
Picture ratingStrip() {
    std::vector<Block> blocks;
    for (int i = 0; i < 5; ++i) blocks.push_back({CRect(0, 14 * i, 60, 14 * (i + 1)), kRatingColours[i]});
    return blockBitmap(60, 70, blocks);
}
// The colour expected of the drop frame. No solid list picture or rating cell uses pure red, so a
// hit cannot come from one of those.
const CColor kRed{255, 0, 0, 255};

// The list pictures, every one a solid colour of its own.
struct ListPictures {
    Picture stripe = solidBitmap(8, 14, CColor{40, 40, 90, 255});
    Picture left = solidBitmap(4, 14, CColor{250, 200, 0, 255});
    Picture middle = solidBitmap(8, 14, CColor{200, 120, 0, 255});
    Picture right = solidBitmap(4, 14, CColor{250, 60, 0, 255});
    Picture ratings = ratingStrip();
    Picture glyphs = glyphStrip();
    KxPictureFont font;
    ListPictures() { font.bitmap = glyphs.get(); }

    void dress(KxPresetResultList& list) {
        list.stripeBitmap = stripe.get();
        list.selectionLeft = left.get();
        list.selectionMiddle = middle.get();
        list.selectionRight = right.get();
        list.ratingBitmap = ratings.get();
    }
    // The program list takes the same stripe and selection pictures but no rating images.
    void dress(KxPrgChangeList& list) {
        list.stripeBitmap = stripe.get();
        list.selectionLeft = left.get();
        list.selectionMiddle = middle.get();
        list.selectionRight = right.get();
    }
};

class BrowserListDrawTest : public BrowserListTest {
protected:
    void SetUp() override {
        BrowserListTest::SetUp();
        programs->setViewSize(CRect(0, 0, 120, 280));
        const char* names[] = {"folder/Lead Bass.old.kxe", "Pad", "Keys", "Arp", "Bell", "Drone", "Flute", "Gong"};
        // Twelve presets from eight names: from the ninth on a "2" is appended, which keeps the
        // names distinct. Listed in this order, row r has rating r % 5, and the pixel checks rely
        // on that.
        for (int i = 0; i < 12; ++i) addPreset(names[i % 8] + std::string(i < 8 ? "" : "2"), "Au" + std::to_string(i), i % 5);
        browser->sortColumn = 7; // listed as added
        results->setResult(nullptr);
        db.selection = 3;
    }
    ListPictures pictures;
};

} // namespace

TEST_F(BrowserListDrawTest, ResultRowsWithPictureFontStripesSelectionAndRatings) {
    pictures.dress(*results);
    results->pictureFont = &pictures.font;
    // Ten rows of 14 pixels, so two of the twelve presets stay out of sight.
    Canvas canvas(260, 140);
    results->draw(&canvas.context);
    // Each sample lies 6 pixels down its row, inside the rating image. Row 7 has rating 2 and must
    // show the third colour; a wrong source offset would show another one.
    for (int row = 0; row < 10; ++row) // the rating image of each row, offset by rating x h
        EXPECT_EQ(canvas.at(230, 14 * row + 6), kRatingColours[row % 5]) << row;
    EXPECT_EQ(canvas.at(2, 14 * 3 + 6), CColor(250, 200, 0, 255)); // the selection bar's left cap
    EXPECT_EQ(canvas.at(1, 6), kBlack);                            // stripes start 2 pixels in
    EXPECT_EQ(canvas.at(3, 6), CColor(40, 40, 90, 255));
    EXPECT_EQ(canvas.at(180, 14 + 6), kBlack); // odd rows have no stripe
    EXPECT_TRUE(matchesGolden(canvas.context.getSurface(), "browser", "result-list-rows", exactWithin(0)));
}

TEST_F(BrowserListDrawTest, ResultRowsInTheKitFont) {
    pictures.dress(*results);
    // Without the rating images the comparison, which allows a small mean difference, is left to
    // the text, the stripes and the selection bar.
    results->ratingBitmap = nullptr;
    Canvas canvas(260, 140);
    results->draw(&canvas.context);
    EXPECT_TRUE(matchesGolden(canvas.context.getSurface(), "browser", "result-list-text", meanBelow(0.5)));
}

TEST_F(BrowserListDrawTest, ProgramRowsWithPictureFontsStripesSelectionAndTheDropFrame) {
    pictures.dress(*programs);
    programs->pictureFont = &pictures.font;
    programs->numberFont = &pictures.font;
    db.midiPrgList.slots[1].name = "Bank/Lead Bass.kxe";
    db.midiPrgList.slots[6].name = "Pad";
    programs->selectedRow = 2;
    programs->dropRow = 5;
    Canvas canvas(120, 280);
    programs->draw(&canvas.context);
    // Slot 5's row is (0, 71) .. (120, 85); its frame stands 2 pixels left and 1 up.
    EXPECT_EQ(canvas.at(50, 70), kRed);
    EXPECT_EQ(canvas.at(50, 83), kRed);
    EXPECT_EQ(canvas.at(117, 77), kRed);
    EXPECT_NE(canvas.at(118, 77), kRed);
    EXPECT_NE(canvas.at(50, 84), kRed);
    EXPECT_TRUE(matchesGolden(canvas.context.getSurface(), "browser", "program-list-rows", exactWithin(0)));
}

TEST_F(BrowserListDrawTest, ProgramRowsInTheKitFont) {
    pictures.dress(*programs);
    db.midiPrgList.slots[1].name = "Bank/Lead Bass.kxe";
    programs->selectedRow = 2;
    programs->scrollValue = 1.0f; // slots 109 .. 128 shown
    Canvas canvas(120, 280);
    programs->draw(&canvas.context);
    EXPECT_TRUE(matchesGolden(canvas.context.getSurface(), "browser", "program-list-text", meanBelow(0.5)));
}

namespace {

// Filled by recordRow() and never emptied by it, so it has to be cleared before each draw. Its
// address also serves as the user data.
std::vector<std::pair<int, int>> painted; // row number, flags

// Copies the flags during the call because they arrive by pointer, and checks that the list hands
// the user data through unchanged.
void recordRow(CDrawContext*, CRect*, const char* text, int row, int* flags, void* user) {
    EXPECT_STREQ(text, "empty");
    EXPECT_EQ(user, &painted);
    painted.emplace_back(row, *flags);
}

} // namespace

TEST_F(BrowserListDrawTest, TheRowPainterGetsEveryRowWithItsFlags) {
    struct Case {
        int presets;
        bool extra;
        int first;
        std::vector<std::pair<int, int>> rows;
    };
    // Flag 1 marks the first painted row and 2 the last, whatever their place in the whole list:
    // scrolled to row 2, that row gets the 1. The extra row comes after the presets and carries 16
    // and 4 as well, so with three presets it is row 3.
    const Case cases[] = {
        {3, false, 0, {{0, 1}, {1, 0}, {2, 2}}},
        {3, true, 0, {{0, 1}, {1, 0}, {2, 0}, {3, 2 | 16 | 4}}},
        // 12 rows in a view of 10: the row that reaches below the view ends the painting.
        {12, false, 0, {{0, 1}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}, {8, 0}, {9, 0}, {10, 2}}},
        {12, true, 2, {{2, 1}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}, {8, 0}, {9, 0}, {10, 0}, {11, 0}, {12, 2 | 16 | 4}}},
    };
    Canvas canvas(260, 140);
    results->rowPainter = &recordRow;
    results->userData = &painted;
    for (const Case& c : cases) {
        // The size alone sets the number of rows, so the entries need no content of their own for
        // this test.
        db.result.resize(static_cast<size_t>(c.presets));
        results->extraRow = c.extra;
        // The small addition keeps float rounding from ending just below the wanted row, which
        // could show row 1 instead of 2; the assertion after it confirms the position.
        results->scrollValue = c.first == 0 ? 0.0f : results->absToRel(c.first) + 1e-4f;
        ASSERT_EQ(results->firstVisibleRow(), c.first);
        painted.clear();
        results->draw(&canvas.context);
        EXPECT_EQ(painted, c.rows) << c.presets << (c.extra ? " with the extra row" : "");
    }
}

TEST_F(BrowserListDrawTest, TheProgramRowPainterMarksTheFirstAndLastRows) {
    // One pixel above the first row plus 4 * 14 makes 57, so the fourth row just fits and no
    // partly visible one follows.
    programs->setViewSize(CRect(0, 0, 120, 57)); // four rows
    programs->rowPainter = &recordRow;
    programs->userData = &painted;
    Canvas canvas(120, 57);
    painted.clear();
    programs->draw(&canvas.context);
    EXPECT_EQ(painted, (std::vector<std::pair<int, int>>{{0, 1}, {1, 0}, {2, 0}, {3, 2}}));
    // Fully scrolled, the last four of the 128 slots are shown, starting at 128 - 4 = 124. The
    // painter gets the slot's number in the whole list, while the flags still go by what is
    // visible.
    programs->scrollValue = 1.0f;
    painted.clear();
    programs->draw(&canvas.context);
    EXPECT_EQ(painted, (std::vector<std::pair<int, int>>{{124, 1}, {125, 0}, {126, 0}, {127, 2}}));
}
