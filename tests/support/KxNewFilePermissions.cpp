/*
 * Sets up files and folders with chosen modes, owners and ACLs, and turns what the system then
 * reports into short strings that tests can compare. ACLs are written and read as the raw bytes of
 * the kernel's extended attributes. The case tables pair each setup with the expected string, and
 * the forEach functions build a fresh folder per case, check or prepare it, and hand it to the
 * test's body. The umask is process-wide state that they set for the length of a case. Failed
 * setup calls are told apart by errno, which must be read before another call changes it.
 */
#include "KxNewFilePermissions.h"

#include "KxChildProcess.h"
#include "KxTestHome.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <linux/capability.h>
#include <pwd.h>
#include <filesystem>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace kxtest {

namespace {

constexpr std::uint32_t kAclVersion = 2;
constexpr std::uint32_t kUndefinedId = 0xFFFFFFFFu;

// Appends the low `size` bytes, lowest first, as the ACL attribute stores its numbers: 4242
// (0x1092) in two bytes becomes 92 10.
void put(std::string& bytes, std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// The reverse of put, reading from the highest byte down: 92 10 gives 0x10, then 0x1092. The cast
// to unsigned char keeps a byte such as 0x92 from being sign-extended over the higher bits. The
// caller makes sure that `size` bytes exist at `at`.
std::uint32_t get(const std::string& bytes, std::size_t at, int size) {
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return value;
}

std::string tagName(std::uint32_t tag) {
    switch (tag) {
    case kAclUserObj:
    case kAclUser: return "u:";
    case kAclGroupObj:
    case kAclGroup: return "g:";
    case kAclMask: return "m:";
    case kAclOther: return "o:";
    default: return "?:";
    }
}

} // namespace

namespace {

// The attribute is a four-byte version followed by eight bytes an entry (tag, permissions, id), so
// three entries take 28 bytes. Entries go out in the order given; nothing here sorts them. Flags
// of 0 let the call create the attribute or replace it.
bool setAcl(const std::string& path, const char* attribute, const std::vector<AclEntry>& entries) {
    std::string bytes;
    put(bytes, kAclVersion, 4);
    for (const AclEntry& e : entries) {
        put(bytes, e.tag, 2);
        put(bytes, e.permissions, 2);
        // Only named users and groups carry an id; for other entries the id in the table is
        // ignored and the undefined one is stored.
        put(bytes, e.tag == kAclGroup || e.tag == kAclUser ? e.id : kUndefinedId, 4);
    }
    return ::setxattr(path.c_str(), attribute, bytes.data(), bytes.size(), 0) == 0;
}

} // namespace

bool setDefaultAcl(const std::string& folder, const std::vector<AclEntry>& entries) {
    return setAcl(folder, "system.posix_acl_default", entries);
}

bool setAccessAcl(const std::string& file, const std::vector<AclEntry>& entries) {
    return setAcl(file, "system.posix_acl_access", entries);
}

// Looks at the path itself and not at what a symbolic link points to. A path that cannot be read
// gives mode 0 and no ACL, the same as a file of mode 0000. The mode keeps the set-ID and sticky
// bits.
Permissions permissionsOf(const std::string& path) {
    Permissions p;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return p;
    p.mode = st.st_mode & 07777;
    // Room for the version and 63 entries; when the attribute is absent or cannot be read into
    // this, the ACL stays empty.
    char acl[512];
    const ssize_t n = ::lgetxattr(path.c_str(), "system.posix_acl_access", acl, sizeof acl);
    if (n > 0) p.acl.assign(acl, static_cast<std::size_t>(n));
    return p;
}

// Asks for 0666 so that only the umask or the folder's default ACL takes bits away: umask 022
// gives 0644. The process id keeps parallel test processes apart, and O_EXCL refuses a file left
// there earlier; then the result is the empty Permissions.
Permissions plainNewFile(const std::string& folder) {
    const std::string path = folder + "/plain-" + std::to_string(::getpid());
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return {};
    ::close(fd);
    const Permissions p = permissionsOf(path);
    ::unlink(path.c_str());
    return p;
}

// At least four digits, so 0600 keeps its leading zero and 02660 reads "2660".
std::string octal(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode));
    return text;
}

