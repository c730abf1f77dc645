// The buffer effects on the effect driver, built through the effect catalog as the
// plug-in object builds them, and small helpers for running them tick by tick.
#pragma once

#include "KxEffectCatalog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace fx3 {

using kxtest::KxEffectDriver;

// Each effect built as the plug-in object builds it, from the effect catalog.
template <class Fx>
Fx& addFromCatalog(KxEffectDriver& d, const char* name) {
    for (const kxtest::KxEffectEntry& entry : kxtest::effectCatalog()) {
        if (std::strcmp(entry.name, name) == 0) {
            entry.build(d);
            return static_cast<Fx&>(d.effect());
        }
    }
    ADD_FAILURE() << name << " is not in the catalog";
    std::abort();
}
inline KxLooperX& addLoop(KxEffectDriver& d) { return addFromCatalog<KxLooperX>(d, "Loop"); }
inline KxLooperX2& addXLoop(KxEffectDriver& d) { return addFromCatalog<KxLooperX2>(d, "XLoop"); }
inline KxScratchLooper& addScratch(KxEffectDriver& d) { return addFromCatalog<KxScratchLooper>(d, "Scratch"); }
inline KxReverserX& addReverse(KxEffectDriver& d) { return addFromCatalog<KxReverserX>(d, "Reverse"); }
inline KxBeatStretcher& addStretch(KxEffectDriver& d) { return addFromCatalog<KxBeatStretcher>(d, "Stretch"); }
inline KxVinyl& addVinyl(KxEffectDriver& d) { return addFromCatalog<KxVinyl>(d, "Vinyl"); }
inline KxTapeFingerX& addTapeStop(KxEffectDriver& d) { return addFromCatalog<KxTapeFingerX>(d, "TapeStop"); }

// The suite of the buffer effect tests (the driver builds the process-wide sync lists).
class BufferEffectTest : public ::testing::Test {};

// Runs the driver over stereo copies of one channel; returns the left output.
inline std::vector<float> render(KxEffectDriver& d, const std::vector<float>& in, std::vector<float>* rightOut = nullptr) {
    std::vector<float> left = in, right = in;
    d.process(left, right);
    if (rightOut) *rightOut = right;
    return left;
}

// Runs whole control ticks of silence (or of a constant) through the driver.
inline void runTicks(KxEffectDriver& d, int ticks, float value = 0.0f) {
    std::vector<float> l(KxEffectDriver::kTick, value), r(KxEffectDriver::kTick, value);
    for (int i = 0; i < ticks; ++i) {
        std::fill(l.begin(), l.end(), value);
        std::fill(r.begin(), r.end(), value);
        d.process(l.data(), r.data(), KxEffectDriver::kTick);
    }
}

} // namespace fx3
