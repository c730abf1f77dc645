// Decoding a one-minute stereo MP3 at 48 kHz through the library's decoder kind
// (the extended audio file stand-in over libsndfile and libsamplerate), converted
// to 44.1 kHz and at its own rate; beside it, libsamplerate's converters on the
// same decoded minute, which is what the choice of converter weighs. The MP3 is
// encoded once per run by libsndfile from a generated sine and removed at exit.
#include "KxAudioFiles.h"
#include "KxAudioFileDecoder.h"
#include "KxEncodedAudioFixtures.h"
#include "KxScratchFolder.h"

#include <benchmark/benchmark.h>
#include <samplerate.h>
#include <sndfile.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kRate = 48000;
constexpr int kFrames = kRate * 60;

const std::string& mp3File() {
    static const kxtest::ScratchFolder folder("kx-bench-decoder");
    static const std::string* path = [] {
        auto* file = new std::string(folder.file("one_minute_48k.mp3"));
        kxtest::EncodedSine sine{kxtest::encodedFormatFor(".mp3")};
        sine.frames = kFrames;
        if (!kxtest::writeEncodedSine(*file, sine)) std::abort();
        return file;
    }();
    return *path;
}

void decode(benchmark::State& state, float rate) {
    const std::string& path = mp3File();
    std::vector<float> left(kFrames), right(kFrames);
    for (auto _ : state) {
        KxAudioFiles files;
        if (files.openFile(path.c_str(), nullptr, rate) != kFrames) {
            state.SkipWithError("the file did not open with its frames");
            break;
        }
        float* lr[2] = {left.data(), right.data()};
        if (!files.audioFile->getData(lr)) {
            state.SkipWithError("the read failed");
            break;
        }
        state.counters["delivered"] = static_cast<KxAudioFileDecoder*>(files.audioFile)->framesDelivered;
        benchmark::DoNotOptimize(left.data());
    }
    state.counters["xRealTime"] = benchmark::Counter(static_cast<double>(state.iterations()) * 60.0,
                                                     benchmark::Counter::kIsRate);
}

void DecoderMp3To44k1(benchmark::State& state) { decode(state, 44100.0f); }
void DecoderMp3At48k(benchmark::State& state) { decode(state, 48000.0f); }

// The decoded minute, interleaved stereo.
const std::vector<float>& decodedMinute() {
    static const std::vector<float> minute = [] {
        SF_INFO info{};
        SNDFILE* sf = sf_open(mp3File().c_str(), SFM_READ, &info);
        std::vector<float> all(static_cast<std::size_t>(info.frames) * 2);
        sf_readf_float(sf, all.data(), info.frames);
        sf_close(sf);
        return all;
    }();
    return minute;
}

void ConverterOnDecodedMinute(benchmark::State& state) {
    const std::vector<float>& in = decodedMinute();
    std::vector<float> out(in.size());
    const int converter = static_cast<int>(state.range(0));
    state.SetLabel(src_get_name(converter));
    for (auto _ : state) {
        SRC_DATA data{};
        data.data_in = in.data();
        data.input_frames = static_cast<long>(in.size() / 2);
        data.data_out = out.data();
        data.output_frames = static_cast<long>(out.size() / 2);
        data.src_ratio = 44100.0 / 48000.0;
        if (src_simple(&data, converter, 2) != 0) {
            state.SkipWithError("the converter failed");
            break;
        }
        benchmark::DoNotOptimize(out.data());
    }
}

} // namespace

BENCHMARK(DecoderMp3To44k1)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(DecoderMp3At48k)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(ConverterOnDecodedMinute)
    ->Arg(SRC_SINC_BEST_QUALITY)
    ->Arg(SRC_SINC_MEDIUM_QUALITY)
    ->Arg(SRC_SINC_FASTEST)
    ->Arg(SRC_LINEAR)
    ->Unit(benchmark::kMillisecond);
