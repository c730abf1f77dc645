// Feeds arbitrary bytes to the bank scan's test of one preset file, as the product's
// manager makes it (extension "kxe", body version 1, product code 110108). An accepted
// file must come out as an entry whose words hold the whole preset its header claims.
// Without a corpus folder on the command line, the target starts from fuzz/seeds/bank_scan.
#include "KxFuzzCorpus.h"

#include "KxChunkBankManager.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    kxUseDefaultCorpus(argc, argv, KX_FUZZ_CORPUS, KX_FUZZ_SEEDS);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    auto entry = KxChunkBank::entryFromBytes("Fuzz.kxe", data, size, "kxe", 1, 110108);
    if (!entry)
        return 0;
    const KxChunk& chunk = entry->chunk;
    if (entry->name != "Fuzz" || chunk.pos != 0 || chunk.length < 10 || chunk.length > chunk.capacityWords() ||
        static_cast<std::size_t>(chunk.length) * 4 > size)
        std::abort();
    return 0;
}
