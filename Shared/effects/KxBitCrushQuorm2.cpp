#include "KxBitCrushQuorm2.h"

#include "KxBPMChangeManager.h"
#include "KxBsmallfilter.h"
#include "KxDriveShape.h"
#include "KxFinite.h"
#include "KxRamp.h"
#include "KxSystemInfo.h"

#include <algorithm>
#include <cmath>

namespace {

// The hold clock runs at 44.1 kHz whatever the rate: q × 44100 values per second.
constexpr float kHoldRange = 44100.0f;

inline float quantise(float held, float step) { return std::trunc(held / step) * step; }

} // namespace

KxBitCrushQuorm2::KxBitCrushQuorm2(int id_, KxSystemInfo& info) : KxEffect(id_, 3, info, nullptr) {
    setName("bitchcrush_c");
    leftPre = new KxBsmallfilter(memoryManager, 1.0, KxBsmallfilter::highOutput);
    rightPre = new KxBsmallfilter(memoryManager, 1.0, KxBsmallfilter::highOutput);
    leftPost = new KxBsmallfilter(memoryManager, 1.0, KxBsmallfilter::lowOutput);
    rightPost = new KxBsmallfilter(memoryManager, 1.0, KxBsmallfilter::lowOutput);
    reset();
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
        step = std::clamp(bitOver8.load(), 1e-6f, 1.0f);
        if (!(step >= 1e-6f)) step = 1e-6f;   // NaN
        const float inverse = 1.0f / step;
        quantisedLeft = std::trunc(heldLeft * inverse) * step;
        quantisedRight = std::trunc(heldRight * inverse) * step;
        break;
    }
    case 1: {
        srate = value;
        srateLimited = std::clamp(value, 0.0125f, 1.0f);
        if (!(srateLimited >= 0.0125f)) srateLimited = 0.0125f;   // NaN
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

void KxBitCrushQuorm2::clock() {
    const float r = systemInfo->tickRecip;
    kxramp::start(wetLevel, wetGain, wetStep, r);
    kxramp::start(distLevel, distTarget, distStep, r);
}

bool KxBitCrushQuorm2::needsClock() const { return true; }

void KxBitCrushQuorm2::setdrywet(float amount) { wetGain = amount; }

void KxBitCrushQuorm2::getParameterValueString(unsigned, float, char*) {}

void KxBitCrushQuorm2::shape(KxBsmallfilter& pre, KxBsmallfilter& post, float x, float& shaped) const {
    shaped = kxDriveShape(pre, post, x);
}

void KxBitCrushQuorm2::blockprocess(float* left, float* right, int frames) {
    if (wetGain == 0.0f && wetStep == 0.0f) return;
    for (int i = 0; i < frames; ++i) {
        const float inL = kxFiniteOrZero(left[i]);
        const float inR = kxFiniteOrZero(right[i]);
        const float w = (wetLevel += wetStep);
        const float t = (distLevel += distStep);
        float shapedL, shapedR;
        shape(*leftPre, *leftPost, inL, shapedL);
        shape(*rightPre, *rightPost, inR, shapedR);
        holdPhase += holdIncrement;
        if (!(holdPhase < kHoldRange)) holdPhase = 0.0f;
        holdIndex = static_cast<float>(static_cast<int>(holdPhase + 1.0f));
        if (holdIndex != lastHoldIndex) {
            lastHoldIndex = holdIndex;
            heldLeft = shapedL * 0.1f * t + inL * (1.0f - t);
            heldRight = shapedR * 0.1f * t + inR * (1.0f - t);
            quantisedLeft = quantise(heldLeft, step);
            quantisedRight = quantise(heldRight, step);
        }
        left[i] = quantisedLeft * w + inL * (1.0f - w);
        right[i] = quantisedRight * w + inR * (1.0f - w);
    }
}
