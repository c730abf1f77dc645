// Where the cloud puts its words: the list layout's rows by level, measured
// with the synthetic fonts, the spreading step and the ring layout.
#include "KxTagCloudRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace kxtest;

namespace {

std::string nameOf(int i) { return {static_cast<char>('A' + i / 26), static_cast<char>('A' + i % 26)}; }

class TagCloudLayoutTest : public TagCloudTest {
protected:
    // Lays the words out without spreading them.
    void listLayout() {
        fonts.dress(*cloud);
        cloud->setupListView();
    }
    const KxTagInfo& entry(int k) { return cloud->tagList[static_cast<size_t>(cloud->drawList[static_cast<size_t>(k)].tag)]; }
    int levelOf(int k) { return cloud->drawList[static_cast<size_t>(k)].level; }
};

} // namespace

TEST_F(TagCloudLayoutTest, OneWordIsTheHeadCentredSixteenPixelsAboveTheMiddle) {
    tagged("P0", {"HEAD"});
    filter();
    listLayout();
    // Measured with the large selected-tag font (advance 20), as high as cloud font 4.
    EXPECT_EQ(word("HEAD").rect, CRect(kW / 2 - 40, kTop + kM - 16, kW / 2 + 40, kTop + kM - 16 + 18));
    EXPECT_EQ(levelOf(0), 4);
}

// 186 words "AA", "AB", … of one preset each, so the layout takes them in
// tag order. Two letters are 2 x the cell wide: 32 at level 3, 28 at level 2,
// 24 at level 1, 20 at level 0.
TEST_F(TagCloudLayoutTest, RowsFollowTheLevelTableAndCentreInTheirWidth) {
    singleTags(186);
    filter();
    listLayout();
    const struct Row {
        int first, count, level, x, width, top, height;
    } rows[] = {
        {1, 8, 3, 72, 32, kM - 56, 16},   {9, 8, 3, 72, 32, kM + 28, 16},   // (270 - 256 + 130) / 2
        {19, 9, 2, 74, 28, kM - 90, 14},  {28, 9, 2, 74, 28, kM + 70, 14},  // (270 - 252 + 130) / 2
        {37, 13, 1, 44, 24, kM - 70, 14}, {50, 13, 1, 44, 24, kM + 56, 14}, // bottoms at top + h2
        {63, 15, 0, 50, 20, kM - 28, 14}, {78, 15, 0, 50, 20, kM + 16, 14},  {93, 15, 0, 50, 20, kM - 102, 14},
        {108, 15, 0, 50, 20, kM + 90, 14}, {123, 15, 0, 50, 20, kM - 114, 14}, {138, 15, 0, 50, 20, kM + 102, 14},
        {153, 15, 0, 50, 20, kM - 126, 14}, {168, 15, 0, 50, 20, kM + 114, 14},
    };
    for (const Row& row : rows) {
        for (int i = 0; i < row.count; ++i) {
            const int k = row.first + i;
            const CRect expected(row.x + i * row.width, kTop + row.top, row.x + (i + 1) * row.width,
                                 kTop + row.top + row.height);
            EXPECT_EQ(entry(k).rect, expected) << "entry " << k;
            EXPECT_EQ(levelOf(k), row.level) << "entry " << k;
        }
    }
    // The head measured with the large selected-tag font, and the level-2 pair beside it.
    const CRect head = entry(0).rect;
    EXPECT_EQ(head, CRect(180, kTop + kM - 16, 220, kTop + kM - 16 + 18));
    EXPECT_EQ(entry(17).rect, CRect(152, kTop + kM - 10, 180, kTop + kM - 10 + 14));
    EXPECT_EQ(entry(18).rect, CRect(220, kTop + kM - 10, 248, kTop + kM - 10 + 14));
    EXPECT_EQ(levelOf(17), 2);
    // Past row 7 of level 0 the words stand at the centre without area and cannot be hit.
    for (int k = 183; k < 186; ++k) {
        EXPECT_EQ(entry(k).rect, CRect(kW / 2, kTop + kM, kW / 2, kTop + kM)) << k;
        EXPECT_EQ(entry(k).previousRect.getTopLeft(), CPoint(kW / 2, kTop + kM));
        EXPECT_EQ(levelOf(k), 0);
    }
    CPoint centre(kW / 2, kTop + kM);
    cloud->onMouseDown(centre, kLButton, 0);
    for (int k = 183; k < 186; ++k) EXPECT_FALSE(db.tagList[cloud->drawList[static_cast<size_t>(k)].tag].selected);
}

