// Removals act in the folders their check opened: a folder on the way swapped
// for a link just before the removal tool starts, or a volume mounted inside
// an item, never lets a removal reach what the plan does not list.
#include "UninstallFixture.h"

#include "UninstallCommandLine.h"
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

// The moment a removal tool is about to start on `item`, `swap` is renamed
// aside and a link to `target` put in its place; what the tool was to remove
// then lies in the renamed folder.
void swapBeforeRemovalOf(const std::string& item, const std::string& swap, const std::string& target) {
    kxmac::setToolStartHook([item, swap, linkTo = target](const kxmac::ToolRun& run) {
        const std::string named = run.folder.empty() ? run.argv.back() : run.folder + "/" + run.argv.back();
        if (run.argv.front() != "/bin/rm" || named != item || fs::is_symlink(swap)) return;
        fs::rename(swap, swap + ".checked");
        fs::create_directory_symlink(linkTo, swap);
    });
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

// A folder bind-mounted inside an item shares its device, so the removal
// tool's own guard would not stop at it: the check finds it and the item is
// left whole. A folder removed only when empty is refused for a mount only
// once its listing finds it empty.
TEST_F(UninstallOpenedFoldersTest, AFolderMountedInsideAnItemBeforeTheRunLeavesTheItemWhole) {
    const std::string maker = home() + "/Documents/Quintavelle", presets = maker + "/Zelvatrem";
    const std::string vault = home() + "/vault";
    struct Case {
        const char* name;
        std::string mountedAt;
        const char* check;
        std::vector<std::string> lines; // of the listing and the run
    };
    const std::string why = "a mounted folder at " + presets + "/Mounted";
    const std::string hiddenWhy = "a mounted folder at " + maker + "/.Mounted";
    const std::vector<Case> cases = {
        {"inside the presets", presets + "/Mounted", "presets",
         {"1. presets: " + presets + " -- refused: " + why + "\n", "refused presets: " + presets + " (" + why + ")\n",
          "kept maker's documents folder: " + maker + " (when empty) (not empty)\n"}},
        {"hidden in an otherwise empty maker's folder", maker + "/.Mounted", "none",
         {"3. maker's documents folder: " + maker + " (when empty)\n",
          "refused maker's documents folder: " + maker + " (when empty) (" + hiddenWhy + ")\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool withPresets = std::string(c.check) == "presets";
        fs::remove_all(maker);
        if (withPresets) writeFile(presets + "/Init.kxe", "preset");
        writeFile(vault + "/Keep.kxe", "mounted");
        makeFolders(c.mountedAt);
        const ChildResult r = runWithOwnMounts([&](std::string& report) {
            if (::mount(vault.c_str(), c.mountedAt.c_str(), nullptr, MS_BIND, nullptr) != 0) {
                report = std::string("mount --bind: ") + std::strerror(errno);
                return kChildCannot;
            }
            uninstallFromCommandLine({"--list", "--check", c.check}, report);
            return uninstallFromCommandLine({"--check", c.check, "--password-answer", "ok"}, report);
        });
        if (r.exitCode == kChildCannot) GTEST_SKIP() << "no folder can be mounted here (" << r.report << ")";
        EXPECT_EQ(r.exitCode, 1) << r.report;
        for (const std::string& line : c.lines) EXPECT_NE(r.report.find(line), std::string::npos) << line << r.report;
        EXPECT_EQ(readFile(vault + "/Keep.kxe"), "mounted");
        if (withPresets) {
            EXPECT_EQ(readFile(presets + "/Init.kxe"), "preset");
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

} // namespace
} // namespace kxtest
