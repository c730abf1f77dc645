/*
 * Checks each request and appends those that pass to one list in memory, which linkOpenings copies
 * out. A request the checks refuse leaves no entry, while a well-formed name whose folder is
 * absent is recorded as not opened.
 */
#include "LinkOpening.h"

#include "MacFolders.h"

#include <cstring>
#include <filesystem>

namespace kxmac {

namespace {

std::vector<LinkOpening>& record() {
    static std::vector<LinkOpening> openings;
    return openings;
}

bool plainName(const char* name) {
    if (name == nullptr || name[0] == 0 || name[0] == '.') return false;
    for (const char* p = name; *p != 0; ++p)
        if (*p == '/' || *p == '\\' || static_cast<unsigned char>(*p) < 0x20 || *p == 0x7F) return false;
    return true;
}

} // namespace

bool openWebPage(const char* url) {
    if (url == nullptr || std::strncmp(url, "https://", 8) != 0 || url[8] == 0) return false;
    // The cast matters where char is signed: the UTF-8 byte 0xC3 would otherwise be -61 and be
    // refused as a control byte.
    for (const char* p = url; *p != 0; ++p)
        if (static_cast<unsigned char>(*p) <= 0x20 || *p == 0x7F) return false;
    record().push_back({url, true});
    return true;
}

bool openManualFolder(const char* name) {
    if (!plainName(name)) return false;
    const std::string applications = macos::folderPath(macos::Folder::Applications);
    if (applications.empty()) return false;
    const std::string path = applications + "/Quintavelle/" + name + "/Manual";
    // With an error_code, a path that cannot be examined gives false instead of an exception.
    std::error_code error;
    const bool opened = std::filesystem::is_directory(path, error);
    record().push_back({path, opened});
    return opened;
}

std::vector<LinkOpening> linkOpenings() { return record(); }

void clearLinkOpenings() { record().clear(); }

} // namespace kxmac
