/*
 * Mounts a 64 KiB tmpfs, lets the caller write first, and then uses up the remaining space,
 * reporting success only if writing stopped with ENOSPC.
 */
#include "KxFullDisk.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace kxtest {

bool mountFullDisk(const std::string& folder, const std::function<bool()>& fill, std::string& why) {
    if (::mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k") != 0) {
        why = std::string("mount tmpfs: ") + std::strerror(errno);
        return false;
    }
    if (!fill()) {
        why = "the old file could not be written";
        return false;
    }
    const int fd = ::open((folder + "/filler").c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    static const char block[4096] = {};
    while (fd >= 0 && ::write(fd, block, sizeof block) > 0) {
    }
    // Once whole blocks no longer fit, single bytes take any space that is left.
    while (fd >= 0 && ::write(fd, block, 1) > 0) {
    }
    // Saved at once, because close may change errno.
    const int stopped = errno;
    if (fd < 0 || ::close(fd) != 0 || stopped != ENOSPC) {
        why = "the disk could not be filled";
        return false;
    }
    return true;
}

} // namespace kxtest
