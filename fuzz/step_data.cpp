// Feeds arbitrary chunks to the step-data readers: the poly matrix, the mono matrix
// and the glide table (also with skip). What a reader accepts is written, read back
// and edited. Without a corpus folder on the command line, the target starts from
// the committed seeds, records that our own writers made.
#include "KxStepDataFeed.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    const bool hasCorpus = std::any_of(*argv + 1, *argv + *argc, [](const char* a) { return a[0] != '-'; });
    if (!hasCorpus) {
        mkdir(KX_FUZZ_CORPUS, 0755);
        static std::vector<char*> arguments(*argv, *argv + *argc);
        static std::string corpus = KX_FUZZ_CORPUS;
        static std::string seeds = KX_STEP_DATA_SEEDS;
        arguments.push_back(corpus.data());
        arguments.push_back(seeds.data());
        arguments.push_back(nullptr);
        *argc += 2;
        *argv = arguments.data();
    }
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
