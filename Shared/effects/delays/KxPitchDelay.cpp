/*
 * Turns tempo and parameters into ring length, head rate, window shape and feedback, and runs the
 * sample loop that uses them. blockprocess() picks these settings up at the start of a block,
 * while clock() sets the slope along which the dry/wet mix moves per sample. In the loop the last
 * head output is filtered, scaled, added to the input and written to the ring before the heads
 * read again, so left and right each form a closed echo path. A new mix amount is not heard until
 * clock() has run.
 */
#include "KxPitchDelay.h"

#include "KxBPMChangeManager.h"
#include "KxFinite.h"
#include "KxSystemInfo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr float kOmega70 = 439.823f;
constexpr float kOmega5000 = 31415.928f;
constexpr float kHeadWeight = 0.77f;

// Level 1 comes out as 0.75 and level 2 as 1, the peak of the curve, so louder echoes are held
// back more.
inline float saturate(float s) { return (1.0f - 0.25f * std::fabs(s)) * s; }

} // namespace

void KxPitchDelayLowpass::tune(float omegaHz) {
    const float w = omegaHz / context->sampleRate;
    // x is never below 1, so the root below stays real. For 5000 Hz at 44100, w is 0.712, b about
    // 0.505 and the coefficient about 0.495.
    const float x = 2.0f - std::cos(w);
    const float b = x - std::sqrt(x * x - 1.0f);
    coefficient = b < 0.0f ? 1.0f : (b > 1.0f ? 0.0f : 1.0f - b);
}

KxPitchDelay::KxPitchDelay(int id_, KxSystemInfo& info, KxPowerSyncList* lists) : KxEffect(id_, 3, info, lists) {
    setName("Delay16");
    // A sixteenth note, twice the length that onBPMChange() puts to use, so the tempo can fall to
    // half before the rings must grow.
    const auto end = static_cast<uint32_t>(std::max(0.25 * info.samplesPerBeatD, 2.0));
    for (KxArray<float>& ring : rings) {
        ring.memoryManager = memoryManager;
        ring.registered = true;
        ring.aligned = true;
        ring.alloc(end + 1);
    }
    window.setWindowType(kKxWindowTukey);
    window.setSize(end);
    h1 = static_cast<float>(end - 1);
    h2 = static_cast<float>(end / 2);
    // tune() reads the sample rate through this pointer, so it must be set before onSRATEChange()
    // reaches the filters.
    for (KxPitchDelayLowpass* f : {&filterA, &filterB, &filterC, &filterD}) f->context = &info;
    onSRATEChange();
    describeParameter(0, "Delay_Left", 0.5f);
    describeParameter(1, "Delay_Right", 0.5f);
    describeParameter(2, "Feedback", 0.78f);
    for (unsigned i = 0; i < 3; ++i) setParameter(i, defaults[i]);
    if (systemInfo->bpmChangeManager) systemInfo->bpmChangeManager->addClient(this);
}

KxPitchDelay::~KxPitchDelay() {
    if (systemInfo->bpmChangeManager) systemInfo->bpmChangeManager->removeClient(this);
}

KxDSPWindowTypes KxPitchDelay::windowForChoice(int choice) {
    static constexpr KxDSPWindowTypes kTables[4] = {kKxWindowTukey, kKxWindowSine, kKxWindowHann, kKxWindowTriangle};
    return kTables[std::clamp(choice, 0, 3)];
}

void KxPitchDelay::setParameter(unsigned index, float raw) {
    if (index > 2) return;
    values[index] = raw;
    const float v = boundedValue(index, raw);
    switch (index) {
    case 0:
        // v = 0 gives 0.9, v = 0.5 gives -0.05 and v = 1 gives -1; near v = 0.474 the rate is zero
        // and the pitch stays put.
        headRate = 0.9 - 1.9 * static_cast<double>(v);
        break;
    case 1: {
        const double choice = 4.0 * static_cast<double>(v);
        windowChoice = choice;
        const int whole = static_cast<int>(choice);
        // v = 0.5 gives choice 2, the Hann window. Just the type is stored here; blockprocess()
        // fetches the table at its next block.
        if (whole < 4) windowType = windowForChoice(whole);
        break;
    }
    default:
        feedback = 0.97f * v;
        break;
    }
}

void KxPitchDelay::onSRATEChange() { onBPMChange(); }

