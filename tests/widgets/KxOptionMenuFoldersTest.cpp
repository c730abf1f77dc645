// Folder menus over trees the tests write: entries and head entries, bank
// submenus, custom folders, audio names by system version, file paths,
// owner choices and stepping through presets.
#include "CFRunLoop.h"
#include "Gestalt.h"
#include "KxControlTestKit.h"
#include "KxLIB.h"
#include "KxOptionMenu.h"
#include "KxRegistry.h"
#include "KxTestHome.h"
#include "KxUndoTestPlugin.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Headings and head entries are included, so a position in the result is also the entry's index in
// the menu.
std::vector<std::string> textsOf(KxOptionMenu& m) {
    std::vector<std::string> out;
    for (int i = 0; i < m.getNbEntries(); ++i) out.push_back(m.getEntry(i)->text);
    return out;
}

class KxOptionMenuFolders : public kxtest::TempHomeTest {
protected:
    void SetUp() override {
        kxtest::TempHomeTest::SetUp();
        frame = kxtest::frameOf(400, 300);
    }
    // The frame and its menus go first, while HOME still points to the test's folder.
    void TearDown() override {
        frame.reset();
        kxtest::TempHomeTest::TearDown();
    }
    // Files (and their folders) below HOME, written in the order given.
    std::string tree(const std::vector<std::string>& files) {
        for (const std::string& f : files) kxtest::writeFile(homeFile("P/" + f), "x");
        // Makes sure P itself is there even when the list of files is empty.
        kxtest::makeFolders(homeFile("P"));
        return homeFile("P");
    }
    // Each call adds another menu to the same frame at the same place. The menu reports to the
    // recording listener.
    KxOptionMenu* menuOf(unsigned long long flags) {
        auto* m = new KxOptionMenu(CRect(10, 10, 110, 30), &listener, 3, frame.get(), nullptr, flags);
        frame->addView(m);
        return m;
    }

    kxmac::ManualClock clock;
    // Declared before the frame, because the menus in the frame hold its address.
    kxtest::RecordingListener listener;
    std::unique_ptr<KxFrame> frame;
};

TEST_F(KxOptionMenuFolders, ASnapshotMenuListsItsFilesBehindSaveAndHeading) {
    const std::string folder = tree({"b.srb", "A.srb", "c.txt"});
    KxOptionMenu* m = menuOf(0x1C8);
    m->ScanFolder(folder.c_str(), "srb", 4, true);
    // c.txt has the wrong extension and is left out. The others lose theirs and come sorted, not
    // in the order they were written.
    EXPECT_EQ(textsOf(*m), (std::vector<std::string>{"Save Preset", "--Presets--", "A", "b"}));
    EXPECT_TRUE(m->getEntry(1)->heading);
    EXPECT_FALSE(m->getEntry(0)->heading);
    // The save entry is not marked as a heading, yet it is passed over like one: the first file is
    // entry 2.
    EXPECT_EQ(m->getFirstValidIndex(), 2);
    EXPECT_EQ(m->layer, 4);
    // The stored path gains a closing slash, so a file name can be put right behind it.
    EXPECT_EQ(std::string(m->folderPath), folder + "/");
    EXPECT_EQ(m->extension, "srb");
}

TEST_F(KxOptionMenuFolders, AWholePresetMenuListsOneNumberedSubmenuPerBankFolder) {
    const std::string folder = tree({"Zeta/z2.kxe", "Zeta/z1.kxe", "alpha/a.kxe", "loose.kxe"});
    KxOptionMenu* m = menuOf(0x1E8 | menuMarkPreset);
    m->ScanFolder(folder.c_str(), "kxe", 0, true);
    // The file lying beside the banks is not listed. Sorting ignores case: by character code Zeta
    // would come before alpha.
    EXPECT_EQ(textsOf(*m), (std::vector<std::string>{"Save Preset", "--Presets--", "alpha", "Zeta"}));
    KxOptionMenu* zeta = m->getSubMenu(3);
    ASSERT_NE(zeta, nullptr);
    EXPECT_EQ(textsOf(*zeta), (std::vector<std::string>{"z1", "z2"}));
    EXPECT_EQ(zeta->flags, 0x3009ull | menuMarkPreset);
    EXPECT_EQ(zeta->offsetY, -m->rowHeight());
    // A bank submenu reports to the menu that holds it and not to the test's listener, so a choice
    // in a bank passes through the parent first.
    EXPECT_EQ(zeta->getListener(), m);
    EXPECT_EQ(zeta->getTag(), 3);
    EXPECT_EQ(std::string(zeta->folderPath), folder + "/Zeta/");
}

