// Saving over an existing file without ever losing it: the new content goes to a fresh
// file in the same folder, hidden and named so that no one can foresee it, written
// through the descriptor that created it, and replaces the old one by rename only once
// every byte, the flush to the disk and the close have succeeded; the folder is then
// flushed too, so that a power cut cannot bring the old file back. Until then, and
// whenever a step fails, the old file stays as it was and the new one is removed. Every
// step after the folder is found works from the folder as it was opened then. The new
// file is readable by its owner alone until it is whole: the commit gives it the access
// of what stands at the name then (giveAccessAtPlacing): the old file's owner, mode and
// ACL (no permission for another group than the old file's), or the access the system
// gives a file newly created in that folder, under the user's umask or the folder's
// default ACL. Another user's file is never replaced, as the new file could not stay
// theirs, unless by root. Every file of the program that replaces another is written
// so: the library's saves and the preference store's settings files alike.
#pragma once

#include "FilePermissions.h"
#include "StopSignals.h"

#include <cstddef>
#include <cstdio>
#include <string>
#include <sys/types.h>

namespace macos {

// Whose file is written. A file the user asked to save is the file a write through
// its path would reach: a symbolic link there is written through and stays. A file
// the library writes of its own accord (a cache beside a sample from someone else's
// folder) is only ever a regular file at its own name: a link, a folder, a pipe or
// anything else that stands there, or appears there before the commit, is left
// exactly as it is and the write refused.
enum class ReplaceTarget { UserFile, OwnFile };

// One file on its way to replacing another (or to being created). A target that is
// not a regular file, or that the user may not write, is refused as opening it for
// writing would be; so is a path the system cannot look up (a loop of links among
// them), and errno then holds the system's reason. For what stands at the name and is
// no regular file, errno holds the reason an open for writing gives for a folder and
// for a link it may not follow; a pipe, a socket or a device, which such an open would
// wait on, write to or refuse with "No such device or address", is simply not replaced:
//   a folder (or a name ending in '/')               EISDIR   "Is a directory"
//   a symbolic link at the library's own file's name ELOOP    "Too many levels of symbolic links"
//   a pipe, a socket or a device                     ENOTSUP  "Operation not supported"
// An empty name gives ENOENT. A regular file of another user, where the user is not
// root, is refused with EPERM, here and again at the commit should it have become
// another's meanwhile; replacementRefusal() then names its owner.
class FileReplacement {
public:
    // [any thread, which also writes and ends it] Creates the new file beside path (same folder, so the final
    // rename never crosses file systems); isOpen() tells whether it could be. Its
    // name is ".NAME.~" and ten letters and digits no one can foresee, the target's
    // NAME cut short (never inside a character) where all would not fit in one name.
    explicit FileReplacement(const std::string& path, ReplaceTarget whose = ReplaceTarget::UserFile);
    // [any thread, which also writes and ends it] The same for the entry named by path's
    // last part in the folder open as `folder` (found by the caller, path naming it in
    // messages), never looked up again by its path. A file made where none stood is
    // `owner`'s (giveNewFileAccess).
    FileReplacement(int folder, const std::string& path, ReplaceTarget target, NewFileOwner owner);
    // [any thread] A replacement never committed is removed: the target stays.
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    bool isOpen() const { return fd >= 0; }
    // [any thread] Where the new file stands until the commit; empty without one.
    const std::string& temporaryName() const { return temporary; }
    // [any thread] Writes all n bytes to the new file; false (and the commit
    // fails) when the system refuses any of them.
    bool write(const void* data, size_t n);
    // [any thread] A "w+b" stream over the new file's descriptor, made on the
    // first call and owned by the replacement (do not close it); null without a
    // file.
    std::FILE* stream();
    // [any thread] Flushes the new file to the disk, gives it the access of what
    // stands at the target now, closes it, renames it over the target and flushes the
    // folder. True when the target now holds the new content; otherwise the new file is
    // removed and the target untouched.
    bool commit();
    // [any thread] Closes and removes the new file; the target stays as it was.
    void drop();

private:
    void begin(int folder);
    bool closeFile();
    bool putInPlace();
    bool putOwnFileInPlace();
    void flushFolder();

    // From before the new file is made until it is renamed or removed, in the thread that
    // makes, writes and ends the replacement: a stop signal that thread takes waits until
    // then, and a write past the file-size limit fails (EFBIG) instead of ending the
    // program with the new file left beside the target.
    HeldStopSignals held;
    std::string target;
    // The target's name and the new file's in the folder, and the new file's path.
    std::string name;
    std::string temporaryLeaf;
    std::string temporary;
    bool ownFile = false;
    NewFileOwner newOwner = NewFileOwner::Maker;
    // The folder, open for reading where it may be read (so that it can be flushed).
    int folderFd = -1;
    int fd = -1;
    std::FILE* out = nullptr;
    bool failed = false;
    // A regular file stood at the name when the new one was made.
    bool replacing = false;
};

// [any thread] ": " and why the calling thread's last replacement was refused where
// errno alone cannot tell it (": it belongs to daemon, and only its owner may replace
// it"), to follow the notice of a failed save; empty otherwise. errno stays as it is.
std::string replacementRefusal();

// [tests] Called with the target's path each time a replacement has flushed its folder
// after the rename, in every copy of the platform in the program; null ends it.
void setFolderFlushHook(void (*hook)(const char* path));

// [any thread] Writes the n bytes at data to path through a file beside it.
// False, with an existing file at path untouched, when the file cannot be
// created or a write, the flush or the close fails.
bool writeFileReplacing(const std::string& path, const void* data, size_t n,
                        ReplaceTarget whose = ReplaceTarget::UserFile);

} // namespace macos