void KxPitchDelay::onBPMChange() {
    const double perBeat = systemInfo->samplesPerBeatD;
    ringLength = static_cast<uint32_t>(std::max(0.125 * perBeat, 2.0));
    window.setSize(ringLength);
    for (KxArray<float>& ring : rings) {
        if (ring.capacity < ringLength)
            ring.alloc(ringLength);
        else
            ring.size = ringLength;
    }
    // A refused growth leaves the effect passing its input (blockprocess checks).
    setParameter(0, values[0]);
    setParameter(1, values[1]);
    // The coefficients depend on the sample rate, and onSRATEChange() has no other path to them
    // than this method.
    filterA.tune(kOmega5000);
    filterB.tune(kOmega70);
    filterC.tune(kOmega5000);
    filterD.tune(kOmega70);
    // Puts the heads half a ring apart again: a ring of 3000 starts them at 2999 and 1500.
    h1 = static_cast<float>(ringLength - 1);
    h2 = static_cast<float>(ringLength) * 0.5f;
    // A shorter ring must not leave the write behind its end.
    if (writeIndex >= ringLength) writeIndex = 0;
}

void KxPitchDelay::clock() {
    double step = (static_cast<double>(mixTarget) - mixCurrent) * static_cast<double>(systemInfo->tickRecip);
    // Lands the mix exactly on its target instead of creeping towards it in ever smaller steps.
    if (step > -1e-8 && step < 1e-8) {
        step = 0.0;
        mixCurrent = mixTarget;
    }
    mixStep = step;
}

bool KxPitchDelay::needsClock() const { return true; }

void KxPitchDelay::setdrywet(float amount) { mixTarget = amount; }

void KxPitchDelay::blockprocess(float* left, float* right, int frames) {
    const uint32_t length = ringLength;
    // After a refused growth the ring is shorter than ringLength; returning here keeps the loop
    // inside the storage and leaves the input as it came.
    if (frames < 1 || rings[0].capacity < length || rings[1].capacity < length) return;
    const double rate = headRate;
    window.table = KxDSPWindow::sharedTable(windowType);
    const float fb = feedback;
    const float lengthF = static_cast<float>(length);
    float* ringL = rings[0].data;
    float* ringR = rings[1].data;
    uint32_t w = writeIndex;
    // The ring value at a head: a whole-numbered position reads the slot after it.
    auto read = [length, lengthF](const float* ring, uint32_t at, float h) {
        float r = static_cast<float>(at) - h;
        if (r < 0.0f) r += lengthF;
        // A tiny negative r plus the length can round to the length itself in float, which would
        // be one slot past the end.
        if (r >= lengthF) r -= lengthF;
        const uint32_t i = std::min(static_cast<uint32_t>(r), length - 1);
        const uint32_t j = i + 1 == length ? 0 : i + 1;
        return ring[i] + (ring[j] - ring[i]) * (1.0f - (r - static_cast<float>(i)));
    };
    for (int n = 0; n < frames; ++n) {
        const float weight1 = window.valueAt(h1) * kHeadWeight;
        const float weight2 = window.valueAt(h2) * kHeadWeight;

        const float a = filterA.step(lastLeft);
        // Low-pass minus its own lower low-pass makes the band-pass of the return. A NaN entering
        // here would circulate in ring and filters.
        const float s = (a - filterB.step(a)) * fb + kxFiniteOrZero(left[n]);
        mixCurrent += mixStep;
        ringL[w] = saturate(s);
        // The result is both this sample's wet output and the feedback for the next one.
        lastLeft = read(ringL, w, h1) * weight1 + read(ringL, w, h2) * weight2;
        left[n] = static_cast<float>(lastLeft * mixCurrent + left[n] * (1.0 - mixCurrent));

        const float c = filterC.step(lastRight);
        const float sr = (c - filterD.step(c)) * fb + kxFiniteOrZero(right[n]);
        ringR[w] = saturate(sr);
        lastRight = read(ringR, w, h1) * weight1 + read(ringR, w, h2) * weight2;
        right[n] = static_cast<float>(lastRight * mixCurrent + right[n] * (1.0 - mixCurrent));

        for (float* h : {&h1, &h2}) {
            *h = static_cast<float>(*h + rate);
            // The rate has either sign, so a head can run out at both ends and restarts at the
            // opposite one.
            if (*h >= lengthF)
                *h = 0.0f;
            else if (*h < 0.0f)
                *h = lengthF - 1.0f;
        }
        if (++w >= length) w = 0;
    }
    writeIndex = w;
}

void KxPitchDelay::getParameterValueString(unsigned, float, char* out) { std::snprintf(out, kTextSize, "%s", "todo"); }
