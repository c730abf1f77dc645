// The way from the home folder to the preferences folder ($HOME/Library/Preferences) and
// the settings files in it, walked one name at a time from descriptors, so that what is
// read, locked and written is the folder that was checked, whatever is renamed or linked
// meanwhile. A symbolic link on the way (Library, Preferences or the settings file's own
// name) is followed only where its owner is root or owns what it leads to: the rule the
// system keeps for links in shared folders, so that a link that one user puts in their
// home does not lead a run as root (with that home) to another user's settings. A folder
// the walk makes is 0700, and where it is made in another user's folder (root making a
// user's Library, or the home folder itself where it is missing) it takes that folder's
// owner and group, so that the user's own runs go on reading and saving there.
#pragma once

#include <string>
#include <sys/types.h>

namespace macos {

// A link on the way that is not followed.
struct RefusedLink {
    std::string path; // the link's own path
    uid_t linkOwner = 0;
    uid_t ledToOwner = 0;
    bool toFolder = true; // what it leads to is a folder (else a file)
};

class PrefFolder {
public:
    // [any thread] Walks from `home` (as given) through Library to Preferences; with
    // `make`, a folder missing on the way is made.
    PrefFolder(const std::string& home, bool make);
    ~PrefFolder();
    PrefFolder(const PrefFolder&) = delete;
    PrefFolder& operator=(const PrefFolder&) = delete;

    // The preferences folder, open for looking up names in it; -1 where the walk stopped.
    int descriptor() const { return mFolder; }
    // Why the walk stopped (errno: ENOENT where a folder is missing and none was to be
    // made); 0 where it reached the folder, or was stopped by a link (refused()).
    int failure() const { return mFailure; }
    // Whether a link on the way stopped the walk; refusedLink() says which.
    bool refused() const { return !mRefused.path.empty(); }
    const RefusedLink& refusedLink() const { return mRefused; }

    // [any thread] Opens the settings file `name` in the folder for reading, without
    // waiting on a pipe: a link there by the same rule as on the way (refusedLink() then
    // says which, and -1 with errno EACCES). -1 with errno where nothing can be opened
    // (ENOENT where nothing stands there, or a link there leads nowhere).
    int openFile(const std::string& name);

private:
    int mFolder = -1;
    int mFailure = 0;
    std::string mPath;
    RefusedLink mRefused;
};

} // namespace macos
