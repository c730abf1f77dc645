// Start-up shared by the preset database targets: a private HOME in a scratch
// folder whose preset folder is "Presets/", the library named as the product
// names it, and notices neither printed nor kept (a fuzz run raises millions).
#pragma once

#include "CFUserNotification.h"
#include "KxFuzzScratch.h"
#include "KxLIB.h"
#include "KxMidiPrgList.h"
#include "KxRegistry.h"

#include <ftw.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace kxbrowserfuzz {

inline int removeEntry(const char* path, const struct stat*, int, struct FTW*) { return std::remove(path); }

// [main thread] The preset folder ("" when no scratch folder could be made).
inline std::string& presetFolder() {
    static std::string folder;
    return folder;
}

inline void start(int* argc, char*** argv, const char* tag, const char* corpus, const char* seeds) {
    kxfuzz::start(argc, argv, tag, {}, corpus, seeds);
    const std::string& root = kxfuzz::scratch();
    if (root.empty()) return;
    // Runs before the scratch folder's own removal.
    std::atexit([] { nftw(kxfuzz::scratch().c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS); });
    setenv("HOME", root.c_str(), 1);
    KxLIB::setApplicationName("Zelvatrem");
    KxLIB::setPresetVersion(9);
    macos::setNoticeEcho(false);
    const std::string folder = root + "/Presets/";
    if (mkdir(folder.c_str(), 0700) != 0 || setkeyvalue("presetpath0", folder.c_str()) != 1) return;
    presetFolder() = folder;
}

// [main thread] Writes the bytes as a file; false when it could not be written.
inline bool writeInput(const std::string& path, const std::uint8_t* data, std::size_t size) {
    macos::clearRecordedNotices();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const bool written = size == 0 || std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && written;
}

// The same list name and, slot by slot, the same stored words (a slot without
// words is stored as empty, so only filled slots keep their names).
inline bool sameLists(const KxMidiPrgList& a, const KxMidiPrgList& b) {
    if (a.fileName != b.fileName) return false;
    for (int k = 0; k < KxMidiPrgList::kSlots; ++k) {
        const KxMidiPrgList::Slot& x = a.slots[static_cast<size_t>(k)];
        const KxMidiPrgList::Slot& y = b.slots[static_cast<size_t>(k)];
        const uint32_t n = x.storedWords();
        if ((n > 0 && x.name != y.name) || n != y.storedWords() ||
            (n > 0 && std::memcmp(x.data->words, y.data->words, static_cast<size_t>(n) * 4) != 0))
            return false;
    }
    return true;
}

} // namespace kxbrowserfuzz
