// The sample views at the sizes an editor gives them. Timed: rebuilding the
// column peaks of ten minutes of 44.1 kHz audio on an 800-pixel graph (target
// under 20 ms), redrawing only the play marker over the kept peaks (under
// 0.5 ms), and drawing the mapping editor with 300 zones (under 5 ms).
#include "CDrawContext.h"
#include "KxAudioView.h"
#include "KxMappingEditor.h"
#include "KxSampleData.h"
#include "KxSampleZone.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr int kTenMinutes = 10 * 60 * 44100;

// The view is handed a pointer to the sample, so the sample is declared first: members are
// destroyed in reverse order, and the view goes before the data it points to.
struct LongSample {
    LongSample() {
        std::vector<short> data(kTenMinutes);
        // The product of two sines stays within 20000, inside the range of a short. The fast one
        // runs at about 86 Hz, the slow one makes about 30 cycles over the ten minutes, so the
        // peaks differ from column to column.
        for (int i = 0; i < kTenMinutes; ++i)
            data[static_cast<size_t>(i)] = static_cast<short>(20000.0 * std::sin(0.0123 * i) * std::sin(0.0000071 * i));
        sample.load(data.data(), nullptr, kTenMinutes, 44100.0f);
        view.setData(&sample);
    }
    KxSampleData sample;
    KxAudioView view{CRect(0, 0, 823, 220), nullptr, 0, nullptr, false};
    CDrawContext context{830, 230};
};

LongSample& longSample() {
    static LongSample s;
    return s;
}

void BM_AudioViewPeakRebuild(benchmark::State& state) {
    LongSample& s = longSample();
    for (auto _ : state) {
        // Set again before every draw, so that each pass asks for new peaks.
        s.view.recomputePeaks = true;
        s.view.draw(&s.context);
    }
    state.counters["columns"] = static_cast<double>(s.view.columnPeaks.size());
}
BENCHMARK(BM_AudioViewPeakRebuild)->Unit(benchmark::kMillisecond);

void BM_AudioViewMarkerOnly(benchmark::State& state) {
    LongSample& s = longSample();
    // One untimed draw fills the peaks, so this benchmark also works when it runs alone.
    s.view.recomputePeaks = true;
    s.view.draw(&s.context);
    float position = 0.0f;
    for (auto _ : state) {
        position += 1000.0f;
        s.view.shownPosition = position;
        s.view.draw(&s.context);
    }
}
BENCHMARK(BM_AudioViewMarkerOnly)->Unit(benchmark::kMicrosecond);

void BM_MappingEditor300Zones(benchmark::State& state) {
    std::vector<KxSampleZone*> zones;
    const std::vector<short> tone(2000, 1000);
    for (int i = 0; i < 300; ++i) {
        auto* z = new KxSampleZone();
        // Keys stay within 0 to 122 and velocities within 0 to 119; zone 130 gets keys 10 to 13
        // and velocities 10 to 30.
        z->lowKey = i % 120;
        z->highKey = z->lowKey + 3;
        z->rootKey = z->lowKey + 1;
        z->lowVel = (i * 7) % 100;
        z->highVel = z->lowVel + 20;
        // Every third zone, 100 of the 300, stays without a sample.
        if (i % 3 != 0)
            z->sample.load(tone.data(), nullptr, static_cast<int>(tone.size()), 44100.0f);
        zones.push_back(z);
    }
    KxMappingEditor editor(CRect(0, 0, 814, 412), nullptr, 0, nullptr, false);
    editor.zones = &zones;
    editor.selectedZone = zones[10];
    CDrawContext context(820, 420);
    for (auto _ : state) {
        editor.setDirty(true);
        editor.draw(&context);
    }
    for (KxSampleZone* z : zones) delete z;
}
BENCHMARK(BM_MappingEditor300Zones)->Unit(benchmark::kMillisecond);

} // namespace