TEST_F(TagCloudLayoutTest, EqualLevelHeightsStillGiveTheFiveLevels) {
    singleTags(70);
    filter();
    cloud->setFont_Col_Sizes(nullptr, CColor{255, 255, 255, 255}, 12, 12, 12, 12, 12);
    cloud->setupListView();
    // Kit-font mode measures 15 pixels a character: 30 a word.
    EXPECT_EQ(levelOf(0), 4);
    EXPECT_EQ(entry(1).rect, CRect(80, kTop + kM - 56, 110, kTop + kM - 56 + 12)); // 8 words: (30 + 130) / 2
    const int firstOf[] = {0, 1, 17, 35};
    for (int l = 0; l < 4; ++l) EXPECT_EQ(levelOf(firstOf[l]), 4 - l) << l;
    EXPECT_EQ(levelOf(69), 0);
}

TEST_F(TagCloudLayoutTest, SelectedTagsComeFirstAndTheirRowIsMeasuredWithTheSelectedFont) {
    tagged("P0", {"SMALL", "BIG", "OTHER"});
    tagged("P1", {"BIG", "OTHER"});
    tagged("P2", {"BIG", "OTHER"});
    tagged("P3", {"SMALL", "OTHER"});
    filter();
    db.tagList[tagIndex("SMALL")].selected = true;
    db.tagList[tagIndex("BIG")].selected = true;
    cloud->applyFilter();
    listLayout();
    // Counted over preset 0 alone all three count 1: the selected come first, in tag order.
    EXPECT_EQ(cloud->drawList[0].tag, tagIndex("SMALL"));
    EXPECT_EQ(cloud->drawList[1].tag, tagIndex("BIG"));
    EXPECT_EQ(cloud->drawList[2].tag, tagIndex("OTHER"));
    // BIG opens the first level-3 row measured with the selected font (advance 18): 54 wide.
    EXPECT_EQ(word("BIG").rect.width(), 54);
    EXPECT_EQ(levelOf(1), 3);
    EXPECT_EQ(word("OTHER").rect.width(), 90); // the same row keeps that font
}

TEST_F(TagCloudLayoutTest, CollectTagsStopsBeforeTheWordThatWouldFillTheRow) {
    singleTags(6);
    filter();
    fonts.dress(*cloud);
    KxPresetTagCloud::DrawList row;
    const struct {
        int width, taken, remaining;
    } cases[] = {{61, 3, 1}, {60, 2, 20}, {20, 0, 20}, {500, 5, 400}};
    for (const auto& c : cases) {
        auto it = cloud->drawList.begin() + 1;
        auto end = cloud->drawList.end();
        EXPECT_EQ(cloud->collectTags(row, it, end, c.width, fonts.at(0)), c.remaining) << c.width;
        EXPECT_EQ(static_cast<int>(row.size()), c.taken) << c.width;
        // it stands on the last entry taken.
        EXPECT_EQ(it - cloud->drawList.begin(), c.taken) << c.width;
    }
}

