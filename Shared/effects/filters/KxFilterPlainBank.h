// The filter effect's plain mode: its ten filter types at one cutoff frequency
// fc, each with its own stages, line and holds (types 0-5 resonant two- and
// four-pole, 6 comb, 7 band-stop, 8 and 9 sample-and-hold into a stage).
#pragma once

#include "KxFilterComb.h"
#include "KxFilterStage.h"
#include "KxFilterToneSet.h"
#include "KxSampleHold.h"

class KxFilterPlainBank {
public:
    // Sample-and-hold at 2 fc (one phase for both channels) into a stage at fc.
    struct Decimator {
        KxSampleHold hold;
        float held[2] = {0.0f, 0.0f};
        KxFilterStage stage;
    };

    // [main thread]
    void setTwentyOverRate(float v);
    // [any thread] r = resonance^0.84: every row state, f of the lead stages,
    // the comb feedback
    void setResonance(float r);
    // [audio thread] everything that follows the cutoff; cube = ((c + 0.13) × 0.87)³
    void setCutoff(float fc, float cube, float twoOverRate, float samplesPerMs);
    // [audio thread] f and q of every stage of type t; the comb's delay glide for type 6
    void refreshType(int t, float ticksPerMs);
    // [audio thread] every type from rest: stages, line and holds silent, the comb's
    // delay at its target; the coefficients kept
    void startFromRest();

    // [audio thread] one stereo sample through type t; g is the gain-scaled
    // input (types 0-3), x the raw input (the others)
    void process(int t, float gL, float gR, float xL, float xR, float& outL, float& outR) {
        switch (t) {
        case 0: case 1: case 2: case 3:
            tone.process(t, gL, gR, outL, outR);
            break;
        case 4: case 5:
            tone.process(t, xL, xR, outL, outR);
            break;
        case 6:
            comb.process(xL, xR, outL, outR);
            break;
        case 7:
            bandStop[0].process(xL, xR);
            bandStop[1].process(xL, xR);
            outL = bandStop[0].hp[0] + bandStop[1].lp[0];
            outR = bandStop[0].hp[1] + bandStop[1].lp[1];
            break;
        default: {
            Decimator& d = decimators[t == 8 ? 0 : 1];
            if (d.hold.advance()) {
                d.held[0] = xL;
                d.held[1] = xR;
            }
            d.stage.process(d.held[0], d.held[1]);
            const float* out = t == 8 ? d.stage.bp : d.stage.lp;
            outL = out[0];
            outR = out[1];
            break;
        }
        }
    }

    KxFilterToneSet tone;          // types 0-5 at fc
    KxFilterComb comb;             // type 6, tuned to fc
    KxFilterStage bandStop[2];     // type 7: high-pass at min(2 fc, 16 kHz), low-pass at fc / 2
    Decimator decimators[2];       // types 8 and 9
};
