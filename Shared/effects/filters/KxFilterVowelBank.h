// The filter effect's vowel mode: each of the ten filter types runs twice in
// parallel, at the two formant frequencies A and B of the current vowel
// position, and the two results are summed.
#pragma once

#include "KxFilterComb.h"
#include "KxFilterStage.h"
#include "KxFilterToneSet.h"
#include "KxSampleHold.h"

class KxFilterVowelBank {
public:
    // u1 = the input held at 2 A, u2 = u1 held at 2 B (both channels take
    // their values at the same instants); a stage at A on u1, one at B on u2.
    struct Decimator {
        KxSampleHold holdA;
        KxSampleHold holdB;
        float u1[2] = {0.0f, 0.0f};
        float u2[2] = {0.0f, 0.0f};
        KxFilterStage stageA;
        KxFilterStage stageB;
    };

    // [main thread]
    void setTwentyOverRate(float v);
    // [any thread] r = resonance^0.84: every row state, f of the lead stages,
    // the comb feedback
    void setResonance(float r);
    // [audio thread] everything that follows the formant frequencies
    void setFormants(float a, float b, float twoOverRate, float samplesPerMs);
    // [audio thread] f and q of every stage of type t; the combs' delay glides for type 6
    void refreshType(int t, float ticksPerMs);
    // [audio thread] every type from rest: stages, lines and holds silent, the combs'
    // delays at their targets; the coefficients kept
    void startFromRest();

    // [audio thread] one stereo sample through type t (before the × 0.7)
    void process(int t, float xL, float xR, float& outL, float& outR) {
        float aL, aR, bL, bR;
        switch (t) {
        case 0: case 1: case 2: case 3: case 4: case 5:
            toneA.process(t, xL, xR, aL, aR);
            toneB.process(t, xL, xR, bL, bR);
            break;
        case 6:
            combA.process(xL, xR, aL, aR);
            combB.process(xL, xR, bL, bR);
            break;
        case 7:
            for (KxFilterStage& s : bandStop) s.process(xL, xR);
            aL = bandStop[0].hp[0] + bandStop[1].lp[0];
            aR = bandStop[0].hp[1] + bandStop[1].lp[1];
            bL = bandStop[2].hp[0] + bandStop[3].lp[0];
            bR = bandStop[2].hp[1] + bandStop[3].lp[1];
            break;
        default: {
            Decimator& d = decimators[t == 8 ? 0 : 1];
            if (d.holdA.advance()) {
                d.u1[0] = xL;
                d.u1[1] = xR;
            }
            if (d.holdB.advance()) {
                d.u2[0] = d.u1[0];
                d.u2[1] = d.u1[1];
            }
            d.stageA.process(d.u1[0], d.u1[1]);
            d.stageB.process(d.u2[0], d.u2[1]);
            const float* a = t == 8 ? d.stageA.bp : d.stageA.lp;
            const float* b = t == 8 ? d.stageB.bp : d.stageB.lp;
            aL = a[0];
            aR = a[1];
            bL = b[0];
            bR = b[1];
            break;
        }
        }
        outL = aL + bL;
        outR = aR + bR;
    }

    KxFilterToneSet toneA;       // types 0-5 at A
    KxFilterToneSet toneB;       // types 0-5 at B
    KxFilterComb combA;          // type 6, tuned to A
    KxFilterComb combB;          // type 6, tuned to B
    KxFilterStage bandStop[4];   // type 7: high-pass 1.2 A, low-pass 0.8 A, high-pass 2 B, low-pass 0.5 B
    Decimator decimators[2];     // types 8 and 9
};
