/*
 * Crushes stereo audio by holding samples and cutting them to multiples of a step, then blends the
 * result with the input. Parameter 0 sets the step, parameter 1 the speed of the hold clock and
 * parameter 2 the share of the driven signal. clock() sets the wet and drive ramps once per tick,
 * and blockprocess() advances them sample by sample. Filters, hold phase and held values carry
 * over between blocks.
 */
#include "KxBitCrushQuorm2.h"

#include "KxBPMChangeManager.h"
#include "KxBsmallfilter.h"
#include "KxDriveShape.h"
#include "KxStereoLanes.h"
#include "KxRamp.h"
#include "KxSystemInfo.h"

#include <algorithm>
#include <cmath>

namespace {

// The hold clock runs at 44.1 kHz whatever the rate: q × 44100 values per second.
constexpr float kHoldRange = 44100.0f;

// Cuts towards zero: with a step of 0.125, 0.37 becomes 0.25 and -0.37 becomes -0.25. The step
// must not be 0.
inline float quantise(float held, float step) { return std::trunc(held / step) * step; }

} // namespace

KxBitCrushQuorm2::KxBitCrushQuorm2(int id_, KxSystemInfo& info) : KxEffect(id_, 3, info, nullptr) {
    setName("bitchcrush_c");
    leftPre = new KxBsmallfilter(memoryManager, 1.0, KxBsmallfilter::highOutput);
    rightPre = new KxBsmallfilter(memoryManager, 1.0, KxBsmallfilter::highOutput);
    leftPost = new KxBsmallfilter(memoryManager, 1.0, KxBsmallfilter::lowOutput);
    rightPost = new KxBsmallfilter(memoryManager, 1.0, KxBsmallfilter::lowOutput);
    reset();
    // Must precede setParameter(1), which multiplies by the inverseRatio computed here.
    onSRATEChange();
    const char* parameterNames[3] = {"bit", "srate", "dist"};
    for (unsigned i = 0; i < 3; ++i) describeParameter(i, parameterNames[i], 0.5f);
    setParameter(0, 0.0f);
    setParameter(1, 0.22f);
    setParameter(2, 0.22f);
    setdrywet(0.0f);
    wetLevel = wetStep = distLevel = distStep = 0.0f;
    if (info.bpmChangeManager) info.bpmChangeManager->addClient(this);
}

KxBitCrushQuorm2::~KxBitCrushQuorm2() {
    if (systemInfo->bpmChangeManager) systemInfo->bpmChangeManager->removeClient(this);
    delete leftPre;
    delete rightPre;
    delete leftPost;
    delete rightPost;
}

// The two ratios are reciprocal: at 88200 Hz rateRatio is 2 and inverseRatio 0.5, so the hold
// clock advances half as far per sample.
void KxBitCrushQuorm2::onSRATEChange() {
    const float rate = systemInfo->sampleRate;
    rateRatio = rate * 2.2675737e-5f;
    inverseRatio = 44100.0f / rate;
}

void KxBitCrushQuorm2::reset() {
    kxResetDriveFilters(*leftPre, *rightPre, *leftPost, *rightPost);
}

void KxBitCrushQuorm2::setParameter(unsigned index, float value) {
    if (index > 2) return;
    values[index] = value;
    switch (index) {
    case 0: {
        bit = value;
        bitOver8 = 0.125f * value;
        // A value of 0.5 gives a step of 0.0625, and 8 or more gives 1. The lower bound keeps the
        // division below finite when the value is 0.
        step = std::clamp(bitOver8.load(), 1e-6f, 1.0f);
        if (!(step >= 1e-6f)) step = 1e-6f;   // NaN
        const float inverse = 1.0f / step;
        // Cuts the values held now again, so a new depth is heard from the next block on and not
        // only at the next hold.
        quantisedLeft = std::trunc(heldLeft * inverse) * step;
        quantisedRight = std::trunc(heldRight * inverse) * step;
        break;
    }
    case 1: {
        srate = value;
        srateLimited = std::clamp(value, 0.0125f, 1.0f);
        if (!(srateLimited >= 0.0125f)) srateLimited = 0.0125f;   // NaN
        // Rounds down to a multiple of 1/80: 0.22 × 80 = 17.6 becomes 17, giving 0.2125. At 44.1
        // kHz that is about 9371 holds per second.
        srateQuantised = static_cast<float>(static_cast<int>(srateLimited * 80.0f)) * 0.0125f;
        holdIncrement = srateQuantised * inverseRatio;
        break;
    }
    default:
        // The shaper's share: beyond 1 it would amplify the input it replaces.
        distTarget = boundedValue(index, value);
        break;
    }
}

