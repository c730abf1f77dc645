// The tag cloud's words, its filter over the selected tags, the move animation
// after a click, the pulse of the hovered word and its mouse answers.
#include "KxTagCloudRig.h"

#include "KxTextFormat.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kxtest;

namespace {

// A database of five tags: A on presets 0..2, B on 0, 1 and 3, C on 0 and 3, D on 2, E on 4.
class TagCloudFilterTest : public TagCloudTest {
protected:
    // The base fixture creates the cloud, so filter() has to come after the five presets: it
    // brings their tags into the cloud's lists. Unfiltered, the counts are A 3, B 3, C 2, D 1 and
    // E 1.
    void SetUp() override {
        TagCloudTest::SetUp();
        tagged("P0", {"A", "B", "C"});
        tagged("P1", {"A", "B"});
        tagged("P2", {"A", "D"});
        tagged("P3", {"B", "C"});
        tagged("P4", {"E"});
        filter();
    }
    bool visible(const std::string& tag) { return word(tag).visible; }
};

} // namespace

TEST_F(TagCloudTest, WordsAreCutFromThirteenCharactersAndOneLetterTagsShowTheirCount) {
    tagged("P0", {"FIFTEENCHARSXYZ", "TWELVECHARSX", "THIRTEENCHARS", "Q"});
    // P0 already carries Q, so six more presets bring its count to 7.
    for (int i = 1; i < 7; ++i) tagged("P" + std::to_string(i), {"Q"});
    filter();
    // A name of 13 or more characters keeps its first 11 and gains a dot, 12 in total, while the
    // 12 characters of TWELVECHARSX stay whole. Q is replaced by its preset count.
    const struct {
        const char* tag;
        const char* shown;
    } cases[] = {{"FIFTEENCHARSXYZ", "FIFTEENCHAR."}, {"TWELVECHARSX", "TWELVECHARSX"},
                 {"THIRTEENCHARS", "THIRTEENCHA."},  {"Q", "7"}};
    for (const auto& c : cases) {
        EXPECT_EQ(word(c.tag).name, c.shown) << c.tag;
        // The shown text can differ from the database name, so this index is what ties a word to
        // its tag.
        EXPECT_EQ(word(c.tag).index, tagIndex(c.tag));
    }
    EXPECT_EQ(word("Q").count, 7u);
}

TEST_F(TagCloudTest, AnEmptyDatabaseDrawsNothingAndItsFilterListsAllPresets) {
    for (const char* name : {"P0", "P1", "P2"}) addPreset(name);
    // A leftover one-preset result, so that the three presets expected below must come from the
    // filter.
    db.result = {1};
    filter();
    EXPECT_TRUE(cloud->tagList.empty());
    EXPECT_TRUE(cloud->drawList.empty());
    EXPECT_EQ(listed(), (std::vector<unsigned>{0, 1, 2}));
    fonts.dress(*cloud);
    Canvas canvas;
    cloud->draw(&canvas.context);
    EXPECT_TRUE(canvas.blank());
}

// With A selected the presets are 0, 1 and 2. Within them B is on 0 and 1, C on 0 and D on 2,
// while E sits on preset 4 and drops out.
TEST_F(TagCloudFilterTest, ASelectedTagKeepsOnlyTagsAmongItsPresetsCountedOverThem) {
    db.tagList[tagIndex("A")].selected = true;
    cloud->applyFilter();
    EXPECT_EQ(cloud->selectedCount, 1);
    EXPECT_EQ(listed(), (std::vector<unsigned>{0, 1, 2}));
    const struct {
        const char* tag;
        bool visible;
        std::uint64_t count;
    } expected[] = {{"A", true, 3}, {"B", true, 2}, {"C", true, 1}, {"D", true, 1}, {"E", false, 0}};
    for (const auto& e : expected) {
        EXPECT_EQ(visible(e.tag), e.visible) << e.tag;
        // drawnCount also answers 0 for a tag without a draw entry, so the hiding of E is proved
        // by the visible flag, not by this number.
        EXPECT_EQ(drawnCount(e.tag), e.count) << e.tag;
    }
    // A second selection intersects: {0, 1, 2} with B's {0, 1, 3} leaves {0, 1}. D is on 2 alone
    // and disappears, and C is now counted on preset 0 only.
    db.tagList[tagIndex("B")].selected = true;
    cloud->applyFilter();
    EXPECT_EQ(cloud->selectedCount, 2);
    EXPECT_EQ(listed(), (std::vector<unsigned>{0, 1}));
    EXPECT_FALSE(visible("D"));
    EXPECT_EQ(drawnCount("C"), 1u);
}

