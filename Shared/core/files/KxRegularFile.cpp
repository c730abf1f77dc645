#include "KxRegularFile.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string canonical(const std::string& path) {
    std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path.c_str(), nullptr), &std::free);
    return resolved ? std::string(resolved.get()) : std::string();
}

bool isUnder(const std::string& target, const std::string& root) {
    if (root.empty() || target.size() <= root.size()) return false;
    if (root == "/") return target[0] == '/';
    return target.compare(0, root.size(), root) == 0 && target[root.size()] == '/';
}

// The path to open for an entry of folder: the entry itself when it is a regular
// file, the target of a link that stays inside the folder; empty for anything
// else. The entry is examined without following it, so that nothing is opened
// merely to find out what it is.
std::string entryTarget(const std::string& folder, const std::string& name) {
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) return {};
    std::string path = folder;
    if (path.empty() || path.back() != '/') path += '/';
    path += name;
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) return {};
    if (S_ISREG(st.st_mode)) return path;
    if (!S_ISLNK(st.st_mode)) return {};
    const std::string target = canonical(path);
    if (!isUnder(target, canonical(folder))) return {};
    if (stat(target.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
    return target;
}

} // namespace

KxRegularFile::~KxRegularFile() { close(); }

void KxRegularFile::close() {
    if (fd >= 0) ::close(fd);
    fd = -1;
    bytes = 0;
}

int KxRegularFile::release() {
    const int handed = fd;
    fd = -1;
    bytes = 0;
    return handed;
}

bool KxRegularFile::openResolved(const char* path, bool followLinks) {
    close();
    if (path == nullptr || path[0] == 0) return false;
    // Non-blocking: a pipe without a writer, or a device, must not hold the caller here.
    const int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | (followLinks ? 0 : O_NOFOLLOW);
    int opened = -1;
    do {
        opened = ::open(path, flags);
    } while (opened < 0 && errno == EINTR);
    if (opened < 0) return false;
    struct stat st {};
    if (fstat(opened, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) {
        ::close(opened);
        return false;
    }
    fd = opened;
    bytes = static_cast<std::uint64_t>(st.st_size);
    return true;
}

bool KxRegularFile::open(const char* path) { return openResolved(path, true); }

bool KxRegularFile::openIn(const std::string& folder, const std::string& name) {
    close();
    const std::string target = entryTarget(folder, name);
    // The target has no link left in it; one that appears there now is not followed.
    return !target.empty() && openResolved(target.c_str(), false);
}

bool KxRegularFile::readAt(std::uint64_t offset, void* dst, std::size_t n) const {
    if (fd < 0 || (dst == nullptr && n > 0)) return false;
    auto* p = static_cast<unsigned char*>(dst);
    while (n > 0) {
        if (offset > static_cast<std::uint64_t>(LLONG_MAX)) return false;
        const ssize_t got = pread(fd, p, n, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        p += got;
        n -= static_cast<std::size_t>(got);
        offset += static_cast<std::uint64_t>(got);
    }
    return true;
}

bool Kx_isRegularFileIn(const std::string& folder, const std::string& name) { return !entryTarget(folder, name).empty(); }
