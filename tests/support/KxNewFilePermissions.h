// What decides the permissions of a new file, for the tests of every writer that makes
// one: a folder's default ACL (set as the kernel takes it, through the
// system.posix_acl_default extended attribute) and the umask, and the permissions the
// system itself gives a file made plainly in a folder, against which a writer's new file
// is compared. Also the cases of a replacement by a user who is or is not a member of the
// replaced file's group, of a replacement of another user's file, and of what changes
// while a file is written.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace kxtest {

// One entry of an ACL as the kernel stores it.
struct AclEntry {
    std::uint16_t tag;
    std::uint16_t permissions; // 4 read, 2 write, 1 execute
    std::uint32_t id;          // a named user's or group's; unused otherwise
};
inline constexpr std::uint16_t kAclUserObj = 0x01, kAclUser = 0x02, kAclGroupObj = 0x04, kAclGroup = 0x08,
                               kAclMask = 0x10, kAclOther = 0x20;

// Sets the folder's default ACL (entries in the kernel's order: owner, named users,
// owning group, named groups, mask, others); false with errno when the system refuses
// it (EOPNOTSUPP: the file system keeps no ACL).
bool setDefaultAcl(const std::string& folder, const std::vector<AclEntry>& entries);

// Sets a file's own (access) ACL, the same way; its mode follows the ACL.
bool setAccessAcl(const std::string& file, const std::vector<AclEntry>& entries);

// A file's permissions: its mode (0777 bits) and its access ACL as the kernel gives it
// (empty when it has none beyond its mode).
struct Permissions {
    mode_t mode = 0;
    std::string acl;
    bool operator==(const Permissions&) const = default;
};
Permissions permissionsOf(const std::string& path);
// The permissions the system gives a file that open(O_CREAT, 0666) makes in folder, as
// touch does; the file is removed again.
Permissions plainNewFile(const std::string& folder);
// "0640" and, where the file has an access ACL, its entries ("0640 u::6 g::4 g:4242:6 m::6 o::0").
std::string describe(const Permissions& permissions);
std::string octal(mode_t mode);

// What a folder and the process hold when a new file is made there.
struct NewFileSetting {
    const char* name;
    mode_t umask;
    std::vector<AclEntry> defaultAcl; // none when empty
    const char* permissions;          // what a file made plainly there gets (describe)
};
// A default ACL giving 600, 640 and 660 (under umasks that would give otherwise), and
// umasks 022 and 077 with none.
const std::vector<NewFileSetting>& newFileSettings();

// [in a test] Runs body for each of newFileSettings(), in a fresh folder (folderFor of its
// index) that holds it, under its umask, with what the system gives a file made plainly
// there (asserted to be what the setting says). A file system that keeps no ACL skips
// the test; a fatal failure ends the loop.
void forEachNewFileSetting(const std::function<std::string(int index)>& folderFor,
                           const std::function<void(const std::string& folder, const Permissions& system)>& body);

// A file replaced in a folder whose default ACL differs from the file's own ACL: the
// replacement keeps the old file's, and takes nothing of the folder's.
struct ReplacedAclCase {
    const char* name;
    mode_t oldMode;                      // before its ACL, when it has one
    std::vector<AclEntry> oldAcl;        // none when empty
    std::vector<AclEntry> folderDefault; // none when empty
    const char* permissions;             // the old file's (describe)
};
const std::vector<ReplacedAclCase>& replacedAclCases();
// [in a test] Runs body for each case with a fresh folder (folderFor of its index) that
// holds, as the case has them, an old file ("old words") at each of names, and the old
// files' permissions. A file system that keeps no ACL skips the test; a fatal failure ends
// the loop.
void forEachReplacedAclCase(const std::function<std::string(int index)>& folderFor,
                            const std::vector<std::string>& names,
                            const std::function<void(const std::string& folder, const Permissions& old)>& body);

// The umask while it lives.
class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask);
    ~ScopedUmask();
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

private:
    mode_t before;
};

