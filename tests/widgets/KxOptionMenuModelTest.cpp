// The option menu as a data structure: entries, current entry, value,
// limits and ownership of submenus and user entries.
#include "KxControlTestKit.h"
#include "KxOptionMenu.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// A submenu that counts its own deletion.
class CountedMenu : public KxOptionMenu {
public:
    // Built without a frame or listener, which is enough for a menu used only as a data structure.
    // The counter belongs to the test and must outlive the menu.
    explicit CountedMenu(int* deletions) : KxOptionMenu(CRect(0, 0, 10, 10), nullptr, 0, nullptr, nullptr, 0), gone(deletions) {}
    ~CountedMenu() override { ++*gone; }
    int* gone;
};

class CountedUserEntry : public KxOptionMenuUserEntry {
public:
    explicit CountedUserEntry(int* deletions) : gone(deletions) {}
    ~CountedUserEntry() override { ++*gone; }
    int* gone;
};


TEST(KxOptionMenuModel, TheFirstEntryOfAFreshMenuAndOfAClearedMenuBecomesCurrent) {
    KxOptionMenu menu(CRect(0, 0, 100, 20), nullptr, 1, nullptr, nullptr, 0);
    // A fresh menu has current 0 although it holds no entry, whereas a cleared one has -1. The
    // first entry must lead to 0 from both states.
    EXPECT_EQ(menu.current, 0);
    ASSERT_TRUE(menu.addEntry("one"));
    EXPECT_EQ(menu.current, 0);
    menu.removeAllEntry();
    EXPECT_EQ(menu.current, -1);
    EXPECT_EQ(menu.getNbEntries(), 0);
    EXPECT_EQ(menu.capacity, 0);
    ASSERT_TRUE(menu.addEntry("again"));
    EXPECT_EQ(menu.current, 0);
}

TEST(KxOptionMenuModel, InsertingBeforeOrAtTheCurrentEntryKeepsItAndAppendingLeavesIt) {
    KxOptionMenu menu(CRect(0, 0, 100, 20), nullptr, 1, nullptr, nullptr, 0);
    menu.addEntry("a");
    menu.addEntry("b");
    ASSERT_TRUE(menu.setCurrent(1, true));
    int at = -1;
    // Inserting at 0 shifts "b" from 1 to 2 and current follows it; the last argument receives the
    // index the new entry got.
    ASSERT_TRUE(menu.addEntry("front", 0, false, &at));
    EXPECT_EQ(at, 0);
    EXPECT_EQ(menu.current, 2);
    char text[1024];
    EXPECT_EQ(menu.getCurrent(text, true), 2);
    EXPECT_STREQ(text, "b");
    menu.addEntry("end");
    EXPECT_EQ(menu.current, 2);
    ASSERT_TRUE(menu.addEntry("after", 3));
    EXPECT_EQ(menu.current, 2) << "inserted after the current entry";
    // An insert at the current entry's own index pushes that entry down, so index 2 moves current
    // to 3, while index 3 above left it alone.
    ASSERT_TRUE(menu.addEntry("in its place", 2));
    EXPECT_EQ(menu.getCurrent(text, true), 3) << "inserted at the current entry's own index";
    EXPECT_STREQ(text, "b");
}

TEST(KxOptionMenuModel, RelativePositionsSkipSeparatorsAndTitlesAndAbsoluteOnesRefuseSeparators) {
    KxOptionMenu menu(CRect(0, 0, 100, 20), nullptr, 1, nullptr, nullptr, 0);
    for (const char* t : {"plain", "-", "-Tgroup", "second"}) menu.addEntry(t);
    char text[1024];
    // False asks for the position among the countable entries. Those are "plain" and "second", so
    // relative position 1 is index 3.
    ASSERT_TRUE(menu.setCurrent(1, false));
    EXPECT_EQ(menu.current, 3);
    EXPECT_EQ(menu.getCurrent(text, false), 1);
    EXPECT_STREQ(text, "second");
    EXPECT_EQ(menu.getCurrent(text, true), 3);
    EXPECT_FALSE(menu.setCurrent(1, true)) << "a separator";
    EXPECT_TRUE(menu.setCurrent(2, true)) << "a title";
    EXPECT_EQ(menu.current, 2);
    // The two countable entries have relative positions 0 and 1. Position 3 falls back to the last
    // entry, but 4, the number of entries, is refused.
    EXPECT_TRUE(menu.setCurrent(3, false)) << "past the countable entries: the last entry";
    EXPECT_EQ(menu.current, 3);
    EXPECT_FALSE(menu.setCurrent(4, false));
    EXPECT_FALSE(menu.setCurrent(-1, true));
    EXPECT_TRUE(menu.setCurrent("plain"));
    EXPECT_EQ(menu.getValue(), 0.0f);
    EXPECT_FALSE(menu.setCurrent("nothing"));
}

