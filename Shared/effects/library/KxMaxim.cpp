#include "KxMaxim.h"

#include "KxFinite.h"
#include "KxSystemInfo.h"

#include <algorithm>
#include <cmath>

namespace {
// The curve's two steps, inlined into the block's loop.
[[gnu::always_inline]] inline float placeOf(float level) {
    return std::clamp(20.0f * std::log10(level + 1e-8f) + 40.0f, 0.0f, 120.0f) * 0.025f + 1.0f;
}
[[gnu::always_inline]] inline double curveOf(float place, float limit) {
    const double u = static_cast<double>(std::min(limit, place) * 0.25f);
    // 10 to that power, as e to it times ln 10: for every place 1 .. 4 that the level
    // can give, the nearest float is the one the power function of 10 gives, at well
    // under its cost.
    return std::exp((2.0 * (4.0 * u * (1.0 - u) - static_cast<double>(place)) + 2.0) * 2.302585092994045684);
}
} // namespace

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

float KxMaxim::curvePlace(float level) { return placeOf(level); }

double KxMaxim::curveAt(float place, float limit) { return curveOf(place, limit); }

double KxMaxim::curve(float level, float limit) { return curveAt(curvePlace(level), limit); }

void KxMaxim::blockprocess(float* left, float* right, int frames) {
    const float factor = decayFactor;
    const float share = amount;
    const float limit = curveLimit;
    if (limit != lastLimit_) {
        lastLimit_ = limit;
        lastPeak_ = lastPlace_ = -1.0f;
    }
    // The follower and the cached curve as locals: the stores into the channels could
    // alias the members, which would then be stored and reloaded at every sample.
    float held = peak, fall = decay;
    float seenPeak = lastPeak_, seenPlace = lastPlace_, seenCurve = lastCurve_;
    for (int i = 0; i < frames; ++i) {
        held = std::max(held - fall, 0.0f);
        // A sample that is no finite number must not stick in the follower.
        const float a = std::fabs(kxFiniteOrZero(left[i]));
        if (a > held) {
            held = a;
            fall = factor * a;
        }
        if (held != seenPeak) {
            seenPeak = held;
            const float place = placeOf(held);
            if (place != seenPlace) {
                seenPlace = place;
                seenCurve = static_cast<float>(curveOf(place, limit));
            }
        }
        const float gain = (seenCurve - unity) * share + unity;
        left[i] *= gain;
        right[i] *= gain;
    }
    peak = held;
    decay = fall;
    lastPeak_ = seenPeak;
    lastPlace_ = seenPlace;
    lastCurve_ = seenCurve;
}
