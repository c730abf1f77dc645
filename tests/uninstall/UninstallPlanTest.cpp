// The plan of a run: its order, which items need the administrator's tool,
// and which stored instruments paths it refuses.
#include "UninstallFixture.h"

#include "UninstallNames.h"
#include "UninstallRun.h"

#include "CFPreferences.h"
#include "KxRegistry.h"

#include <filesystem>

namespace kxtest {
namespace {

using uninstall::UninstallBoxes;

// The six flags are positional, so a member added to UninstallBoxes would take its default here
// until a seventh value is written. Tests that need one box off change their own copy.
UninstallBoxes allBoxes() { return UninstallBoxes{true, true, true, true, true, true}; }

class UninstallPlanTest : public UninstallTest {};

TEST_F(UninstallPlanTest, AllBoxesPlanEveryRemovalInItsOrder) {
    const Installed i = installAll();
    const auto plan = uninstall::planFor(allBoxes());
    // The order is part of the contract. The maker's applications folder (row 11) can only be
    // found empty after the application inside it (row 5) is gone, and the same holds for the
    // presets (row 9) and the maker's documents folder (row 12).
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"AU", i.au},
        {"AU MIDI effect", i.auMidi},
        {"VST", i.vst},
        {"VST3", i.vst3},
        {"AAX", library() + "/Application Support/Avid/Audio/Plug-Ins/Zelvatrem.aaxplugin"},
        {"application", applications() + "/Quintavelle/Zelvatrem"},
        {"instruments folder", i.instruments},
        {"preferences", home() + "/Library/Preferences/com.quintavelle.Zelvatrem.plist"},
        {"preferences daemon", ""},
        {"presets", home() + "/Documents/Quintavelle/Zelvatrem"},
        {"support folder", library() + "/Application Support/Quintavelle/Zelvatrem"},
        {"maker's applications folder", applications() + "/Quintavelle"},
        {"maker's documents folder", home() + "/Documents/Quintavelle"},
    };
    // Stops the test on a wrong count, because the loops below index expected and privileged by
    // the plan's size.
    ASSERT_EQ(plan.size(), expected.size());
    for (size_t n = 0; n < plan.size(); ++n) {
        EXPECT_EQ(plan[n].label, expected[n].first) << n;
        EXPECT_EQ(plan[n].path, expected[n].second) << n;
        EXPECT_EQ(plan[n].refusal, "") << n;
    }
    // Row 8 is an action rather than a removal, which is why its path is empty. Rows 11 and 12
    // must not be plain removals, or whatever else the maker's folders hold would go too.
    EXPECT_EQ(plan[8].action, uninstall::UninstallAction::ReloadPreferences);
    EXPECT_EQ(plan[11].action, uninstall::UninstallAction::RemoveIfEmpty);
    EXPECT_EQ(plan[12].action, uninstall::UninstallAction::RemoveIfEmpty);
    // The administrator's tool only for the system folders' items.
    const std::vector<bool> privileged = {true, true, true, true, true, true, false,
                                          false, false, false, true, true, false};
    // The false rows are 6 to 9 and 12: instruments, preferences, the daemon, presets and the
    // maker's documents folder, none of which is a system folder's item.
    for (size_t n = 0; n < plan.size(); ++n) EXPECT_EQ(plan[n].privileged, privileged[n]) << plan[n].label;
}

TEST_F(UninstallPlanTest, ThePreferenceDomainIsTheSettingsStores) {
    KxRegistry store("Zelvatrem");
    EXPECT_EQ(store.getDomain(), uninstall::kPreferenceDomain);
    // What the plug-in writes is the file the plan removes.
    ASSERT_EQ(store.setkeyvalue("InstrumentsPath", "/x/y"), 1);
    const auto plan = uninstall::planFor(allBoxes());
    const std::string plist = macos::preferencesFile(store.getDomain());
    EXPECT_TRUE(fileExists(plist));
    // Label and path must match on the same item; a preferences row naming another plist would
    // leave the store's file behind.
    bool planned = false;
    for (const auto& item : plan) planned = planned || (item.label == "preferences" && item.path == plist);
    EXPECT_TRUE(planned);
    EXPECT_EQ(uninstall::storedInstrumentsPath(), std::optional<std::string>("/x/y"));
}

TEST_F(UninstallPlanTest, WithoutAllFiveFormatsNeitherPreferencesNorInstrumentsArePlanned) {
    // A usable path has to be stored first. Without one no instruments folder is ever planned, and
    // the check on that label below would pass whatever the boxes say.
    storeInstrumentsPath(home() + "/Documents/Quintavelle/Instruments/Bank.kxr");
    for (int off = 0; off < 5; ++off) {
        UninstallBoxes boxes = allBoxes();
        // Pointers into this pass's copy, so each pass clears exactly one format. The presets box
        // is left out because it has no say in the two items; the part after the loop shows that.
        bool* formats[] = {&boxes.au, &boxes.vst, &boxes.vst3, &boxes.aax, &boxes.standalone};
        *formats[off] = false;
        for (const std::string& label : labels(uninstall::planFor(boxes))) {
            EXPECT_NE(label, "preferences") << off;
            EXPECT_NE(label, "preferences daemon") << off;
            EXPECT_NE(label, "instruments folder") << off;
        }
    }
    UninstallBoxes noPresets = allBoxes();
    noPresets.presets = false;
    const auto names = labels(uninstall::planFor(noPresets));
    EXPECT_NE(std::find(names.begin(), names.end(), "preferences"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "instruments folder"), names.end());
}

