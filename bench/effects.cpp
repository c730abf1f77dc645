// Real-time factor of every effect of both catalogs (the product's and the
// library's, the latter under "Library/"): seconds of stereo audio processed per
// second of CPU, fully wet, on noise, with 64-sample control ticks and host blocks
// of 512 frames, at 44.1 and 48 kHz.
#include "KxBenchRun.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

constexpr int kHostBlock = 512;

void runEffect(benchmark::State& state, const kxtest::KxEffectEntry& entry) {
    kxtest::KxEffectDriver driver(static_cast<float>(state.range(0)), 120.0);
    kxbench::buildAtDefaults(driver, entry);
    kxbench::runBlocks(state, driver, kHostBlock, [] {});
}

const bool registered = [] {
    for (const kxtest::KxEffectEntry& entry : kxtest::effectCatalog())
        benchmark::RegisterBenchmark(entry.name, runEffect, entry)
            ->Arg(44100)
            ->Arg(48000)
            ->Unit(benchmark::kMicrosecond);
    for (const kxtest::KxEffectEntry& entry : kxtest::libraryEffectCatalog())
        benchmark::RegisterBenchmark((std::string("Library/") + entry.name).c_str(), runEffect, entry)
            ->Arg(44100)
            ->Arg(48000)
            ->Unit(benchmark::kMicrosecond);
    return true;
}();

} // namespace
