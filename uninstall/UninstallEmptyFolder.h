// The maker's folders go only when nothing of the user's is left in them.
// Only what the system's file browser leaves in a folder it showed does not
// count (".DS_Store", ".localized", each a regular file), and goes with the
// folder; any other entry keeps it, hidden or not, whatever its kind: a
// user's hidden file is theirs as much as a visible one. The browser's files
// the listing found are removed by name in the folder it opened, and the
// folder then with a call that fails on a folder that is not empty, so
// whatever is saved in it after the listing keeps it too.
#pragma once

#include "UninstallItemFolder.h"
#include "UninstallRemoval.h"

#include <functional>
#include <string>

namespace uninstall {

// [main thread] Removes the folder `at` holds the way to, as above: the
// user's with the user's rights, a system folder's through the
// administrator's tool ("/bin/rm" "-f" for the browser's files, started in the
// folder; "/bin/rmdir" for the folder, started in the one holding it).
// Kept "not empty" when it holds more or gains more meanwhile; refused when it
// cannot be listed or has a mount at it or inside it.
ItemResult removeIfEmpty(const AuthorizationRef& authorization, const UninstallItem& item, const OpenedItem& at);

// [main thread, tests] Called with the folder's path once the browser's files are
// removed, just before the folder itself is, so that a test can change it at
// that moment; an empty function ends it.
void setHookBeforeEmptyFolderGoes(std::function<void(const std::string& path)> hook);

} // namespace uninstall
