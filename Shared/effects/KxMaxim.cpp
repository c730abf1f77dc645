/*
 * Scales both channels by one gain per sample, worked out from a peak follower on the left
 * channel. Parameter 0 sets how fast the follower falls and parameter 1 how much of the gain curve
 * is applied. The release time scales with base, so update recomputes base first and then sets the
 * parameters again.
 */
#include "KxMaxim.h"

#include "KxFinite.h"
#include "KxSystemInfo.h"

#include <algorithm>
#include <cmath>

KxMaxim::KxMaxim(long id_, KxSystemInfo& info, KxPowerSyncList* syncLists_)
    : KxEffect(static_cast<int>(id_), 2, info, syncLists_) {
    setName("maxim");
    base = info.samplesPerBeat * 1999999.9f / (info.sampleRate * 16000.0f);
    describeParameter(0, "rel", 0.0f);
    describeParameter(1, "max", 0.6699f);
    setParameter(0, 0.0f);
    setParameter(1, 0.6699f);
}

KxMaxim::~KxMaxim() = default;

void KxMaxim::update(bool) {
    base = systemInfo->samplesPerBeat * 1999999.9f / (systemInfo->sampleRate * 16000.0f);
    setParameter(0, release);
    setParameter(1, amount);
}

void KxMaxim::setParameter(unsigned index, float value) {
    if (index > 1) return;
    values[index] = value;
    const float v = boundedValue(index, value);
    if (index == 0) {
        release = v;
        const float releaseMs = (7.0f * v + 1.0f) * base;
        decayFactor = 1.0f / (releaseMs * systemInfo->samplesPerMs + 1e-9f);
    } else {
        amount = v;
    }
}

double KxMaxim::curve(float level, float limit) {
    const float g = std::clamp(20.0f * std::log10(level + 1e-8f) + 40.0f, 0.0f, 120.0f) * 0.025f + 1.0f;
    const double u = static_cast<double>(std::min(limit, g) * 0.25f);
    return std::pow(10.0, 2.0 * (4.0 * u * (1.0 - u) - static_cast<double>(g)) + 2.0);
}

void KxMaxim::blockprocess(float* left, float* right, int frames) {
    const float factor = decayFactor;
    const float share = amount;
    for (int i = 0; i < frames; ++i) {
        peak = std::max(peak - decay, 0.0f);
        // A sample that is no finite number must not stick in the follower.
        const float a = std::fabs(kxFiniteOrZero(left[i]));
        if (a > peak) {
            peak = a;
            // The step is a fixed share of the new peak, so the fall is a straight line reaching
            // zero after about 1 / factor samples, however high the peak was.
            decay = factor * a;
        }
        const float gain = (static_cast<float>(curve(peak, curveLimit)) - unity) * share + unity;
        left[i] *= gain;
        right[i] *= gain;
    }
}
