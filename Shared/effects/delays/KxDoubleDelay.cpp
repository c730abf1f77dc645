/*
 * Runs two feedback lines whose read distances move smoothly while the audio plays, and crossfades
 * their output with the input in place. A parameter change sets a target; clock glides the
 * tick-rate value toward it and derives a per-sample step, which blockprocess adds to the read
 * distance at each frame. Both lines share one write index and one length. While the mix rests at
 * zero the lines are filled with silence instead of being run, and a gain ramp on their input
 * covers the way into and out of that state.
 */
#include "KxDoubleDelay.h"

#include "KxBPMChangeManager.h"
#include "KxFinite.h"
#include "KxRamp.h"
#include "KxSystemInfo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Notes per beat, dotted and straight values alternating: a dotted 1/256 note
// (Time 1) up to a whole note (Time 0).
constexpr float kRates[KxDoubleDelay::kRateCount] = {
    42.666668f, 32.0f, 21.333334f, 16.0f, 10.666667f, 8.0f, 5.333333f, 4.0f,
    2.666667f,  2.0f,  1.333333f,  1.0f,  0.666667f,  0.5f, 0.333333f, 0.25f,
};

template <class Smooth>
void glideAndSmooth(KxDoubleDelay::Glide<Smooth>& g, float ticks, float r) {
    kxramp::glide(g.value, g.step, g.lastTarget, g.ticksLeft, g.target, ticks);
    // Spreads the gap between the glided and the smoothed value over the tick: with a gap of 10
    // samples and r = 1/64, the read distance moves 0.15625 per frame. Taking the gap afresh at
    // each tick keeps rounding errors from adding up.
    const Smooth step = (static_cast<Smooth>(g.value) - g.smoothed) * static_cast<Smooth>(r);
    g.smoothStep = step;
    // A vanishing step is replaced by an exact landing, so that the distance comes to rest on the
    // value.
    if (step > static_cast<Smooth>(-1e-10f) && step < static_cast<Smooth>(1e-10f)) {
        g.smoothStep = 0;
        g.smoothed = static_cast<Smooth>(g.value);
    }
}

// The line's output at a delay of d samples behind the slot just written; d is kept
// two slots inside the ring, as four beats no longer fit it below about 42.4 BPM.
template <class Delay>
inline float readLine(const float* ring, std::uint32_t length, std::uint32_t w, Delay d) {
    const Delay longest = static_cast<Delay>(length - 2);
    if (!(d >= 0)) d = 0;
    if (d > longest) d = longest;
    const std::uint32_t i = static_cast<std::uint32_t>(d);
    const std::uint32_t j1 = w >= i ? w - i : w + length - i;
    const std::uint32_t j0 = j1 > 0 ? j1 - 1 : length - 1;
    // For w = 2, length 100 and d = 5.25, i is 5, j1 wraps to 97 and j0 is 96; the result is 0.75
    // of slot 97 plus 0.25 of slot 96.
    return ring[j0] + (ring[j1] - ring[j0]) * (1.0f - static_cast<float>(d - static_cast<Delay>(i)));
}

} // namespace

KxDoubleDelay::KxDoubleDelay(int id_, KxSystemInfo& info, KxPowerSyncList* syncLists_)
    : KxEffect(id_, 5, info, syncLists_) {
    setName("Doubledelay");
    std::copy(std::begin(kRates), std::end(kRates), rates);
    for (KxArray<float>* ring : {&ring1, &ring2}) {
        ring->memoryManager = memoryManager;
        ring->registered = true;
        ring->aligned = true;
        ring->alloc(kRingLength);
        if (!ring->data) failed = 1;
    }
    writeIndex = 0;
    onSRATEChange();
    const char* parameterNames[5] = {"Time_Left", "Time_Right", "Diff", "Feedback", "Width"};
    const float parameterDefaults[5] = {0.7697f, 0.6498f, 1.0f, 0.64f, 1.0f};
    for (unsigned i = 0; i < 5; ++i) {
        describeParameter(i, parameterNames[i], parameterDefaults[i]);
        setParameter(i, parameterDefaults[i]);
    }
    if (info.bpmChangeManager) info.bpmChangeManager->addClient(this);
}

KxDoubleDelay::~KxDoubleDelay() {
    if (systemInfo->bpmChangeManager) systemInfo->bpmChangeManager->removeClient(this);
}

float KxDoubleDelay::rateFor(TimeSteps& s, float v) {
    s.oneMinus = 1.0f - v;
    s.steps = s.oneMinus * 15.0f;
    s.rounded = s.steps + 0.5f;
    // v = 0.7697 gives 3.9545, so entry 3, 16 notes per beat; v = 0 gives 15.5, so entry 15, a
    // rate of 0.25 or four beats. The clamp keeps the index inside the table.
    const int k = std::clamp(static_cast<int>(s.rounded), 0, rateCount - 1);
    return rates[k];
}

