// Option menu drawing: the closed control (title, current entry, bound preset
// name) and the open list (numbering, headings, hover bar, submenu marks,
// rows that fit). Kit-font text is compared with goldens at a mean channel
// difference below 0.5.
#include "CFRunLoop.h"
#include "CFontDesc.h"
#include "KxControlTestKit.h"
#include "KxGoldenImage.h"
#include "KxOptionMenu.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The deleter calls forget() because a font is reference counted: that gives up this reference and
// leaves the object to others who may still hold one.
std::unique_ptr<CFontDesc, void (*)(CFontDesc*)> kitFont() {
    return {new CFontDesc("Arial", 10), [](CFontDesc* f) { f->forget(); }};
}

// One menu in a black frame. The pixel helpers read the back buffer, so a test has to call draw()
// after each change before it looks.
struct DrawRig {
    DrawRig(int w, int h, CRect at, unsigned long long flags, const char* title = nullptr) : frame(kxtest::frameOf(w, h)) {
        // Black is what the tests take as untouched: a pixel of another colour was drawn by the
        // menu.
        frame->setBackgroundColor(kBlackCColor);
        menu = new KxOptionMenu(at, nullptr, 1, frame.get(), title, flags);
        menu->font = font.get();
        frame->addView(menu);
    }
    CColor at(CCoord x, CCoord y) { return frame->getBackBuffer()->getPoint(CPoint(x, y)); }
    // Repaints the whole frame at once, so the pixels can be read straight after it and nothing of
    // an earlier picture is left.
    void draw() { frame->CFrame::redrawAll(); }
    // Pixels of colour c inside r.
    int count(const CRect& r, const CColor& c) {
        int n = 0;
        // The right and bottom edges are left out, so rectangles that touch share no pixel.
        for (CCoord y = r.top; y < r.bottom; ++y)
            for (CCoord x = r.left; x < r.right; ++x) n += at(x, y) == c ? 1 : 0;
        return n;
    }
    // Pixels inside r that differ from c.
    int other(const CRect& r, const CColor& c) {
        int n = 0;
        for (CCoord y = r.top; y < r.bottom; ++y)
            for (CCoord x = r.left; x < r.right; ++x) n += at(x, y) == c ? 0 : 1;
        return n;
    }
    kxmac::ManualClock clock;
    // Stands before the frame so that it is destroyed after it, and with it after the menu that
    // was given this font.
    std::unique_ptr<CFontDesc, void (*)(CFontDesc*)> font = kitFont();
    std::unique_ptr<KxFrame> frame;
    KxOptionMenu* menu;
};

TEST(KxOptionMenuDraw, AMenuWithoutTitleShowsMENUAndAHiddenOneNothing) {
    DrawRig rig(120, 30, CRect(10, 5, 110, 25), 0);
    rig.menu->fontSize = 16;
    rig.draw();
    EXPECT_GT(rig.other(CRect(10, 5, 110, 25), kBlackCColor), 20);
    EXPECT_TRUE(kxtest::matchesGolden(rig.frame->getBackBuffer()->getSurface(), "widgets", "option_menu_closed_menu",
                                      kxtest::meanBelow(0.5)));
    rig.menu->flags |= menuHidden;
    rig.draw();
    // The whole frame is searched, not just the control, so the text of the first drawing must be
    // gone as well.
    EXPECT_EQ(rig.other(CRect(0, 0, 120, 30), kBlackCColor), 0);
}

TEST(KxOptionMenuDraw, TheClosedControlShowsTheCurrentEntryInsideASubmenu) {
    DrawRig rig(120, 30, CRect(10, 5, 110, 25), menuShowsCurrent);
    rig.menu->fontSize = 16;
    rig.menu->closedTextColor = kWhiteCColor;
    auto* sub = new KxOptionMenu(CRect(0, 0, 10, 10), nullptr, 0, nullptr, nullptr, 0);
    for (const char* t : {"x", "Yes", "z"}) sub->addEntry(t);
    rig.menu->addEntry("A");
    rig.menu->addEntry(sub, "folder");
    rig.menu->addEntry("B");
    // current counts through submenus, and the folder entry takes no number: A is 0, x 1, Yes 2, z
    // 3 and B 4.
    rig.menu->current = 2;
    EXPECT_STREQ(rig.menu->currentText(), "Yes");
    rig.draw();
    EXPECT_TRUE(kxtest::matchesGolden(rig.frame->getBackBuffer()->getSurface(), "widgets", "option_menu_closed_current",
                                      kxtest::meanBelow(0.5)));
    rig.menu->current = 4;
    EXPECT_STREQ(rig.menu->currentText(), "B");
    rig.menu->removeAllEntry();
    // Index 0 would be valid in a filled menu; with no entries the text is null and the control
    // stays blank.
    rig.menu->current = 0;
    EXPECT_EQ(rig.menu->currentText(), nullptr);
    rig.draw();
    EXPECT_EQ(rig.other(CRect(0, 0, 120, 30), kBlackCColor), 0) << "no entries, no entry text";
}

