// Feeds arbitrary bytes to the preset reader: as the host state (with the host's byte count)
// and as the snapshot of one layer. Without a corpus folder on the command line, the target
// starts from our own presets in every form the reader meets.
#include "KxPresetRig.h"
#include "KxPresetSeeds.h"

#include "CFUserNotification.h"
#include "KxChunk.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

kxtest::PresetRig* rig = nullptr;

void writeSeeds(const std::string& folder)
{
    mkdir(folder.c_str(), 0755);
    for (const kxtest::PresetSeed& seed : kxtest::presetSeeds()) {
        const std::string path = folder + "/" + seed.name;
        if (FILE* f = std::fopen(path.c_str(), "wb")) {
            std::fwrite(seed.words.data(), 4, seed.words.size(), f);
            std::fclose(f);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    macos::setNoticeEcho(false);
    rig = new kxtest::PresetRig;

    const bool hasCorpus = std::any_of(*argv + 1, *argv + *argc, [](const char* a) { return a[0] != '-'; });
    if (!hasCorpus) {
        writeSeeds(KX_FUZZ_CORPUS);
        static std::vector<char*> arguments(*argv, *argv + *argc);
        static std::string corpus = KX_FUZZ_CORPUS;
        arguments.push_back(corpus.data());
        arguments.push_back(nullptr);
        *argc += 1;
        *argv = arguments.data();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    rig->parameterLog.clear();
    rig->locatedFolders.clear();
    macos::clearRecordedNotices();

    rig->files.setChunk(const_cast<std::uint8_t*>(data), static_cast<int>(std::min<std::size_t>(size, INT_MAX)));

    KxChunk chunk;
    chunk.setBytes(data, size);
    chunk.countOnly = false;
    rig->host.load(chunk, 1 + static_cast<int>(size % 14), false, false, false, false);
    return 0;
}