TEST_F(TagCloudLayoutTest, ExpandingMovesNothingWhenWordsReachWithinFivePixelsOfEveryEdge) {
    singleTags(4);
    filter();
    fonts.dress(*cloud);
    const CRect placed[] = {CRect(5, kTop + 100, 60, kTop + 110), CRect(340, kTop + 100, 395, kTop + 110),
                            CRect(150, kTop + 5, 200, kTop + 15), CRect(150, kTop + 225, 200, kTop + 235)};
    for (int i = 0; i < 4; ++i) cloud->tagList[static_cast<size_t>(i)].rect = placed[i];
    cloud->tryToExpand();
    for (int i = 0; i < 4; ++i) EXPECT_EQ(cloud->tagList[static_cast<size_t>(i)].rect, placed[i]) << i;
}

TEST_F(TagCloudLayoutTest, ExpandingSpreadsTheWordsTowardTheEdgesInsideTheControl) {
    singleTags(60);
    filter();
    listLayout();
    std::vector<CRect> before;
    for (const KxTagInfo& w : cloud->tagList) before.push_back(w.rect);
    cloud->tryToExpand();
    CRect spanBefore(kW / 2, kTop + kM, kW / 2, kTop + kM), spanAfter = spanBefore;
    for (size_t i = 0; i < before.size(); ++i) {
        const CRect& r = cloud->tagList[i].rect;
        EXPECT_EQ(r.width(), before[i].width());
        EXPECT_GT(r.left, 0);
        EXPECT_LT(r.right, kW);
        EXPECT_GT(r.top, kTop);
        EXPECT_LT(r.bottom, kTop + 2 * kM);
        spanBefore.unite(before[i]);
        spanAfter.unite(r);
        // Words move away from the centre, never toward it.
        if (before[i].left < kW / 2 - 60) {
            EXPECT_LE(r.left, before[i].left) << i;
        }
        if (before[i].right > kW / 2 + 60) {
            EXPECT_GE(r.right, before[i].right) << i;
        }
    }
    EXPECT_LT(spanAfter.left, spanBefore.left);
    EXPECT_GT(spanAfter.right, spanBefore.right);
    EXPECT_LT(spanAfter.top, spanBefore.top);
}

TEST_F(TagCloudLayoutTest, MissingPictureFontsMeasureFifteenPixelsACharacter) {
    tagged("P0", {"HEAD"});
    tagged("P1", {"HEAD", "NEXT"});
    filter();
    cloud->setupListView(); // picture-font mode without fonts
    EXPECT_EQ(word("HEAD").rect.width(), 60);
    EXPECT_EQ(word("NEXT").rect.width(), 60);
    cloud->tryToExpand();
    CDrawContext canvas(400, 300);
    cloud->draw(&canvas); // nothing to draw with, and no fault
}

// The ring layout: the head word in the middle, then rows and columns around it.
TEST_F(TagCloudLayoutTest, TheSpiralStartsWithTheHeadAndATopRowAlternatingUpAndDown) {
    singleTags(4);
    filter();
    fonts.dress(*cloud);
    for (int l = 0; l < 5; ++l) cloud->sizes[l] = 20 + l;
    cloud->setupTextSpiral();
    // Widths are measured with the level's cloud font plus 5: the head 36 + 5 at level 4.
    const CRect head(kW / 2 - 20, kTop + kM - 9, kW / 2 - 20 + 41, kTop + kM - 9 + 18);
    EXPECT_EQ(entry(0).rect, head);
    // The first top-row word: box.left + 8, box.top - (size + 18); then 8 pixels on, 8 higher, then 7 lower.
    const CCoord top = head.top - (24 + 18);
    EXPECT_EQ(entry(1).rect, CRect(head.left + 8, top, head.left + 8 + 41, top + 18));
    // n = 4 gives no level drops.
    // The next word would start right of the head's right edge: it opens the right column,
    // one size and 15 pixels below the top the next row word would have had (8 higher).
    EXPECT_EQ(entry(2).rect.getTopLeft(), CPoint(head.right + 8, top - 8 + 24 + 15));
    for (int k = 0; k < 4; ++k) EXPECT_EQ(levelOf(k), 4) << k;
}