// The support folder depends on no box, so even an empty choice removes it.
TEST_F(UninstallPlanTest, NoBoxStillPlansTheSupportFolderAndTheEmptyFolderChecks) {
    EXPECT_EQ(labels(uninstall::planFor(UninstallBoxes{})),
              (std::vector<std::string>{"support folder", "maker's applications folder", "maker's documents folder"}));
}

TEST_F(UninstallPlanTest, AMissingOrNonTextInstrumentsPathPlansNoInstrumentsFolder) {
    EXPECT_EQ(uninstall::storedInstrumentsPath(), std::nullopt);
    // Two raw bytes stored as data rather than as a string. The explicit length keeps the value
    // independent of any terminator.
    const macos::PrefValue data = macos::PrefValue::data(std::string("\x01\x02", 2));
    CFPreferencesSetAppValue(uninstall::kInstrumentsPathKey, &data, uninstall::kPreferenceDomain);
    ASSERT_TRUE(CFPreferencesAppSynchronize(uninstall::kPreferenceDomain));
    EXPECT_EQ(uninstall::storedInstrumentsPath(), std::nullopt);
    // Only the instruments folder drops out; the unusable value does not stop the preferences
    // themselves from being planned.
    const auto names = labels(uninstall::planFor(allBoxes()));
    EXPECT_EQ(std::find(names.begin(), names.end(), "instruments folder"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "preferences"), names.end());
}

TEST_F(UninstallPlanTest, InstrumentsPathsOutsideTheMakersFoldersAreRefused) {
    namespace fs = std::filesystem;
    const std::string docs = home() + "/Documents/Quintavelle";
    makeFolders(docs + "/Zelvatrem");
    makeFolders(home() + "/victim/sub");
    // The link leads to a real folder with a real "sub" in it, so the two Linked cases are refused
    // for the link and not because something is absent.
    fs::create_directory_symlink(home() + "/victim", docs + "/Zelvatrem/Linked");
    // Each value names an entry whose parent is the folder to remove, so docs + "/a" stands for
    // docs itself and is refused. The form is judged before the place: docs + "/../../victim/a"
    // comes out at home() + "/victim/a", yet the reason given is the spelling.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/x", "outside the maker's folders in the home folder"},
        {"/", "outside the maker's folders in the home folder"},
        {"", "not an absolute path"},
        {"Documents/Quintavelle/Instruments/a", "not an absolute path"},
        {docs + "/../../victim/a", "not a plain path"},
        {docs + "/Instruments/./a", "not a plain path"},
        {home() + "/Documents/Other/Instruments/a", "outside the maker's folders in the home folder"},
        {docs + "/a", "outside the maker's folders in the home folder"}, // the maker's folder itself
        {home() + "/victim/a", "outside the maker's folders in the home folder"},
        {docs + "/Zelvatrem/Linked/a", "a symbolic link at " + docs + "/Zelvatrem/Linked"},
        {docs + "/Zelvatrem/Linked/sub/a", "a symbolic link at " + docs + "/Zelvatrem/Linked"},
    };
    for (const auto& [value, why] : cases)
        EXPECT_EQ(uninstall::instrumentsFolderRefusal(value, home()), why) << value;
    // Inside the maker's folders, present or not yet, spelled plainly.
    for (const std::string& good : {docs + "/Instruments/Bank.kxr", docs + "/Zelvatrem/Instruments/",
                                    home() + "/Library/Application Support/Quintavelle/Zelvatrem/Roms/a.kxr"})
        EXPECT_EQ(uninstall::instrumentsFolderRefusal(good, home()), "") << good;
}

TEST_F(UninstallPlanTest, PathsThatDoNotFitTheBufferOrLeaveTheirFolderAreRefused) {
    const std::string root = home() + "/Library";
    // Pads the path to 255 bytes, which leaves one byte of a 256-byte buffer for the terminator. A
    // root of 40 bytes gets 255 - 40 - 1 = 214 letters, and 40 + 1 + 214 = 255. The root must be
    // shorter than 255 bytes, or the unsigned subtraction wraps around.
    const std::string fits = root + "/" + std::string(255 - root.size() - 1, 'a');
    ASSERT_EQ(fits.size(), 255u);
    EXPECT_EQ(uninstall::pathRefusal(fits, root), "");
    // One byte more makes 256, which would leave no room for the terminator.
    EXPECT_EQ(uninstall::pathRefusal(fits + "b", root), "longer than the 256-byte path buffer");
    EXPECT_EQ(uninstall::pathRefusal(home() + "/Other/x", root), "outside " + root);
    // The root does not count as inside itself; only paths strictly below it pass.
    EXPECT_EQ(uninstall::pathRefusal(root, root), "outside " + root);
    EXPECT_EQ(uninstall::pathRefusal(root + "/a/../b", root), "not a plain path");
    EXPECT_EQ(uninstall::pathRefusal(root + "/a//b", root), "not a plain path");
}

} // namespace
} // namespace kxtest
