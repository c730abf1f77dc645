// What the effect benchmarks share: the noise they feed and the timed loop that
// runs host blocks of it through an effect driver and reports the real-time factor
// (seconds of stereo audio processed per second).
#pragma once

#include "KxEffectCatalog.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace kxbench {

inline std::vector<float> whiteNoise(size_t frames, uint32_t seed) {
    std::vector<float> x(frames);
    for (float& v : x) {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        v = static_cast<float>(seed) * 2.3283064e-10f * 2.0f - 1.0f;
    }
    return x;
}

// Builds the catalog's effect on the driver with every sound parameter at its
// default, and opens its gate.
using kxtest::buildAtDefaults;

// Runs host blocks of noise through the driver while the state asks for more;
// beforeBlock() is called ahead of each block (the lane changes of a test case).
template <class BeforeBlock>
void runBlocks(benchmark::State& state, kxtest::KxEffectDriver& driver, int hostBlock, BeforeBlock beforeBlock) {
    const size_t span = static_cast<size_t>(hostBlock) * 64;
    const std::vector<float> sourceL = whiteNoise(span, 1), sourceR = whiteNoise(span, 2);
    std::vector<float> left(static_cast<size_t>(hostBlock)), right(static_cast<size_t>(hostBlock));
    size_t offset = 0;
    for (auto _ : state) {
        beforeBlock();
        std::copy_n(sourceL.begin() + static_cast<long>(offset), hostBlock, left.begin());
        std::copy_n(sourceR.begin() + static_cast<long>(offset), hostBlock, right.begin());
        offset = (offset + static_cast<size_t>(hostBlock)) % span;
        driver.process(left.data(), right.data(), hostBlock);
        benchmark::DoNotOptimize(left.data());
        benchmark::DoNotOptimize(right.data());
        benchmark::ClobberMemory();
    }
    const double seconds = static_cast<double>(state.iterations()) * hostBlock / driver.info.sampleRate;
    state.counters["xRealTime"] = benchmark::Counter(seconds, benchmark::Counter::kIsRate);
}

} // namespace kxbench
