// Feeds arbitrary bytes to the audio-file readers: stored as a .wav and as a .aif
// file, opened through the owner and read whole into buffers of exactly the frame
// count the reader reports. Without a corpus folder on the command line, the target
// starts from the committed seeds (files that libsndfile and our own writer made).
#include "KxAudioFileFeed.h"
#include "KxFuzzScratch.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // Each process stores its inputs in a folder of its own, so parallel jobs never
    // read each other's files.
    kxfuzz::start(argc, argv, "kx-fuzz-audio", {"/feed.wav", "/feed.aif"}, KX_FUZZ_CORPUS, KX_FUZZ_SEEDS);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (kxfuzz::scratch().empty()) return 0;
    const kxtest::AudioFileFeedResult result = kxtest::feedAudioFileBytes(data, size, kxfuzz::scratch());
    // A reader that promises more frames than the bytes hold would size a caller's
    // buffers by a header's claim.
    if (!result.framesWithinBytes) std::abort();
    // Loaded audio holds no sample that is not a finite number.
    if (!result.samplesFinite) std::abort();
    return 0;
}
