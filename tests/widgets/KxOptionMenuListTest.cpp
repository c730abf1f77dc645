// The open list of an option menu driven through a frame: geometry,
// scrolling, cascades, presses and releases, step buttons, wheel, drop and
// the open/close notifications.
#include "CDragContainer.h"
#include "CFRunLoop.h"
#include "KxControlTestKit.h"
#include "KxNoticeRecorder.h"
#include "KxOptionMenu.h"
#include "KxRegistry.h"
#include "KxScrollbarY.h"
#include "KxTestHome.h"

#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

#include <string>

namespace {

// A menu with tag 7 in a frame of its own. The frame takes the menu over and deletes it, so menu
// stays a plain pointer that must not be deleted here.
struct MenuInFrame {
    explicit MenuInFrame(int frameW = 400, int frameH = 300, CRect at = CRect(10, 10, 110, 30),
                         unsigned long long flags = 0)
        : frame(kxtest::frameOf(frameW, frameH)) {
        // The throttle belongs to the class, not to one menu, so without this reset a notch
        // accepted in one test could suppress the first notch of the next.
        KxOptionMenu::resetWheelThrottle();
        menu = new KxOptionMenu(at, &listener, 7, frame.get(), "Menu", flags);
        frame->addView(menu);
    }
    void fill(int n, const char* stem = "e") {
        for (int i = 0; i < n; ++i) menu->addEntry((stem + std::to_string(i)).c_str());
    }
    CMouseEventResult click(CPoint p, long buttons = kLButton) {
        const CMouseEventResult r = frame->injectMouseDown(p, buttons);
        frame->injectMouseUp(p, 0);
        return r;
    }
    // The middle of row i of the open list of m.
    static CPoint rowPoint(KxOptionMenu* m, int i) {
        // Ignores scrolling, so it is right only while row 0 is the first visible one. With a list
        // at 10,10, a top padding of 2 and rows of 10, row 1 gives x = 30 and y = 10 + 2 + 10 + 5
        // = 27.
        return CPoint(m->listRect.left + 20, m->listRect.top + m->paddingTop + i * m->rowHeight() + m->rowHeight() / 2);
    }
    // Hover is acted on in the idle pass, so the pointer has to be moved first and the idle run
    // after it.
    void hover(CPoint p) {
        frame->setCurrentMouseLocation(p, 0);
        frame->idle();
    }

