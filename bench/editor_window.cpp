// The product's window: the first open of the process (the pictures load), a later open
// while another window holds the pictures (target under 20 ms), an idle with nothing changed
// (every control polls its float and finds it unchanged; target under 0.1 ms) and a full
// redraw into the host's pixels at display scales 1 (target under 10 ms) and 2.
#include "AppKit.h"
#include "CBitmap.h"
#include "KxBenchEngine.h"
#include "KxBitmapFactory.h"
#include "KxFrame.h"
#include "KxHostViewPixels.h"
#include "KxUniClient.h"
#include "KxUniClientEditor.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

struct Instance {
    Instance() {
        kxbench::privateHome();
        CBitmap::setResourceFolder(KX_SKIN_FOLDER);
        client = std::make_unique<KxUniClient>(&kxbench::BenchHost::callback, false);
        client->setSampleRate(48000.0f);
    }
    KxUniClientEditor& editor() { return *client->editor(); }
    std::unique_ptr<KxUniClient> client;
};

void BM_EditorFirstOpen(benchmark::State& state) {
    Instance a;
    for (auto _ : state) {
        a.editor().open(nullptr, nullptr);
        state.PauseTiming();
        a.editor().close();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_EditorFirstOpen)->Unit(benchmark::kMillisecond);

void BM_EditorLaterOpen(benchmark::State& state) {
    Instance holder, a;
    holder.editor().open(nullptr, nullptr); // keeps the pictures loaded
    for (auto _ : state) {
        a.editor().open(nullptr, nullptr);
        state.PauseTiming();
        a.editor().close();
        state.ResumeTiming();
    }
    holder.editor().close();
}
BENCHMARK(BM_EditorLaterOpen)->Unit(benchmark::kMillisecond);

void BM_EditorIdleNothingChanged(benchmark::State& state) {
    Instance a;
    a.editor().open(nullptr, nullptr);
    a.editor().idle();
    a.editor().idle();
    for (auto _ : state) {
        a.editor().idle();
        benchmark::ClobberMemory();
    }
    state.counters["controls"] = static_cast<double>(a.editor().kxFrame->controls.size());
    a.editor().close();
}
BENCHMARK(BM_EditorIdleNothingChanged)->Unit(benchmark::kMicrosecond);

// The whole window invalidated and drawn by the host's display into its pixels.
void BM_EditorFullRedraw(benchmark::State& state) {
    const float scale = static_cast<float>(state.range(0));
    Instance a;
    kxtest::HostViewPixels view(scale, KxUniClientEditor::kWidth, KxUniClientEditor::kHeight);
    a.editor().open(&view.record, nullptr);
    kxmac::mainLoopTurn([&] { a.editor().idle(); });
    for (auto _ : state) {
        a.editor().kxFrame->redrawAll = true;
        kxmac::mainLoopTurn([&] { a.editor().idle(); });
        benchmark::ClobberMemory();
    }
    state.counters["draws"] = static_cast<double>(view.record.drawCount);
    a.editor().close();
    kxmac::mainLoopTurn();
}
BENCHMARK(BM_EditorFullRedraw)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

} // namespace
