// Feeds arbitrary blocks to the button and list step rows' readers (also with skip
// and into a fixed layout). What a reader accepts is written, read back and
// edited. Without a corpus folder on the command line, the target starts from the
// committed seeds, blocks that our own writers made.
#include "KxFuzzCorpus.h"
#include "KxStepRowFeed.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    kxUseDefaultCorpus(argc, argv, KX_FUZZ_CORPUS, KX_FUZZ_SEEDS);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const kxtest::StepRowFeedResult result = kxtest::feedStepRowBytes(data, size);
    // An accepted block that does not come back as written, or a skip that stops
    // inside or beyond its block, would shift every block read after it.
    if (!result.roundTrips || !result.skipExact)
        std::abort();
    return 0;
}
