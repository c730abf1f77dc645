// The step-table editor at the product's size (576 x 51, 32 steps): a whole
// draw of a modulation table (target under 0.5 ms), a rebuild of its pixel
// graph (under 0.1 ms) and one painting move across the whole row (under
// 50 us), on the GUI thread as the editor runs them.
#include "CDrawContext.h"
#include "KxFrame.h"
#include "KxSystemInfo.h"
#include "KxTable.h"
#include "KxTableView.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

struct Rig {
    explicit Rig(unsigned flags)
        : info(1, nullptr, nullptr, nullptr), table(info, 32),
          frame(std::make_unique<KxFrame>(CRect(0, 0, 600, 80), nullptr, nullptr, nullptr, nullptr, nullptr)),
          context(600, 80) {
        table.flags.store(flags);
        view = new KxTableView(CRect(10, 10, 586, 61), nullptr, 1, frame.get(), false);
        view->setTable(&table);
        view->setColors(CColor{250, 220, 40, 255}, CColor{20, 30, 60, 255}, CColor{40, 140, 90, 255});
        for (unsigned long i = 0; i < 32; ++i) table.setValueRelative(i, static_cast<float>((i * 7) % 32) / 31.0f);
        table.readPos.store(5.0f);
        view->draw(&context); // first draw: update, memory of the pixel graph
    }
    KxSystemInfo info;
    KxTable table;
    std::unique_ptr<KxFrame> frame;
    KxTableView* view;
    CDrawContext context;
};

void BM_TableViewDraw(benchmark::State& state) {
    Rig rig(static_cast<unsigned>(state.range(0)));
    for (auto _ : state) {
        rig.view->setDirty(true);
        rig.view->draw(&rig.context);
        benchmark::ClobberMemory();
    }
}
// The modulation tables' bars, the stutter lists' bipolar bars with separators and
// highlight, and a fresh table's polyline with loop strip.
BENCHMARK(BM_TableViewDraw)->Arg(0x20200)->Arg(0x60700)->Arg(0x60188)->ArgName("flags")->Unit(benchmark::kMicrosecond);

void BM_TableViewGraphRebuild(benchmark::State& state) {
    Rig rig(0x120200);
    float glide = 0.3f;
    rig.view->glideSource = &glide;
    for (auto _ : state) {
        rig.view->updateGraphBuffer();
        benchmark::DoNotOptimize(rig.view->renderer.blit->pixels);
    }
}
BENCHMARK(BM_TableViewGraphRebuild)->Unit(benchmark::kMicrosecond);

void BM_TableViewPaintMove(benchmark::State& state) {
    Rig rig(0x20200 | static_cast<unsigned>(state.range(0)));
    CPoint press(12, 30);
    rig.view->onMouseDown(press, kLButton, 0);
    bool right = true;
    for (auto _ : state) {
        // One move event across every step, back and forth.
        CPoint to(right ? 584 : 12, right ? 20 : 40);
        rig.view->onMouseMoved(to, kLButton, 0);
        right = !right;
    }
    CPoint release(12, 40);
    rig.view->onMouseUp(release, 0, 0);
}
// Bars, and the pixel graph that each move rebuilds.
BENCHMARK(BM_TableViewPaintMove)->Arg(0)->Arg(0x100000)->ArgName("pixel_graph")->Unit(benchmark::kMicrosecond);

} // namespace