TEST(KxOptionMenuModel, AMenuWithoutEntriesAnswersEmpty) {
    KxOptionMenu menu(CRect(0, 0, 100, 20), nullptr, 1, nullptr, nullptr, 0);
    char text[1024] = "x";
    // Asking has a side effect: on an empty menu it writes "Empty" over the caller's buffer and
    // turns current from 0 into -1.
    EXPECT_EQ(menu.getCurrent(text, true), -1);
    EXPECT_STREQ(text, "Empty");
    EXPECT_EQ(menu.current, -1);
}

TEST(KxOptionMenuModel, SetValueTruncatesTowardZeroAndKeepsCurrentInsideTheEntries) {
    struct Case {
        float value;
        int currentBefore;
        int currentAfter;
    };
    // 2.7 gives 2, and 9 is held to the last index 3. -1.5 truncates to -1 and leaves current at
    // 1, while -0.5 truncates to 0. NaN counts as 0. 1e30 does not fit an int, so the limit has to
    // apply before the conversion.
    const Case cases[] = {{2.7f, 0, 2}, {-1.5f, 1, 1}, {-0.5f, 1, 0}, {NAN, 2, 0}, {9.0f, 0, 3}, {1e30f, 0, 3}};
    for (const Case& c : cases) {
        KxOptionMenu menu(CRect(0, 0, 100, 20), nullptr, 1, nullptr, nullptr, 0);
        for (const char* t : {"a", "b", "c", "d"}) menu.addEntry(t);
        menu.current = c.currentBefore;
        menu.setValue(c.value);
        EXPECT_EQ(menu.current, c.currentAfter) << c.value;
        if (!std::isnan(c.value)) {
            EXPECT_EQ(menu.getValue(), c.value) << "the value itself is stored";
        }
    }
}

TEST(KxOptionMenuModel, TextEntriesStopAt1024WhileSubmenusAreStillAccepted) {
    KxOptionMenu menu(CRect(0, 0, 100, 20), nullptr, 1, nullptr, nullptr, 0);
    for (int i = 0; i < 1024; ++i) ASSERT_TRUE(menu.addEntry(std::to_string(i).c_str()));
    EXPECT_EQ(menu.capacity, 1024) << "grown 32 slots at a time";
    EXPECT_FALSE(menu.addEntry("1025th"));
    EXPECT_FALSE(menu.addEntryData("1025th", -1, 7));
    EXPECT_EQ(menu.getNbEntries(), 1024);
    auto* sub = new KxOptionMenu(CRect(0, 0, 10, 10), nullptr, 0, nullptr, nullptr, 0);
    EXPECT_TRUE(menu.addEntry(sub, "folder"));
    EXPECT_EQ(menu.getNbEntries(), 1025);
    EXPECT_EQ(menu.getSubMenu(1024), sub);
    EXPECT_FALSE(menu.addEntry(static_cast<KxOptionMenu*>(nullptr), "none"));
}

TEST(KxOptionMenuModel, GetEntryRefusesATextThatDoesNotFitTheCallersBuffer) {
    KxOptionMenu menu(CRect(0, 0, 100, 20), nullptr, 1, nullptr, nullptr, 0);
    // With the terminating zero, 1024 characters need 1025 bytes and 1023 need exactly 1024, the
    // size of the buffer below.
    menu.addEntry(std::string(1024, 'x').c_str());
    menu.addEntry(std::string(1023, 'y').c_str());
    char text[1024];
    EXPECT_FALSE(menu.getEntry(0, text));
    EXPECT_TRUE(menu.getEntry(1, text));
    EXPECT_EQ(std::string(text), std::string(1023, 'y'));
    // With a null buffer there is nothing to copy, so the answer only says whether the entry
    // exists.
    EXPECT_TRUE(menu.getEntry(0, static_cast<char*>(nullptr)));
    EXPECT_FALSE(menu.getEntry(2, text));
    std::string whole;
    EXPECT_TRUE(menu.getEntry(0, whole));
    EXPECT_EQ(whole.size(), 1024u);
}

