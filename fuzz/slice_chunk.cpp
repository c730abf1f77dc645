// Feeds chunk records to the slice sampler's reader over a fixture tree (a samples
// folder and a user preset folder in a private HOME), into a sampler that already
// holds a file. A record that leaves a slot naming a freed entry, use counts out of
// step with the slots, a marker count above 17, or a reader result other than 1, 2
// or 3 is a finding; so is any read outside a buffer (the sanitizers watch). The
// sampler then writes what it holds, and reading that back must succeed. Without a
// corpus folder on the command line the target starts from the committed seeds
// (tools/slice_chunk_seeds writes them).
#include "KxChunk.h"
#include "KxFuzzScratch.h"
#include "KxRegistry.h"
#include "KxSliceChunkInput.h"
#include "KxSliceSampler.h"
#include "KxSystemInfo.h"

#include <ftw.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

bool s_ready = false;

int removeEntry(const char* path, const struct stat*, int, struct FTW*)
{
    return std::remove(path);
}

void check(const KxSliceSampler& sampler)
{
    const std::string wrong = kxslicechunk::inconsistency(sampler);
    if (!wrong.empty()) {
        std::fprintf(stderr, "slice chunk: %s\n", wrong.c_str());
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    kxfuzz::start(argc, argv, "kx-fuzz-slicechunk", {}, KX_FUZZ_CORPUS, KX_FUZZ_SEEDS);
    const std::string& root = kxfuzz::scratch();
    if (root.empty())
        return 0;
    // Runs before the scratch folder's own removal.
    std::atexit([] { nftw(kxfuzz::scratch().c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS); });
    setenv("HOME", root.c_str(), 1);
    s_ready = kxslicechunk::writeFixtureTree(root);
    setkeyvalue("SamplesPath", (root + "/samples").c_str());
    setkeyvalue("presetuserpath100", (root + "/user/").c_str());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (!s_ready)
        return 0;
    KxSystemInfo info(1, nullptr, nullptr, nullptr);
    info.setSampleRate(44100.0f);
    KxSliceSampler sampler(info, 0, true);
    sampler.loadFile((kxfuzz::scratch() + "/samples/s.wav").c_str(), true, 0, false);
    check(sampler);

    KxChunk chunk;
    chunk.setBytes(data, size);
    const int result = sampler.read(chunk, false);
    if (result < 1 || result > 3)
        std::abort();
    check(sampler);

    KxChunk counting;
    sampler.write(counting);
    KxChunk written;
    written.allocateWords(counting.pos);
    written.countOnly = false;
    sampler.write(written);
    std::vector<uint32_t> words(written.words, written.words + written.pos);
    KxChunk again;
    again.setBytes(words.data(), words.size() * 4);
    if (sampler.read(again, false) != 1)
        std::abort();
    check(sampler);
    return 0;
}
