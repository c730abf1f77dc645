// The uninstaller's removals. Each one is an argument vector ("/bin/rm",
// "-rf", the flag that keeps it on one file system, "--", name) started
// without a shell in the folder that holds the item, as the check opened it
// (UninstallItemFolder.h), and waited for; it counts as done only when the
// tool ended with 0 and the path, walked again, leads to that same folder
// with nothing left in it at the item's name. Items of the system folders go
// through the administrator's tool, the user's own items are removed with the
// user's rights, and nothing is done to a path that is refused (a link on the
// way, outside its folder, too long, beyond checking, a folder mounted in it).
// A folder removed only when empty goes its own way (UninstallEmptyFolder.h).
#pragma once

#include "UninstallItemFolder.h"
#include "UninstallPlan.h"

#include "Authorization.h"

#include <string>
#include <vector>

// [main thread] Creates the authorization (*authorization, also when the
// rights are then refused: the caller frees it) and asks for the
// administrator's right with the system's password dialog; true when granted.
bool GetPrevilegeRights(AuthorizationRef* authorization);

// [main thread] Removes what is at `path` (a system folder's item through the
// administrator's tool, a home folder's item with the user's rights, anything
// else refused); true when nothing is left there: absent before, or removed.
bool deleteFiles(const AuthorizationRef& authorization, const char* path);

// [main thread] Removes the folder when it holds nothing but the file
// browser's own files (".DS_Store", ".localized"); keeps it when it holds
// anything else (any other entry, hidden or not) or cannot be listed.
void deleteDirectoryIfEmpty(const AuthorizationRef& authorization, const char* path);

// [main thread] Makes the preferences daemon drop its cached settings
// ("/usr/bin/killall" "-9" "cfprefsd"); the tool's exit status.
int reloadPreferences(const AuthorizationRef& authorization);

namespace uninstall {

enum class Outcome { Removed, Absent, Refused, Failed, Kept, Done };
const char* outcomeName(Outcome outcome);

struct ItemResult {
    Outcome outcome = Outcome::Failed;
    std::string detail; // the reason of a refusal, failure or kept folder
};

// [main thread] Starts a tool with the user's rights, in the folder the
// descriptor `folder` holds open unless it is -1, and waits for it: its exit
// status, -1 when it could not be started.
int runTool(const std::string& launchPath, std::vector<std::string> arguments, int folder = -1);
// [main thread] runTool, through the administrator's tool when `privileged`.
int runToolAs(const AuthorizationRef& authorization, bool privileged, const std::string& launchPath,
              std::vector<std::string> arguments, int folder);
// Why a tool run of runTool's status failed ("could not be started", "exited with N").
std::string toolFailure(int status);

// The system whose removal tool takes the arguments: macOS's rm keeps to one
// file system with -x and knows no long option; GNU's spells it --one-file-system.
enum class ToolSystem { MacOS, GNU };
#ifdef __APPLE__
inline constexpr ToolSystem kBuiltFor = ToolSystem::MacOS;
#else
inline constexpr ToolSystem kBuiltFor = ToolSystem::GNU;
#endif
// [any thread] The removal tool's arguments, after its path, for the item
// `name` in the folder the tool starts in.
std::vector<std::string> removalArguments(const std::string& name, ToolSystem system = kBuiltFor);

// [main thread] The result of a removal the tool reported done: removed when
// the item's path, walked again, leads to the folder `at` holds with nothing
// left at the item's name.
ItemResult goneFromCheckedFolder(const UninstallItem& item, const OpenedItem& at);

// [main thread] Carries out one item of the plan.
ItemResult carryOut(const AuthorizationRef& authorization, const UninstallItem& item);

} // namespace uninstall
