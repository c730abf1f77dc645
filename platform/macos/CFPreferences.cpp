#include "CFPreferences.h"

#include "CFUserNotification.h"
#include "FilePermissions.h"
#include "FileReplacement.h"
#include "MacFolders.h"
#include "PrefDomain.h"
#include "PrefFolder.h"
#include "ProcessWide.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace macos {
namespace {

// Values set and not yet synchronised, per domain file (nullopt = removal).
using Pending = std::map<std::string, std::optional<PrefValue>>;

std::mutex& storeMutex() {
    static std::mutex m;
    return m;
}

// An object, not a block that is never freed: a plug-in bundle that unloads
// takes it along instead of leaving it behind unreachable.
std::map<std::string, Pending>& pendingByFile() {
    static std::map<std::string, Pending> p;
    return p;
}

// The name of a domain's file in the preferences folder.
std::string domainFileName(const std::string& applicationID) { return applicationID + ".plist"; }

// A settings file larger than this is not read (nor ever rewritten).
constexpr off_t kMaxDomainFileBytes = 64 << 20;

// What a domain's file holds now. A file that exists but cannot be read whole (not a
// regular file, unreadable, garbled, cut short, not a dictionary, or past the bounds a file
// is read within) is not readable: it shows no values, and no write replaces it, because a
// write rebuilt from what could be read would destroy the entries that could not.
struct LoadedDomain {
    PrefDomain domain;
    // The file's bytes as read.
    std::string bytes;
    bool readable = true;
    // Why the file was not read, where the user is told so on reading: the system's reason
    // (errno), or a file past the bounds a settings file is read within.
    std::string notRead;
    // Why it cannot be read whole where the reading itself had nothing to tell.
    std::string problem;
};

// The problem with a file that is no regular file.
std::string notRegular(mode_t kind) {
    return S_ISDIR(kind) ? std::strerror(EISDIR) : "it is not a regular file";
}

// [folder walked] The domain file `name` in the preferences folder.
LoadedDomain loadDomain(PrefFolder& folder, const std::string& name) {
    LoadedDomain loaded;
    if (folder.descriptor() < 0) {
        // No preferences folder yet: no file. A link not followed has nothing read.
        loaded.readable = folder.failure() == ENOENT;
        if (!loaded.readable && !folder.refused()) loaded.notRead = std::strerror(folder.failure());
        return loaded;
    }
    // Non-blocking, and a regular file only: a pipe in its place must not hold the caller.
    const int fd = folder.openFile(name);
    if (fd < 0) {
        const int reason = errno;
        loaded.readable = reason == ENOENT;
        if (!loaded.readable && !folder.refused()) loaded.notRead = std::strerror(reason);
        return loaded;
    }
    struct stat st {};
    std::string bytes;
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0 && st.st_size <= kMaxDomainFileBytes;
    if (!ok) {
        loaded.problem = !S_ISREG(st.st_mode) ? notRegular(st.st_mode)
                                              : "it is larger than the 64 MiB a settings file is read up to";
    } else {
        bytes.resize(static_cast<size_t>(st.st_size));
        size_t got = 0;
        while (got < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) loaded.notRead = std::strerror(errno);
            if (n <= 0) break;
            got += static_cast<size_t>(n);
        }
        ok = got == bytes.size();
        if (!ok) loaded.problem = "it was cut short while it was read";
    }
    ::close(fd);
    if (!ok) {
        loaded.readable = false;
        return loaded;
    }
    loaded.bytes = bytes;
    // An empty file holds no entries: there is nothing in it to lose.
    if (bytes.empty()) return loaded;
    std::optional<PrefDomain> parsed = PrefDomain::parse(bytes.data(), bytes.size(), &loaded.notRead);
    if (parsed) {
        loaded.domain = std::move(*parsed);
    } else {
        loaded.readable = false;
        loaded.problem = "it is not a whole property list, and a save would lose what it holds";
    }
    return loaded;
}

// The lock held across the read, merge and write of a synchronisation: another
// process synchronising a domain in the same folder waits for it, and then merges
// its own values into what this one wrote instead of writing over it. It is taken
// on the preferences folder itself, since each write replaces the domain's file
// and a lock file beside it would stay behind after the settings are removed; the
// system releases it when the holder closes the folder or ends.
class FolderLock {
public:
    explicit FolderLock(int folder) {
        if (folder < 0) return;
        fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        while (fd >= 0 && flock(fd, LOCK_EX) != 0) {
            if (errno != EINTR) release();
        }
    }
    ~FolderLock() { release(); }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    bool held() const { return fd >= 0; }

private:
    void release() {
        if (fd >= 0) {
            const int reason = errno;
            ::close(fd);
            errno = reason;
        }
        fd = -1;
    }
    int fd = -1;
};