TEST(KxOptionMenuModel, EverySubmenuAndUserEntryIsDeletedExactlyOnce) {
    int submenus = 0, users = 0;
    {
        KxOptionMenu menu(CRect(0, 0, 100, 20), nullptr, 1, nullptr, nullptr, 0);
        menu.addEntry(new CountedMenu(&submenus), "first");
        menu.addEntry(new CountedMenu(&submenus), "second");
        menu.addEntry(new CountedMenu(&submenus), "last");
        char text[] = "data";
        menu.addUserEntryData(text, -1, new CountedUserEntry(&users));
        // Inserting at 0 leaves the order user, first, second, last, user. The two removals from
        // the end delete one user entry and then "last"; removeAllEntry takes the other three.
        menu.addUserEntryData(text, 0, new CountedUserEntry(&users));
        ASSERT_TRUE(menu.removeEntry(menu.getNbEntries() - 1));
        EXPECT_EQ(users, 1);
        ASSERT_TRUE(menu.removeEntry(menu.getNbEntries() - 1));
        EXPECT_EQ(submenus, 1);
        menu.removeAllEntry();
        EXPECT_EQ(submenus, 3);
        EXPECT_EQ(users, 2);
        // This one is not removed by hand: the menu's destructor at the end of the block has to
        // delete it as the fourth submenu.
        menu.addEntry(new CountedMenu(&submenus), "kept");
    }
    EXPECT_EQ(submenus, 4);
}

TEST(KxOptionMenuModel, RemovingMovesCurrentWithItsEntry) {
    KxOptionMenu menu(CRect(0, 0, 100, 20), nullptr, 1, nullptr, nullptr, 0);
    for (const char* t : {"a", "b", "c"}) menu.addEntry(t);
    menu.current = 2;
    // "c" moves from 2 to 1 and current goes with it. Removing "c" next moves current to 0, since
    // no entry is left at 1.
    menu.removeEntry(0);
    EXPECT_EQ(menu.current, 1);
    menu.removeEntry(1);
    EXPECT_EQ(menu.current, 0);
    menu.current = 0;
    menu.removeEntry(0);
    EXPECT_EQ(menu.current, -1) << "the menu became empty";
    EXPECT_FALSE(menu.removeEntry(0));
}

TEST(KxOptionMenuModel, SearchEntryStartsAfterTheHeadEntries) {
    KxOptionMenu menu(CRect(0, 0, 100, 20), nullptr, 1, nullptr, nullptr, menuFolder | menuSaveEntry | menuHeadingEntry);
    // The save and heading flags reserve indices 0 and 1. getIndex looks from 0 and searchEntry
    // from 2, so the same text is found at 0 by one and at 2 by the other.
    EXPECT_EQ(menu.getFirstValidIndex(), 2);
    menu.addEntry("Save Preset");
    menu.addEntry("--Presets--", -1, true);
    EXPECT_EQ(menu.searchEntry("Save Preset"), -1) << "only head entries";
    menu.addEntry("Save Preset");
    menu.addEntry("Init");
    EXPECT_EQ(menu.getIndex("Save Preset"), 0);
    EXPECT_EQ(menu.searchEntry("Save Preset"), 2);
    EXPECT_EQ(menu.searchEntry("Init"), 3);
    EXPECT_EQ(menu.searchEntry(nullptr), -1);
}

TEST(KxOptionMenuModel, HeadEntriesCountOnePerFolderFlag) {
    struct Case {
        unsigned long long flags;
        int head;
    };
    // 0x990 has four bits set and yields four head entries. 0x1C8 shares two of those bits, 0x180,
    // and yields 2; adding 0x20 in 0x1E8 changes nothing.
    for (const Case& c : {Case{0, 0}, Case{0x1C8, 2}, Case{0x1E8, 2}, Case{0x990, 4}, Case{0x10, 1}}) {
        KxOptionMenu menu(CRect(0, 0, 10, 10), nullptr, 0, nullptr, nullptr, c.flags);
        EXPECT_EQ(menu.getFirstValidIndex(), c.head) << std::hex << c.flags;
    }
}

