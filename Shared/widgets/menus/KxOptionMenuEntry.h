// One entry of an option menu and the data an owner may attach to it. An entry
// owns neither its submenu nor its user entry by itself: the menu that holds
// the entry deletes both, exactly once, when the entry goes.
#pragma once

#include <string>

class KxOptionMenu;

class KxOptionMenuUserEntry {
public:
    virtual ~KxOptionMenuUserEntry() = default;
};

class KxOptionMenuUserEntryLong : public KxOptionMenuUserEntry {
public:
    explicit KxOptionMenuUserEntryLong(int v = 0) : value(v) {}
    int value;
};

class KxOptionMenuEntryInfo {
public:
    KxOptionMenuEntryInfo() = default;
    virtual ~KxOptionMenuEntryInfo() = default;
    // Entries move when the array grows or shifts; ownership moves with them.
    KxOptionMenuEntryInfo(const KxOptionMenuEntryInfo&) = default;
    KxOptionMenuEntryInfo& operator=(const KxOptionMenuEntryInfo&) = default;
    KxOptionMenuEntryInfo(KxOptionMenuEntryInfo&&) = default;
    KxOptionMenuEntryInfo& operator=(KxOptionMenuEntryInfo&&) = default;

    KxOptionMenu* submenu = nullptr;
    KxOptionMenuUserEntry* userEntry = nullptr;
    std::string text; // "-" is a separator, "-T..." a title
    bool checked = false;
    bool enabled = true;
    bool heading = false;
    bool inAdditionalFolder = false;
    bool keepOpen = false;
};
