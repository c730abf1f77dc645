/*
 * Plays a stereo signal back through a delay whose length a tempo-synced sine sweeps, which bends
 * the pitch, and blends the result with the input. setParameter() and setdrywet() set targets,
 * while the speed and the gate act on the sweep at once. clock() turns the targets into per-sample
 * steps once per control tick, and blockprocess() applies those steps, so it relies on clock()
 * having run. Both delay lines share one write position.
 */
#include "KxVinyl.h"

#include "KxBPMChangeManager.h"
#include "KxRamp.h"
#include "KxSyncChoice.h"
#include "DefSyncListCreator.h"
#include "KxSyncList.h"
#include "KxSystemInfo.h"
#include "KxWaveTables.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {
constexpr float kGlideMs = 15.0f;
constexpr float kBaseLine = 8000.0f;  // delay-line samples at 44.1 kHz
// At 44.1 kHz the full depth is 0.175 x 44100 = 7717.5 samples, just inside the 8000-sample line.
constexpr float kDepthSeconds = 0.175f;
} // namespace

KxVinyl::KxVinyl(int id, KxSystemInfo& info, KxPowerSyncList* lists)
    : KxEffect(id, kParameterCount, info, lists ? lists : getDefaultPowerSyncListOneBeatNoP()) {
    setName("vinyl");
    delayLength = static_cast<int32_t>(kBaseLine);
    for (KxArray<float>* line : {&lineLeft, &lineRight}) {
        line->memoryManager = info.memoryManager;
        line->registered = true;
        line->aligned = true;
        line->alloc(static_cast<size_t>(delayLength));
    }
    // Has to precede the defaults: kSize multiplies by sizeScale, which is set here.
    onSRATEChange();
    describeParameter(kSpeed, "speed", 0.8499f);
    describeParameter(kSize, "size", 1.0f);
    describeParameter(kSlope, "slope", 0.9799f);
    describeParameter(kGate, "g", 1.0f);
    for (unsigned i = 0; i < kParameterCount; ++i) setParameter(i, defaults[i]);
    wetGain = 0.0f;
    if (info.bpmChangeManager) info.bpmChangeManager->addClient(this);
}

KxVinyl::~KxVinyl() {
    if (systemInfo->bpmChangeManager) systemInfo->bpmChangeManager->removeClient(this);
}

// Replays the stored speed so that the sweep rate follows the new beat length.
void KxVinyl::onBPMChange() { setParameter(kSpeed, values[kSpeed]); }

void KxVinyl::onSRATEChange() {
    sizeScale = kDepthSeconds * systemInfo->sampleRate;
    delayLength = static_cast<int32_t>(kBaseLine * systemInfo->rateFactor);
    // blockprocess() uses the same minimum of 2, so its indices match what is allocated here.
    const size_t n = static_cast<size_t>(std::max(delayLength, 2));
    for (KxArray<float>* line : {&lineLeft, &lineRight}) {
        if (line->capacity < n)
            line->alloc(n);
        else
            line->size = n;
        std::fill_n(line->data, line->capacity, 0.0f);
    }
    if (writePosition >= static_cast<uint32_t>(delayLength)) writePosition = 0;
    onBPMChange();
}

void KxVinyl::takeSpeed(float v) {
    const KxSyncList* list = currentSyncList();
    if (!list) return;
    // Length of one sweep in samples: 22050 per beat and 1 beat give 22050, hence 2 Hz at 44.1
    // kHz. A cycle of 0 keeps the previous rate.
    const float cycle = static_cast<float>(systemInfo->samplesPerBeatD * kxSyncBeats(*list, kxSyncIndex(*list, v)));
    if (cycle > 0.0f) rate = systemInfo->sampleRate / cycle;
}

void KxVinyl::setParameter(unsigned index, float v) {
    if (index >= kParameterCount) return;
    values[index] = v;
    // The sweep's depth and shape stay within what 0..1 gives: the delay inside the line.
    const float u = index == kGate ? v : boundedValue(index, v);
    switch (index) {
    case kSpeed: takeSpeed(u); break;
    case kSize: sizeTarget = u * sizeScale; break;
    // Exponent from 0.5 to 4; at 4 the sine's midpoint 0.5 becomes 0.0625, so higher slopes keep
    // the delay short for longer.
    case kSlope: slopeTarget = 3.5f * u + 0.5f; break;
    case kGate:
        // Only a gate that follows a closed one (or a low value) restarts the sweep,
        // at its deepest point.
        if (v > 0.0f && gateState < 0.0f) phase = 0.25f;
        // Values below 0.9 close the gate: 0.5 stores -1, and the next value above 0 restarts the
        // sweep.
        gateState = v < 0.9f ? -1.0f : v;
        break;
    default: break;
    }
}

