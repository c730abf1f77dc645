/*
 * Works at two rates. Once per control tick clock() moves the LFO, turns its phase into one
 * all-pass coefficient per channel and starts the wet ramp; blockprocess() then runs the samples
 * through a loop picked from a table by stage count. setParameter() may run on another thread, so
 * for a new stage count it merely flags a chain reset, which clock() and both block methods serve
 * before they touch the chain.
 */
#include "KxPhaser.h"

#include "KxBPMChangeManager.h"
#include "KxMemoryManager.h"
#include "KxRamp.h"
#include "DefSyncListCreator.h"
#include "KxSyncList.h"
#include "KxStereoLanes.h"
#include "KxSystemInfo.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;

// Sine-like sweep of a phase in [-pi, pi) to an all-pass coefficient.
inline float sweepCoefficient(float p, float minimum, float maximum) {
    // A parabola that is 0 at -pi, 0 and pi, then a correction towards a sine: at pi/4 it gives
    // 0.75, corrected to about 0.7078, against a true 0.7071.
    float s = p * 1.2732395f - std::fabs(p) * p * 0.4052847f;
    s = (std::fabs(s) * s - s) * 0.225f + s;
    // Maps -1..1 onto minimum..maximum. At 44100 Hz and phase 0, f is about 0.0463 and the
    // coefficient about 0.912; a positive f keeps it between -1 and 1, where the stages are
    // stable.
    const float f = (s * 0.5f + 0.5f) * (maximum - minimum) + minimum;
    return (1.0f - f) / (1.0f + f);
}

// Folds the upper side only, so p must not lie below -pi.
inline float wrapPhase(float p) {
    while (p >= kPi) p -= kTwoPi;
    return p;
}

// One channel (a float) or both side by side (KxStereoFloats) through the feedback
// loop and the active stages.
template <class Sample>
inline Sample runChain(Sample in, float feedbackGain, Sample& last, const Sample* a, Sample* state, int stages) {
    // The tiny offset keeps a decaying chain out of denormal numbers. The feedback uses the
    // previous sample's output, so last has to survive from block to block.
    Sample x = (in + 1e-10f) + feedbackGain * last;
    for (int k = 0; k < stages; ++k) {
        // The old state is needed here before the next line replaces it, and x must stay this
        // stage's input until both lines are done.
        const Sample y = state[k] - a[k] * x;
        state[k] = a[k] * y + x + 1e-10f;
        x = y;
    }
    last = x;
    return x;
}

inline int stagesFor(float v) {
    // A value of 0.7 gives 4.2 + 1.5 = 5.7, hence the 5 stages that the constructor sets.
    const float s = v * 6.0f + 1.5f;
    // Values far outside 0..1 (or NaN) stay within the stage arrays.
    if (!(s >= 0.0f)) return 0;
    if (s >= static_cast<float>(KxPhaser::kMaxStages)) return KxPhaser::kMaxStages;
    return static_cast<int>(s);
}

} // namespace

KxPhaser::KxPhaser(int id_, KxSystemInfo& info, KxPowerSyncList* lists)
    : KxEffect(id_, 5, info, lists ? lists : getDefaultPowerSyncList()) {
    setName("Phaser");
    describeParameter(0, "Rate", 0.5f);
    describeParameter(1, "Feedback", 0.5f);
    describeParameter(2, "Depth", 0.5f);
    describeParameter(3, "Stages", 0.5f);
    describeParameter(4, "Width", 0.5f);
    values[0] = 0.2f;
    values[1] = 0.7f;
    values[2] = 0.7f;
    values[3] = 0.7f;
    values[4] = 0.5f;
    feedback = 0.85f * 0.7f;
    depth = 0.7f;
    if (stages != 5) {
        stages = 5;
        reset();
    }
    setParameter(4, 0.5f);
    phase = 0.0f;
    phaseStep = 0.0f;
    width = 0.0f;
    wetLevel = 0.0f;
    wetStep = 0.0f;
    reset();
    // Also derives phaseStep from values[0], by way of onBPMChange().
    onSRATEChange();
    setdrywet(0.0f);
    if (memoryManager) {
        memoryManager->addResetMemory(leftCoefficients, sizeof leftCoefficients);
        memoryManager->addResetMemory(leftStates, sizeof leftStates);
        memoryManager->addResetMemory(rightCoefficients, sizeof rightCoefficients);
        memoryManager->addResetMemory(rightStates, sizeof rightStates);
        memoryManager->addResetMemory(&lastLeft, sizeof lastLeft);
        memoryManager->addResetMemory(&lastRight, sizeof lastRight);
    }
    if (systemInfo->bpmChangeManager) systemInfo->bpmChangeManager->addClient(this);
}

KxPhaser::~KxPhaser() {
    // The manager holds addresses inside this object, so each is withdrawn before the memory goes.
    if (memoryManager) {
        memoryManager->removeResetMemory(leftCoefficients);
        memoryManager->removeResetMemory(leftStates);
        memoryManager->removeResetMemory(rightCoefficients);
        memoryManager->removeResetMemory(rightStates);
        memoryManager->removeResetMemory(&lastLeft);
        memoryManager->removeResetMemory(&lastRight);
    }
    if (systemInfo->bpmChangeManager) systemInfo->bpmChangeManager->removeClient(this);
}

