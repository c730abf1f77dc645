// Every product effect built as the plug-in object builds it, with the calls the
// engine makes on its lane: one line per effect. A second list holds the library's
// own effects, each with the calls its owner makes. The robustness tests and the
// benchmarks walk both lists, so a new effect is covered by adding its line.
#pragma once

#include "Kx3StateFilter.h"
#include "KxAmp.h"
#include "KxBeatStretcher.h"
#include "KxBitCrushQuorm.h"
#include "KxBitCrushQuorm2.h"
#include "KxBtest.h"
#include "KxChorus.h"
#include "KxChorusQuorm2.h"
#include "KxChorusXStereo.h"
#include "KxCombFilterVexaEffect.h"
#include "KxDelay.h"
#include "KxDelay16.h"
#include "KxDirectFilterEffect.h"
#include "KxDoubleDelay.h"
#include "KxDryWetMixerEffect.h"
#include "KxEffectContainer.h"
#include "KxFlanger.h"
#include "KxEQ.h"
#include "KxEffectDriver.h"
#include "KxLevelDelay.h"
#include "KxLofi.h"
#include "KxLoop.h"
#include "KxLooperX.h"
#include "KxLooperX2.h"
#include "KxMaxim.h"
#include "KxOverSamplerRoundTrip.h"
#include "KxPhaser.h"
#include "KxPitchDelay.h"
#include "KxPitchDelayGyrelle.h"
#include "KxPitcher.h"
#include "KxRepeater.h"
#include "KxReverb.h"
#include "KxReverb2.h"
#include "KxReverseDelay.h"
#include "KxReverserX.h"
#include "KxReverserX2.h"
#include "KxScratchLooper.h"
#include "KxStereoPanAmp.h"
#include "KxTapeFingerX.h"
#include "KxTonalDelay.h"
#include "KxTone.h"
#include "KxVEXAFilter.h"
#include "KxVinyl.h"

#include <cmath>
#include <cstdlib>
#include <string_view>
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

// The note table a library looper's owner hands it: the frequency of MIDI note n at
// index n (equal temperament, A4 = 440 Hz), 130 entries.
inline float* libraryNoteTable() {
    static float table[130] = {};
    static const bool filled = [] {
        for (int n = 0; n < 130; ++n) table[n] = 440.0f * std::pow(2.0f, static_cast<float>(n - 69) / 12.0f);
        return true;
    }();
    (void)filled;
    return table;
}

