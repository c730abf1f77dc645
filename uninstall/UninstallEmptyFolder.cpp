#include "UninstallEmptyFolder.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace uninstall {

namespace {

std::function<void(const std::string&)>& hookBeforeFolderGoes() {
    static std::function<void(const std::string&)> hook;
    return hook;
}

// What the system's file browser leaves in a folder it showed: its view settings and the
// folder's shown name. Anything else in a hidden name may be the user's (notes, a project's
// settings, a saved state) and is never taken for the browser's.
bool isFileBrowsersOwn(const std::string& name) { return name == ".DS_Store" || name == ".localized"; }

struct Listing {
    std::vector<std::string> browsersFiles; // the file browser's own files, which go with the folder
    bool keeps = false;                     // an entry that is not one of them
    bool empty() const { return !keeps && browsersFiles.empty(); }
};

// Lists the folder the descriptor holds open; false with `error` set when it cannot be listed. The
// listing stops at the first entry that keeps the folder.
bool listFolder(int folder, Listing& listing, std::string& error) {
    listing = {};
    const int fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = fd >= 0 ? ::fdopendir(fd) : nullptr;
    if (dir == nullptr) {
        error = std::strerror(errno);
        if (fd >= 0) ::close(fd);
        return false;
    }
    bool listed = true;
    while (!listing.keeps) {
        errno = 0;
        const dirent* e = ::readdir(dir);
        if (e == nullptr) {
            if (errno != 0) {
                error = std::strerror(errno);
                listed = false;
            }
            break;
        }
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        struct stat st {};
        if (!isFileBrowsersOwn(name)) {
            listing.keeps = true;
        } else if (::fstatat(::dirfd(dir), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
            if (S_ISREG(st.st_mode)) listing.browsersFiles.push_back(name);
            else listing.keeps = true;
        } else if (errno != ENOENT) { // one gone meanwhile neither keeps the folder nor needs removing
            error = name + ": " + std::strerror(errno);
            listed = false;
            break;
        }
    }
    ::closedir(dir);
    return listed;
}

// Removes the file browser's files by name in the folder the descriptor holds open; empty when done, else
// why not.
std::string removeBrowsersFiles(const AuthorizationRef& authorization, bool privileged, int folder,
                                const std::vector<std::string>& names) {
    if (names.empty()) return {};
    if (privileged) {
        // Without -r the tool removes no folder that took a file's name meanwhile.
        std::vector<std::string> arguments{"-f", "--"};
        arguments.insert(arguments.end(), names.begin(), names.end());
        const int status = runToolAs(authorization, true, "/bin/rm", std::move(arguments), folder);
        return status == 0 ? std::string() : toolFailure(status);
    }
    for (const std::string& name : names)
        if (::unlinkat(folder, name.c_str(), 0) != 0 && errno != ENOENT)
            return "cannot remove " + name + ": " + std::strerror(errno);
    return {};
}

// Removes the folder named `at.name` in the folder `at` holds open, only when it is empty; empty when done
// (or gone already), else why not.
std::string removeEmptyFolder(const AuthorizationRef& authorization, bool privileged, const OpenedItem& at) {
    if (privileged) {
        const int status = runToolAs(authorization, true, "/bin/rmdir", {"--", at.name}, at.folder.get());
        return status == 0 ? std::string() : toolFailure(status);
    }
    if (::unlinkat(at.folder.get(), at.name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT)
        return std::string("cannot be removed: ") + std::strerror(errno);
    return {};
}

} // namespace

ItemResult removeIfEmpty(const AuthorizationRef& authorization, const UninstallItem& item, const OpenedItem& at) {
    const FolderHandle folder(::openat(at.folder.get(), at.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    const int openError = folder ? 0 : errno;
    if (openError == ENOENT) return {Outcome::Absent, {}};
    std::string error = openError != 0 ? std::strerror(openError) : "";
    Listing found;
    if (!folder || !listFolder(folder.get(), found, error)) return {Outcome::Refused, "cannot be listed: " + error};
    if (found.keeps) return {Outcome::Kept, "not empty"};
    // Whether a mount inside matters is known only now that the folder is to go.
    if (std::string why = mountRefusal(at, item.path); !why.empty()) return {Outcome::Refused, why};
    if (std::string why = removeBrowsersFiles(authorization, item.privileged, folder.get(), found.browsersFiles);
        !why.empty())
        return {Outcome::Failed, why};
    if (const auto& hook = hookBeforeFolderGoes()) hook(item.path);
    const std::string why = removeEmptyFolder(authorization, item.privileged, at);
    if (why.empty()) return goneFromCheckedFolder(item, at);
    // Something saved in it since the listing kept it.
    Listing now;
    if (listFolder(folder.get(), now, error) && !now.empty()) return {Outcome::Kept, "not empty"};
    return {Outcome::Failed, why};
}

void setHookBeforeEmptyFolderGoes(std::function<void(const std::string& path)> hook) {
    hookBeforeFolderGoes() = std::move(hook);
}

} // namespace uninstall
