#include "UninstallRemoval.h"

#include "NSTask.h"
#include "NSWorkspace.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <vector>

namespace uninstall {

namespace {

bool nothingAt(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

} // namespace

// Runs a tool with the user's rights and waits for it: its exit status, -1 when it could not be started.
int runTool(const std::string& launchPath, std::vector<std::string> arguments) {
    NSTask* task = new NSTask;
    task->launchPath = launchPath;
    task->arguments = std::move(arguments);
    int status = -1;
    if (task->launch()) {
        task->waitUntilExit();
        status = task->terminationStatus();
    }
    task->release();
    return status;
}

namespace {

// Runs the removal tool on `path` and waits for it: its exit status, -1 when it could not be started.
int runRemoval(const AuthorizationRef& authorization, const std::string& path, bool privileged) {
    if (!privileged) return runTool("/bin/rm", {"-rf", "--", path});
    std::string rf = "-rf", dashes = "--", target = path;
    char* const arguments[] = {rf.data(), dashes.data(), target.data(), nullptr};
    FILE* pipe = nullptr;
    if (AuthorizationExecuteWithPrivileges(authorization, "/bin/rm", kAuthorizationFlagDefaults, arguments, &pipe) !=
        errAuthorizationSuccess)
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

ItemResult removeChecked(const AuthorizationRef& authorization, const UninstallItem& item) {
    if (nothingAt(item.path)) return {Outcome::Absent, {}};
    const int status = runRemoval(authorization, item.path, item.privileged);
    if (status != 0)
        return {Outcome::Failed, status < 0 ? std::string("the removal tool could not be started")
                                            : "the removal tool exited with " + std::to_string(status)};
    if (!nothingAt(item.path)) return {Outcome::Failed, "still present after the removal"};
    return {Outcome::Removed, {}};
}

ItemResult removeIfEmpty(const AuthorizationRef& authorization, const UninstallItem& item) {
    if (nothingAt(item.path)) return {Outcome::Absent, {}};
    NSURL* url = NSURL::fileURLWithPath(item.path.c_str(), true);
    std::vector<NSURL*> entries;
    std::string error;
    const bool listed = NSFileManager::defaultManager()->contentsOfDirectoryAtURL(
        url, {NSURLNameKey}, NSDirectoryEnumerationSkipsHiddenFiles, &entries, &error);
    if (url != nullptr) url->release();
    for (NSURL* e : entries) e->release();
    if (!listed) return {Outcome::Kept, "cannot be listed: " + error};
    if (!entries.empty()) return {Outcome::Kept, "not empty"};
    return removeChecked(authorization, item);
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
    // Checked again now: the folders may have changed since the plan was made.
    std::string refusal = item.refusal.empty() ? pathRefusal(item.path, item.root) : item.refusal;
    if (!refusal.empty()) return {Outcome::Refused, refusal};
    return item.action == UninstallAction::RemoveIfEmpty ? removeIfEmpty(authorization, item)
                                                         : removeChecked(authorization, item);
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
