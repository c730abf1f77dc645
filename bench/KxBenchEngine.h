// The whole engine as a host drives it at 48 kHz stereo with the transport playing at
// 120 BPM: an instance with all 14 lanes busy, with none active, or asleep, and its
// input, run block by block. Shared by the engine benchmarks and the instruction counts
// of the peer benchmarks.
#pragma once

#include "KxLaneTable.h"
#include "KxScratchFolder.h"
#include "KxUniClient.h"
#include "KxZone.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace kxbench {
inline constexpr double kRate = 48000.0;
inline constexpr double kTempo = 120.0;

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

// The plug-in reads and writes its preferences under HOME: a private one for the run,
// removed with what the plug-in wrote there when the run ends.
inline void privateHome()
{
    static const kxtest::ScratchFolder home("kxbench");
    static const bool done = setenv("HOME", home.path().c_str(), 1) == 0;
    (void)done;
}

enum class Load { AllLanes, NoLanes, Asleep };

inline std::unique_ptr<KxUniClient> makeEngine(Load load)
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

inline std::vector<float> noise(size_t frames, std::uint32_t seed, float amplitude)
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

} // namespace kxbench
