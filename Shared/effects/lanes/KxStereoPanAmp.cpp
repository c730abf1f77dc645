/*
 * Scales the left and right channels by separate gains that glide toward their targets.
 * setParameter stores only the targets, clock turns them into per-sample steps, and blockprocess
 * moves the gains along those steps, so a new value is heard only after the next clock.
 */
#include "KxStereoPanAmp.h"

#include "KxRamp.h"
#include "KxSystemInfo.h"

namespace {

// Unity leaves the channel bit-identical and zero with no movement silences
// it; anything else is a per-sample gain ramp.
void applyGain(float* x, int frames, float& gainValue, float step) {
    if (step == 0.0f) {
        if (gainValue == 1.0f) return;
        if (gainValue == 0.0f) {
            // Stored, not multiplied, since a NaN or infinity times 0 would stay NaN.
            for (int i = 0; i < frames; ++i) x[i] = 0.0f;
            return;
        }
    }
    float g = gainValue;
    for (int i = 0; i < frames; ++i) {
        // Stepping comes first: from 1 with step 0.25, four samples get 1.25, 1.5, 1.75 and 2.
        g += step;
        x[i] *= g;
    }
    gainValue = g;
}

} // namespace

KxStereoPanAmp::KxStereoPanAmp(int id_, KxSystemInfo& info) : KxEffect(id_, 2, info, nullptr) {
    setName("StereoPanAmp");
    describeParameter(0, "L", 0.5f);
    describeParameter(1, "R", 0.5f);
}

KxStereoPanAmp::~KxStereoPanAmp() = default;

void KxStereoPanAmp::setParameter(unsigned index, float value) {
    // The gains stay within 0..4 whatever arrives.
    if (index == 0)
        leftTarget = 4.0f * boundedValue(0, value);
    else
        rightTarget = 4.0f * boundedValue(1, value);
}

void KxStereoPanAmp::clock() {
    const float r = systemInfo->tickRecip;
    kxramp::start(leftGain, leftTarget, leftStep, r, kxramp::kSnapLow, kxramp::kSnapHigh);
    kxramp::start(rightGain, rightTarget, rightStep, r, kxramp::kSnapLow, kxramp::kSnapHighNarrow);
}

void KxStereoPanAmp::blockprocess(float* left, float* right, int frames) {
    if (frames <= 0) return;
    applyGain(left, frames, leftGain, leftStep);
    applyGain(right, frames, rightGain, rightStep);
}

// Without clock a running step would carry its gain past the target.
bool KxStereoPanAmp::needsClock() const { return true; }
