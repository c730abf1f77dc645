// filters/: the filter lane's banks and stages, filter tables, small filters.
//
// One resonant two-pole state-variable stage (Chamberlin form) whose
// coefficients f and q come from the tuning grids, looked up by stage
// frequency (column) and resonance row value (row). Holds a stereo state.
#pragma once

#include "KxFilterTables.h"

class KxFilterStage {
public:
    KxFilterStage() = default;
    KxFilterStage(const KxFilterCell* frequencyGrid, const KxFilterCell* dampingGrid)
        : t1(frequencyGrid), t2(dampingGrid) {}

    // [main thread] 20 / sample rate, from the owner's rate handler
    void setTwentyOverRate(float v) { twentyOverRate = v; }

    // [audio thread] new frequency in Hz: column state, then f (and q when asked)
    void setFrequency(float hz, bool withQ);
    // [any thread] new resonance row value y (0..9.8): row state, then f
    void setRowValue(float y);
    // [audio thread] q from the current column and row states
    void refreshQ();

    // The parts of the operations above, for owners that bring a stage's
    // coefficients up to date later than its states.
    void setColumnState(float hz);   // [audio thread]
    void setRowState(float y);       // [any thread]
    void refreshF();                 // [audio thread]
    // [audio thread] f and q from the current column and row states
    void refresh() {
        refreshF();
        refreshQ();
    }

    // [audio thread] both channels' states back to rest, the coefficients kept
    void clearState() {
        for (int ch = 0; ch < 2; ++ch) hp[ch] = bp[ch] = lp[ch] = 0.0f;
    }

    // [audio thread] one stereo sample through the recursion; read the outputs
    // from hp/bp/lp afterwards. No allocation, no branch.
    void process(float xL, float xR) {
        step(0, xL);
        step(1, xR);
    }
    // [audio thread] one channel only
    void step(int ch, float x) {
        bp[ch] = bp[ch] + f * hp[ch];
        lp[ch] = lp[ch] + f * bp[ch];
        hp[ch] = x - q * bp[ch] - lp[ch];
    }

    const KxFilterCell* t1 = get121Filter1();
    const KxFilterCell* t2 = get121Filter2();
    float twentyOverRate = 0.0f;
    int column = 0;
    float columnFraction = 0.0f;
    int row = 0;
    float rowFraction = 0.0f;
    float f = 0.0f;
    float q = 0.0f;
    // per channel (0 left, 1 right): high-pass value of the last sample, and
    // the band-pass and low-pass integrator states
    float hp[2] = {0.0f, 0.0f};
    float bp[2] = {0.0f, 0.0f};
    float lp[2] = {0.0f, 0.0f};

private:
    float lookup(const KxFilterCell* grid) const;
};
