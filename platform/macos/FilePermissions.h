// The permissions of a file written whole under a name of its own and then renamed over
// the file it replaces, or to where none stood: made for its owner alone while it is
// written, it is given just before the rename what the system would have given a file
// made there plainly, or what the file it replaces had, but never a way in for a group
// that file did not let in.
#pragma once

#include <cstddef>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>

namespace macos {

// [any thread] Gives the file open as `descriptor`, made in the folder open as `folder`,
// the permissions the system gives a file newly created there for reading and writing,
// whether the user's umask decides them or the folder's default ACL, which overrides it.
// They are learnt from such a file, made in the folder under a name no one can foresee
// (the stop signals held while it stands), never written and removed at once: its mode's
// group bits are the ACL's mask, and the new file inherited the ACL's entries when it was
// made, so the two let in the same users and groups. Where no such file can be made, the
// new file stays for its owner alone. False, with errno, when its mode cannot be set.
bool giveNewFileMode(int descriptor, int folder);

// What a file lets in: its owner, group and mode, and its access ACL as the kernel keeps it
// (empty where it has none beyond its mode).
struct FileAccess {
    uid_t owner = 0;
    gid_t group = 0;
    mode_t mode = 0;
    std::string acl;
};

// [any thread] The access of the file `name` in the folder open as `folder` (AT_FDCWD: the
// working folder), which `status` gives as stat found it there; a link at the name is not
// followed.
FileAccess accessOf(int folder, const std::string& name, const struct stat& status);

// [any thread] Gives the file open as `descriptor` the access of the file it replaces: the
// owner only where the system allows it (root saving a user's file), the group where the
// user may give it (a member of that group may), the old file's ACL in place of any the
// new one took from its folder's default ACL, and its mode. A file that ends up in another
// group gets no permission for its group (nor for the users and groups an ACL names), nor
// set-group-ID, and the same for others as the old file had. False, with errno, when its
// mode cannot be set.
bool takeReplacedAccess(int descriptor, const FileAccess& old);

// [any thread] `count` letters and digits from the system's random source (from the clock
// where it has none, so that a name made of them is tried again on a clash), for a file
// name no one can foresee.
std::string unforeseeableLetters(std::size_t count);

} // namespace macos