int KxPhaser::syncIndex(float value) const {
    const KxSyncList* list = currentSyncList();
    if (!list || list->count == 0) return -1;
    // Rounds to the nearest entry: with 9 entries, 0.4 gives 3.2 + 0.5 = 3.7 and so index 3. The
    // negated test below also sends NaN to 0.
    const float k = (list->countF - 1.0f) * value + 0.5f;
    if (!(k >= 0.0f)) return 0;
    const int last = static_cast<int>(list->count) - 1;
    return k >= static_cast<float>(last) ? last : static_cast<int>(k);
}

void KxPhaser::setParameter(unsigned index, float raw) {
    if (index > 4) return;
    values[index] = raw;
    const float value = boundedValue(index, raw);
    const KxSystemInfo& info = *systemInfo;
    switch (index) {
    case 0:
        if (synced) {
            const int k = syncIndex(value);
            const double beats = k < 0 ? 0.0 : currentSyncList()->entries[k].beats;
            const long long n = static_cast<long long>(info.samplesPerBeatD * beats);
            // n is the LFO period in samples, and 0 makes the sweep stand still. Four beats at 120
            // BPM and 44100 Hz are 88200 samples; a tick of 64 samples then moves the phase by
            // about 0.00456.
            phaseStep = n == 0 ? 0.0f : info.tickLength * kTwoPi / static_cast<float>(n);
        } else {
            // The period falls from about one second at 0 to 0.0001 s at 1, where the excess over
            // 1 avoids a division by zero. The cap below then limits the LFO to half a turn per
            // tick.
            const float period = (1.0001f - value) * info.sampleRate;
            phaseStep = info.tickLength * kTwoPi / period;
            if (phaseStep > kPi) phaseStep = kPi;
            // A value above 1 would run the LFO backwards out of its range.
            if (!(phaseStep >= 0.0f)) phaseStep = 0.0f;
        }
        break;
    case 1:
        feedback = 0.85f * value;
        break;
    case 2:
        depth = value;
        break;
    case 3: {
        const int n = stagesFor(value);
        if (n != stages) {
            stages = n;
            // Set after the new count is stored, so the reset that answers it finds that count in
            // place.
            chainResetPending.store(true);
        }
        break;
    }
    default:
        // clock() multiplies this by pi, so full width puts the channels a quarter turn apart.
        width = 0.5f * value;
        break;
    }
}

void KxPhaser::setAttribute(int attribute, int value) {
    // phaseStep isn't derived again here; the new mode counts from the next rate or tempo change.
    if (attribute == 0) synced = value;
}

void KxPhaser::onBPMChange() { setParameter(0, values[0]); }

void KxPhaser::onSRATEChange() {
    sweepMinimum = 880.0f / systemInfo->sampleRate;
    sweepMaximum = 3200.0f / systemInfo->sampleRate;
    onBPMChange();
    reset();
}

void KxPhaser::takePendingReset() {
    // The exchange reads and clears the flag in one step, so a request posted during reset() stays
    // for the next call.
    if (chainResetPending.exchange(false)) reset();
}

void KxPhaser::reset() {
    // Zero coefficients turn each stage into a plain one-sample delay until clock() fills them
    // again.
    std::memset(leftCoefficients, 0, sizeof leftCoefficients);
    std::memset(leftStates, 0, sizeof leftStates);
    std::memset(rightCoefficients, 0, sizeof rightCoefficients);
    std::memset(rightStates, 0, sizeof rightStates);
    lastLeft = 0.0f;
    lastRight = 0.0f;
}

bool KxPhaser::prepare() {
    phase = 0.0f;
    reset();
    clock();
    return true;
}

bool KxPhaser::needsClock() const { return true; }
void KxPhaser::setdrywet(float amount) { wetGain = amount; }

void KxPhaser::clock() {
    takePendingReset();
    // The same wet condition as in atRest(), which promises that such a tick changes nothing;
    // alter both together.
    if (wetLevel == 0.0f && wetGain == 0.0f && wetStep == 0.0f) return;
    phase = wrapPhase(phase + phaseStep);
    if (stages > 0) {
        const float rightPhase = wrapPhase(width * kPi + phase);
        const float aL = sweepCoefficient(phase, sweepMinimum, sweepMaximum);
        const float aR = sweepCoefficient(rightPhase, sweepMinimum, sweepMaximum);
        for (int k = 0; k < stages; ++k) {
            leftCoefficients[k] = aL;
            rightCoefficients[k] = aR;
        }
    }
    kxramp::start(wetLevel, wetGain, wetStep, systemInfo->tickRecip, kxramp::kSnapLow,
                  kxramp::kSnapHighNarrow);
}