std::string describe(const Permissions& p) {
    std::string text = octal(p.mode);
    // Starts after the version and takes whole entries only, so an empty ACL leaves just the mode.
    // An id is printed for named entries alone, which is what tells "g::4", the owning group, from
    // "g:4242:6".
    for (std::size_t at = 4; at + 8 <= p.acl.size(); at += 8) {
        const std::uint32_t tag = get(p.acl, at, 2), id = get(p.acl, at + 4, 4);
        text += " " + tagName(tag) + (tag == kAclGroup || tag == kAclUser ? std::to_string(id) : "") + ":" +
                std::to_string(get(p.acl, at + 2, 2));
    }
    return text;
}

// Where a folder has a default ACL, the kernel ignores the umask; the first three settings choose
// umasks that would give 0644 or 0600 instead. In the third the mode reads 0660 although the
// owning group has only read, because with a mask the mode's group bits show the mask.
const std::vector<NewFileSetting>& newFileSettings() {
    static const std::vector<NewFileSetting> settings = {
        {"a default ACL user::rw- group::--- other::--- under umask 022", 022,
         {{kAclUserObj, 6, 0}, {kAclGroupObj, 0, 0}, {kAclOther, 0, 0}}, "0600"},
        {"a default ACL user::rw- group::r-- other::--- under umask 077", 077,
         {{kAclUserObj, 6, 0}, {kAclGroupObj, 4, 0}, {kAclOther, 0, 0}}, "0640"},
        {"a default ACL user::rw- group::r-- group:4242:rw- mask::rw- other::--- under umask 077", 077,
         {{kAclUserObj, 6, 0}, {kAclGroupObj, 4, 0}, {kAclGroup, 6, kOtherGroup}, {kAclMask, 6, 0}, {kAclOther, 0, 0}},
         "0660 u::6 g::4 g:4242:6 m::6 o::0"},
        {"umask 022 and no default ACL", 022, {}, "0644"},
        {"umask 077 and no default ACL", 077, {}, "0600"},
    };
    return settings;
}

namespace {

// The folder made, with the setting's default ACL; the test skipped or failed where not.
void prepareFolder(const std::string& folder, const NewFileSetting& setting) {
    std::error_code code;
    std::filesystem::create_directories(folder, code);
    ASSERT_FALSE(code) << "cannot make " << folder << ": " << code.message();
    if (setting.defaultAcl.empty() || setDefaultAcl(folder, setting.defaultAcl)) return;
    // Kept at once, since building the message may itself change errno.
    const int cause = errno;
    if (cause == EOPNOTSUPP) GTEST_SKIP() << "the file system keeps no ACL: " << std::strerror(cause);
    FAIL() << "the system refuses a default ACL on " << folder << ": " << std::strerror(cause);
}

} // namespace

void forEachNewFileSetting(const std::function<std::string(int index)>& folderFor,
                           const std::function<void(const std::string& folder, const Permissions& system)>& body) {
    int index = 0;
    for (const NewFileSetting& setting : newFileSettings()) {
        SCOPED_TRACE(setting.name);
        // Set before the folder is made and restored at the end of each turn, also on the early
        // returns.
        const ScopedUmask mask(setting.umask);
        const std::string folder = folderFor(index++);
        prepareFolder(folder, setting);
        // A skip or fatal failure in prepareFolder returns only from that helper, so it has to be
        // looked for here before going on.
        if (::testing::Test::IsSkipped() || ::testing::Test::HasFatalFailure()) return;
        const Permissions system = plainNewFile(folder);
        // Checks the table against the real system first, so that a body comparing a writer's file
        // with `system` does not rest on a wrong setup.
        ASSERT_EQ(describe(system), setting.permissions) << "what the system gives a new file there";
        body(folder, system);
        if (::testing::Test::HasFatalFailure()) return;
    }
}

