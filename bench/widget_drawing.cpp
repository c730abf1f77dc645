// The widget library's pixel drawing: the column renderer over a 576 x 51
// graph (a step-table editor's size; target under 50 us a render, copy to the
// screen included) and 64 characters of a bitmap font.
#include "CBitmap.h"
#include "CDrawContext.h"
#include "COffscreenContext.h"
#include "KxBufferDraw.h"
#include "KxPictureFont.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

namespace {

constexpr int kGraphWidth = 576, kGraphHeight = 51;

void fillCurve(KxBufferDraw& d) {
    for (int i = 0; i <= kGraphWidth; ++i) {
        // Steps of 18 columns with a slope inside: flats, jumps and ramps as a step table shows.
        const float step = static_cast<float>((i / 18 * 7) % 32) / 31.0f;
        d.values[i] = std::fmod(step + 0.01f * static_cast<float>(i % 18), 1.0f);
    }
}

void BM_ColumnRender(benchmark::State& state) {
    const bool blit = state.range(0) != 0;
    CDrawContext screen(kGraphWidth + 8, kGraphHeight + 8);
    KxBufferDraw d(CRect(4, 4, 4 + kGraphWidth, 4 + kGraphHeight));
    d.setColors(CColor{250, 220, 40, 255}, CColor{20, 30, 60, 255}, CColor{40, 140, 90, 255});
    d.blit->draw(&screen, d.rect, CPoint()); // the first draw makes the memory
    fillCurve(d);
    for (auto _ : state) {
        if (blit) d.bufferDrawFill(&screen);
        else d.bufferDrawFillRaw(0);
        benchmark::DoNotOptimize(d.blit->pixels);
    }
    state.counters["columns"] = kGraphWidth;
}
BENCHMARK(BM_ColumnRender)->Arg(0)->Arg(1)->ArgName("with_copy")->Unit(benchmark::kMicrosecond);

void BM_PictureFont64(benchmark::State& state) {
    constexpr int cell = 10;
    COffscreenContext off(static_cast<CFrame*>(nullptr), 96 * cell, cell, CColor{0, 0, 0, 0});
    for (int i = 0; i < 96; ++i) {
        off.setFillColor(CColor{static_cast<unsigned char>(2 * i), 200, 90, 255});
        off.fillRect(CRect(i * cell + 1, 1, i * cell + 8, 9));
    }
    CGImageRef image = off.getCGImage();
    auto* strip = new CBitmapForOC(image);
    CGImageRelease(image);
    KxPictureFont font;
    font.bitmap = strip;
    font.transparent = state.range(0) != 0;
    std::string text;
    for (int i = 0; i < 64; ++i) text += static_cast<char>(33 + (i * 7) % 94);
    CDrawContext screen(700, 20);
    for (auto _ : state) font.draw(&screen, CRect(0, 0, 700, 20), text.c_str(), 0, true, 1);
    state.counters["characters"] = 64;
    strip->forget();
}
BENCHMARK(BM_PictureFont64)->Arg(0)->Arg(1)->ArgName("transparent")->Unit(benchmark::kMicrosecond);

} // namespace
