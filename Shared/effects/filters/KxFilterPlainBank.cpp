#include "KxFilterPlainBank.h"

#include <algorithm>

namespace {

// Single stages and the second stage of a pair run at resonance 0.94 r, the
// first stage of a pair at 0.48 of that (row values are ten times these).
constexpr float kRow = 9.4f;
constexpr float kRowFirst = 4.512f;

} // namespace

void KxFilterPlainBank::setTwentyOverRate(float v) {
    tone.setTwentyOverRate(v);
    for (KxFilterStage& s : bandStop) s.setTwentyOverRate(v);
    for (Decimator& d : decimators) d.stage.setTwentyOverRate(v);
}

void KxFilterPlainBank::setResonance(float r) {
    const float y = kRow * r;
    tone.setRowStates(y, kRowFirst * r);
    tone.refreshLeadF();
    bandStop[0].setRowValue(y);
    bandStop[1].setRowState(y);
    for (Decimator& d : decimators) d.stage.setRowValue(y);
    comb.feedback = -r;
}

void KxFilterPlainBank::setCutoff(float fc, float cube, float twoOverRate, float samplesPerMs) {
    tone.setColumnStates(fc);
    tone.refreshLeadF();
    bandStop[0].setFrequency(std::clamp(32022.0f * cube, 0.0f, 16000.0f), false);
    bandStop[1].setColumnState(8005.5f * cube);
    for (Decimator& d : decimators) {
        d.stage.setFrequency(fc, false);
        d.hold.increment = fc * twoOverRate;
    }
    // half a period of fc, with fc held at 45 Hz or above so the delay fits the line
    comb.target = 500.0f / std::max(fc, 45.0f) * samplesPerMs;
}

void KxFilterPlainBank::startFromRest() {
    tone.clearStates();
    comb.startFromRest();
    for (KxFilterStage& s : bandStop) s.clearState();
    for (Decimator& d : decimators) {
        d.hold.restart();
        d.held[0] = d.held[1] = 0.0f;
        d.stage.clearState();
    }
}

void KxFilterPlainBank::refreshType(int t, float ticksPerMs) {
    if (t < KxFilterToneSet::kTypes) {
        tone.refreshType(t);
        return;
    }
    switch (t) {
    case 6:
        comb.glideDelay(ticksPerMs);
        break;
    case 7:
        for (KxFilterStage& s : bandStop) s.refresh();
        break;
    default:
        decimators[t == 8 ? 0 : 1].stage.refresh();
        break;
    }
}
