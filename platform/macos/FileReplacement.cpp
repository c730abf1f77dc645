#include "FileReplacement.h"

#include "FilePermissions.h"
#include "NameCut.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace macos {
namespace {

std::atomic<unsigned> gTempCounter{0};
// Whose file this thread's last replacement refused, where errno alone cannot say it: plain
// values, as a thread-local with a destructor would keep a copy of the library in a plug-in
// bundle from ever being unloaded.
thread_local bool tRefused = false;
thread_local uid_t tRefusedOwner = 0;
constexpr int kNameAttempts = 64;
// More links in a row than this is a loop (the system's own limit).
constexpr int kMostLinks = 40;

// The file a write through path reaches: every symbolic link on the last
// component followed, so that the link stays and the file it leads to is replaced.
// A loop leaves a link here, which the system then refuses to look up.
std::string writtenPath(const std::string& path) {
    std::string at = path;
    for (int hop = 0; hop < kMostLinks; ++hop) {
        char link[PATH_MAX];
        const ssize_t n = ::readlink(at.c_str(), link, sizeof link);
        if (n <= 0 || static_cast<size_t>(n) >= sizeof link) break;
        const std::string to(link, static_cast<size_t>(n));
        const size_t slash = at.rfind('/');
        at = to.front() == '/' || slash == std::string::npos ? to : at.substr(0, slash + 1) + to;
    }
    return at;
}

// The folder the new file is made in.
std::string folderOf(const std::string& target) {
    const size_t slash = target.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
}

std::string nameOf(const std::string& target) {
    const size_t slash = target.rfind('/');
    return slash == std::string::npos ? target : target.substr(slash + 1);
}

// A file of another user is not taken from them: refused with EPERM, the reason naming them.
void refuseOthersFile(uid_t owner) {
    tRefused = true;
    tRefusedOwner = owner;
    errno = EPERM;
}

// The new file's name beside target: the target's own name and the suffix, within the
// longest name the folder takes, so that every name the folder holds can be replaced.
std::string nameBeside(const std::string& target, const std::string& suffix) {
    const size_t slash = target.rfind('/');
    const std::string folder = folderOf(target);
    const size_t start = slash == std::string::npos ? 0 : slash + 1;
    const long most = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    const size_t longest = most > 0 && most < NAME_MAX ? static_cast<size_t>(most) : NAME_MAX;
    const size_t room = longest > suffix.size() ? longest - suffix.size() : 0;
    return target.substr(0, start) + cutAtCharacter(target.substr(start), room) + suffix;
}

// Why an entry that is no regular file is not replaced, as errno (see the header).
int notReplacedReason(mode_t kind) {
    return S_ISDIR(kind) ? EISDIR : S_ISLNK(kind) ? ELOOP : ENOTSUP;
}

} // namespace

FileReplacement::FileReplacement(const std::string& path, ReplaceTarget whose)
    : target(whose == ReplaceTarget::OwnFile ? path : writtenPath(path)), ownFile(whose == ReplaceTarget::OwnFile) {
    tRefused = false;
    if (path.empty() || path.back() == '/') {
        errno = path.empty() ? ENOENT : EISDIR;
        return;
    }
    struct stat old {};
    // The library's own file is judged by what stands at its name, a link included.
    if ((ownFile ? ::lstat(target.c_str(), &old) : ::stat(target.c_str(), &old)) == 0) {
        // Only a regular file is replaced, and only one the user may write, as an
        // open for writing would have it: a read-only preset stays read-only.
        if (!S_ISREG(old.st_mode)) {
            errno = notReplacedReason(old.st_mode);
            return;
        }
        // Refused before anything is made, where the new file could not stay its owner's.
        if (!mayKeepOwner(old.st_uid)) {
            refuseOthersFile(old.st_uid);
            return;
        }
        if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return;
        replacing = true;
    } else if (errno != ENOENT) {
        // A loop of links, a folder that cannot be searched: nothing is made, and the
        // system's reason stands.
        return;
    }
    // Readable by the owner alone (and never more than the old file) until the commit.
    const mode_t whileWritten = replacing ? (old.st_mode & 0600) : 0600;
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const std::string name = nameBeside(target, ".~" + std::to_string(getpid()) + "-" + std::to_string(gTempCounter++));
        fd = ::open(name.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, whileWritten);
        if (fd >= 0) {
            temporary = name;
            return;
        }
        if (errno != EEXIST) return;
    }
}

