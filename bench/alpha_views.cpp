// The alpha renderer's views: a 300 x 100 buffer view rendering an owner's
// array on every update (target under 100 us, with or without its blit), and
// 20 steps of the animated brush view on 400 x 300 (target under 200 us).
#include "CDrawContext.h"
#include "KxAIView.h"
#include "KxBufferAlphaView.h"
#include "KxFrame.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

std::unique_ptr<KxFrame> benchFrame(int width, int height) {
    return std::make_unique<KxFrame>(CRect(0, 0, width, height), nullptr, nullptr, nullptr, nullptr, nullptr);
}

// A 300 x 100 view over `count` values of a wave with steps; every update
// sees a new gain, so every update renders. With blit, the view is also drawn.
void bufferViewFrames(benchmark::State& state, bool blit) {
    constexpr int kWidth = 300, kHeight = 100;
    auto frame = benchFrame(kWidth, kHeight);
    // The frame deletes its registered controls.
    auto* view = new KxBufferAlphaView(CRect(0, 0, kWidth, kHeight), nullptr, 1, frame.get());
    const auto count = static_cast<int>(state.range(0));
    std::vector<float> values(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const float x = static_cast<float>(i) / static_cast<float>(count);
        values[static_cast<size_t>(i)] = 0.5f + 0.35f * std::sin(x * 19.0f) + (i * 7 / count % 2 == 0 ? 0.1f : -0.1f);
    }
    view->setExternBuffer(values.data(), static_cast<unsigned>(count));
    view->buffer->fillType = static_cast<int>(state.range(1));
    view->buffer->setFillColor(CColor{255, 140, 0, 255}, 150);
    float gain = 1.0f;
    view->gainSource = &gain;
    CDrawContext screen(kWidth, kHeight);
    for (auto _ : state) {
        gain = gain == 1.0f ? 0.98f : 1.0f;
        view->update(nullptr);
        if (blit) view->draw(&screen);
        benchmark::DoNotOptimize(view->buffer->pixels);
    }
    if (blit) screen.flush();
}

void BM_BufferAlphaViewUpdate(benchmark::State& state) { bufferViewFrames(state, false); }
void BM_BufferAlphaViewUpdateAndDraw(benchmark::State& state) { bufferViewFrames(state, true); }
BENCHMARK(BM_BufferAlphaViewUpdate)
    ->Args({300, 0})
    ->Args({300, 1})
    ->Args({300, 2})
    ->Args({1024, 1})
    ->ArgNames({"values", "fillType"})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BufferAlphaViewUpdateAndDraw)
    ->Args({300, 2})
    ->ArgNames({"values", "fillType"})
    ->Unit(benchmark::kMicrosecond);

// Twenty steps (four idle updates) of the brush view on 400 x 300; the
// animation runs on from one iteration to the next, trails and all.
void BM_BrushView20Steps(benchmark::State& state) {
    auto frame = benchFrame(400, 300);
    auto* view = new KxAIView(CRect(0, 0, 400, 300), nullptr, 1, frame.get());
    for (auto _ : state) {
        for (int i = 0; i < 4; ++i) view->update(nullptr);
        benchmark::DoNotOptimize(view->buffer->pixels);
    }
    state.counters["steps"] = 20;
}
BENCHMARK(BM_BrushView20Steps)->Unit(benchmark::kMicrosecond);

} // namespace
