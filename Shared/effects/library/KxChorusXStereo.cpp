/*
 * Splits the work between a control tick and the audio loop. setParameter turns the two values
 * into LFO rates and into centre delays and swings in samples; clock() advances both LFOs, sets a
 * target for each of the four taps and arms per-sample ramps towards them. blockprocess runs those
 * ramps, writes the filtered input into the rings and adds the interpolated taps to the scaled
 * input. Taps, ramps and the remaining ramp count are shared by the two, so clock() has to run
 * every tick for the delays to keep moving.
 */
#include "KxChorusXStereo.h"

#include "KxBPMChangeManager.h"
#include "KxFinite.h"
#include "KxStereoLanes.h"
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
    // The mask takes a phase of exactly 1, which clock() lets through, back to entry 0. The second
    // table is the slope from each entry to the next.
    const int k = static_cast<int>(whole) & 1023;
    return wave[k] + step[k] * (x - whole);
}

// A step within 1e-7 of zero counts as none, which clock() takes as the sign to put the value on
// its target directly.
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
    // Has to come before the values are set: the depth value is converted to samples with
    // samplesPerMs, which is computed here.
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
    // At least 2, so that the longest delay, length - 2, is never negative.
    ringLength = std::max(static_cast<int>(1000.0f * info.rateFactor), 2);
    failed = 0;
    for (KxArray<float>& ring : rings) {
        const size_t n = static_cast<size_t>(ringLength);
        // A ring that already has the capacity only changes its size, so going back to a lower
        // rate allocates nothing.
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
        // The offset keeps the LFOs moving at v = 0, where the left one runs at 0.16 Hz. At v =
        // 0.5, f = 0.54 gives 2.16 Hz on the left and about 1.75 Hz on the right.
        const float f = v + 0.04f;
        rateBase = f;
        leftRate = 4.0f * f;
        rightRate = kRightRateRatio * f;
    } else {
        rawDepth = raw;
        // At v = 0.5, d = 0.55 gives a left centre of 2.2 ms, or 105.6 samples at 48 kHz. The
        // swing is half the centre, so the left taps move between 52.8 and 158.4 samples and stay
        // above zero.
        const float d = v + 0.05f;
        depthBase = d;
        const float spm = samplesPerMs;
        const float c1 = 4.0f * d * spm;
        leftDepthMs = 4.0f * d;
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
    // Seconds per tick, so rate x t is the part of a cycle to advance: 2.16 Hz with a 64-sample
    // tick at 48 kHz adds 0.00288.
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
        // Aims from where the tap stands now, so a tick that arrives before the last ramp has
        // ended bends the path without a jump.
        tapSteps[k] = rampStep(tapTargets[k], taps[k], ramp);
        if (tapSteps[k] == 0.0f) taps[k] = tapTargets[k];
    }
    rampLeft = info.tickLengthInt;
}

// The LFO phases advance and the ramps are armed in clock() alone.
bool KxChorusXStereo::needsClock() const { return true; }

void KxChorusXStereo::setdrywet(float amount) { mixTarget = amount; }

void KxChorusXStereo::blockprocess(float* left, float* right, int frames) {
    if (failed || frames < 1) return;
    const int length = ringLength;
    // The rings hold one length; a centre delay from an earlier, higher rate waits
    // for its next depth value but never reads outside them.
    const float longest = static_cast<float>(length - 2);
    float* const r[4] = {rings[0].data, rings[1].data, rings[2].data, rings[3].data};
    // The state as locals, the four taps side by side: the stores into the channels
    // could alias the members, which would then be stored and reloaded at every sample.
    int w = writeIndex;
    int ramp = rampLeft;
    float mix = mixCurrent, mixRamp = mixStep;
    float eL = emphasisL, eR = emphasisR;
    KxLanes tap = {taps[0], taps[1], taps[2], taps[3]};
    KxLanes tapRamp = {tapSteps[0], tapSteps[1], tapSteps[2], tapSteps[3]};
    const KxLanes zero = {};
    const KxLanesInt lengths = {length, length, length, length};
    KxLanes out = {tapOut[0], tapOut[1], tapOut[2], tapOut[3]};
    for (int i = 0; i < frames; ++i) {
        if (ramp > 0) {
            mix += mixRamp;
            tap += tapRamp;
            if (--ramp == 0) {
                // Landing exactly, so a host block longer than a tick cannot overshoot.
                if (mixRamp != 0.0f) mix = mixTarget;
                const KxLanes aims = {tapTargets[0], tapTargets[1], tapTargets[2], tapTargets[3]};
                tap = tapRamp != zero ? aims : tap;
                mixRamp = 0.0f;
                tapRamp = zero;
            }
        }
        const float inL = left[i], inR = right[i];
        const float xL = inL * kInputGain, xR = inR * kInputGain;
        // A one-pole recursion that lifts the highs: the gain is about 1.14 at DC and 2.37 at half
        // the sample rate. Since it feeds on its own output, a NaN let in once would stay, hence
        // the check on the input.
        eL = 1.53846f * kxFiniteOrZero(xL) - 0.35f * eL;
        eR = 1.53846f * kxFiniteOrZero(xR) - 0.35f * eR;
        r[0][w] = eL;
        r[1][w] = eL;
        r[2][w] = eR;
        r[3][w] = eR;
        const KxLanes delay = kxLanesMin(kxLanesMax(tap, 0.0f), longest);
        // The delays lie in 0 .. longest, where converting towards zero truncates.
        const KxLanesInt wholeInt = __builtin_convertvector(delay, KxLanesInt);
        const KxLanes whole = __builtin_convertvector(wholeInt, KxLanes);
        // Counts back from the sample just written and wraps negative lanes by one length. With
        // length 1000, w = 10 and a delay of 52.8, j is -42 and becomes 958, its older neighbour
        // is 957, and the older sample weighs 0.8. The cap at length - 2 means one wrap is enough
        // and the older neighbour is still in the ring.
        KxLanesInt j = w - wholeInt;
        j += (j < 0) & lengths;
        KxLanesInt before = j - 1;
        before += (before < 0) & lengths;
        const KxLanes newer = {r[0][j[0]], r[1][j[1]], r[2][j[2]], r[3][j[3]]};
        const KxLanes older = {r[0][before[0]], r[1][before[1]], r[2][before[2]], r[3][before[3]]};
        out = older + (newer - older) * (1.0f - (delay - whole));
        if (++w >= length) w = 0;
        // The wet side includes the scaled input xL, so some direct signal remains at a mix of 1.
        left[i] = inL + (xL + out[0] + out[1] - inL) * mix;
        right[i] = inR + (xR + out[2] + out[3] - inR) * mix;
    }
    writeIndex = w;
    rampLeft = ramp;
    mixCurrent = mix;
    mixStep = mixRamp;
    emphasisL = eL;
    emphasisR = eR;
    // Stored back so that the next block, or the next clock(), goes on from the exact point
    // reached.
    for (int k = 0; k < 4; ++k) {
        taps[k] = tap[k];
        tapSteps[k] = tapRamp[k];
        tapOut[k] = out[k];
    }
}

void KxChorusXStereo::getParameterValueString(unsigned, float, char* out) {
    std::snprintf(out, kTextSize, "%s", "todo");
}
