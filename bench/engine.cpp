// The whole engine, as a host drives it at 48 kHz stereo with the transport playing at
// 120 BPM: real-time factor (seconds of audio per second of CPU) with all 14 lanes busy,
// with none active, and asleep, for host blocks of 64 and 512 frames; the worst single
// 64-frame block as a fraction of its period; and the heap one instance holds.
#include "KxLaneTable.h"
#include "KxUniClient.h"
#include "KxZone.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr double kRate = 48000.0;
constexpr double kTempo = 120.0;

// The host: answers the time query from a transport that the render loop moves on.
struct BenchHost
{
    VstTimeInfo info{};
    double samplesPerBeat = kRate * 60.0 / kTempo;

    void advance(int frames) { info.ppqPos += frames / samplesPerBeat; }

    static VstIntPtr callback(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
    {
        if (opcode == audioMasterGetTime)
            return reinterpret_cast<VstIntPtr>(&instance().info);
        return 0;
    }
    static BenchHost& instance()
    {
        static BenchHost host;
        return host;
    }
};

// The plug-in reads and writes its preferences under HOME: a private one for the run.
void privateHome()
{
    static const bool done = [] {
        std::string dir = (std::filesystem::temp_directory_path() / "kxbench-XXXXXX").string();
        if (mkdtemp(dir.data()))
            setenv("HOME", dir.c_str(), 1);
        return true;
    }();
    (void)done;
}

enum class Load { AllLanes, NoLanes, Asleep };

std::unique_ptr<KxUniClient> makeEngine(Load load)
{
    privateHome();
    BenchHost& host = BenchHost::instance();
    host.info = VstTimeInfo{};
    host.info.tempo = kTempo;
    host.info.sampleRate = kRate;
    host.info.flags = kVstTransportPlaying | kVstPpqPosValid | kVstTempoValid;
    auto engine = std::make_unique<KxUniClient>(&BenchHost::callback, false);
    engine->setSampleRate(static_cast<float>(kRate));
    engine->setBlockSize(512);
    engine->resume();
    if (load == Load::AllLanes) {
        // Busy: short zones all over the sequence of every lane, swing and retrigger on,
        // every lane fully mixed in.
        for (const KxLaneRow& row : KxLaneTable::rows) {
            KxLaneZones& zones = *engine->laneZones[static_cast<std::size_t>(row.lane)];
            for (int lo = 0; lo < 32; lo += 3) {
                KxZone* zone = zones.createZone(0);
                zone->setHiLoKey(lo, std::min(lo + 1, 31));
                zones.addZone(zone);
            }
            engine->setParameter(row.enableId, 1.0f);
            engine->setParameter(row.destinationIds[0], 1.0f);
        }
        engine->setParameter(116, 0.5f); // swing
        engine->setParameter(421, 1.0f); // retrigger
        engine->setParameter(501, 0.2f); // 4 steps per beat
        engine->setParameter(417, 0.0f); // the sequencer follows the host's transport
        engine->setParameter(418, 1.0f); // the lanes run
    }
    return engine;
}

std::vector<float> noise(size_t frames, std::uint32_t seed, float amplitude)
{
    std::vector<float> x(frames);
    for (float& v : x) {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        v = (static_cast<float>(seed) * 2.3283064e-10f * 2.0f - 1.0f) * amplitude;
    }
    return x;
}

// A prepared engine and its input, run block by block as a host would.
struct EngineRun
{
    EngineRun(Load load, int blockFrames) : block(blockFrames), engine(makeEngine(load))
    {
        const float amplitude = load == Load::Asleep ? 0.0f : 0.3f;
        sourceL = noise(kSpan, 1, amplitude);
        sourceR = noise(kSpan, 2, amplitude);
        inL.resize(static_cast<size_t>(block));
        inR.resize(inL.size());
        outL.resize(inL.size());
        outR.resize(inL.size());
        // Two seconds first: the effects meet their buffers, a silent engine falls asleep,
        // and on the busy pattern every lane has been switched in at least once.
        for (int i = 0; i < static_cast<int>(2 * kRate) / block; ++i) {
            one();
            for (std::size_t l = 0; l < lanesHeard.size(); ++l)
                lanesHeard[l] = lanesHeard[l] || engine->laneEnvelopes[l].level > 0.0f;
        }
    }
    bool everyLaneHeard() const
    {
        return std::all_of(lanesHeard.begin(), lanesHeard.end(), [](bool heard) { return heard; });
    }
    void one()
    {
        std::copy_n(sourceL.begin() + static_cast<long>(offset), block, inL.begin());
        std::copy_n(sourceR.begin() + static_cast<long>(offset), block, inR.begin());
        offset = (offset + static_cast<size_t>(block)) % (kSpan - static_cast<size_t>(block));
        float* in[2] = {inL.data(), inR.data()};
        float* out[2] = {outL.data(), outR.data()};
        engine->processReplacing(in, out, block);
        BenchHost::instance().advance(block);
        benchmark::DoNotOptimize(outL.data());
        benchmark::ClobberMemory();
    }

    static constexpr size_t kSpan = 48000;
    int block;
    std::unique_ptr<KxUniClient> engine;
    std::vector<float> sourceL, sourceR, inL, inR, outL, outR;
    size_t offset = 0;
    std::array<bool, KxLaneTable::kLaneCount> lanesHeard{};
};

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
