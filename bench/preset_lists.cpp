// The preset browser's result list over a large library: 10,000 presets with
// names, authors and ratings in no order. Timed: listing all presets sorted by
// one column (setResult, target under 10 ms per column), sorting the listed
// result again by a column in either direction (under 10 ms), and drawing a
// full list as the browser builds it (380 x 480, 34 rows) in the kit's font and
// in a picture font (under 1 ms).
#include "CBitmap.h"
#include "CDrawContext.h"
#include "COffscreenContext.h"
#include "KxPictureFont.h"
#include "KxPresetBrowserView.h"
#include "KxPresetResultList.h"
#include "KxPresetStorage.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>

namespace {

constexpr int kPresets = 10000;

struct Library {
    Library() : browser(CRect(0, 0, 800, 500), nullptr, 0, nullptr, &db),
                list(CRect(0, 0, 380, 480), nullptr, 1, nullptr, &db, &browser) {
        std::mt19937 random(7);
        const char* words[] = {"Lead", "Bass", "Pad", "Keys", "Arp", "Bell", "Drone", "Pluck", "Brass", "Choir"};
        for (int i = 0; i < kPresets; ++i) {
            KxPresetDescription d;
            d.displayName = std::string(words[random() % 10]) + " " + words[random() % 10] + " " +
                            std::to_string(random() % 1000);
            d.fileName = d.displayName;
            d.author = "Author " + std::to_string(random() % 300);
            d.rating = static_cast<int>(random() % 5);
            db.addPreset(&d);
        }
        // Listed in file order, as a tag filter leaves them.
        db.result.resize(kPresets);
        for (int i = 0; i < kPresets; ++i) db.result[static_cast<size_t>(i)] = static_cast<unsigned>((i * 7919) % kPresets);
        shuffled = db.result;
        db.selection = 4000;
    }
    KxPresetStorage db;
    KxPresetBrowserView browser;
    KxPresetResultList list;
    std::vector<unsigned> shuffled;
};

Library& library() {
    static Library l;
    return l;
}

void BM_SetResultSorted(benchmark::State& state) {
    Library& l = library();
    l.browser.sortColumn = static_cast<int>(state.range(0));
    for (auto _ : state) {
        l.list.setResult(&l.shuffled);
        benchmark::DoNotOptimize(l.db.result.data());
    }
    state.SetLabel(state.range(0) == 0 ? "name" : state.range(0) == 1 ? "author" : "rating");
}
BENCHMARK(BM_SetResultSorted)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

void BM_SortList(benchmark::State& state) {
    Library& l = library();
    l.browser.sortColumn = static_cast<int>(state.range(0));
    const bool ascending = state.range(1) != 0;
    l.list.setResult(&l.shuffled);
    for (auto _ : state) {
        state.PauseTiming();
        l.db.result = l.shuffled;
        state.ResumeTiming();
        l.list.sortList(ascending, true);
        benchmark::DoNotOptimize(l.db.result.data());
    }
}
BENCHMARK(BM_SortList)->ArgsProduct({{0, 1, 2}, {1, 0}})->Unit(benchmark::kMillisecond);

void BM_DrawFullList(benchmark::State& state) {
    Library& l = library();
    l.browser.sortColumn = 0;
    l.list.setResult(&l.shuffled);
    l.list.scrollValue = 0.5f;
    const bool pictureFont = state.range(0) != 0;
    // A glyph strip of 96 cells and rating images, as the skin's pictures are laid out.
    COffscreenContext glyphs(static_cast<CFrame*>(nullptr), 960, 10, CColor{200, 200, 200, 255});
    COffscreenContext ratings(static_cast<CFrame*>(nullptr), 60, 70, CColor{250, 180, 0, 255});
    CGImageRef glyphImage = glyphs.getCGImage();
    CGImageRef ratingImage = ratings.getCGImage();
    CBitmap* glyphBitmap = new CBitmapForOC(glyphImage);
    CBitmap* ratingBitmap = new CBitmapForOC(ratingImage);
    CGImageRelease(glyphImage);
    CGImageRelease(ratingImage);
    KxPictureFont font;
    font.bitmap = glyphBitmap;
    l.list.pictureFont = pictureFont ? &font : nullptr;
    l.list.ratingBitmap = ratingBitmap;
    CDrawContext context(380, 480);
    for (auto _ : state) {
        l.list.draw(&context);
        benchmark::ClobberMemory();
    }
    l.list.pictureFont = nullptr;
    l.list.ratingBitmap = nullptr;
    glyphBitmap->forget();
    ratingBitmap->forget();
    state.SetLabel(pictureFont ? "picture font" : "kit font");
}
BENCHMARK(BM_DrawFullList)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
