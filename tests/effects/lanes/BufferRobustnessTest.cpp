// The buffer effects under the conditions that stress their buffers most: tempo
// ramps down to 20 and up to 400 BPM while gates open and close at random ticks,
// sample-rate drops while a loop plays, and the allocation and memory they need.
#include "BufferLanes.h"
#include "KxAllocGuard.h"
#include "KxSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

using namespace fx3;

namespace {

const char* const kBufferEffects[] = {"XLoop", "Loop", "Scratch", "Reverse", "Stretch", "Vinyl", "TapeStop"};
// The library's, with their owners' calls.
const char* const kLibraryBufferEffects[] = {"Looper", "LooperSynced", "LooperNotes", "ReverseDelay", "ReverserX2",
                                             "Repeater"};

const kxtest::KxEffectEntry& entryNamed(const std::string& name) {
    for (const std::vector<kxtest::KxEffectEntry>* catalog : {&kxtest::effectCatalog(), &kxtest::libraryEffectCatalog()})
        for (const kxtest::KxEffectEntry& entry : *catalog)
            if (name == entry.name) return entry;
    std::abort();
}

struct StressCase {
    std::string effect;
    float rate;
    double toBpm;
};

template <size_t N>
std::vector<StressCase> stressCases(const char* const (&effects)[N]) {
    std::vector<StressCase> cases;
    for (const char* effect : effects)
        for (float rate : {11050.0f, 44100.0f, 96000.0f, 192000.0f})
            for (double bpm : {20.0, 400.0}) cases.push_back({effect, rate, bpm});
    return cases;
}

class BufferStress : public BufferEffectTest, public ::testing::WithParamInterface<StressCase> {};

// One random lane: parameters, gate and level change at random ticks.
void randomTick(KxEffectDriver& d, const kxtest::KxEffectEntry& entry, std::mt19937& gen) {
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    if (unit(gen) < 0.1f) d.setParameter(static_cast<unsigned>(gen() % entry.soundParameters), unit(gen));
    const float flip = unit(gen);
    if (flip < 0.04f)
        d.closeGate();
    else if (flip < 0.1f)
        d.openGate();
    if (unit(gen) < 0.05f) d.setLevel(unit(gen) < 0.3f ? 0.0f : unit(gen));
}

// Renders control ticks of noise with random lane changes at each tick; its
// buffers exist before it runs, so that the run itself allocates nothing.
struct RandomRun {
    kxtest::Signal source = kxtest::noise(64 * 64, 5, 0.8f);
    std::vector<float> left = std::vector<float>(64), right = std::vector<float>(64);

    template <class BeforeTick>
    bool operator()(KxEffectDriver& d, const kxtest::KxEffectEntry& entry, std::mt19937& gen, int ticks,
                    BeforeTick beforeTick) {
        bool clean = true;
        for (int t = 0; t < ticks; ++t) {
            beforeTick(t);
            randomTick(d, entry, gen);
            const size_t at = static_cast<size_t>(t % 64) * 64;
            std::copy_n(source.begin() + static_cast<long>(at), 64, left.begin());
            std::copy_n(source.begin() + static_cast<long>(at), 64, right.begin());
            d.process(left.data(), right.data(), 64);
            clean = clean && kxtest::allFinite(left) && kxtest::allFinite(right) && kxtest::peak(left) < 8.0f &&
                    kxtest::peak(right) < 8.0f;
        }
        return clean;
    }
    bool operator()(KxEffectDriver& d, const kxtest::KxEffectEntry& entry, std::mt19937& gen, int ticks) {
        return (*this)(d, entry, gen, ticks, [](int) {});
    }
};

// Floats per channel an effect holds at 120 BPM and after the tempo dropped to 20 BPM.
struct GrowthCase {
    const char* effect;
    float rate;
    size_t at120;
    size_t at20;
};

// Builds each case's effect at 120 BPM, drops the tempo to 20 BPM in steps and checks
// the floats it holds, and that the catalog marks exactly the effects that grew.
template <size_t N, class Floats>
void expectGrowthTo20Bpm(const GrowthCase (&cases)[N], Floats floatsPerChannel) {
    for (const GrowthCase& c : cases) {
        KxEffectDriver d(c.rate, 120.0);
        entryNamed(c.effect).build(d);
        EXPECT_EQ(floatsPerChannel(d.effect(), c.effect), c.at120) << c.effect << " " << c.rate;
        for (double bpm : {90.0, 45.0, 20.0}) d.setTempo(bpm);
        const size_t floats = floatsPerChannel(d.effect(), c.effect);
        EXPECT_EQ(floats, c.at20) << c.effect << " " << c.rate;
        // The catalog's mark of the effects that grow on the audio thread.
        EXPECT_EQ(entryNamed(c.effect).growsOnTempoDrop, floats > c.at120) << c.effect;
        std::printf("[ memory   ] %-12s %5.1f kHz: 120 BPM %6.2f MB, 20 BPM %6.2f MB (stereo)\n", c.effect,
                    static_cast<double>(c.rate) / 1000.0, 2.0 * 4.0 * static_cast<double>(c.at120) / 1e6,
                    2.0 * 4.0 * static_cast<double>(floats) / 1e6);
    }
}

} // namespace

