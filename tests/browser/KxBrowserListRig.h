// The browser's two lists on the widget rig: a browser container over the
// test database, holding a result list of 10 rows (260 x 140 at (0, 0)) and a
// program-change list of 20 rows (120 x 280 at (270, 0)), rows 14 pixels high.
#pragma once

#include "CDrawContext.h"
#include "KxBrowserFixture.h"
#include "KxPresetBrowserView.h"
#include "KxPresetResultList.h"
#include "KxPrgChangeList.h"
#include "KxWidgetRig.h"

#include <string>

namespace kxtest {

inline const CColor kBlack{0, 0, 0, 255};

// A black canvas of w x h pixels (a list standing at its frame's origin draws into it as it would into the frame).
struct Canvas {
    CDrawContext context;
    explicit Canvas(int w = 400, int h = 300) : context(w, h) {
        context.setFillColor(kBlack);
        context.fillRect(CRect(0, 0, w, h));
    }
    CColor at(CCoord x, CCoord y) { return context.getPoint(CPoint(x, y)); }
    // Every second pixel of every second row is still black.
    bool blank() {
        for (int y = 0; y < context.getHeight(); y += 2)
            for (int x = 0; x < context.getWidth(); x += 2)
                if (!(at(x, y) == kBlack)) return false;
        return true;
    }
};

class BrowserListTest : public BrowserTest {
protected:
    void SetUp() override {
        BrowserTest::SetUp();
        rig = std::make_unique<WidgetRig>(400, 300);
        KxFrame* frame = rig->frame.get();
        browser = new KxPresetBrowserView(CRect(0, 0, 400, 300), nullptr, 7, frame, &db);
        results = new KxPresetResultList(CRect(0, 0, 260, 140), &rig->listener, 1, frame, &db, browser);
        programs = new KxPrgChangeList(CRect(0, 0, 120, 280), &rig->listener, 6, frame, &db, browser);
        browser->addControl(results, 0, 0);
        browser->addControl(programs, 270, 0);
        browser->resultList = results;
        browser->prgChangeList = programs;
        browser->undoManager = &rig->plugin.undo;
        frame->addView(browser);
    }
    void TearDown() override {
        rig.reset(); // the frame deletes the browser, which deletes the lists
        BrowserTest::TearDown();
    }

    // Appends a preset record (no file) and answers its index.
    unsigned addPreset(const std::string& name, const std::string& author = "author", int rating = 0,
                       const std::string& folder = "Bank") {
        KxPresetDescription d;
        d.displayName = name;
        d.fileName = name;
        d.author = author;
        d.rating = rating;
        d.folder = folder;
        db.addPreset(&d);
        return db.presetCount - 1;
    }
    // count presets "P000", "P001", … listed in that order.
    void addNumbered(int count) {
        for (int i = 0; i < count; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "P%03d", i);
            addPreset(name);
        }
        results->setResult(nullptr);
    }
    // The centre of the result list's view row k / the program list's view row k.
    static CPoint resultRow(int k) { return CPoint(30, 7 + 14 * k); }
    static CPoint programRow(int k) { return CPoint(300, 8 + 14 * k); }

    std::unique_ptr<WidgetRig> rig;
    KxPresetBrowserView* browser = nullptr;
    KxPresetResultList* results = nullptr;
    KxPrgChangeList* programs = nullptr;
};

} // namespace kxtest
