#include "FilePermissions.h"

#include "StopSignals.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <fcntl.h>
#include <linux/capability.h>
#include <pwd.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace macos {
namespace {

// Against names no one can foresee, a second clash is already unheard of.
constexpr int kNameTries = 100;
constexpr std::size_t kProbeLetters = 10;
// Where the kernel keeps a file's access ACL.
constexpr const char* kAccessAcl = "system.posix_acl_access";

// What a file lets in: its owner, group and mode, and its access ACL as the kernel keeps
// it (empty where it has none beyond its mode).
struct FileAccess {
    uid_t owner = 0;
    gid_t group = 0;
    mode_t mode = 0;
    std::string acl;
};

// The access ACL that `read` gives (an lgetxattr or fgetxattr of it into a buffer, its
// size asked with none); empty where there is none.
template <typename Read>
std::string aclRead(Read read) {
    std::string acl;
    for (int attempt = 0; attempt < kNameTries; ++attempt) {
        const ssize_t size = read(nullptr, 0);
        if (size <= 0) {
            break;
        }
        acl.resize(static_cast<std::size_t>(size));
        const ssize_t got = read(acl.data(), acl.size());
        if (got >= 0) {
            acl.resize(static_cast<std::size_t>(got));
            return acl;
        }
        // Grown meanwhile: asked again.
        acl.clear();
        if (errno != ERANGE) {
            break;
        }
    }
    return acl;
}

FileAccess accessFrom(const struct stat& status) {
    FileAccess access;
    access.owner = status.st_uid;
    access.group = status.st_gid;
    access.mode = status.st_mode & 07777;
    return access;
}

// The access of the file `name` in the folder open as `folder`, which `status` gives as
// stat found it there; a link at the name is not followed.
FileAccess accessOf(int folder, const std::string& name, const struct stat& status) {
    FileAccess access = accessFrom(status);
    // The system reads no attribute relative to a folder's descriptor but through its
    // entry in /proc.
    const std::string path = "/proc/self/fd/" + std::to_string(folder) + "/" + name;
    access.acl = aclRead([&path](void* into, std::size_t size) {
        return ::lgetxattr(path.c_str(), kAccessAcl, into, size);
    });
    return access;
}

// The access of a file the system makes in `folder` for reading and writing by all, its
// umask or default ACL applied; nothing when none can be made.
bool systemNewFileAccess(int folder, FileAccess* access) {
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
        if (known) {
            *access = accessFrom(status);
            access->acl = aclRead([made](void* into, std::size_t size) {
                return ::fgetxattr(made, kAccessAcl, into, size);
            });
        }
        ::close(made);
        return known;
    }
    return false;
}

// Gives the file open as `descriptor` the access `old` (see giveAccessAtPlacing); an owner
// of -1 is left as it is. False, with errno, when its mode cannot be set.
bool takeAccess(int descriptor, const FileAccess& old) {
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

} // namespace

void giveFolderOwner(int made, int folder) {
    struct stat there {};
    if (::fstat(folder, &there) != 0 || there.st_uid == ::geteuid()) {
        return;
    }
    // Only root may give a file away; anyone else's stays theirs, in the folder's group where
    // they are in it.
    if (::fchownat(made, "", there.st_uid, there.st_gid, AT_EMPTY_PATH) != 0) {
        ::fchownat(made, "", static_cast<uid_t>(-1), there.st_gid, AT_EMPTY_PATH);
    }
}

bool giveNewFileAccess(int descriptor, int folder, NewFileOwner whose) {
    FileAccess system;
    bool given = false;
    if (!systemNewFileAccess(folder, &system)) {
        given = ::fchmod(descriptor, 0600) == 0;
    } else {
        // The file made there is the user's own: its group and what it lets in are taken.
        system.owner = static_cast<uid_t>(-1);
        given = takeAccess(descriptor, system);
    }
    if (given && whose == NewFileOwner::FolderOwner) {
        // A change of owner clears the set-ID bits, which a file made for reading and
        // writing does not have; its mode stays the system's.
        giveFolderOwner(descriptor, folder);
    }
    return given;
}

bool mayKeepOwner(uid_t owner) {
    if (::geteuid() == owner) {
        return true;
    }
    // Root gives a file away by the right to change owners, which a process may have
    // given up.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct rights[_LINUX_CAPABILITY_U32S_3] = {};
    if (::syscall(SYS_capget, &header, rights) != 0) {
        return ::geteuid() == 0;
    }
    return (rights[CAP_CHOWN / 32].effective >> (CAP_CHOWN % 32) & 1u) != 0;
}

std::string ownerName(uid_t owner) {
    struct passwd entry {};
    struct passwd* found = nullptr;
    std::string buffer(16384, '\0');
    if (::getpwuid_r(owner, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_name != nullptr && found->pw_name[0] != '\0') {
        return found->pw_name;
    }
    return "user " + std::to_string(owner);
}

std::string notOwnersReason(uid_t owner) {
    return "belongs to " + ownerName(owner) + ", and only its owner may replace it";
}

PlacedAccess giveAccessAtPlacing(int descriptor, int folder, const std::string& name, uid_t* owner,
                                 NewFileOwner whose) {
    struct stat old {};
    const bool standing = ::fstatat(folder, name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
    if (!standing && errno != ENOENT) {
        return PlacedAccess::Failed;
    }
    // Gone since the file was begun, or never there: a new file.
    if (!standing || !S_ISREG(old.st_mode)) {
        return giveNewFileAccess(descriptor, folder, whose) ? PlacedAccess::Given : PlacedAccess::Failed;
    }
    if (!takeAccess(descriptor, accessOf(folder, name, old))) {
        return PlacedAccess::Failed;
    }
    // Only the owner and root may give the file to its owner, and root may lack the right
    // to: the system's answer decides.
    struct stat given {};
    if (::fstat(descriptor, &given) != 0) {
        return PlacedAccess::Failed;
    }
    if (given.st_uid == old.st_uid) {
        return PlacedAccess::Given;
    }
    if (owner != nullptr) {
        *owner = old.st_uid;
    }
    errno = EPERM;
    return PlacedAccess::OthersFile;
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
