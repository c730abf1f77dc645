/*
 * Turns the check boxes, the folders and the stored instruments path into the ordered list of
 * items that an uninstall run works through. The plan's paths are joined from fixed names, except
 * the instruments folder, which comes from a stored value and so passes stricter checks before it
 * reaches the common pathRefusal. Each verdict describes the disk at the moment of planning:
 * carryOut honours a refusal found here, but opens an accepted path again. Order matters, as
 * folders removed only when empty must follow what lies in them.
 */
#include "UninstallPlan.h"

#include "UninstallItemFolder.h"
#include "UninstallNames.h"

#include "MacFolders.h"

#include <climits>
#include <cstdlib>

namespace uninstall {

namespace {

// Every path of the plan is formatted the way the fixed path buffer would
// hold it; the check of its length happens in pathRefusal.
std::string joined(const std::string& folder, const std::string& rest) { return folder + "/" + rest; }

// The caller keeps `root` and `privileged` in step, as neither is derived from the other. A path
// with nothing at it gets no refusal, so it stays in the plan and ends as absent when carried out.
UninstallItem removal(std::string label, std::string path, std::string root, bool privileged,
                      UninstallIcon icon, UninstallAction action = UninstallAction::Remove) {
    UninstallItem item;
    item.label = std::move(label);
    item.action = action;
    item.path = std::move(path);
    item.root = std::move(root);
    item.privileged = privileged;
    item.icon = icon;
    // A folder removed only when empty is kept whole once it shows an entry, mounted or not: whether a mount
    // inside it matters is known only then.
    item.refusal = action == UninstallAction::RemoveIfEmpty ? openItem(item.path, item.root).refusal
                                                           : pathRefusal(item.path, item.root);
    return item;
}

} // namespace

UninstallFolders UninstallFolders::ofSystem() {
    // Filled by position: the order must match the fields of UninstallFolders.
    return {macos::folderPath(macos::Folder::Library), macos::folderPath(macos::Folder::Applications),
            macos::folderPath(macos::Folder::Home)};
}

std::string pathRefusal(const std::string& path, const std::string& root) {
    const OpenedItem at = openItem(path, root);
    // The walk's reason must be returned first: mountRefusal answers empty for an item already
    // refused, which would read as permission.
    return at.refusal.empty() ? mountRefusal(at, path) : at.refusal;
}

std::string instrumentsFolder(const std::string& instrumentsPath) {
    // Trailing slashes go first, so that "/a/b/" gives "/a" just as "/a/b" does; "/a" gives "/",
    // and a value without a slash gives an empty string.
    std::string p = instrumentsPath;
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    const size_t slash = p.rfind('/');
    if (slash == std::string::npos) return {};
    if (slash == 0) return "/";
    return p.substr(0, slash);
}

std::string instrumentsFolderRefusal(const std::string& instrumentsPath, const std::string& home) {
    if (instrumentsPath.empty() || instrumentsPath[0] != '/') return "not an absolute path";
    const std::string folder = instrumentsFolder(instrumentsPath);
    // The folder's own components decide: ".." or "." could lead anywhere.
    for (size_t at = 1; at < folder.size();) {
        size_t slash = folder.find('/', at);
        if (slash == std::string::npos) slash = folder.size();
        if (!plainComponent(folder.substr(at, slash - at))) return "not a plain path";
        at = slash + 1;
    }
    bool inside = false;
    // The prefix ends in a slash and something must follow it: with the home folder "/Users/a",
    // "/Users/a/Documents/Quintavelle/Sounds" is inside, while "/Users/a/Documents/Quintavelle"
    // itself and "/Users/a/Documents/Quintavelle2/Sounds" are not.
    for (const std::string& maker :
         {home + "/Documents/" + kMakerFolder, home + "/Library/Application Support/" + kMakerFolder})
        inside = inside || (folder.size() > maker.size() + 1 && folder.compare(0, maker.size() + 1, maker + "/") == 0);
    if (!inside) return "outside the maker's folders in the home folder";
    if (std::string why = pathRefusal(folder, home); !why.empty()) return why;
    // What exists of it must be where it is spelled: its canonical form lies there too.
    char canonicalHome[PATH_MAX], canonicalFolder[PATH_MAX];
    // An absent folder has passed pathRefusal and makes realpath fail, so there is nothing to
    // compare.
    if (::realpath(folder.c_str(), canonicalFolder) != nullptr) {
        // Home is resolved too, since the way to it may hold links: if "/home/a" leads to
        // "/data/a", a folder "/home/a/Documents/Quintavelle/S" must resolve to
        // "/data/a/Documents/Quintavelle/S". Cutting at home.size() relies on the inside check
        // above.
        if (::realpath(home.c_str(), canonicalHome) == nullptr ||
            std::string(canonicalFolder) != std::string(canonicalHome) + folder.substr(home.size()))
            return "its canonical folder lies elsewhere";
    }
    return {};
}

std::vector<UninstallItem> makeUninstallPlan(const UninstallBoxes& boxes, const UninstallFolders& folders,
                                             const std::optional<std::string>& instrumentsPath) {
    const std::string product = kProductName;
    const std::string plugins = folders.library + "/Audio/Plug-Ins";
    const std::string& lib = folders.library;
    const std::string& home = folders.home;
    std::vector<UninstallItem> plan;
    // One box stands for two bundles, each its own item with its own result.
    if (boxes.au) {
        plan.push_back(removal("AU", joined(plugins, "Components/" + product + ".component"), lib, true,
                               UninstallIcon::AU));
        plan.push_back(removal("AU MIDI effect", joined(plugins, "Components/" + product + " MidiFX.component"), lib,
                               true, UninstallIcon::AU));
    }
    if (boxes.vst)
        plan.push_back(removal("VST", joined(plugins, "VST/" + product + ".vst"), lib, true, UninstallIcon::VST));
    if (boxes.vst3)
        plan.push_back(removal("VST3", joined(plugins, "VST3/" + product + ".vst3"), lib, true, UninstallIcon::VST3));
    if (boxes.aax)
        plan.push_back(removal("AAX", joined(lib, "Application Support/Avid/Audio/Plug-Ins/" + product + ".aaxplugin"),
                               lib, true, UninstallIcon::AAX));
    if (boxes.standalone)
        plan.push_back(removal("application", joined(folders.applications, std::string(kMakerFolder) + "/" + product),
                               folders.applications, true, UninstallIcon::Standalone));
    if (boxes.allFormats()) {
        if (instrumentsPath) {
            UninstallItem item = removal("instruments folder", instrumentsFolder(*instrumentsPath), home, false,
                                         UninstallIcon::None);
            // Replaces the verdict of removal, which asked merely for a place below home; an empty
            // stored value still yields an item, refused here.
            item.refusal = instrumentsFolderRefusal(*instrumentsPath, home);
            plan.push_back(item);
        }
        plan.push_back(removal("preferences",
                               joined(home, std::string("Library/Preferences/") + kPreferenceDomain + ".plist"), home,
                               false, UninstallIcon::None));
        // Follows the preference file, so that the daemon drops its cache once the file is gone.
        // Built by hand because it has no path, which removal would refuse.
        UninstallItem reload;
        reload.label = "preferences daemon";
        reload.action = UninstallAction::ReloadPreferences;
        plan.push_back(reload);
    }
    if (boxes.presets)
        plan.push_back(removal("presets", joined(home, std::string("Documents/") + kMakerFolder + "/" + product), home,
                               false, UninstallIcon::Presets));
    // From here on no box is asked: even with none checked the plan holds these three items.
    plan.push_back(removal("support folder", joined(lib, std::string("Application Support/") + kMakerFolder + "/" + product),
                           lib, true, UninstallIcon::None));
    // After the application, which lies inside: were it first, the application would still be
    // there and keep the folder.
    plan.push_back(removal("maker's applications folder", joined(folders.applications, kMakerFolder),
                           folders.applications, true, UninstallIcon::None, UninstallAction::RemoveIfEmpty));
    plan.push_back(removal("maker's documents folder", joined(home, std::string("Documents/") + kMakerFolder), home,
                           false, UninstallIcon::None, UninstallAction::RemoveIfEmpty));
    return plan;
}

} // namespace uninstall
