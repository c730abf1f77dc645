// The whole preset browser on the widget rig, built as its owner builds it: a
// browser of 800 x 500 at the frame's origin over the test database, with what
// the browser leaves to its builder added: the smart list (tag 13) over the
// cloud's place, the column buttons (3 to 5), the program-list buttons (9, 10,
// 12), the cloud and list-mode buttons (16 to 19), the reset button (20), the
// cloud's synthetic picture fonts, the lists' bitmaps, the rig's undo manager
// and the drag-display flag. Presets are added before open() builds it.
#pragma once

#include "KxBrowserFixture.h"
#include "KxButton.h"
#include "KxDisplay.h"
#include "KxDrawingFixtures.h"
#include "KxOptionMenu.h"
#include "KxPictureFont.h"
#include "KxPresetBrowserView.h"
#include "KxPresetDescriptionScreen.h"
#include "KxPresetResultList.h"
#include "KxPresetTagCloud.h"
#include "KxPrgChangeList.h"
#include "KxScrollbarX.h"
#include "KxSmartListView.h"
#include "KxTextEdit.h"
#include "KxWidgetRig.h"

#include <array>
#include <initializer_list>
#include <memory>
#include <string>

namespace kxtest {

using BrowserPicture = std::unique_ptr<CBitmap, void (*)(CBitmap*)>;

struct BrowserFont {
    BrowserPicture strip;
    KxPictureFont font;
    explicit BrowserFont(int cell) : strip(glyphStrip(cell)) {
        font.bitmap = strip.get();
        font.cellSize = cell;
        std::fill(std::begin(font.advances), std::end(font.advances), static_cast<unsigned char>(cell));
    }
};

class BrowserViewTest : public BrowserTest {
protected:
    static constexpr int kW = 800, kH = 500;

    void SetUp() override {
        BrowserTest::SetUp();
        spThis = nullptr;
        db.keepCase = true;
        rig = std::make_unique<WidgetRig>(kW, kH);
    }
    void TearDown() override {
        CNewFileSelector::setAnswerer(nullptr);
        rig.reset(); // the frame deletes the browser and its children
        BrowserTest::TearDown();
    }

    // Builds the browser over what the database holds now.
    void open() {
        KxFrame* frame = rig->frame.get();
        browser = new KxPresetBrowserView(CRect(0, 0, kW, kH), &rig->listener, 40, frame, &db, true);
        browser->backColor = CColor{30, 30, 40, 255};
        browser->undoManager = &rig->plugin.undo;
        browser->dragDisplayFlag = true;
        smart = new KxSmartListView(CRect(0, 0, 395, 240), browser, KxPresetBrowserView::kTagSmartList, frame, &db,
                                    browser);
        smart->setVisible(false);
        browser->addControl(smart, 400, 250);
        browser->smartList = smart;
        const std::array<std::pair<int, const char*>, 11> buttons = {{{3, "Name"}, {4, "Author"}, {5, "Rating"},
                                                                      {9, "Load"}, {10, "Save"}, {12, "Fill"},
                                                                      {16, "C"}, {17, "T"}, {18, "A"}, {19, "F"},
                                                                      {20, "R"}}};
        const int xs[] = {130, 185, 240, 560, 610, 660, 710, 728, 746, 764, 782};
        for (size_t i = 0; i < buttons.size(); ++i) {
            const int w = i < 3 ? 50 : i < 6 ? 45 : 16;
            browser->addControl(new KxButton(CRect(0, 0, w, 15), browser, buttons[i].first, frame, buttons[i].second,
                                             false, 0),
                                xs[i], 0);
        }
        for (KxCtrlPos* c : browser->getChildren()) {
            if (auto* b = dynamic_cast<KxButton*>(c->control)) {
                b->fontColor = kWhiteCColor;
                b->textAlign = 1;
            }
            if (auto* bar = dynamic_cast<KxScrollbarX*>(c->control)) bar->thumbColor = CColor{120, 120, 140, 255};
        }
        cloud()->selectedFontLarge = &selectedLarge.font;
        cloud()->selectedFont = &selected.font;
        cloud()->setCloudPicFont(&levels[0].font, &levels[1].font, &levels[2].font, &levels[3].font, &levels[4].font);
        KxPresetResultList* results = browser->resultList;
        results->stripeBitmap = stripe.get();
        results->selectionLeft = results->selectionMiddle = results->selectionRight = selection.get();
        browser->prgChangeList->stripeBitmap = stripe.get();
        browser->prgChangeList->selectionLeft = browser->prgChangeList->selectionMiddle =
            browser->prgChangeList->selectionRight = selection.get();
        frame->addView(browser);
        browser->rebuild();
    }

