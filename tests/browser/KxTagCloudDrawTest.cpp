// How the cloud looks: a selection laid out in rows, the same spread over the
// control, with picture fonts and caps (exact goldens), and the kit's font
// (text golden with a small mean tolerance).
#include "KxTagCloudRig.h"

#include "CFontDesc.h"
#include "KxGoldenImage.h"

#include <gtest/gtest.h>

#include <string>

using namespace kxtest;

namespace {

const char* const kTags[] = {"DRUMS", "BASS",  "LEAD", "PAD",   "FX",    "KEYS",    "ARP",    "DARK",
                             "BRIGHT", "SOFT", "HARD", "WIDE",  "MONO",  "ANALOG", "DIGITAL", "VINTAGE"};
const CColor kCapLarge{255, 0, 200, 255};
const CColor kCap{0, 160, 255, 255};

// Twenty presets carrying three or four tags each, so that counts differ;
// DRUMS and KEYS share six presets.
class TagCloudDrawTest : public TagCloudTest {
protected:
    void SetUp() override {
        TagCloudTest::SetUp();
        for (int j = 0; j < 20; ++j) {
            const std::string name = "P" + std::to_string(j);
            const char* fourth = j < 3 ? kTags[15] : j % 3 == 0 && j != 12 ? "KEYS" : nullptr;
            if (fourth != nullptr) tagged(name, {kTags[j % 3], kTags[3 + j % 5], kTags[8 + j % 7], fourth});
            else tagged(name, {kTags[j % 3], kTags[3 + j % 5], kTags[8 + j % 7]});
        }
        filter();
        cloud->capLeftLarge = capLarge.get();
        cloud->capRightLarge = capLarge.get();
        cloud->capLeft = cap.get();
        cloud->capRight = cap.get();
    }
    // DRUMS and KEYS selected, laid out in rows and left unspread.
    void selectAndLayOut() {
        db.tagList[tagIndex("DRUMS")].selected = true;
        db.tagList[tagIndex("KEYS")].selected = true;
        cloud->applyFilter();
        cloud->selectedFontLarge = &fonts.selectedLarge.font;
        cloud->selectedFont = &fonts.selected.font;
        cloud->layoutMode = 2; // no relayout while the fonts are set
        cloud->setCloudPicFont(fonts.at(0), fonts.at(1), fonts.at(2), fonts.at(3), fonts.at(4));
        cloud->layoutMode = 0;
        cloud->setupListView();
    }
    Picture capLarge = solidBitmap(4, 18, kCapLarge);
    Picture cap = solidBitmap(3, 16, kCap);
};

} // namespace

TEST_F(TagCloudDrawTest, ASelectionInRowsWithTheSelectedFontsAndCaps) {
    selectAndLayOut();
    const KxTagInfo& head = word("DRUMS");
    ASSERT_EQ(cloud->drawList[0].tag, tagIndex("DRUMS")); // the larger count of the two
    Canvas canvas;
    cloud->draw(&canvas.context);
    // The head's caps sit beside it; the other selected word's caps one pixel lower.
    EXPECT_EQ(canvas.at(head.rect.left - 2, head.rect.top + 1), kCapLarge);
    EXPECT_EQ(canvas.at(head.rect.right + 1, head.rect.top + 1), kCapLarge);
    const KxTagInfo& keys = word("KEYS");
    EXPECT_EQ(canvas.at(keys.rect.left - 1, keys.rect.top), kBlack);
    EXPECT_EQ(canvas.at(keys.rect.left - 1, keys.rect.top + 1), kCap);
    EXPECT_TRUE(matchesGolden(canvas.context.getSurface(), "browser", "tag-cloud-selection", exactWithin(0)));
}

TEST_F(TagCloudDrawTest, TheSameSelectionSpreadOverTheControl) {
    selectAndLayOut();
    cloud->tryToExpand();
    Canvas canvas;
    cloud->draw(&canvas.context);
    EXPECT_TRUE(matchesGolden(canvas.context.getSurface(), "browser", "tag-cloud-expanded", exactWithin(0)));
}

TEST_F(TagCloudDrawTest, KitFontWordsAtTheirLevelSizes) {
    CFontDesc face("Arial", 12);
    cloud->setFont_Col_Sizes(&face, CColor{255, 255, 255, 255}, 9, 11, 13, 16, 20);
    EXPECT_FALSE(cloud->usePictureFonts);
    Canvas canvas;
    cloud->draw(&canvas.context);
    EXPECT_TRUE(matchesGolden(canvas.context.getSurface(), "browser", "tag-cloud-text", meanBelow(0.5)));
}
