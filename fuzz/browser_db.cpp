// Feeds arbitrary bytes to the preset database as its file "db.kx". Every preset
// taken must come from a whole record (at least nine words each), stand at its
// own index, and every tag and author entry may list only presets that exist.
// Without a corpus folder on the command line, the target starts from the
// committed seeds, files our own writer made (tests/browser writes them).
#include "KxBrowserFuzz.h"
#include "KxPresetStorage.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void checkIndex(const KxTagEntry* entries, unsigned count, unsigned presets) {
    for (unsigned k = 0; k < count; ++k)
        for (unsigned i : entries[k].presets)
            if (i >= presets) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    kxbrowserfuzz::start(argc, argv, "kx-fuzz-browserdb", KX_FUZZ_CORPUS, KX_FUZZ_SEEDS);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& folder = kxbrowserfuzz::presetFolder();
    if (folder.empty() || !kxbrowserfuzz::writeInput(folder + "db.kx", data, size)) return 0;
    KxPresetStorage db;
    const bool whole = db.readDatabaseFile();
    // Header, body version, nine words per record and, for a whole file, the end marker.
    if ((6 + static_cast<std::size_t>(db.presetCount) * 9 + (whole ? 1 : 0)) * 4 > size && (whole || db.presetCount > 0))
        std::abort();
    for (unsigned k = 0; k < db.presetCount; ++k)
        if (db.presets[k].index != k) std::abort();
    checkIndex(db.tagList.get(), db.tagCount, db.presetCount);
    checkIndex(db.authorList.get(), db.authorCount, db.presetCount);
    return 0;
}