TEST_F(KxOptionMenuFolders, FileMenusAddFourCustomFolderSubmenusFromThePreferences) {
    const std::string folder = tree({"Kit/k.wav", "Mine/m.wav", "Mine/n.aif"});
    // The number in the key is the submenu's layer. 101 is 100 + 1, hence Custom Folder 2, which
    // is entry 3 of the menu. It has to be stored before the scan, which reads it.
    KxRegistry(KxLIB::getApplicationName()).setkeyvalue("presetuserpath101", (folder + "/Mine").c_str());
    KxOptionMenu* m = menuOf(menuFolder | menuSubfolders | menuFiles | menuSelectFolderEntry | menuLoadEntry);
    m->ScanFolder(folder.c_str(), "wav", -1, true);
    EXPECT_EQ(textsOf(*m), (std::vector<std::string>{"Select Folder", "Load Sample", "Custom Folder 1", "Custom Folder 2",
                                                     "Custom Folder 3", "Custom Folder 4", "Kit", "Mine"}));
    for (int n = 0; n < 4; ++n) {
        // The two head entries come first, so the custom folders are entries 2 to 5.
        KxOptionMenu* custom = m->getSubMenu(2 + n);
        ASSERT_NE(custom, nullptr);
        EXPECT_EQ(custom->layer, 100 + n);
        EXPECT_EQ(custom->flags, 0x2001119ull);
    }
    // No preference was stored for layer 100, so this submenu holds its head entries alone.
    EXPECT_EQ(textsOf(*m->getSubMenu(2)), (std::vector<std::string>{"Select Folder", "--Files--"}));
    // Custom folders show file names with their extensions, and a menu scanned for wav takes the
    // aif file too.
    EXPECT_EQ(textsOf(*m->getSubMenu(3)), (std::vector<std::string>{"Select Folder", "--Files--", "m.wav", "n.aif"}));
    EXPECT_EQ(m->getSubMenu(7)->flags, 0x3009ull | menuHideExtensions);
}

TEST_F(KxOptionMenuFolders, CompressedAudioIsListedOnlyFromSystem10_7) {
    const std::string folder = tree({"x.mp3", "y.AIFF", "z.txt", "w.M4A"});
    // Gestalt writes the system version in hexadecimal digits: 0x1068 is 10.6.8 and 0x1070 is
    // 10.7.0, the first version that lists the compressed files.
    for (const SInt32 version : {0x1068, 0x1070, 0x1099}) {
        kxmac::SystemVersionScope system(version);
        KxOptionMenu* m = menuOf(menuFolder);
        m->ScanFolder(folder.c_str(), "wav", -1, true);
        if (version > 0x106F) {
            EXPECT_EQ(textsOf(*m), (std::vector<std::string>{"w.M4A", "x.mp3", "y.AIFF"})) << std::hex << version;
        } else {
            // y.AIFF is listed although the scan asks for wav and the extension is in capitals,
            // while z.txt appears under no version.
            EXPECT_EQ(textsOf(*m), std::vector<std::string>{"y.AIFF"}) << std::hex << version;
        }
        delete m;
    }
}

TEST_F(KxOptionMenuFolders, TheChosenFilesPathGainsTheExtensionOnlyWhenItLacksIt) {
    KxOptionMenu* m = menuOf(menuFolder);
    // Set by hand, since no folder is scanned here: the path is simply this text followed by the
    // chosen entry's.
    std::strcpy(m->folderPath, "/P/");
    m->addEntry("Init");
    m->addEntry("Init.kxe");
    m->addEntry("Loop");
    char path[1024];
    m->setValue(0);
    ASSERT_TRUE(m->getFilePath(path, "kxe"));
    EXPECT_STREQ(path, "/P/Init.kxe");
    // Entry 1 ends in .kxe already, so both entries lead to the same path.
    m->setValue(1);
    ASSERT_TRUE(m->getFilePath(path, "kxe"));
    EXPECT_STREQ(path, "/P/Init.kxe");
    // The entry is still Init.kxe. An exact match on wav would have made it Init.kxe.wav.
    ASSERT_TRUE(m->getFilePath(path, "wav"));
    EXPECT_STREQ(path, "/P/Init.kxe") << "any extension does for audio";
    m->setValue(2);
    ASSERT_TRUE(m->getFilePath(path, "wav"));
    EXPECT_STREQ(path, "/P/Loop.wav");
    ASSERT_TRUE(m->getFilePath(path, ""));
    EXPECT_STREQ(path, "/P/Loop");
    // The name alone is the entry's text, with neither folder nor extension.
    ASSERT_TRUE(m->getFileName(path));
    EXPECT_STREQ(path, "Loop");
    EXPECT_FALSE(m->getFilePath(nullptr, "kxe"));
    KxOptionMenu* plain = menuOf(0);
    plain->addEntry("Init");
    EXPECT_FALSE(plain->getFilePath(path, "kxe")) << "not a folder menu";
}

