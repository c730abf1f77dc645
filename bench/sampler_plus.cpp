// What a user of the granular player waits for and what one voice costs:
// - loading and analysing one minute of 44.1 kHz stereo audio, without the analysis
//   cache and with it, beside aubio's YIN over the same minute;
// - one voice with 16 sounding grains at 48 kHz at a pitch ratio of 1.5, beside
//   SoundTouch shifting the same stereo audio by the same ratio.
// The minute is written once per run by our own WAV writer from generated notes,
// noise and rests, and removed at exit.
#include "KxAudioFiles.h"
#include "KxMediaPeers.h"
#include "KxSamplerPlus.h"
#include "KxScratchFolder.h"
#include "KxSystemInfo.h"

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
constexpr int kFrames = kRate * 60;
constexpr double kPitchRatio = 1.5;

// Notes of a quarter second (four harmonics, decaying) on fundamentals from 80 to
// 800 Hz; every seventh a noise burst and every eleventh a rest.
void minuteOfNotes(std::vector<float>& left, std::vector<float>& right, int rate, int frames)
{
    left.assign(static_cast<size_t>(frames), 0.0f);
    right.assign(static_cast<size_t>(frames), 0.0f);
    uint32_t seed = 12345;
    const auto next = [&seed] {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        return seed;
    };
    const int note = rate / 4;
    for (int start = 0, index = 0; start < frames; start += note, ++index) {
        const double f0 = 80.0 * std::pow(10.0, static_cast<double>(next() % 1000) / 1000.0);
        for (int k = 0; k < note && start + k < frames; ++k) {
            const double t = static_cast<double>(k) / rate;
            double v = 0.0;
            if (index % 11 == 10) {
                v = 0.0;
            } else if (index % 7 == 6) {
                v = 0.3 * (static_cast<double>(next()) / 4294967296.0 - 0.5);
            } else {
                for (int h = 1; h <= 4; ++h)
                    v += 0.4 / h * std::sin(2.0 * M_PI * f0 * h * t);
                v *= std::exp(-3.0 * t);
            }
            left[static_cast<size_t>(start + k)] = static_cast<float>(v);
            right[static_cast<size_t>(start + k)] = static_cast<float>(0.8 * v);
        }
    }
}

struct Minute {
    std::string wav;
    std::string cache;
    std::vector<float> left, right;
};

const Minute& minute()
{
    // Goes at the run's end with the file and its analysis cache.
    static const kxtest::ScratchFolder folder("kx-bench-sampler");
    static Minute* m = [] {
        auto* made = new Minute;
        made->wav = folder.file("minute.wav");
        made->cache = folder.file("minute.kxaf");
        minuteOfNotes(made->left, made->right, kRate, kFrames);
        float* lr[2] = {made->left.data(), made->right.data()};
        KxAudioFiles files;
        if (!files.writeFile(made->wav.c_str(), kFrames, kRate, 10) || !files.audioFile->setData(lr, kFrames, true))
            std::abort();
        // What the analysis sees is what the file holds: 16-bit values.
        KxAudioFiles reread;
        if (reread.openFile(made->wav.c_str(), nullptr, 44100.0f) != kFrames || !reread.audioFile->getData(lr))
            std::abort();
        return made;
    }();
    return *m;
}

void loadMinute(benchmark::State& state, bool withCache)
{
    const Minute& m = minute();
    if (withCache) {
        KxSamplerPlusData warm;
        if (!warm.loadFile(m.wav.c_str(), false, nullptr))
            state.SkipWithError("the minute did not load");
    }
    for (auto _ : state) {
        if (!withCache)
            std::remove(m.cache.c_str());
        KxSamplerPlusData data;
        if (!data.loadFile(m.wav.c_str(), false, nullptr)) {
            state.SkipWithError("the minute did not load");
            break;
        }
        benchmark::DoNotOptimize(data.periodStart);
    }
}

void BM_LoadAndAnalyseMinuteWithoutCache(benchmark::State& state) { loadMinute(state, false); }
void BM_LoadMinuteWithCache(benchmark::State& state) { loadMinute(state, true); }