TEST_F(TagCloudLayoutTest, TheSpiralsTopRowAlternatesEightHigherAndSevenLower) {
    singleTags(8);
    filter();
    fonts.dress(*cloud);
    cloud->sizes[4] = 20;
    // A wide head gives the top row room: with the kit's 15 pixels a character.
    cloud->tagList[0].name = "HEADHEADHEADHEAD";
    cloud->usePictureFonts = false;
    cloud->setupTextSpiral();
    const CRect head = entry(0).rect;
    EXPECT_EQ(head.width(), 16 * 15 + 5);
    const CCoord top = head.top - (20 + 18);
    EXPECT_EQ(entry(1).rect.getTopLeft(), CPoint(head.left + 8, top));
    EXPECT_EQ(entry(2).rect.getTopLeft(), CPoint(entry(1).rect.right + 8, top - 8));
    EXPECT_EQ(entry(3).rect.getTopLeft(), CPoint(entry(2).rect.right + 8, top - 1));
    EXPECT_EQ(entry(4).rect.getTopLeft(), CPoint(entry(3).rect.right + 8, top - 9));
}

TEST_F(TagCloudLayoutTest, TheSpiralsLevelDropsEveryFifthOfTheCountedWordsAndStopsAtZero) {
    // Preset 0 carries A and three more; the selection counts 4 words, so
    // n / 5 = 0: with 10 counted words (two presets of A) the level drops every 2.
    tagged("P0", {"AA", "AB", "AC", "AD"});
    tagged("P1", {"AA", "AE", "AF", "AG"});
    tagged("P2", {"AA", "AH", "AI", "AJ"});
    for (int i = 10; i < 20; ++i) tagged("Q" + nameOf(i), {nameOf(i).c_str()});
    filter();
    db.tagList[tagIndex("AA")].selected = true;
    cloud->applyFilter();
    fonts.dress(*cloud);
    cloud->setupTextSpiral();
    ASSERT_EQ(cloud->drawList.size(), 20u);
    // n = 10 counted words: 19 further words after the head, two per level, then all at 0.
    const int expected[] = {4, 4, 4, 3, 3, 2, 2, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    for (int k = 0; k < 20; ++k) EXPECT_EQ(levelOf(k), expected[k]) << k;
}

TEST_F(TagCloudLayoutTest, TheSpiralKeepsTheLargestLevelFromFiftyOneWordsOn) {
    const struct {
        int words;
        int lastLevel;
    } cases[] = {{50, 0}, {51, 4}};
    for (const auto& c : cases) {
        db.tagCount = 0; // each case starts from an empty database
        db.presetCount = 0;
        singleTags(c.words);
        filter();
        fonts.dress(*cloud);
        cloud->setupTextSpiral();
        EXPECT_EQ(levelOf(c.words - 1), c.lastLevel) << c.words;
    }
}

TEST_F(TagCloudLayoutTest, TheAlphabeticalComparatorReadsTheWordsOfTheLaidOutCloud) {
    tagged("P0", {"BETA", "ALPHA", "ALPHABET", "GAMMA"});
    filter();
    fonts.dress(*cloud); // the layout names this cloud
    ASSERT_EQ(spThis, cloud);
    auto entries = cloud->drawList;
    std::sort(entries.begin(), entries.end(), MyDataSortalpha);
    std::vector<std::string> names;
    for (const auto& e : entries) names.push_back(cloud->tagList[static_cast<size_t>(e.tag)].name);
    EXPECT_EQ(names, (std::vector<std::string>{"ALPHA", "ALPHABET", "BETA", "GAMMA"}));
    const KxPresetTagCloud::KxTagInfoToDraw big{0, 9, 0}, small{1, 3, 0};
    EXPECT_TRUE(MyDataSortPredicate(big, small));
    EXPECT_FALSE(MyDataSortPredicate(small, big));
}