// Why a write of a domain's file failed, in words; empty where it did not.
// The file is the store's own: only a regular file at its own name is replaced, never
// what a link there leads to (a program run as root with another user's home would
// otherwise write wherever that user's link points), and it keeps its owner, group, mode
// and ACL, or is not replaced at all; one made new in another user's folder is that
// user's. The stop signals and SIGXFSZ wait while the new file stands beside it.
std::string writeDomainFile(int folder, const std::string& file, const std::string& text) {
    FileReplacement replacement(folder, file, ReplaceTarget::OwnFile, NewFileOwner::FolderOwner);
    bool ok = replacement.write(text.data(), text.size());
    if (auto* hook = processWide().preferencesWriteHook.load(); ok && hook != nullptr) {
        hook(replacement.temporaryName().c_str());
    }
    if (ok && replacement.commit()) return {};
    const int reason = errno;
    const std::string refusal = replacementRefusal();
    // Whose file it is, where it is another user's.
    if (!refusal.empty()) return refusal.substr(2);
    if (reason == ELOOP) return "it is a symbolic link, and settings are never saved through one";
    if (reason == ENOTSUP) return "it is not a regular file";
    return std::strerror(reason != 0 ? reason : EIO);
}

// A notice, shown as it goes out of scope: declared before the store's locks are taken, it
// is shown once they are let go (a notice policy may call back into the store).
struct Telling {
    std::string text;
    ~Telling() {
        if (!text.empty()) {
            CFUserNotificationDisplayNotice(0, kCFUserNotificationCautionAlertLevel, "Preferences", text.c_str(), "OK");
        }
    }
};

// Each problem is told once in the program's run, by whichever copy of the store meets it
// first (the program's or a plug-in's), whatever the store's callers retry: the settings
// then stay in memory, or the defaults stand, until the run ends.
void tell(std::string text, Telling& telling) {
    if (firstTellingInRun(text)) telling.text = std::move(text);
}

void tellRefusedLink(const RefusedLink& link, const std::string& file, Telling& telling) {
    tell("reading and saving settings at " + file + " refused: " + link.path + " is a link of " +
             ownerName(link.linkOwner) + "'s to a " + (link.toFolder ? "folder" : "file") + " of " +
             ownerName(link.ledToOwner) + "'s, and a link is followed only where root or the owner of what it " +
             "leads to made it; the defaults are used, and the settings stay as set until the program ends",
         telling);
}

void tellNotRead(const std::string& reason, const std::string& file, Telling& telling) {
    tell("reading settings from " + file + " failed: " + reason +
             "; the defaults are used, and the file is left as it is",
         telling);
}

// What a read found wrong, where the user is to know it.
void tellReading(const PrefFolder& folder, const LoadedDomain& loaded, const std::string& file, Telling& telling) {
    if (folder.refused()) {
        tellRefusedLink(folder.refusedLink(), file, telling);
    } else if (!loaded.notRead.empty()) {
        tellNotRead(loaded.notRead, file, telling);
    }
}

void tellNotSaved(const std::string& reason, const std::string& file, Telling& telling) {
    tell("saving settings to " + file + " failed: " + reason + "; the settings stay as set until the program ends",
         telling);
}

} // namespace

void setPreferencesWriteHook(void (*hook)(const char* temporary)) { processWide().preferencesWriteHook.store(hook); }

std::string preferencesFile(const std::string& applicationID) {
    std::string folder = folderPath(Folder::Preferences);
    // Without a home folder there is no store (never a path from the root).
    if (folder.empty() || applicationID.empty() || applicationID.find('/') != std::string::npos) return {};
    return folder + "/" + domainFileName(applicationID);
}

} // namespace macos

