// Writes the seeds of the sample-reference fuzz target: records that load the
// fixture sample by its stored path, through the search for moved samples, by an
// absolute path, and the refused kinds, each with a cache that is whole, missing,
// cut short or holding a word beyond the frames, and records of the float samples
// that hold NaN and infinite samples or samples at the float limit. Run from the
// build folder:
//   tests/write_sample_reference_seeds <source>/fuzz/seeds/sample_reference
#include "KxSampleReferenceInput.h"
#include "KxSamplerPlusData.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s SEED-FOLDER\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    using namespace kxsampleref;

    std::vector<float> left, right;
    fixtureSignal(left, right);
    std::vector<uint32_t> table(kFrames + 1, 0u);
    doYinAnalyse(left.data(), table.data(), kFrames, 0, static_cast<float>(kRate));
    const std::string whole(reinterpret_cast<const char*>(table.data()), table.size() * 4);
    std::vector<uint32_t> beyond = table;
    beyond[kFrames / 2] = kFrames + 1;
    const std::string wrong(reinterpret_cast<const char*>(beyond.data()), beyond.size() * 4);

    struct Seed {
        const char* name;
        unsigned flags;
        std::string cache;
        std::vector<uint32_t> words;
    };
    const std::vector<Seed> seeds = {
        {"relative_with_cache", 1, whole, record("s.wav")},
        {"relative_without_cache", 0, {}, record("s.wav")},
        {"relative_cache_short", 1, whole.substr(0, whole.size() - 4), record("s.wav")},
        {"relative_cache_word_beyond", 1, wrong, record("s.wav")},
        {"relative_spread_mode", 0 | (3u << 1), {}, record("s.wav")},
        {"aiff_in_sub_folder", 0, {}, record("sub/t.aif")},
        {"moved_to_samples_path", 1, whole, record("old/m.wav")},
        {"moved_to_noises_path", 0, {}, record("n.wav")},
        {"absolute_version_1", 1, whole, record("/old/machine/s.wav", 1)},
        {"absolute_version_0", 0, {}, record("/old/machine/s.wav", 0)},
        {"not_plain", 1, whole, record("../content/Samples/s.wav")},
        {"empty", 0, {}, record("empty")},
        {"wrong_magic", 0, {}, record("s.wav", 2, 0x12345678u)},
        {"newer_version", 0, {}, record("s.wav", 3)},
        {"missing", 0, {}, record("nowhere.wav")},
        {"modes_without_table", 4u << 1, {}, record("s.wav")},
        {"float_not_finite", 0, {}, record("spoiled.wav")},
        {"float_not_finite_spread_mode", 3u << 1, {}, record("spoiled.wav")},
        {"float_at_the_limit", 0, {}, record("limit.wav")},
    };
    int failures = 0;
    for (const Seed& seed : seeds) {
        const std::string bytes = encode(seed.flags, seed.cache, seed.words);
        std::ofstream out(folder + "/" + seed.name, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            std::fprintf(stderr, "cannot write %s\n", seed.name);
            ++failures;
        }
    }
    std::printf("%zu seeds written to %s\n", seeds.size(), folder.c_str());
    return failures == 0 ? 0 : 1;
}
