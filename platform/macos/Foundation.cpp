/*
 * Answers defaults lookups by asking the preference store afresh each time, so an NSUserDefaults
 * object holds only its domain name and no values. File checks and folder listings go straight to
 * the system's own calls.
 */
#include "Foundation.h"

#include "CFPreferences.h"
#include "MacFolders.h"
#include "NSWorkspace.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>

std::string NSHomeDirectory() { return macos::folderPath(macos::Folder::Home); }

NSUserDefaults* NSUserDefaults::initWithSuiteName(const std::string& suiteName) {
    if (suiteName.empty()) return nullptr;
    return new NSUserDefaults(suiteName);
}

bool NSUserDefaults::hasObjectForKey(const std::string& key) const {
    return CFPreferencesCopyAppValue(key, domain).has_value();
}

std::optional<std::string> NSUserDefaults::stringForKey(const std::string& key) const {
    std::optional<macos::PrefValue> v = CFPreferencesCopyAppValue(key, domain);
    // A value of another kind gives nothing here, although hasObjectForKey answers true for the
    // same key.
    if (!v || v->kind != macos::PrefValue::Text) return std::nullopt;
    return v->bytes;
}

bool NSFileManager::fileExistsAtPath(const char* path) {
    struct stat st {};
    // stat follows symbolic links, so a link whose target is gone counts as missing.
    return path != nullptr && path[0] != 0 && ::stat(path, &st) == 0;
}

bool NSFileManager::contentsOfDirectoryAtURL(NSURL* url, const std::vector<std::string>&, unsigned long options,
                                             std::vector<NSURL*>* contents, std::string* error) {
    // Cleared before any check, so a failed call leaves an empty list and not the caller's earlier
    // entries.
    if (contents != nullptr) contents->clear();
    if (url == nullptr || !url->isFileURL()) {
        if (error != nullptr) *error = "not a file URL";
        return false;
    }
    std::string folder = url->path();
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
        if (error != nullptr) *error = std::strerror(errno);
        return false;
    }
    // opendir has already refused an empty path, so back() has a character to read.
    if (folder.back() != '/') folder += '/';
    std::vector<std::string> names;
    while (dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        if ((options & NSDirectoryEnumerationSkipsHiddenFiles) && name[0] == '.') continue;
        names.push_back(name);
    }
    ::closedir(dir);
    // readdir promises no order. Sorting by byte value makes the listing repeatable, with "B"
    // before "a".
    std::sort(names.begin(), names.end());
    if (contents != nullptr)
        for (const std::string& name : names)
            if (NSURL* u = NSURL::fileURLWithPath((folder + name).c_str(), false)) contents->push_back(u);
    return true;
}
