// Every product effect built as the plug-in object builds it, with the calls the
// engine makes on its lane: one line per effect. The robustness tests and the
// benchmarks walk this list, so a new effect is covered by adding its line.
#pragma once

#include "KxBeatStretcher.h"
#include "KxBitCrushQuorm2.h"
#include "KxChorusQuorm2.h"
#include "KxEffectDriver.h"
#include "KxLevelDelay.h"
#include "KxLooperX.h"
#include "KxLooperX2.h"
#include "KxPhaser.h"
#include "KxReverb2.h"
#include "KxReverserX.h"
#include "KxScratchLooper.h"
#include "KxStereoPanAmp.h"
#include "KxTapeFingerX.h"
#include "KxTonalDelay.h"
#include "KxVEXAFilter.h"
#include "KxVinyl.h"

#include <vector>

namespace kxtest {

struct KxEffectEntry {
    const char* name;
    // Builds the effect on the driver's context, prepared for its rate.
    void (*build)(KxEffectDriver& driver);
    // The sound parameters the engine's parameter entry drives: 0 .. count - 1.
    unsigned soundParameters;
    // A tempo drop may grow its buffers on the audio thread.
    bool growsOnTempoDrop = false;
};

inline const std::vector<KxEffectEntry>& effectCatalog() {
    using L = KxLaneCalls;
    static const std::vector<KxEffectEntry> entries = {
        {"StereoPanAmp", [](KxEffectDriver& d) { d.emplace<KxStereoPanAmp>(L().onRate(0).wetBy([](KxEffect&, float) {}), 183, d.info); }, 2},
        {"Phaser", [](KxEffectDriver& d) { d.emplace<KxPhaser>(L(), 160, d.info, nullptr).setAttribute(0, 1); }, 5},
        {"Chorus", [](KxEffectDriver& d) { d.emplace<KxChorusQuorm2>(L().selfClocked().onRate(L::kSrate), 185, d.info, nullptr); }, 4},
        {"Reverb", [](KxEffectDriver& d) { d.emplace<KxReverb2>(L().withDry(5).onRate(L::kReset | L::kPrepare), 191, d.info); d.setParameter(1, 1.0f); }, 5},
        // Its line is sized by the tempo and regrows (on the C heap) when the tempo drops.
        {"Delay", [](KxEffectDriver& d) { d.emplace<KxLevelDelay>(L().withDry(4), 189, d.info, nullptr); }, 4, true},
        {"TonalDelay", [](KxEffectDriver& d) { d.emplace<KxTonalDelay>(L().withDry(4), 188, d.info).setAttribute(-1, 1); }, 4},
        {"Crush", [](KxEffectDriver& d) { d.emplace<KxBitCrushQuorm2>(L().onRate(L::kReset | L::kSrate), 187, d.info); }, 3},
        {"Filter", [](KxEffectDriver& d) { d.emplace<KxVEXAFilter>(L().onRate(L::kSrate), 179, d.info, nullptr); }, 4},
        {"XLoop", [](KxEffectDriver& d) { d.emplace<KxLooperX2>(L().withGate(4).onRate(L::kReset | L::kSrate), 182, d.info, nullptr); }, 4, true},
        {"Loop", [](KxEffectDriver& d) { d.emplace<KxLooperX>(L().withGate(4).onRate(L::kReset | L::kSrate), 176, d.info, nullptr); }, 4, true},
        {"Scratch", [](KxEffectDriver& d) { d.emplace<KxScratchLooper>(L().withGate(5).onRate(L::kReset | L::kSrate).thenOnRate([](KxEffect& fx) { static_cast<KxScratchLooper&>(fx).internalprepare(); }), 184, d.info, nullptr); }, 5, true},
        {"Reverse", [](KxEffectDriver& d) { d.emplace<KxReverserX>(L().withGate(3).onRate(L::kReset | L::kSrate), 181, d.info, nullptr); }, 3, true},
        {"Stretch", [](KxEffectDriver& d) { d.emplace<KxBeatStretcher>(L().withGate(3).onRate(L::kReset | L::kSrate).thenOnRate([](KxEffect& fx) { static_cast<KxBeatStretcher&>(fx).internalprepare(); }), 177, d.info, nullptr); }, 3, true},
        {"Vinyl", [](KxEffectDriver& d) { d.emplace<KxVinyl>(L().withGate(3).onRate(L::kSrate), 190, d.info, nullptr); }, 3},
        {"TapeStop", [](KxEffectDriver& d) { d.emplace<KxTapeFingerX>(L().withGate(2).onRate(L::kSrate), 180, d.info, nullptr).setAttribute(0, 0); }, 2},
    };
    return entries;
}

} // namespace kxtest
