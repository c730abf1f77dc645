// Feeds arbitrary bytes to the audio-file readers: stored as a .wav and as a .aif
// file, opened through the owner and read whole into buffers of exactly the frame
// count the reader reports. Without a corpus folder on the command line, the target
// starts from the committed seeds (files that libsndfile and our own writer made).
#include "KxAudioFileFeed.h"
#include "KxFuzzCorpus.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

std::string scratch;

void removeScratch()
{
    for (const char* name : {"/feed.wav", "/feed.aif"}) std::remove((scratch + name).c_str());
    rmdir(scratch.c_str());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // Each process stores its inputs in a folder of its own, so parallel jobs never
    // read each other's files; in memory where the machine offers it.
    struct stat shm {};
    std::string pattern = stat("/dev/shm", &shm) == 0 && S_ISDIR(shm.st_mode) ? "/dev/shm/kx-fuzz-audio-XXXXXX"
                                                                              : "/tmp/kx-fuzz-audio-XXXXXX";
    if (mkdtemp(pattern.data())) {
        scratch = pattern;
        std::atexit(removeScratch);
    }

    kxUseDefaultCorpus(argc, argv, KX_FUZZ_CORPUS, KX_FUZZ_SEEDS);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (scratch.empty()) return 0;
    const kxtest::AudioFileFeedResult result = kxtest::feedAudioFileBytes(data, size, scratch);
    // A reader that promises more frames than the bytes hold would size a caller's
    // buffers by a header's claim.
    if (!result.framesWithinBytes) std::abort();
    return 0;
}