// A library looper's owner: the recording pass before every block, and the loop
// switched in (prepare) where the gate opens; a closing gate leaves it playing.
inline KxLaneCalls libraryLoopLane(int sizeMode) {
    return KxLaneCalls()
        .onRate(KxLaneCalls::kReset | KxLaneCalls::kSrate)
        .thenOnRate([sizeMode](KxEffect& fx) { fx.setAttribute(0, sizeMode); })
        .beforeEachBlock([](KxEffect& fx, float* l, float* r, int n) { static_cast<KxLoop&>(fx).blockcontinuescall(l, r, n); })
        .gateBy([last = 0.0f](KxEffect& fx, float gate) mutable {
            if (gate != last && gate != 0.0f) fx.prepare();
            last = gate;
        });
}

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
        {"Tone", [](KxEffectDriver& d) { d.emplace<KxTone>(L(), 311, d.info, nullptr); clockWhereNeeded(d); }, 1},
        // The owner re-derives the release unit after a rate change.
        {"Maxim", [](KxEffectDriver& d) { d.emplace<KxMaxim>(L().thenOnRate([](KxEffect& fx) { static_cast<KxMaxim&>(fx).update(false); }), 312, d.info, nullptr); clockWhereNeeded(d); }, 2},
        {"CrushOld", [](KxEffectDriver& d) { d.emplace<KxBitCrushQuorm>(L(), 313, d.info); clockWhereNeeded(d); }, 2},
        {"SVFFilter", [](KxEffectDriver& d) { d.emplace<Kx3StateFilter>(L(), 314, d.info); clockWhereNeeded(d); }, 3},
        // Its reset leaves note mode: the owner sets the mode again before the parameters.
        {"SVFFilterNote", [](KxEffectDriver& d) { d.emplace<Kx3StateFilter>(L().thenOnRate([](KxEffect& fx) { fx.setAttribute(0, Kx3StateFilter::kNoteMode); }), 315, d.info); clockWhereNeeded(d); }, 3},
        {"EQ", [](KxEffectDriver& d) { d.emplace<KxEQ>(L(), 316, d.info); clockWhereNeeded(d); }, 3},
        {"Lofi", [](KxEffectDriver& d) { d.emplace<KxLofi>(L(), 317, d.info); clockWhereNeeded(d); }, 4},
        // The owner mixes around its wet-only path (noise from rand()).
        {"LofiWet", [](KxEffectDriver& d) { d.emplace<KxLofi>(L().mixedByOwner(), 318, d.info); clockWhereNeeded(d); }, 4},
        {"Reverb", [](KxEffectDriver& d) { d.emplace<KxReverb>(L(), 319, d.info); clockWhereNeeded(d); }, 5},
        // A bar-long line: it regrows (and clears) when the tempo drops below what it holds.
        {"Delay", [](KxEffectDriver& d) { d.emplace<KxDelay>(L(), 320, d.info); clockWhereNeeded(d); }, 4, true},
        {"DelaySynced", [](KxEffectDriver& d) { d.emplace<KxDelay>(L(), 321, d.info).setAttribute(0, 1); clockWhereNeeded(d); }, 4, true},
        {"DelayNotePeriod", [](KxEffectDriver& d) { d.emplace<KxDelay>(L(), 322, d.info).setAttribute(0, 2); clockWhereNeeded(d); }, 4, true},
        {"DoubleDelay", [](KxEffectDriver& d) { d.emplace<KxDoubleDelay>(L(), 323, d.info, nullptr); clockWhereNeeded(d); }, 5},
        // Its rings hold four beats: a tempo drop replaces them on the audio thread.
        {"Delay16", [](KxEffectDriver& d) { d.emplace<KxDelay16>(L(), 324, d.info, nullptr); clockWhereNeeded(d); }, 3, true},
        // A plain class: its adapter sets the rate and tick length and resets it on a rate change.
        {"CombFilterVexa", [](KxEffectDriver& d) { d.emplace<KxCombFilterVexaEffect>(L().onRate(L::kSrate), 325, d.info); clockWhereNeeded(d); }, 2},
        // Its bar-long buffers are sized by the tempo and regrow when it drops.
        {"Looper", [](KxEffectDriver& d) { d.emplace<KxLoop>(libraryLoopLane(KxLoop::kFree), 330, d.info); clockWhereNeeded(d); }, 3, true},
        {"LooperSynced", [](KxEffectDriver& d) { d.emplace<KxLoop>(libraryLoopLane(KxLoop::kSynced), 331, d.info); clockWhereNeeded(d); }, 3, true},
        // With a note table its owner also passes on the tempo news.
        {"LooperNotes", [](KxEffectDriver& d) {
             KxLoop& loop = d.emplace<KxLoop>(libraryLoopLane(KxLoop::kNotePeriod), 332, libraryNoteTable(), d.info);
             d.tempoListeners.addClient(&loop);
             clockWhereNeeded(d);
         }, 3, true},
        {"ReverseDelay", [](KxEffectDriver& d) { d.emplace<KxReverseDelay>(L(), 333, d.info); clockWhereNeeded(d); }, 1},
        // "trig" opened and closed at ticks; its ring is sized by the tempo.
        {"ReverserX2", [](KxEffectDriver& d) { d.emplace<KxReverserX2>(L().withGate(3).onRate(L::kReset | L::kSrate), 334, d.info, nullptr); clockWhereNeeded(d); }, 3, true},
        // "Gate" opened and closed at ticks; its loop buffers are sized by the tempo.
        {"Repeater", [](KxEffectDriver& d) { d.emplace<KxRepeater>(L().withGate(4).onRate(L::kReset | L::kSrate), 335, d.info, nullptr); clockWhereNeeded(d); }, 4, true},
        {"Pitcher", [](KxEffectDriver& d) { d.emplace<KxPitcher>(L().onRate(L::kReset), 340, d.info); clockWhereNeeded(d); }, 1},
        // Its ring is a thirty-second note and regrows when the tempo drops.
        {"PitchDelay", [](KxEffectDriver& d) { d.emplace<KxPitchDelay>(L().onRate(L::kSrate), 341, d.info, nullptr); clockWhereNeeded(d); }, 3, true},
        {"OverSampler", [](KxEffectDriver& d) { d.emplace<KxOverSamplerRoundTrip>(L().onRate(L::kReset), 342, d.info, KxOverSamplerRoundTrip::kStereoHalfBand); clockWhereNeeded(d); }, 1},
        {"OverSamplerMono", [](KxEffectDriver& d) { d.emplace<KxOverSamplerRoundTrip>(L().onRate(L::kReset), 343, d.info, KxOverSamplerRoundTrip::kMonoSections); clockWhereNeeded(d); }, 1},
        // Plain classes: their adapters hand the filter its mode, cutoff and resonance with
        // every block and the mixer its amount and law.
        {"DirectFilterHighPass", [](KxEffectDriver& d) { d.emplace<KxDirectFilterEffect>(L(), 350, d.info, KxDirectFilter::kHighPass); }, 2},
        {"DirectFilterBandPass", [](KxEffectDriver& d) { d.emplace<KxDirectFilterEffect>(L(), 351, d.info, KxDirectFilter::kBandPass); }, 2},
        {"DirectFilterLowPass4", [](KxEffectDriver& d) { d.emplace<KxDirectFilterEffect>(L(), 352, d.info, KxDirectFilter::kLowPass4); }, 2},
        {"DirectFilterComb", [](KxEffectDriver& d) { d.emplace<KxDirectFilterEffect>(L(), 353, d.info, KxDirectFilter::kComb); }, 2},
        {"DirectFilterLadder", [](KxEffectDriver& d) { d.emplace<KxDirectFilterEffect>(L(), 354, d.info, KxDirectFilter::kLadder); }, 2},
        {"DryWetMixer", [](KxEffectDriver& d) { d.emplace<KxDryWetMixerEffect>(L(), 355, d.info); }, 2},
        // Its owner clocks it every tick (it keeps the base's answer to needsClock); its
        // four-beat lines regrow when the tempo drops.
        {"PitchDelayGyrelle", [](KxEffectDriver& d) { d.emplace<KxPitchDelayGyrelle>(L(), 356, d.info, nullptr); }, 4, true},
        // Triplet/dotted left, free right, the resonant comb following the pitch, a gate
        // of four beats; the owner prepares it again once the attributes are set.
        {"PitchDelayGyrelleCombGate", [](KxEffectDriver& d) {
             KxPitchDelayGyrelle& fx = d.emplace<KxPitchDelayGyrelle>(L(), 357, d.info, nullptr);
             fx.setAttribute(KxPitchDelayGyrelle::kLeftSync, KxPitchDelayGyrelle::kSyncTP);
             fx.setAttribute(KxPitchDelayGyrelle::kRightSync, KxPitchDelayGyrelle::kFree);
             fx.setAttribute(KxPitchDelayGyrelle::kGate, 2);
             fx.setAttribute(KxPitchDelayGyrelle::kFilterType, 4);
             d.prepareForRate();
         }, 4, true},
        {"PitchDelayGyrelleHighPass", [](KxEffectDriver& d) {
             d.emplace<KxPitchDelayGyrelle>(L(), 358, d.info, nullptr).setAttribute(KxPitchDelayGyrelle::kFilterType, 12);
             d.prepareForRate();
         }, 4, true},
    };
    return entries;
}

// The library list's entry of that name (the test stops when there is none).
inline const KxEffectEntry& libraryEntry(const char* name) {
    for (const KxEffectEntry& entry : libraryEffectCatalog())
        if (std::string_view(entry.name) == name) return entry;
    std::abort();
}

// Builds the library list's effect of that name on the driver.
template <class Fx>
Fx& buildLibraryEffect(KxEffectDriver& driver, const char* name) {
    libraryEntry(name).build(driver);
    return static_cast<Fx&>(driver.effect());
}

// Builds the entry's effect on the driver with every sound parameter at its default,
// and opens its gate.
inline void buildAtDefaults(KxEffectDriver& driver, const KxEffectEntry& entry) {
    entry.build(driver);
    KxEffect& fx = driver.effect();
    for (unsigned i = 0; i < entry.soundParameters; ++i)
        driver.setParameter(i, fx.getDefaultValue(static_cast<int>(i)));
    driver.openGate();
}

} // namespace kxtest