TEST_F(KxOptionMenuFolders, APathThatDoesNotFitTheCallersBufferChoosesNothing) {
    KxOptionMenu* m = menuOf(menuFolder | menuPresetStepping);
    // The folder takes 1012 characters. "short.kxe" adds 9, which with the closing null makes 1022
    // and fits in 1024; the second name adds 24 and does not.
    const std::string folder = "/" + std::string(1010, 'f') + "/";
    std::strcpy(m->folderPath, folder.c_str());
    m->addEntry("short");
    m->addEntry(std::string(20, 'n').c_str());
    char path[1024];
    m->setValue(0);
    EXPECT_TRUE(m->getFilePath(path, "kxe"));
    m->setValue(1);
    EXPECT_FALSE(m->getFilePath(path, "kxe"));
    std::string bound = "short";
    m->boundName = &bound;
    m->setValue(0);
    // The step would go from entry 0 to the long name. As its path cannot be built, the value
    // stays and the listener hears nothing.
    m->changePreset(true);
    EXPECT_TRUE(listener.values.empty()) << "the next file's path does not fit: nothing chosen";
    EXPECT_EQ(m->getValue(), 0.0f);
    KxOptionMenu* scanned = menuOf(menuFolder | menuSaveEntry);
    // Longer than folderPath can take: the path is left empty instead of cut short, and only the
    // head entry asked for by the flags appears.
    const std::string tooLong(1100, 'd');
    scanned->ScanFolder(tooLong.c_str(), "kxe", -1, true);
    EXPECT_EQ(textsOf(*scanned), std::vector<std::string>{"Save Preset"});
    EXPECT_STREQ(scanned->folderPath, "");
}

TEST_F(KxOptionMenuFolders, AnUnreadableFolderKeepsTheHeadEntries) {
    const std::string folder = tree({"locked/a.kxe"});
    KxOptionMenu* m = menuOf(0x1C8);
    m->ScanFolder((folder + "/missing").c_str(), "kxe", -1, true);
    EXPECT_EQ(textsOf(*m), (std::vector<std::string>{"Save Preset", "--Presets--"}));
    ::chmod((folder + "/locked").c_str(), 0);
    // A second scan replaces the entries, so the head entries must not appear twice. The folder's
    // mode is put back before anything is checked, so that HOME can be cleared even if a check
    // fails.
    m->ScanFolder((folder + "/locked").c_str(), "kxe", -1, true);
    ::chmod((folder + "/locked").c_str(), 0755);
    // Root can read a folder whatever its mode, so the result is checked for other users only.
    if (::geteuid() != 0) {
        EXPECT_EQ(textsOf(*m), (std::vector<std::string>{"Save Preset", "--Presets--"}));
    }
}

TEST_F(KxOptionMenuFolders, NoEntryDependsOnTheOrderTheFilesWereWrittenIn) {
    const std::vector<std::string> names{"b10.kxe", "B2.kxe", "a.kxe", "_x.kxe", "C.kxe", "b1.kxe"};
    std::vector<std::vector<std::string>> seen;
    // The second pass writes the same names backwards into a folder of its own. A listing that
    // followed the order of writing would then differ between the two.
    for (int order = 0; order < 2; ++order) {
        std::vector<std::string> files;
        for (std::size_t i = 0; i < names.size(); ++i)
            files.push_back("O" + std::to_string(order) + "/" + names[order == 0 ? i : names.size() - 1 - i]);
        tree(files);
        KxOptionMenu* m = menuOf(menuFolder);
        m->ScanFolder(homeFile("P/O" + std::to_string(order)).c_str(), "kxe", -1, true);
        seen.push_back(textsOf(*m));
    }
    EXPECT_EQ(seen[0], seen[1]);
    // Rules out that the two lists agree only because both are empty or lack the same file.
    EXPECT_EQ(seen[0].size(), names.size());
}