bool KxVinyl::needsClock() const { return true; }

void KxVinyl::setdrywet(float amount) { wetGain = 0.99f * amount; }

void KxVinyl::clock() {
    // With the wet level at rest on 0 the slope and size glides pause too.
    if (wet.current == 0.0f && wetGain == 0.0f && wet.step == 0.0f) return;
    const float recip = systemInfo->tickRecip;
    // Whole ticks, and at least one, so that a glide always lands.
    const float glideTicks = std::max(std::trunc(kGlideMs * systemInfo->ticksPerMs), 1.0f);
    wet.clock(wetGain, recip, -1e-7f, 1e-7f);

    kxramp::glide(slopeGlide.value, slopeGlide.step, slopeGlide.lastTarget, slopeGlide.ticksLeft, slopeTarget,
                  glideTicks);
    // Second smoothing stage: the glide moves once per tick, and slopeFollow covers that move in
    // equal per-sample steps.
    slopeFollowStep = (slopeGlide.value - slopeFollow) * recip;
    // Only a falling exponent snaps; a rising one creeps up however small its step.
    if (kxInSnapWindow(slopeFollowStep, -1e-7f, 0.0f)) {
        slopeFollowStep = 0.0f;
        slopeFollow = slopeTarget;
    }

    kxramp::glide(sizeGlide.value, sizeGlide.step, sizeGlide.lastTarget, sizeGlide.ticksLeft, sizeTarget,
                  glideTicks);
    sizeFollowStep = (sizeGlide.value - sizeFollow) * recip;
    if (kxInSnapWindow(sizeFollowStep, -1e-7f, 1e-7f)) {
        sizeFollowStep = 0.0f;
        sizeFollow = sizeTarget;
    }
}

void KxVinyl::blockprocess(float* left, float* right, int frames) {
    if (frames < 1) return;
    const uint32_t n = static_cast<uint32_t>(std::max(delayLength, 2));
    float* lineL = lineLeft.data;
    float* lineR = lineRight.data;
    if (wet.silent()) {
        // Idle input still fills the lines, so that a later start reads real history.
        for (int j = 0; j < frames; ++j) {
            lineL[writePosition] = left[j];
            lineR[writePosition] = right[j];
            if (++writePosition >= n) writePosition = 0;
        }
        return;
    }

    const float* sine = getSineTable();
    const float* sineStep = getSineStep();
    const float increment = rate * systemInfo->invSampleRate;
    // A delay glided in from a higher sample rate must stay inside the line.
    const float longest = static_cast<float>(n - 2);
    for (int j = 0; j < frames; ++j) {
        phase += increment;
        while (phase > 1.0f) phase -= 1.0f;
        // The mask at the lookup is needed because phase may be exactly 1, which gives k = 1024
        // and must read entry 0.
        const float x = 1024.0f * phase;
        const int k = static_cast<int>(x);
        const float s = sine[k & 1023] + (x - static_cast<float>(k)) * sineStep[k & 1023];
        slopeFollow += slopeFollowStep;
        // Maps the sine to 0..1 before shaping; the max keeps a slightly negative base from
        // turning pow into NaN.
        const float y = std::pow(std::max(0.5f * s + 0.5f, 0.0f), slopeFollow);
        sizeFollow += sizeFollowStep;
        const float d = std::min(std::max(sizeFollow * y, 1.0f), longest);

        float p = static_cast<float>(writePosition) - d;
        // Wraps a read behind the line's start: n = 8000, write position 100 and d = 5000 give
        // -4900, then 3100.
        if (p <= -1.0f) p += static_cast<float>(n);
        const int i0 = static_cast<int>(p);
        const float f = p - static_cast<float>(i0);
        const int i1 = static_cast<uint32_t>(i0 + 1) >= n ? 0 : i0 + 1;

        // Stored before the mix overwrites left[j], so the line holds dry input and nothing feeds
        // back.
        lineL[writePosition] = left[j];
        lineR[writePosition] = right[j];
        delayedLeft = lineL[i0] + (lineL[i1] - lineL[i0]) * f;
        delayedRight = lineR[i0] + (lineR[i1] - lineR[i0]) * f;
        if (++writePosition >= n) writePosition = 0;

        wet.current += wet.step;
        const float c = wet.current;
        left[j] = left[j] * (1.0f - c) + delayedLeft * c;
        right[j] = right[j] * (1.0f - c) + delayedRight * c;
    }
}

void KxVinyl::getParameterValueString(unsigned, float, char* out) { std::snprintf(out, kTextSize, "%s", "todo"); }
