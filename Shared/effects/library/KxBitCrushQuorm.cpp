/*
 * Truncates samples to multiples of a step and repeats each result until a phase counter reaches
 * another whole number. setParameter derives the step, its inverse and the phase increment;
 * blockprocess copies them once at its start, so a new value is heard from the next block. The
 * phase and the held samples carry over between blocks.
 */
#include "KxBitCrushQuorm.h"

#include "KxEffectRegistration.h"
#include "KxSystemInfo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

KxBitCrushQuorm::KxBitCrushQuorm(int id_, KxSystemInfo& info) : KxEffect(id_, 2, info, nullptr) {
    setName("bitchcrush_c");
    rateRatio = 44100.0f / info.sampleRate;
    describeParameter(0, "bit", 0.5f);
    setParameter(0, 0.0f);
    describeParameter(1, "srate", 0.5f);
    setParameter(1, 0.22f);
    kxRegisterEffect(*this, {});
}

KxBitCrushQuorm::~KxBitCrushQuorm() { kxUnregisterEffect(*this, {}); }

void KxBitCrushQuorm::onSRATEChange() { rateRatio = 44100.0f / systemInfo->sampleRate; }

void KxBitCrushQuorm::setParameter(unsigned index, float value) {
    if (index > 1) return;
    values[index] = value;
    const float v = boundedValue(index, value);
    if (index == 0) {
        // The floor keeps the inverse finite at v = 0. At v = 1 the step is 0.125, so 0.3 becomes
        // trunc(2.4) x 0.125 = 0.25.
        const double step = std::clamp(static_cast<double>(0.125f * v), 1e-6, 1.0);
        q = step;
        inverseQ = 1.0 / step;
    } else {
        // Works in steps of 1/80: 0.22 gives trunc(17.6) = 17, an increment of 0.2125 at 44.1 kHz
        // and a new sample about every 4.7.
        const float steps = std::trunc(std::clamp(v, 0.0125f, 1.0f) * 80.0f);
        holdIncrement = steps * 0.0125f * rateRatio;
    }
}

void KxBitCrushQuorm::clock() {}
void KxBitCrushQuorm::setdrywet(float amount) { mix = amount; }

void KxBitCrushQuorm::getParameterValueString(unsigned, float, char* out) {
    std::snprintf(out, kTextSize, "%s", "todo");
}

void KxBitCrushQuorm::blockprocess(float* left, float* right, int frames) {
    const float increment = holdIncrement;
    const float m = mix;
    const double step = q, inverse = inverseQ;
    for (int i = 0; i < frames; ++i) {
        holdPhase += increment;
        // The negated test also catches a NaN phase.
        if (!(holdPhase < 32.0f)) holdPhase = 0.0f;
        const float whole = std::trunc(holdPhase);
        if (whole != lastWholePhase) {
            lastWholePhase = whole;
            heldLeft = static_cast<float>(std::trunc(static_cast<double>(left[i]) * inverse) * step);
            heldRight = static_cast<float>(std::trunc(static_cast<double>(right[i]) * inverse) * step);
        }
        left[i] = left[i] + (heldLeft - left[i]) * m;
        right[i] = right[i] + (heldRight - right[i]) * m;
    }
}
