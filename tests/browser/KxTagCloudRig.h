// The tag cloud and the smart list on the browser rig: a cloud of 400 x 240 at
// (0, 40) over the browser's test database, synthetic picture fonts whose
// glyph height and advance are both the cell size (10, 12, 14, 16 and 18 for
// levels 0 to 4; the selected-tag fonts advance 2 pixels more), and databases
// built from tagged presets without files.
#pragma once

#include "KxBrowserListRig.h"
#include "KxDrawingFixtures.h"
#include "KxPictureFont.h"
#include "KxPresetTagCloud.h"

#include <array>
#include <initializer_list>
#include <memory>
#include <string>

namespace kxtest {

using Picture = std::unique_ptr<CBitmap, void (*)(CBitmap*)>;

// A picture font over its own glyph strip.
struct TestFont {
    Picture strip;
    KxPictureFont font;
    TestFont(int cell, int advance) : strip(glyphStrip(cell)) {
        font.bitmap = strip.get();
        font.cellSize = cell;
        std::fill(std::begin(font.advances), std::end(font.advances), static_cast<unsigned char>(advance));
    }
};

struct CloudFonts {
    std::array<std::unique_ptr<TestFont>, 5> level;
    TestFont selectedLarge{18, 20};
    TestFont selected{16, 18};
    CloudFonts() {
        for (int l = 0; l < 5; ++l) level[static_cast<size_t>(l)] = std::make_unique<TestFont>(10 + 2 * l, 10 + 2 * l);
    }
    KxPictureFont* at(int l) { return &level[static_cast<size_t>(l)]->font; }
    void dress(KxPresetTagCloud& cloud) {
        cloud.selectedFontLarge = &selectedLarge.font;
        cloud.selectedFont = &selected.font;
        cloud.setCloudPicFont(at(0), at(1), at(2), at(3), at(4));
    }
};

class TagCloudTest : public BrowserListTest {
protected:
    static constexpr int kW = 400, kM = 120, kTop = 40; // width, half height, top of the cloud

    void SetUp() override {
        BrowserListTest::SetUp();
        spThis = nullptr;
        db.keepCase = true;
        browser->sortColumn = 7; // listed as added
        cloud = new KxPresetTagCloud(CRect(0, kTop, kW, kTop + 2 * kM), &rig->listener, 14, rig->frame.get(), &db,
                                     browser);
        rig->frame->addView(cloud);
    }
    void TearDown() override {
        BrowserListTest::TearDown();
        EXPECT_EQ(spThis, nullptr); // the cloud let go of it when the frame deleted it
    }

    // A preset carrying up to four tags, entered into the tag list as the scan would.
    unsigned tagged(const std::string& name, std::initializer_list<const char*> tags,
                    const std::string& author = "author", const std::string& folder = "Bank") {
        const unsigned p = addPreset(name, author, 0, folder);
        std::string* fields[] = {&db.presets[p].tag1, &db.presets[p].tag2, &db.presets[p].tag3, &db.presets[p].tag4};
        int k = 0;
        for (const char* t : tags) {
            *fields[k++] = t;
            db.addTagToList(p, t, true);
        }
        return p;
    }
    // n tags "AA", "AB", … each carried by one preset of its own (equal counts keep tag order).
    void singleTags(int n) {
        for (int i = 0; i < n; ++i) {
            const std::string t{static_cast<char>('A' + i / 26), static_cast<char>('A' + i % 26)};
            tagged("P" + t, {t.c_str()});
        }
    }
    void filter() {
        cloud->initalSetup();
        cloud->applyFilter();
    }
    int tagIndex(const std::string& name) const {
        for (unsigned i = 0; i < db.tagCount; ++i)
            if (db.tagList[i].name == name) return static_cast<int>(i);
        return -1;
    }
    KxTagInfo& word(const std::string& tag) { return cloud->tagList.at(static_cast<size_t>(tagIndex(tag))); }
    std::uint64_t drawnCount(const std::string& tag) {
        for (const auto& e : cloud->drawList)
            if (e.tag == tagIndex(tag)) return e.count;
        return 0;
    }
    // A click in the middle of a word.
    CMouseEventResult clickWord(const std::string& tag, long buttons = kLButton) {
        const CRect r = word(tag).rect;
        CPoint p((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        return cloud->onMouseDown(p, buttons, 0);
    }
    std::vector<unsigned> listed() const { return db.result; }

    KxPresetTagCloud* cloud = nullptr;
    CloudFonts fonts;
};

} // namespace kxtest