// A group no user of the machine is in (the kernel needs no entry for it in /etc/group).
inline constexpr gid_t kOtherGroup = 4242;
// The unprivileged user (and group) a replacement runs as in these cases.
inline constexpr uid_t kUnprivileged = 65534;

// A file of the unprivileged user's in kOtherGroup, replaced by that user, a member of
// that group or not.
struct GroupCase {
    const char* name;
    bool member; // the user is in kOtherGroup
    mode_t oldMode;
    bool groupKept; // the new file is kOtherGroup's (otherwise the user's own group)
    mode_t mode;    // the new file's mode
};
const std::vector<GroupCase>& groupCases();
// The old file as the case has it: the unprivileged user's, kOtherGroup's, and its mode.
bool prepareOldFile(const std::string& path, const GroupCase& c);
// "OWNER:GROUP MODE" of a file, as the cases' expectations are told.
std::string ownerGroupMode(const std::string& path);
std::string expectedOwnerGroupMode(const GroupCase& c);

// A user with a name of its own (daemon) and one the system has no name for.
inline constexpr uid_t kDaemon = 1;
inline constexpr uid_t kNameless = 4321;

// A file replaced by a user who is not its owner, or who is, or by root: refused where the
// new file could not stay its owner's, and then left exactly as it was.
struct OwnerCase {
    const char* name;
    uid_t owner;
    gid_t group;
    mode_t mode;
    std::vector<AclEntry> acl; // none when empty
    bool asRoot;               // otherwise as kUnprivileged
    std::vector<gid_t> groups; // the unprivileged user's
    const char* refusedFor;    // the owner as the refusal names them; null: replaced
    const char* replaced;      // what the new file then is (ownerGroupMode and describe)
    bool withoutChownRight = false; // root that gave up the right to change owners
};
const std::vector<OwnerCase>& ownerCases();
// The old file ("old words") as the case has it; false with errno (EOPNOTSUPP: the file
// system keeps no ACL).
bool prepareOwnedFile(const std::string& path, const OwnerCase& c);
// A file of `bytes` with that owner, group, mode and ACL (none when empty); false with
// errno, as prepareOwnedFile.
bool makeOwnedFile(const std::string& path, const std::string& bytes, uid_t owner, gid_t group, mode_t mode,
                   const std::vector<AclEntry>& acl);
// [in a child] Becomes the case's user; false with the reason when it cannot.
bool becomeCaseUser(std::string& why, const OwnerCase& c);
// The system's name for a user ("user N" where it has none).
std::string ownerLabel(uid_t user);
// "OWNER:GROUP MODE" and the ACL (describe) of a file.
std::string ownerAndAccess(const std::string& path);

// Something that changes the access of what stands at `file` in `folder` (which may not
// exist): the file's mode, group or ACL, its removal, the folder's default ACL.
using AccessStep = std::function<bool(const std::string& folder, const std::string& file)>;
// A file begun under `before` and put in place after `meanwhile`: it has the access that
// stands at the commit. A step that fails leaves errno: EOPNOTSUPP where the file system
// keeps no ACL, EPERM where the test is not root.
struct AccessChange {
    const char* name;
    mode_t umask;
    AccessStep before;    // the folder and the old file as they are when the file is begun
    AccessStep meanwhile; // while it is written
    const char* after;    // what the new file then has (describe)
};
const std::vector<AccessChange>& accessChanges();
// Whether a step failed for what the file system or the test's user allows (errno).
bool changeNotAllowed();
// [in a test] Runs body for each of accessChanges(), in a fresh folder (folderFor of its
// index), under its umask, with its `before` done for each of names. A step the system
// does not allow here skips the test; a fatal failure ends the loop.
void forEachAccessChange(const std::function<std::string(int index)>& folderFor, const std::vector<std::string>& names,
                         const std::function<void(const std::string& folder, const AccessChange& change)>& body);
// What the system gives now at `file` in `folder`: the file's ownerAndAccess where one
// stands, else those of a file made plainly there (the system's own answer).
std::string accessStandingAt(const std::string& folder, const std::string& file);

} // namespace kxtest