// aubio's YIN over the same minute's left channel (the channel our analysis reads),
// with its window equal to our analysis block (two windows of 608 at 44.1 kHz).
void BM_AubioYinMinute(benchmark::State& state)
{
    const Minute& m = minute();
    const auto hop = static_cast<unsigned>(state.range(0));
    std::size_t hops = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(kxpeers::aubioYin(m.left.data(), m.left.size(), 1216, hop, kRate, &hops));
    state.counters["hops"] = static_cast<double>(hops);
}

// How many hops our analysis takes over the minute (pitched blocks hop by their
// period, the others by a block), as the count of distinct period starts.
void BM_AnalysisHopsOverMinute(benchmark::State& state)
{
    const Minute& m = minute();
    std::vector<uint32_t> table(m.left.size() + 1);
    for (auto _ : state)
        doYinAnalyse(const_cast<float*>(m.left.data()), table.data(), m.left.size(), 0, kRate);
    std::size_t runs = 0;
    for (std::size_t i = 0; i < m.left.size(); ++i)
        runs += table[i] == i ? 1 : 0;
    state.counters["hops"] = static_cast<double>(runs);
}

// 48 kHz context and sample, blocks of the control tick (200); a grain starts at
// every block and, 4800 source samples long at ratio 1.5, sounds 3200 output samples
// (16 blocks), so all 16 records sound at once.
void BM_GranularVoice16Grains48k(benchmark::State& state)
{
    const Minute& m = minute();
    KxSystemInfo info(1, nullptr, nullptr, nullptr);
    info.setSampleRate(48000.0f);
    const int block = info.tickLengthInt;
    KxSamplerPlusData data;
    float* l = KxAlocAlignedFloat(m.left.size());
    float* r = KxAlocAlignedFloat(m.right.size());
    std::copy(m.left.begin(), m.left.end(), l);
    std::copy(m.right.begin(), m.right.end(), r);
    data.setData(l, r, static_cast<unsigned>(m.left.size()), 48000);
    KxSamplerPlus voice;
    voice.init(0, &info, &data);
    voice.grainLength = 4800;
    voice.grainSpacing = 199.0f;
    voice.setPitch(kPitchRatio);
    std::vector<float> outL(static_cast<size_t>(block)), outR(static_cast<size_t>(block));
    uint64_t position = 0;
    double sounding = 0.0;
    for (auto _ : state) {
        voice.position = position;
        voice.process(outL.data(), outR.data(), block);
        position = (position + static_cast<uint64_t>(block)) % (m.left.size() - 8000);
        benchmark::DoNotOptimize(outL.data());
        benchmark::ClobberMemory();
        for (int g = 0; g < 16; ++g)
            sounding += data.grains[g].active ? 1.0 : 0.0;
    }
    // Grains sounding at the end of a block, on average.
    state.counters["grains"] = sounding / static_cast<double>(std::max<int64_t>(state.iterations(), 1));
    state.counters["xRealTime"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * block / 48000.0, benchmark::Counter::kIsRate);
}

void BM_SoundTouchPitch48k(benchmark::State& state)
{
    const Minute& m = minute();
    constexpr unsigned block = 200;
    kxpeers::SoundTouchShifter shifter(48000.0f, kPitchRatio);
    std::vector<float> in(2 * block), out(2 * block);
    std::size_t at = 0;
    for (auto _ : state) {
        for (unsigned k = 0; k < block; ++k) {
            in[2 * k] = m.left[at + k];
            in[2 * k + 1] = m.right[at + k];
        }
        at = (at + block) % (m.left.size() - block);
        benchmark::DoNotOptimize(shifter.process(in.data(), out.data(), block));
        benchmark::ClobberMemory();
    }
    state.counters["xRealTime"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * block / 48000.0, benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(BM_LoadAndAnalyseMinuteWithoutCache)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);
BENCHMARK(BM_LoadMinuteWithCache)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_AubioYinMinute)->Arg(256)->Arg(608)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);
BENCHMARK(BM_AnalysisHopsOverMinute)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_GranularVoice16Grains48k)->Repetitions(3);
BENCHMARK(BM_SoundTouchPitch48k)->Repetitions(3);
