// Real-time factor of every effect of the catalog: seconds of stereo audio
// processed per second of CPU, fully wet, on noise, with 64-sample control
// ticks and host blocks of 512 frames, at 44.1 and 48 kHz.
#include "KxEffectCatalog.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

constexpr int kHostBlock = 512;

std::vector<float> whiteNoise(size_t frames, uint32_t seed) {
    std::vector<float> x(frames);
    for (float& v : x) {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        v = static_cast<float>(seed) * 2.3283064e-10f * 2.0f - 1.0f;
    }
    return x;
}

void runEffect(benchmark::State& state, const kxtest::KxEffectEntry& entry) {
    const float rate = static_cast<float>(state.range(0));
    kxtest::KxEffectDriver driver(rate, 120.0);
    entry.build(driver);
    KxEffect& fx = driver.effect();
    for (unsigned i = 0; i < entry.soundParameters; ++i)
        driver.setParameter(i, fx.getDefaultValue(static_cast<int>(i)));
    driver.openGate();
    const size_t span = static_cast<size_t>(kHostBlock) * 64;
    const std::vector<float> sourceL = whiteNoise(span, 1), sourceR = whiteNoise(span, 2);
    std::vector<float> left(kHostBlock), right(kHostBlock);
    size_t offset = 0;
    for (auto _ : state) {
        std::copy_n(sourceL.begin() + offset, kHostBlock, left.begin());
        std::copy_n(sourceR.begin() + offset, kHostBlock, right.begin());
        offset = (offset + kHostBlock) % span;
        driver.process(left.data(), right.data(), kHostBlock);
        benchmark::DoNotOptimize(left.data());
        benchmark::DoNotOptimize(right.data());
        benchmark::ClobberMemory();
    }
    const double seconds = static_cast<double>(state.iterations()) * kHostBlock / rate;
    state.counters["xRealTime"] = benchmark::Counter(seconds, benchmark::Counter::kIsRate);
}

const bool registered = [] {
    for (const kxtest::KxEffectEntry& entry : kxtest::effectCatalog())
        benchmark::RegisterBenchmark(entry.name, runEffect, entry)
            ->Arg(44100)
            ->Arg(48000)
            ->Unit(benchmark::kMicrosecond);
    return true;
}();

} // namespace
