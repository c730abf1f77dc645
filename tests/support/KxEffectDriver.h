// Runs one effect the way the sequencer engine does: on its own engine context
// with 64-sample control ticks, a tick (gate, dry level, clock, wet level) at
// every tick boundary and blockprocess on the sub-blocks between them. Shared by
// the effect tests and the benchmarks, so it is header-only and needs no gtest.
#pragma once

#include "DefSyncListCreator.h"
#include "KxBPMChangeManager.h"
#include "KxEffect.h"
#include "KxMemoryManager.h"
#include "KxSystemInfo.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace kxtest {

// What the engine calls on one lane's effect. The defaults are the common lane:
// clock() then setdrywet(level × mix) each tick, and reset, onSRATEChange and
// prepare on a sample-rate change.
struct KxLaneCalls {
    enum RateOp : unsigned { kReset = 1, kSrate = 2, kPrepare = 4 };

    int gateIndex = -1;  // gate parameter of a buffer effect, or -1
    int dryIndex = -1;   // dry-level parameter, or -1
    bool clocked = true; // false for an effect that clocks itself
    // Audio through blockprocessWet, mixed by the owner with the current effect's dry
    // gain (an effect container's slot).
    bool wetOnly = false;
    unsigned rateOps = kReset | kSrate | kPrepare;
    // Called after the rate operations (an effect's own capture, for instance).
    std::function<void(KxEffect&)> afterRateChange;
    // Writes the wet level; null means setdrywet.
    std::function<void(KxEffect&, float)> setWet;
    // Sends the gate value each tick; null means setParameter(gateIndex, gate).
    std::function<void(KxEffect&, float)> sendGate;
    // Called with every sub-block before blockprocess (a looper's recording pass).
    std::function<void(KxEffect&, float*, float*, int)> eachBlock;

    // Chainable settings, so that a lane reads as one line.
    KxLaneCalls& withGate(int index) { gateIndex = index; return *this; }
    KxLaneCalls& withDry(int index) { dryIndex = index; return *this; }
    KxLaneCalls& selfClocked() { clocked = false; return *this; }
    KxLaneCalls& mixedByOwner() { wetOnly = true; return *this; }
    KxLaneCalls& onRate(unsigned ops) { rateOps = ops; return *this; }
    KxLaneCalls& thenOnRate(std::function<void(KxEffect&)> f) { afterRateChange = std::move(f); return *this; }
    KxLaneCalls& wetBy(std::function<void(KxEffect&, float)> f) { setWet = std::move(f); return *this; }
    KxLaneCalls& gateBy(std::function<void(KxEffect&, float)> f) { sendGate = std::move(f); return *this; }
    KxLaneCalls& beforeEachBlock(std::function<void(KxEffect&, float*, float*, int)> f) { eachBlock = std::move(f); return *this; }
};

class KxEffectDriver {
public:
    static constexpr int kTick = 64;
    static constexpr unsigned kMaxParameters = 32;

    // [main thread] A context as the plug-in object sets it up.
    explicit KxEffectDriver(float sampleRate = 44100.0f, double bpm = 120.0)
        : info(1, &memory, &tempoListeners, nullptr) {
        // The library start-up builds the process-wide sync lists before any instance.
        defList.build();
        info.tickLength = static_cast<float>(kTick);
        info.tickLengthInt = kTick;
        info.tickRecip = 1.0f / static_cast<float>(kTick);
        info.tickCounter = kTick;
        info.setSampleRate(sampleRate);
        info.deriveRateConstants();
        info.setTempo(bpm);
    }
    KxEffectDriver(const KxEffectDriver&) = delete;
    KxEffectDriver& operator=(const KxEffectDriver&) = delete;
    // The effect goes before the context and managers it refers to.
    ~KxEffectDriver() { effect_.reset(); }

    // [main thread] Builds the effect on this context and prepares it as the
    // engine's sample-rate preparation does.
    template <class Fx, class... Args>
    Fx& emplace(KxLaneCalls laneCalls, Args&&... args) {
        effect_.reset();
        std::fill(std::begin(hasValue_), std::end(hasValue_), false);
        lane = std::move(laneCalls);
        auto fx = std::make_unique<Fx>(std::forward<Args>(args)...);
        Fx& ref = *fx;
        effect_ = std::move(fx);
        prepareForRate();
        return ref;
    }

    KxEffect& effect() { return *effect_; }

    // [any thread] The parameter intake: the value is kept so that a
    // sample-rate change can apply it again.
    void setParameter(unsigned index, float value) {
        if (index < kMaxParameters) {
            stored_[index] = value;
            hasValue_[index] = true;
        }
        effect_->setParameter(index, value);
    }

