// Feeds arbitrary bytes to the MIDI program list as a list chunk. A list that
// is refused must be left exactly as it was; one that is taken may hold no more
// words than the chunk carried, and must write and read back unchanged.
// Without a corpus folder on the command line, the target starts from the
// committed seeds, lists our own writer made (tests/browser writes them).
#include "KxBrowserFuzz.h"
#include "KxChunk.h"
#include "KxChunkFile.h"
#include "KxFuzzCorpus.h"
#include "KxMidiPrgList.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    kxUseDefaultCorpus(argc, argv, KX_FUZZ_CORPUS, KX_FUZZ_SEEDS);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    KxChunk chunk;
    chunk.setBytes(data, size);
    KxMidiPrgList list;
    list.fileName = "before";
    list.slots[5].name = "kept";
    const int result = list.read(chunk, false);
    if (result == KxChunkableClass::kReadBadElement) {
        if (list.fileName != "before" || list.slots[5].name != "kept" || list.hasPrg(5)) std::abort();
        return 0;
    }
    if (result != KxChunkableClass::kReadOk) std::abort();
    uint64_t words = 0;
    for (const KxMidiPrgList::Slot& s : list.slots) words += s.storedWords();
    if (words * 4 > size) std::abort();

    KxChunk written;
    if (!saveClass(&list, written)) std::abort();
    written.pos = KxChunk::kHeaderWords;
    KxMidiPrgList back;
    if (back.read(written, false) != KxChunkableClass::kReadOk || !kxbrowserfuzz::sameLists(list, back)) std::abort();
    return 0;
}
