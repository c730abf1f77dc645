// The Filter lane's effect: a stereo multi-mode filter with ten types (resonant
// two- and four-pole high-, band- and low-pass, comb, band-stop, two decimators)
// run either at one cutoff frequency (plain mode) or at the two formants of a
// vowel that the cutoff walks through (vowel mode), then a dry/wet soft clipper.
#pragma once

#include "KxEffect.h"
#include "KxFilterPlainBank.h"
#include "KxFilterVowelBank.h"

#include <atomic>

class KxVEXAFilter : public KxEffect {
public:
    // [main thread] Allocates the six comb lines.
    KxVEXAFilter(int id, KxSystemInfo& info, KxPowerSyncList* syncLists);
    ~KxVEXAFilter() override;

    // [main thread] stage tuning, comb coefficients, lines resized and cleared
    void onSRATEChange() override;
    // [audio thread] no allocation; only the selected type of the selected mode runs
    void blockprocess(float* left, float* right, int frames) override;
    // [any thread] 0 cutoff, 1 resonance, 2 type (0.1 × t), 3 vowel mode
    void setParameter(unsigned index, float value) override;
    // [audio thread] wet ramp, 24 ms cutoff glide, the selected type's coefficients
    void clock() override;
    // [audio thread] linear wet target
    void setdrywet(float amount) override;
    // [main thread] leaves the text untouched
    void getParameterValueString(unsigned index, float value, char* out) override;
    bool needsClock() const override;

    static constexpr int kTypes = 10;

    std::atomic<int> filterType{1};
    std::atomic<int> vowelMode{0};
    // The values within 0..1 as they arrive, on whichever thread sets them.
    KxShared<float> cutoffValue = 0.0f;
    KxShared<float> resonanceValue = 0.0f;
    std::atomic<bool> resonancePending{false};
    float wetTarget = 0.0f;
    float wetCurrent = 0.0f;
    float wetStep = 0.0f;
    // cutoff glide
    float cutoffCurrent = 0.0f;
    float cutoffStep = 0.0f;
    float cutoffLastTarget = 0.0f;
    float cutoffTicksLeft = 0.0f;
    KxShared<float> r = 0.0f;
    float fc = 0.0f;
    // plain-mode input gain, falling from 1 above a third of the cutoff range
    float gainTarget = 0.0f;
    float gainCurrent = 0.0f;
    float gainStep = 0.0f;
    float twoOverRate = 0.0f;
    float samplesPerMs = 0.0f;
    KxFilterPlainBank plain;
    float formantA = 0.0f;
    float formantB = 0.0f;
    KxFilterVowelBank vowel;
    // output stage: clamp, then the parabola m (1 − curve |m|)
    float upperLimit = 2.0f;
    float lowerLimit = -2.0f;
    float curve = 0.25f;

private:
    void followCutoff();
    // [audio thread] The first tick after a silence: the filter starts at its settings,
    // from rest.
    void wake();
    // [audio thread, or any thread while the audio thread is held off] The stages take a
    // resonance that arrived since they last ran.
    void takeResonance();
};
