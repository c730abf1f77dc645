// Feeds arbitrary chunks to the step-data readers: the poly matrix, the mono matrix
// and the glide table (also with skip). What a reader accepts is written, read back
// and edited. Without a corpus folder on the command line, the target starts from
// the committed seeds, records that our own writers made.
#include "KxFuzzCorpus.h"
#include "KxStepDataFeed.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    kxUseDefaultCorpus(argc, argv, KX_FUZZ_CORPUS, KX_FUZZ_SEEDS);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const kxtest::StepDataFeedResult result = kxtest::feedStepDataBytes(data, size);
    // An accepted record that does not come back as written, or a skip that stops
    // inside or beyond its record, would shift every record read after it.
    if (!result.roundTrips || !result.skipExact)
        std::abort();
    return 0;
}
