/*
 * Feeds each channel's previous output back into its ring, reads the ring a smoothed number of
 * samples behind, and blends the result with the input in place. setParameter and setdrywet store
 * targets, clock turns them into ramp steps once per tick, and blockprocess applies those steps
 * per sample. Tempo and rate changes share one path, which sizes the rings first and then derives
 * the times again from the stored parameter values. Write index, ring length and last outputs
 * carry the state from block to block.
 */
#include "KxDelay16.h"

#include "KxBPMChangeManager.h"
#include "KxFinite.h"
#include "KxRamp.h"
#include "KxSystemInfo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Soft saturation in the feedback path: slope 1 at 0, ±1 at ±2. The loop input is held
// to ±2 first, where the curve turns, so that a loud input cannot make it run away.
inline float saturate(float s) {
    // An input of 1 gives 0.75 and 2 gives 1; without this clamp, 4 would fold back to 0 and 6 to
    // -3.
    s = std::clamp(s, -2.0f, 2.0f);
    return (1.0f - 0.25f * std::fabs(s)) * s;
}

// One channel: the saturated loop input is written, then the line read t samples back
// (whole-numbered times read one slot nearer).
inline float writeAndRead(float* ring, std::uint32_t length, std::uint32_t w, float s, float t) {
    ring[w] = saturate(s);
    // With length 100, w = 3 and t = 10, r is -7 and wraps to 93; its fraction is 0, so the result
    // is slot 94.
    float r = static_cast<float>(w) - t;
    if (r < 0.0f) r += static_cast<float>(length);
    // Written as a negated range test so that NaN fails too; it also catches a tiny negative r
    // that rounds up to length itself when the length is added.
    if (!(r >= 0.0f && r < static_cast<float>(length))) r = 0.0f;
    const std::uint32_t i = static_cast<std::uint32_t>(r);
    const float a = ring[i];
    const float b = ring[i + 1 < length ? i + 1 : 0];
    return a + (b - a) * (1.0f - (r - static_cast<float>(i)));
}

} // namespace

KxDelay16::KxDelay16(int id_, KxSystemInfo& info, KxPowerSyncList* syncLists_) : KxEffect(id_, 3, info, syncLists_) {
    setName("Delay16");
    ringLength = static_cast<std::uint32_t>(4.0f * info.samplesPerBeat + 4.0f);
    for (KxArray<float>* ring : {&ringL, &ringR}) {
        ring->memoryManager = memoryManager;
        ring->registered = true;
        ring->aligned = true;
        ring->alloc(ringLength + 1);
        if (!ring->data) failed = 1;
    }
    onSRATEChange();
    const char* parameterNames[3] = {"Delay_Left", "Delay_Right", "Feedback"};
    const float parameterDefaults[3] = {0.5f, 0.5f, 0.78f};
    for (unsigned i = 0; i < 3; ++i) {
        describeParameter(i, parameterNames[i], parameterDefaults[i]);
        setParameter(i, parameterDefaults[i]);
    }
    // Joined last, so that a tempo notice finds the rings and parameters ready.
    if (info.bpmChangeManager) info.bpmChangeManager->addClient(this);
}

KxDelay16::~KxDelay16() {
    if (systemInfo->bpmChangeManager) systemInfo->bpmChangeManager->removeClient(this);
}

float KxDelay16::timeFor(unsigned index, float value) const {
    const float v = boundedValue(index, value);
    // Rounds to one of 16 steps: v = 0.5 gives trunc(8.0) + 1 = 9 sixteenths, or 2.25 beats; v = 1
    // gives 16, or 4 beats, which still fits the ring.
    const float sixteenths = static_cast<float>(static_cast<int>(15.0f * v + 0.5f) + 1);
    return sixteenths * 0.25f * static_cast<float>(systemInfo->samplesPerBeat);
}

void KxDelay16::setParameter(unsigned index, float value) {
    if (index > 2) return;
    // Kept as given, since onBPMChange passes it back in to derive the times at the new tempo.
    values[index] = value;
    if (index == 0) leftTarget = timeFor(0, value);
    else if (index == 1) rightTarget = timeFor(1, value);
    else feedback = 0.99f * boundedValue(2, value);
}

void KxDelay16::onBPMChange() {
    ringLength = static_cast<std::uint32_t>(4.0f * systemInfo->samplesPerBeat + 4.0f);
    for (KxArray<float>* ring : {&ringL, &ringR}) {
        if (ring->capacity < ringLength + 1)
            ring->alloc(ringLength + 1);
        else
            ring->resize(ringLength + 1);
    }
    setParameter(0, values[0]);
    setParameter(1, values[1]);
    // A time the shorter ring cannot hold lands on its target at once.
    const float length = static_cast<float>(ringLength);
    if (current[kLeftTime] >= length) {
        current[kLeftTime] = leftTarget;
        steps[kLeftTime] = 0.0f;
    }
    if (current[kRightTime] >= length) {
        current[kRightTime] = rightTarget;
        steps[kRightTime] = 0.0f;
    }
    if (writeIndex >= ringLength) writeIndex = 0;
}

void KxDelay16::onSRATEChange() { onBPMChange(); }

void KxDelay16::clock() {
    const float r = systemInfo->tickRecip;
    kxramp::start(current[kMix], mixTarget, steps[kMix], r);
    kxramp::start(current[kLeftTime], leftTarget, steps[kLeftTime], r);
    kxramp::start(current[kRightTime], rightTarget, steps[kRightTime], r);
}

bool KxDelay16::needsClock() const { return true; }

void KxDelay16::setdrywet(float amount) { mixTarget = std::isfinite(amount) ? amount : 0.0f; }

void KxDelay16::getParameterValueString(unsigned, float, char* out) { std::snprintf(out, kTextSize, "%s", "todo"); }

void KxDelay16::blockprocess(float* left, float* right, int frames) {
    float* ringLeft = ringL.data;
    float* ringRight = ringR.data;
    const std::uint32_t length = ringLength;
    if (frames < 1 || !ringLeft || !ringRight || ringL.size < length + 1 || ringR.size < length + 1) return;
    const float fb = feedback;
    std::uint32_t w = writeIndex;
    float outL = leftOutput, outR = rightOutput;
    alignas(16) float cur[4], step[4];
    std::copy_n(current, 4, cur);
    std::copy_n(steps, 4, step);
    // This lane holds the left loop input, set before the steps are added, so its step must be 0
    // or the signal would be shifted.
    step[kWork] = 0.0f;
    for (int k = 0; k < frames; ++k) {
        const float inL = kxFiniteOrZero(left[k]);
        const float inR = kxFiniteOrZero(right[k]);
        cur[kWork] = fb * outL + inL;
        for (int lane = 0; lane < 4; ++lane) cur[lane] += step[lane];
        const float mix = cur[kMix];
        const float dry = 1.0f - mix;
        outL = writeAndRead(ringLeft, length, w, cur[kWork], cur[kLeftTime]);
        left[k] = outL * mix + inL * dry;
        outR = writeAndRead(ringRight, length, w, fb * outR + inR, cur[kRightTime]);
        right[k] = outR * mix + inR * dry;
        if (++w >= length) w = 0;
    }
    // Three lanes go back, as the work lane is made anew per sample; the steps stay as clock left
    // them.
    std::copy_n(cur, 3, current);
    leftOutput = outL;
    rightOutput = outR;
    writeIndex = w;
}
