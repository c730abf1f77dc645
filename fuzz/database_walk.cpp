// Feeds arbitrary bytes to the bank walk that writes "db.kx", as one preset file of
// a bank beside a plain preset our own writer made. The walk must write a file that
// reads back whole; it holds the plain preset's record as the walk gives every plain
// preset, and at most one record more, the input's, in its bank. A described input's
// record carries what the bank scan reads from the same file.
// Without a corpus folder on the command line the target starts from the committed
// seeds, preset files our own writers made (tests/browser writes them).
#include "KxBrowserFuzz.h"
#include "KxPresetStorage.h"
#include "KxStreamChunk.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

bool s_ready = false;

// A plain preset of a few payload words, written as the chunk layer writes files.
bool writePlainPreset(const std::string& path) {
    KxStreamChunk stream;
    if (!stream.WriteToFile(path.c_str(), false)) return false;
    for (int k = 0; k < 6; ++k) stream.addInt(100 + k);
    return stream.finish();
}

// The record the walk gives the plain preset: its author and its bank as the first
// tag, a drawn word as the third. A described record cannot pass for it, since the
// walk upper-cases what a description block holds.
bool isPlainRecord(const KxPresetDescription& d) {
    return d.displayName == "Plain.kxe" && d.author == "Quintavelle" && d.tag1 == "Bank" && d.tag2.empty() &&
           !d.tag3.empty() && d.tag4.empty() && d.rating == 0;
}

bool sameDescription(const KxPresetDescription& a, const KxPresetDescription& b) {
    return a.author == b.author && a.tag1 == b.tag1 && a.tag2 == b.tag2 && a.tag3 == b.tag3 && a.tag4 == b.tag4 &&
           a.rating == b.rating;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    kxbrowserfuzz::start(argc, argv, "kx-fuzz-dbwalk", KX_FUZZ_CORPUS, KX_FUZZ_SEEDS);
    const std::string& folder = kxbrowserfuzz::presetFolder();
    s_ready = !folder.empty() && mkdir((folder + "Bank").c_str(), 0700) == 0 &&
              writePlainPreset(folder + "Bank/Plain.kxe");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& folder = kxbrowserfuzz::presetFolder();
    if (!s_ready || !kxbrowserfuzz::writeInput(folder + "Bank/Input.kxe", data, size)) return 0;

    KxPresetStorage walk;
    walk.presetExtension = "kxe";
    if (!walk.createDatabaseFile()) std::abort();
    KxPresetStorage db;
    db.presetExtension = "kxe";
    if (!db.readDatabaseFile()) std::abort();
    if (db.presetCount < 1 || db.presetCount > 2) std::abort();
    for (unsigned k = 0; k < db.presetCount; ++k)
        if (db.presets[k].folder != "Bank") std::abort();
    const unsigned plain = isPlainRecord(db.presets[0]) ? 0 : 1;
    if (plain >= db.presetCount || !isPlainRecord(db.presets[plain])) std::abort();
    if (db.presetCount == 1) return 0;
    // The other record is the input's, under the name the file gives or its block stores.
    const KxPresetDescription* input = &db.presets[1 - plain];

    // What the bank scan reads from a described file is what the walk stored.
    KxPresetStorage scan;
    scan.presetExtension = "kxe";
    scan.readDirect();
    const KxPresetDescription* scanned = nullptr;
    for (unsigned k = 0; k < scan.presetCount; ++k)
        if (scan.presets[k].fileName == "Input") scanned = &scan.presets[k];
    if (scanned == nullptr) std::abort();
    if (scanned->author != "NOAUTHOR" && !sameDescription(*scanned, *input))
        std::abort();
    return 0;
}