TEST(KxOptionMenuDraw, AMissingPresetShowsItsNameInRedOrange) {
    DrawRig rig(160, 40, CRect(10, 5, 150, 35), menuPresetStepping);
    rig.menu->fontSize = 28;
    rig.menu->closedTextColor = kWhiteCColor;
    // The prefix "not found:" is what turns the text red. That no white pixel is left shows the
    // name is not drawn in closedTextColor too.
    std::string name = "not found:Init";
    rig.menu->boundName = &name;
    rig.draw();
    const CColor red{255, 71, 22, 255};
    EXPECT_GT(rig.count(CRect(10, 5, 150, 35), red), 10);
    EXPECT_EQ(rig.count(CRect(10, 5, 150, 35), kWhiteCColor), 0);
    EXPECT_TRUE(kxtest::matchesGolden(rig.frame->getBackBuffer()->getSurface(), "widgets", "option_menu_not_found",
                                      kxtest::meanBelow(0.5)));
    // The menu looks through its pointer when it draws, so changing the string is enough and the
    // menu itself needs no call.
    name = "Init";
    rig.draw();
    EXPECT_EQ(rig.count(CRect(10, 5, 150, 35), red), 0);
    EXPECT_GT(rig.count(CRect(10, 5, 150, 35), kWhiteCColor), 10);
}

// An open list at (10, 10) of 16-pixel rows: a numbered row, a heading, a row
// with a submenu, one with an empty submenu, and a disabled row.
struct ListRig : DrawRig {
    // menuHidden keeps the closed control from drawing under the list, so the pixels counted
    // belong to the list alone.
    explicit ListRig(unsigned long long flags) : DrawRig(200, 140, CRect(10, 10, 110, 26), flags | menuHidden) {
        menu->fontSize = 16;
        // Background, bar, hover text and plain text each get a colour of their own, which lets a
        // test tell them apart by counting.
        menu->listBackColor = CColor{40, 40, 120, 255};
        menu->hoverBarColor = CColor{250, 220, 0, 255};
        menu->hoverTextColor = kBlackCColor;
        menu->fontColor = kWhiteCColor;
        auto* full = new KxOptionMenu(CRect(0, 0, 10, 10), nullptr, 0, nullptr, nullptr, menuHidden);
        full->addEntry("inner");
        // The tests refer to rows by index: 0 First, 1 the heading, 2 Folder with one entry
        // inside, 3 Empty and 4 Last.
        menu->addEntry("First");
        menu->addEntry("--Heading--", -1, true);
        menu->addEntry(full, "Folder");
        menu->addEntry(new KxOptionMenu(CRect(0, 0, 10, 10), nullptr, 0, nullptr, nullptr, menuHidden), "Empty");
        menu->addEntry("Last");
        CPoint where(10, 10);
        // Opened after the entries are in, since the height of listRect depends on how many rows
        // there are.
        menu->open(nullptr, where, nullptr, false);
    }
    // Row i starts i * 16 pixels below the top padding, so row 4 starts 64 below row 0. The list's
    // last pixel column is left out.
    CRect row(int i) const {
        const CRect& l = menu->listRect;
        return CRect(l.left + menu->paddingLeft, l.top + menu->paddingTop + i * 16, l.right - 1,
                     l.top + menu->paddingTop + (i + 1) * 16);
    }
};