TEST_P(BufferStress, TempoRampsTo20And400BpmWithGatesAtRandomTicksStayInsideTheBuffers) {
    const StressCase c = GetParam();
    const kxtest::KxEffectEntry& entry = entryNamed(c.effect);
    KxEffectDriver d(c.rate, 120.0);
    entry.build(d);
    std::mt19937 gen(static_cast<unsigned>(c.rate + c.toBpm));
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (unsigned i = 0; i < entry.soundParameters; ++i) d.setParameter(i, unit(gen));
    d.openGate();
    // The tempo moves in 24 steps over a second, then holds for half a second.
    // (Every step down regrows the tempo-sized buffers, copying them whole.)
    const int stepTicks = static_cast<int>(c.rate / 24.0f) / 64;
    RandomRun run;
    const bool clean = run(d, entry, gen, 36 * stepTicks, [&](int t) {
        if (t % stepTicks == 0 && t / stepTicks <= 24) d.setTempo(120.0 + (c.toBpm - 120.0) * (t / stepTicks) / 24.0);
    });
    EXPECT_EQ(d.info.bpm, c.toBpm);
    EXPECT_TRUE(clean);
}

std::string stressName(const ::testing::TestParamInfo<StressCase>& info) {
    return info.param.effect + "_" + std::to_string(static_cast<int>(info.param.rate)) + "Hz_to" +
           std::to_string(static_cast<int>(info.param.toBpm));
}

INSTANTIATE_TEST_SUITE_P(EveryBufferEffect, BufferStress, ::testing::ValuesIn(stressCases(kBufferEffects)), stressName);
INSTANTIATE_TEST_SUITE_P(Library, BufferStress, ::testing::ValuesIn(stressCases(kLibraryBufferEffects)), stressName);

class BufferRateDrop : public BufferEffectTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(BufferRateDrop, ASampleRateDropWhileALoopPlaysKeepsEveryReadInside) {
    const kxtest::KxEffectEntry& entry = entryNamed(GetParam());
    KxEffectDriver d(192000.0f, 90.0);
    entry.build(d);
    for (unsigned i = 0; i < entry.soundParameters; ++i) d.setParameter(i, 1.0f);  // longest lengths
    d.openGate();
    std::mt19937 gen(3);
    RandomRun run;
    EXPECT_TRUE(run(d, entry, gen, 3000));
    for (float rate : {96000.0f, 44100.0f, 11050.0f, 192000.0f, 22050.0f}) {
        d.setSampleRate(rate);
        d.openGate();
        EXPECT_TRUE(run(d, entry, gen, 2000)) << rate;
    }
}

std::string effectName(const ::testing::TestParamInfo<const char*>& info) { return info.param; }

INSTANTIATE_TEST_SUITE_P(EveryBufferEffect, BufferRateDrop, ::testing::ValuesIn(kBufferEffects), effectName);
INSTANTIATE_TEST_SUITE_P(Library, BufferRateDrop, ::testing::ValuesIn(kLibraryBufferEffects), effectName);

