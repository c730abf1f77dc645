// Writes the seeds of the slice-chunk fuzz target: records of every version that
// load the fixture samples by a relative path, through the search for moved files
// (also in the user preset folder), by an absolute path that is missing, with
// windows and markers beyond the files, and the refused kinds. Run from the build
// folder:
//   tests/write_slice_chunk_seeds <source>/fuzz/seeds/slice_chunk
#include "KxSliceChunkInput.h"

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
    using kxslicechunk::record;
    using kxslicechunk::SlotRecord;

    const auto slot = [](const std::string& path, uint32_t count, int32_t start, int32_t end) {
        SlotRecord r;
        r.path = path;
        r.count = count;
        for (uint32_t m = 0; m < 17; ++m)
            r.markers[m] = m * 60;
        r.start = start;
        r.end = end;
        return r;
    };
    SlotRecord withData = slot("s.wav", 5, 0, 0);
    withData.data = "RIFF0000WAVE";
    SlotRecord beyond = slot("sub/t.aif", 17, 900, 5000);
    for (uint32_t& m : beyond.markers)
        m = 0x7FFFFFF0u;
    const SlotRecord plain = slot("s.wav", 3, 10, 900);

    struct Seed {
        const char* name;
        std::vector<uint32_t> words;
    };
    const std::vector<Seed> seeds = {
        {"empty_sampler", record(4, {})},
        {"relative_and_shared", record(4, {plain, slot("sub/t.aif", 2, 0, 0), plain})},
        {"embedded_bytes", record(4, {withData})},
        {"moved_into_user_folder", record(4, {slot("old/m.wav", 4, 0, 700)})},
        {"missing_absolute", record(4, {slot("/old/machine/s.wav", 2, 0, 0)})},
        {"markers_and_window_beyond", record(4, {beyond})},
        {"version_3", record(3, {plain, plain})},
        {"version_2", record(2, {plain})},
        {"version_1", record(1, {slot("/old/machine/t.aif", 2, 0, 0)})},
        {"version_0", record(0, {slot("/old/machine/s.wav", 2, 0, 0)})},
        {"not_plain", record(4, {slot("../samples/s.wav", 2, 0, 0)})},
        {"wrong_magic", record(4, {plain}, 0x12345678u)},
        {"newer_version", record(5, {plain})},
    };
    int failures = 0;
    for (const Seed& seed : seeds) {
        std::ofstream out(folder + "/" + seed.name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(seed.words.data()),
                  static_cast<std::streamsize>(seed.words.size() * 4));
        if (!out) {
            std::fprintf(stderr, "cannot write %s\n", seed.name);
            ++failures;
        }
    }
    std::printf("%zu seeds written to %s\n", seeds.size(), folder.c_str());
    return failures == 0 ? 0 : 1;
}
