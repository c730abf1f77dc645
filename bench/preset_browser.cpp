// The whole preset browser over a large library: 10,000 presets carrying four
// of 60 tags each from 300 authors, with its smart list. Timed: one edit on the
// description screen, a tag of the current preset changed back and forth,
// which rewrites its file and brings the indexes, menus, smart list, cloud and
// result along (target under 30 ms); and rebuild() after the database's tags
// changed (under 20 ms). Only the edited preset has a file; it lives in a
// temporary folder, the private HOME of the run, removed at exit.
#include "KxBenchPresetHome.h"
#include "KxPresetBrowserView.h"
#include "KxPresetDescriptionScreen.h"
#include "KxPresetStorage.h"
#include "KxPresetTagCloud.h"
#include "KxSmartListView.h"
#include "KxStreamChunk.h"
#include "KxTextEdit.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

namespace {

constexpr int kPresets = 10000;
constexpr int kTags = 60;
constexpr int kAuthors = 300;

// The database and the browser built over it; the controls stand without a frame.
struct Library {
    Library() {
        const std::string& presets = home.presets;
        std::filesystem::create_directories(presets + "Bank/");
        db.keepCase = true;
        db.presetExtension = "kxe";
        for (int n = 0; n < kPresets; ++n) {
            KxPresetDescription d;
            d.displayName = d.fileName = "Preset " + std::to_string(n);
            d.folder = "Bank";
            d.author = "Author " + std::to_string(n % kAuthors);
            d.tag1 = "Tag " + std::to_string(n % kTags);
            d.tag2 = "Tag " + std::to_string((n * 7 + 3) % kTags);
            d.tag3 = "Tag " + std::to_string((n * 13 + 5) % kTags);
            d.tag4 = "Tag " + std::to_string((n * 17 + 11) % kTags);
            d.rating = n % 5;
            db.addPreset(&d);
        }
        db.buildTagLists();
        KxStreamChunk file;
        file.WriteToFile((presets + "Bank/Preset 0.kxe").c_str(), true);
        db.presets[0].addToChunk(file);
        for (int w = 0; w < 256; ++w) file.addInt(w);
        file.finish();

        browser = std::make_unique<KxPresetBrowserView>(CRect(0, 0, 800, 500), nullptr, 40, nullptr, &db, true);
        auto* smart = new KxSmartListView(CRect(0, 0, 395, 240), browser.get(), 13, nullptr, &db, browser.get());
        browser->addControl(smart, 400, 250);
        browser->smartList = smart;
        browser->rebuild();
        db.current = &db.presets[0];
        browser->descriptionScreen->setCurrentPresetID(db.current);
    }
    ~Library() { browser.reset(); }
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;
    KxBenchPresetHome home{"browser"};
    KxPresetStorage db;
    std::unique_ptr<KxPresetBrowserView> browser;
};

Library& library() {
    static Library l;
    return l;
}

void BM_DescriptionEdit(benchmark::State& state) {
    Library& l = library();
    KxPresetDescriptionScreen* screen = l.browser->descriptionScreen;
    auto* field = dynamic_cast<KxTextEdit*>(screen->getControlByTag(14));
    bool warm = false;
    for (auto _ : state) {
        warm = !warm;
        field->setText(warm ? "WARM" : "COLD"); // a tag of its own: it comes and goes with every edit
        screen->valueChanged(field);
        benchmark::DoNotOptimize(l.db.result.data());
    }
    state.counters["tags"] = static_cast<double>(l.db.tagCount);
}
BENCHMARK(BM_DescriptionEdit)->Unit(benchmark::kMillisecond);

void BM_Rebuild(benchmark::State& state) {
    Library& l = library();
    for (auto _ : state) {
        l.browser->rebuild();
        benchmark::DoNotOptimize(l.browser->tagCloud->drawList.data());
    }
    state.counters["words"] = static_cast<double>(l.browser->tagCloud->drawList.size());
}
BENCHMARK(BM_Rebuild)->Unit(benchmark::kMillisecond);

} // namespace
