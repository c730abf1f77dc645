// Reading a whole audio file: a 10-minute 24-bit stereo WAV at 44.1 kHz read
// through the library's owner and getData into two float buffers, beside
// libsndfile's sf_readf_float on the same file into one interleaved buffer. Both
// open the file on every iteration; the file stays in the page cache, so the
// figures compare the parsing and conversion, not the disk.
#include "KxAudioFiles.h"
#include "KxScratchFolder.h"

#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <cstdint>
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr std::int64_t kFrames = std::int64_t{kRate} * 600;

// Written once per run, removed with its folder at exit.
const std::string& benchFile() {
    static const kxtest::ScratchFolder folder("kx-bench-audio");
    static const std::string* path = [] {
        auto* file = new std::string(folder.file("ten_minutes_24bit_stereo.wav"));
        SF_INFO info{};
        info.samplerate = kRate;
        info.channels = 2;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_24;
        SNDFILE* sf = sf_open(file->c_str(), SFM_WRITE, &info);
        if (!sf) std::abort();
        std::vector<int> block(2 * 65536);
        std::uint32_t seed = 1;
        for (std::int64_t done = 0; done < kFrames; done += 65536) {
            const std::int64_t n = std::min<std::int64_t>(65536, kFrames - done);
            for (std::int64_t i = 0; i < 2 * n; ++i) {
                seed ^= seed << 13;
                seed ^= seed >> 17;
                seed ^= seed << 5;
                block[static_cast<std::size_t>(i)] = static_cast<int>(seed);
            }
            sf_writef_int(sf, block.data(), n);
        }
        sf_close(sf);
        return file;
    }();
    return *path;
}

void setCounters(benchmark::State& state) {
    const double seconds = static_cast<double>(state.iterations()) * static_cast<double>(kFrames) / kRate;
    state.counters["xRealTime"] = benchmark::Counter(seconds, benchmark::Counter::kIsRate);
    state.counters["MB/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * kFrames * 6 / 1e6,
                                                benchmark::Counter::kIsRate);
}

void KxAudioFilesGetData(benchmark::State& state) {
    const std::string& path = benchFile();
    std::vector<float> left(kFrames), right(kFrames);
    for (auto _ : state) {
        KxAudioFiles files;
        if (files.openFile(path.c_str(), nullptr, 44100.0f) != kFrames) {
            state.SkipWithError("the file did not open with its frames");
            break;
        }
        float* lr[2] = {left.data(), right.data()};
        if (!files.audioFile->getData(lr)) {
            state.SkipWithError("getData failed");
            break;
        }
        benchmark::DoNotOptimize(left.data());
        benchmark::DoNotOptimize(right.data());
        benchmark::ClobberMemory();
    }
    setCounters(state);
}

void SndfileReadfFloat(benchmark::State& state) {
    const std::string& path = benchFile();
    std::vector<float> interleaved(2 * kFrames);
    for (auto _ : state) {
        SF_INFO info{};
        SNDFILE* sf = sf_open(path.c_str(), SFM_READ, &info);
        if (!sf || sf_readf_float(sf, interleaved.data(), info.frames) != kFrames) {
            state.SkipWithError("libsndfile did not read the file");
            if (sf) sf_close(sf);
            break;
        }
        sf_close(sf);
        benchmark::DoNotOptimize(interleaved.data());
        benchmark::ClobberMemory();
    }
    setCounters(state);
}

BENCHMARK(KxAudioFilesGetData)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(SndfileReadfFloat)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