TEST(KxOptionMenuModel, LookUpsAnswerByTextNameAndIndex) {
    KxOptionMenu menu(CRect(0, 0, 100, 20), nullptr, 1, nullptr, nullptr, 0);
    std::vector<std::string> names{"Kick.wav", "Snare.aif", "Hat"};
    menu.fillByVector(names);
    EXPECT_EQ(menu.getIndex("Hat"), 2);
    EXPECT_EQ(menu.getIndex(nullptr), -1);
    // The ending of the stored text is left out of the comparison, so "Snare" finds "Snare.aif".
    EXPECT_EQ(menu.getIndexNoExtension("Snare"), 1);
    EXPECT_EQ(menu.getIndexNoExtension("Tom"), -1);
    EXPECT_TRUE(menu.checkEntryAlone(1));
    EXPECT_TRUE(menu.isCheckEntry(1));
    EXPECT_FALSE(menu.isCheckEntry(0));
    EXPECT_TRUE(menu.enableEntry(0, false));
    EXPECT_FALSE(menu.getEntry(0)->enabled);
    EXPECT_FALSE(menu.checkEntry(3, true));
    char renamed[] = "Clap";
    EXPECT_TRUE(menu.setEntry(2, renamed));
    EXPECT_EQ(menu.getEntry(2)->text, "Clap");
    EXPECT_TRUE(menu.addEntryData("Rim", 1, 42));
    EXPECT_EQ(menu.getUserData(1), 42);
    // 0 is the answer both for an entry without data and for an index out of range, so it cannot
    // tell the two apart.
    EXPECT_EQ(menu.getUserData(0), 0);
    EXPECT_EQ(menu.getUserData(99), 0);
}

TEST(KxOptionMenuModel, AbsoluteIndicesAndSubmenuPathsCountThroughSubmenus) {
    KxOptionMenu menu(CRect(0, 0, 100, 20), nullptr, 1, nullptr, nullptr, 0);
    auto* inner = new KxOptionMenu(CRect(0, 0, 10, 10), nullptr, 0, nullptr, nullptr, 0);
    auto* outer = new KxOptionMenu(CRect(0, 0, 10, 10), nullptr, 0, nullptr, nullptr, 0);
    for (const char* t : {"x", "y", "z"}) inner->addEntry(t);
    outer->addEntry("o");
    outer->addEntry(inner, "inner");
    menu.addEntry("a");
    menu.addEntry(outer, "outer");
    menu.addEntry("b");
    EXPECT_EQ(menu.getAbsoluteIndex(outer), 1);
    // "a" counts 1, the two entries of outer count 2 and "b" counts 1. The search does not go down
    // into inner, so its three entries are left out.
    EXPECT_EQ(menu.getAbsoluteIndex(inner), 4) << "not found: every entry counted";
    std::vector<int> path;
    ASSERT_TRUE(menu.getSubmenuStack(inner, path));
    // One index for each level: entry 1 of menu is outer, and entry 1 of outer is inner.
    EXPECT_EQ(path, (std::vector<int>{1, 1}));
    EXPECT_TRUE(menu.hasSubmenu());
    char name[64];
    int size = 0;
    CColor list, text;
    menu.getFont(name, &size, &list, &text);
    EXPECT_STREQ(name, "ArialMT");
    EXPECT_EQ(list, kDarkOrange);
    EXPECT_EQ(text, kWhiteCColor);
}

} // namespace

namespace {

// A submenu that records its deletion in a log shared with the test.
class LoggedMenu : public KxOptionMenu {
public:
    LoggedMenu(KxFrame* f, std::vector<std::string>* log, const char* name)
        : KxOptionMenu(CRect(0, 0, 10, 10), nullptr, 0, f, nullptr, menuHidden), log(log), name(name) {}
    // A derived destructor's body runs before the base destructor, so a menu logs its own name
    // before the base part deletes its submenus.
    ~LoggedMenu() override { log->push_back(name); }
    std::vector<std::string>* log;
    const char* name;
};

TEST(KxOptionMenuModel, AFrameDeletesASubmenuBuiltBeforeItsMenuOnlyThroughThatMenu) {
    std::vector<std::string> log;
    {
        auto frame = kxtest::frameOf(100, 100);
        // Created before its parent and given the frame, but owned through the entry added below.
        // If the frame deleted it too, it would be deleted twice.
        auto* early = new LoggedMenu(frame.get(), &log, "early submenu");
        auto* menu = new LoggedMenu(frame.get(), &log, "menu");
        menu->addEntry(early, "folder");
        frame->addView(menu);
        CPoint at(0, 0);
        // Opening the list means the frame is destroyed while the list is still open.
        menu->open(nullptr, at, nullptr, false);
    }
    EXPECT_EQ(log, (std::vector<std::string>{"menu", "early submenu"}));
}

} // namespace
