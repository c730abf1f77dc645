// The ordered removals of one uninstall run, made from the check boxes, the
// folders and the stored "InstrumentsPath", before anything is touched.
// Each item knows the folder it must lie in (no link below that folder is
// followed) and whether it needs the administrator's tool: only items of
// the system's Library and Applications folders do; the user's own items
// are removed with the user's rights. An item that may not be acted on
// carries its reason and stays in the plan, so a listing shows it.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace uninstall {

struct UninstallBoxes {
    bool au = false, vst = false, vst3 = false, aax = false, standalone = false, presets = false;
    // The preference file and the instruments folder go only with all five formats.
    bool allFormats() const { return au && vst && vst3 && aax && standalone; }
};

enum class UninstallAction { Remove, ReloadPreferences, RemoveIfEmpty };
enum class UninstallIcon { None, AU, VST, VST3, AAX, Standalone, Presets };

struct UninstallItem {
    std::string label;
    UninstallAction action = UninstallAction::Remove;
    std::string path;  // empty for ReloadPreferences
    std::string root;  // the folder the path must lie in
    bool privileged = false;
    UninstallIcon icon = UninstallIcon::None;
    std::string refusal; // why it is never acted on; empty when it may be
};

// The system folders and the home folder, as the platform maps them.
struct UninstallFolders {
    std::string library;      // "/Library"
    std::string applications; // "/Applications"
    std::string home;         // the user's home folder
    static UninstallFolders ofSystem();
};

// [main thread] The plan; `instrumentsPath` is the stored value, read only
// when all five format boxes are checked.
std::vector<UninstallItem> makeUninstallPlan(const UninstallBoxes& boxes, const UninstallFolders& folders,
                                             const std::optional<std::string>& instrumentsPath);

// [main thread] Why `path` may not be acted on inside `root`, empty when it
// may: it must fit the path buffer, lie below root with plain components
// only, no existing component below root may be a symbolic link or be beyond
// checking, and no folder may be mounted at or inside it (openItem, mountRefusal).
std::string pathRefusal(const std::string& path, const std::string& root);

// [any thread] The folder holding the stored instruments path, and why it
// may not be removed (empty when it may): it must lie inside one of the
// maker's folders of the home folder (Documents and Library/Application
// Support), spelled without "." or "..", and pass pathRefusal.
std::string instrumentsFolder(const std::string& instrumentsPath);
std::string instrumentsFolderRefusal(const std::string& instrumentsPath, const std::string& home);

} // namespace uninstall