TEST_F(TagCloudFilterTest, ASelectedTagWithoutPresetsIsDeselectedInsteadOfEmptyingTheResult) {
    db.tagList[tagIndex("A")].selected = true;
    db.tagList[tagIndex("E")].selected = true;
    // An ordinary intersection with this empty list would leave no presets. The filter clears the
    // tag's selected flag in the database instead, and the result is that of A alone.
    db.tagList[tagIndex("E")].presets.clear();
    cloud->applyFilter();
    EXPECT_FALSE(db.tagList[tagIndex("E")].selected);
    EXPECT_EQ(cloud->selectedCount, 1);
    EXPECT_EQ(listed(), (std::vector<unsigned>{0, 1, 2}));
}

TEST_F(TagCloudFilterTest, AnEmptyIntersectionHidesEveryWordUntilTheSelectionIsReset) {
    fonts.dress(*cloud);
    // A is on presets 0 to 2 and E on 4, so no preset carries both.
    db.tagList[tagIndex("A")].selected = true;
    db.tagList[tagIndex("E")].selected = true;
    cloud->applyFilter();
    cloud->updateCloud();
    EXPECT_TRUE(listed().empty());
    for (const char* t : {"A", "B", "C", "D", "E"}) EXPECT_FALSE(visible(t)) << t;
    // Sweeps 40 presses across the width at y = 152, a height the list layout's head word (144 to
    // 162) would cover. A hidden word must not take a press even where a rectangle remains.
    for (CCoord x = 5; x < 400; x += 10) {
        CPoint p(x, kTop + kM - 8);
        EXPECT_EQ(cloud->onMouseDown(p, kLButton, 0), kMouseEventNotHandled);
    }
    for (unsigned i = 0; i < db.tagCount; ++i) db.tagList[i].selected = false;
    cloud->applyFilter();
    for (const char* t : {"A", "B", "C", "D", "E"}) EXPECT_TRUE(visible(t)) << t;
    EXPECT_EQ(listed().size(), 5u);
}

TEST_F(TagCloudFilterTest, NamesNoDatabaseTagCarriesAreCountedAndIgnored) {
    db.presets[0].tag4 = "GHOST"; // in the preset, not in the tag list
    db.tagList[tagIndex("A")].selected = true;
    cloud->applyFilter();
    ASSERT_EQ(cloud->drawList.size(), cloud->tagList.size());
    // Within A's presets the counts are 3, 2, 1, 1 and 0 for A to E, so order by count and order
    // by tag agree. GHOST must neither add an entry nor shift the others.
    for (size_t i = 0; i < cloud->drawList.size(); ++i) EXPECT_EQ(cloud->drawList[i].tag, static_cast<int>(i));
    EXPECT_EQ(drawnCount("A"), 3u);
}

TEST_F(TagCloudFilterTest, ADatabaseChangedWithoutSetupNeverTakesTheCloudOutsideItsLists) {
    fonts.dress(*cloud);
    // Tags added behind the cloud's back: a selected one beyond its tag list.
    const unsigned p = tagged("P5", {"A", "NEWTAG"});
    // Neither preset is followed by filter(), so the database now has seven tags while the cloud
    // still holds five words. NEWTAG has index 5, one past the cloud's last.
    tagged("P6", {"NEWER", "NEWTAG"});
    db.tagList[tagIndex("NEWTAG")].selected = true;
    db.tagList[tagIndex("A")].selected = true;
    cloud->applyFilter();
    cloud->updateCloud();
    // A's presets {0, 1, 2, 5} and NEWTAG's {5, 6} meet in preset 5. The filter works on the
    // database's selection even for a tag the cloud has no word for.
    EXPECT_EQ(listed(), (std::vector<unsigned>{p}));
    EXPECT_EQ(cloud->drawList.size(), 5u);
    Canvas canvas;
    cloud->draw(&canvas.context);
    // And a tag list that shrank under it.
    db.tagCount = 2;
    // Now the database counts two tags and the cloud still holds five words. Filter, both layouts,
    // drawing, a press and the idle ticks are run in turn, since they work with indexes into these
    // lists.
    cloud->applyFilter();
    cloud->updateCloud();
    cloud->setupTextSpiral();
    cloud->draw(&canvas.context);
    CPoint p0(200, kTop + kM - 8);
    cloud->onMouseDown(p0, kLButton, 0);
    rig->idle(2);
    // The rule that must survive either mismatch: a draw entry's tag is a valid index into the
    // cloud's own tagList.
    for (const auto& e : cloud->drawList) EXPECT_LT(static_cast<size_t>(e.tag), cloud->tagList.size());
}