namespace {

// The block loop for a chain of N stages: both channels side by side, the states,
// coefficients and levels in registers (the output writes may alias the members).
template <int N>
void runStages(float* left, float* right, int frames, KxPhaser& p, float fb, float dp, float step) {
    KxStereoFloats a[N > 0 ? N : 1], state[N > 0 ? N : 1];
    for (int k = 0; k < N; ++k) {
        a[k] = KxStereoFloats{p.leftCoefficients[k], p.rightCoefficients[k]};
        state[k] = KxStereoFloats{p.leftStates[k], p.rightStates[k]};
    }
    KxStereoFloats last = {p.lastLeft, p.lastRight};
    float w = p.wetLevel;
    for (int i = 0; i < frames; ++i) {
        const KxStereoFloats in = {left[i], right[i]};
        const KxStereoFloats x = runChain(in, fb, last, a, state, N);
        w += step;
        // The wet side keeps 0.75 of the input beside the chain: at w = 1 and a depth of 0.7 the
        // output is 0.75 * in + 0.7 * x, plus the tiny offset.
        const KxStereoFloats out = in * (1.0f - w) + (0.75f * in + 7.5e-11f + dp * x) * w;
        left[i] = out[0];
        right[i] = out[1];
    }
    for (int k = 0; k < N; ++k) {
        p.leftStates[k] = state[k][0];
        p.rightStates[k] = state[k][1];
    }
    p.lastLeft = last[0];
    p.lastRight = last[1];
    if (frames > 0) p.wetLevel = w;
}

using StageLoop = void (*)(float*, float*, int, KxPhaser&, float, float, float);

template <int... N>
constexpr std::array<StageLoop, sizeof...(N)> stageLoops(std::integer_sequence<int, N...>) {
    // Entry k runs k stages, so a stage count indexes the table directly.
    return {&runStages<N>...};
}

// One loop per stage count, 0 to kMaxStages.
constexpr auto kStageLoops = stageLoops(std::make_integer_sequence<int, KxPhaser::kMaxStages + 1>{});

} // namespace

void KxPhaser::blockprocess(float* left, float* right, int frames) {
    takePendingReset();
    if (wetLevel == 0.0f) {
        if (wetStep == 0.0f) return;
        // A fade-in starts from a fresh chain.
        std::memset(leftStates, 0, sizeof leftStates);
        // The coefficients stay, as clock() sets them before it starts the ramp.
        std::memset(rightStates, 0, sizeof rightStates);
        lastLeft = 0.0f;
        lastRight = 0.0f;
        phase = 0.0f;
    }
    // One copy serves both the check and the table access, since setParameter() may change stages
    // in between.
    const int n = stages;
    // stagesFor keeps the count within 0..kMaxStages.
    if (n < 0 || n > kMaxStages) return;
    kStageLoops[static_cast<size_t>(n)](left, right, frames, *this, feedback, depth, wetStep);
}

// The fully wet mix: it neither reads nor moves wetLevel, but shares the chain's states with
// blockprocess().
void KxPhaser::blockprocessWet(float* left, float* right, int frames) {
    takePendingReset();
    const int n = stages;
    for (int i = 0; i < frames; ++i) {
        const float cL = runChain(left[i], feedback, lastLeft, leftCoefficients, leftStates, n);
        const float cR = runChain(right[i], feedback, lastRight, rightCoefficients, rightStates, n);
        left[i] = 0.75f * left[i] + 7.5e-11f + depth * cL;
        right[i] = 0.75f * right[i] + 7.5e-11f + depth * cR;
    }
}

void KxPhaser::getParameterValueString(unsigned index, float value, char* out) {
    switch (index) {
    case 0:
        if (synced) {
            // Without a usable list the index is -1 and out is left untouched.
            const int k = syncIndex(value);
            if (k >= 0) std::snprintf(out, kTextSize, "%s", currentSyncList()->entries[k].name);
        } else {
            std::snprintf(out, kTextSize, "%3.2f", static_cast<double>(value * 100.0f));
        }
        break;
    case 1:
    case 2:
    case 4:
        std::snprintf(out, kTextSize, "%3.2f %%", static_cast<double>(value * 100.0f));
        break;
    case 3:
        std::snprintf(out, kTextSize, "%d Stages", stagesFor(value));
        break;
    default:
        break;
    }
}

void KxPhaser::fillParamMenu(unsigned index, std::vector<std::string>& entries) const {
    if (index == 0) {
        const KxSyncList* list = currentSyncList();
        if (!list) return;
        for (unsigned k = 0; k < list->count; ++k) entries.emplace_back(list->entries[k].name);
    } else if (index == 3) {
        char text[16];
        for (int k = 1; k <= 8; ++k) {
            std::snprintf(text, sizeof text, "%d Stage", k);
            entries.emplace_back(text);
        }
    }
}

// For the rate it reports the sync list's length whether or not synced is set, just as the menu
// lists the entries.
float KxPhaser::getNumSteps(unsigned index, int) const {
    if (index == 3) return 8.0f;
    if (index == 0) {
        const KxSyncList* list = currentSyncList();
        return list ? list->countF : 0.0f;
    }
    return 0.0f;
}
