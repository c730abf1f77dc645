#include "UninstallRemoval.h"

#include "UninstallEmptyFolder.h"
#include "UninstallItemFolder.h"

#include "NSTask.h"

#include <cstdio>
#include <vector>

namespace uninstall {

// Runs a tool with the user's rights and waits for it: its exit status, -1 when it could not be started.
int runTool(const std::string& launchPath, std::vector<std::string> arguments, int folder) {
    NSTask* task = new NSTask;
    task->launchPath = launchPath;
    task->arguments = std::move(arguments);
    task->currentDirectoryDescriptor = folder;
    int status = -1;
    if (task->launch()) {
        task->waitUntilExit();
        status = task->terminationStatus();
    }
    task->release();
    return status;
}

int runToolAs(const AuthorizationRef& authorization, bool privileged, const std::string& launchPath,
              std::vector<std::string> arguments, int folder) {
    if (!privileged) return runTool(launchPath, std::move(arguments), folder);
    std::vector<char*> argv;
    for (std::string& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    FILE* pipe = nullptr;
    if (kxmac::executeWithPrivilegesIn(folder, authorization, launchPath.c_str(), kAuthorizationFlagDefaults,
                                       argv.data(), &pipe) != errAuthorizationSuccess)
        return -1;
    // The tool's output ends when the tool does.
    if (pipe != nullptr) {
        char buffer[256];
        while (std::fread(buffer, 1, sizeof buffer, pipe) > 0) {
        }
        std::fclose(pipe);
    }
    return kxmac::waitForPrivilegedTool(authorization);
}

std::string toolFailure(int status) {
    return status < 0 ? std::string("the removal tool could not be started")
                      : "the removal tool exited with " + std::to_string(status);
}

std::vector<std::string> removalArguments(const std::string& name, ToolSystem system) {
    // The tool gets the item's name alone, so no path is looked up again on its way there, and stays on
    // the item's file system, so a volume mounted inside after the check is left whole (it then ends with
    // an error).
    return {"-rf", system == ToolSystem::MacOS ? "-x" : "--one-file-system", "--", name};
}

ItemResult goneFromCheckedFolder(const UninstallItem& item, const OpenedItem& at) {
    // Removed from the folder that was checked; the path must still lead there for the item to be gone.
    const OpenedItem after = openItem(item.path, item.root);
    if (!after.inSameFolderAs(at))
        return {Outcome::Failed, "the way to it changed during the removal" +
                                     (after.refusal.empty() ? std::string() : " (" + after.refusal + ")")};
    if (!after.absent) return {Outcome::Failed, "still present after the removal"};
    return {Outcome::Removed, {}};
}

namespace {

ItemResult carryOutRemoval(const AuthorizationRef& authorization, const UninstallItem& item) {
    const OpenedItem at = openItem(item.path, item.root);
    if (!at.refusal.empty()) return {Outcome::Refused, at.refusal};
    if (at.absent) return {Outcome::Absent, {}};
    if (item.action == UninstallAction::RemoveIfEmpty) return removeIfEmpty(authorization, item, at);
    if (std::string why = mountRefusal(at, item.path); !why.empty()) return {Outcome::Refused, why};
    const int status = runToolAs(authorization, item.privileged, "/bin/rm", removalArguments(at.name), at.folder.get());
    if (status != 0) return {Outcome::Failed, toolFailure(status)};
    return goneFromCheckedFolder(item, at);
}

// The item a bare path stands for: the system folders' items need the
// administrator's tool, the home folder's do not; the system folders are
// tried first, as they may lie inside the home folder where the platform maps them.
UninstallItem itemOfPath(const char* path) {
    const UninstallFolders folders = UninstallFolders::ofSystem();
    UninstallItem item;
    item.path = path != nullptr ? path : "";
    for (const std::string* root : {&folders.library, &folders.applications, &folders.home}) {
        item.root = *root;
        item.privileged = root != &folders.home;
        item.refusal = pathRefusal(item.path, item.root);
        if (item.refusal.empty()) return item;
    }
    return item;
}

} // namespace

const char* outcomeName(Outcome outcome) {
    switch (outcome) {
    case Outcome::Removed: return "removed";
    case Outcome::Absent: return "absent";
    case Outcome::Refused: return "refused";
    case Outcome::Failed: return "failed";
    case Outcome::Kept: return "kept";
    case Outcome::Done: return "done";
    }
    return "failed";
}

ItemResult carryOut(const AuthorizationRef& authorization, const UninstallItem& item) {
    if (item.action == UninstallAction::ReloadPreferences) {
        const int status = reloadPreferences(authorization);
        if (status == 0) return {Outcome::Done, {}};
        return {Outcome::Failed, "killall exited with " + std::to_string(status)};
    }
    // A refusal of the plan stands; what passed it is checked again as it is opened, since the folders
    // may have changed after the plan was made.
    if (!item.refusal.empty()) return {Outcome::Refused, item.refusal};
    return carryOutRemoval(authorization, item);
}

} // namespace uninstall

bool GetPrevilegeRights(AuthorizationRef* authorization) {
    if (AuthorizationCreate(nullptr, nullptr, kAuthorizationFlagDefaults, authorization) != errAuthorizationSuccess)
        return false;
    AuthorizationItem right = {kAuthorizationRightExecute, 0, nullptr, 0};
    AuthorizationRights rights = {1, &right};
    const AuthorizationFlags flags =
        kAuthorizationFlagInteractionAllowed | kAuthorizationFlagExtendRights | kAuthorizationFlagPreAuthorize;
    return AuthorizationCopyRights(*authorization, &rights, nullptr, flags, nullptr) == errAuthorizationSuccess;
}

bool deleteFiles(const AuthorizationRef& authorization, const char* path) {
    const uninstall::ItemResult r = uninstall::carryOut(authorization, uninstall::itemOfPath(path));
    return r.outcome == uninstall::Outcome::Removed || r.outcome == uninstall::Outcome::Absent;
}

void deleteDirectoryIfEmpty(const AuthorizationRef& authorization, const char* path) {
    uninstall::UninstallItem item = uninstall::itemOfPath(path);
    item.action = uninstall::UninstallAction::RemoveIfEmpty;
    uninstall::carryOut(authorization, item);
}

int reloadPreferences(const AuthorizationRef&) { return uninstall::runTool("/usr/bin/killall", {"-9", "cfprefsd"}); }
