#include "HsPendingFile.h"

#include "FilePermissions.h"
#include "NameCut.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace hostsim {
namespace {

namespace fs = std::filesystem;

// More links in a row than this is a loop (the system's own limit).
constexpr int kMostLinks = 40;
// A name taken by something else is tried again under another this many times: against
// names no one can foresee, a second clash is already unheard of.
constexpr int kNameTries = 100;
constexpr const char kNameMark[] = ".hostsim-";
constexpr std::size_t kTailLength = 10;

HsPendingFileHooks& hooks() {
    static HsPendingFileHooks installed;
    return installed;
}

void setError(std::string* error, std::string text) {
    if (error != nullptr) {
        *error = std::move(text);
    }
}

bool sameIdentity(int folder, const std::string& name, dev_t device, ino_t inode) {
    struct stat status {};
    return ::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 && status.st_dev == device &&
           status.st_ino == inode;
}

} // namespace

void setPendingFileHooks(HsPendingFileHooks installed) { hooks() = std::move(installed); }

std::string writtenPath(const std::string& path) {
    fs::path at(path);
    for (int hop = 0; hop < kMostLinks; ++hop) {
        std::error_code code;
        if (!fs::is_symlink(fs::symlink_status(at, code)) || code) {
            break;
        }
        const fs::path target = fs::read_symlink(at, code);
        if (code) {
            break;
        }
        at = target.is_absolute() ? target : at.parent_path() / target;
    }
    return at.string();
}

HsPendingFile::HsPendingFile(const std::string& path) : mPath(path) {
    const fs::path target(writtenPath(path));
    mFolderPath = target.parent_path().empty() ? std::string(".") : target.parent_path().string();
    mTargetName = target.filename().string();
}

HsPendingFile::~HsPendingFile() {
    if (!mCommitted) {
        discard();
    }
}

std::string HsPendingFile::temporary() const {
    return mTemporaryName.empty() ? std::string() : (fs::path(mFolderPath) / mTemporaryName).string();
}

std::string HsPendingFile::failure(const std::string& reason) const {
    return "cannot write " + mPath + (reason.empty() ? std::string() : ": " + reason);
}

