/*
 * Thickens a stereo signal by adding to each channel two delayed copies of itself, their delays
 * swept by one sine LFO per side. The setters only store targets and derived values; clock()
 * advances the LFOs and turns the targets into per-sample steps, which blockprocess() applies for
 * one tick's length and then holds. blockprocess() never runs the clock itself, so its caller must
 * do so each tick.
 */
#include "KxChorusXStereo.h"

#include "KxBPMChangeManager.h"
#include "KxFinite.h"
#include "KxSystemInfo.h"
#include "KxWaveTables.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr float kInputGain = 0.5773503f;
constexpr float kRightRateRatio = 3.236068f;
constexpr float kRightDepthRatio = 4.76394f;

// The library's sine wave at a phase in 0..1 of its cycle.
inline float tableSine(float phase) {
    const float* wave = audiotable + kWaveTableLength;
    const float* step = audiotablestep + kWaveTableLength;
    const float x = 1024.0f * phase;
    const float whole = std::trunc(x);
    // Phase 0.3 gives x = 307.2, so entry 307 plus 0.2 of its step. A phase of exactly 1, which
    // the wrap in clock() lets through, gives 1024 and is folded to entry 0.
    const int k = static_cast<int>(whole) & 1023;
    return wave[k] + step[k] * (x - whole);
}

// With ramp as the reciprocal of the tick length, the step covers the distance in one tick. A tiny
// step becomes exactly 0, which clock() takes as the sign to jump to the target.
inline float rampStep(float target, float current, float ramp) {
    const float s = (target - current) * ramp;
    return (s > -1e-7f && s < 1e-7f) ? 0.0f : s;
}

} // namespace

KxChorusXStereo::KxChorusXStereo(long id_, KxSystemInfo& info, KxPowerSyncList* lists)
    : KxEffect(static_cast<int>(id_), 2, info, lists) {
    setName("KxChorusXStereo");
    const int length = static_cast<int>(1000.0f * info.rateFactor);
    ringLength = 1000;
    for (KxArray<float>& ring : rings) {
        ring.memoryManager = memoryManager;
        ring.registered = true;
        ring.aligned = true;
        ring.alloc(static_cast<size_t>(std::max(length, 1)));
    }
    // Must come before the parameters are set, because the depth case multiplies by the
    // samplesPerMs computed here.
    onSRATEChange();
    describeParameter(0, "F", 1.0f);
    describeParameter(1, "depth", 1.0f);
    for (unsigned i = 0; i < 2; ++i) setParameter(i, defaults[i]);
    if (systemInfo->bpmChangeManager) systemInfo->bpmChangeManager->addClient(this);
}

KxChorusXStereo::~KxChorusXStereo() {
    if (systemInfo->bpmChangeManager) systemInfo->bpmChangeManager->removeClient(this);
}

void KxChorusXStereo::onSRATEChange() {
    const KxSystemInfo& info = *systemInfo;
    gainConstants[0] = 0.4771213f;
    gainConstants[1] = 4.7712126f;
    gainConstants[2] = -4.7712126f;
    inputGain = kInputGain;
    samplesPerMs = 0.001f * info.sampleRate;
    // At least 2, so that the longest delay, length - 2, cannot go negative.
    ringLength = std::max(static_cast<int>(1000.0f * info.rateFactor), 2);
    failed = 0;
    for (KxArray<float>& ring : rings) {
        const size_t n = static_cast<size_t>(ringLength);
        if (ring.capacity < n)
            ring.alloc(n);
        else
            ring.size = n;
        // A refused allocation leaves the effect passing its input untouched.
        if (ring.size < n) failed = 1;
    }
    if (writeIndex >= ringLength) writeIndex = 0;
}

void KxChorusXStereo::setParameter(unsigned index, float raw) {
    if (index > 1) return;
    values[index] = raw;
    const float v = boundedValue(index, raw);
    if (index == 0) {
        rawRate = raw;
        const float f = v + 0.04f;
        rateBase = f;
        // In cycles per second, since clock() multiplies by the tick's duration in seconds: 0.16
        // to 4.16 over the parameter's range.
        leftRate = 4.0f * f;
        rightRate = kRightRateRatio * f;
    } else {
        rawDepth = raw;
        const float d = v + 0.05f;
        depthBase = d;
        const float spm = samplesPerMs;
        const float c1 = 4.0f * d * spm;
        leftDepthMs = 4.0f * d;
        // The swing is half the centre, so a tap stays within 0.5 to 1.5 times the centre. At
        // 44100 Hz and v = 1, d is 1.05 and the centre 185.22 samples, swept between 92.61 and
        // 277.83.
        leftCentre = c1;
        leftSwing = 0.5f * c1;
        const float c2 = kRightDepthRatio * d * spm;
        rightDepthMs = kRightDepthRatio * d;
        rightCentre = c2;
        rightSwing = 0.5f * c2;
    }
}