// ---- stepping ----

class KxOptionMenuStepping : public KxOptionMenuFolders {
protected:
    // Banks A (a0, a1), B (empty), C (c0, c1, c2).
    KxOptionMenu* banks() {
        const std::string folder = tree({"A/a0.kxe", "A/a1.kxe", "C/c0.kxe", "C/c1.kxe", "C/c2.kxe"});
        // tree() makes only folders that hold a file, so the empty bank has to be made separately.
        kxtest::makeFolders(homeFile("P/B"));
        KxOptionMenu* m = menuOf(0x1E8);
        m->ScanFolder(folder.c_str(), "kxe", 0, true);
        // changePreset takes its starting point from this name, not from the menu's value.
        m->boundName = &name;
        // Plays the part of the owner: after each report the chosen name becomes the current one.
        // Without this, every step would start from the same preset again.
        listener.onChange = [this](CControl*) { name = menuChosen->chosenName; };
        menuChosen = m;
        return m;
    }
    std::string name;
    KxOptionMenu* menuChosen = nullptr;
};

TEST_F(KxOptionMenuStepping, SteppingWrapsAcrossBankFoldersBothWays) {
    KxOptionMenu* m = banks();
    ASSERT_EQ(textsOf(*m), (std::vector<std::string>{"Save Preset", "--Presets--", "A", "B", "C"}));
    // c2 is the last file of the last bank, so the next step has to wrap round to bank A.
    name = "c2";
    m->changePreset(true);
    EXPECT_EQ(name, "a0");
    EXPECT_EQ(m->chosenPath, homeFile("P/A/a0.kxe"));
    // The menu has entries 0 to 4, and a step in a bank menu reports 5, one past the last. The
    // file itself is told by chosenName and chosenPath.
    EXPECT_EQ(m->getValue(), 5.0f);
    EXPECT_EQ(m->lastSteppedSubmenu, m->getSubMenu(2));
    m->changePreset(true);
    EXPECT_EQ(name, "a1");
    m->changePreset(true);
    EXPECT_EQ(name, "c0") << "the empty bank is skipped";
    m->changePreset(false);
    EXPECT_EQ(name, "a1");
    m->changePreset(false);
    EXPECT_EQ(name, "a0");
    m->changePreset(false);
    EXPECT_EQ(name, "c2") << "back from the first file of the first bank";
    // Six steps give six reports with the same value, so a step is reported even when the value
    // does not change.
    EXPECT_EQ(listener.values, std::vector<float>(6, 5.0f));
}

TEST_F(KxOptionMenuStepping, EmptyStepsToTheFirstFileOfTheFirstBankThatHasFiles) {
    KxOptionMenu* m = banks();
    name = "Empty";
    // The direction does not matter when the current name is Empty or is found in no bank: both
    // calls end at the same file.
    m->changePreset(false);
    EXPECT_EQ(name, "a0");
    name = "unknown";
    m->changePreset(true);
    EXPECT_EQ(name, "a0");
}

TEST_F(KxOptionMenuStepping, ASnapshotMenuStepsOverItsFilesAndWrapsPastTheHeadEntries) {
    const std::string folder = tree({"s/one.srb", "s/two.srb", "s/three.srb"});
    KxOptionMenu* m = menuOf(0x1C8);
    m->ScanFolder((folder + "/s").c_str(), "srb", 3, true);
    ASSERT_EQ(textsOf(*m), (std::vector<std::string>{"Save Preset", "--Presets--", "one", "three", "two"}));
    std::string bound = "two";
    // Nothing copies the chosen name back here, so the test sets bound by hand before the second
    // step.
    m->boundName = &bound;
    m->changePreset(true);
    // The files are entries 2 to 4, and the step past "two" lands on 2, beyond the save entry and
    // the heading. Unlike a bank menu, this menu reports the entry's own index.
    EXPECT_EQ(m->getValue(), 2.0f);
    EXPECT_EQ(m->chosenPath, folder + "/s/one.srb");
    bound = "one";
    m->changePreset(false);
    EXPECT_EQ(m->getValue(), 4.0f);
    EXPECT_EQ(m->chosenName, "two");
    EXPECT_EQ(listener.values, (std::vector<float>{2.0f, 4.0f}));
}