bool HsPendingFile::create(std::string* error) {
    discard();
    installStopHandlers();
    if (!mSlot.reserve()) {
        setError(error, failure("more than " + std::to_string(kMostTemporaries) + " files would be written at once"));
        return false;
    }
    // Every later step works from the folder as opened here, whatever happens to the path
    // that led to it or to the run's working folder.
    mFolder = ::open(mFolderPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (mFolder < 0) {
        const int cause = errno;
        mSlot.release();
        setError(error, failure(std::strerror(cause)));
        return false;
    }
    // A file it replaces is one the user may write, as opening it for writing would have
    // it, and the user's own (or the user root): a read-only output stays as it is, and
    // another user's stays theirs. The new file is open to no one else until it is put in
    // place.
    if (!checkOldFile(error)) {
        closeFolder();
        return false;
    }
    // Never longer than the signal handler's table holds.
    const std::size_t longest = macos::longestNameIn(mFolder);
    int cause = EEXIST;
    for (int attempt = 0; attempt < kNameTries && cause == EEXIST; ++attempt) {
        std::string tail = hooks().nameTail ? hooks().nameTail(mTargetName) : std::string();
        const std::string name =
            macos::hiddenNameBeside(mTargetName, longest, kNameMark,
                                    tail.empty() ? macos::unforeseeableLetters(kTailLength) : tail);
        // A stop signal between making the file and recording it would leave it behind.
        HsHeldSignals held;
        const int descriptor =
            ::openat(mFolder, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (descriptor < 0) {
            cause = errno;
            continue;
        }
        struct stat status {};
        if (::fstat(descriptor, &status) != 0) {
            cause = errno;
            ::unlinkat(mFolder, name.c_str(), 0);
            ::close(descriptor);
            break;
        }
        mDescriptor = descriptor;
        mTemporaryName = name;
        mDevice = status.st_dev;
        mInode = status.st_ino;
        mSlot.record(mFolder, name, mDevice, mInode);
        return true;
    }
    closeFolder();
    setError(error, failure(std::strerror(cause)));
    return false;
}

bool HsPendingFile::checkOldFile(std::string* error) {
    struct stat old {};
    if (::fstatat(mFolder, mTargetName.c_str(), &old, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(old.st_mode)) {
        return true;
    }
    if (!macos::mayKeepOwner(old.st_uid)) {
        setError(error, failure("it " + macos::notOwnersReason(old.st_uid)));
        return false;
    }
    if (::faccessat(mFolder, mTargetName.c_str(), W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) != 0) {
        setError(error, failure(std::strerror(errno)));
        return false;
    }
    return true;
}

bool HsPendingFile::seal(std::string* error) {
    if (mDescriptor < 0 || mSealed) {
        setError(error, failure("no file was made"));
        discard();
        return false;
    }
    // The content on the disk now; the access it takes when it is put in place.
    if (::fsync(mDescriptor) != 0) {
        setError(error, failure(std::strerror(errno)));
        discard();
        return false;
    }
    mSealed = true;
    return true;
}

bool HsPendingFile::giveAccess(std::string* error) {
    uid_t owner = 0;
    const macos::PlacedAccess given = macos::giveAccessAtPlacing(mDescriptor, mFolder, mTargetName, &owner);
    int cause = given == macos::PlacedAccess::Given ? 0 : errno;
    cause = cause != 0 ? cause : ::fsync(mDescriptor) == 0 ? 0 : errno;
    if (::close(mDescriptor) != 0 && cause == 0) {
        cause = errno;
    }
    mDescriptor = -1;
    if (given == macos::PlacedAccess::OthersFile) {
        setError(error, failure("it " + macos::notOwnersReason(owner)));
        return false;
    }
    if (cause != 0) {
        setError(error, failure(std::strerror(cause)));
        return false;
    }
    return true;
}

bool HsPendingFile::fill(const HsFileWriter& write, std::string* error) {
    if (!create(error)) {
        return false;
    }
    std::string reason;
    if (!write(mDescriptor, &reason)) {
        setError(error, failure(reason));
        discard();
        return false;
    }
    return seal(error);
}

bool HsPendingFile::trial(std::string* error) {
    if (!create(error)) {
        return false;
    }
    if (hooks().duringTrial) {
        hooks().duringTrial(temporary());
    }
    discard();
    return true;
}

void HsPendingFile::discard() {
    if (mDescriptor >= 0) {
        ::close(mDescriptor);
        mDescriptor = -1;
    }
    mSealed = false;
    if (mFolder >= 0 && !mTemporaryName.empty() && sameIdentity(mFolder, mTemporaryName, mDevice, mInode)) {
        ::unlinkat(mFolder, mTemporaryName.c_str(), 0);
    }
    mTemporaryName.clear();
    closeFolder();
}

void HsPendingFile::closeFolder() {
    // The handler may look through the folder's descriptor until the slot is free.
    mSlot.release();
    if (mFolder >= 0) {
        ::close(mFolder);
        mFolder = -1;
    }
}

bool HsPendingFile::readyToPlace(std::string* error) {
    if (mFolder < 0 || mTemporaryName.empty() || mDescriptor < 0 || !mSealed) {
        setError(error, failure("it was not written whole"));
        return false;
    }
    if (!sameIdentity(mFolder, mTemporaryName, mDevice, mInode)) {
        setError(error, failure("its new file " + temporary() + " was moved or replaced before it was put in place"));
        return false;
    }
    // The check before the run may be long past: whatever stands at the name now is
    // replaced only when it is a regular file.
    struct stat now {};
    if (::fstatat(mFolder, mTargetName.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(now.st_mode)) {
        setError(error, failure("it is not a regular file"));
        return false;
    }
    return giveAccess(error);
}

bool HsPendingFile::place(std::string* error) {
    if (::renameat(mFolder, mTemporaryName.c_str(), mFolder, mTargetName.c_str()) != 0) {
        setError(error, failure(std::strerror(errno)));
        return false;
    }
    mCommitted = true;
    mTemporaryName.clear();
    closeFolder();
    return true;
}

bool HsPendingFile::commit(std::string* error) {
    const HsPlacing placing = putInPlaceTogether({this}, error);
    return placing.failed == 1;
}

HsPlacing putInPlaceTogether(const std::vector<HsPendingFile*>& files, std::string* error) {
    HsPlacing placing;
    if (hooks().beforeChecks) {
        hooks().beforeChecks();
    }
    {
        HsHeldSignals held;
        for (; placing.failed < files.size() && files[placing.failed]->readyToPlace(error); ++placing.failed) {
        }
        if (placing.failed == files.size()) {
            for (placing.failed = 0; placing.failed < files.size() && files[placing.failed]->place(error);
                 ++placing.failed) {
                placing.placed = placing.failed + 1;
                if (hooks().afterRename) {
                    hooks().afterRename(placing.placed);
                }
            }
        }
    }
    for (std::size_t i = placing.placed; i < files.size(); ++i) {
        files[i]->discard();
    }
    return placing;
}

} // namespace hostsim
