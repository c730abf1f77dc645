// Removals act in the folders their check opened: a folder on the way swapped
// for a link just before the removal starts, a volume mounted at or inside
// an item, or a file saved into a maker's folder as it goes, never lets a
// removal reach what the plan does not list.
#include "UninstallFixture.h"

#include "UninstallCommandLine.h"
#include "UninstallEmptyFolder.h"
#include "UninstallRun.h"

#include "KxChildProcess.h"
#include "NSTask.h"

#include <cstring>
#include <filesystem>
#include <sstream>
#include <sys/mount.h>

namespace kxtest {
namespace {

namespace fs = std::filesystem;
using uninstall::Outcome;

class UninstallOpenedFoldersTest : public UninstallTest {
protected:
    // The result of the first item of the plan with this label.
    static const uninstall::ItemResult& resultOf(const uninstall::UninstallReport& report, const std::string& label) {
        for (size_t n = 0; n < report.plan.size(); ++n)
            if (report.plan[n].label == label && n < report.results.size()) return report.results[n];
        static const uninstall::ItemResult none{Outcome::Done, "not in the plan"};
        return none;
    }

    // Runs the command line in this process: its exit status, its output appended to `out`.
    static int uninstallFromCommandLine(std::vector<const char*> args, std::string& out) {
        args.insert(args.begin(), "Uninstall");
        std::ostringstream o, e;
        const int status = uninstall::runCommandLine(static_cast<int>(args.size()), args.data(), o, e);
        out += o.str() + e.str();
        return status;
    }
};

// The moment a removal is about to start on `item` (its tool, or an empty
// folder's own removal), `swap` is renamed aside and a link to `target` put in
// its place; what the removal was to remove then lies in the renamed folder.
void swapBeforeRemovalOf(const std::string& item, const std::string& swap, const std::string& target) {
    auto swapFor = [item, swap, linkTo = target](const std::string& named) {
        if (named != item || fs::is_symlink(swap)) return;
        fs::rename(swap, swap + ".checked");
        fs::create_directory_symlink(linkTo, swap);
    };
    kxmac::setToolStartHook([swapFor](const kxmac::ToolRun& run) {
        if (run.argv.front() == "/bin/rm") swapFor(run.folder.empty() ? run.argv.back() : run.folder + "/" + run.argv.back());
    });
    uninstall::setHookBeforeEmptyFolderGoes(swapFor);
}

TEST_F(UninstallOpenedFoldersTest, AFolderOnTheWaySwappedForALinkBeforeTheRemovalLeadsItNowhereElse) {
    struct Case {
        const char* name;
        std::vector<int> boxes;
        std::string label, item, swapped; // swapped: a folder on the way to the item, below its starting folder
    };
    const std::string docs = home() + "/Documents", maker = docs + "/Quintavelle";
    const std::string support = library() + "/Application Support/Quintavelle";
    const std::vector<Case> cases = {
        {"the maker's folder above the presets", {0, 0, 0, 0, 0, 1}, "presets", maker + "/Zelvatrem", maker},
        {"the documents folder above the presets", {0, 0, 0, 0, 0, 1}, "presets", maker + "/Zelvatrem", docs},
        {"the maker's folder above the support folder, removed as administrator", {0, 0, 0, 0, 0, 0},
         "support folder", support + "/Zelvatrem", support},
        {"the documents folder above an empty maker's folder", {0, 0, 0, 0, 0, 0}, "maker's documents folder", maker,
         docs},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(home());
        makeFolders(home());
        if (c.label != "maker's documents folder") writeFile(c.item + "/Init.kxe", "checked");
        else writeFile(c.item + "/.DS_Store", "checked");
        // Where the link leads: the same names, holding what the plan does not list.
        const std::string target = home() + "/elsewhere/" + fs::path(c.swapped).filename().string();
        const std::string reached = target + c.item.substr(c.swapped.size());
        writeFile(reached + "/.Elsewhere.kxe", "not listed");
        swapBeforeRemovalOf(c.item, c.swapped, target);

        auto w = openWindow();
        setBoxes(w->controller, c.boxes);
        uninstallWith(w->controller, macos::NoticeAnswer::Default);
        kxmac::setToolStartHook({});
        uninstall::setHookBeforeEmptyFolderGoes({});

        ASSERT_TRUE(fs::is_symlink(c.swapped)) << "the removal never started";
        EXPECT_EQ(readFile(reached + "/.Elsewhere.kxe"), "not listed");
        // The tool acted in the folder that was checked, now renamed.
        EXPECT_FALSE(fs::exists(c.swapped + ".checked" + c.item.substr(c.swapped.size())));
        const uninstall::ItemResult& r = resultOf(w->controller->lastReport(), c.label);
        EXPECT_EQ(r.outcome, Outcome::Failed);
        EXPECT_EQ(r.detail, "the way to it changed during the removal (a symbolic link at " + c.swapped + ")");
        EXPECT_TRUE(w->controller->lastReport().anyRefusedOrFailed());
        EXPECT_TRUE(w->controller->presetsIcon()->isHidden());
    }
}

// A folder bind-mounted at or inside an item shares its device, so the
// removal tool's own guard would not stop at it: the check finds it in the
// mount table (which writes a space of its paths as "\040") and the item is
// left whole. A folder removed only when empty is refused for a mount only
// once its listing finds it empty; a file mounted at a hidden file is such a case.
TEST_F(UninstallOpenedFoldersTest, AFolderMountedAtOrInsideAnItemBeforeTheRunLeavesTheItemWhole) {
    const std::string maker = home() + "/Documents/Quintavelle", presets = maker + "/Zelvatrem";
    const std::string support = library() + "/Application Support/Quintavelle/Zelvatrem";
    const std::string aax = library() + "/Application Support/Avid/Audio/Plug-Ins/Zelvatrem.aaxplugin";
    const std::string vault = home() + "/vault";
    struct Case {
        const char* name;
        const char* check;
        std::string filled;    // an item holding a file of its own before the mount, "" for none
        std::string mountedAt; // a folder, or a file mounted from the vault's file
        bool file;
        std::string listed;    // the listing's line of the refused item
        std::string refused;   // the run's line, without the reason
    };
    const std::vector<Case> cases = {
        {"inside the presets", "presets", presets, presets + "/Mounted", false,
         "1. presets: " + presets + " -- refused: a mounted folder at " + presets + "/Mounted\n",
         "refused presets: " + presets},
        {"at the presets", "presets", presets, presets, false,
         "1. presets: " + presets + " -- refused: a mounted folder at " + presets + "\n", "refused presets: " + presets},
        {"inside the support folder, in a folder whose name has a space", "none", support, support + "/My Volume",
         false,
         "1. support folder: " + support + " [administrator] -- refused: a mounted folder at " + support +
             "/My Volume\n",
         "refused support folder: " + support},
        {"at the AAX plug-in, whose path has a space", "aax", aax, aax, false,
         "1. AAX: " + aax + " [administrator] -- refused: a mounted folder at " + aax + "\n", "refused AAX: " + aax},
        {"at a hidden file of an otherwise empty maker's folder", "none", "", maker + "/.DS_Store", true,
         "3. maker's documents folder: " + maker + " (when empty)\n",
         "refused maker's documents folder: " + maker + " (when empty)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(home());
        makeFolders(home());
        if (!c.filled.empty()) writeFile(c.filled + "/Init.kxe", "item");
        writeFile(vault + "/Keep.kxe", "mounted");
        if (c.file) writeFile(c.mountedAt, "finder");
        else makeFolders(c.mountedAt);
        const std::string from = c.file ? vault + "/Keep.kxe" : vault;
        const ChildResult r = runWithOwnMounts([&](std::string& report) {
            if (::mount(from.c_str(), c.mountedAt.c_str(), nullptr, MS_BIND, nullptr) != 0) {
                report = std::string("mount --bind: ") + std::strerror(errno);
                return kChildCannot;
            }
            uninstallFromCommandLine({"--list", "--check", c.check}, report);
            return uninstallFromCommandLine({"--check", c.check, "--password-answer", "ok"}, report);
        });
        if (r.exitCode == kChildCannot) GTEST_SKIP() << "no folder can be mounted here (" << r.report << ")";
        EXPECT_EQ(r.exitCode, 1) << r.report;
        EXPECT_NE(r.report.find(c.listed), std::string::npos) << r.report;
        EXPECT_NE(r.report.find(c.refused + " (a mounted folder at " + c.mountedAt + ")\n"), std::string::npos)
            << r.report;
        EXPECT_EQ(readFile(vault + "/Keep.kxe"), "mounted");
        if (!c.filled.empty()) {
            EXPECT_EQ(readFile(c.filled + "/Init.kxe"), "item");
        }
    }
}

// A volume mounted inside an item after its check, as the removal tool
// starts: the tool stays on the item's file system, so the volume's files are
// left whole and the item is reported failed. Its files live only as long as
// the child's namespace, so the child looks at them.
TEST_F(UninstallOpenedFoldersTest, AVolumeMountedInsideAnItemAfterItsCheckIsLeftWhole) {
    const Installed i = installAll();
    const std::string volume = i.presets + "/Volume";
    makeFolders(volume);
    const ChildResult r = runWithOwnMounts([&](std::string& report) {
        std::string mountError;
        kxmac::setToolStartHook([&](const kxmac::ToolRun& run) {
            if (run.argv.back() != "Zelvatrem" || run.folder != home() + "/Documents/Quintavelle") return;
            if (::mount("kxtest", volume.c_str(), "tmpfs", 0, "size=1m") != 0) mountError = std::strerror(errno);
            else writeFile(volume + "/OnTheVolume.kxe", "volume");
        });
        const int status = uninstallFromCommandLine({"--check", "presets", "--password-answer", "ok"}, report);
        kxmac::setToolStartHook({});
        if (!mountError.empty()) {
            report = "mount -t tmpfs: " + mountError;
            return kChildCannot;
        }
        report += "on the volume: " + readFile(volume + "/OnTheVolume.kxe") + "\n";
        return status;
    });
    if (r.exitCode == kChildCannot) GTEST_SKIP() << "no volume can be mounted here (" << r.report << ")";
    EXPECT_EQ(r.exitCode, 1) << r.report;
    EXPECT_NE(r.report.find("failed presets: " + i.presets + " (the removal tool exited with 1)\n"), std::string::npos)
        << r.report;
    EXPECT_NE(r.report.find("on the volume: volume\n"), std::string::npos) << r.report;
    // What shares the item's file system went.
    EXPECT_FALSE(fileExists(i.presets + "/Init.kxe"));
}

// Something saved into a maker's folder once its listing found only hidden
// files, as the folder is about to go (its hidden files removed already):
// the folder is kept with what was saved, and the run ends well.
TEST_F(UninstallOpenedFoldersTest, WhatIsSavedInAMakersFolderAfterItsListingKeepsItWithAllItHolds) {
    struct Folder {
        std::string label, path;
    };
    const std::vector<Folder> folders = {{"maker's applications folder", applications() + "/Quintavelle"},
                                         {"maker's documents folder", home() + "/Documents/Quintavelle"}};
    for (const std::string saved : {"Saved Meanwhile.kxe", ".saved", ".my-projects/track.wav"}) {
        for (const Folder& f : folders) {
            SCOPED_TRACE(saved + " in " + f.path);
            fs::remove_all(home());
            makeFolders(home());
            const Installed i = installAll();
            writeFile(f.path + "/.DS_Store", "finder");
            bool wrote = false;
            uninstall::setHookBeforeEmptyFolderGoes([&](const std::string& path) {
                if (path == f.path) wrote = writeFile(f.path + "/" + saved, "saved");
            });
            std::string out;
            const int status = uninstallFromCommandLine({"--check", "all", "--password-answer", "ok"}, out);
            uninstall::setHookBeforeEmptyFolderGoes({});
            ASSERT_TRUE(wrote) << out;
            EXPECT_EQ(status, 0) << out;
            EXPECT_NE(out.find("kept " + f.label + ": " + f.path + " (when empty) (not empty)\n"), std::string::npos)
                << out;
            EXPECT_EQ(readFile(f.path + "/" + saved), "saved");
            // The Finder's file went before the save; nothing else was there to lose.
            std::vector<std::string> left;
            ASSERT_TRUE(fs::is_directory(fs::symlink_status(f.path)));
            for (const fs::directory_entry& e : fs::directory_iterator(f.path))
                left.push_back(e.path().filename().string());
            EXPECT_EQ(left, std::vector<std::string>{fs::path(saved).begin()->string()});
            EXPECT_FALSE(fileExists(i.app));
            EXPECT_FALSE(fileExists(i.presets));
        }
    }
}

} // namespace
} // namespace kxtest
