// The bezier transfer curve: resampling a path of 64 anchors into a table of
// 1024 entries (target under 100 us), and one update of its editor view with
// an inner width of 400 pixels, refilling its values and rendering the filled
// graph (target under 300 us), also with the view drawn.
#include "CDrawContext.h"
#include "KxBezierView.h"
#include "KxFrame.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

// A wave of `anchors` anchors with their controls between them.
void wavePath(KxBezierPath& path, int anchors) {
    std::vector<double> xy;
    const int points = 2 * anchors - 1;
    for (int k = 0; k < points; ++k) {
        const double x = static_cast<double>(k) / (points - 1);
        xy.push_back(x);
        xy.push_back(0.5 + 0.45 * std::sin(x * 23.0) * (k % 2 == 0 ? 1.0 : 0.6));
    }
    path.initWithPoints(xy.data(), points);
}

void BM_BezierCalculate(benchmark::State& state) {
    KxBezierPath path(static_cast<int>(state.range(0)));
    wavePath(path, static_cast<int>(state.range(1)));
    for (auto _ : state) {
        path.calculate(nullptr);
        benchmark::DoNotOptimize(path.table);
    }
}
BENCHMARK(BM_BezierCalculate)->Args({1024, 64})->ArgNames({"resolution", "anchors"})->Unit(benchmark::kMicrosecond);

// Every iteration is an edit elsewhere: the counter moves and the view refills and renders.
void bezierViewFrames(benchmark::State& state, bool draw) {
    constexpr int kInner = 400, kHeight = 200;
    auto frame = std::make_unique<KxFrame>(CRect(0, 0, kInner + 40, kHeight), nullptr, nullptr, nullptr, nullptr,
                                           nullptr);
    KxBezierPath path(1024);
    wavePath(path, 64);
    path.tableOffset = 96;
    // The frame deletes its registered controls.
    auto* view = new KxBezierView(CRect(0, 0, kInner + 40, kHeight), nullptr, 1, frame.get(), &path);
    CDrawContext screen(kInner + 40, kHeight);
    for (auto _ : state) {
        ++changestate;
        view->update(nullptr);
        if (draw) view->draw(&screen);
        benchmark::DoNotOptimize(view->values);
    }
    if (draw) screen.flush();
}

void BM_BezierViewUpdate(benchmark::State& state) { bezierViewFrames(state, false); }
void BM_BezierViewUpdateAndDraw(benchmark::State& state) { bezierViewFrames(state, true); }
BENCHMARK(BM_BezierViewUpdate)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BezierViewUpdateAndDraw)->Unit(benchmark::kMicrosecond);

} // namespace
