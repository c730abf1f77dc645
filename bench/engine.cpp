// The whole engine, as a host drives it at 48 kHz stereo with the transport playing at
// 120 BPM: real-time factor (seconds of audio per second of CPU) with all 14 lanes busy,
// with none active, and asleep, for host blocks of 64 and 512 frames; the worst single
// 64-frame block as a fraction of its period; and the heap one instance holds.
#include "KxBenchEngine.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

using namespace kxbench;

void runEngine(benchmark::State& state, Load load)
{
    EngineRun run(load, static_cast<int>(state.range(0)));
    if (load == Load::Asleep && !run.engine->asleep)
        state.SkipWithError("the engine did not fall asleep");
    if (load == Load::AllLanes && !run.everyLaneHeard())
        state.SkipWithError("a lane was never switched in");
    for (auto _ : state)
        run.one();
    const double seconds = static_cast<double>(state.iterations()) * run.block / kRate;
    state.counters["xRealTime"] = benchmark::Counter(seconds, benchmark::Counter::kIsRate);
}

// The longest 64-frame block with every lane busy, as a fraction of the block's period
// (1.33 ms). The same eight seconds (the 32-step cycle twice) run five times, each from a
// fresh engine; a block's time is the least of its five runs, so that what the machine
// gave to other processes or its own interrupts in the middle of one run is not counted
// as the engine's: worstOfPeriod is the longest of these. Also given: the longest single
// block of all runs by the wall clock (machine included), and the 99.9th percentile of
// all blocks.
void worstBlock(benchmark::State& state)
{
    constexpr int kRuns = 5;
    constexpr int kBlocks = static_cast<int>(8 * kRate) / 64;
    const double period = 64.0 / kRate;
    std::vector<double> least(kBlocks, 1e9);
    std::vector<double> all;
    all.reserve(static_cast<std::size_t>(kRuns * kBlocks));
    for (auto _ : state) {
        for (int r = 0; r < kRuns; ++r) {
            EngineRun run(Load::AllLanes, 64);
            if (!run.everyLaneHeard()) {
                state.SkipWithError("a lane was never switched in");
                return;
            }
            for (int b = 0; b < kBlocks; ++b) {
                const auto start = std::chrono::steady_clock::now();
                run.one();
                const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                least[static_cast<std::size_t>(b)] = std::min(least[static_cast<std::size_t>(b)], took);
                all.push_back(took);
            }
        }
    }
    std::sort(all.begin(), all.end());
    state.counters["worstOfPeriod"] = *std::max_element(least.begin(), least.end()) / period;
    state.counters["worstSingleRunOfPeriod"] = all.back() / period;
    state.counters["p999OfPeriod"] = all[static_cast<std::size_t>(0.999 * static_cast<double>(all.size() - 1))] / period;
}

void instanceMemory(benchmark::State& state)
{
    privateHome();
    // The first instance also builds the process-wide tables; the second shows what
    // one more instance costs.
    auto first = makeEngine(Load::NoLanes);
    double bytes = 0.0;
    for (auto _ : state) {
        const std::size_t before = mallinfo2().uordblks;
        auto engine = makeEngine(Load::NoLanes);
        const std::size_t after = mallinfo2().uordblks;
        bytes = static_cast<double>(after - before) + sizeof(KxUniClient);
        benchmark::DoNotOptimize(engine.get());
    }
    state.counters["instanceMB"] = bytes / (1024.0 * 1024.0);
}

BENCHMARK_CAPTURE(runEngine, AllLanes, Load::AllLanes)->Arg(64)->Arg(512)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(runEngine, NoLanes, Load::NoLanes)->Arg(64)->Arg(512)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(runEngine, Asleep, Load::Asleep)->Arg(64)->Arg(512)->Unit(benchmark::kMicrosecond);
BENCHMARK(worstBlock)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(instanceMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