// The expected string describes the old file alone. In the last two cases the owning group has no
// rights, yet the mode reads 0640, since its group bits show the mask of 4.
const std::vector<ReplacedAclCase>& replacedAclCases() {
    constexpr gid_t kAnotherGroup = kOtherGroup + 1;
    static const std::vector<ReplacedAclCase> cases = {
        {"a 0640 file without an ACL in a folder whose default ACL lets group 4243 write", 0640, {},
         {{kAclUserObj, 6, 0}, {kAclGroupObj, 4, 0}, {kAclGroup, 6, kAnotherGroup}, {kAclMask, 6, 0}, {kAclOther, 0, 0}},
         "0640"},
        {"a file whose ACL lets group 4242 read, in a folder without a default ACL", 0,
         {{kAclUserObj, 6, 0}, {kAclGroupObj, 0, 0}, {kAclGroup, 4, kOtherGroup}, {kAclMask, 4, 0}, {kAclOther, 0, 0}},
         {}, "0640 u::6 g::0 g:4242:4 m::4 o::0"},
        {"a file whose ACL lets group 4242 read, in a folder whose default ACL lets group 4243 write", 0,
         {{kAclUserObj, 6, 0}, {kAclGroupObj, 0, 0}, {kAclGroup, 4, kOtherGroup}, {kAclMask, 4, 0}, {kAclOther, 0, 0}},
         {{kAclUserObj, 6, 0}, {kAclGroupObj, 4, 0}, {kAclGroup, 6, kAnotherGroup}, {kAclMask, 6, 0}, {kAclOther, 0, 0}},
         "0640 u::6 g::0 g:4242:4 m::4 o::0"},
    };
    return cases;
}

void forEachReplacedAclCase(const std::function<std::string(int index)>& folderFor,
                            const std::vector<std::string>& names,
                            const std::function<void(const std::string& folder, const Permissions& old)>& body) {
    int index = 0;
    for (const ReplacedAclCase& c : replacedAclCases()) {
        SCOPED_TRACE(c.name);
        const std::string folder = folderFor(index++);
        std::error_code code;
        std::filesystem::create_directories(folder, code);
        ASSERT_FALSE(code) << "cannot make " << folder << ": " << code.message();
        for (const std::string& name : names) {
            const std::string file = folder + "/" + name;
            ASSERT_TRUE(writeFile(file, "old words"));
            // Sets the mode outright, so the umask plays no part. Cases with an ACL start from
            // mode 0, and the ACL then sets the mode bits: 0000 becomes 0640.
            ASSERT_EQ(::chmod(file.c_str(), c.oldMode), 0);
            if (!c.oldAcl.empty() && !setAccessAcl(file, c.oldAcl)) {
                const int cause = errno;
                if (cause == EOPNOTSUPP) GTEST_SKIP() << "the file system keeps no ACL: " << std::strerror(cause);
                FAIL() << "the system refuses an ACL on " << file << ": " << std::strerror(cause);
            }
        }
        // The folder's default after the files are made, which they then do not take.
        if (!c.folderDefault.empty() && !setDefaultAcl(folder, c.folderDefault)) {
            const int cause = errno;
            if (cause == EOPNOTSUPP) GTEST_SKIP() << "the file system keeps no ACL: " << std::strerror(cause);
            FAIL() << "the system refuses a default ACL on " << folder << ": " << std::strerror(cause);
        }
        // Only the first file is measured, as all were made the same way; `names` must therefore
        // hold at least one name.
        const Permissions old = permissionsOf(folder + "/" + names.front());
        ASSERT_EQ(describe(old), c.permissions) << "the old files";
        body(folder, old);
        if (::testing::Test::HasFatalFailure()) return;
    }
}