// blockprocess() adds the steps without comparing the levels with their targets, so a ramp ends
// only when the next call here sets a new step.
void KxBitCrushQuorm2::clock() {
    const float r = systemInfo->tickRecip;
    kxramp::start(wetLevel, wetGain, wetStep, r);
    kxramp::start(distLevel, distTarget, distStep, r);
}

bool KxBitCrushQuorm2::needsClock() const { return true; }

void KxBitCrushQuorm2::setdrywet(float amount) { wetGain = amount; }

void KxBitCrushQuorm2::getParameterValueString(unsigned, float, char*) {}

void KxBitCrushQuorm2::blockprocess(float* left, float* right, int frames) {
    // A wet target of 0 is not enough to stop, since a step other than 0 means the level is still
    // moving. At rest the buffers pass unchanged and the hold clock stands still.
    if (wetGain == 0.0f && wetStep == 0.0f) return;
    if (frames < 1) return;
    // The sample loop works on copies, left and right side by side: the output writes
    // may alias any member, which would otherwise be reloaded and stored every sample.
    // The shared values are read once per block; a bit depth arriving within one
    // re-quantises at the next hold.
    KxStereoDriveStage stage(*leftPre, *rightPre, *leftPost, *rightPost);
    const float wStep = wetStep, tStep = distStep;
    const float increment = holdIncrement;
    const float q = step;
    float w = wetLevel, t = distLevel;
    float phase = holdPhase, index = holdIndex, lastIndex = lastHoldIndex;
    KxStereoFloats quantised = {quantisedLeft, quantisedRight};
    KxStereoFloats held = {0.0f, 0.0f};
    bool heldAny = false;
    for (int i = 0; i < frames; ++i) {
        const KxStereoFloats in = kxStereoFiniteOrZero(KxStereoFloats{left[i], right[i]});
        w += wStep;
        t += tStep;
        const KxStereoFloats shaped = stage.run(in);
        phase += increment;
        // Written as a negated test so that a NaN phase also returns to 0.
        if (!(phase < kHoldRange)) phase = 0.0f;
        index = static_cast<float>(static_cast<int>(phase + 1.0f));
        // A new value is taken when the whole part of the phase changes. From phase 0 with an
        // increment of 0.2125, the index stays 1 for four samples and becomes 2 at the fifth,
        // where the phase is 1.0625.
        if (index != lastIndex) {
            lastIndex = index;
            held = shaped * 0.1f * t + in * (1.0f - t);
            quantised = KxStereoFloats{quantise(held[0], q), quantise(held[1], q)};
            heldAny = true;
        }
        const KxStereoFloats out = quantised * w + in * (1.0f - w);
        left[i] = out[0];
        right[i] = out[1];
    }
    stage.store(*leftPre, *rightPre, *leftPost, *rightPost);
    wetLevel = w;
    distLevel = t;
    holdPhase = phase;
    holdIndex = index;
    lastHoldIndex = lastIndex;
    // `held` starts each block at zero, so storing it after a block without a hold would wipe the
    // values setParameter(0) cuts again.
    if (heldAny) {
        heldLeft = held[0];
        heldRight = held[1];
        quantisedLeft = quantised[0];
        quantisedRight = quantised[1];
    }
}