class BufferSteadyTempo : public BufferEffectTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(BufferSteadyTempo, ProcessingAtASteadyTempoAllocatesNothing) {
    const kxtest::KxEffectEntry& entry = entryNamed(GetParam());
    for (float rate : {44100.0f, 96000.0f}) {
        KxEffectDriver d(rate, 97.0);
        entry.build(d);
        std::mt19937 gen(9);
        RandomRun run;
        run(d, entry, gen, 100);
        const size_t registered = d.memory.entries.size();
        kxtest::AllocationGuard guard;
        run(d, entry, gen, 4000);
        EXPECT_EQ(guard.count(), 0u) << rate;
        // Aligned buffers come from the C heap: their registry entries would change.
        EXPECT_EQ(d.memory.entries.size(), registered);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryBufferEffect, BufferSteadyTempo, ::testing::ValuesIn(kBufferEffects), effectName);
INSTANTIATE_TEST_SUITE_P(Library, BufferSteadyTempo, ::testing::ValuesIn(kLibraryBufferEffects), effectName);

TEST_F(BufferEffectTest, ATempoDropTo20BpmGrowsTheTempoSizedBuffersToTheirFourBeatSizes) {
    // Floats per channel that each effect holds at 120 BPM and after the tempo has
    // dropped to 20 BPM (132300 samples per beat at 44.1 kHz, 144000 at 48 kHz).
    // Vinyl and the tape stop are sized by the sample rate alone.
    using Case = GrowthCase;
    const Case cases[] = {
        {"Loop", 44100.0f, 3 * 88200 + 3 * 88200 + 132300, 2 * 529200 + 529200 + 529200},  // capture, ring, pre-roll
        {"XLoop", 44100.0f, 2 * 88200, 529200 + 1},
        {"Scratch", 44100.0f, 2 * (66150 + 2), 2 * (264600 + 2)},                         // ring and play
        {"Reverse", 44100.0f, 88201, 529201},
        {"Stretch", 44100.0f, 264600 + 5512 + 5512 + 64, 1058400 + 5512 + 5512 + 64},     // capture, history, grains
        {"Vinyl", 44100.0f, 8000, 8000},
        {"TapeStop", 44100.0f, 940801, 940801},
        {"Loop", 48000.0f, 3 * 96000 + 3 * 96000 + 144000, 2 * 576000 + 576000 + 576000},
        {"XLoop", 48000.0f, 2 * 96000, 576000 + 1},
        {"Scratch", 48000.0f, 2 * (72000 + 2), 2 * (288000 + 2)},
        {"Reverse", 48000.0f, 96001, 576001},
        {"Stretch", 48000.0f, 288000 + 5999 + 5999 + 64, 1152000 + 5999 + 5999 + 64},
        {"Vinyl", 48000.0f, 8707, 8707},
        {"TapeStop", 48000.0f, 1024001, 1024001},
    };
    auto floatsPerChannel = [](KxEffect& fx, const std::string& name) -> size_t {
        if (name == "Loop") {
            auto& x = static_cast<KxLooperX&>(fx);
            return x.captureLeft.capacity + x.ringLeft.capacity + x.preRollLeft.capacity;
        }
        if (name == "XLoop") return static_cast<KxLooperX2&>(fx).loopLeft.capacity;
        if (name == "Scratch") {
            auto& x = static_cast<KxScratchLooper&>(fx);
            return x.ringLeft.capacity + x.playLeft.capacity;
        }
        if (name == "Reverse") return static_cast<KxReverserX&>(fx).ringLeft.capacity;
        if (name == "Stretch") {
            auto& x = static_cast<KxBeatStretcher&>(fx);
            return x.captureLeft.capacity + x.historyLeft.capacity + x.scratchLeft.capacity;
        }
        if (name == "Vinyl") return static_cast<KxVinyl&>(fx).lineLeft.capacity;
        return static_cast<KxTapeFingerX&>(fx).ringLeft.capacity;
    };
    expectGrowthTo20Bpm(cases, floatsPerChannel);
}

TEST_P(BufferRateDrop, ARateBelow11050HzIsRefusedAndTheLoopPlaysOnAtItsRate) {
    // The engine context derives its constants only from 11050 Hz on: a host rate
    // of 11025 Hz is refused, and the effect keeps the buffers of the rate it has.
    const kxtest::KxEffectEntry& entry = entryNamed(GetParam());
    KxEffectDriver d(48000.0f, 120.0);
    entry.build(d);
    for (unsigned i = 0; i < entry.soundParameters; ++i) d.setParameter(i, 1.0f);
    d.openGate();
    std::mt19937 gen(11);
    RandomRun run;
    EXPECT_TRUE(run(d, entry, gen, 500));
    d.setSampleRate(11025.0f);
    EXPECT_EQ(d.info.sampleRate, 48000.0f);
    d.openGate();
    EXPECT_TRUE(run(d, entry, gen, 1000));
    d.setSampleRate(11050.0f);
    EXPECT_EQ(d.info.sampleRate, 11050.0f);
    d.openGate();
    EXPECT_TRUE(run(d, entry, gen, 1000));
}

// Loop and Scratch keep the audio from before the gate for as long as they play,
// while their rings record on over it. Once their captures are complete, two runs
// whose input differs from then on sound the same (fully wet, the dry path is
// silent), also when the tempo changed while the ring was still being overwritten.
TEST_F(BufferEffectTest, WhatLoopAndScratchReplayNoLongerDependsOnTheInputOnceCaptured) {
    struct Case {
        const char* effect;
        size_t sameAfterGate;  // frames of the same input after the gate
        size_t tempoChangeAt;  // frames after the gate; 0 keeps 120 BPM
    };
    // Loop's capture runs for eight beats after the gate (at 100 BPM, 211678 frames);
    // Scratch replays only what came before the gate.
    const Case cases[] = {{"Loop", 200000, 0},
                          {"Loop", 230000, 30000},
                          {"Scratch", 0, 0},
                          {"Scratch", 20000, 10000}};
    const size_t before = 2756 * 64;  // whole ticks: the gate opens on the first frame after them
    const size_t after = 3 * 88200;
    for (const Case& c : cases) {
        std::vector<float> outputs[2];
        for (int run = 0; run < 2; ++run) {
            KxEffectDriver d;
            entryNamed(c.effect).build(d);
            if (std::string(c.effect) == "Loop") {  // a four-beat loop whose seam spans it
                d.setParameter(KxLooperX::kSize, 1.0f);
                d.setParameter(KxLooperX::kXFade, 1.0f);
            }
            render(d, kxtest::noise(before, 1, 0.5f));
            d.openGate();
            const kxtest::Signal same = kxtest::noise(c.sameAfterGate, 2, 0.5f);
            if (c.tempoChangeAt > 0) {
                render(d, kxtest::Signal(same.begin(), same.begin() + static_cast<long>(c.tempoChangeAt)));
                d.setTempo(100.0);
                render(d, kxtest::Signal(same.begin() + static_cast<long>(c.tempoChangeAt), same.end()));
            } else {
                render(d, same);
            }
            outputs[run] = render(d, run == 0 ? kxtest::noise(after, 3, 0.5f) : kxtest::Signal(after, 0.0f));
        }
        float largest = 0.0f, wet = 0.0f;
        for (size_t i = 0; i < after; ++i) {
            largest = std::max(largest, std::fabs(outputs[0][i] - outputs[1][i]));
            wet = std::max(wet, std::fabs(outputs[1][i]));
        }
        EXPECT_LT(largest, 1e-4f) << c.effect << " " << c.sameAfterGate;
        EXPECT_GT(wet, 0.1f) << c.effect << " " << c.sameAfterGate;  // the effect plays
    }
}

TEST_F(BufferEffectTest, ATempoDropTo20BpmGrowsTheLibraryLoopReverserAndRepeaterButNotTheReverseDelay) {
    // Floats per channel at 120 BPM and after the tempo dropped to 20 BPM. The looper
    // holds two two-bar and two one-bar buffers (N = one bar); the reverse delay's
    // buffers are sized by the sample rate alone.
    using Case = GrowthCase;
    const Case cases[] = {
        {"Looper", 44100.0f, 6 * 88200, 6 * 529200},       {"ReverserX2", 44100.0f, 88201, 529201},
        {"Repeater", 44100.0f, 88200, 529200},             {"ReverseDelay", 44100.0f, 2 * 192000, 2 * 192000},
        {"Looper", 48000.0f, 6 * 96000, 6 * 576000},       {"ReverserX2", 48000.0f, 96001, 576001},
        {"Repeater", 48000.0f, 96000, 576000},             {"ReverseDelay", 48000.0f, 2 * 208979, 2 * 208979},
    };
    auto floatsPerChannel = [](KxEffect& fx, const std::string& name) -> size_t {
        if (name == "Looper") {
            auto& x = static_cast<KxLoop&>(fx);
            return x.backwardPlayL.capacity + x.backwardRingL.capacity + x.forwardPlayL.capacity +
                   x.forwardRingL.capacity;
        }
        if (name == "ReverserX2") return static_cast<KxReverserX2&>(fx).ringLeft.capacity;
        if (name == "Repeater") return static_cast<KxRepeater&>(fx).loopLeft.capacity;
        auto& x = static_cast<KxReverseDelay&>(fx);
        return x.tables[0]->size + x.tables[1]->size;
    };
    expectGrowthTo20Bpm(cases, floatsPerChannel);
}
