// The preset database at the size of a large library: 10,000 described presets
// in 100 bank folders, drawn from 60 tags and 300 authors. Timed: the walk that
// reads every preset file's header and description (readDirect, target under
// 500 ms with the files in the page cache), reading "db.kx" (under 30 ms),
// writing it from the walk (under 500 ms) and building the tag and author
// indexes of a filled database (under 20 ms). The tree is written once into a
// temporary folder, which is the private HOME of the run, and removed at exit.
#include "KxBenchPresetHome.h"
#include "KxPresetStorage.h"
#include "KxRegistry.h"
#include "KxStreamChunk.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

constexpr int kBanks = 100;
constexpr int kPresetsPerBank = 100;
constexpr int kTags = 60;
constexpr int kAuthors = 300;

struct PresetTree {
    PresetTree() {
        const std::string& presets = home.presets;
        int n = 0;
        for (int b = 0; b < kBanks; ++b) {
            const std::string bank = presets + "Bank " + std::to_string(b) + "/";
            std::filesystem::create_directories(bank);
            for (int p = 0; p < kPresetsPerBank; ++p, ++n) {
                KxPresetDescription d;
                d.author = "Author " + std::to_string(n % kAuthors);
                d.tag1 = "Tag " + std::to_string(n % kTags);
                d.tag2 = "Tag " + std::to_string((n * 7 + 3) % kTags);
                d.tag3 = "Tag " + std::to_string((n * 13 + 5) % kTags);
                d.rating = n % 6;
                d.folder = "Bank " + std::to_string(b);
                KxStreamChunk file;
                file.WriteToFile((bank + "Preset " + std::to_string(p) + ".kxe").c_str(), true);
                d.addToChunk(file);
                for (int w = 0; w < 256; ++w) file.addInt(w);
                file.finish();
            }
        }
        KxPresetStorage db;
        db.createDatabaseFile();
    }
    KxBenchPresetHome home{"presetdb"};
};

PresetTree& tree() {
    static PresetTree t;
    return t;
}

void BM_ReadDirect(benchmark::State& state) {
    tree();
    unsigned presets = 0;
    for (auto _ : state) {
        KxPresetStorage db;
        db.presetExtension = "kxe";
        db.readDirect();
        presets = db.presetCount;
        benchmark::DoNotOptimize(db.result.data());
    }
    state.counters["presets"] = presets;
    resetPresetStorageGlobals();
}
BENCHMARK(BM_ReadDirect)->Unit(benchmark::kMillisecond);

void BM_ReadDatabaseFile(benchmark::State& state) {
    tree();
    unsigned presets = 0, tags = 0, authors = 0;
    for (auto _ : state) {
        KxPresetStorage db;
        db.readDatabaseFile();
        presets = db.presetCount;
        tags = db.tagCount;
        authors = db.authorCount;
    }
    state.counters["presets"] = presets;
    state.counters["tags"] = tags;
    state.counters["authors"] = authors;
}
BENCHMARK(BM_ReadDatabaseFile)->Unit(benchmark::kMillisecond);

void BM_CreateDatabaseFile(benchmark::State& state) {
    tree();
    for (auto _ : state) {
        KxPresetStorage db;
        benchmark::DoNotOptimize(db.createDatabaseFile());
    }
}
BENCHMARK(BM_CreateDatabaseFile)->Unit(benchmark::kMillisecond);

void BM_BuildTagLists(benchmark::State& state) {
    tree();
    KxPresetStorage db;
    db.readDatabaseFile();
    for (auto _ : state) {
        state.PauseTiming();
        db.tagList.reset();
        db.authorList.reset();
        db.tagCount = db.authorCount = db.authorCapacity = 0;
        state.ResumeTiming();
        db.buildTagLists();
    }
    state.counters["tags"] = db.tagCount;
    state.counters["authors"] = db.authorCount;
}
BENCHMARK(BM_BuildTagLists)->Unit(benchmark::kMillisecond);

} // namespace
