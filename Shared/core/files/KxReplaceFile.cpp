#include "KxReplaceFile.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::atomic<unsigned> gTempCounter{0};
constexpr int kNameAttempts = 64;
// More links in a row than this is a loop (the system's own limit).
constexpr int kMostLinks = 40;

// The file a write through path reaches: every symbolic link on the last
// component followed, so that the link stays and the file it leads to is replaced.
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

} // namespace

KxReplacement::KxReplacement(const std::string& path) : target(writtenPath(path)) {
    if (path.empty() || path.back() == '/') return;
    struct stat old {};
    if (::stat(target.c_str(), &old) == 0) {
        // Only a regular file is replaced, and only one the user may write, as an
        // open for writing would have it: a read-only preset stays read-only.
        if (!S_ISREG(old.st_mode) || ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return;
        replacing = true;
        mode = old.st_mode & 07777;
        owner = old.st_uid;
        group = old.st_gid;
    }
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const std::string name = target + ".~" + std::to_string(getpid()) + "-" + std::to_string(gTempCounter++);
        // 0666 lets the user's umask decide, as for any newly created file.
        fd = ::open(name.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0666);
        if (fd >= 0) {
            temporary = name;
            return;
        }
        if (errno != EEXIST) return;
    }
}

KxReplacement::~KxReplacement() { drop(); }

bool KxReplacement::write(const void* data, size_t n) {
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

std::FILE* KxReplacement::stream() {
    if (out == nullptr && fd >= 0) {
        out = ::fdopen(fd, "w+b");
        if (out == nullptr) failed = true;
    }
    return out;
}

bool KxReplacement::closeFile() {
    if (fd < 0) return true;
    const bool closed = out != nullptr ? std::fclose(out) == 0 : ::close(fd) == 0;
    out = nullptr;
    fd = -1;
    return closed;
}

bool KxReplacement::commit() {
    if (fd < 0) return false;
    bool ok = !failed;
    // A stream may have failed a write its writer did not check.
    if (out != nullptr) ok = std::fflush(out) == 0 && std::ferror(out) == 0 && ok;
    // On the disk before the rename: a power cut after it must not leave an
    // empty file in place of the old one.
    ok = ok && ::fsync(fd) == 0;
    if (ok && replacing) {
        // The owner only where the system allows it (root saving a user's file).
        if (::fchown(fd, owner, group) != 0) errno = 0;
        ok = ::fchmod(fd, mode) == 0;
    }
    ok = closeFile() && ok;
    ok = ok && std::rename(temporary.c_str(), target.c_str()) == 0;
    if (!ok) ::unlink(temporary.c_str());
    temporary.clear();
    return ok;
}

void KxReplacement::drop() {
    closeFile();
    if (!temporary.empty()) ::unlink(temporary.c_str());
    temporary.clear();
}

bool writeFileReplacing(const std::string& path, const void* data, size_t n) {
    KxReplacement file(path);
    return file.write(data, n) && file.commit();
}
