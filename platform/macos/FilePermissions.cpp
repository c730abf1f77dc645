#include "FilePermissions.h"

#include "StopSignals.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace macos {
namespace {

// Against names no one can foresee, a second clash is already unheard of.
constexpr int kNameTries = 100;
constexpr std::size_t kProbeLetters = 10;
// Where the kernel keeps a file's access ACL.
constexpr const char* kAccessAcl = "system.posix_acl_access";

// The mode of a file the system makes in `folder` for reading and writing by all, its
// umask or default ACL applied; nothing when none can be made.
bool systemNewFileMode(int folder, mode_t* mode) {
    // A stop signal while the file stands would leave it behind.
    const HeldStopSignals held;
    for (int attempt = 0; attempt < kNameTries; ++attempt) {
        const std::string name = ".~mode-" + unforeseeableLetters(kProbeLetters);
        const int made = ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (made < 0) {
            if (errno == EEXIST) {
                continue;
            }
            return false;
        }
        struct stat status {}, there {};
        const bool known = ::fstat(made, &status) == 0;
        // Only the file made here goes, whatever has been put at its name since.
        if (known && ::fstatat(folder, name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
            there.st_dev == status.st_dev && there.st_ino == status.st_ino) {
            ::unlinkat(folder, name.c_str(), 0);
        }
        ::close(made);
        if (known) {
            *mode = status.st_mode & 0777;
        }
        return known;
    }
    return false;
}

} // namespace

bool giveNewFileMode(int descriptor, int folder) {
    mode_t mode = 0600;
    systemNewFileMode(folder, &mode);
    return ::fchmod(descriptor, mode) == 0;
}

FileAccess accessOf(int folder, const std::string& name, const struct stat& status) {
    FileAccess access;
    access.owner = status.st_uid;
    access.group = status.st_gid;
    access.mode = status.st_mode & 07777;
    // The system reads no attribute relative to a folder's descriptor but through its
    // entry in /proc.
    const std::string path = folder == AT_FDCWD ? name : "/proc/self/fd/" + std::to_string(folder) + "/" + name;
    for (int attempt = 0; attempt < kNameTries; ++attempt) {
        const ssize_t size = ::lgetxattr(path.c_str(), kAccessAcl, nullptr, 0);
        if (size <= 0) {
            break;
        }
        access.acl.resize(static_cast<std::size_t>(size));
        const ssize_t read = ::lgetxattr(path.c_str(), kAccessAcl, access.acl.data(), access.acl.size());
        if (read >= 0) {
            access.acl.resize(static_cast<std::size_t>(read));
            break;
        }
        // Grown meanwhile: asked again.
        access.acl.clear();
        if (errno != ERANGE) {
            break;
        }
    }
    return access;
}

bool takeReplacedAccess(int descriptor, const FileAccess& old) {
    mode_t mode = old.mode;
    // A refusal of either is no fault: the file then stays the user's, or in the user's group.
    if (::fchown(descriptor, old.owner, old.group) != 0) {
        ::fchown(descriptor, static_cast<uid_t>(-1), old.group);
    }
    // The users and groups the old file named, and no others: what the new one took from its
    // folder's default ACL goes. Where it cannot, its group bits, the ACL's mask, go below.
    bool aclAsOld = true;
    if (!old.acl.empty()) {
        aclAsOld = ::fsetxattr(descriptor, kAccessAcl, old.acl.data(), old.acl.size(), 0) == 0;
    } else if (::fremovexattr(descriptor, kAccessAcl) != 0) {
        aclAsOld = errno == ENODATA || errno == EOPNOTSUPP;
    }
    // What the old file gave its group is for that group alone.
    struct stat now {};
    if (!aclAsOld || ::fstat(descriptor, &now) != 0 || now.st_gid != old.group) {
        mode &= ~static_cast<mode_t>(S_ISGID | S_IRWXG);
    }
    // After the owner, as a change of owner clears the set-ID bits, and after the ACL, whose
    // owner, mask and others entries the mode then sets.
    return ::fchmod(descriptor, mode) == 0;
}

std::string unforeseeableLetters(std::size_t count) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string bytes(count, '\0');
    if (::getrandom(bytes.data(), count, GRND_NONBLOCK) != static_cast<ssize_t>(count)) {
        static std::atomic<std::uint64_t> counter{0};
        std::uint64_t mix = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                            (static_cast<std::uint64_t>(::getpid()) << 32) ^ counter.fetch_add(0x9E3779B97F4A7C15u);
        for (char& byte : bytes) {
            mix = (mix ^ (mix >> 31)) * 0xBF58476D1CE4E5B9u;
            byte = static_cast<char>(mix >> 56);
        }
    }
    for (char& byte : bytes) {
        byte = kAlphabet[static_cast<unsigned char>(byte) % (sizeof kAlphabet - 1)];
    }
    return bytes;
}

} // namespace macos