// umask() returns the mask it replaces, which is kept for the destructor. The mask belongs to the
// whole process, so other threads making files meanwhile get it too.
ScopedUmask::ScopedUmask(mode_t mask) : before(::umask(mask)) {}
ScopedUmask::~ScopedUmask() { ::umask(before); }

// A user outside the group cannot give a new file to it, so the expected file has the user's own
// group, and the group bits and set-group-ID are dropped: 2664 becomes 0604 and 0662 becomes 0602.
// A member keeps both group and mode.
const std::vector<GroupCase>& groupCases() {
    static const std::vector<GroupCase> cases = {
        {"a member replacing its own 0660 file of the group", true, 0660, true, 0660},
        {"a member replacing its own set-group-ID 2660 file of the group", true, 02660, true, 02660},
        {"a member replacing its own 0664 file of the group", true, 0664, true, 0664},
        {"an outsider replacing its own 0660 file of the group", false, 0660, false, 0600},
        {"an outsider replacing its own set-group-ID 2664 file of the group", false, 02664, false, 0604},
        {"an outsider replacing its own 0666 file of the group", false, 0666, false, 0606},
        {"an outsider replacing its own 0662 file of the group", false, 0662, false, 0602},
    };
    return cases;
}

// Giving the file to another user needs root or the right to change owners; without it this
// returns false and the mode is not set.
bool prepareOldFile(const std::string& path, const GroupCase& c) {
    // The mode after the owner, as a change of owner clears the set-ID bits.
    return writeFile(path, "old words") && ::chown(path.c_str(), kUnprivileged, kOtherGroup) == 0 &&
           ::chmod(path.c_str(), c.oldMode) == 0;
}

// A missing file gives "none: " and the reason, which matches no expected string and shows the
// cause in the test's message.
std::string ownerGroupMode(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return std::string("none: ") + std::strerror(errno);
    return std::to_string(st.st_uid) + ":" + std::to_string(st.st_gid) + " " + octal(st.st_mode & 07777);
}

// For the first case this is "65534:4242 0660", for the first outsider "65534:65534 0600".
std::string expectedOwnerGroupMode(const GroupCase& c) {
    return std::to_string(kUnprivileged) + ":" + std::to_string(c.groupKept ? kOtherGroup : kUnprivileged) + " " +
           octal(c.mode);
}

// In each case exactly one of refusedFor and replaced is set. Being able to write the old file is
// not enough: in the first two cases the user may write through an ACL entry or a group, and a
// refusal is still expected. The last two differ only in whether root may change owners.
const std::vector<OwnerCase>& ownerCases() {
    // Group 29 is the system's "audio" on Debian; only its number matters here.
    constexpr gid_t kAudio = 29;
    static const std::vector<OwnerCase> cases = {
        {"daemon's 0600 file given an ACL entry that lets the user write", kDaemon, kDaemon, 0600,
         {{kAclUserObj, 6, 0}, {kAclUser, 6, kUnprivileged}, {kAclGroupObj, 0, 0}, {kAclMask, 6, 0}, {kAclOther, 0, 0}},
         false, {}, "daemon", nullptr},
        {"daemon's group-writable 0664 file of a group the user is in", kDaemon, kAudio, 0664, {}, false, {kAudio},
         "daemon", nullptr},
        {"a 0666 file of a user the system has no name for", kNameless, kNameless, 0666, {}, false, {}, "user 4321",
         nullptr},
        {"the user's own 0640 file", kUnprivileged, kUnprivileged, 0640, {}, false, {}, nullptr, "65534:65534 0640"},
        {"the user's own 0640 file whose ACL lets daemon read", kUnprivileged, kUnprivileged, 0640,
         {{kAclUserObj, 6, 0}, {kAclUser, 4, kDaemon}, {kAclGroupObj, 0, 0}, {kAclMask, 4, 0}, {kAclOther, 0, 0}},
         false, {}, nullptr, "65534:65534 0640 u::6 u:1:4 g::0 m::4 o::0"},
        {"daemon's group-writable 0664 file, replaced by root", kDaemon, kAudio, 0664, {}, true, {}, nullptr,
         "1:29 0664"},
        {"daemon's group-writable 0664 file, saved by root without the right to change owners", kDaemon, kAudio, 0664,
         {}, true, {}, "daemon", nullptr, true},
    };
    return cases;
}