TEST(KxOptionMenuDraw, AnOpenNumberedListMatchesItsGolden) {
    ListRig rig(menuNumbered);
    rig.menu->hoverIndex = 4;
    rig.draw();
    // Five rows of 16 make 80, and the padding above and below adds 4 in all.
    EXPECT_EQ(rig.menu->listRect.height(), 5 * 16 + 4);
    EXPECT_TRUE(kxtest::matchesGolden(rig.frame->getBackBuffer()->getSurface(), "widgets", "option_menu_open_numbered",
                                      kxtest::meanBelow(0.5)));
    const CColor bar{250, 220, 0, 255};
    EXPECT_GT(rig.count(rig.row(4), bar), 100) << "the hover bar";
    EXPECT_EQ(rig.count(rig.row(0), bar), 0);
}

TEST(KxOptionMenuDraw, AHeadingRowGetsNoBarAndStaysCentred) {
    ListRig rig(0);
    // The heading is hovered on purpose: a row of another kind would get the bar here.
    rig.menu->hoverIndex = 1;
    rig.draw();
    const CColor bar{250, 220, 0, 255};
    const CRect heading = rig.row(1);
    EXPECT_EQ(rig.count(heading, bar), 0);
    // Centred: as much ink left of the middle as right of it, give or take a glyph.
    const CColor back = rig.menu->listBackColor;
    const CCoord middle = (heading.left + heading.right) / 2;
    const int left = rig.other(CRect(heading.left, heading.top, middle, heading.bottom), back);
    const int right = rig.other(CRect(middle, heading.top, heading.right, heading.bottom), back);
    EXPECT_GT(left, 0);
    // The tolerance is a quarter of all the ink: 60 pixels against 50 pass, as 10 is below 110 / 4
    // = 27.
    EXPECT_NEAR(left, right, (left + right) / 4);
}

TEST(KxOptionMenuDraw, WithoutHoverBarOnlyTheHoverRowsTextColourChanges) {
    ListRig rig(menuNoHoverBar);
    rig.menu->hoverIndex = 0;
    rig.draw();
    const CColor bar{250, 220, 0, 255};
    EXPECT_EQ(rig.count(rig.row(0), bar), 0);
    // The hover text is black and there is no bar, so a white pixel in this row would mean the
    // plain text colour was used.
    EXPECT_EQ(rig.count(rig.row(0), kWhiteCColor), 0) << "drawn in the hover text colour";
    EXPECT_GT(rig.count(rig.row(4), kWhiteCColor), 0);
}

TEST(KxOptionMenuDraw, OnlyARowWithANonEmptySubmenuGetsTheMark) {
    ListRig rig(0);
    rig.draw();
    const CColor back = rig.menu->listBackColor;
    // The mark sits at the right end of a row. The entry names are short, so anything drawn in
    // these last 8 pixels is the mark and not text.
    auto markZone = [&](int i) {
        const CRect r = rig.row(i);
        return CRect(r.right - 8, r.top, r.right, r.bottom);
    };
    EXPECT_GT(rig.other(markZone(2), back), 0) << "Folder";
    EXPECT_EQ(rig.other(markZone(3), back), 0) << "an empty submenu";
    EXPECT_EQ(rig.other(markZone(0), back), 0);
}

TEST(KxOptionMenuDraw, RowsStopAtTheLastOneThatFitsAboveTheBottomPadding) {
    DrawRig rig(200, 200, CRect(10, 10, 110, 26), menuHidden);
    rig.menu->listBackColor = CColor{40, 40, 120, 255};
    rig.menu->fontColor = kWhiteCColor;
    // With rows 10 pixels high, forty need 404 with padding, more than the frame's 200. The list
    // is cut to the frame, and (200 - 4) / 10 leaves 19 whole rows.
    for (int i = 0; i < 40; ++i) rig.menu->addEntry(("row " + std::to_string(i)).c_str());
    CPoint where(10, 10);
    rig.menu->open(nullptr, where, nullptr, false);
    ASSERT_EQ(rig.menu->listRect.bottom, 200);
    ASSERT_EQ(rig.menu->visibleRows(), 19);
    rig.draw();
    const CColor back = rig.menu->listBackColor;
    // Row 18 spans 182..191; row 19 would end at 201, past 198.
    EXPECT_GT(rig.other(CRect(10, 182, 60, 192), back), 0);
    // Below the last whole row there must be plain background, with no row drawn in part.
    EXPECT_EQ(rig.other(CRect(10, 192, 60, 200), back), 0);
}

} // namespace
