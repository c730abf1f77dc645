// An output on its way: a new file beside the file it replaces, renamed over it only
// once complete, so that a failed write leaves the old file as it was. The new file
// gets a name no one can know beforehand, is made here and nowhere else (never through
// a link, never over a file already there), and is written only through the
// descriptor that made it; it is flushed to the disk before it is renamed, so that a
// crash after the rename cannot leave an empty file where the old one stood. A file
// it replaces must be one the user may write; the new file is open to its owner alone
// until, before the rename, it takes that file's mode, owner and group as far as the
// system allows, and its ACL (macos::takeReplacedAccess), or, where none stood, the
// permissions the system gives a file newly created in that folder, by the umask or
// the folder's default ACL (macos::giveNewFileMode). Only the file made here is ever
// removed. Several can be filled first and put in place together
// (putInPlaceTogether), so that a run puts all its outputs in place or none.
#pragma once

#include "FilePermissions.h"
#include "HsTemporaryName.h"

#include <cstddef>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace hostsim {

// [main thread] Fills a new file through its descriptor (open for reading and
// writing, at its start), false with the reason (the system's words) when it cannot.
using HsFileWriter = std::function<bool(int descriptor, std::string* reason)>;

// [main thread] The file a write to `path` replaces: `path` with every symbolic
// link on its last component followed (a link to a file that does not exist yet
// leads to that file).
std::string writtenPath(const std::string& path);

// How putting files in place together ended.
struct HsPlacing {
    // The file that could not be put in place (its fault in the error), or the count
    // of files when all were.
    std::size_t failed = 0;
    // The files put in place before it (all before `failed`).
    std::size_t placed = 0;
};

class HsPendingFile {
public:
    // [main thread] Makes nothing yet.
    explicit HsPendingFile(const std::string& path);
    // Removes the new file unless it was put in place.
    ~HsPendingFile();
    HsPendingFile(const HsPendingFile&) = delete;
    HsPendingFile& operator=(const HsPendingFile&) = delete;

    // The output's path as written.
    const std::string& path() const { return mPath; }
    // The new file's path, once made (empty before): a run may read back what it wrote.
    std::string temporary() const;

    // [main thread] Makes the new file, empty; false, with "cannot write PATH: REASON",
    // when it cannot, or when the file it replaces is one the user may not write.
    bool create(std::string* error);
    // The new file's descriptor from create to seal; -1 otherwise.
    int descriptor() const { return mDescriptor; }
    // [main thread] Gives the new file the mode and owner of the file it replaces (or a new
    // file's permissions there), flushes it to the disk and closes it; false, with
    // "cannot write PATH: REASON", when any fails, and the new file is removed then.
    bool seal(std::string* error);
    // [main thread] create, `write`, seal; false, with "cannot write PATH: REASON", when
    // any fails, and the new file is removed then.
    bool fill(const HsFileWriter& write, std::string* error);
    // [main thread] Whether the new file can be made: one is made and removed at once
    // (create's refusals, false with the reason).
    bool trial(std::string* error);
    // [main thread] Removes the new file, when it is still the one made here.
    void discard();
    // [main thread] Puts the sealed file in place, over a regular file or where none
    // is (putInPlaceTogether of this one alone).
    bool commit(std::string* error);
    // [main thread] "cannot write PATH" and the reason, when there is one.
    std::string failure(const std::string& reason) const;

private:
    friend HsPlacing putInPlaceTogether(const std::vector<HsPendingFile*>& files, std::string* error);
    // Whether the file can be put in place now: the new file is still the one made here
    // and sealed, and nothing but a regular file stands at the name.
    bool readyToPlace(std::string* error) const;
    // The mode and owner of the file the new one replaces, when there is one; false, with
    // the reason, when the user may not write it.
    bool takeOldFile(std::string* error);
    bool place(std::string* error);
    void closeFolder();

    std::string mPath;
    std::string mFolderPath;
    std::string mTargetName;
    std::string mTemporaryName;
    int mFolder = -1;
    int mDescriptor = -1;
    dev_t mDevice = 0;
    ino_t mInode = 0;
    HsTemporaryName mSlot;
    bool mCommitted = false;
    // What the new file takes of the file it replaces before it is renamed over it.
    bool mReplacing = false;
    macos::FileAccess mReplaced;
};

// [main thread] Every file in place, or none: each new file is checked to be the one
// written, and each name to hold a regular file or nothing, before the first is
// renamed, and a file that fails the check puts none in place. The stop signals are
// held from the first check to the last rename and act once all are done. Only a
// rename the system refuses after the checks leaves the files before it in place, and
// `error` then says which. The new files not put in place are removed.
HsPlacing putInPlaceTogether(const std::vector<HsPendingFile*>& files, std::string* error);

// For tests: each run of the steps where timing decides is made to happen on cue.
struct HsPendingFileHooks {
    // The random part of each name tried for a new file beside `output` (the file name of
    // what it replaces); empty for a random one.
    std::function<std::string(const std::string& output)> nameTail;
    // Before the files put in place together are checked.
    std::function<void()> beforeChecks;
    // After each rename of files put in place together, with the count now in place.
    std::function<void(std::size_t placed)> afterRename;
    // While a trial's new file stands, with its path.
    std::function<void(const std::string& file)> duringTrial = {};
};
// [main thread] Replaces the hooks (none by default).
void setPendingFileHooks(HsPendingFileHooks hooks);

} // namespace hostsim
