// Feeds sample reference records and analysis-cache bytes to the analysed sample's
// reader over a fixture tree (a content folder and the folders the preferences
// name, in a private HOME), then renders two voices over whatever it loaded: a cache
// or record that makes a grain read outside the sample, or leaves the data
// half-loaded, is a finding, and so is a loaded sample or a rendered one that is not a
// finite number. Without a corpus folder on the command line the target
// starts from the committed seeds (tools/sample_reference_seeds writes them).
#include "KxChunk.h"
#include "KxFuzzScratch.h"
#include "KxRegistry.h"
#include "KxSampleReferenceInput.h"
#include "KxSamplerPlus.h"
#include "KxSystemInfo.h"

#include <ftw.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace {

bool s_ready = false;

int removeEntry(const char* path, const struct stat*, int, struct FTW*)
{
    return std::remove(path);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    kxfuzz::start(argc, argv, "kx-fuzz-sampleref", {}, KX_FUZZ_CORPUS, KX_FUZZ_SEEDS);
    const std::string& root = kxfuzz::scratch();
    if (root.empty())
        return 0;
    // Runs before the scratch folder's own removal.
    std::atexit([] { nftw(kxfuzz::scratch().c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS); });
    setenv("HOME", root.c_str(), 1);
    s_ready = kxsampleref::writeFixtureTree(root);
    setkeyvalue("contentpath", (root + "/content").c_str());
    setkeyvalue("SamplesPath", (root + "/moved/").c_str());
    setkeyvalue("WavetablesPath", (root + "/none/").c_str());
    setkeyvalue("NoisesPath", (root + "/noises").c_str());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    kxsampleref::Input input;
    if (!s_ready || !kxsampleref::decode(data, size, input))
        return 0;
    const std::string cache = kxsampleref::cachePath(kxfuzz::scratch());
    if (input.flags & 1u) {
        std::ofstream(cache, std::ios::binary | std::ios::trunc).write(input.cache.data(),
                                                                        static_cast<std::streamsize>(input.cache.size()));
    } else {
        std::remove(cache.c_str());
    }

    KxSamplerPlusData sample;
    sample.init(2);
    sample.analysisMode = static_cast<int>((input.flags >> 1) & 7u);
    KxChunk chunk;
    chunk.setBytes(input.record.data(), input.record.size());
    chunk.collectFileReferences = true;
    const int result = sample.read(chunk, false);
    if (result < 0 || result > 3)
        std::abort();

    if (sample.ready.load()) {
        if (sample.left == nullptr || sample.right == nullptr || sample.frames == 0)
            std::abort();
        // Loaded audio holds no sample that is not a finite number.
        for (uint64_t i = 0; i < sample.frames; ++i)
            if (!std::isfinite(sample.left[i]) || !std::isfinite(sample.right[i]))
                std::abort();
        if (sample.periodStart != nullptr)
            for (uint64_t i = 0; i <= sample.frames; ++i)
                if (sample.periodStart[i] > sample.frames)
                    std::abort();
    }

    KxSystemInfo info(1, nullptr, nullptr, nullptr);
    info.setSampleRate(44100.0f);
    KxSamplerPlus voices[2];
    float left[200], right[200];
    for (int v = 0; v < 2; ++v) {
        voices[v].init(v, &info, &sample);
        voices[v].grainLength = v == 0 ? 300 : 999;
        voices[v].grainSpacing = v == 0 ? 20.0f : 0.0f;
        voices[v].setPitch(v == 0 ? 1.0 : 3.7);
        for (uint64_t position : {uint64_t{0}, sample.frames / 2, sample.frames - 1, sample.frames + 5}) {
            voices[v].position = position;
            voices[v].process(left, right, 200);
            for (int k = 0; k < 200; ++k)
                if (sample.ready.load() && (!std::isfinite(left[k]) || !std::isfinite(right[k])))
                    std::abort();
        }
    }
    return 0;
}
