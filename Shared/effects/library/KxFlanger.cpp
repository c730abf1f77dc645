/*
 * Delays each channel in a ring of 256 samples with feedback from a moving tap, and takes the
 * output from the ring's oldest end. run handles the samples and calls internalUpdate every 16th
 * one, which turns the LFO phases into new tap offsets. setParameter and setrate only store
 * derived values, which run and internalUpdate pick up later. The tap moves the feedback path
 * alone; the delay of the output stays fixed.
 */
#include "KxFlanger.h"

#include "KxEffectRegistration.h"
#include "KxLfoSyncRows.h"
#include "KxSystemInfo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;
// Wraps an index without a branch, which works because the ring size is a power of two: (3 - 10) &
// 255 is 249.
constexpr int kRingMask = KxFlanger::kRingSize - 1;

// Parabolic sine of a phase in -pi..pi.
inline float parabolicSine(float s) {
    const float y = 1.2732395f * s - 0.4052847f * std::fabs(s) * s;
    return y + 0.225f * (std::fabs(y) * y - y);
}

} // namespace

KxFlanger::KxFlanger(int id_, KxSystemInfo& info) : KxEffect(id_, 5, info, nullptr) {
    setName("Flanger");
    describeParameter(0, "Rate", 0.5f);
    describeParameter(1, "Feedback", 0.5f);
    describeParameter(2, "Depth", 0.5f);
    describeParameter(3, "Offset", 0.5f);
    describeParameter(4, "Width", 0.5f);
    values[0] = 0.2f;
    values[1] = 0.7f;
    values[2] = 0.7f;
    values[3] = 0.7f;
    values[4] = 0.5f;
    // The LFO stands still until a Rate value arrives.
    feedback = 0.99f * 0.7f;
    depth = 0.7f;
    offset = static_cast<int>(247.0f * 0.7f + 8.0f);
    setParameter(4, 0.5f);
    reset();
    onSRATEChange();
    kxRegisterEffect(*this, {{ringL, sizeof ringL}, {ringR, sizeof ringR}});
}

KxFlanger::~KxFlanger() {
    // The rings are members, so their addresses must leave the registry before the object goes.
    kxUnregisterEffect(*this, {ringL, ringR});
}

// 100.53097 is 2 pi x 16: the phase moves once per 16 samples, so each step covers 16 samples'
// worth.
void KxFlanger::onSRATEChange() { rateFactor = 100.53097f / systemInfo->sampleRate; }

void KxFlanger::setrate(float value) {
    float increment = 0.0f;
    if (syncFlag) {
        increment = kxLfoSyncStep(value, systemInfo->samplesPerBeatD, 100.53097f);
    } else {
        // Rate spans 0 to 16 Hz: at 48000 Hz a value of 0.5 steps about 0.01676 radians, so a
        // cycle takes 375 updates, or 6000 samples, which is 8 Hz.
        increment = value * 16.0f * rateFactor;
    }
    incrementL = increment;
    incrementR = increment;
}

void KxFlanger::setParameter(unsigned index, float raw) {
    if (index > 4) return;
    values[index] = raw;
    const float v = boundedValue(index, raw);
    switch (index) {
    case 0:
        setrate(v);
        break;
    case 1:
        // The factor 0.99 keeps the loop gain below 1 at full feedback, so the ring content dies
        // away.
        feedback = 0.99f * v;
        break;
    case 2:
        depth = v;
        break;
    case 3:
        // Gives 8 to 255 samples for v from 0 to 1; 0.7 gives 180.
        offset = static_cast<int>(247.0f * v + 8.0f);
        break;
    default:
        // Not wrapped here: the next control update brings it back into range.
        phaseR = phaseL + kPi * v;
        break;
    }
}

void KxFlanger::setAttribute(int attribute, int value) {
    // The increments follow only when setrate runs again; the value text follows at once.
    if (attribute == 0) syncFlag = value;
}

void KxFlanger::reset() {
    phaseL = 0.0f;
    phaseR = 0.0f;
    previousL = 0.0f;
    previousR = 0.0f;
    std::fill(std::begin(ringL), std::end(ringL), 0.0f);
    std::fill(std::begin(ringR), std::end(ringR), 0.0f);
    tapOffsetL = 0;
    tapOffsetR = 0;
    countdown = kUpdateInterval;
}

bool KxFlanger::prepare() {
    phaseL = 0.0f;
    phaseR = 0.0f;
    previousL = 0.0f;
    previousR = 0.0f;
    // Unlike reset, this leaves the ring contents alone and starts the taps at the Offset value.
    tapOffsetL = offset;
    tapOffsetR = offset;
    countdown = kUpdateInterval;
    return true;
}

void KxFlanger::internalUpdate() {
    const int minimum = offset;
    // Half the room between the offset and the ring's end, scaled by depth. With offset 180 and
    // depth 0.7 it is 26.6, so the tap swings between 180 and 233.
    const float amplitude = depth * 0.5f * static_cast<float>(kRingSize - minimum);
    float pl = phaseL, pr = phaseR;
    tapOffsetL = minimum + static_cast<int>(amplitude * (1.0f + parabolicSine(pl)));
    tapOffsetR = minimum + static_cast<int>(amplitude * (1.0f + parabolicSine(pr)));
    pl += incrementL;
    pr += incrementR;
    if (pl > kPi) pl -= kTwoPi;
    if (pr > kPi) pr -= kTwoPi;
    phaseL = pl;
    phaseR = pr;
}

template <bool kWithDry>
void KxFlanger::run(float* left, float* right, int frames) {
    const float fb = feedback;
    const float wet = wetGain * 0.5f;
    const float dry = dryGain;
    int w = writeIndex;
    for (int i = 0; i < frames; ++i) {
        // The masks keep every read inside the rings whatever the tap offsets hold.
        ringL[w] = fb * ringL[(w - tapOffsetL) & kRingMask] + (left[i] + 1e-10f);
        // The read comes before the write to the same slot, so a tap offset of 0 means a delay of
        // 256 samples. The tiny constant keeps a fading loop out of the slow denormal range.
        ringR[w] = fb * ringR[(w - tapOffsetR) & kRingMask] + (right[i] + 1e-10f);
        const int r = (w + 1) & kRingMask;
        // Slot r was written 255 samples ago. previousL holds what slot w contained before it was
        // overwritten, so the average is a delay of 255.5 samples.
        const float outL = wet * (previousL + ringL[r]);
        const float outR = wet * (previousR + ringR[r]);
        previousL = ringL[r];
        previousR = ringR[r];
        if constexpr (kWithDry) {
            left[i] = left[i] * dry + outL;
            right[i] = right[i] * dry + outR;
        } else {
            left[i] = outL;
            right[i] = outR;
        }
        // The countdown is a member, so the updates keep their spacing across blocks of any
        // length.
        if (--countdown <= 0) {
            internalUpdate();
            countdown = kUpdateInterval;
        }
        w = r;
    }
    writeIndex = w;
}

void KxFlanger::blockprocess(float* left, float* right, int frames) {
    if (frames < 1) return;
    run<true>(left, right, frames);
}

void KxFlanger::blockprocessWet(float* left, float* right, int frames) {
    if (frames < 1) return;
    run<false>(left, right, frames);
}

void KxFlanger::getParameterValueString(unsigned index, float v, char* out) {
    if (index > 4) return;
    if (index == 0 && syncFlag) {
        std::snprintf(out, kTextSize, "%s", kxLfoSyncText(kxLfoSyncRow(v)));
        return;
    }
    std::snprintf(out, kTextSize, "%3.2f", static_cast<double>(100.0f * v));
}