bool prepareOwnedFile(const std::string& path, const OwnerCase& c) {
    return makeOwnedFile(path, "old words", c.owner, c.group, c.mode, c.acl);
}

bool makeOwnedFile(const std::string& path, const std::string& bytes, uid_t owner, gid_t group, mode_t mode,
                   const std::vector<AclEntry>& acl) {
    // The owner comes first because changing it can clear set-ID bits, and the ACL comes after the
    // mode because a later chmod would rewrite the ACL's mask.
    if (!writeFile(path, bytes) || ::chown(path.c_str(), owner, group) != 0 || ::chmod(path.c_str(), mode) != 0) {
        return false;
    }
    return acl.empty() || setAccessAcl(path, acl);
}

// The change holds for the rest of the process, hence its use in a child. Root with all its rights
// needs no step; root without the right to change owners loses just that one capability.
bool becomeCaseUser(std::string& why, const OwnerCase& c) {
    if (!c.asRoot) return becomeUnprivileged(why, c.groups);
    if (!c.withoutChownRight) return true;
    // Version 3 of the interface splits the capabilities over 32-bit words, hence the array; a pid
    // of 0 means the calling thread.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct rights[_LINUX_CAPABILITY_U32S_3] = {};
    if (::syscall(SYS_capget, &header, rights) != 0) {
        why = std::string("capget: ") + std::strerror(errno);
        return false;
    }
    // The sets are read first and written back whole, so every other right stays. Clearing the
    // permitted bit as well as the effective one keeps the process from raising the right again.
    // CAP_CHOWN is 0, so this is bit 0 of word 0.
    rights[CAP_CHOWN / 32].effective &= ~(1u << (CAP_CHOWN % 32));
    rights[CAP_CHOWN / 32].permitted &= ~(1u << (CAP_CHOWN % 32));
    if (::syscall(SYS_capset, &header, rights) != 0) {
        why = std::string("capset: ") + std::strerror(errno);
        return false;
    }
    return true;
}

// The entry lies in storage that a later lookup may overwrite, so the name is copied out at once.
// A failed lookup gives the number, as an unknown user does: 4321 becomes "user 4321".
std::string ownerLabel(uid_t user) {
    const struct passwd* entry = ::getpwuid(user);
    return entry != nullptr ? std::string(entry->pw_name) : "user " + std::to_string(user);
}

std::string ownerAndAccess(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return std::string("none: ") + std::strerror(errno);
    return std::to_string(st.st_uid) + ":" + std::to_string(st.st_gid) + " " + describe(permissionsOf(path));
}

namespace {

// The chmod after writing makes the mode exact whatever the umask: 0666 stays 0666 even under 077.
AccessStep setMode(mode_t mode) {
    return [mode](const std::string& folder, const std::string& file) {
        return writeFile(folder + "/" + file, "old words") && ::chmod((folder + "/" + file).c_str(), mode) == 0;
    };
}

// The step acts on the folder alone and holds its own copy of the entries, since it outlives this
// call.
AccessStep setFolderDefault(std::vector<AclEntry> entries) {
    return [entries](const std::string& folder, const std::string&) { return setDefaultAcl(folder, entries); };
}

} // namespace

