#include "PrefFolder.h"

#include "FilePermissions.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace macos {
namespace {

constexpr int kFolderOpen = O_PATH | O_DIRECTORY | O_CLOEXEC;
constexpr int kFileOpen = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

void closeKeepingErrno(int descriptor) {
    const int reason = errno;
    ::close(descriptor);
    errno = reason;
}

// What the link open as `link` (a descriptor of the link itself, `status` its status),
// found in the folder `from` as `path`, leads to, opened with `flags`: only where the
// link's owner is root or owns that. The link's text is read from the link that was
// looked at, and what is checked is what was opened. -1 with errno otherwise (EACCES,
// with *refused, where the link is not followed).
int followLink(int from, int link, const struct stat& status, int flags, const std::string& path,
               RefusedLink* refused) {
    std::string text(PATH_MAX, '\0');
    const ssize_t length = ::readlinkat(link, "", text.data(), text.size());
    if (length <= 0 || static_cast<size_t>(length) >= text.size()) {
        if (length >= 0) errno = length == 0 ? ENOENT : ENAMETOOLONG;
        return -1;
    }
    text.resize(static_cast<size_t>(length));
    const int led = ::openat(from, text.c_str(), flags);
    struct stat ledTo {};
    if (led < 0 || ::fstat(led, &ledTo) != 0) {
        if (led >= 0) closeKeepingErrno(led);
        return -1;
    }
    if (status.st_uid != 0 && status.st_uid != ledTo.st_uid) {
        ::close(led);
        *refused = RefusedLink{path, status.st_uid, ledTo.st_uid, S_ISDIR(ledTo.st_mode)};
        errno = EACCES;
        return -1;
    }
    return led;
}

// The folder `name` in the folder `from`, reached as `path`: a folder standing there, or
// one a link there leads to by the rule. -1 with errno otherwise.
int stepInto(int from, const std::string& path, const std::string& name, RefusedLink* refused) {
    const int at = ::openat(from, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    struct stat status {};
    if (at < 0 || ::fstat(at, &status) != 0) {
        if (at >= 0) closeKeepingErrno(at);
        return -1;
    }
    if (S_ISDIR(status.st_mode)) return at;
    int led = -1;
    if (S_ISLNK(status.st_mode)) {
        led = followLink(from, at, status, kFolderOpen, path, refused);
    } else {
        errno = ENOTDIR;
    }
    closeKeepingErrno(at);
    return led;
}

// The folder `name` made in the folder `from`, for its maker alone, and that folder's
// owner's where it is another user's.
int makeFolder(int from, const std::string& name) {
    if (::mkdirat(from, name.c_str(), 0700) != 0) return -1;
    const int made = ::openat(from, name.c_str(), kFolderOpen | O_NOFOLLOW);
    struct stat status {};
    // Only the folder made here is given away: what another has put at its name since
    // is not this run's.
    if (made >= 0 && ::fstat(made, &status) == 0 && status.st_uid == ::geteuid()) giveFolderOwner(made, from);
    return made;
}

// The folder `name` made in the folder `from` (reached as `path`) where it was found
// missing; where another run, or another user, put something at its name meanwhile, what
// stands there now, by the rule for links.
int makeOrStepInto(int from, const std::string& path, const std::string& name, RefusedLink* refused) {
    const int made = makeFolder(from, name);
    return made >= 0 || errno != EEXIST ? made : stepInto(from, path, name, refused);
}

// The home folder `path`, every missing folder of it made one name at a time as Library
// and Preferences are (one made in another user's folder is that user's), and opened as
// made: never looked up again by its path. -1 with errno otherwise.
int makeHome(const std::string& path, RefusedLink* refused) {
    int at = ::open(path[0] == '/' ? "/" : ".", kFolderOpen);
    std::string reached = path[0] == '/' ? "" : ".";
    for (size_t start = 0; at >= 0 && start < path.size();) {
        const size_t end = std::min(path.find('/', start), path.size());
        const std::string name = path.substr(start, end - start);
        start = end + 1;
        if (name.empty()) continue;
        reached += "/" + name;
        // What stood on the way already is followed as the path names it.
        int next = ::openat(at, name.c_str(), kFolderOpen);
        if (next < 0 && errno == ENOENT) next = makeOrStepInto(at, reached, name, refused);
        closeKeepingErrno(at);
        at = next;
    }
    return at;
}

} // namespace

PrefFolder::PrefFolder(const std::string& home, bool make) {
    if (home.empty()) {
        mFailure = ENOENT;
        return;
    }
    int at = ::open(home.c_str(), kFolderOpen);
    if (at < 0 && errno == ENOENT && make) at = makeHome(home, &mRefused);
    if (at < 0) {
        mFailure = refused() ? 0 : errno;
        return;
    }
    std::string path = home;
    for (const char* name : {"Library", "Preferences"}) {
        path += std::string("/") + name;
        int next = stepInto(at, path, name, &mRefused);
        if (next < 0 && errno == ENOENT && make) next = makeOrStepInto(at, path, name, &mRefused);
        const int reason = errno;
        ::close(at);
        if (next < 0) {
            mFailure = refused() ? 0 : reason;
            return;
        }
        at = next;
    }
    mFolder = at;
    mPath = path;
}

PrefFolder::~PrefFolder() {
    if (mFolder >= 0) ::close(mFolder);
}

int PrefFolder::openFile(const std::string& name) {
    if (mFolder < 0) {
        errno = mFailure != 0 ? mFailure : EACCES;
        return -1;
    }
    const int opened = ::openat(mFolder, name.c_str(), kFileOpen | O_NOFOLLOW);
    if (opened >= 0 || errno != ELOOP) return opened;
    // A link at the name.
    const int link = ::openat(mFolder, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    struct stat status {};
    if (link < 0 || ::fstat(link, &status) != 0 || !S_ISLNK(status.st_mode)) {
        if (link >= 0) ::close(link);
        // Changed meanwhile: nothing is read this time.
        errno = ELOOP;
        return -1;
    }
    const int led = followLink(mFolder, link, status, kFileOpen, mPath + "/" + name, &mRefused);
    closeKeepingErrno(link);
    return led;
}

} // namespace macos
