// The small controls' drawing and per-tick checks: a range control with
// handle images and a third bar, an 8 x 4 radio matrix, a full vertical level
// meter (one line per row, the longest it draws), the tempo field's text, the
// offscreen container's copy of its picture, and the idle check of a range
// control whose sources have not moved (the cost of every frame tick).
#include "CBitmap.h"
#include "COffscreenContext.h"
#include "CFontDesc.h"
#include "KxBPMControl.h"
#include "KxLevelMeter.h"
#include "KxMinMaxControl.h"
#include "KxOffScreenContainer.h"
#include "KxRadioMatrix.h"
#include "KxSystemInfo.h"

#include <benchmark/benchmark.h>

namespace {

// Controls are built without a parent frame and pointed at local floats, and their setup stays
// outside the timed loops, so a pass costs little beyond one draw or update call. The pictures
// come from this helper, which renders a colour offscreen and wraps the image in a new bitmap,
// then releases its own hold on the image. The caller owns the returned bitmap and must call
// forget() on it once drawing is over.
CBitmap* solid(long width, long height, CColor c) {
    COffscreenContext off(static_cast<CFrame*>(nullptr), width, height, c);
    CGImageRef image = off.getCGImage();
    auto* bitmap = new CBitmapForOC(image);
    CGImageRelease(image);
    return bitmap;
}

void BM_RangeControlDraw(benchmark::State& state) {
    CDrawContext screen(220, 40);
    float low = 0.25f, high = 0.75f, third = 0.5f;
    KxMinMaxControl range(CRect(10, 10, 210, 30), nullptr, 1, 2, nullptr);
    CBitmap* handle = solid(6, 20, CColor{40, 120, 220, 255});
    CBitmap* span = solid(200, 16, CColor{220, 40, 40, 255});
    // Both handles share one bitmap, so a single forget() after the loop matches its single
    // creation.
    range.minHandle = range.maxHandle = handle;
    range.rangeImage = span;
    range.minSource = &low;
    range.maxSource = &high;
    range.thirdSource = &third;
    for (auto _ : state) range.draw(&screen);
    handle->forget();
    span->forget();
}
BENCHMARK(BM_RangeControlDraw)->Unit(benchmark::kMicrosecond);

void BM_RangeControlIdleCheck(benchmark::State& state) {
    float low = 0.25f, high = 0.75f, third = 0.5f;
    KxMinMaxControl range(CRect(10, 10, 210, 30), nullptr, 1, 2, nullptr);
    range.minSource = &low;
    range.maxSource = &high;
    range.thirdSource = &third;
    // The control's own values are set equal to the three sources beforehand, so update() finds no
    // difference, even on the first pass.
    range.setValue(low);
    range.maxValue = high;
    range.thirdValue = third;
    for (auto _ : state) {
        range.update(nullptr);
        // Using the result keeps the compiler from dropping the check.
        benchmark::DoNotOptimize(range.isDirty());
    }
}
BENCHMARK(BM_RangeControlIdleCheck)->Unit(benchmark::kNanosecond);

void BM_RadioMatrixDraw(benchmark::State& state) {
    CDrawContext screen(180, 100);
    float selected = 13.0f;
    KxRadioMatrix matrix(CRect(10, 10, 170, 90), nullptr, 1, nullptr);
    CBitmap* off = solid(160, 80, CColor{60, 60, 70, 255});
    CBitmap* on = solid(160, 80, CColor{200, 90, 160, 255});
    matrix.setBackground(off);
    matrix.cellImage = on;
    matrix.valueSource = &selected;
    matrix.columns = 8;
    matrix.rows = 4;
    // Must agree with the grid: 8 * 4 = 32. The 160 x 80 control then has cells of 20 x 20 pixels.
    matrix.cellCount = 32;
    for (auto _ : state) matrix.draw(&screen);
    off->forget();
    on->forget();
}
BENCHMARK(BM_RadioMatrixDraw)->Unit(benchmark::kMicrosecond);

void BM_LevelMeterDraw(benchmark::State& state) {
    const bool horizontal = state.range(0) != 0;
    CDrawContext screen(220, 220);
    float level = 1.0f;
    // The two shapes are the same 200 x 16 bar turned on its side, so both orientations have equal
    // length and area.
    CRect r = horizontal ? CRect(10, 10, 210, 26) : CRect(10, 10, 26, 210);
    KxLevelMeter meter(r, nullptr, 0, nullptr, &level, horizontal);
    for (auto _ : state) meter.draw(&screen);
    // A constant taken from the bar's 200-pixel long side, not a count made while drawing.
    state.counters["lines"] = 200;
}
BENCHMARK(BM_LevelMeterDraw)->Arg(0)->Arg(1)->ArgName("horizontal")->Unit(benchmark::kMicrosecond);

void BM_TempoFieldDraw(benchmark::State& state) {
    CDrawContext screen(120, 40);
    KxSystemInfo info(1, nullptr, nullptr, nullptr);
    info.setTempo(128.0);
    CFontDesc* font = new CFontDesc("Arial", 12);
    KxBPMControl field(info, CRect(10, 10, 90, 30), 1, nullptr, nullptr);
    field.font = font;
    field.fontSize = 12;
    for (auto _ : state) field.draw(&screen);
    // The font came from new and is given up only after the last draw has used it.
    font->forget();
}
BENCHMARK(BM_TempoFieldDraw)->Unit(benchmark::kMicrosecond);

void BM_OffScreenContainerCopy(benchmark::State& state) {
    CDrawContext screen(420, 320);
    KxOffScreenContainer container(CRect(10, 10, 410, 310), nullptr, 0, nullptr);
    float level = 0.5f;
    CRect r(10, 10, 26, 290);
    container.addControls(new KxLevelMeter(r, nullptr, 0, nullptr, &level, false));
    // One draw before timing starts keeps any first-draw work out of the measured passes.
    container.draw(&screen);
    for (auto _ : state) container.draw(&screen);
    // The container's area, from 410 - 10 by 310 - 10, which is 120000 pixels; the meter inside
    // covers only a small part.
    state.counters["pixels"] = 400 * 300;
}
BENCHMARK(BM_OffScreenContainerCopy)->Unit(benchmark::kMicrosecond);

} // namespace
