// The alpha renderer over a 576 x 128 graph: a whole frame (clear, line, fill)
// per fill type (target under 150 us), and four curves composited onto one
// picture by the Multi line renderer.
#include "KxBufferAlpha.h"
#include "KxFrame.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr int kWidth = 576, kHeight = 128;

// Row positions with the shapes graphs show: a slow wave with steep steps on it.
float curveAt(int x, int curve) {
    const float phase = static_cast<float>(x) * (0.021f + 0.006f * static_cast<float>(curve));
    const float step = static_cast<float>((x / 48 + curve) % 4) * 9.0f;
    return std::fmod(58.0f + 40.0f * std::sin(phase) + step, static_cast<float>(kHeight - 1));
}

std::unique_ptr<KxFrame> benchFrame() {
    return std::make_unique<KxFrame>(CRect(0, 0, kWidth, kHeight), nullptr, nullptr, nullptr, nullptr, nullptr);
}

void BM_TransferBufferToImage(benchmark::State& state) {
    auto frame = benchFrame();
    KxBufferAlpha alpha(kWidth, kHeight, frame.get());
    alpha.fillType = static_cast<int>(state.range(0));
    alpha.setFillColor(CColor{255, 140, 0}, 150);
    alpha.setFillColorRight(CColor{40, 0, 160}, 255);
    for (int x = 0; x <= kWidth; ++x) alpha.internBuffer[x] = curveAt(x, 0);
    for (auto _ : state) {
        alpha.transferBufferToImage();
        benchmark::DoNotOptimize(alpha.pixels);
    }
    state.counters["columns"] = kWidth;
}
BENCHMARK(BM_TransferBufferToImage)->Arg(0)->Arg(1)->Arg(2)->ArgName("fillType")->Unit(benchmark::kMicrosecond);

void BM_DrawBufferLineWidth2MultiFourCurves(benchmark::State& state) {
    auto frame = benchFrame();
    KxBufferAlpha alpha(kWidth, kHeight, frame.get());
    std::vector<std::vector<float>> curves(4, std::vector<float>(kWidth + 1));
    for (int c = 0; c < 4; ++c)
        for (int x = 0; x <= kWidth; ++x) curves[c][x] = curveAt(x, c);
    for (auto _ : state) {
        alpha.clearAlpha();
        for (const auto& curve : curves) alpha.drawBufferLineWidth2Multi(0, kWidth, curve.data());
        benchmark::DoNotOptimize(alpha.pixels);
    }
    state.counters["curves"] = 4;
}
BENCHMARK(BM_DrawBufferLineWidth2MultiFourCurves)->Unit(benchmark::kMicrosecond);

} // namespace
