// The column-rendered displays at work: a 256 x 80 scope picking its columns
// from a running ring, and a 200 x 100 envelope-shape display whose sustain
// keeps changing (targets under 30 us each, update, render and copy to the
// screen included).
#include "CDrawContext.h"
#include "KxAHDSRView.h"
#include "KxScopeView.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

const CColor kLine{250, 220, 40, 255};
const CColor kBack{20, 30, 60, 255};
const CColor kFill{40, 140, 90, 255};

void BM_ScopeUpdateAndDraw(benchmark::State& state) {
    std::vector<float> ring(4096);
    for (size_t i = 0; i < ring.size(); ++i)
        ring[i] = 0.5f + 0.35f * std::sin(static_cast<float>(i) * 0.03f) + 0.1f * std::sin(static_cast<float>(i) * 0.21f);
    unsigned writeIndex = 0;
    CDrawContext screen(260, 84);
    KxScopeView scope(CRect(2, 2, 258, 82), nullptr, 1, nullptr);
    scope.setColors(kLine, kBack, kFill);
    scope.fillMode = static_cast<std::int32_t>(state.range(0));
    const bool copy = state.range(1) != 0;
    scope.renderer.data = ring.data();
    scope.renderer.writeIndex = &writeIndex;
    scope.renderer.length = static_cast<unsigned>(ring.size());
    scope.draw(&screen); // the first draw makes the memory
    for (auto _ : state) {
        writeIndex = (writeIndex + 441) % 4096; // a block of audio between two screen refreshes
        scope.update(nullptr);
        if (copy) scope.draw(&screen);
        else scope.pending = false;
        benchmark::DoNotOptimize(scope.renderer.renderer.blit->pixels);
    }
    state.counters["columns"] = 256;
}
BENCHMARK(BM_ScopeUpdateAndDraw)
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->ArgNames({"fill_mode", "with_copy"})
    ->Unit(benchmark::kMicrosecond);

void BM_AHDSRUpdateAndDraw(benchmark::State& state) {
    CDrawContext screen(204, 104);
    CRect size(2, 2, 202, 102);
    KxAHDSRView view(size, nullptr, 1, nullptr, false);
    float a = 0.3f, h = 0.2f, d = 0.5f, s = 0.6f, r = 0.7f;
    view.attack = &a;
    view.hold = &h;
    view.decay = &d;
    view.sustain = &s;
    view.release = &r;
    view.draw(&screen); // the first draw makes the memory
    const bool copy = state.range(0) != 0;
    int k = 0;
    for (auto _ : state) {
        s = 0.2f + 0.01f * static_cast<float>(k++ % 60); // a new shape at every refresh
        view.update(nullptr);
        if (copy) view.draw(&screen);
        else view.graph.bufferDrawFillRaw(0);
        benchmark::DoNotOptimize(view.graph.blit->pixels);
    }
    state.counters["columns"] = 200;
}
BENCHMARK(BM_AHDSRUpdateAndDraw)->Arg(0)->Arg(1)->ArgName("with_copy")->Unit(benchmark::kMicrosecond);

} // namespace
