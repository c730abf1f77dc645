#include "CFPreferences.h"

#include "CFUserNotification.h"
#include "FileReplacement.h"
#include "MacFolders.h"
#include "PrefDomain.h"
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
#include <set>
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

// A settings file larger than this is not read (nor ever rewritten).
constexpr off_t kMaxDomainFileBytes = 64 << 20;

// What a domain's file holds now. A file that exists but cannot be read whole (not a
// regular file, unreadable, garbled, cut short, or not a dictionary) is not readable:
// it shows no values, and no write replaces it, because a write rebuilt from what
// could be read would destroy the entries that could not.
struct LoadedDomain {
    PrefDomain domain;
    bool readable = true;
    // Why the system did not let the file be read (errno), where it did not.
    int failure = 0;
};

LoadedDomain loadDomain(const std::string& file) {
    LoadedDomain loaded;
    if (file.empty()) return loaded;
    // Non-blocking, and a regular file only: a pipe in its place must not hold the caller.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        loaded.readable = errno == ENOENT;
        loaded.failure = loaded.readable ? 0 : errno;
        return loaded;
    }
    struct stat st {};
    std::string bytes;
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0 && st.st_size <= kMaxDomainFileBytes;
    if (ok) {
        bytes.resize(static_cast<size_t>(st.st_size));
        size_t got = 0;
        while (got < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) loaded.failure = errno;
            if (n <= 0) break;
            got += static_cast<size_t>(n);
        }
        ok = got == bytes.size();
    }
    ::close(fd);
    if (!ok) {
        loaded.readable = false;
        return loaded;
    }
    // An empty file holds no entries: there is nothing in it to lose.
    if (bytes.empty()) return loaded;
    std::optional<PrefDomain> parsed = PrefDomain::parse(bytes.data(), bytes.size());
    if (parsed) {
        loaded.domain = std::move(*parsed);
    } else {
        loaded.readable = false;
    }
    return loaded;
}

void makeFolders(const std::string& folder) {
    std::string partial;
    for (size_t i = 0; i <= folder.size(); ++i) {
        if (i == folder.size() || (folder[i] == '/' && i > 0)) {
            partial = folder.substr(0, i);
            mkdir(partial.c_str(), 0700);
        }
    }
}

// The lock held across the read, merge and write of a synchronisation: another
// process synchronising a domain in the same folder waits for it, and then merges
// its own values into what this one wrote instead of writing over it. It is taken
// on the preferences folder itself, since each write replaces the domain's file
// and a lock file beside it would stay behind after the settings are removed; the
// system releases it when the holder closes the folder or ends.
class FolderLock {
public:
    explicit FolderLock(const std::string& folder) {
        if (folder.empty()) return;
        fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
    int fd = -1;
};

// What a write of a domain's file came to.
struct Written {
    bool done = false;
    // Why the file was not replaced where it is another user's, which errno alone cannot
    // say (": it belongs to daemon, …"); empty otherwise.
    std::string refusal;
};

// The file is the store's own: only a regular file at its own name is replaced, never
// what a link there leads to (a program run as root with another user's home would
// otherwise write wherever that user's link points), and it keeps its owner, group, mode
// and ACL, or is not replaced at all. The stop signals and SIGXFSZ wait while the new
// file stands beside it.
Written writeDomainFile(const std::string& file, const std::string& text) {
    Written written;
    if (file.empty()) return written;
    FileReplacement replacement(file, ReplaceTarget::OwnFile);
    bool ok = replacement.write(text.data(), text.size());
    if (auto* hook = processWide().preferencesWriteHook.load(); ok && hook != nullptr) {
        hook(replacement.temporaryName().c_str());
    }
    written.done = ok && replacement.commit();
    if (!written.done) written.refusal = replacementRefusal();
    return written;
}

// The problems with a domain's file that the user is told of, each once a run for each
// file, whatever the store's callers retry: the settings then stay in memory, or the
// defaults stand, until the run ends.
enum class Problem { Unreadable, NotOwn };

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

// [store mutex held] Whether the problem has not been told for the file yet; it counts as
// told from now on.
bool firstTime(Problem problem, const std::string& file) {
    static std::set<std::pair<Problem, std::string>> told;
    return told.insert({problem, file}).second;
}

// [store mutex held]
void tellUnreadable(const LoadedDomain& loaded, const std::string& file, Telling& telling) {
    if (loaded.readable || loaded.failure == 0 || !firstTime(Problem::Unreadable, file)) return;
    telling.text = "reading settings from " + file + " failed: " + std::strerror(loaded.failure) +
                   "; the defaults are used, and the file is left as it is";
}

// [store mutex held]
void tellRefusal(const Written& written, const std::string& file, Telling& telling) {
    if (written.done || written.refusal.empty() || !firstTime(Problem::NotOwn, file)) return;
    telling.text = "saving settings to " + file + " failed" + written.refusal +
                   "; the settings stay as set until the program ends";
}

} // namespace

void setPreferencesWriteHook(void (*hook)(const char* temporary)) { processWide().preferencesWriteHook.store(hook); }

std::string preferencesFile(const std::string& applicationID) {
    std::string folder = folderPath(Folder::Preferences);
    // Without a home folder there is no store (never a path from the root).
    if (folder.empty() || applicationID.empty() || applicationID.find('/') != std::string::npos) return {};
    return folder + "/" + applicationID + ".plist";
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
    const macos::LoadedDomain loaded = macos::loadDomain(file);
    macos::tellUnreadable(loaded, file, telling);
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
    const std::string folder = file.substr(0, file.rfind('/'));
    macos::makeFolders(folder);
    // Without the lock another process could write between the read and the write,
    // and one of the two would lose its values: they stay pending instead.
    const macos::FolderLock folderLock(folder);
    if (!folderLock.held()) return false;
    macos::LoadedDomain loaded = macos::loadDomain(file);
    // A file that cannot be read whole is kept as it is; the values stay pending
    // (and visible to this process) until it can be read again or is removed.
    if (!loaded.readable) {
        macos::tellUnreadable(loaded, file, telling);
        return false;
    }
    for (auto& [key, value] : pending->second) loaded.domain.set(key, value);
    const std::optional<std::string> bytes = loaded.domain.bytes();
    if (!bytes) return false;
    // A write that fails keeps the values pending as well.
    const macos::Written written = macos::writeDomainFile(file, *bytes);
    macos::tellRefusal(written, file, telling);
    if (!written.done) return false;
    pendingMap.erase(pending);
    return true;
}
