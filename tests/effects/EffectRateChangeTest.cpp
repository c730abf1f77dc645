// Every effect of the catalog while the host changes its sample rate between
// blocks, down and up, with the tempo moving too: the buffers that shrink or
// grow must never be read outside, and the output stays finite.
#include "KxAllocGuard.h"
#include "KxEffectCatalog.h"
#include "KxEffectMeasures.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

using namespace kxtest;

namespace {

// Renders one 4096-frame block per rate and tempo pair through a single driver that is never
// rebuilt, so each step starts with the state and buffers the previous rate left behind. The seed
// fixes every parameter draw, which makes a failing step repeat on the next run.
void runThroughRateChanges(const KxEffectEntry& entry, unsigned seed) {
    KxEffectDriver d(96000.0f, 120.0);
    entry.build(d);
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (unsigned i = 0; i < entry.soundParameters; ++i) d.setParameter(i, unit(gen));
    d.openGate();
    const Signal source = noise(4096, 23);
    bool finite = true;
    // Walked together with tempos by one index, so both arrays need the same length. The first
    // pair equals the driver's starting values; the first real jump is 96000 to 22050 Hz with the
    // tempo halved.
    const float rates[] = {96000.0f, 22050.0f, 192000.0f, 11050.0f, 48000.0f, 32000.0f, 44100.0f};
    const double tempos[] = {120.0, 60.0, 240.0, 45.0, 180.0, 90.0, 133.0};
    for (size_t step = 0; step < std::size(rates); ++step) {
        d.setSampleRate(rates[step]);
        d.setTempo(tempos[step]);
        for (unsigned i = 0; i < entry.soundParameters; ++i) d.setParameter(i, unit(gen));
        // process works in place, so each step needs fresh copies. They are made before the guard
        // because copying a signal allocates.
        Signal left = source, right = source;
        {
            // Covers only process: the rate, tempo and parameter calls above may allocate.
            AllocationGuard guard;
            d.process(left.data(), right.data(), static_cast<int>(left.size()));
            EXPECT_EQ(guard.count(), 0u) << rates[step];
        }
        finite = finite && allFinite(left) && allFinite(right);
    }
    EXPECT_TRUE(finite);
}

class EffectRateChange : public ::testing::TestWithParam<size_t> {};

TEST_P(EffectRateChange, RunsThroughRateChangesWhileRunning) {
    runThroughRateChanges(effectCatalog()[GetParam()], 17u + static_cast<unsigned>(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Catalog, EffectRateChange, ::testing::Range<size_t>(0, effectCatalog().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             // GoogleTest accepts only unique names of letters, digits and
                             // underscores here, which binds the catalog's names too.
                             return std::string(effectCatalog()[info.param].name);
                         });

class LibraryEffectRateChange : public ::testing::TestWithParam<size_t> {};

TEST_P(LibraryEffectRateChange, RunsThroughRateChangesWhileRunning) {
    runThroughRateChanges(libraryEffectCatalog()[GetParam()], 17u + static_cast<unsigned>(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Library, LibraryEffectRateChange, ::testing::Range<size_t>(0, libraryEffectCatalog().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             return std::string(libraryEffectCatalog()[info.param].name);
                         });

} // namespace
