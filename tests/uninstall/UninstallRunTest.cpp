// Uninstall runs through the window: what goes, what stays, which icons show.
#include "UninstallFixture.h"

#include "UninstallRemoval.h"

#include "Authorization.h"
#include "NSTask.h"

#include <filesystem>
#include <sys/stat.h>

namespace kxtest {
namespace {

namespace fs = std::filesystem;
using macos::NoticeAnswer;
using uninstall::Outcome;

// Box states by position: 0 is AU, 1 VST, 2 VST3 and 5 presets. Tests that clear a box by index
// rely on this order.
const std::vector<int> kAll = {1, 1, 1, 1, 1, 1};

// Reads the icons in a fixed order: AU, VST, VST3, AAX, standalone, presets. True means hidden, so
// in the expected lists a false marks an icon that shows.
std::vector<bool> iconsHidden(ViewController* c) {
    return {c->pluginAUIcon()->isHidden(),   c->pluginVSTIcon()->isHidden(),   c->pluginVST3Icon()->isHidden(),
            c->pluginAAXIcon()->isHidden(),  c->standaloneIcon()->isHidden(), c->presetsIcon()->isHidden()};
}

// Parentheses, not braces: this is a count and a value, giving six entries that are all true.
const std::vector<bool> kNoIcon(6, true);

class UninstallRunTest : public UninstallTest {};

TEST_F(UninstallRunTest, AllBoxesRemoveEveryItemInOrderAndShowEveryIcon) {
    const Installed i = installAll();
    // Gives the maker's applications folder one file of the system's file browser, so that its
    // removal takes two tool runs: one for the file and one for the folder.
    writeFile(applications() + "/Quintavelle/.DS_Store", "hidden");
    auto w = openWindow();
    ASSERT_NE(w->controller, nullptr);
    setBoxes(w->controller, kAll);
    uninstallWith(w->controller, NoticeAnswer::Default);

    const auto& report = w->controller->lastReport();
    ASSERT_TRUE(report.rightsGranted);
    EXPECT_FALSE(report.anyRefusedOrFailed());
    for (const std::string* p : {&i.au, &i.auMidi, &i.vst, &i.vst3, &i.aax, &i.app, &i.presets, &i.support,
                                 &i.instruments, &i.plist})
        EXPECT_FALSE(fileExists(*p)) << *p;
    EXPECT_FALSE(fileExists(applications() + "/Quintavelle"));
    EXPECT_FALSE(fileExists(home() + "/Documents/Quintavelle"));
    EXPECT_EQ(iconsHidden(w->controller), std::vector<bool>(6, false));

    // Each removal is one argument vector, in the plan's order, started in the item's folder on its
    // name alone and kept on its file system; killall is recorded, never started. The maker's
    // applications folder goes through the administrator's tool: its hidden file by name in it, then
    // the folder itself only if empty; the maker's documents folder needs no tool.
    const std::vector<std::string> expected = {i.au, i.auMidi, i.vst, i.vst3, i.aax, i.app, i.instruments, i.plist, "",
                                               i.presets, i.support};
    const auto runs = kxmac::toolRuns();
    // Eleven entries plus the two runs for the maker's applications folder make 13. The empty
    // string at index 8 only holds the place of killall, so that the later indices stay in line
    // with the runs.
    ASSERT_EQ(runs.size(), expected.size() + 2);
    for (size_t n = 0; n < expected.size(); ++n) {
        const fs::path p(expected[n]);
        if (n == 8) continue;
        // The tool gets the bare name, never the whole path, and "--" ends the options, so a name
        // that begins with a dash cannot be read as one.
        EXPECT_EQ(runs[n].argv, (std::vector<std::string>{"/bin/rm", "-rf", "--one-file-system", "--",
                                                          p.filename().string()})) << n;
        // The parent is the folder the tool starts in. Name and folder must be checked together,
        // since the name alone does not say which item was meant.
        EXPECT_EQ(runs[n].folder, p.parent_path().string()) << n;
    }
    EXPECT_EQ(runs[8].argv, (std::vector<std::string>{"/usr/bin/killall", "-9", "cfprefsd"}));
    EXPECT_EQ(runs[8].folder, "");
    // Had it been started, the test would kill the preferences daemon of the machine it runs on.
    EXPECT_FALSE(runs[8].started);
    // There is no -r here, so rm would fail on a folder of that name instead of emptying it. The
    // rmdir that follows likewise fails on a folder that still holds something.
    EXPECT_EQ(runs[11].argv, (std::vector<std::string>{"/bin/rm", "-f", "--", ".DS_Store"}));
    EXPECT_EQ(runs[11].folder, applications() + "/Quintavelle");
    EXPECT_EQ(runs[12].argv, (std::vector<std::string>{"/bin/rmdir", "--", "Quintavelle"}));
    EXPECT_EQ(runs[12].folder, applications());
    // The administrator's tool only under /Library and /Applications.
    EXPECT_EQ(removedByTool(true), (std::vector<std::string>{i.au, i.auMidi, i.vst, i.vst3, i.aax, i.app, i.support,
                                                             applications() + "/Quintavelle/.DS_Store",
                                                             applications() + "/Quintavelle"}));
    // One password dialog.
    ASSERT_EQ(notices->notices().size(), 1u);
    EXPECT_EQ(notices->notices()[0].buttons, (std::vector<std::string>{"OK", "Cancel"}));
    // The run must give its authorization back before it ends, so that the granted rights do not
    // outlive it.
    EXPECT_EQ(kxmac::liveAuthorizations(), 0);
}

TEST_F(UninstallRunTest, RefusedOrCancelledRightsRemoveNothingAndChangeNoIcon) {
    struct Case {
        const char* name;
        NoticeAnswer answer;
        bool denied;
    };
    // Four cases stop at the dialog with an answer other than Default. The last one agrees to the
    // dialog and is then denied the right itself, which is a separate way to fail and must end the
    // same.
    for (const Case& c : {Case{"Cancel", NoticeAnswer::Alternate, false}, Case{"no answer", NoticeAnswer::Safe, false},
                          Case{"closed", NoticeAnswer::Cancel, false}, Case{"cannot show", NoticeAnswer::CannotShow, false},
                          Case{"no administrator", NoticeAnswer::Default, true}}) {
        const Installed i = installAll();
        // Recorded runs pile up across passes, so they are cleared here; otherwise the check for
        // no runs at the end would also count those of earlier passes. The denial is set anew in
        // every pass for the same reason.
        kxmac::clearToolRuns();
        kxmac::setAuthorizationDenied(c.denied);
        auto w = openWindow();
        setBoxes(w->controller, kAll);
        uninstallWith(w->controller, c.answer);
        EXPECT_FALSE(w->controller->lastReport().rightsGranted) << c.name;
        for (const std::string* p : {&i.au, &i.app, &i.presets, &i.support, &i.instrumentsFile, &i.plist})
            EXPECT_TRUE(fileExists(*p)) << c.name << " " << *p;
        EXPECT_EQ(iconsHidden(w->controller), kNoIcon) << c.name;
        EXPECT_TRUE(kxmac::toolRuns().empty()) << c.name;
        EXPECT_EQ(kxmac::liveAuthorizations(), 0) << c.name;
    }
}

TEST_F(UninstallRunTest, AnAbsentItemShowsItsIcon) {
    auto w = openWindow();
    // Only the VST box is checked, and nothing is installed at its path. The AU file written next
    // belongs to an unchecked box.
    setBoxes(w->controller, {0, 1, 0, 0, 0, 0});
    writeFile(library() + "/Audio/Plug-Ins/Components/Zelvatrem.component/x", "au");
    uninstallWith(w->controller, NoticeAnswer::Default);
    // Absent counts as done for the user: the VST icon shows although no removal was needed.
    EXPECT_EQ(iconsHidden(w->controller), (std::vector<bool>{true, false, true, true, true, true}));
    // The plan holds items of checked boxes only, so VST is at index 0 here and not at 2 as in the
    // full plan.
    EXPECT_EQ(w->controller->lastReport().results[0].outcome, uninstall::Outcome::Absent);
    // An unchecked item stays.
    EXPECT_TRUE(fileExists(library() + "/Audio/Plug-Ins/Components/Zelvatrem.component/x"));
}

TEST_F(UninstallRunTest, ThePreferenceFileGoesOnlyWhenAllFiveFormatBoxesAreChecked) {
    // Passes 0 to 4 each leave out one format, and pass 5 leaves out only the presets, the one
    // case in which all formats are still checked.
    for (int off = 0; off <= 5; ++off) {
        // Every pass deletes part of the installation, so it has to be built again before the next
        // one.
        const Installed i = installAll();
        kxmac::clearToolRuns();
        std::vector<int> states = kAll;
        states[off] = 0; // off == 5: only the presets box is unchecked
        auto w = openWindow();
        setBoxes(w->controller, states);
        uninstallWith(w->controller, NoticeAnswer::Default);
        const bool allFormats = off == 5;
        // The preference file, the instruments and the daemon's restart stand or fall together.
        // For off == 2 the VST3 box is clear, so the plist and the instruments file stay and no
        // killall is recorded.
        EXPECT_EQ(fileExists(i.plist), !allFormats) << off;
        EXPECT_EQ(fileExists(i.instrumentsFile), !allFormats) << off;
        bool killall = false;
        for (const auto& run : kxmac::toolRuns()) killall = killall || run.argv.front() == "/usr/bin/killall";
        EXPECT_EQ(killall, allFormats) << off;
        EXPECT_EQ(fileExists(i.presets), off == 5) << off;
        // Goes in every pass, since the support folder is planned whatever the boxes say.
        EXPECT_FALSE(fileExists(i.support)) << off;
    }
}

// What a maker's folder holds besides the product's items decides: what the
// system's file browser leaves in a folder (".DS_Store", ".localized", each a
// regular file) goes with it; anything else, hidden or not, keeps it with all
// it holds; one that cannot be listed is refused and fails the run.
TEST_F(UninstallRunTest, AMakersFolderGoesOnlyWhenItHoldsNothingButTheFileBrowsersFilesBesidesTheProduct) {
    // One way to fill a maker's folder, and what the run must then report. "make" works on the
    // folder after the installation and before the window opens; "detail" is compared word for
    // word.
    struct Case {
        const char* name;
        std::function<void(const std::string& folder)> make;
        uninstall::Outcome outcome;
        std::string detail;
        std::vector<std::string> kept; // inside the maker's folder ("" for itself): still there as they were made
    };
    // The target of the links made below. Two of the lambdas capture it by reference, so it has to
    // be declared before the table and live as long as it.
    const std::string outside = home() + "/elsewhere/keep.txt";
    const std::vector<Case> cases = {
        {"nothing", [](const std::string&) {}, Outcome::Removed, "", {}},
        {".DS_Store alone", [](const std::string& f) { writeFile(f + "/.DS_Store", "x"); }, Outcome::Removed, "", {}},
        {".localized alone", [](const std::string& f) { writeFile(f + "/.localized", "x"); }, Outcome::Removed, "",
         {}},
        {"both of the file browser's files",
         [](const std::string& f) {
             for (const char* name : {"/.DS_Store", "/.localized"}) writeFile(f + name, "x");
         },
         Outcome::Removed, "", {}},
        {"a user's hidden file", [](const std::string& f) { writeFile(f + "/.notes.txt", "x"); }, Outcome::Kept,
         "not empty", {"/.notes.txt"}},
        {"a user's hidden file beside the file browser's",
         [](const std::string& f) {
             // Two of these files could go, the third may not. All three are expected to stay, so
             // the decision has to be made before anything is deleted; removing the file browser's
             // files first would lose them for nothing.
             for (const char* name : {"/.DS_Store", "/.localized", "/.saved"}) writeFile(f + name, "x");
         },
         Outcome::Kept, "not empty", {"/.saved", "/.DS_Store", "/.localized"}},
        {"a copy's resource file", [](const std::string& f) { writeFile(f + "/._Zelvatrem", "x"); }, Outcome::Kept,
         "not empty", {"/._Zelvatrem"}},
        {"a folder named .DS_Store", [](const std::string& f) { writeFile(f + "/.DS_Store/mine", "x"); },
         Outcome::Kept, "not empty", {"/.DS_Store/mine"}},
        {"a link named .localized",
         [&](const std::string& f) {
             // The name is one of the two accepted ones, but a link is not a regular file, so it
             // keeps the folder. The target is written first so that its content can be checked
             // after the run.
             writeFile(outside, "x");
             fs::create_symlink(outside, f + "/.localized");
         },
         Outcome::Kept, "not empty", {"/.localized"}},
        {"a hidden folder with a file",
         [](const std::string& f) { writeFile(f + "/.my-projects/song1/track.wav", "x"); }, Outcome::Kept,
         "not empty", {"/.my-projects/song1/track.wav"}},
        {"a hidden empty folder beside .DS_Store",
         [](const std::string& f) {
             // A folder that is itself empty still counts as content, and it also keeps the
             // .DS_Store beside it.
             writeFile(f + "/.DS_Store", "x");
             makeFolders(f + "/.git");
         },
         Outcome::Kept, "not empty", {"/.git", "/.DS_Store"}},
        {"a hidden link",
         [&](const std::string& f) {
             writeFile(outside, "x");
             fs::create_symlink(outside, f + "/.link");
         },
         Outcome::Kept, "not empty", {"/.link"}},
        {"a hidden pipe", [](const std::string& f) { ASSERT_EQ(::mkfifo((f + "/.pipe").c_str(), 0600), 0); },
         Outcome::Kept, "not empty", {"/.pipe"}},
        {"a visible file", [](const std::string& f) { writeFile(f + "/notes.txt", "x"); }, Outcome::Kept, "not empty",
         {"/notes.txt"}},
        {"a visible and a hidden file",
         [](const std::string& f) {
             writeFile(f + "/Other Product/readme", "x");
             writeFile(f + "/.DS_Store", "x");
         },
         Outcome::Kept, "not empty", {"/Other Product/readme", "/.DS_Store"}},
        {"a file at its name, which cannot be listed",
         [](const std::string& f) {
             // The installation has already made a folder here. It is replaced by a plain file, so
             // that listing it fails with "Not a directory". The kept entry "" then makes the loop
             // below check the path itself.
             fs::remove_all(f);
             writeFile(f, "x");
         },
         Outcome::Refused, "cannot be listed: Not a directory", {""}},
    };
    for (const Case& c : cases) {
        // Each case runs on both maker's folders, because one is emptied through the
        // administrator's tool and the other without it.
        for (const std::string& folder : {applications() + "/Quintavelle", home() + "/Documents/Quintavelle"}) {
            SCOPED_TRACE(std::string(c.name) + " in " + folder);
            // Clears what the last pass left in the home folder, including the links' target. The
            // check at the end of the loop therefore finds that target only in cases that made it.
            fs::remove_all(home());
            makeFolders(home());
            const Installed i = installAll();
            c.make(folder);
            auto w = openWindow();
            setBoxes(w->controller, kAll);
            uninstallWith(w->controller, NoticeAnswer::Default);
            const auto& report = w->controller->lastReport();
            // Both indices used below, 11 and 12, exist only in a full plan of 13 items.
            ASSERT_EQ(report.results.size(), 13u);
            const size_t n = folder == applications() + "/Quintavelle" ? 11 : 12;
            EXPECT_EQ(report.plan[n].path, folder);
            EXPECT_EQ(report.results[n].outcome, c.outcome);
            EXPECT_EQ(report.results[n].detail, c.detail);
            // A folder that is kept is a normal end of the run. Of the outcomes in this table only
            // Refused makes it a failure.
            EXPECT_EQ(report.anyRefusedOrFailed(), c.outcome == Outcome::Refused);
            // Looks at the path itself without following a link.
            EXPECT_EQ(fs::exists(fs::symlink_status(folder)), c.outcome != Outcome::Removed);
            for (const std::string& kept : c.kept) {
                // The status of the entry itself, not of what it points to: a link must still be a
                // link, so it falls into the symlink branch and not into the one that reads a
                // regular file.
                const fs::file_status st = fs::symlink_status(folder + kept);
                EXPECT_TRUE(fs::exists(st)) << kept;
                if (fs::is_regular_file(st)) {
                    EXPECT_EQ(readFile(folder + kept), "x") << kept;
                }
                if (fs::is_symlink(st)) {
                    EXPECT_EQ(fs::read_symlink(folder + kept), outside) << kept;
                }
            }
            // Guards against a run that keeps the folder simply because it removed nothing at all.
            if (c.outcome == Outcome::Kept) {
                // Only what was made there stays: the product's items went.
                EXPECT_FALSE(fileExists(i.app));
                EXPECT_FALSE(fileExists(i.presets));
            }
            // Removing a link must never reach its target, so the file outside has to keep its
            // content.
            if (fs::exists(outside)) {
                EXPECT_EQ(readFile(outside), "x");
            }
        }
    }
}

// The links sit in three places: above the item (the presets' maker folder), in the middle of the
// path (the VST3 folder) and at the item itself (the AU component). A check of the last component
// alone would miss the first two.
TEST_F(UninstallRunTest, ALinkOnAnyComponentIsRefusedAndWhatItPointsToSurvives) {
    // The user's own folders elsewhere, reached through links.
    const std::string elsewhere = home() + "/elsewhere";
    writeFile(elsewhere + "/Quintavelle/Zelvatrem/My Preset.kxe", "mine");
    writeFile(elsewhere + "/VST3/Zelvatrem.vst3/Contents/x", "other");
    writeFile(elsewhere + "/Component/Contents/x", "other");
    makeFolders(home() + "/Documents");
    fs::create_directory_symlink(elsewhere + "/Quintavelle", home() + "/Documents/Quintavelle");
    makeFolders(library() + "/Audio/Plug-Ins/Components");
    fs::create_directory_symlink(elsewhere + "/VST3", library() + "/Audio/Plug-Ins/VST3");
    fs::create_directory_symlink(elsewhere + "/Component", library() + "/Audio/Plug-Ins/Components/Zelvatrem.component");

    auto w = openWindow();
    // Checks AU, VST3 and presets, the boxes whose paths run through the three links.
    setBoxes(w->controller, {1, 0, 1, 0, 0, 1});
    uninstallWith(w->controller, NoticeAnswer::Default);
    const auto& report = w->controller->lastReport();
    for (size_t n = 0; n < report.plan.size(); ++n) {
        const std::string& label = report.plan[n].label;
        // The maker's documents folder is in the list although it has no box: it is itself one of
        // the links, and the check for an empty folder must not follow it either.
        if (label == "AU" || label == "VST3" || label == "presets" || label == "maker's documents folder") {
            EXPECT_EQ(report.results[n].outcome, uninstall::Outcome::Refused) << label;
        }
    }
    // The detail names the component that is the link. AU is the first item of the plan, hence
    // index 0.
    EXPECT_EQ(report.results[0].detail, "a symbolic link at " + library() + "/Audio/Plug-Ins/Components/Zelvatrem.component");
    EXPECT_EQ(readFile(elsewhere + "/Quintavelle/Zelvatrem/My Preset.kxe"), "mine");
    EXPECT_TRUE(fileExists(elsewhere + "/VST3/Zelvatrem.vst3/Contents/x"));
    EXPECT_TRUE(fileExists(elsewhere + "/Component/Contents/x"));
    // The links themselves must survive as well; refusing an item means leaving its path as it was
    // found.
    EXPECT_TRUE(fs::is_symlink(home() + "/Documents/Quintavelle"));
    EXPECT_TRUE(fs::is_symlink(library() + "/Audio/Plug-Ins/Components/Zelvatrem.component"));
    // Refused items show no icon, and no tool ever saw their paths.
    EXPECT_TRUE(w->controller->pluginAUIcon()->isHidden());
    EXPECT_TRUE(w->controller->pluginVST3Icon()->isHidden());
    EXPECT_TRUE(w->controller->presetsIcon()->isHidden());
    for (const std::string& p : removedByTool(false)) {
        EXPECT_EQ(p.find("Documents/Quintavelle"), std::string::npos) << p;
        EXPECT_EQ(p.find("VST3"), std::string::npos) << p;
        EXPECT_EQ(p.find("Components"), std::string::npos) << p;
    }
}

TEST_F(UninstallRunTest, AStoredInstrumentsPathOutsideTheMakersFoldersRemovesNothing) {
    const std::string victim = home() + "/victim";
    writeFile(victim + "/keep.txt", "keep");
    makeFolders(home() + "/Documents/Quintavelle/Zelvatrem");
    // Makes the last value below look right by its text, since it lies under the maker's folder,
    // while it really leads into the victim folder.
    fs::create_directory_symlink(victim, home() + "/Documents/Quintavelle/Zelvatrem/Roms");
    for (const std::string& value : {std::string("/x"), std::string("/"), victim + "/keep.txt",
                                     home() + "/Documents/Quintavelle/../../victim/keep.txt",
                                     home() + "/Documents/Quintavelle/Zelvatrem/Roms/keep.txt"}) {
        // Stored before the window opens and the run starts, so that the run works on this pass's
        // value.
        storeInstrumentsPath(value);
        kxmac::clearToolRuns();
        auto w = openWindow();
        // All five formats are needed, or the instruments folder would not be planned and nothing
        // would be put to the test. The presets box can stay clear.
        setBoxes(w->controller, {1, 1, 1, 1, 1, 0});
        uninstallWith(w->controller, NoticeAnswer::Default);
        const auto& report = w->controller->lastReport();
        ASSERT_GT(report.results.size(), 6u);
        EXPECT_EQ(report.plan[6].label, "instruments folder");
        EXPECT_EQ(report.results[6].outcome, uninstall::Outcome::Refused) << value;
        EXPECT_EQ(readFile(victim + "/keep.txt"), "keep") << value;
        // Compared with the folder derived from the stored value, because that folder, not the
        // value itself, is what a removal would be given.
        for (const std::string& p : removedByTool(false)) EXPECT_NE(p, uninstall::instrumentsFolder(value)) << value;
        // The run went on: the preference file's removal and killall came after it.
        EXPECT_EQ(report.plan[7].label, "preferences");
    }
}

TEST_F(UninstallRunTest, APathThatDoesNotFitTheBufferIsNeverActedOn) {
    // A home folder deep enough that the presets path passes 255 bytes.
    const std::string deep = home() + "/" + std::string(120, 'h') + "/" + std::string(120, 'o');
    writeFile(deep + "/Documents/Quintavelle/Zelvatrem/Init.kxe", "preset");
    // Has to come before the window opens, so that the plan is built on the deep folder. The test
    // keeps using its own string from here on.
    setenv("HOME", deep.c_str(), 1);
    ASSERT_GT((deep + "/Documents/Quintavelle/Zelvatrem").size(), 255u);
    auto w = openWindow();
    // With only this box checked the presets come first in the plan, which the index 0 below
    // relies on.
    setBoxes(w->controller, {0, 0, 0, 0, 0, 1});
    uninstallWith(w->controller, NoticeAnswer::Default);
    const auto& report = w->controller->lastReport();
    ASSERT_EQ(report.plan[0].label, "presets");
    EXPECT_EQ(report.results[0].outcome, uninstall::Outcome::Refused);
    EXPECT_EQ(report.results[0].detail, "longer than the 256-byte path buffer");
    EXPECT_TRUE(fileExists(deep + "/Documents/Quintavelle/Zelvatrem/Init.kxe"));
    EXPECT_TRUE(w->controller->presetsIcon()->isHidden());
    // A path cut to fit the buffer would name some other folder, so the item is refused whole and
    // its file must still be there.
    for (const std::string& p : removedByTool(false)) EXPECT_LT(p.size(), 256u) << p;
}

TEST_F(UninstallRunTest, AFailedRemovalKeepsItsIconHiddenAndTheRunGoesOn) {
    const Installed i = installAll();
    // CI runs as root, where rm never fails: the tool is scripted to exit with 1.
    kxmac::scriptToolExit(i.vst3, 1);
    // One icon stands for both AU removals. The AU MIDI effect still goes, but this single failure
    // must be enough to keep the icon hidden.
    kxmac::scriptToolExit(i.au, 1); // the first of the two AU removals only
    kxmac::scriptToolExit(i.presets, 1);
    auto w = openWindow();
    setBoxes(w->controller, kAll);
    uninstallWith(w->controller, NoticeAnswer::Default);
    const auto& report = w->controller->lastReport();
    EXPECT_TRUE(report.anyRefusedOrFailed());
    // Hidden are AU, VST3 and presets, the three scripted failures. VST, AAX and the application
    // show theirs, so one failure does not spread to other boxes.
    EXPECT_EQ(iconsHidden(w->controller), (std::vector<bool>{true, false, true, false, false, true}));
    EXPECT_TRUE(fileExists(i.vst3));
    EXPECT_TRUE(fileExists(i.au));
    EXPECT_FALSE(fileExists(i.auMidi));
    EXPECT_FALSE(fileExists(i.support)); // later items went on
    // Each item's text reads outcome, label, path and, for a failure, the reason in brackets. The
    // searches below depend on that exact form.
    const std::string text = uninstall::describeReport(report);
    EXPECT_NE(text.find("failed VST3: " + i.vst3 + " (the removal tool exited with 1)"), std::string::npos) << text;
    EXPECT_NE(text.find("failed AU: " + i.au + " (the removal tool exited with 1)"), std::string::npos) << text;
    EXPECT_NE(text.find("removed AU MIDI effect: " + i.auMidi), std::string::npos) << text;
    EXPECT_NE(text.find("failed presets: " + i.presets), std::string::npos) << text;
}

TEST_F(UninstallRunTest, AToolThatEndsWellButLeavesThePathCountsAsFailed) {
    const Installed i = installAll();
    // The scripted exit code takes the place of the real removal, so the tool reports success
    // while the file stays where it is.
    kxmac::scriptToolExit(i.vst, 0);
    auto w = openWindow();
    setBoxes(w->controller, {0, 1, 0, 0, 0, 0});
    uninstallWith(w->controller, NoticeAnswer::Default);
    // An exit code of 0 is not enough: the path is looked at again after the tool ends, and one
    // that is still there makes the item fail.
    EXPECT_EQ(w->controller->lastReport().results[0].outcome, uninstall::Outcome::Failed);
    EXPECT_EQ(w->controller->lastReport().results[0].detail, "still present after the removal");
    EXPECT_TRUE(w->controller->pluginVSTIcon()->isHidden());
}

TEST_F(UninstallRunTest, TheFreeFunctionsRemoveOnlyInsideTheirFolders) {
    AuthorizationRef auth = nullptr;
    // No window is opened in this test, so the answer to the password dialog has to be set by hand
    // before the rights are asked for.
    macos::setNoticePolicy([](const macos::Notice&) { return NoticeAnswer::Default; });
    ASSERT_TRUE(GetPrevilegeRights(&auth));
    writeFile(home() + "/Documents/Quintavelle/Zelvatrem/a", "a");
    writeFile(library() + "/Application Support/Quintavelle/Zelvatrem/b", "b");
    writeFile(home() + "/outside/c", "c");
    EXPECT_TRUE(deleteFiles(auth, (home() + "/Documents/Quintavelle/Zelvatrem").c_str()));
    EXPECT_TRUE(deleteFiles(auth, (library() + "/Application Support/Quintavelle/Zelvatrem").c_str()));
    // A path that does not exist counts as success, since there is nothing left to remove.
    EXPECT_TRUE(deleteFiles(auth, (home() + "/not/there").c_str()));
    EXPECT_FALSE(deleteFiles(auth, "/"));
    EXPECT_FALSE(deleteFiles(auth, "/x"));
    // The path comes back to a folder that really exists, but a ".." in it is enough for a
    // refusal.
    EXPECT_FALSE(deleteFiles(auth, (home() + "/outside/../outside").c_str()));
    EXPECT_TRUE(fileExists(home() + "/outside/c"));
    EXPECT_FALSE(fileExists(home() + "/Documents/Quintavelle/Zelvatrem"));
    EXPECT_FALSE(fileExists(library() + "/Application Support/Quintavelle/Zelvatrem"));
    // Works only after the presets folder has been deleted above, which was the last thing in this
    // folder.
    deleteDirectoryIfEmpty(auth, (home() + "/Documents/Quintavelle").c_str());
    EXPECT_FALSE(fileExists(home() + "/Documents/Quintavelle"));
    // The folder still holds "c", so it has to stay. The function returns nothing that is checked
    // here, so the file is the proof.
    deleteDirectoryIfEmpty(auth, (home() + "/outside").c_str());
    EXPECT_TRUE(fileExists(home() + "/outside/c"));
    EXPECT_EQ(reloadPreferences(auth), 0);
    EXPECT_EQ(kxmac::toolRuns().back().argv, (std::vector<std::string>{"/usr/bin/killall", "-9", "cfprefsd"}));
    EXPECT_FALSE(kxmac::toolRuns().back().started);
    // This test asked for the rights itself, so it also has to release them.
    AuthorizationFree(auth, kAuthorizationFlagDefaults);
}

// macOS's rm stops with "illegal option" at a long option; GNU's keeps to one
// file system only with its long one. The runs above hold that this build's
// removals use the vector of the system it is built for.
TEST_F(UninstallRunTest, TheRemovalToolKeepsToOneFileSystemInTheSpellingOfEachSystem) {
    using uninstall::ToolSystem;
    struct Case {
        ToolSystem system;
        std::vector<std::string> arguments;
    };
    // The name begins with a dash and contains a space. It must stay one argument, unquoted and
    // behind "--", or rm would take "-n" for an option or split the name in two.
    for (const Case& c : {Case{ToolSystem::MacOS, {"-rf", "-x", "--", "-n Zelvatrem.vst"}},
                          Case{ToolSystem::GNU, {"-rf", "--one-file-system", "--", "-n Zelvatrem.vst"}}})
        EXPECT_EQ(uninstall::removalArguments("-n Zelvatrem.vst", c.system), c.arguments);
#ifdef __APPLE__
    EXPECT_EQ(uninstall::kBuiltFor, ToolSystem::MacOS);
#else
    EXPECT_EQ(uninstall::kBuiltFor, ToolSystem::GNU);
#endif
    // Leaving out the system must mean the one this build is made for, because the removals would
    // otherwise pass an option the local rm does not know.
    EXPECT_EQ(uninstall::removalArguments("x"), uninstall::removalArguments("x", uninstall::kBuiltFor));
}

} // namespace
} // namespace kxtest
