#include "FileReplacement.h"

#include "FilePermissions.h"
#include "NameCut.h"
#include "ProcessWide.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace macos {
namespace {

// Whose file this thread's last replacement refused, where errno alone cannot say it: plain
// values, as a thread-local with a destructor would keep a copy of the library in a plug-in
// bundle from ever being unloaded.
thread_local bool tRefused = false;
thread_local uid_t tRefusedOwner = 0;
constexpr int kNameAttempts = 64;
// The new file's name beside NAME: ".NAME.~" and this many letters and digits.
constexpr const char kNameMark[] = ".~";
constexpr std::size_t kTailLength = 10;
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
    const int folder = ::open(folderOf(target).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) {
        return;
    }
    begin(folder);
    const int reason = errno;
    ::close(folder);
    errno = reason;
}

FileReplacement::FileReplacement(int folder, const std::string& path, ReplaceTarget whose, NewFileOwner owner)
    : target(path), ownFile(whose == ReplaceTarget::OwnFile), newOwner(owner) {
    tRefused = false;
    if (path.empty() || path.back() == '/') {
        errno = path.empty() ? ENOENT : EISDIR;
        return;
    }
    begin(folder);
}

void FileReplacement::begin(int folder) {
    // A descriptor of its own, open for reading where the folder may be read, so that it
    // can be flushed after the rename.
    folderFd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0) {
        folderFd = ::openat(folder, ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    }
    if (folderFd < 0) {
        return;
    }
    name = nameOf(target);
    struct stat old {};
    // The library's own file is judged by what stands at its name, a link included.
    if (::fstatat(folderFd, name.c_str(), &old, ownFile ? AT_SYMLINK_NOFOLLOW : 0) == 0) {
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
        if (::faccessat(folderFd, name.c_str(), W_OK, AT_EACCESS) != 0) return;
        replacing = true;
    } else if (errno != ENOENT) {
        // A loop of links, a folder that cannot be searched: nothing is made, and the
        // system's reason stands.
        return;
    }
    // Readable by the owner alone (and never more than the old file) until the commit.
    const mode_t whileWritten = replacing ? (old.st_mode & 0600) : 0600;
    const std::size_t longest = longestNameIn(folderFd);
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const std::string leaf = hiddenNameBeside(name, longest, kNameMark, unforeseeableLetters(kTailLength));
        fd = ::openat(folderFd, leaf.c_str(), O_CREAT | O_EXCL | O_RDWR | O_NOFOLLOW | O_CLOEXEC, whileWritten);
        if (fd >= 0) {
            temporaryLeaf = leaf;
            temporary = folderOf(target) + "/" + leaf;
            return;
        }
        if (errno != EEXIST) return;
    }
}

FileReplacement::~FileReplacement() {
    drop();
    if (folderFd >= 0) {
        ::close(folderFd);
    }
}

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
        uid_t owner = 0;
        const PlacedAccess given = giveAccessAtPlacing(fd, folderFd, name, &owner, newOwner);
        if (given == PlacedAccess::OthersFile) refuseOthersFile(owner);
        ok = given == PlacedAccess::Given && ::fsync(fd) == 0;
    }
    ok = closeFile() && ok;
    ok = ok && putInPlace();
    if (ok) {
        flushFolder();
    } else if (!temporaryLeaf.empty()) {
        const int reason = errno;
        ::unlinkat(folderFd, temporaryLeaf.c_str(), 0);
        errno = reason;
    }
    temporaryLeaf.clear();
    temporary.clear();
    return ok;
}

// The rename on the disk too: a power cut after it must not bring the old file back. The
// file is in place whatever the flush comes to.
void FileReplacement::flushFolder() {
    const int reason = errno;
    if (::fsync(folderFd) == 0) {
        if (auto* hook = processWide().folderFlushHook.load(); hook != nullptr) hook(target.c_str());
    }
    errno = reason;
}

bool FileReplacement::putInPlace() {
    return ownFile ? putOwnFileInPlace()
                   : ::renameat(folderFd, temporaryLeaf.c_str(), folderFd, name.c_str()) == 0;
}

// The name must still hold what the constructor found there: nothing, or a regular
// file. Whatever else took its place since (a link, a pipe, a folder) stays.
bool FileReplacement::putOwnFileInPlace() {
    const char* from = temporaryLeaf.c_str();
    const char* to = name.c_str();
    if (!replacing) {
        if (::renameat2(folderFd, from, folderFd, to, RENAME_NOREPLACE) == 0) return true;
        if (errno != EINVAL) return false;
        // A file system without that rename: a second link fails as well on anything
        // standing at the name, and the new file's own name then goes.
        if (::linkat(folderFd, from, folderFd, to, 0) != 0) return false;
        ::unlinkat(folderFd, from, 0);
        return true;
    }
    struct stat found {};
    if (::renameat2(folderFd, from, folderFd, to, RENAME_EXCHANGE) == 0) {
        // The two names traded places: what left the target's name is looked at.
        if (::fstatat(folderFd, from, &found, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(found.st_mode)) {
            ::unlinkat(folderFd, from, 0);
            return true;
        }
        // No regular file: it goes back, and only the new file is removed.
        if (::renameat2(folderFd, from, folderFd, to, RENAME_EXCHANGE) != 0) temporaryLeaf.clear();
        errno = EEXIST;
        return false;
    }
    if (errno != EINVAL) return false;
    if (::fstatat(folderFd, to, &found, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(found.st_mode)) {
        errno = EEXIST;
        return false;
    }
    return ::renameat(folderFd, from, folderFd, to) == 0;
}

void FileReplacement::drop() {
    const int reason = errno;
    closeFile();
    if (!temporaryLeaf.empty()) ::unlinkat(folderFd, temporaryLeaf.c_str(), 0);
    temporaryLeaf.clear();
    temporary.clear();
    errno = reason;
}

void setFolderFlushHook(void (*hook)(const char* path)) { processWide().folderFlushHook.store(hook); }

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
