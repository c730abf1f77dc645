// A stereo pitch shifter built as a short feedback delay with two moving read
// heads: each head slides through a ring one thirty-second note long at a rate that
// sets the pitch ratio, a window over the head's position fades it in and out, and
// the two heads run half a ring apart so that their windows overlap. The shifted
// signal returns through a band-pass and a soft saturation, so repeated echoes climb
// or fall in pitch. It names itself "Delay16" and shares the sixteenth-note delay's
// parameter names, each with a meaning of its own.
#pragma once

#include "KxArray.h"
#include "KxDSPWindow.h"
#include "KxEffect.h"

#include <cstdint>

// One-pole low-pass of the feedback path.
struct KxPitchDelayLowpass {
    float coefficient = 0.0f;
    float previous = 0.0f;
    float output = 0.0f;
    KxSystemInfo* context = nullptr;

    // [any thread] The coefficient for a cutoff given as 2 pi f (rad/s).
    void tune(float omegaHz);
    // [audio thread]
    float step(float input) {
        previous = output;
        output = output + (input - output) * coefficient;
        return output;
    }
};

class KxPitchDelay : public KxEffect {
public:
    // [main thread] Allocates the four rings for a sixteenth note and registers them;
    // joins the tempo listeners when the context has them.
    KxPitchDelay(int id, KxSystemInfo& info, KxPowerSyncList* syncLists);
    ~KxPitchDelay() override;

    void onBPMChange() override;                                       // [audio thread] may grow the rings
    void onSRATEChange() override;                                     // [main thread] may allocate
    void blockprocess(float* left, float* right, int frames) override;  // [audio thread] no allocation
    void setParameter(unsigned index, float value) override;           // [any thread]
    void clock() override;                                             // [audio thread] once per tick
    bool needsClock() const override;
    void setdrywet(float amount) override;                             // [audio thread]
    using KxEffect::getParameterValueString;
    void getParameterValueString(unsigned index, float value, char* out) override;  // [main thread]

    // The window table that a "Delay_Right" choice of 0..3 selects.
    static KxDSPWindowTypes windowForChoice(int choice);

    // Head rate 0.9 - 1.9 v: the heads read at 1 - rate times the write speed.
    KxShared<double> headRate = 0.0;
    // 4 v of "Delay_Right"; its whole part picks the window, 4 keeps the one before.
    KxShared<double> windowChoice = 0.0;
    KxShared<int> windowType = kKxWindowTukey;
    KxShared<float> feedback = 0.0f;
    KxShared<float> mixTarget = 0.0f;
    double mixCurrent = 0.0;
    double mixStep = 0.0;
    float lastLeft = 0.0f;
    float lastRight = 0.0f;
    uint32_t writeIndex = 0;
    uint32_t ringLength = 0;
    float h1 = 0.0f;
    float h2 = 0.0f;
    // Left and right are played; the other two are kept for their owner.
    KxArray<float> rings[4];
    KxDSPWindow window{32};
    // A and B shape the left feedback (5000 Hz and 70 Hz), C and D the right.
    KxPitchDelayLowpass filterA, filterB, filterC, filterD;
};