TEST_F(KxOptionMenuStepping, TheWheelStepsPresetsOfABankMenuAtMostEvery330Milliseconds) {
    KxOptionMenu* m = banks();
    // The throttle is shared by all menus, so a turn in an earlier test could otherwise hold back
    // the first one here.
    KxOptionMenu::resetWheelThrottle();
    name = "a0";
    // A negative distance steps forward and a positive one, as below, steps back.
    EXPECT_TRUE(frame->injectWheel(CPoint(20, 15), -1.0f));
    EXPECT_EQ(name, "a1");
    clock.advanceMs(100);
    EXPECT_FALSE(frame->injectWheel(CPoint(20, 15), -1.0f));
    // 100 + 300 = 400 ms have passed since the last step that counted. Had the refused turn
    // started the wait anew, 300 would still be too short.
    clock.advanceMs(300);
    EXPECT_TRUE(frame->injectWheel(CPoint(20, 15), 1.0f));
    EXPECT_EQ(name, "a0");
    (void)m;
}

TEST_F(KxOptionMenuStepping, RandomPicksComeFromTheInjectedGenerator) {
    KxOptionMenu* m = banks();
    std::vector<int> draws{1, 2};
    unsigned seeded = 0;
    m->seedRandom = [&seeded](unsigned) { ++seeded; };
    // Hands out the prepared numbers one by one, so the list must hold at least as many as a call
    // draws.
    m->random = [&draws] {
        const int d = draws.front();
        draws.erase(draws.begin());
        return d;
    };
    // -1 leaves the bank to chance as well, so two numbers are drawn: one for the bank, one for
    // the file.
    m->changePresetRandom(-1, true);
    EXPECT_EQ(seeded, 1u);
    EXPECT_EQ(m->chosenName, "c2") << "candidates A and C; draw 1 is C, draw 2 its third file";
    EXPECT_EQ(m->chosenPath, homeFile("P/C/c2.kxe"));
    EXPECT_EQ(listener.values, std::vector<float>{2.0f}) << "reported as the first valid index";
    draws = {5};
    // The call with false picks a file but does not report it; the listener's count is still 1 at
    // the end.
    m->changePresetRandom(4, false);
    EXPECT_EQ(m->chosenPath, homeFile("P/C/c2.kxe")) << "5 % 3 in folder entry 4";
    m->changePresetRandom(3, false);
    EXPECT_TRUE(draws.empty()) << "the empty bank draws nothing";
    m->changePresetRandom(0, false);
    EXPECT_EQ(listener.values.size(), 1u) << "an entry without a submenu draws nothing";
}

TEST_F(KxOptionMenuStepping, RandomDoesNothingWhenNoBankHoldsTwoFiles) {
    // A bank with a single file is no candidate, so there is nothing to draw from although both
    // banks have a file.
    const std::string folder = tree({"A/a0.kxe", "C/c0.kxe"});
    KxOptionMenu* m = menuOf(0x1E8);
    m->ScanFolder(folder.c_str(), "kxe", 0, true);
    int draws = 0;
    m->random = [&draws] { return ++draws; };
    m->changePresetRandom(-1, true);
    EXPECT_EQ(draws, 0);
    EXPECT_TRUE(listener.values.empty());
}

TEST_F(KxOptionMenuStepping, OwnerChoicesSetTheChosenFileAndReport) {
    KxOptionMenu* m = banks();
    // The first argument is the kind of choice. Kind 0 takes a bank and a file, both counted from
    // zero and with the empty bank included: A is 0, B 1, C 2, and file 1 of C is c1.
    m->selectCallBack(0, 2, 1, "", "");
    EXPECT_EQ(m->chosenPath, homeFile("P/C/c1.kxe"));
    EXPECT_EQ(m->getValue(), 2.0f);
    m->selectCallBack(0, 7, 0, "", "");
    EXPECT_EQ(listener.values.size(), 1u) << "no such folder: nothing, not even the report";
    // Kind 3 takes the path and name as given, without looking them up in a bank.
    m->selectCallBack(3, 0, 0, "/x/y.kxe", "y");
    EXPECT_EQ(m->chosenPath, "/x/y.kxe");
    EXPECT_EQ(m->getValue(), 2.0f);
    // Kind 4 keeps the chosen file and only reports, which makes the third report after kinds 0
    // and 3.
    m->selectCallBack(4, 0, 0, "", "");
    EXPECT_EQ(m->chosenPath, "/x/y.kxe");
    EXPECT_EQ(listener.values.size(), 3u);
    // Kind 1 chooses entry 0, the save entry, and is the fourth report.
    m->selectCallBack(1, 0, 0, "", "");
    EXPECT_EQ(m->getValue(), 0.0f);
    // Written after the first scan, so D can show up only if kind 2 reads the folder again.
    kxtest::writeFile(homeFile("P/D/d.kxe"), "x");
    m->selectCallBack(2, 0, 0, "", "");
    EXPECT_EQ(textsOf(*m).back(), "D");
    EXPECT_EQ(listener.values.size(), 4u) << "a rescan reports nothing";
}