TEST_F(TagCloudFilterTest, AClickSelectsTheWordsTagStartsTheCountdownAndNarrowsTheResult) {
    fonts.dress(*cloud);
    EXPECT_EQ(clickWord("A"), kMouseEventHandled);
    EXPECT_TRUE(db.tagList[tagIndex("A")].selected);
    EXPECT_EQ(cloud->countdown, 19);
    EXPECT_EQ(listed(), (std::vector<unsigned>{0, 1, 2}));
    rig->idle(1);
    EXPECT_EQ(cloud->countdown, 18);
    // clickWord aims at the word's new rectangle, not at the place where the glide currently draws
    // it, and the press is taken while the countdown still runs. It also restarts the countdown at
    // 19.
    EXPECT_EQ(clickWord("B"), kMouseEventHandled);
    EXPECT_EQ(listed(), (std::vector<unsigned>{0, 1}));
    EXPECT_EQ(cloud->countdown, 19);
    // 25 ticks are more than the 19 needed, which shows that the countdown stops at 0 and does not
    // go negative.
    rig->idle(25);
    EXPECT_EQ(cloud->countdown, 0);
    // The last press moved each word from where it stood to its new place.
    EXPECT_EQ(clickWord("B"), kMouseEventHandled);
    // A press on a selected word toggles it off, so the result widens again from {0, 1} to A's
    // three presets.
    EXPECT_FALSE(db.tagList[tagIndex("B")].selected);
    EXPECT_EQ(listed(), (std::vector<unsigned>{0, 1, 2}));
}

TEST_F(TagCloudFilterTest, AClickOnNoWordReturnsNotHandledAndChangesNothing) {
    fonts.dress(*cloud);
    const auto before = cloud->tagList;
    CPoint corner(2, kTop + 2);
    EXPECT_EQ(cloud->onMouseDown(corner, kLButton, 0), kMouseEventNotHandled);
    // y = 10 lies above the cloud, whose top is at 40; the corner before it is inside the cloud
    // but on no word.
    CPoint outside(200, 10);
    EXPECT_EQ(cloud->onMouseDown(outside, kLButton, 0), kMouseEventNotHandled);
    EXPECT_EQ(cloud->countdown, 0);
    for (unsigned i = 0; i < db.tagCount; ++i) EXPECT_FALSE(db.tagList[i].selected);
    // A move is answered as handled while the left button is held, even away from the words, and
    // as not handled without a button.
    EXPECT_EQ(cloud->onMouseMoved(corner, kLButton, 0), kMouseEventHandled);
    EXPECT_EQ(cloud->onMouseMoved(corner, 0, 0), kMouseEventNotHandled);
    EXPECT_EQ(cloud->onMouseUp(corner, kLButton, 0), kMouseEventHandled);
}

TEST_F(TagCloudFilterTest, ADoubleClickTogglesTheLayoutModeAndKeepsTheSelection) {
    fonts.dress(*cloud);
    clickWord("A");
    const auto result = listed();
    for (int expectedMode : {1, 0, 1}) {
        // The middle of the cloud, where a word may lie: the double click must switch the layout
        // without also toggling a tag there. The mode starts at 0, hence 1, 0, 1.
        CPoint p(200, kTop + kM);
        EXPECT_EQ(cloud->onMouseDown(p, kLButton | kDoubleClick, 0), kMouseEventHandled);
        EXPECT_EQ(cloud->layoutMode, expectedMode);
        EXPECT_TRUE(db.tagList[tagIndex("A")].selected);
        EXPECT_EQ(listed(), result);
    }
}

