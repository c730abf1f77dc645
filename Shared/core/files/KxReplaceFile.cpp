#include "KxReplaceFile.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {
std::atomic<unsigned> gTempCounter{0};
constexpr int kNameAttempts = 64;
} // namespace

std::string createFileBeside(const std::string& path) {
    if (path.empty() || path.back() == '/') return {};
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const std::string temp = path + ".~" + std::to_string(getpid()) + "-" + std::to_string(gTempCounter++);
        // 0666 lets the user's umask decide, as for any newly created file.
        const int fd = open(temp.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
        if (fd >= 0) {
            close(fd);
            return temp;
        }
        if (errno != EEXIST) return {};
    }
    return {};
}

bool replaceFileWith(const std::string& temp, const std::string& target, bool ok) {
    if (temp.empty()) return false;
    if (ok && std::rename(temp.c_str(), target.c_str()) == 0) return true;
    std::remove(temp.c_str());
    return false;
}

bool writeFileReplacing(const std::string& path, const void* data, size_t n) {
    const std::string temp = createFileBeside(path);
    if (temp.empty()) return false;
    FILE* f = std::fopen(temp.c_str(), "wb");
    if (f == nullptr) return replaceFileWith(temp, path, false);
    bool ok = n == 0 || std::fwrite(data, 1, n, f) == n;
    ok = std::fflush(f) == 0 && ok;
    ok = fsync(fileno(f)) == 0 && ok;
    ok = std::fclose(f) == 0 && ok;
    return replaceFileWith(temp, path, ok);
}
