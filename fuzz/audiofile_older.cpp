// Feeds arbitrary bytes to the older audio-file class: stored as a file, opened
// with openafread and read whole (as floats, as 16-bit values and in two parts)
// into arrays of exactly the frame count it reports. Without a corpus folder on
// the command line, the target starts from the committed seeds (files that
// libsndfile and the class's own writer made).
#include "KxAudiofileFeed.h"
#include "KxFuzzScratch.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    kxfuzz::start(argc, argv, "kx-fuzz-older", {"/older.bin"}, KX_FUZZ_CORPUS, KX_FUZZ_SEEDS);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (kxfuzz::scratch().empty()) return 0;
    const kxtest::AudiofileFeedResult result = kxtest::feedAudiofileBytes(data, size, kxfuzz::scratch());
    // A frame count beyond the file's bytes would size the caller's arrays by a claim.
    if (!result.framesWithinBytes) std::abort();
    return 0;
}