void KxDoubleDelay::setParameter(unsigned index, float given) {
    if (index > 4) return;
    values[index] = given;
    const float v = boundedValue(index, given);
    raw[index] = v;
    const float samplesPerBeat = systemInfo->samplesPerBeat;
    switch (index) {
    case 0:
        rateA = rateFor(stepsA, v);
        timeA.target = samplesPerBeat / rateA;
        break;
    case 1:
        rateB = rateFor(stepsB, v);
        baseB = samplesPerBeat / rateB;
        timeB.target = baseB + widthOffset;
        break;
    case 2:
        diff = 0.25f * v;
        break;
    case 3:
        feedback = 0.8f * v;
        break;
    default:
        widthOffset = 32.0f * v;
        // The second target is a sum of two parts. Whichever of Time_Right and Width changes adds
        // the other's stored part, so the order in which they arrive does not matter.
        timeB.target = widthOffset + baseB;
        break;
    }
}

void KxDoubleDelay::onBPMChange() {
    setParameter(0, values[0]);
    setParameter(1, values[1]);
}

void KxDoubleDelay::onSRATEChange() {
    ringLength = static_cast<std::uint32_t>(systemInfo->rateFactor * static_cast<float>(kRingLength));
    for (KxArray<float>* ring : {&ring1, &ring2}) {
        ring->resize(ringLength);
        if (ring->data) std::memset(ring->data, 0, ring->capacity * sizeof(float));
    }
    // A lower rate shortens the ring under the write index.
    if (writeIndex >= ringLength) writeIndex = 0;
}

void KxDoubleDelay::clock() {
    const KxSystemInfo& info = *systemInfo;
    const float r = info.tickRecip;
    kxramp::start(mixCurrent, mixTarget, mixStep, r, -kxramp::kSnapFine, kxramp::kSnapFine);
    const float ticks = kGlideMs * info.ticksPerMs;
    glideAndSmooth(timeA, ticks, r);
    glideAndSmooth(timeB, ticks, r);
}

bool KxDoubleDelay::needsClock() const { return true; }

void KxDoubleDelay::setdrywet(float amount) { mixTarget = std::isfinite(amount) ? amount : 0.0f; }

void KxDoubleDelay::getParameterValueString(unsigned, float, char* out) {
    std::snprintf(out, kTextSize, "%s", "todo");
}

void KxDoubleDelay::blockprocess(float* left, float* right, int frames) {
    float* a = ring1.data;
    float* b = ring2.data;
    const std::uint32_t length = ringLength;
    if (frames < 1 || !a || !b || ring1.capacity < length || ring2.capacity < length || length < 2) return;
    std::uint32_t w = writeIndex;
    // Both must be exactly zero: a mix of 0 with a nonzero step is the start of a fade-in and has
    // to run the lines. The input passes unchanged here.
    if (mixCurrent == 0.0f && mixStep == 0.0f) {
        // Idle: the lines are flushed with zeros, so that a fade-in starts from silence.
        for (int remaining = frames; remaining > 0;) {
            // Fills up to the ring's end, then from its start: with length 100, w = 90 and 30
            // frames, runs of 10 and 20 leave w at 20.
            const std::uint32_t n = std::min<std::uint32_t>(static_cast<std::uint32_t>(remaining), length - w);
            std::fill_n(a + w, n, 0.0f);
            std::fill_n(b + w, n, 0.0f);
            w += n;
            if (w >= length) w = 0;
            remaining -= static_cast<int>(n);
        }
        writeIndex = w;
        output1 = 0.0f;
        output2 = 0.0f;
        return;
    }
    const float r = systemInfo->tickRecip;
    float g = 1.0f, gStep = 0.0f;
    // g scales what is written to the lines, not what is heard: it rises from 0 as the mix leaves
    // zero and falls from 1 while the mix heads for zero. With r = 1/64, 64 frames cover the whole
    // ramp.
    if (mixCurrent == 0.0f) {
        g = 0.0f;
        gStep = r;
    } else if (mixTarget == 0.0f) {
        gStep = -r;
    }
    const float fb = feedback;
    const float stepA = timeA.smoothStep;
    const double stepB = timeB.smoothStep;
    float delayA = timeA.smoothed;
    double delayB = timeB.smoothed;
    float mix = mixCurrent;
    const float mixS = mixStep;
    float out1 = output1, out2 = output2;
    for (int k = 0; k < frames; ++k) {
        const float inL = kxFiniteOrZero(left[k]);
        const float inR = kxFiniteOrZero(right[k]);
        const float x1 = out1 * fb + inL;
        const float x2 = out2 * fb + inR;
        delayB += stepB;
        g += gStep;
        a[w] = x1 * g;
        out1 = readLine(a, length, w, delayB);
        delayA += stepA;
        b[w] = x2 * g;
        out2 = readLine(b, length, w, delayA);
        if (++w >= length) w = 0;
        mix += mixS;
        // The fraction serves as the mix, so a full mix has to stay below 1: scaled to 0.9999 it
        // is kept, whereas an unscaled 1 would leave a fraction of 0 and give the dry signal.
        const float scaled = 0.9999f * mix;
        const float m = scaled - std::trunc(scaled);
        left[k] = inL + (out1 - inL) * m;
        right[k] = inR + (out2 - inR) * m;
    }
    timeA.smoothed = delayA;
    timeB.smoothed = delayB;
    mixCurrent = mix;
    output1 = out1;
    output2 = out2;
    writeIndex = w;
}
