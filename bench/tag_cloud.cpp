// The preset browser's tag cloud and smart list over a large library: 10,000
// presets carrying four of 60 tags each, in 40 folders. Timed: the cloud's
// filter with two selected tags (target under 5 ms), a relayout of 300 words
// in rows and spread (under 1 ms), and the smart list's folder mode, its
// folders counted and one folder's presets listed (under 5 ms).
#include "KxPictureFont.h"
#include "KxPresetBrowserView.h"
#include "KxPresetResultList.h"
#include "KxPresetStorage.h"
#include "KxPresetTagCloud.h"
#include "KxSmartListView.h"

#include <benchmark/benchmark.h>

#include <random>
#include <string>

namespace {

constexpr int kPresets = 10000;

std::string tagName(int i) { return "TAG" + std::to_string(i); }

// A database with its browser and result list; the controls stand without a frame.
struct Library {
    Library(int presets, int tags)
        : browser(CRect(0, 0, 800, 500), nullptr, 0, nullptr, &db),
          list(CRect(0, 0, 380, 480), nullptr, 1, nullptr, &db, &browser) {
        browser.resultList = &list;
        db.keepCase = true;
        std::mt19937 random(11);
        for (int i = 0; i < presets; ++i) {
            KxPresetDescription d;
            d.displayName = "Preset " + std::to_string(random() % 100000);
            d.fileName = d.displayName;
            d.author = "Author " + std::to_string(random() % 300);
            d.folder = "Folder " + std::to_string(random() % 40);
            const auto pick = [&] { return tagName(static_cast<int>(random() % static_cast<unsigned>(tags))); };
            d.tag1 = pick();
            d.tag2 = pick();
            d.tag3 = pick();
            d.tag4 = pick();
            db.addPreset(&d);
        }
        // Every tag carried at least once.
        for (int t = 0; t < tags; ++t) db.presets[static_cast<unsigned>(t % presets)].tag4 = tagName(t);
        db.buildTagLists();
        list.setResult(nullptr);
    }
    // Library and its controls stay where they were built: the controls point at them.
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;
    KxPresetStorage db;
    KxPresetBrowserView browser;
    KxPresetResultList list;
};

void BM_CloudFilterTwoTags(benchmark::State& state) {
    static Library l(kPresets, 60);
    KxPresetTagCloud cloud(CRect(400, 250, 795, 490), nullptr, 14, nullptr, &l.db, &l.browser);
    cloud.initalSetup();
    l.db.tagList[0].selected = true;
    l.db.tagList[1].selected = true;
    for (auto _ : state) {
        cloud.applyFilter();
        benchmark::DoNotOptimize(cloud.drawList.data());
    }
    state.counters["listed"] = static_cast<double>(l.db.result.size());
    l.db.tagList[0].selected = false;
    l.db.tagList[1].selected = false;
}
BENCHMARK(BM_CloudFilterTwoTags)->Unit(benchmark::kMicrosecond);

void BM_CloudRelayout300Words(benchmark::State& state) {
    static Library l(3000, 300);
    KxPresetTagCloud cloud(CRect(400, 250, 795, 490), nullptr, 14, nullptr, &l.db, &l.browser);
    KxPictureFont fonts[5];
    for (int i = 0; i < 5; ++i) fonts[i].cellSize = 10 + 2 * i;
    cloud.selectedFontLarge = &fonts[4];
    cloud.selectedFont = &fonts[3];
    cloud.initalSetup();
    cloud.applyFilter();
    cloud.setCloudPicFont(&fonts[0], &fonts[1], &fonts[2], &fonts[3], &fonts[4]);
    for (auto _ : state) {
        cloud.setupListView();
        cloud.tryToExpand();
        benchmark::DoNotOptimize(cloud.tagList.data());
    }
    state.counters["words"] = static_cast<double>(cloud.drawList.size());
}
BENCHMARK(BM_CloudRelayout300Words)->Unit(benchmark::kMicrosecond);

void BM_SmartListFolderMode(benchmark::State& state) {
    static Library l(kPresets, 60);
    KxSmartListView smart(CRect(400, 250, 795, 490), nullptr, 13, nullptr, &l.db, &l.browser);
    smart.mode = 2;
    for (auto _ : state) {
        smart.setupTagMap();
        smart.setValue(3.0f);
        smart.selectedName = smart.entries[3].name;
        smart.setResult(nullptr);
        benchmark::DoNotOptimize(l.db.result.data());
    }
    state.counters["folders"] = static_cast<double>(smart.entries.size());
}
BENCHMARK(BM_SmartListFolderMode)->Unit(benchmark::kMicrosecond);

} // namespace
