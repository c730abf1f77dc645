#include "CFPreferences.h"

#include "MacFolders.h"
#include "PlistText.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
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

bool readWholeFile(const std::string& path, std::string& out) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return false;
    char buffer[8192];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out.append(buffer, n);
    bool ok = std::ferror(f) == 0;
    std::fclose(f);
    return ok;
}

PlistDict loadDomain(const std::string& file) {
    std::string text;
    PlistDict dict;
    if (readWholeFile(file, text)) parsePlist(text, dict);
    return dict;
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

bool writeAtomically(const std::string& file, const std::string& text) {
    if (file.empty()) return false;
    std::string folder = file.substr(0, file.rfind('/'));
    makeFolders(folder);
    std::string tmpl = file + ".XXXXXX";
    int fd = mkstemp(tmpl.data());
    if (fd < 0) return false;
    const char* p = text.data();
    size_t left = text.size();
    bool ok = true;
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    if (ok) ok = fsync(fd) == 0;
    if (::close(fd) != 0) ok = false;
    if (ok) ok = std::rename(tmpl.c_str(), file.c_str()) == 0;
    if (!ok) unlink(tmpl.c_str());
    return ok;
}

} // namespace

std::string preferencesFile(const std::string& applicationID) {
    std::string folder = folderPath(Folder::Preferences);
    // Without a home folder there is no store (never a path from the root).
    if (folder.empty() || applicationID.empty() || applicationID.find('/') != std::string::npos) return {};
    return folder + "/" + applicationID + ".plist";
}

} // namespace macos

std::optional<macos::PrefValue> CFPreferencesCopyAppValue(const std::string& key, const std::string& applicationID) {
    std::string file = macos::preferencesFile(applicationID);
    std::lock_guard<std::mutex> lock(macos::storeMutex());
    auto& pendingMap = macos::pendingByFile();
    auto pending = pendingMap.find(file);
    if (pending != pendingMap.end()) {
        auto hit = pending->second.find(key);
        if (hit != pending->second.end()) return hit->second;
    }
    macos::PlistDict dict = macos::loadDomain(file);
    auto found = dict.find(key);
    if (found == dict.end()) return std::nullopt;
    return found->second;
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
    std::lock_guard<std::mutex> lock(macos::storeMutex());
    auto& pendingMap = macos::pendingByFile();
    auto pending = pendingMap.find(file);
    if (pending == pendingMap.end() || pending->second.empty()) return true;
    macos::PlistDict dict = macos::loadDomain(file);
    for (auto& [key, value] : pending->second) {
        if (value) {
            dict[key] = *value;
        } else {
            dict.erase(key);
        }
    }
    if (!macos::writeAtomically(file, macos::formatPlist(dict))) return false;
    pendingMap.erase(pending);
    return true;
}
