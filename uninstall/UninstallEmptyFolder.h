// The maker's folders go only when nothing of the user's is left in them.
// Hidden regular files do not count (the Finder's own: ".DS_Store",
// ".localized", "._" files, which would otherwise keep an emptied folder
// alive) and go with the folder; anything else keeps it: a visible entry, or
// a hidden one that is no regular file (a folder, a link, anything else),
// which may hold the user's work. The hidden files the listing found are
// removed by name in the folder it opened, and the folder then with a call
// that fails on a folder that is not empty, so whatever is saved in it after
// the listing keeps it too.
#pragma once

#include "UninstallItemFolder.h"
#include "UninstallRemoval.h"

#include <functional>
#include <string>

namespace uninstall {

// [main thread] Removes the folder `at` holds the way to, as above: the
// user's with the user's rights, a system folder's through the
// administrator's tool ("/bin/rm" "-f" for the hidden files, started in the
// folder; "/bin/rmdir" for the folder, started in the one holding it).
// Kept "not empty" when it holds more or gains more meanwhile; refused when it
// cannot be listed or has a mount at it or inside it.
ItemResult removeIfEmpty(const AuthorizationRef& authorization, const UninstallItem& item, const OpenedItem& at);

// [main thread, tests] Called with the folder's path once its hidden files are
// removed, just before the folder itself is, so that a test can change it at
// that moment; an empty function ends it.
void setHookBeforeEmptyFolderGoes(std::function<void(const std::string& path)> hook);

} // namespace uninstall
