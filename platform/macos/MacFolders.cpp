/*
 * Builds each path by adding a fixed ending to the home folder, which is looked up again on every
 * call, so a changed HOME takes effect at once. No path is checked for existence.
 */
#include "MacFolders.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace macos {

namespace {

std::string homeFolder() {
    const char* env = std::getenv("HOME");
    if (env != nullptr && env[0] != 0) return env;
    std::vector<char> buffer(16384);
    struct passwd pw {};
    struct passwd* found = nullptr;
    // found->pw_dir points into buffer, so it is copied into the returned string before buffer
    // goes.
    if (getpwuid_r(getuid(), &pw, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr) {
        return found->pw_dir;
    }
    return {};
}

} // namespace

std::string folderPath(Folder folder) {
    std::string home = homeFolder();
    // Without this, an unknown home would turn Documents into "/Documents" at the root.
    if (home.empty()) return {};
    while (home.size() > 1 && home.back() == '/') home.pop_back();
    switch (folder) {
    case Folder::Home: return home;
    case Folder::Documents: return home + "/Documents";
    case Folder::Preferences: return home + "/Library/Preferences";
    case Folder::Applications: return home + "/Applications";
    case Folder::Library: return home + "/Library";
    case Folder::Desktop: return home + "/Desktop";
    }
    return home;
}

} // namespace macos