// Words glide from the previous to the new rectangle with the weight
// (countdown / 19) cubed, taken in single precision.
TEST_F(TagCloudTest, WordsMoveByTheCubedCountdownWeight) {
    tagged("P0", {"AA"});
    filter();
    fonts.dress(*cloud);
    KxTagInfo& w = word("AA");
    // Set after dress(), which lays the words out and would overwrite these rectangles.
    w.rect = CRect(100, 150, 124, 162);     // the new place, two cells of 12
    w.previousRect = CRect(200, 90, 224, 102); // 100 right of it, 60 above
    cloud->drawList[0].level = 1;
    // The offset from the new place is cut toward zero, not the final position. At countdown 10
    // the weight is (10 / 19)^3 = 0.1458, so 100 gives 14.58, drawn as 14, and -60 gives -8.75,
    // drawn as -8. Rounding would give 15 and -9.
    const struct {
        int countdown;
        int dx, dy;
    } ticks[] = {{19, 100, -60}, {18, 85, -51}, {10, 14, -8}, {5, 1, -1}, {2, 0, 0}, {1, 0, 0}, {0, 0, 0}};
    const CColor a = glyphColourOf('A');
    for (const auto& t : ticks) {
        cloud->countdown = t.countdown;
        Canvas canvas;
        cloud->draw(&canvas.context);
        const CCoord x = 100 + t.dx, y = 150 + t.dy;
        // A glyph pixel here with black to its left and above fixes the word's top left corner
        // exactly.
        EXPECT_EQ(canvas.at(x, y), a) << t.countdown;
        EXPECT_EQ(canvas.at(x - 1, y), kBlack) << t.countdown;
        EXPECT_EQ(canvas.at(x, y - 1), kBlack) << t.countdown;
    }
}

TEST_F(TagCloudTest, TheHoveredWordPulsesWithTheClockOnlyOnceTheMoveHasSettled) {
    tagged("P0", {"AA"});
    tagged("P1", {"BB"});
    filter();
    fonts.dress(*cloud);
    const CRect r = word("BB").rect;
    const CPoint inside(r.left + 3, r.top + 3);
    rig->frame->setCurrentMouseLocation(inside, 0);
    const CColor b = glyphColourOf('B');
    // Draws on a fresh canvas, so the faded word blends with black and not with an earlier
    // drawing.
    const auto drawnAt = [&](CPoint p) {
        Canvas canvas;
        cloud->draw(&canvas.context);
        return canvas.at(p.x, p.y);
    };
    for (int tick = 0; tick < 12; ++tick) {
        rig->idle(1, 7.0);
        // The phase is the tens digit of the milliseconds: at 657 it is 5, and the alpha is 255 -
        // 50 = 205. On black a channel is then scaled by 205 / 255, with one step of tolerance for
        // rounding.
        const auto phase = static_cast<int>(getCurrentMilliSecond() % 100 / 10);
        ASSERT_EQ(cloud->hoveredTag, tagIndex("BB"));
        EXPECT_EQ(cloud->pulsePhase, phase);
        const int alpha = 255 - 10 * phase;
        const CColor seen = drawnAt(CPoint(r.left + 1, r.top + 1));
        EXPECT_NEAR(seen.red, b.red * alpha / 255, 1) << tick;
        EXPECT_NEAR(seen.green, b.green * alpha / 255, 1) << tick;
    }
    // Phase 9 gives the faintest word.
    while (cloud->pulsePhase != 9) rig->idle(1, 1.0);
    EXPECT_NEAR(drawnAt(CPoint(r.left + 1, r.top + 1)).green, b.green * 165 / 255, 1);
    // While the countdown runs the word is drawn whole.
    cloud->countdown = 3;
    EXPECT_EQ(drawnAt(CPoint(r.left + 1, r.top + 1)), b);
    // Away from every word nothing is hovered.
    rig->frame->setCurrentMouseLocation(CPoint(1, kTop + 1), 0);
    rig->idle(1);
    // -1 stands for no word, since 0 is a valid tag index.
    EXPECT_EQ(cloud->hoveredTag, -1);
}
