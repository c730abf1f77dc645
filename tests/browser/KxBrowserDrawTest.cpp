// The whole browser as a window shows it: with the tag cloud, with the smart
// list in its place, and with the description screen showing a preset. The
// cloud's picture fonts and the bitmaps are ours, so everything but kit text
// must match exactly; text is held to a small mean difference.
#include "KxBrowserViewRig.h"

using namespace kxtest;

namespace {

class BrowserDraw : public BrowserViewTest {
protected:
    void SetUp() override {
        BrowserViewTest::SetUp();
        const struct {
            const char* name;
            std::initializer_list<const char*> tags;
            const char* author;
            int rating;
        } rows[] = {
            {"Acid Line", {"BASS", "ACID"}, "Ann", 2},  {"Brass Stab", {"BRASS", "LEAD"}, "Bob", 4},
            {"Cold Pad", {"PAD", "DARK"}, "Ann", 1},    {"Deep Sub", {"BASS", "DARK"}, "Cid", 3},
            {"Echo Keys", {"KEYS", "PAD"}, "Bob", 0},   {"Fat Lead", {"LEAD", "BASS"}, "Ann", 4},
            {"Glass Bell", {"KEYS", "BELL"}, "Cid", 2}, {"Hollow Pad", {"PAD", "SOFT"}, "Bob", 1},
        };
        for (const auto& r : rows) preset(r.name, r.tags, r.author, r.rating);
        open();
        browser->resultList->ratingBitmap = nullptr;
    }
    ::testing::AssertionResult matches(const std::string& name, CRect exactArea) {
        rig->frame->invalid();
        rig->idle(2);
        rig->frame->updateWindow();
        cairo_surface_t* shown = rig->frame->getBackBuffer()->getSurface();
        auto exact = matchesGolden(shown, "browser", name, fewPixelsDiffer(0, 0.0, exactArea));
        if (!exact) return exact;
        return matchesGolden(shown, "browser", name, meanBelow(0.5));
    }
};

} // namespace

TEST_F(BrowserDraw, TheBrowserWithTheTagCloud) {
    db.tagList[0].selected = true; // BASS
    cloud()->applyFilter();
    cloud()->updateCloud();
    EXPECT_TRUE(matches("browser-cloud", CRect(400, 250, 800, 490)));
}

TEST_F(BrowserDraw, TheBrowserWithTheSmartListOfAuthors) {
    report(18, 1.0f);
    EXPECT_TRUE(matches("browser-smart-list", CRect(380, 20, 400, 500)));
}

TEST_F(BrowserDraw, TheDescriptionScreenShowingAPreset) {
    report(8, 1.0f); // the screen takes the program list's place
    db.current = &db.presets[3];
    browser->descriptionScreen->setCurrentPresetID(db.current);
    EXPECT_TRUE(matches("browser-description", CRect(400, 250, 800, 490)));
}
