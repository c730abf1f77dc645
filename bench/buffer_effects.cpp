// Real-time factor of the effects that record and replay their input: seconds of
// stereo audio processed per second of CPU, fully wet, on noise, in host blocks of
// 64 frames (one control tick each), at 44.1 and 48 kHz and 120 BPM. "Held" keeps
// one zone open for the whole run; "Retrigger" opens a new zone on every beat, so
// each beat captures again (the tape stop starts a new stop every beat).
#include "KxBenchRun.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

namespace {

constexpr int kHostBlock = 64;
const char* const kBufferEffects[] = {"Loop", "XLoop", "Scratch", "Reverse", "Stretch", "Vinyl", "TapeStop"};

void runBufferEffect(benchmark::State& state, const kxtest::KxEffectEntry& entry, bool retrigger) {
    kxtest::KxEffectDriver driver(static_cast<float>(state.range(0)), 120.0);
    kxbench::buildAtDefaults(driver, entry);
    const int blocksPerBeat = static_cast<int>(driver.info.samplesPerBeat) / kHostBlock;
    int block = 0;
    kxbench::runBlocks(state, driver, kHostBlock, [&] {
        if (retrigger && ++block >= blocksPerBeat) {
            block = 0;
            driver.openGate();
        }
    });
}

const bool registered = [] {
    for (const char* name : kBufferEffects)
        for (const kxtest::KxEffectEntry& entry : kxtest::effectCatalog()) {
            if (std::strcmp(entry.name, name) != 0) continue;
            for (bool retrigger : {false, true})
                benchmark::RegisterBenchmark((std::string(name) + (retrigger ? "/Retrigger" : "/Held")).c_str(),
                                             runBufferEffect, entry, retrigger)
                    ->Arg(44100)
                    ->Arg(48000)
                    ->Unit(benchmark::kNanosecond);
        }
    return true;
}();

} // namespace
