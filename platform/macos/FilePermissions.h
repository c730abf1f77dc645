// The permissions of a file written whole under a name of its own and then renamed over
// the file it replaces, or to where none stood: made for its owner alone while it is
// written, it is given just before the rename what stands at the name then: the access
// of the file it replaces, which must stay its owner's, or what the system would give a
// file made there plainly; but never a way in for a group that file did not let in.
#pragma once

#include <cstddef>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>

namespace macos {

// Whose a file is that is made where none stood.
enum class NewFileOwner {
    // The user who makes it, as the system gives it.
    Maker,
    // The folder's owner and group where the folder is another user's and the system lets
    // the file be given to them (root making a user's settings): what a privileged run
    // makes in a user's home stays for the user to read and replace.
    FolderOwner,
};

// [any thread] Gives what was just made (a file or a folder, open as `made`) in the folder
// open as `folder` that folder's owner and group, where the folder is another user's and
// the system allows it; otherwise it stays as it is. Its mode is kept.
void giveFolderOwner(int made, int folder);

// [any thread] Gives the file open as `descriptor`, made in the folder open as `folder`,
// the whole access the system gives a file newly created there for reading and writing,
// whether the user's umask decides it or the folder's default ACL, which overrides it:
// its group, its mode and its ACL entries, as they stand now. They are learnt from such a
// file, made in the folder under a name no one can foresee (the stop signals held while it
// stands), never written and removed at once. Where no such file can be made, the new file
// stays for its owner alone. With NewFileOwner::FolderOwner it then takes the folder's
// owner and group (giveFolderOwner). False, with errno, when its access cannot be set.
bool giveNewFileAccess(int descriptor, int folder, NewFileOwner whose = NewFileOwner::Maker);

// [any thread] Whether a file of `owner` may be replaced by this process: only by a file
// that stays that owner's, which only its owner makes, or root, who may give a file away
// (a process with the right to change owners).
bool mayKeepOwner(uid_t owner);

// [any thread] The owner as the user knows them: the user name where the system has one,
// else "user N".
std::string ownerName(uid_t owner);

// [any thread] Why a file of `owner` is not replaced, after the name of that file:
// "belongs to daemon, and only its owner may replace it".
std::string notOwnersReason(uid_t owner);

// How giving a file its access just before it is put in place went.
enum class PlacedAccess {
    Given,
    // The file at the name is another user's, and the new file could not stay theirs:
    // nothing is to be put in place (errno EPERM).
    OthersFile,
    // The system refused (errno).
    Failed,
};

// [any thread] Gives the file open as `descriptor`, about to be renamed to `name` in the
// folder open as `folder`, the access of what stands there now, learnt again here however
// long ago the file was begun. Where a regular file stands, its access, where the new file
// can be that file's owner's (checked once given; else OthersFile, with the owner in
// `owner`): the owner where the system allows it (root saving a user's file), the group
// where the user may give it (a member of that group may), the old file's ACL in place of
// any the new one took from its folder's default ACL, and its mode; a file that ends up in
// another group gets no permission for its group (nor for the users and groups an ACL
// names), nor set-group-ID, and the same for others as the old file had. Where no regular
// file stands, a new file's (giveNewFileAccess, for `whose`).
PlacedAccess giveAccessAtPlacing(int descriptor, int folder, const std::string& name, uid_t* owner,
                                 NewFileOwner whose = NewFileOwner::Maker);

// [any thread] `count` letters and digits from the system's random source (from the clock
// where it has none, so that a name made of them is tried again on a clash), for a file
// name no one can foresee.
std::string unforeseeableLetters(std::size_t count);

} // namespace macos
