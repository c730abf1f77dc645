// Feeds arbitrary bytes, stored as a file, to the NKS sound-file reader. A state
// block it keeps can never be larger than the file. The decoded description it
// prints goes to /dev/null. Without a corpus folder on the command line, the
// target starts from the committed seeds, files our own writer made.
#include "KxChunkNKS.h"
#include "KxFuzzScratch.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    kxfuzz::start(argc, argv, "kx-fuzz-nks", {"/sound.nksf"}, KX_FUZZ_CORPUS, KX_FUZZ_SEEDS);
    if (!std::freopen("/dev/null", "w", stdout))
        return 0;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (kxfuzz::scratch().empty())
        return 0;
    const std::string path = kxfuzz::scratch() + "/sound.nksf";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    const bool written = std::fwrite(data, 1, size, f) == size;
    std::fclose(f);
    if (!written)
        return 0;
    KxChunkNKS nks(path.c_str(), 1);
    void* block = nullptr;
    unsigned int blockSize = 0;
    if (nks.getChunk(&block, &blockSize) && blockSize > size)
        std::abort();
    return 0;
}
