// What sixteen sounding slices cost: the slice sampler rendering blocks of 512 at
// 48 kHz from a 44.1 kHz file with all 16 voices busy, beside libsamplerate's
// linear converter resampling the same 16 slices at the same ratio (one stateful
// converter per slice, mixed into one stereo block). The file is written once per
// run by our own WAV writer and removed at exit.
#include "KxAudioFiles.h"
#include "KxScratchFolder.h"
#include "KxSliceSampler.h"
#include "KxSystemInfo.h"

#include <benchmark/benchmark.h>
#include <samplerate.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Two benchmarks send the same material down two paths and report the same real-time factor, so
// their results can be set side by side. A shared fixture synthesises the signal; the sampler
// loads it from disk, while the converters read the fixture's vectors directly. Each timed pass
// makes one stereo block, and finished slices restart inside it, so restarting is part of the
// measured cost.
constexpr int kFileRate = 44100;
constexpr int kHostRate = 48000;
constexpr int kBlock = 512;
constexpr int kSlices = 16;
constexpr int kSliceFrames = 30000;
// 16 * 30000 + 1000 = 481000 frames, so the last marker, at 480000, still falls inside the file.
constexpr int kFrames = kSlices * kSliceFrames + 1000;

struct Fixture {
    kxtest::ScratchFolder folder{"kx-bench-slices"};
    std::string path;
    std::vector<float> left, right;
    bool ok = false;

    Fixture()
    {
        left.resize(kFrames);
        right.resize(kFrames);
        for (int i = 0; i < kFrames; ++i) {
            const double t = static_cast<double>(i) / kFileRate;
            // i / 3000 is an integer division: the pitch rises 1 Hz every 3000 frames, from 110 Hz
            // at frame 0 to 120 Hz at frame 30000, where the second slice begins.
            left[static_cast<std::size_t>(i)] = static_cast<float>(0.4 * std::sin(2.0 * M_PI * (110.0 + i / 3000) * t));
            right[static_cast<std::size_t>(i)] = 0.8f * left[static_cast<std::size_t>(i)];
        }
        path = folder.file("slices.wav");
        float* lr[2] = {left.data(), right.data()};
        KxAudioFiles files;
        // The && keeps setData() from running unless writeFile() succeeded; ok is true only when
        // both did.
        ok = files.writeFile(path.c_str(), kFrames, kFileRate, 10) && files.audioFile->setData(lr, kFrames, true);
    }
};

Fixture& fixture()
{
    // Built on the first call, which both benchmarks make before their timed loop, then shared
    // until the program exits.
    static Fixture f;
    return f;
}

void BM_SliceSamplerSixteenVoices(benchmark::State& state)
{
    Fixture& f = fixture();
    KxSystemInfo info(1, nullptr, nullptr, nullptr);
    info.setSampleRate(static_cast<float>(kHostRate));
    info.blockSize = kBlock;
    KxSliceSampler sampler(info, 0, true);
    if (!f.ok || !sampler.loadFile(f.path.c_str(), true, 0, false)) {
        state.SkipWithError("the slices did not load");
        return;
    }
    // Sixteen slices need seventeen boundaries, hence <= here and kSlices + 1 below.
    for (int m = 0; m <= kSlices; ++m)
        sampler.markers[0][m] = static_cast<uint64_t>(m * kSliceFrames);
    sampler.markerCount[0] = kSlices + 1;
    unsigned long next = 0;
    double sounding = 0.0;
    for (auto _ : state) {
        // Slices that ended start again, so all sixteen voices stay busy.
        while (sampler.activeCount < kSlices) {
            // The loop ends only because trigger() raises activeCount. The first pass starts
            // slices 0 to 15, and next then wraps to 0.
            sampler.trigger(next, 0.0f, 0.01f, 0.01f, 0.5f, 0.9f, false, -1.0f);
            next = (next + 1) % kSlices;
        }
        sampler.process();
        benchmark::DoNotOptimize(sampler.outLeft[kBlock - 1]);
        // Read after process(), so the average can fall below 16 when slices end within a block.
        sounding += sampler.activeCount;
    }
    state.counters["voices"] = sounding / static_cast<double>(std::max<int64_t>(state.iterations(), 1));
    // kIsRate divides by the elapsed time: 9375 blocks are 100 s of audio, so a run of 0.5 s
    // reports 200.
    state.counters["xRealTime"] = benchmark::Counter(static_cast<double>(state.iterations()) * kBlock / kHostRate,
                                                     benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SliceSamplerSixteenVoices)->Unit(benchmark::kMicrosecond);

void BM_LibsamplerateLinearSixteenSlices(benchmark::State& state)
{
    Fixture& f = fixture();
    std::vector<std::vector<float>> slices(kSlices);
    std::vector<SRC_STATE*> converters(kSlices, nullptr);
    std::vector<long> position(kSlices, 0);
    for (int s = 0; s < kSlices; ++s) {
        slices[static_cast<std::size_t>(s)].resize(2 * kSliceFrames);
        for (int i = 0; i < kSliceFrames; ++i) {
            const auto at = static_cast<std::size_t>(s * kSliceFrames + i);
            slices[static_cast<std::size_t>(s)][2 * static_cast<std::size_t>(i)] = f.left[at];
            slices[static_cast<std::size_t>(s)][2 * static_cast<std::size_t>(i) + 1] = f.right[at];
        }
        int error = 0;
        converters[static_cast<std::size_t>(s)] = src_new(SRC_LINEAR, 2, &error);
        if (converters[static_cast<std::size_t>(s)] == nullptr) {
            state.SkipWithError("libsamplerate refused the linear converter");
            return;
        }
    }
    std::vector<float> out(2 * kBlock), mix(2 * kBlock);
    for (auto _ : state) {
        std::fill(mix.begin(), mix.end(), 0.0f);
        for (int s = 0; s < kSlices; ++s) {
            const auto k = static_cast<std::size_t>(s);
            if (position[k] >= kSliceFrames) {
                // The converter keeps state between calls; without the reset, the end of the slice
                // would carry over into its new start.
                src_reset(converters[k]);
                position[k] = 0;
            }
            SRC_DATA data{};
            data.data_in = slices[k].data() + 2 * position[k];
            data.input_frames = kSliceFrames - position[k];
            data.data_out = out.data();
            data.output_frames = kBlock;
            // About 1.088, so a full block of 512 output frames takes about 470 input frames.
            data.src_ratio = static_cast<double>(kHostRate) / kFileRate;
            src_process(converters[k], &data);
            // Advance by what the converter really consumed, since that count can vary from call
            // to call.
            position[k] += data.input_frames_used;
            // Near a slice's end fewer than 512 frames may come out, and the rest of out still
            // holds older samples, so only generated frames are mixed.
            for (long i = 0; i < 2 * data.output_frames_gen; ++i)
                mix[static_cast<std::size_t>(i)] += 0.5f * out[static_cast<std::size_t>(i)];
        }
        benchmark::DoNotOptimize(mix[2 * kBlock - 1]);
    }
    for (SRC_STATE* c : converters)
        src_delete(c);
    state.counters["xRealTime"] = benchmark::Counter(static_cast<double>(state.iterations()) * kBlock / kHostRate,
                                                     benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LibsamplerateLinearSixteenSlices)->Unit(benchmark::kMicrosecond);

} // namespace