void KxChorusXStereo::clock() {
    const KxSystemInfo& info = *systemInfo;
    const float ramp = info.tickRecip;
    const float t = info.tickLength / info.sampleRate;
    mixStep = rampStep(mixTarget, mixCurrent, ramp);
    if (mixStep == 0.0f) mixCurrent = mixTarget;

    // Each side's LFO moves its two taps in opposite directions around the centre.
    auto side = [t](float& phase, float rate, float centre, float swing, float& lfo, float& scaled, float* targets) {
        phase += rate * t;
        while (phase > 1.0f) phase -= 1.0f;
        lfo = tableSine(phase);
        scaled = lfo * swing;
        targets[0] = centre + scaled;
        targets[1] = centre - scaled;
    };
    side(leftPhase, leftRate, leftCentre, leftSwing, leftLfo, leftScaled, tapTargets);
    side(rightPhase, rightRate, rightCentre, rightSwing, rightLfo, rightScaled, tapTargets + 2);

    for (int k = 0; k < 4; ++k) {
        if (tapTargets[k] < 0.0f) tapTargets[k] = 0.0f;
        tapSteps[k] = rampStep(tapTargets[k], taps[k], ramp);
        if (tapSteps[k] == 0.0f) taps[k] = tapTargets[k];
    }
    // Starts the countdown by which blockprocess() knows when the steps have reached their
    // targets.
    rampLeft = info.tickLengthInt;
}

bool KxChorusXStereo::needsClock() const { return true; }

void KxChorusXStereo::setdrywet(float amount) { mixTarget = amount; }

void KxChorusXStereo::blockprocess(float* left, float* right, int frames) {
    if (failed || frames < 1) return;
    const int length = ringLength;
    // The rings hold one length; a centre delay from an earlier, higher rate waits
    // for its next depth value but never reads outside them.
    const float longest = static_cast<float>(length - 2);
    float* r[4] = {rings[0].data, rings[1].data, rings[2].data, rings[3].data};
    int w = writeIndex;
    for (int i = 0; i < frames; ++i) {
        if (rampLeft > 0) {
            mixCurrent += mixStep;
            for (int k = 0; k < 4; ++k) taps[k] += tapSteps[k];
            if (--rampLeft == 0) {
                // Landing exactly, so a host block longer than a tick cannot overshoot.
                if (mixStep != 0.0f) mixCurrent = mixTarget;
                for (int k = 0; k < 4; ++k)
                    if (tapSteps[k] != 0.0f) taps[k] = tapTargets[k];
                mixStep = 0.0f;
                for (float& s : tapSteps) s = 0.0f;
            }
        }
        const float inL = left[i], inR = right[i];
        const float xL = inL * kInputGain, xR = inR * kInputGain;
        // A recursive filter that lifts the highs: gain is about 1.14 at DC and 2.37 at half the
        // sample rate. Its output feeds back, so a non-finite input would persist; hence the check
        // on the way in.
        emphasisL = 1.53846f * kxFiniteOrZero(xL) - 0.35f * emphasisL;
        emphasisR = 1.53846f * kxFiniteOrZero(xR) - 0.35f * emphasisR;
        r[0][w] = emphasisL;
        r[1][w] = emphasisL;
        r[2][w] = emphasisR;
        r[3][w] = emphasisR;
        for (int k = 0; k < 4; ++k) {
            // The current sample is already written, so delay 0 reads it back. With w = 5, length
            // 1000 and delay 10.25, j wraps from -5 to 995 and before is 994; the result takes
            // 0.75 of entry 995 and 0.25 of entry 994.
            const float delay = std::min(std::max(taps[k], 0.0f), longest);
            const float whole = std::trunc(delay);
            int j = w - static_cast<int>(whole);
            if (j < 0) j += length;
            const int before = j == 0 ? length - 1 : j - 1;
            tapOut[k] = r[k][before] + (r[k][j] - r[k][before]) * (1.0f - (delay - whole));
        }
        if (++w >= length) w = 0;
        left[i] = inL + (xL + tapOut[0] + tapOut[1] - inL) * mixCurrent;
        right[i] = inR + (xR + tapOut[2] + tapOut[3] - inR) * mixCurrent;
    }
    writeIndex = w;
}

void KxChorusXStereo::getParameterValueString(unsigned, float, char* out) {
    std::snprintf(out, kTextSize, "%s", "todo");
}