std::optional<macos::PrefValue> CFPreferencesCopyAppValue(const std::string& key, const std::string& applicationID) {
    std::string file = macos::preferencesFile(applicationID);
    macos::Telling telling;
    std::lock_guard<std::mutex> lock(macos::storeMutex());
    auto& pendingMap = macos::pendingByFile();
    auto pending = pendingMap.find(file);
    if (pending != pendingMap.end()) {
        auto hit = pending->second.find(key);
        if (hit != pending->second.end()) return hit->second;
    }
    if (file.empty()) return std::nullopt;
    macos::PrefFolder folder(macos::folderPath(macos::Folder::Home), false);
    const macos::LoadedDomain loaded = macos::loadDomain(folder, macos::domainFileName(applicationID));
    macos::tellReading(folder, loaded, file, telling);
    return loaded.domain.value(key);
}

long CFPreferencesGetAppIntegerValue(const std::string& key, const std::string& applicationID,
                                     bool* keyExistsAndHasValidFormat) {
    if (keyExistsAndHasValidFormat != nullptr) *keyExistsAndHasValidFormat = false;
    std::optional<macos::PrefValue> v = CFPreferencesCopyAppValue(key, applicationID);
    if (!v || v->kind != macos::PrefValue::Text || v->bytes.empty()) return 0;
    const char* text = v->bytes.c_str();
    if (std::strlen(text) != v->bytes.size()) return 0;
    char* end = nullptr;
    errno = 0;
    long long n = std::strtoll(text, &end, 10);
    if (end == text || *end != 0 || errno == ERANGE || n < LONG_MIN || n > LONG_MAX) return 0;
    if (keyExistsAndHasValidFormat != nullptr) *keyExistsAndHasValidFormat = true;
    return static_cast<long>(n);
}

void CFPreferencesSetAppValue(const std::string& key, const macos::PrefValue* value,
                              const std::string& applicationID) {
    std::string file = macos::preferencesFile(applicationID);
    std::lock_guard<std::mutex> lock(macos::storeMutex());
    auto& slot = macos::pendingByFile()[file][key];
    if (value != nullptr) {
        slot = *value;
    } else {
        slot.reset();
    }
}

bool CFPreferencesAppSynchronize(const std::string& applicationID) {
    std::string file = macos::preferencesFile(applicationID);
    macos::Telling telling;
    std::lock_guard<std::mutex> lock(macos::storeMutex());
    auto& pendingMap = macos::pendingByFile();
    auto pending = pendingMap.find(file);
    if (pending == pendingMap.end() || pending->second.empty()) return true;
    if (file.empty()) return false;
    macos::PrefFolder folder(macos::folderPath(macos::Folder::Home), true);
    if (folder.descriptor() < 0 && !folder.refused()) {
        macos::tellNotSaved(std::strerror(folder.failure()), file, telling);
        return false;
    }
    // Without the lock another process could write between the read and the write,
    // and one of the two would lose its values: they stay pending instead.
    const macos::FolderLock folderLock(folder.descriptor());
    if (!folderLock.held() && !folder.refused()) {
        macos::tellNotSaved(std::strerror(errno), file, telling);
        return false;
    }
    const std::string name = macos::domainFileName(applicationID);
    macos::LoadedDomain loaded = macos::loadDomain(folder, name);
    // A file that cannot be read whole is kept as it is; the values stay pending
    // (and visible to this process) until it can be read again or is removed.
    if (folder.refused() || !loaded.notRead.empty()) {
        macos::tellReading(folder, loaded, file, telling);
        return false;
    }
    if (!loaded.readable) {
        macos::tellNotSaved(loaded.problem, file, telling);
        return false;
    }
    // Nor is a file rewritten where a value it holds would be written back otherwise than the
    // file has it, whichever entry a save changes.
    const char* const notAsTheyAre = "its entries could not all be written back as they are";
    if (!loaded.bytes.empty() && !loaded.domain.writesBackAsRead(loaded.bytes.data(), loaded.bytes.size())) {
        macos::tellNotSaved(notAsTheyAre, file, telling);
        return false;
    }
    bool changed = false;
    for (auto& [key, value] : pending->second) changed = loaded.domain.set(key, value) || changed;
    // The file holds every value already: nothing is written, and nothing flushed, whatever
    // its form and layout.
    if (changed) {
        const std::optional<std::string> bytes = loaded.domain.bytes();
        if (!bytes) {
            macos::tellNotSaved(notAsTheyAre, file, telling);
            return false;
        }
        // A write that fails keeps the values pending as well.
        const std::string failure = macos::writeDomainFile(folder.descriptor(), file, *bytes);
        if (!failure.empty()) {
            macos::tellNotSaved(failure, file, telling);
            return false;
        }
    }
    pendingMap.erase(pending);
    return true;
}
