/*
 * Spreads frequency and resonance over the nine stages as grid positions, which reach the sound
 * only when refreshLeadF or refreshType looks up coefficients from them.
 */
#include "KxFilterToneSet.h"

void KxFilterToneSet::setTwentyOverRate(float v) {
    for (KxFilterStage& s : stages) s.setTwentyOverRate(v);
}

void KxFilterToneSet::setRowStates(float y, float yFirst) {
    for (int t = 0; t < kTypes; ++t) {
        if (kPaired[t]) {
            stages[kFirst[t]].setRowState(yFirst);
            stages[kFirst[t] + 1].setRowState(y);
        } else {
            stages[kFirst[t]].setRowState(y);
        }
    }
}

void KxFilterToneSet::setColumnStates(float hz) {
    for (KxFilterStage& s : stages) s.setColumnState(hz);
}

void KxFilterToneSet::refreshLeadF() {
    for (int t = 0; t < kTypes; ++t) stages[kFirst[t]].refreshF();
}

void KxFilterToneSet::refreshType(int t) {
    // Type 5 starts at stage 7 and is paired, so stages 7 and 8 are refreshed.
    const int n = kPaired[t] ? 2 : 1;
    for (int i = 0; i < n; ++i) stages[kFirst[t] + i].refresh();
}
