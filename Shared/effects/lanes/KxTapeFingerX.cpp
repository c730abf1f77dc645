#include "KxTapeFingerX.h"

#include "DefSyncListCreator.h"
#include "KxRamp.h"
#include "KxRing.h"
#include "KxSyncChoice.h"
#include "KxSyncList.h"
#include "KxSystemInfo.h"
#include "KxValueText.h"

#include <algorithm>
#include <cmath>

KxTapeFingerX::KxTapeFingerX(int id, KxSystemInfo& info, KxPowerSyncList* lists)
    : KxBufferEffect(id, kParameterCount, info, lists ? lists : getDefaultPowerSyncListOneBeatNoP(), 1e-7f,
                     SyncKnob::inListOrder) {
    setName("Tapefinger");
    describeParameter(kTime, "Time", 0.0f);
    describeParameter(kSlope, "Slope", 0.5f);
    sizeRings();
    setParameter(kTime, 0.0f);
    setParameter(kSlope, 0.5f);
    setdrywet(0.0f);
}

KxTapeFingerX::~KxTapeFingerX() = default;

// Sixteen beats at 45 beats per minute and one sample: room for the longest stop.
void KxTapeFingerX::sizeRings() {
    ringLength = 16 * static_cast<size_t>(static_cast<double>(systemInfo->sampleRate) * 1.3333333333333333) + 1;
    for (KxArray<float>* ring : {&ringLeft, &ringRight}) {
        if (ring->capacity < ringLength)
            ring->alloc(ringLength);
        else
            ring->size = ringLength;
    }
    if (writePosition >= ringLength) writePosition = 0;
}

void KxTapeFingerX::onBPMChange() {
    sizeRings();
    setParameter(kTime, values[kTime]);
}

void KxTapeFingerX::onSRATEChange() {
    onBPMChange();
    std::fill_n(ringLeft.data, ringLeft.capacity, 0.0f);
    std::fill_n(ringRight.data, ringRight.capacity, 0.0f);
    // What the filters and the restart fade hold belongs to the cleared recording.
    filterLeft.clear();
    filterRight.clear();
    heldLeft = heldRight = 0.0f;
}

void KxTapeFingerX::setParameter(unsigned index, float v) {
    if (index >= kParameterCount) return;
    values[index] = v;
    // A slope outside 0..1 bends the stop curve past its ends.
    const float u = index == kTrigger ? v : boundedValue(index, v);
    switch (index) {
    case kTime: {
        const KxSyncList* list = currentSyncList();
        if (!list) break;
        const float samples = static_cast<float>(systemInfo->samplesPerBeatD * kxSyncBeats(*list, syncIndex(u)));
        stopLength = samples / (0.001f * systemInfo->sampleRate) * systemInfo->ticksPerMs + 1e-18f;
        break;
    }
    case kSlope: exponent = 0.3f + 2.2f * (u <= 0.5f ? 0.636f * u : 0.682f * u + 0.318f); break;
    case kTrigger: takeGate(v); break;
    default: break;
    }
}

int KxTapeFingerX::internalprepare() {
    writePosition = 0;
    readPosition = 0.0f;
    tickCounter = 0;
    curve = 0.0f;
    filterLeft.clear();
    filterRight.clear();
    if (active) {
        // A restart while a stop runs fades from the last output over four ticks.
        fade = 1.0f;
        fadeStep = -0.25f * systemInfo->tickRecip;
    } else {
        heldLeft = heldRight = 0.0f;
        fade = 0.0f;
    }
    gain = 1.0f;
    finished = false;
    active = true;
    return 1;
}

// The stop runs on: the lane's release fades it through the wet level.
void KxTapeFingerX::unprepare() { active = false; }

void KxTapeFingerX::setAttribute(int attribute, int value) {
    if (attribute == 0) afterStopMode = static_cast<float>(value);
}

int KxTapeFingerX::getAttribute(int attribute) const {
    if (attribute == 0) return afterStopMode != 0.0f ? 1 : 0;
    return -1;
}

void KxTapeFingerX::setdrywet(float amount) {
    dryGain = 1.0f - amount;
    wetGain = amount;
}

void KxTapeFingerX::clock() {
    const float recip = systemInfo->tickRecip;
    KxBufferEffect::clock();
    if (fade <= 1e-7f) fade = fadeStep = 0.0f;
    if (finished) return;
    ++tickCounter;
    if (static_cast<float>(tickCounter) < stopLength)
        curve = std::pow(static_cast<float>(tickCounter) / stopLength, exponent);
    else
        finished = true;
    // The gain stays 1 until the curve passes two thirds, then follows 3 (1 - curve).
    const float target = 3.0f - 3.0f * curve;
    if (target >= 1.0f) {
        gain = 1.0f;
        gainStep = 0.0f;
    } else {
        kxramp::start(gain, target, gainStep, recip);
    }
}

void KxTapeFingerX::blockprocess(float* left, float* right, int frames) {
    if (frames < 1 || (wetGain == 0.0f && wet.step == 0.0f)) return;
    const float r = 1.0f - curve;
    const float coefficient = 0.9f * r * r + 0.1f;
    const bool stopped = finished;
    const bool silentAfterStop = afterStopMode == 0.0f;
    float* ringL = ringLeft.data;
    float* ringR = ringRight.data;
    for (int j = 0; j < frames; ++j) {
        wet.current += wet.step;
        gain += gainStep;
        fade += fadeStep;
        const float w = wet.current;
        if (stopped) {
            if (silentAfterStop) {
                left[j] *= 1.0f - w;
                right[j] *= 1.0f - w;
            }
            continue;
        }
        const float inL = left[j];
        const float inR = right[j];
        ringL[writePosition] = inL;
        ringR[writePosition] = inR;
        if (++writePosition >= ringLength) writePosition = 0;
        // The read point trails the write point and never needs to wrap within the
        // longest stop; the bound only guards tempos no host sends.
        const float p = std::min(readPosition, static_cast<float>(ringLength - 2));
        const float xL = kxReadBetween(ringL, p);
        const float xR = kxReadBetween(ringR, p);
        const float wetL = filterLeft.process(xL, coefficient) * gain * w;
        const float wetR = filterRight.process(xR, coefficient) * gain * w;
        float outL = wetL;
        float outR = wetR;
        // Once the restart fade is over the held samples weigh nothing; skipping
        // them keeps a held NaN from lingering.
        if (fade != 0.0f) {
            outL = wetL * (1.0f - fade) + heldLeft * fade;
            outR = wetR * (1.0f - fade) + heldRight * fade;
        }
        heldLeft = outL;
        heldRight = outR;
        left[j] = outL + inL * (1.0f - w);
        right[j] = outR + inR * (1.0f - w);
        readPosition += r;
    }
}

void KxTapeFingerX::getParameterValueString(unsigned index, float v, char* out) {
    if (index == kTime) {
        syncText(v, out);  // named in the order the knob selects
    } else if (index == kSlope) {
        kxBipolarText(v, out, kTextSize);
    }
}

bool KxTapeFingerX::getBipolarDisplay(unsigned index) { return index == kSlope; }
