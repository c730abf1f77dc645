#include "KxTone.h"

#include "KxFinite.h"
#include "KxSystemInfo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

KxTone::KxTone(int id_, KxSystemInfo& info, KxPowerSyncList* syncLists_) : KxEffect(id_, 1, info, syncLists_) {
    setName("KxTone");
    describeParameter(0, "tone", 1.0f);
    values[0] = 1.0f;
    onSRATEChange();
}

KxTone::~KxTone() = default;

void KxTone::onSRATEChange() {
    // 2 pi x 1160 Hz
    x = 2.0f - std::cos(7288.4956f / systemInfo->sampleRate);
    pole = std::clamp(x - std::sqrt(x * x - 1.0f), 0.0f, 1.0f);
    coefficient = 1.0f - pole;
}

void KxTone::setParameter(unsigned index, float value) {
    if (index != 0) return;
    values[0] = value;
    // The whole part of the value picks entries of the three-entry table: held to 0..1,
    // with a value that is no number taken as 0.
    const float v = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
    toneValue = v;
    firstSource = sources[static_cast<int>(v + 1e-6f)];
    secondSource = sources[static_cast<int>(0.999999f + v)];
    fraction = v - std::trunc(v);
}

void KxTone::clock() {}
bool KxTone::needsClock() const { return true; }
void KxTone::setdrywet(float) {}

void KxTone::getParameterValueString(unsigned, float, char* out) { std::snprintf(out, kTextSize, "%s", "todo"); }

void KxTone::blockprocess(float* left, float* right, int frames) {
    const float* a = firstSource;
    const float* c = secondSource;
    const float t = fraction;
    const float k = coefficient;
    for (int i = 0; i < frames; ++i) {
        lastLeft = left[i];
        lastRight = right[i];
        // A sample that is no finite number would stay in the low-pass for good.
        const float in = kxFiniteOrZero(left[i]);
        previous = low;
        low = low + (in - low) * k;
        high = in - low;
        const float out = (*a + (*c - *a) * t) * 1.6f;
        lastOut = out;
        left[i] = out;
        right[i] = out;
    }
}