TEST_F(KxOptionMenuStepping, AChoiceInABankSubmenuBecomesTheMenusChosenFile) {
    KxOptionMenu* m = banks();
    KxOptionMenu* c = m->getSubMenu(4);
    c->setValue(1.0f);
    // Called by hand in place of the submenu's own report. The menu takes over the file from the
    // submenu and passes on its first valid index, 2, not the submenu's 1.
    m->valueChanged(c);
    EXPECT_EQ(m->chosenPath, homeFile("P/C/c1.kxe"));
    EXPECT_EQ(m->chosenName, "c1");
    EXPECT_EQ(listener.values, std::vector<float>{2.0f});
}

TEST_F(KxOptionMenuStepping, DoPathCheckSelectsTheFileInItsFolder) {
    const std::string folder = tree({"s/one.srb", "s/two.srb"});
    KxOptionMenu* m = menuOf(0x1C8);
    // The menu has not been scanned before: the call reads the file's folder itself. Behind the
    // two head entries, one is entry 2 and two is entry 3.
    m->doPathCheck((folder + "/s/two.srb").c_str(), "srb");
    EXPECT_EQ(m->getValue(), 3.0f);
    // A file that is not in the folder selects entry 0.
    m->doPathCheck((folder + "/s/none.srb").c_str(), "srb");
    EXPECT_EQ(m->getValue(), 0.0f);
}

// The plug-in object's side of a whole-preset menu: its current bank and
// program, and the rescans it is asked for.
class BankPlugin : public kxtest::UndoTestPlugin {
public:
    // Both numbers are filled in either way; the return value tells whether they are to be used.
    bool getCurrentFolderAndPath(int& b, int& p) override {
        b = bank;
        p = program;
        return known;
    }
    void rescanBankManager() override { ++rescans; }
    // Counted from zero without the menu's head entries, so bank 1 is entry 3 of the menu.
    int bank = 1, program = 1;
    bool known = true;
    int rescans = 0;
};

TEST_F(KxOptionMenuFolders, OpeningMarksThePluginsCurrentPresetAndARescanReachesThePlugin) {
    BankPlugin plugin;
    // Replaces the fixture's frame by one that knows the plug-in, so it has to come before menuOf,
    // which builds the menu in the current frame.
    frame = kxtest::frameOf(400, 300, &plugin);
    const std::string folder = tree({"A/a0.kxe", "C/c0.kxe", "C/c1.kxe"});
    KxOptionMenu* m = menuOf(0x1E8 | menuMarkPreset);
    m->ScanFolder(folder.c_str(), "kxe", 0, true);
    CPoint at(10, 10);
    m->open(nullptr, at, nullptr, false);
    // Two head entries plus bank 1 give 3, and program 1 is entry 1 of that bank's submenu, which
    // has no head entries.
    EXPECT_EQ(m->markedIndex, 3);
    EXPECT_EQ(m->getSubMenu(3)->markedIndex, 1);
    m->close();
    plugin.bank = 0;
    plugin.program = 0;
    // The marks are worked out anew on opening, which is why the menu is closed and opened again
    // after the plug-in's numbers change.
    m->open(nullptr, at, nullptr, false);
    EXPECT_EQ(m->markedIndex, 2);
    EXPECT_EQ(m->getSubMenu(3)->markedIndex, -1) << "the old mark goes";
    EXPECT_EQ(m->getSubMenu(2)->markedIndex, 0);
    m->close();
    m->selectCallBack(2, 0, 0, "", "");
    EXPECT_EQ(plugin.rescans, 1);
    frame.reset(); // before the plug-in it refers to
}

} // namespace
