// Feeds arbitrary bytes to the MIDI program list as its files bring them: as a list
// file read by path, and as a preset file loaded into a slot. A list file that is
// refused leaves the list exactly as it was; one that is read names the list after
// the file, holds no more words than the file, and writes to a file that reads back
// the same, also over the file it came from. A preset file loaded into a slot is
// held whole, and one that does not load leaves the slot as it was. Without a corpus
// folder on the command line the target starts from the committed seeds, files our
// own writers made (tests/browser writes them).
#include "KxBrowserFuzz.h"
#include "KxMidiPrgList.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// A list with two filled slots, as a session holds one before a file is read.
void fillBefore(KxMidiPrgList& list) {
    list.fileName = "before.kxmp";
    for (int slot : {5, 7}) {
        KxMidiPrgList::Slot& s = list.slots[static_cast<size_t>(slot)];
        s.name = "kept " + std::to_string(slot);
        s.data->allocateWords(12);
        for (uint32_t k = 0; k < 12; ++k) s.data->words[k] = 1000u * static_cast<uint32_t>(slot) + k;
        s.data->length = 12;
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    kxbrowserfuzz::start(argc, argv, "kx-fuzz-prglistfile", KX_FUZZ_CORPUS, KX_FUZZ_SEEDS);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& folder = kxbrowserfuzz::presetFolder();
    const std::string path = folder + "Input.kxmp";
    if (folder.empty() || !kxbrowserfuzz::writeInput(path, data, size)) return 0;

    KxMidiPrgList before;
    fillBefore(before);

    // A preset file into slot 7: whole, or not at all.
    KxMidiPrgList slotted;
    fillBefore(slotted);
    if (slotted.loadIntoSlot(path.c_str(), 7, "loaded")) {
        const KxMidiPrgList::Slot& s = slotted.slots[7];
        if (s.name != "loaded" || s.storedWords() != (size + 3) / 4 || std::memcmp(s.data->words, data, size) != 0)
            std::abort();
    } else if (!kxbrowserfuzz::sameLists(slotted, before)) {
        std::abort();
    }

    // The list file by path.
    KxMidiPrgList list;
    fillBefore(list);
    if (list.read(path.c_str()) != KxChunkableClass::kReadOk) {
        if (!kxbrowserfuzz::sameLists(list, before)) std::abort();
        return 0;
    }
    uint64_t words = 0;
    for (const KxMidiPrgList::Slot& s : list.slots) words += s.storedWords();
    if (list.fileName != "Input.kxmp" || words * 4 > size) std::abort();

    // Written beside and over the file it came from, it reads back the same.
    for (const char* name : {"Output.kxmp", "Input.kxmp"}) {
        if (!list.write((folder + name).c_str()) || list.fileName != name) std::abort();
        KxMidiPrgList back;
        if (back.read((folder + name).c_str()) != KxChunkableClass::kReadOk ||
            !kxbrowserfuzz::sameLists(list, back))
            std::abort();
    }
    return 0;
}