    // Lane state the engine derives each tick.
    void setLevel(float value) { level = value; }
    void setMix(float value) { mix = value; }
    void setDryLevel(float value) { dryLevel = value; }
    // The engine alternates 1 and 2 so that every new zone re-triggers.
    void openGate() { gate = gate == 1.0f ? 2.0f : 1.0f; }
    void closeGate() { gate = 0.0f; }

    // [audio thread] A host tempo; listeners hear of it when it is adopted.
    void setTempo(double bpm) {
        if (info.setTempo(bpm)) tempoListeners.informClientsBPM();
    }

    // [main thread] A host sample rate, then the engine's preparation.
    void setSampleRate(float rate) {
        const float before = info.sampleRate;
        info.setSampleRate(rate);
        if (info.sampleRate != before) tempoListeners.informClientsSRate();
        prepareForRate();
    }

    // [audio thread] The engine's per-sample tick counting over one host block.
    void process(float* left, float* right, int frames) {
        int i = 0;
        while (i < frames) {
            if (info.tickCounter >= info.tickLengthInt) {
                info.tickCounter = 0;
                tick();
            }
            const int n = std::min(frames - i, info.tickLengthInt - info.tickCounter);
            if (lane.eachBlock) lane.eachBlock(*effect_, left + i, right + i, n);
            if (lane.wetOnly)
                processWetOnly(left + i, right + i, n);
            else
                effect_->blockprocess(left + i, right + i, n);
            info.tickCounter += n;
            i += n;
        }
    }

    // Processes two equally long channels in host blocks.
    void process(std::vector<float>& left, std::vector<float>& right, int hostBlock = 512) {
        const int frames = static_cast<int>(std::min(left.size(), right.size()));
        for (int i = 0; i < frames; i += hostBlock)
            process(left.data() + i, right.data() + i, std::min(hostBlock, frames - i));
    }

    // One control tick of this lane.
    void tick() {
        KxEffect& fx = *effect_;
        if (lane.sendGate)
            lane.sendGate(fx, gate);
        else if (lane.gateIndex >= 0)
            fx.setParameter(static_cast<unsigned>(lane.gateIndex), gate);
        if (lane.dryIndex >= 0)
            fx.setParameter(static_cast<unsigned>(lane.dryIndex), 1.0f + (dryLevel - 1.0f) * level);
        if (lane.clocked) fx.clock();
        const float wet = level * mix;
        if (lane.setWet)
            lane.setWet(fx, wet);
        else
            fx.setdrywet(wet);
    }

    // The engine's sample-rate preparation for this effect, then every kept
    // parameter applied again.
    void prepareForRate() {
        KxEffect& fx = *effect_;
        if (lane.rateOps & KxLaneCalls::kReset) fx.reset();
        if (lane.rateOps & KxLaneCalls::kSrate) fx.onSRATEChange();
        if (lane.rateOps & KxLaneCalls::kPrepare) fx.prepare();
        if (lane.afterRateChange) lane.afterRateChange(fx);
        for (unsigned i = 0; i < kMaxParameters; ++i)
            if (hasValue_[i]) fx.setParameter(i, stored_[i]);
    }

    // Members in construction order: the context refers to both managers.
    KxMemoryManager memory;
    KxBPMChangeManager tempoListeners;
    KxSystemInfo info;
    KxLaneCalls lane;
    float level = 1.0f;
    float mix = 1.0f;
    float dryLevel = 1.0f;
    float gate = 0.0f;

private:
    // The owner's own mix around wet-only processing: dry share by the current
    // effect's dry gain, in chunks of a fixed scratch buffer (nothing allocates).
    void processWetOnly(float* left, float* right, int frames) {
        for (int done = 0; done < frames;) {
            const int n = std::min(frames - done, kScratch);
            float* l = left + done;
            float* r = right + done;
            std::copy_n(l, n, dryLeft_);
            std::copy_n(r, n, dryRight_);
            effect_->blockprocessWet(l, r, n);
            KxEffect* current = effect_->getFX(-1);
            const float dry = current ? static_cast<float>(current->dryGain) : 1.0f;
            for (int k = 0; k < n; ++k) {
                l[k] = current ? l[k] + dryLeft_[k] * dry : dryLeft_[k];
                r[k] = current ? r[k] + dryRight_[k] * dry : dryRight_[k];
            }
            done += n;
        }
    }

    static constexpr int kScratch = 256;
    float dryLeft_[kScratch] = {};
    float dryRight_[kScratch] = {};
    std::unique_ptr<KxEffect> effect_;
    float stored_[kMaxParameters] = {};
    bool hasValue_[kMaxParameters] = {};
};

} // namespace kxtest
