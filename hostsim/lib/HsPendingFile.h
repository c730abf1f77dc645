// An output on its way: a new file beside the file it replaces, renamed over it only
// once complete, so that a failed write leaves the old file as it was. The new file
// gets a name no one can know beforehand, is made here and nowhere else (never through
// a link, never over a file already there), and is written only through the
// descriptor that made it; it is flushed to the disk before it is renamed, so that a
// crash after the rename cannot leave an empty file where the old one stood. A file
// it replaces must be one the user may write, and the user's own unless the user is
// root (a new file could not stay another user's); the new file is open to its owner
// alone until, just before the rename, it takes the access of what stands at the name
// then (macos::giveAccessAtPlacing): that file's mode, owner and group as far as the
// system allows, and its ACL, or, where none stands, the access the system gives a file
// newly created in that folder, by the umask or the folder's default ACL. Only the file
// made here is ever removed. Several can be filled first and put in place together
// (putInPlaceTogether), so that a run puts all its outputs in place or none.
#pragma once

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
    // when it cannot, or when the file it replaces is one the user may not write or
    // another user's ("it belongs to daemon, and only its owner may replace it").
    bool create(std::string* error);
    // The new file's descriptor from create to seal; -1 otherwise.
    int descriptor() const { return mSealed ? -1 : mDescriptor; }
    // [main thread] Flushes the new file to the disk; false, with "cannot write PATH:
    // REASON", when it fails, and the new file is removed then. It takes its access when
    // it is put in place.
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
    // and sealed, and nothing but a regular file stands at the name; it then takes its
    // access (giveAccess).
    bool readyToPlace(std::string* error);
    // Whether the file at the name, when there is one, may be replaced: the user may
    // write it and it is the user's (or the user root); false, with the reason, if not.
    bool checkOldFile(std::string* error);
    // Gives the new file the access of what stands at the name now, flushes that to the
    // disk and closes it; false, with the reason (whose file it is), when the system
    // refuses or the file there is another user's.
    bool giveAccess(std::string* error);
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
    // Written whole and on the disk; the descriptor stays open for the access it takes
    // when it is put in place.
    bool mSealed = false;
};

// [main thread] Every file in place, or none: each new file is checked to be the one
// written, and each name to hold a regular file or nothing, and each new file takes the
// access of what stands at its name then, before the first is renamed; a file that fails
// the check, or stands at its name as another user's, puts none in place. The stop signals are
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