    // A preset record carrying up to four tags; with file its preset file is
    // written under Presets/<folder>/<name>.kxe.
    unsigned preset(const std::string& name, std::initializer_list<const char*> tags = {},
                    const std::string& author = "author", int rating = 0, bool file = false) {
        KxPresetDescription d;
        d.displayName = name;
        d.fileName = name;
        d.author = author;
        d.rating = rating;
        d.folder = "Bank";
        std::string* fields[] = {&d.tag1, &d.tag2, &d.tag3, &d.tag4};
        int k = 0;
        for (const char* t : tags) *fields[k++] = t;
        db.addPreset(&d);
        const unsigned p = db.presetCount - 1;
        for (const char* t : tags)
            if (*t != 0) db.addTagToList(p, t, true);
        db.addTagToAuthorList(p, author.c_str());
        if (file) {
            PresetFileSpec spec;
            spec.withDescription = true;
            spec.author = author;
            spec.tags = {d.tag1, d.tag2, d.tag3, d.tag4};
            spec.rating = rating;
            spec.folder = "Bank";
            spec.payloadWords = 8 + static_cast<int>(p % 5);
            BrowserTest::preset("Bank/" + name + ".kxe", spec);
        }
        return p;
    }
    std::string presetPath(const std::string& name) const { return presets() + "Bank/" + name + ".kxe"; }

    KxControl* child(int tag) { return browser->getControlByTag(tag); }
    KxPresetTagCloud* cloud() { return browser->tagCloud; }
    KxPresetDescriptionScreen* screen() { return browser->descriptionScreen; }
    KxControl* screenChild(int tag) { return screen()->getControlByTag(tag); }
    KxTextEdit* field(int tag) { return dynamic_cast<KxTextEdit*>(screenChild(tag)); }
    KxOptionMenu* menu(int tag) { return dynamic_cast<KxOptionMenu*>(screenChild(tag)); }

    // A child reports value to the browser, as its press or release would.
    void report(int tag, float value) {
        KxControl* c = child(tag);
        ASSERT_NE(c, nullptr) << tag;
        c->setValue(value);
        browser->valueChanged(c);
    }
    // A text typed into a field of the screen, reported when its editing ends.
    void type(int fieldTag, const std::string& text) {
        field(fieldTag)->setText(text.c_str());
        screen()->valueChanged(field(fieldTag));
    }
    // The file chooser answers every dialog with path (none: cancelled).
    static void answer(std::vector<std::string> paths) {
        CNewFileSelector::setAnswerer([paths](const CNewFileSelector::Request&) { return paths; });
    }

    std::unique_ptr<WidgetRig> rig;
    KxPresetBrowserView* browser = nullptr;
    KxSmartListView* smart = nullptr;
    std::array<BrowserFont, 5> levels{BrowserFont(10), BrowserFont(12), BrowserFont(14), BrowserFont(16),
                                      BrowserFont(18)};
    BrowserFont selectedLarge{18};
    BrowserFont selected{16};
    BrowserPicture stripe = solidBitmap(8, 14, CColor{40, 40, 90, 255});
    BrowserPicture selection = solidBitmap(8, 14, CColor{200, 120, 0, 255});
};

} // namespace kxtest