FileReplacement::~FileReplacement() { drop(); }

bool FileReplacement::write(const void* data, size_t n) {
    if (fd < 0) return false;
    if (out != nullptr) {
        if (n > 0 && std::fwrite(data, 1, n, out) != n) failed = true;
        return !failed;
    }
    const auto* p = static_cast<const unsigned char*>(data);
    while (n > 0 && !failed) {
        const ssize_t done = ::write(fd, p, n);
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) {
            failed = true;
            break;
        }
        p += done;
        n -= static_cast<size_t>(done);
    }
    return !failed;
}

std::FILE* FileReplacement::stream() {
    if (out == nullptr && fd >= 0) {
        out = ::fdopen(fd, "w+b");
        if (out == nullptr) failed = true;
    }
    return out;
}

bool FileReplacement::closeFile() {
    if (fd < 0) return true;
    const bool closed = out != nullptr ? std::fclose(out) == 0 : ::close(fd) == 0;
    out = nullptr;
    fd = -1;
    return closed;
}

bool FileReplacement::commit() {
    if (fd < 0) return false;
    bool ok = !failed;
    // A stream may have failed a write its writer did not check.
    if (out != nullptr) ok = std::fflush(out) == 0 && std::ferror(out) == 0 && ok;
    // On the disk before the rename: a power cut after it must not leave an
    // empty file in place of the old one.
    ok = ok && ::fsync(fd) == 0;
    // The access of what stands at the name now, however long the writing took; on the
    // disk with the content.
    if (ok) {
        const int folder = ::open(folderOf(target).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        uid_t owner = 0;
        const PlacedAccess given =
            folder >= 0 ? giveAccessAtPlacing(fd, folder, nameOf(target), &owner) : PlacedAccess::Failed;
        if (given == PlacedAccess::OthersFile) refuseOthersFile(owner);
        ok = given == PlacedAccess::Given && ::fsync(fd) == 0;
        if (folder >= 0) {
            const int reason = errno;
            ::close(folder);
            errno = reason;
        }
    }
    ok = closeFile() && ok;
    ok = ok && putInPlace();
    if (!ok && !temporary.empty()) {
        const int reason = errno;
        ::unlink(temporary.c_str());
        errno = reason;
    }
    temporary.clear();
    return ok;
}

bool FileReplacement::putInPlace() {
    return ownFile ? putOwnFileInPlace() : std::rename(temporary.c_str(), target.c_str()) == 0;
}

// The name must still hold what the constructor found there: nothing, or a regular
// file. Whatever else took its place since (a link, a pipe, a folder) stays.
bool FileReplacement::putOwnFileInPlace() {
    if (!replacing) {
        if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return true;
        if (errno != EINVAL) return false;
        // A file system without that rename: a second link fails as well on anything
        // standing at the name, and the new file's own name then goes.
        if (::link(temporary.c_str(), target.c_str()) != 0) return false;
        ::unlink(temporary.c_str());
        return true;
    }
    struct stat found {};
    if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) == 0) {
        // The two names traded places: what left the target's name is looked at.
        if (::lstat(temporary.c_str(), &found) == 0 && S_ISREG(found.st_mode)) {
            ::unlink(temporary.c_str());
            return true;
        }
        // No regular file: it goes back, and only the new file is removed.
        if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) != 0) temporary.clear();
        errno = EEXIST;
        return false;
    }
    if (errno != EINVAL) return false;
    if (::lstat(target.c_str(), &found) != 0 || !S_ISREG(found.st_mode)) {
        errno = EEXIST;
        return false;
    }
    return std::rename(temporary.c_str(), target.c_str()) == 0;
}

void FileReplacement::drop() {
    const int reason = errno;
    closeFile();
    if (!temporary.empty()) ::unlink(temporary.c_str());
    temporary.clear();
    errno = reason;
}

std::string replacementRefusal() {
    if (!tRefused) return {};
    // The owner's name is looked up now; the caller may still want errno.
    const int reason = errno;
    std::string words = ": it " + notOwnersReason(tRefusedOwner);
    errno = reason;
    return words;
}

bool writeFileReplacing(const std::string& path, const void* data, size_t n, ReplaceTarget whose) {
    FileReplacement file(path, whose);
    return file.write(data, n) && file.commit();
}

} // namespace macos
