// The resonant filter types 0 to 5 of the filter effect at one frequency:
// two-pole high-pass, band-pass and low-pass (one stage each) and their
// four-pole forms (two stages in series). Each type owns its stages, so a
// type selected again continues from the state it was left in.
#pragma once

#include "KxFilterStage.h"

class KxFilterToneSet {
public:
    static constexpr int kTypes = 6;

    // [main thread]
    void setTwentyOverRate(float v);
    // [any thread] row states of every stage: y for single stages and the
    // second stage of a pair, yFirst for the first stage of a pair
    void setRowStates(float y, float yFirst);
    // [audio thread] column state of every stage
    void setColumnStates(float hz);
    // [any thread] f of each type's first stage (the one that follows cutoff
    // and resonance at once)
    void refreshLeadF();
    // [audio thread] f and q of every stage of type t (0..5)
    void refreshType(int t);
    // [audio thread] every stage's state back to rest
    void clearStates() {
        for (KxFilterStage& s : stages) s.clearState();
    }

    static constexpr int firstStageOf(int t) { return kFirst[t]; }
    static constexpr bool isPaired(int t) { return kPaired[t]; }

    // types 0 and 1 take the high-pass, 2 and 3 the band-pass, 4 and 5 the low-pass
    static void pick(const KxFilterStage& s, int t, float& l, float& r) {
        const float* out = t < 2 ? s.hp : t < 4 ? s.bp : s.lp;
        l = out[0];
        r = out[1];
    }

    // [audio thread] one stereo sample through type t (0..5)
    void process(int t, float xL, float xR, float& outL, float& outR) {
        KxFilterStage& a = stages[kFirst[t]];
        a.process(xL, xR);
        if (!kPaired[t]) {
            pick(a, t, outL, outR);
            return;
        }
        float mL, mR;
        pick(a, t, mL, mR);
        KxFilterStage& b = stages[kFirst[t] + 1];
        b.process(mL, mR);
        pick(b, t, outL, outR);
    }

    // by type: 0 | 1 1 | 2 | 3 3 | 4 | 5 5
    KxFilterStage stages[9];

private:
    static constexpr int kFirst[kTypes] = {0, 1, 3, 4, 6, 7};
    static constexpr bool kPaired[kTypes] = {false, true, false, true, false, true};
};
