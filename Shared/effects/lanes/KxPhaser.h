// The Phaser lane's engine: a stereo cascade of first-order all-pass stages
// swept by a tempo-synchronised LFO, with feedback, depth and a phase offset
// between the channels. The engine writes its wet level into wetGain.
#pragma once

#include "KxEffect.h"
#include "KxRest.h"

#include <atomic>

class KxPhaser : public KxEffect {
public:
    static constexpr int kMaxStages = 8;

    // [main thread] Without lists it takes the default power sync list.
    KxPhaser(int id, KxSystemInfo& info, KxPowerSyncList* syncLists);
    ~KxPhaser() override;

    void onBPMChange() override;                                         // [audio thread]
    void onSRATEChange() override;                                       // [main thread]
    void blockprocess(float* left, float* right, int frames) override;     // [audio thread] no allocation
    void blockprocessWet(float* left, float* right, int frames) override;  // [audio thread] no allocation
    void setParameter(unsigned index, float value) override;            // [any thread]
    void setAttribute(int attribute, int value) override;
    void reset() override;
    void clock() override;                                               // [audio thread]
    bool prepare() override;
    bool needsClock() const override;
    void setdrywet(float amount) override;
    // [audio thread] True when the engine's tick with no wet level (clock(), wetGain 0)
    // would change nothing: silent, and no chain reset waiting.
    bool atRest() const {
        return !chainResetPending.load(std::memory_order_relaxed) && wetLevel == 0.0f && wetStep == 0.0f &&
               kxIsPositiveZero(wetGain.load());
    }
    // [audio thread] Given atRest(): true when processing audio keeps it so, as it
    // always does: a silent block returns at once.
    bool staysAtRest() const { return true; }
    using KxEffect::getParameterValueString;
    void getParameterValueString(unsigned index, float value, char* out) override;  // [main thread]
    void fillParamMenu(unsigned index, std::vector<std::string>& entries) const override;
    float getNumSteps(unsigned index, int) const override;

    float leftCoefficients[kMaxStages] = {};
    float leftStates[kMaxStages] = {};
    float rightCoefficients[kMaxStages] = {};
    float rightStates[kMaxStages] = {};
    float sweepMinimum = 0.0f;
    float sweepMaximum = 0.0f;
    // Derived where a value arrives, on whichever thread sets it.
    KxShared<float> feedback = 0.0f;
    float phase = 0.0f;
    KxShared<float> phaseStep = 0.0f;
    KxShared<float> depth = 0.0f;
    KxShared<float> width = 0.0f;
    float lastLeft = 0.0f;
    float lastRight = 0.0f;
    KxShared<int> synced = 0;
    KxShared<int> stages = 0;
    // A new stage count clears the chain; the audio thread does it before it next
    // touches the chain, so that its state is only ever written there.
    std::atomic<bool> chainResetPending{false};
    float wetLevel = 0.0f;
    float wetStep = 0.0f;

private:
    int syncIndex(float value) const;
    void takePendingReset();
};
