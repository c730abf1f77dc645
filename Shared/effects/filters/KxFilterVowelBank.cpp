/*
 * Fans one resonance and two formant frequencies out to the parallel stages, combs and
 * sample-and-hold pairs of the vowel mode. setResonance and setFormants store grid positions in
 * the stages but look up f at once for a few of them only; refreshType then brings f and q up to
 * date for one type. The rate factor has to be set before setFormants, because column positions
 * are computed from it at that moment.
 */
#include "KxFilterVowelBank.h"

#include <algorithm>

namespace {

// Single stages and the second stage of a pair run at resonance 0.98 r, the
// first stage of a pair at 0.48 of that (row values are ten times these).
constexpr float kRow = 9.8f;
constexpr float kRowFirst = 4.704f;

} // namespace

void KxFilterVowelBank::setTwentyOverRate(float v) {
    toneA.setTwentyOverRate(v);
    toneB.setTwentyOverRate(v);
    for (KxFilterStage& s : bandStop) s.setTwentyOverRate(v);
    for (Decimator& d : decimators) {
        d.stageA.setTwentyOverRate(v);
        d.stageB.setTwentyOverRate(v);
    }
}

void KxFilterVowelBank::setResonance(float r) {
    const float y = kRow * r;
    toneA.setRowStates(y, kRowFirst * r);
    toneA.refreshLeadF();
    // Unlike toneA, toneB gets positions only, so its f and q follow at the next refreshType.
    toneB.setRowStates(y, kRowFirst * r);
    bandStop[0].setRowValue(y);
    for (int i = 1; i < 4; ++i) bandStop[i].setRowState(y);
    for (Decimator& d : decimators) {
        d.stageA.setRowState(y);
        d.stageB.setRowValue(y);
    }
    combA.feedback = -r;
    combB.feedback = -r;
}

void KxFilterVowelBank::setFormants(float a, float b, float twoOverRate, float samplesPerMs) {
    toneA.setColumnStates(a);
    toneA.refreshLeadF();
    toneB.setColumnStates(b);
    // With A at 500 Hz the high-pass sits at 600 Hz and the low-pass at 400 Hz, so their sum
    // leaves a gap around A.
    bandStop[0].setFrequency(1.2f * a, false);
    bandStop[1].setColumnState(0.8f * a);
    bandStop[2].setColumnState(2.0f * b);
    bandStop[3].setColumnState(0.5f * b);
    for (Decimator& d : decimators) {
        d.stageA.setColumnState(a);
        d.stageB.setFrequency(b, false);
        d.holdA.increment = a * twoOverRate;
        d.holdB.increment = b * twoOverRate;
    }
    // Half a period in milliseconds, times samples per millisecond: 500 Hz gives 1 ms, and the 45
    // Hz floor limits the delay to about 11.1 ms.
    combA.target = 500.0f / std::max(a, 45.0f) * samplesPerMs;
    combB.target = 500.0f / std::max(b, 45.0f) * samplesPerMs;
}

void KxFilterVowelBank::startFromRest() {
    toneA.clearStates();
    toneB.clearStates();
    combA.startFromRest();
    combB.startFromRest();
    for (KxFilterStage& s : bandStop) s.clearState();
    for (Decimator& d : decimators) {
        d.holdA.restart();
        d.holdB.restart();
        d.u1[0] = d.u1[1] = d.u2[0] = d.u2[1] = 0.0f;
        d.stageA.clearState();
        d.stageB.clearState();
    }
}

void KxFilterVowelBank::refreshType(int t, float ticksPerMs) {
    if (t < KxFilterToneSet::kTypes) {
        toneA.refreshType(t);
        toneB.refreshType(t);
        return;
    }
    switch (t) {
    case 6:
        combA.glideDelay(ticksPerMs);
        combB.glideDelay(ticksPerMs);
        break;
    case 7:
        for (KxFilterStage& s : bandStop) s.refresh();
        break;
    default:
        decimators[t == 8 ? 0 : 1].stageA.refresh();
        decimators[t == 8 ? 0 : 1].stageB.refresh();
        break;
    }
}
