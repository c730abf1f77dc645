// The synced audio preview (a granular stretch that plays a file faster than
// recorded) beside SoundTouch stretching the same file by the same factor: both
// render a two-unit file (176400 frames, 44.1 kHz stereo) to its end in blocks of
// 512, and report output seconds per second of CPU time (the real-time factor).
// The file is written once per run by our own WAV writer and removed at exit.
#include "KxAudiofile.h"
#include "KxMediaPeers.h"
#include "KxPreview.h"
#include "KxScratchFolder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr int kFrames = 2 * 88200;
constexpr int kBlock = 512;

// Notes and noise bursts, so that both stretchers work on music-like material.
struct Source {
    kxtest::ScratchFolder folder{"kx-bench-preview"};
    std::vector<float> left, right;
    std::string path;
    Source()
    {
        left.resize(kFrames);
        right.resize(kFrames);
        std::uint32_t seed = 777;
        for (int i = 0; i < kFrames; ++i) {
            seed = seed * 1664525u + 1013904223u;
            const double t = static_cast<double>(i) / kRate;
            const double note = 0.3 * std::sin(2.0 * M_PI * (110.0 * (1 + (i / 11025) % 5)) * t);
            const double noise = (i / 22050) % 3 == 2 ? 0.1 * (static_cast<double>(seed) / 4294967296.0 - 0.5) : 0.0;
            left[static_cast<std::size_t>(i)] = static_cast<float>(note + noise);
            right[static_cast<std::size_t>(i)] = static_cast<float>(0.8 * note - noise);
        }
        path = folder.file("source.wav");
        KxAudiofile writer(kRate);
        if (writer.openafwrite(path.c_str()) != 1 || writer.writefloat(left.data(), right.data(), kFrames) != 1)
            std::abort();
        writer.close();
    }
    static Source& source()
    {
        static Source s;
        return s;
    }
};

void SyncedPreview(benchmark::State& state)
{
    const Source& src = Source::source();
    std::vector<float> l(kBlock), r(kBlock);
    double outputFrames = 0.0;
    float grainStep = 0.0f;
    for (auto _ : state) {
        state.PauseTiming();
        KxPreview preview;
        preview.synced = true;
        if (preview.play(src.path.c_str()) != 1)
            std::abort();
        grainStep = preview.grainStep;
        state.ResumeTiming();
        while (preview.isPlaying()) {
            preview.process(l.data(), r.data(), kBlock);
            outputFrames += kBlock;
        }
        benchmark::DoNotOptimize(l.data());
    }
    state.counters["grainStep"] = grainStep;
    state.counters["realtime"] = benchmark::Counter(outputFrames / kRate, benchmark::Counter::kIsRate);
}
BENCHMARK(SyncedPreview)->Unit(benchmark::kMillisecond);

// SoundTouch at the tempo the preview plays the same file at.
void SoundTouchStretch(benchmark::State& state)
{
    const Source& src = Source::source();
    float step = 0.0f;
    {
        KxPreview probe;
        probe.synced = true;
        if (probe.play(src.path.c_str()) != 1)
            std::abort();
        step = probe.grainStep;
    }
    std::vector<float> in(2 * kBlock), out(2 * kBlock);
    double outputFrames = 0.0;
    for (auto _ : state) {
        kxpeers::SoundTouchShifter touch(static_cast<float>(kRate), 1.0, step);
        for (int at = 0; at < kFrames; at += kBlock) {
            const int n = std::min(kBlock, kFrames - at);
            for (int i = 0; i < n; ++i) {
                in[static_cast<std::size_t>(2 * i)] = src.left[static_cast<std::size_t>(at + i)];
                in[static_cast<std::size_t>(2 * i + 1)] = src.right[static_cast<std::size_t>(at + i)];
            }
            outputFrames += touch.process(in.data(), out.data(), static_cast<unsigned>(n));
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["tempo"] = step;
    state.counters["realtime"] = benchmark::Counter(outputFrames / kRate, benchmark::Counter::kIsRate);
}
BENCHMARK(SoundTouchStretch)->Unit(benchmark::kMillisecond);

} // namespace
