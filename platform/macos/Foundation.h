// The Foundation pieces of the uninstaller: the user's home folder and the
// user defaults of a named preference domain, over the preference store
// (CFPreferences.h). The file manager and URLs are in NSWorkspace.h, tasks in
// NSTask.h.
#pragma once

#include "NSObject.h"

#include <optional>
#include <string>

// [any thread] The user's home folder: the platform's folder mapping (HOME).
std::string NSHomeDirectory();

class NSUserDefaults : public NSObject {
public:
    // [main thread] The defaults of the domain `suiteName` (the caller releases);
    // null for an empty name.
    static NSUserDefaults* initWithSuiteName(const std::string& suiteName);

    // [main thread] Whether the key holds an object of any kind the store reads.
    bool hasObjectForKey(const std::string& key) const;
    // [main thread] The key's value when it reads as a string (a text or an
    // integer's text); nothing for a missing key or a byte block.
    std::optional<std::string> stringForKey(const std::string& key) const;
    const std::string& suiteName() const { return domain; }

private:
    explicit NSUserDefaults(std::string d) : domain(std::move(d)) {}
    std::string domain;
};