// `after` follows what stands once `meanwhile` has run, not what stood at the start. With the old
// 0666 file removed under umask 077, a new file gets 0600. Taking daemon's entry away leaves only
// owner, group and others, which the kernel keeps as a plain mode, so "0640" has no ACL after it.
const std::vector<AccessChange>& accessChanges() {
    const std::vector<AclEntry> daemonMayWrite = {
        {kAclUserObj, 6, 0}, {kAclUser, 6, kDaemon}, {kAclGroupObj, 4, 0}, {kAclMask, 6, 0}, {kAclOther, 0, 0}};
    const std::vector<AclEntry> ownerAndGroup = {{kAclUserObj, 6, 0}, {kAclGroupObj, 4, 0}, {kAclOther, 0, 0}};
    static const std::vector<AccessChange> changes = {
        {"an old 0644 file made 0600", 022, setMode(0644),
         [](const std::string& folder, const std::string& file) { return ::chmod((folder + "/" + file).c_str(), 0600) == 0; },
         "0600"},
        {"an old 0666 file removed, under umask 077", 077, setMode(0666),
         [](const std::string& folder, const std::string& file) { return ::unlink((folder + "/" + file).c_str()) == 0; },
         "0600"},
        {"an old 0640 file given to group 4242", 022, setMode(0640),
         [](const std::string& folder, const std::string& file) {
             // An owner of -1 leaves the owner as it is and changes only the group.
             return ::chown((folder + "/" + file).c_str(), static_cast<uid_t>(-1), kOtherGroup) == 0;
         },
         "0640"},
        {"an old file whose ACL lets daemon write, the entry taken away", 022,
         [daemonMayWrite](const std::string& folder, const std::string& file) {
             return writeFile(folder + "/" + file, "old words") && setAccessAcl(folder + "/" + file, daemonMayWrite);
         },
         [ownerAndGroup](const std::string& folder, const std::string& file) {
             return setAccessAcl(folder + "/" + file, ownerAndGroup);
         },
         "0640"},
        {"a new file in a folder whose default ACL entry for daemon is taken away", 022,
         setFolderDefault(daemonMayWrite), setFolderDefault(ownerAndGroup), "0640"},
        {"a new file in a folder given a default ACL that lets daemon write", 022, {}, setFolderDefault(daemonMayWrite),
         "0660 u::6 u:1:6 g::4 m::6 o::0"},
    };
    return changes;
}

// Reads errno as it stands, so it has to be called straight after the failed step.
bool changeNotAllowed() { return errno == EOPNOTSUPP || errno == EPERM; }

void forEachAccessChange(const std::function<std::string(int index)>& folderFor, const std::vector<std::string>& names,
                         const std::function<void(const std::string& folder, const AccessChange& change)>& body) {
    int index = 0;
    for (const AccessChange& c : accessChanges()) {
        SCOPED_TRACE(c.name);
        const ScopedUmask mask(c.umask);
        const std::string folder = folderFor(index++);
        std::error_code code;
        std::filesystem::create_directories(folder, code);
        ASSERT_FALSE(code) << "cannot make " << folder << ": " << code.message();
        for (const std::string& name : names) {
            // `before` may be empty, as in the last case, and calling an empty std::function would
            // throw.
            if (c.before && !c.before(folder, name)) {
                if (changeNotAllowed()) GTEST_SKIP() << "the system allows no such change here: " << std::strerror(errno);
                FAIL() << std::strerror(errno);
            }
        }
        // `meanwhile` has not run yet: the body runs it between beginning its file and putting it
        // in place. The umask of the case still holds there.
        body(folder, c);
        if (::testing::Test::HasFatalFailure() || ::testing::Test::IsSkipped()) return;
    }
}

// Any failure of lstat counts as no file standing. The plain file is then made under the umask and
// folder default of this moment, so a test calls this after `meanwhile` to learn what its writer
// should match.
std::string accessStandingAt(const std::string& folder, const std::string& file) {
    struct stat st {};
    if (::lstat((folder + "/" + file).c_str(), &st) == 0) return ownerAndAccess(folder + "/" + file);
    const std::string plain = folder + "/plain-" + std::to_string(::getpid());
    const int fd = ::open(plain.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return std::string("none made: ") + std::strerror(errno);
    ::close(fd);
    // Read before the file is removed, because ownerAndAccess looks it up by its path.
    const std::string access = ownerAndAccess(plain);
    ::unlink(plain.c_str());
    return access;
}

} // namespace kxtest