    // Members are destroyed in reverse order, so the frame goes before the listener and the clock,
    // and the menu it deletes does not outlive the listener it points to.
    kxmac::ManualClock clock;
    kxtest::RecordingListener listener;
    std::unique_ptr<KxFrame> frame;
    KxOptionMenu* menu;
};

// A step button stand-in: a control with a tag whose value the test sets.
struct StepButton : CControl {
    // No listener is attached, so the tests pass the button to valueChanged themselves: value 1
    // stands for the press, 0 for the release.
    explicit StepButton(long t) : CControl(CRect(0, 0, 10, 10), nullptr, t) {}
};

// Logs lines such as "open 7", so that order and count show in one comparison.
class Callbacks : public KxOptionMenuExtraCallBack {
public:
    void onMenuOpen(KxOptionMenu* m) override { log.push_back("open " + std::to_string(m->getTag())); }
    void onMenuClose(KxOptionMenu* m) override { log.push_back("close " + std::to_string(m->getTag())); }
    std::vector<std::string> log;
};

TEST(KxOptionMenuList, ThreeRowsAtFontTenOnAHundredPixelControlAre34HighAnd113Wide) {
    for (const bool numbered : {false, true}) {
        MenuInFrame f(400, 300, CRect(10, 10, 110, 30), numbered ? menuNumbered : 0ull);
        f.fill(3);
        ASSERT_EQ(f.menu->fontSize, 10);
        f.frame->injectMouseDown(CPoint(20, 15), kLButton);
        ASSERT_TRUE(f.menu->isOpen);
        EXPECT_EQ(f.menu->rowHeight(), 10);
        // Three rows of 10 plus 2 pixels of padding above and below: 30 + 4 = 34.
        EXPECT_EQ(f.menu->listRect.height(), 34);
        // The list is 13 pixels wider than the 100 pixel control, and the row numbers take another
        // 16: 100 + 13 + 16 = 129.
        EXPECT_EQ(f.menu->listRect.width(), numbered ? 129 : 113);
        EXPECT_EQ(f.menu->listRect.left, 10);
        EXPECT_EQ(f.menu->listRect.top, 10);
        EXPECT_EQ(f.frame->modalControl, f.menu->listControl);
        EXPECT_TRUE(f.frame->isChild(f.menu->listControl));
    }
}

TEST(KxOptionMenuList, AListNearTheRightEdgeEndsTwoPixelsInsideAndPlaceLeftTwoPixelsLeftOfThePointer) {
    MenuInFrame f(400, 300, CRect(350, 10, 390, 30));
    f.fill(3);
    CPoint at(350, 10);
    f.menu->open(nullptr, at, nullptr, false);
    EXPECT_EQ(f.menu->listRect.right, 398);
    f.menu->close();
    CPoint pointer(380, 40);
    // With the last argument false, the list above was only shifted until it ended at 400 - 2 =
    // 398. With true, a list that lacks room goes to the other side of the pointer and ends at 380
    // - 2 = 378.
    f.menu->open(nullptr, pointer, nullptr, true);
    EXPECT_EQ(f.menu->listRect.right, 378);
    EXPECT_EQ(f.menu->listRect.top, 40);
    f.menu->close();
    CPoint roomy(100, 40);
    f.menu->open(nullptr, roomy, nullptr, true);
    EXPECT_EQ(f.menu->listRect.left, 100) << "a list that was not pushed stays at the pointer";
}

TEST(KxOptionMenuList, AListTallerThanTheFrameScrollsAndTheWheelMovesItByPointFourPerHiddenRow) {
    MenuInFrame f(400, 200, CRect(10, 10, 110, 30));
    f.fill(40);
    f.frame->injectMouseDown(CPoint(20, 15), kLButton);
    ASSERT_TRUE(f.menu->isOpen);
    EXPECT_EQ(f.menu->listRect.top, 0);
    EXPECT_EQ(f.menu->listRect.bottom, 200);
    EXPECT_EQ(f.menu->listRect.width(), 113 + 11);
    EXPECT_TRUE(f.menu->scrollBar->visible);
    // The share of the content that does not fit: 40 rows need 40 * 10 + 4 = 404 pixels and 200 -
    // 4 = 196 are there, so the value is about 0.515.
    EXPECT_FLOAT_EQ(f.menu->scrollVisibleFraction, 1.0f - 196.0f / 404.0f);
    EXPECT_EQ(f.menu->scrollRect, CRect(f.menu->listRect.right - 14, 2, f.menu->listRect.right - 3, 198));
    // Only whole rows count: 196 / 10 gives 19, which leaves 40 - 19 = 21 hidden rows, the divisor
    // of the wheel step.
    ASSERT_EQ(f.menu->visibleRows(), 19);
    const CPoint inside(40, 100);
    EXPECT_TRUE(f.frame->injectWheel(inside, -1.0f));
    EXPECT_FLOAT_EQ(f.menu->scrollPosition, 0.4f / 21.0f);
    // Five notches up ask for 5 * 0.4 / 21, more than the 0.4 / 21 scrolled so far, so the
    // position would turn negative without the clamp.
    EXPECT_TRUE(f.frame->injectWheel(inside, 5.0f));
    EXPECT_EQ(f.menu->scrollPosition, 0.0f) << "held to 0";
    EXPECT_TRUE(f.frame->injectWheel(inside, -100.0f));
    EXPECT_EQ(f.menu->scrollPosition, 1.0f) << "held to 1";
    // Position 1 maps to the last possible first row, 40 - 19 = 21, so rows 21 to 39 are on view.
    EXPECT_EQ(f.menu->firstVisibleRow(), 21);
    EXPECT_EQ(f.menu->rowAt(f.menu->listRect.top + 2), 21);
}

TEST(KxOptionMenuList, HeadingsAndDisabledRowsKeepTheListOpenAndReportNothing) {
    MenuInFrame f;
    f.menu->addEntry("--Heading--", -1, true);
    f.menu->addEntry("off");
    f.menu->enableEntry(1, false);
    f.menu->addEntry("on");
    f.click(CPoint(20, 15));
    ASSERT_TRUE(f.menu->isOpen);
    f.click(MenuInFrame::rowPoint(f.menu, 0));
    EXPECT_TRUE(f.menu->isOpen);
    f.click(MenuInFrame::rowPoint(f.menu, 1));
    EXPECT_TRUE(f.menu->isOpen);
    EXPECT_TRUE(f.listener.values.empty());
    f.click(MenuInFrame::rowPoint(f.menu, 2));
    EXPECT_FALSE(f.menu->isOpen);
    // Rows that cannot be chosen still take up a position, so the third row reports 2, not 0.
    EXPECT_EQ(f.listener.values, std::vector<float>{2.0f});
    EXPECT_EQ(f.menu->current, 2);
    EXPECT_EQ(f.frame->modalControl, nullptr);
    EXPECT_FALSE(f.frame->isChild(f.menu->listControl));
}

TEST(KxOptionMenuList, TheReleaseOfTheOpeningPressIsSwallowedWhenTheListCoversTheControl) {
    MenuInFrame f;
    f.fill(3);
    // The list opens over the control with row 0 starting at y = 12, so the release at y = 15
    // falls on that row. Without swallowRelease a plain click would open the list and choose row 0
    // at once.
    f.frame->injectMouseDown(CPoint(20, 15), kLButton);
    EXPECT_TRUE(f.menu->swallowRelease);
    f.frame->injectMouseUp(CPoint(20, 15), 0);
    EXPECT_TRUE(f.menu->isOpen) << "the release over row 0 chose nothing";
    EXPECT_TRUE(f.listener.values.empty());
    // A release on a row (pressed and dragged) chooses it.
    f.frame->injectMouseUp(MenuInFrame::rowPoint(f.menu, 1), 0);
    EXPECT_FALSE(f.menu->isOpen);
    EXPECT_EQ(f.listener.values, std::vector<float>{1.0f});
}

TEST(KxOptionMenuList, ASubmenuOpensAtThePointersRowClosesWhenLeftAndAPressInItClosesTheCascade) {
    MenuInFrame f;
    // The parent menu is the submenu's listener, so a choice in the submenu reaches the test's
    // listener through f.menu. The submenu is not added to the frame; the entry made from it hands
    // it to f.menu.
    auto* sub = new KxOptionMenu(CRect(0, 0, 50, 10), f.menu, 7, f.frame.get(), nullptr, menuHidden);
    for (const char* t : {"s0", "s1", "s2"}) sub->addEntry(t);
    f.menu->addEntry("plain");
    f.menu->addEntry(sub, "folder");
    f.menu->addEntry("other");
    f.click(CPoint(20, 15));
    ASSERT_TRUE(f.menu->isOpen);
    const CPoint overFolder = MenuInFrame::rowPoint(f.menu, 1);
    f.hover(overFolder);
    ASSERT_EQ(f.menu->openSubmenu, sub);
    EXPECT_TRUE(sub->isOpen);
    EXPECT_EQ(sub->rootMenu, f.menu);
    EXPECT_EQ(f.menu->hoverIndex, 1);
    // Row 1 spans 22..31: the submenu's list starts at its bottom less the top padding.
    EXPECT_EQ(sub->listRect.left, f.menu->listRect.right + 2);
    EXPECT_EQ(sub->listRect.top, 31 - 2);
    // The submenu's own view moves to the pointer, y = 27, while its list is aligned with the row.
    EXPECT_EQ(sub->getViewSize().top, overFolder.y);
    EXPECT_EQ(f.frame->modalControl, sub->listControl);

    f.hover(MenuInFrame::rowPoint(f.menu, 2));
    EXPECT_EQ(f.menu->openSubmenu, nullptr);
    EXPECT_FALSE(sub->isOpen);
    EXPECT_EQ(f.frame->modalControl, f.menu->listControl);

    f.hover(overFolder);
    ASSERT_TRUE(sub->isOpen);
    // The press alone chooses here: the value climbs to the parent, both lists close and the
    // test's listener hears one report. The release that follows must not count as a second
    // choice.
    f.frame->injectMouseDown(MenuInFrame::rowPoint(sub, 2), kLButton);
    EXPECT_FALSE(sub->isOpen);
    EXPECT_FALSE(f.menu->isOpen);
    EXPECT_EQ(f.frame->modalControl, nullptr);
    EXPECT_EQ(sub->getValue(), 2.0f);
    ASSERT_EQ(f.listener.values.size(), 1u);
    f.frame->injectMouseUp(MenuInFrame::rowPoint(sub, 2), 0);
    EXPECT_EQ(f.listener.values.size(), 1u);
}

// Hovering over a folder row opens its submenu only if that has rows to show.
TEST(KxOptionMenuList, AnEmptySubmenuIsNotOpened) {
    MenuInFrame f;
    auto* sub = new KxOptionMenu(CRect(0, 0, 50, 10), f.menu, 7, f.frame.get(), nullptr, menuHidden);
    f.menu->addEntry(sub, "empty");
    f.click(CPoint(20, 15));
    f.hover(MenuInFrame::rowPoint(f.menu, 0));
    EXPECT_EQ(f.menu->openSubmenu, nullptr);
    EXPECT_FALSE(sub->isOpen);
}

TEST(KxOptionMenuList, StepButtonsWrapToTheHeadEntriesAndReportOnceOnRelease) {
    struct Case {
        unsigned long long flags;
        long tag;
        float from;
        float to;
    };
    // The menu has five entries. Next from 4 wraps to 0 and previous from 0 wraps to 4. The save
    // and load flags reserve two head entries, so in the last case next wraps from 4 to 2 instead
    // of landing on a head entry.
    const Case cases[] = {{0, KxOptionMenu::kTagNext, 4, 0},
                          {0, KxOptionMenu::kTagPrevious, 0, 4},
                          {0, KxOptionMenu::kTagNext, 1, 2},
                          {menuSaveEntry | menuLoadEntry, KxOptionMenu::kTagNext, 4, 2}};
    for (const Case& c : cases) {
        MenuInFrame f(400, 300, CRect(10, 10, 110, 30), c.flags);
        f.fill(5);
        f.menu->setValue(c.from);
        StepButton button(c.tag);
        button.setValue(1.0f);
        f.menu->valueChanged(&button);
        EXPECT_TRUE(f.listener.values.empty()) << "nothing on the press";
        button.setValue(0.0f);
        f.menu->valueChanged(&button);
        EXPECT_EQ(f.listener.values, std::vector<float>{c.to}) << c.tag << " from " << c.from;
        EXPECT_EQ(f.menu->current, static_cast<int>(c.to));
    }
}

TEST(KxOptionMenuList, StepButtonsFollowTheBoundValueFirst) {
    MenuInFrame f;
    f.fill(5);
    float bound = 3.0f;
    // The menu's own position is still 0, which would step to 1. The bound value 3 is taken first,
    // hence the report of 4.
    f.menu->boundValue = &bound;
    StepButton next(KxOptionMenu::kTagNext);
    f.menu->valueChanged(&next);
    EXPECT_EQ(f.listener.values, std::vector<float>{4.0f});
}

TEST(KxOptionMenuList, TheRandomButtonPicksOnPressAndReports10054OnRelease) {
    MenuInFrame f(400, 300, CRect(10, 10, 110, 30), menuFolder | menuSubfolders);
    auto* a = new KxOptionMenu(CRect(0, 0, 10, 10), f.menu, 7, f.frame.get(), nullptr, menuHidden | menuFolder);
    for (const char* t : {"a0", "a1", "a2"}) a->addEntry(t);
    std::strcpy(a->folderPath, "/A/");
    f.menu->addEntry(a, "A");
    // One draw for each level: 0 picks the folder entry "A", 2 picks "a2" inside it.
    std::vector<int> draws{0, 2};
    f.menu->seedRandom = [](unsigned) {};
    // Calling front() on an empty vector is undefined, so the pick may draw no more than the two
    // numbers prepared.
    f.menu->random = [&draws] {
        const int d = draws.front();
        draws.erase(draws.begin());
        return d;
    };
    StepButton random(KxOptionMenu::kTagRandom);
    random.setValue(1.0f);
    f.menu->valueChanged(&random);
    EXPECT_TRUE(f.listener.values.empty());
    // The path is the submenu's folderPath, closing slash included, followed by the entry's text.
    // It is already set at the press, before anything is reported.
    EXPECT_EQ(f.menu->chosenPath, "/A/a2");
    EXPECT_EQ(f.menu->chosenName, "a2");
    random.setValue(0.0f);
    f.menu->valueChanged(&random);
    EXPECT_EQ(f.listener.values, std::vector<float>{10054.0f});
    StepButton other(KxOptionMenu::kTagStepA);
    f.menu->valueChanged(&other);
    EXPECT_EQ(f.listener.values.back(), 10053.0f);
}

TEST(KxOptionMenuList, AnUnknownTagShowsItsMessageAndChangesNothing) {
    kxtest::NoticeRecorder notices;
    MenuInFrame f;
    f.fill(3);
    f.menu->setValue(1.0f);
    StepButton stranger(4711);
    f.menu->valueChanged(&stranger);
    EXPECT_EQ(notices.texts(), std::vector<std::string>{"unknown value in KxOptionMenu::valueChanged : val:"});
    EXPECT_TRUE(f.listener.values.empty());
    EXPECT_EQ(f.menu->getValue(), 1.0f);
}

TEST(KxOptionMenuList, TwoWheelNotchesAHundredMillisecondsApartStepOnce) {
    MenuInFrame f;
    f.fill(3);
    EXPECT_TRUE(f.frame->injectWheel(CPoint(20, 15), 1.0f));
    f.clock.advanceMs(100);
    // A notch 100 ms after an accepted one is refused: injectWheel returns false and the listener
    // hears nothing. Another 230 ms later, 330 ms after the accepted one, a notch counts again.
    EXPECT_FALSE(f.frame->injectWheel(CPoint(20, 15), 1.0f));
    EXPECT_EQ(f.listener.values, std::vector<float>{1.0f});
    f.clock.advanceMs(230);
    EXPECT_TRUE(f.frame->injectWheel(CPoint(20, 15), 1.0f));
    f.clock.advanceMs(330);
    EXPECT_TRUE(f.frame->injectWheel(CPoint(20, 15), 1.0f));
    f.clock.advanceMs(330);
    EXPECT_TRUE(f.frame->injectWheel(CPoint(20, 15), -1.0f));
    // The accepted notches go from 0 to 1, then 2, then wrap to 0, and the one in the other
    // direction wraps back to 2.
    EXPECT_EQ(f.listener.values, (std::vector<float>{1.0f, 2.0f, 0.0f, 2.0f}));
}

TEST(KxOptionMenuList, ADropIsTakenOnlyWithTheDropFlagAndItsPathIsReadableDuringTheReport) {
    for (const bool accepts : {false, true}) {
        MenuInFrame f(400, 300, CRect(10, 10, 110, 30), menuFolder | (accepts ? menuAcceptsDrop : 0ull));
        f.fill(3);
        std::string seen;
        // The path is read inside the report because droppedPath is emptied by the time onDrop
        // returns; a listener that waits finds nothing.
        f.listener.onChange = [&](CControl*) {
            char path[1024];
            if (f.menu->getFilePath(path, "kxe")) seen = path;
        };
        CDragContainer drag({{CDragContainer::kFile, "/Users/x/Dropped.kxe"}});
        f.menu->onDragEnter(&drag, CPoint(20, 15));
        EXPECT_EQ(drag.isAccepted(), accepts);
        EXPECT_EQ(f.menu->onDrop(&drag, CPoint(20, 15)), accepts);
        if (accepts) {
            // 5 is a fixed report value outside the positions 0 to 2 of the three entries, so
            // current must not follow it.
            EXPECT_EQ(f.listener.values, std::vector<float>{5.0f});
            EXPECT_EQ(seen, "/Users/x/Dropped.kxe");
            EXPECT_TRUE(f.menu->droppedPath.empty());
            EXPECT_EQ(f.menu->current, 0) << "the report value is no position";
        } else {
            EXPECT_TRUE(f.listener.values.empty());
        }
    }
}

TEST(KxOptionMenuList, TheExtraCallbackHearsEveryOpeningAndClosing) {
    MenuInFrame f;
    f.fill(3);
    Callbacks callbacks;
    f.menu->extraCallBack = &callbacks;
    f.click(CPoint(20, 15));
    EXPECT_EQ(callbacks.log, std::vector<std::string>{"open 7"});
    f.click(CPoint(300, 250));
    EXPECT_FALSE(f.menu->isOpen) << "a press outside closes";
    EXPECT_EQ(callbacks.log, (std::vector<std::string>{"open 7", "close 7"}));
    CPoint at(50, 50);
    f.menu->showModal(kModalAll, &at, 33);
    EXPECT_EQ(f.menu->additionalId, 33);
    EXPECT_EQ(f.menu->listRect.left, 51);
    // Losing the focus closes the list just as a press outside does, which adds the second open
    // and close pair to the log.
    f.frame->looseFocus();
    EXPECT_EQ(callbacks.log.size(), 4u);
    EXPECT_EQ(callbacks.log.back(), "close 7");
}

TEST(KxOptionMenuList, APrepareCallbackThatAnswersFalseKeepsTheListClosed) {
    MenuInFrame f;
    f.fill(3);
    int calls = 0;
    // The menu hands this pointer back as the callback's second argument, which lets a callback
    // without captures reach the test's counter.
    f.menu->prepareUserData = &calls;
    f.menu->prepareCallback = [](KxOptionMenu*, void* data) {
        ++*static_cast<int*>(data);
        return false;
    };
    f.click(CPoint(20, 15));
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(f.menu->isOpen);
    EXPECT_EQ(f.frame->modalControl, nullptr);
}

TEST(KxOptionMenuList, ARightClickOpensTheLinkedMenuWithThisMenusTag) {
    MenuInFrame f;
    f.fill(3);
    auto* linked = new kxtest::MenuRecorder(f.frame.get());
    f.menu->addMenu(linked);
    EXPECT_EQ(f.frame->injectMouseDown(CPoint(30, 20), kRButton), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_EQ(linked->shown, 1);
    EXPECT_EQ(linked->shownId, 7);
    EXPECT_EQ(linked->additionalId, 7);
    EXPECT_EQ(linked->getViewSize().left, 30);
    EXPECT_FALSE(f.menu->isOpen);
}

TEST(KxOptionMenuList, AMenuWithoutAFrameFontHasRowsOfAtLeastOnePixel) {
    KxOptionMenu menu(CRect(0, 0, 10, 10), nullptr, 0, nullptr, nullptr, 0);
    menu.fontSize = 0;
    // The floor of 1 keeps a font size of 0 from giving a row height of 0, by which nothing could
    // be divided.
    EXPECT_EQ(menu.rowHeight(), 1);
    EXPECT_EQ(menu.rowAt(5), -1);
}

} // namespace

namespace {

TEST(KxOptionMenuList, AtEveryIdleTheMenuFollowsItsBoundValue) {
    MenuInFrame f;
    f.fill(4);
    // The value is truncated, not rounded, so 2.9 gives position 2. Following it also drops the
    // marked row, and markedIndex falls back to -1.
    float bound = 2.9f;
    f.menu->boundValue = &bound;
    f.menu->markedIndex = 1;
    f.frame->idle();
    EXPECT_EQ(f.menu->current, 2);
    EXPECT_EQ(f.menu->markedIndex, -1);
    bound = std::nanf("");
    f.frame->idle();
    EXPECT_EQ(f.menu->current, 0) << "a NaN counts as 0";
    EXPECT_TRUE(f.listener.values.empty()) << "following reports nothing";
}

TEST(KxOptionMenuList, AbsoluteValuesCountTheEntriesOfSubmenusBefore) {
    MenuInFrame f(400, 300, CRect(10, 10, 110, 30), menuAbsoluteValue);
    auto* sub = new KxOptionMenu(CRect(0, 0, 10, 10), f.menu, 7, f.frame.get(), nullptr, menuHidden);
    for (const char* t : {"s0", "s1", "s2"}) sub->addEntry(t);
    f.menu->addEntry("a");
    f.menu->addEntry(sub, "folder");
    f.menu->addEntry("b");
    // Entry "a" counts 1 before the submenu, so position 2 inside it becomes 1 + 2 = 3. The folder
    // row has no number of its own: "b" is 1 + 3 = 4.
    sub->setValue(2.0f);
    f.menu->valueChanged(sub);
    EXPECT_EQ(f.listener.values, std::vector<float>{3.0f});
    f.menu->current = 2;
    f.menu->valueChanged(f.menu);
    EXPECT_EQ(f.listener.values.back(), 4.0f);
}

TEST(KxOptionMenuList, AReleaseOutsideTheListStepsWithStepOnClickOrStepBackOnClick) {
    for (const bool back : {false, true}) {
        MenuInFrame f;
        f.fill(3);
        (back ? f.menu->stepBackOnClick : f.menu->stepOnClick) = true;
        CPoint outside(300, 200);
        // The list is closed, so the release goes straight to stepping. From position 0 a step
        // forward gives 1 and a step back wraps to 2.
        EXPECT_EQ(f.menu->onMouseUp(outside, 0, 0), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
        EXPECT_EQ(f.listener.values, std::vector<float>{back ? 2.0f : 1.0f});
    }
}

TEST(KxOptionMenuList, ARecentListMenuRefillsFromItsListAtEveryOpening) {
    kxtest::TempHome home;
    MenuInFrame f(400, 300, CRect(10, 10, 110, 30), menuRecentList);
    f.menu->headerText = "recentfile";
    f.menu->maxRecent = 3;
    setRecentEntry("recentfile", "/a.kxe", 3);
    setRecentEntry("recentfile", "/b.kxe", 3);
    // Opening replaces the old entries, so "stale" disappears and the two recorded paths remain,
    // the newest first.
    f.menu->addEntry("stale");
    f.click(CPoint(20, 15));
    ASSERT_TRUE(f.menu->isOpen);
    ASSERT_EQ(f.menu->getNbEntries(), 2);
    EXPECT_EQ(f.menu->getEntry(0)->text, "/b.kxe");
    EXPECT_EQ(f.menu->getEntry(1)->text, "/a.kxe");
}

TEST(KxOptionMenuList, AnOpenOnHoverMenuOpensWhenThePointerRestsOnIt) {
    MenuInFrame f(400, 300, CRect(10, 10, 110, 30), menuOpenOnHover);
    f.fill(3);
    f.hover(CPoint(200, 200));
    EXPECT_FALSE(f.menu->isOpen);
    f.hover(CPoint(30, 20));
    ASSERT_TRUE(f.menu->isOpen);
    // Opened by hover, the list starts at the pointer's x = 30, not at the control's left edge 10
    // as after a press.
    EXPECT_EQ(f.menu->listRect.left, 30);
    EXPECT_EQ(f.menu->hoverTicks, 0);
}

TEST(KxOptionMenuList, TheClosedControlHighlightsUnderThePointerOnlyWithAHoverColour) {
    MenuInFrame f;
    f.fill(3);
    f.hover(CPoint(30, 20));
    EXPECT_FALSE(f.menu->hoverHighlight);
    f.menu->closedHoverColor = kRedCColor;
    f.hover(CPoint(30, 20));
    EXPECT_TRUE(f.menu->hoverHighlight);
    f.hover(CPoint(300, 200));
    EXPECT_FALSE(f.menu->hoverHighlight);
}

} // namespace
