// The step rows and their editors at the sizes an editor page uses. Timed: a
// 64-step x 16-dimension block written to and read from a chunk (preset load and
// save, target under 50 us each), randomising and mutating a 64-step row (under
// 5 us), drawing a 32-step button row and list row from film strips (under 1 ms),
// drawing the value menu of 8 x 8 entries with its selected and hovered cells
// (under 1 ms), drawing a 16 x 8 data matrix in each draw mode (under 1 ms), and
// a painting drag across all 32 steps of a button row (under 50 us).
#include "CDrawContext.h"
#include "KxBtnLine.h"
#include "KxBtnLineView.h"
#include "KxChunk.h"
#include "KxDataMatrixPolyFloat.h"
#include "KxDataMatrixView.h"
#include "KxDrawingFixtures.h"
#include "KxListLine.h"
#include "KxListLineView.h"
#include "KxListLineViewMenu.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using kxtest::blockBitmap;
using kxtest::Block;

// A strip of count frames of w x h, each a solid colour of its own.
auto strip(int count, long w, long h) {
    std::vector<Block> blocks;
    for (int i = 0; i < count; ++i)
        blocks.push_back({CRect(0, i * h, w, (i + 1) * h),
                          CColor{static_cast<unsigned char>(i * 9), static_cast<unsigned char>(255 - i * 5), 90, 255}});
    return blockBitmap(w, count * h, blocks);
}

std::vector<std::uint32_t> blockWords(KxStepRow& row) {
    KxChunk chunk;
    row.write(chunk);
    const std::uint32_t n = chunk.pos;
    chunk.allocateWords(n);
    chunk.countOnly = false;
    row.write(chunk);
    return std::vector<std::uint32_t>(chunk.words, chunk.words + n);
}

void BM_WriteBlock(benchmark::State& state) {
    KxBtnLine row(nullptr, 64, 16);
    row.maximum = 3.0f;
    for (auto _ : state) benchmark::DoNotOptimize(blockWords(row));
}
BENCHMARK(BM_WriteBlock);

void BM_ReadBlock(benchmark::State& state) {
    KxBtnLine source(nullptr, 64, 16);
    const std::vector<std::uint32_t> words = blockWords(source);
    KxBtnLine row(nullptr, 64, 16);
    for (auto _ : state) {
        KxChunk chunk;
        chunk.setBuffer(const_cast<std::uint32_t*>(words.data()), static_cast<std::uint32_t>(words.size()), true);
        chunk.countOnly = false;
        benchmark::DoNotOptimize(row.read(chunk, false));
    }
}
BENCHMARK(BM_ReadBlock);

void BM_RandomizeAndMutate(benchmark::State& state) {
    KxListLine row(nullptr, 64, 1);
    row.maximum = 12.0f;
    row.density = 0.3f;
    for (auto _ : state) {
        row.randomize();
        row.mutate();
        benchmark::DoNotOptimize(row.rows[0][5]);
    }
}
BENCHMARK(BM_RandomizeAndMutate);

void BM_DrawButtonRow(benchmark::State& state) {
    auto bitmap = strip(4, 20, 24);
    KxBtnLine model(nullptr, 32, 1);
    model.maximum = 3.0f;
    model.randomize();
    KxBtnLineView view(CRect(0, 0, 640, 24), nullptr, 1, nullptr);
    view.model = &model;
    view.bitmap = bitmap.get();
    CDrawContext context(640, 24);
    for (auto _ : state) view.draw(&context);
}
BENCHMARK(BM_DrawButtonRow);

void BM_DrawListRow(benchmark::State& state) {
    auto bitmap = strip(16, 20, 24);
    KxListLine model(nullptr, 32, 1);
    model.maximum = 16.0f;
    model.randomize();
    KxListLineView view(CRect(0, 0, 640, 24), nullptr, 1, nullptr, true);
    view.model = &model;
    view.bitmap = bitmap.get();
    CDrawContext context(640, 24);
    for (auto _ : state) view.draw(&context);
}
BENCHMARK(BM_DrawListRow);

void BM_DrawValueMenu(benchmark::State& state) {
    auto background = kxtest::solidBitmap(160, 160, CColor{40, 40, 40, 255});
    auto selected = kxtest::solidBitmap(160, 160, CColor{200, 120, 0, 255});
    auto hover = kxtest::solidBitmap(160, 160, CColor{250, 250, 250, 255});
    KxListLine model(nullptr, 32, 1);
    model.maximum = 64.0f;
    model.setValueAt(3, 27.0f);
    KxListLineViewMenu menu(CRect(0, 0, 160, 160), nullptr, 0, nullptr);
    menu.columns = menu.rows = 8;
    menu.cellWidth = menu.cellHeight = 20;
    menu.backgroundBitmap = background.get();
    menu.selectedBitmap = selected.get();
    menu.hoverBitmap = hover.get();
    menu.model = &model;
    menu.step = 3;
    menu.hoverCell = 40;
    CDrawContext context(160, 160);
    for (auto _ : state) menu.draw(&context);
}
BENCHMARK(BM_DrawValueMenu);

void BM_DrawMatrix(benchmark::State& state) {
    auto bitmap = strip(4, 20, 12);
    KxDataMatrixPolyFloat matrix(nullptr);
    matrix.init(16, 8, 1, 5);
    matrix.randomize();
    matrix.drawMode = static_cast<std::uint64_t>(state.range(0));
    KxDataMatrixView view(CRect(0, 0, 320, 96), nullptr, 1, nullptr, false);
    view.init(&matrix, bitmap.get());
    CDrawContext context(320, 96);
    for (auto _ : state) view.draw(&context);
}
BENCHMARK(BM_DrawMatrix)->Arg(0)->Arg(1)->Arg(2);

void BM_PaintDragAcrossTheRow(benchmark::State& state) {
    KxBtnLine model(nullptr, 32, 1);
    model.maximum = 3.0f;
    KxBtnLineView view(CRect(0, 0, 640, 24), nullptr, 1, nullptr);
    view.model = &model;
    const long left = kLButton;
    for (auto _ : state) {
        CPoint p(10, 12);
        view.onMouseDown(p, left, 0);
        for (int s = 1; s < 32; ++s) {
            CPoint q(20 * s + 10, 12);
            view.onMouseMoved(q, left, 0);
        }
        CPoint q(630, 12);
        view.onMouseUp(q, left, 0);
    }
}
BENCHMARK(BM_PaintDragAcrossTheRow);

} // namespace
