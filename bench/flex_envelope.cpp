// The breakpoint envelope's editor drawn whole at 600 x 200 (target under 2 ms a
// draw, offscreen picture and copy to the screen included), with the side bar
// and grid it starts with and with every bar, a filled curve and 32 points; and
// the envelope's own lookup over one pixel column per position, as the curve
// drawing does it.
#include "CDrawContext.h"
#include "KxFlexEnvelope.h"
#include "KxFlexEnvelopeView.h"
#include "KxFrame.h"
#include "KxSystemInfo.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kWidth = 600, kHeight = 200;

void shape(KxFlexEnvelope& envelope) {
    for (long p = 1610; envelope.numPoints < 32 && p < 3000; p += 45)
        envelope.insertpoint(p, static_cast<float>(p % 700) / 700.0f);
}

void BM_EditorDraw(benchmark::State& state) {
    const bool everything = state.range(0) != 0;
    KxSystemInfo info(1, nullptr, nullptr, nullptr);
    KxFlexEnvelope envelope(info);
    float beat = 120.0f;
    envelope.beatLength = &beat;
    if (everything) {
        shape(envelope);
        envelope.flags |= kFlexInfoBar | kFlexZoomBar | kFlexFilled;
    }
    envelope.cursorPosition = 1200;
    KxFrame frame(CRect(0, 0, kWidth, kHeight), nullptr, nullptr, nullptr, nullptr, nullptr);
    CRect r(0, 0, kWidth, kHeight);
    auto* view = new KxFlexEnvelopeView(r, nullptr, 1, &frame); // the frame deletes it
    view->setEnvelope(&envelope);
    CDrawContext screen(kWidth, kHeight);
    for (auto _ : state) {
        view->draw(&screen);
        benchmark::DoNotOptimize(screen.getSurface());
    }
    state.counters["points"] = envelope.numPoints;
}
BENCHMARK(BM_EditorDraw)->Arg(0)->Arg(1)->ArgName("all_bars_32_points")->Unit(benchmark::kMicrosecond);

void BM_CurveLookup(benchmark::State& state) {
    KxSystemInfo info(1, nullptr, nullptr, nullptr);
    KxFlexEnvelope envelope(info);
    shape(envelope);
    const long last = envelope.getSize();
    for (auto _ : state) {
        float sum = 0.0f;
        for (long x = 0; x < kWidth; ++x) sum += envelope.getValueByPosition(x * last / kWidth);
        benchmark::DoNotOptimize(sum);
    }
    state.counters["columns"] = kWidth;
}
BENCHMARK(BM_CurveLookup)->Unit(benchmark::kMicrosecond);

} // namespace
