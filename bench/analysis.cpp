// Cost of the library's analysis tools on 44.1 kHz mono audio, beside open-source
// peers doing the same job on the same input (built only by ./build.sh bench):
//   PitchDetector/...   the 64-band resonator bank, seconds of audio per CPU second,
//                       fed in hops of 256 samples;
//   PeriodDetector/...  the lag-difference period detector, the same hops;
//   AubioYin/<window>   aubio's "yin" with the same hop (windows 1024 and 2048);
//   Repeat/...          the three repeat-position searches over a 2-second buffer
//                       (windows of one second, positions 100 .. 44100), beside
//   FftwXcorr           an FFT cross-correlation of the same window with fftw, which
//                       scores every lag at once (the product, not the distance).
#include "KxMediaPeers.h"
#include "KxPitchDetector.h"
#include "KxSampleTools.h"
#include "KxSystemInfo.h"
#include "KxYinPitchDetector.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

namespace {

constexpr float kRate = 44100.0f;
constexpr int kHop = 256;
constexpr int kSearchTo = 44100;
constexpr int kSearchFrom = 100;

// Two seconds of a note sequence with harmonics and a little noise.
const std::vector<float>& music() {
    static const std::vector<float> x = [] {
        std::vector<float> s(2 * 44100 + 16);
        const double notes[] = {110.0, 146.83, 98.0, 130.81};
        uint32_t seed = 7;
        for (size_t i = 0; i < s.size(); ++i) {
            const double hz = notes[(i / 22050) % 4];
            const double t = static_cast<double>(i) / kRate;
            double v = 0.0;
            for (int h = 1; h <= 4; ++h) v += std::sin(2.0 * M_PI * hz * h * t) / h;
            seed = seed * 1664525u + 1013904223u;
            s[i] = static_cast<float>(0.3 * v + 0.01 * (static_cast<double>(seed) / 4294967296.0 - 0.5));
        }
        return s;
    }();
    return x;
}

void reportRealTime(benchmark::State& state, size_t framesPerIteration) {
    state.counters["xRealTime"] = benchmark::Counter(static_cast<double>(state.iterations() * framesPerIteration) / kRate,
                                                     benchmark::Counter::kIsRate);
}

void PitchDetector(benchmark::State& state) {
    KxSystemInfo info(1, nullptr, nullptr, nullptr);
    info.setSampleRate(kRate);
    KxPitchDetector detector(info, 24);
    const std::vector<float>& x = music();
    const size_t frames = 88200;
    for (auto _ : state) {
        for (size_t i = 0; i + kHop <= frames; i += kHop) detector.analyse(x.data() + i, kHop);
        benchmark::DoNotOptimize(detector.currentNote);
    }
    reportRealTime(state, frames / kHop * kHop);
}
BENCHMARK(PitchDetector)->Unit(benchmark::kMillisecond);

void PeriodDetector(benchmark::State& state) {
    KxSystemInfo info(1, nullptr, nullptr, nullptr);
    info.setSampleRate(kRate);
    KxYinPitchDetector detector;
    detector.init(&info);
    const std::vector<float>& x = music();
    const size_t frames = 88200;
    float sum = 0.0f;
    for (auto _ : state) {
        for (size_t i = 0; i + kHop <= frames; i += kHop) sum += detector.process(x.data() + i, kHop);
        benchmark::DoNotOptimize(sum);
    }
    reportRealTime(state, frames / kHop * kHop);
}
BENCHMARK(PeriodDetector)->Unit(benchmark::kMillisecond);

void AubioYin(benchmark::State& state) {
    const std::vector<float>& x = music();
    const size_t frames = 88200;
    size_t hops = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(kxpeers::aubioYin(x.data(), frames, static_cast<unsigned>(state.range(0)), kHop, kRate, &hops));
    reportRealTime(state, hops * kHop);
}
BENCHMARK(AubioYin)->Arg(1024)->Arg(2048)->Unit(benchmark::kMillisecond);

void RepeatPosition(benchmark::State& state) {
    const std::vector<float>& x = music();
    std::vector<float> scratch(kSearchTo);
    int p = 0;
    for (auto _ : state) benchmark::DoNotOptimize(p = getRepeatposition(x.data(), scratch.data(), kSearchFrom, kSearchTo));
    state.counters["position"] = p;
}
BENCHMARK(RepeatPosition)->Unit(benchmark::kMillisecond);

void RepeatPositionFast(benchmark::State& state) {
    const std::vector<float>& x = music();
    std::vector<float> scratch(kSearchTo);
    int p = 0;
    for (auto _ : state) benchmark::DoNotOptimize(p = getRepeatpositionFast(x.data(), scratch.data(), kSearchFrom, kSearchTo));
    state.counters["position"] = p;
}
BENCHMARK(RepeatPositionFast)->Unit(benchmark::kMillisecond);

void RepeatPositionSSE(benchmark::State& state) {
    // The search wants a 16-byte aligned buffer.
    const std::vector<float>& x = music();
    float* aligned = static_cast<float*>(fftwf_malloc(sizeof(float) * x.size()));
    std::copy(x.begin(), x.end(), aligned);
    unsigned p = 0;
    for (auto _ : state) benchmark::DoNotOptimize(p = getRepeatPositionSSE(aligned, kSearchFrom, kSearchTo));
    state.counters["position"] = p;
    fftwf_free(aligned);
}
BENCHMARK(RepeatPositionSSE)->Unit(benchmark::kMillisecond);

// The best lag by cross-correlation: correlate the first second with the whole buffer
// through one forward transform each and one inverse, then pick the strongest lag
// normalised by the energy under the window.
void FftwXcorr(benchmark::State& state) {
    const std::vector<float>& x = music();
    const int n = 1 << 18;
    float* a = fftwf_alloc_real(n);
    float* b = fftwf_alloc_real(n);
    float* r = fftwf_alloc_real(n);
    fftwf_complex* fa = fftwf_alloc_complex(n / 2 + 1);
    fftwf_complex* fb = fftwf_alloc_complex(n / 2 + 1);
    const fftwf_plan pa = fftwf_plan_dft_r2c_1d(n, a, fa, FFTW_ESTIMATE);
    const fftwf_plan pb = fftwf_plan_dft_r2c_1d(n, b, fb, FFTW_ESTIMATE);
    const fftwf_plan pr = fftwf_plan_dft_c2r_1d(n, fb, r, FFTW_ESTIMATE);
    int best = 0;
    for (auto _ : state) {
        std::fill(a, a + n, 0.0f);
        std::fill(b, b + n, 0.0f);
        std::copy(x.begin(), x.begin() + kSearchTo, a);
        std::copy(x.begin(), x.begin() + 2 * kSearchTo, b);
        fftwf_execute(pa);
        fftwf_execute(pb);
        for (int k = 0; k <= n / 2; ++k) {
            const std::complex<float> p(fb[k][0], fb[k][1]), q(fa[k][0], -fa[k][1]);
            const std::complex<float> m = p * q;
            fb[k][0] = m.real();
            fb[k][1] = m.imag();
        }
        fftwf_execute(pr);
        // Energy of each shifted window, rolled along the buffer.
        double energy = 0.0;
        for (int j = 0; j < kSearchTo; ++j) energy += static_cast<double>(x[j]) * x[j];
        double bestScore = -1e30;
        for (int p = 0; p < kSearchTo; ++p) {
            if (p >= kSearchFrom) {
                const double score = r[p] / std::sqrt(energy + 1e-12);
                if (score > bestScore) {
                    bestScore = score;
                    best = p;
                }
            }
            energy += static_cast<double>(x[p + kSearchTo]) * x[p + kSearchTo] - static_cast<double>(x[p]) * x[p];
        }
        benchmark::DoNotOptimize(best);
    }
    state.counters["position"] = best;
    fftwf_destroy_plan(pa);
    fftwf_destroy_plan(pb);
    fftwf_destroy_plan(pr);
    fftwf_free(a);
    fftwf_free(b);
    fftwf_free(r);
    fftwf_free(fa);
    fftwf_free(fb);
}
BENCHMARK(FftwXcorr)->Unit(benchmark::kMillisecond);

} // namespace
