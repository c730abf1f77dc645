// The scrolling list and the keyboards' note block. Timed: a 10,000-entry list
// (300 x 480, 30 rows, the kit's font) redrawn through its offscreen image after
// each scroll step and copied to the window (target under 1 ms), the copy of a
// clean image, and one take of eight note-ons and eight note-offs by the
// audio-side consumer (target under 1 microsecond; the refill it needs is timed
// on its own, to be subtracted).
#include "CDrawContext.h"
#include "CFontDesc.h"
#include "KxKeyboardNoteBlock.h"
#include "KxListView.h"
#include "KxListViewDetail.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

struct LongList {
    LongList() : list(CRect(0, 0, 300, 480), nullptr, 1, nullptr, false, 16) {
        for (int i = 0; i < 10000; ++i) list.body->entries.push_back("Preset " + std::to_string(i) + " Bass Lead");
        list.body->font = &font;
        list.body->fontSize = 12;
    }
    CFontDesc font{"Arial", 12};
    KxListView list;
    CDrawContext window{300, 480};
};

void BM_ListRedrawThroughOffscreen(benchmark::State& state) {
    LongList l;
    int first = 0;
    for (auto _ : state) {
        first = (first + 37) % 9970;
        l.list.moveScrollToIndex(first);
        l.list.draw(&l.window);
    }
}
BENCHMARK(BM_ListRedrawThroughOffscreen)->Unit(benchmark::kMicrosecond);

void BM_ListCopyCleanOffscreen(benchmark::State& state) {
    LongList l;
    l.list.draw(&l.window);
    for (auto _ : state) l.list.draw(&l.window);
}
BENCHMARK(BM_ListCopyCleanOffscreen)->Unit(benchmark::kMicrosecond);

void refill(KxKeyboardNoteBlock& block) {
    for (short k = 0; k < 8; ++k) {
        block.noteOns.push_back(intshort{static_cast<short>(60 + k), 100});
        block.noteOffs.push_back(40 + k);
    }
}

void BM_NoteBlockRefill(benchmark::State& state) {
    KxKeyboardNoteBlock block;
    for (auto _ : state) {
        refill(block);
        block.noteOns.clear();
        block.noteOffs.clear();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_NoteBlockRefill)->Unit(benchmark::kNanosecond);

// Arg 8: eight note-ons and eight note-offs wait (refilled each time); arg 0: nothing waits.
void BM_NoteBlockTake(benchmark::State& state) {
    const bool refilled = state.range(0) != 0;
    KxKeyboardNoteBlock block;
    intshort ons[32];
    std::int32_t offs[32];
    size_t onCount = 0, offCount = 0;
    for (auto _ : state) {
        if (refilled) refill(block);
        benchmark::DoNotOptimize(block.take(ons, 32, onCount, offs, 32, offCount));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_NoteBlockTake)->Arg(0)->Arg(8)->Unit(benchmark::kNanosecond);

} // namespace
