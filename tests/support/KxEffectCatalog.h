// Every product effect built as the plug-in object builds it, with the calls the
// engine makes on its lane: one line per effect. A second list holds the library's
// own effects, each with the calls its owner makes. The robustness tests and the
// benchmarks walk both lists, so a new effect is covered by adding its line.
#pragma once

#include "KxAmp.h"
#include "KxBeatStretcher.h"
#include "KxBitCrushQuorm2.h"
#include "KxBtest.h"
#include "KxChorus.h"
#include "KxChorusQuorm2.h"
#include "KxChorusXStereo.h"
#include "KxEffectContainer.h"
#include "KxFlanger.h"
#include "KxEffectDriver.h"
#include "KxLevelDelay.h"
#include "KxLooperX.h"
#include "KxLooperX2.h"
#include "KxOverSamplerRoundTrip.h"
#include "KxPhaser.h"
#include "KxPitchDelay.h"
#include "KxPitcher.h"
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

// The level an amp's gate follows in the library list: an input meter at half scale,
// so random Gate values open the gate (below about 0.81) and close it (above).
inline float libraryAmpLevel = 50.0f;

// The library's effects that the product does not construct. Their owner clocks an
// effect each tick only where it answers needsClock, and sends the wet level through
// setdrywet.
inline const std::vector<KxEffectEntry>& libraryEffectCatalog() {
    using L = KxLaneCalls;
    // The clock follows the effect's own answer.
    static const auto clockWhereNeeded = [](KxEffectDriver& d) { d.lane.clocked = d.effect().needsClock(); };
    static const std::vector<KxEffectEntry> entries = {
        {"Flanger", [](KxEffectDriver& d) { d.emplace<KxFlanger>(L(), 300, d.info); clockWhereNeeded(d); }, 5},
        {"FlangerSynced", [](KxEffectDriver& d) { d.emplace<KxFlanger>(L(), 301, d.info).setAttribute(0, 1); clockWhereNeeded(d); }, 5},
        {"Chorus", [](KxEffectDriver& d) { d.emplace<KxChorus>(L(), 302, d.info); clockWhereNeeded(d); }, 4},
        {"ChorusSynced", [](KxEffectDriver& d) { d.emplace<KxChorus>(L(), 303, d.info).setAttribute(0, 1); clockWhereNeeded(d); }, 4},
        {"ChorusXStereo", [](KxEffectDriver& d) { d.emplace<KxChorusXStereo>(L().onRate(L::kSrate), 304, d.info, nullptr); clockWhereNeeded(d); }, 2},
        // The owner sends Gate every tick: each value runs one gate step.
        {"Amp", [](KxEffectDriver& d) { d.emplace<KxAmp>(L().onRate(L::kReset).wetBy([](KxEffect& fx, float wet) { fx.setdrywet(wet); fx.setParameter(2, fx.values[2]); }), 305, libraryAmpLevel, d.info); clockWhereNeeded(d); }, 3},
        {"Btest", [](KxEffectDriver& d) { d.emplace<KxBtest>(L(), 306, nullptr, d.info); clockWhereNeeded(d); }, 3},
        // A slot holding a flanger (current), a chorus and a stereo chorus; the owner mixes.
        {"EffectContainer", [](KxEffectDriver& d) {
             auto& slot = d.emplace<KxEffectContainer>(L().mixedByOwner().onRate(L::kReset | L::kPrepare), 307, 5, d.info, nullptr);
             slot.addFX(new KxFlanger(308, d.info));
             slot.addFX(new KxChorus(309, d.info));
             slot.addFX(new KxChorusXStereo(310, d.info, nullptr));
             slot.setCurrentFX(0);
             d.prepareForRate();
             clockWhereNeeded(d);
         }, 5},
        {"Pitcher", [](KxEffectDriver& d) { d.emplace<KxPitcher>(L().onRate(L::kReset), 311, d.info); clockWhereNeeded(d); }, 1},
        // Its ring is a thirty-second note and regrows when the tempo drops.
        {"PitchDelay", [](KxEffectDriver& d) { d.emplace<KxPitchDelay>(L().onRate(L::kSrate), 312, d.info, nullptr); clockWhereNeeded(d); }, 3, true},
        {"OverSampler", [](KxEffectDriver& d) { d.emplace<KxOverSamplerRoundTrip>(L().onRate(L::kReset), 313, d.info, KxOverSamplerRoundTrip::kStereoHalfBand); clockWhereNeeded(d); }, 1},
        {"OverSamplerMono", [](KxEffectDriver& d) { d.emplace<KxOverSamplerRoundTrip>(L().onRate(L::kReset), 314, d.info, KxOverSamplerRoundTrip::kMonoSections); clockWhereNeeded(d); }, 1},
    };
    return entries;
}

} // namespace kxtest
