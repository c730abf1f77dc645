#include "KxLevelDelay.h"

#include "KxBPMChangeManager.h"
#include "KxFinite.h"
#include "KxRamp.h"
#include "KxSystemInfo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <type_traits>

namespace {

// An echo lasts 1 / divisor beats: from 3/128 beat (Time 1) to 4 beats (Time 0).
constexpr float kDivisors[KxLevelDelay::kDivisorCount] = {
    128.0f / 3.0f, 32.0f, 64.0f / 3.0f, 16.0f, 32.0f / 3.0f, 8.0f, 16.0f / 3.0f, 4.0f,
    8.0f / 3.0f,   2.0f,  4.0f / 3.0f,  1.0f,  2.0f / 3.0f,  0.5f, 1.0f / 3.0f,  0.25f,
};
constexpr float kGlideMs = 32.0f;
constexpr float kMaxWidthOffset = 64.0f;

// Soft saturation inside the loop: within ±1.98 (the largest loop input for
// inputs within ±1) the output stays within ±1, so the echo cannot grow.
inline float saturate(float x) { return (1.0f - 0.25f * std::fabs(x)) * x; }

// Interpolated read `delay` samples behind the write index. The delay is kept
// two cells inside the line, as a glide may still hold a length from before
// the line shrank.
inline float clampDelay(float delay, int length) {
    const float maxDelay = static_cast<float>(length - 2);
    if (!(delay >= 0.0f)) delay = 0.0f;
    if (delay > maxDelay) delay = maxDelay;
    return delay;
}

// A delay that holds still within 0 .. length - 2 for a whole block needs no clamp.
inline bool holdsInside(float delay, float step, int length) {
    return step == 0.0f && clampDelay(delay, length) == delay;
}

// The same read where the position p is known to need no wrap: -1 < p and
// trunc(p) + 1 < length.
inline float readInside(const float* line, float position) {
    const int i = static_cast<int>(position);
    return line[i] + (position - static_cast<float>(i)) * (line[i + 1] - line[i]);
}

template <bool Clamp>
inline float readBehind(const float* line, int length, int writeIndex, float delay) {
    if (Clamp) delay = clampDelay(delay, length);
    float position = static_cast<float>(writeIndex) - delay;
    if (!(position > -1.0f)) position += static_cast<float>(length);
    const int i = static_cast<int>(position);
    int j = i + 1;
    if (j >= length) j = 0;
    return line[i] + (position - static_cast<float>(i)) * (line[j] - line[i]);
}

void glideTap(KxLevelDelay::Tap& tap, float ticks, float r) {
    kxramp::glide(tap.glideCurrent, tap.glideStep, tap.lastTarget, tap.counter, tap.target, ticks);
    kxramp::start(tap.smoothed, tap.glideCurrent, tap.smoothStep, r);
}

void jumpTap(KxLevelDelay::Tap& tap) {
    tap.lastTarget = tap.target;
    tap.glideCurrent = tap.target;
    tap.smoothed = tap.target;
    tap.smoothStep = 0.0f;
}

} // namespace

KxLevelDelay::KxLevelDelay(int id_, KxSystemInfo& info, KxPowerSyncList* syncLists_)
    : KxEffect(id_, 5, info, syncLists_) {
    setName("Quormdelay");
    std::copy(std::begin(kDivisors), std::end(kDivisors), divisors);
    lineLength = static_cast<int>(info.samplesPerBeat * 6.0f);
    for (KxArray<float>* line : {&lineA, &lineB}) {
        line->memoryManager = memoryManager;
        line->registered = true;
        line->aligned = true;
        line->alloc(static_cast<size_t>(lineLength));
    }
    if (info.bpmChangeManager) info.bpmChangeManager->addClient(this);
    onSRATEChange();
    const char* parameterNames[5] = {"Time_Le", "diff", "Feedbac", "width", "dry"};
    const float parameterDefaults[5] = {0.0f, 0.2699f, 0.1499f, 0.7198f, 0.0f};
    for (unsigned i = 0; i < 5; ++i) {
        describeParameter(i, parameterNames[i], parameterDefaults[i]);
        setParameter(i, parameterDefaults[i]);
    }
}

KxLevelDelay::~KxLevelDelay() {
    if (systemInfo->bpmChangeManager) systemInfo->bpmChangeManager->removeClient(this);
}

void KxLevelDelay::onBPMChange() {
    // four beats plus the 64-sample width offset and a guard sample
    lineLength = static_cast<int>(systemInfo->samplesPerBeat * 4.0f) + 65;
    const size_t n = static_cast<size_t>(lineLength);
    for (KxArray<float>* line : {&lineA, &lineB}) {
        if (line->capacity < n)
            line->alloc(n);   // the old echoes are dropped with the old storage
        else
            line->resize(n);
    }
    // An index beyond a shorter line writes once more and wraps; only storage
    // lost to a refused allocation can leave it outside.
    if (static_cast<size_t>(writeIndex) >= std::min(lineA.capacity, lineB.capacity)) writeIndex = 0;
    setParameter(0, raw[0]);
    setParameter(3, raw[3]);
}

void KxLevelDelay::onSRATEChange() {
    onBPMChange();
    jumpTap(leftTap);
    jumpTap(rightTap);
}

void KxLevelDelay::updateRightTarget() {
    time09 = 0.9f * raw[0];
    oneMinusTime09 = 1.0f - time09;
    widthOffset = kMaxWidthOffset * raw[3] * oneMinusTime09;
    rightTap.target = leftTap.target + widthOffset;
}

void KxLevelDelay::setParameter(unsigned index, float given) {
    if (index > 4) return;
    values[index] = given;
    // Feedback and diffusion past 1 would outgrow the saturation in the loop.
    const float value = boundedValue(index, given);
    switch (index) {
    case 0: {
        raw[0] = value;
        oneMinusTime = 1.0f - value;
        timeSteps = oneMinusTime * 15.0f;
        timeStepsRounded = timeSteps + 0.5f;
        const float steps = timeStepsRounded;
        const int k = steps > 0.0f ? (steps < 15.0f ? static_cast<int>(steps) : 15) : 0;
        divisor = divisors[k];
        leftTap.target = systemInfo->samplesPerBeat / divisor;
        updateRightTarget();
        break;
    }
    case 1:
        raw[1] = value;
        diffusion = 0.19f * value;
        break;
    case 2:
        raw[2] = value;
        feedback = 0.79f * value;
        break;
    case 3:
        raw[3] = value;
        updateRightTarget();
        break;
    default:
        raw[4] = value;
        break;
    }
}

void KxLevelDelay::clock() {
    const KxSystemInfo& info = *systemInfo;
    const float ticks = info.ticksPerMs * kGlideMs;
    glideTap(leftTap, ticks, info.tickRecip);
    glideTap(rightTap, ticks, info.tickRecip);
    kxramp::start(wetLevel, wetTarget, wetStep, info.tickRecip);
    kxramp::start(dryLevel, raw[4], dryStep, info.tickRecip);
}

bool KxLevelDelay::needsClock() const { return true; }

void KxLevelDelay::setdrywet(float amount) { wetTarget = amount; }

void KxLevelDelay::getParameterValueString(unsigned, float, char* out) {
    std::snprintf(out, kTextSize, "%s", "todo");
}

void KxLevelDelay::blockprocess(float* left, float* right, int frames) {
    float* a = lineA.data;
    float* b = lineB.data;
    if (frames <= 0 || !a || !b) return;
    const int length = lineLength;
    int w = writeIndex;
    if (rampsIdle()) {
        // Lane off: the samples pass untouched while the echo memory empties.
        for (int remaining = frames; remaining > 0;) {
            const int n = std::min(remaining, length - w);
            std::fill_n(a + w, n, 0.0f);
            std::fill_n(b + w, n, 0.0f);
            w += n;
            if (w >= length) w = 0;
            remaining -= n;
        }
        writeIndex = w;
        return;
    }
    // The block's settings, ramps and loop state as locals: the stores into the lines
    // and the samples cannot alias them, so they stay in registers.
    const float fb = feedback, diff = diffusion;
    const float leftStep = leftTap.smoothStep, rightStep = rightTap.smoothStep;
    const float wetS = wetStep, dryS = dryStep;
    float leftDelay = leftTap.smoothed, rightDelay = rightTap.smoothed;
    float wet = wetLevel, dry = dryLevel;
    float outL = leftOutput, outR = rightOutput;
    // One sample at a time, in the order the echo loop runs.
    auto serial = [&](auto clamp, int from, int n) {
        constexpr bool kClamp = decltype(clamp)::value;
        for (int i = from; i < from + n; ++i) {
            const float inL = kxFiniteOrZero(left[i]);
            const float inR = kxFiniteOrZero(right[i]);
            leftDelay += leftStep;
            wet += wetS;
            dry += dryS;
            const float fromLeft = fb * outL + inL;
            rightDelay += rightStep;
            a[w] = saturate(fb * outR + inR + diff * outL);
            outR = readBehind<kClamp>(a, length, w, rightDelay);
            b[w] = saturate(diff * outR + fromLeft);
            outL = readBehind<kClamp>(b, length, w, leftDelay);
            if (++w >= length) w = 0;
            left[i] = inL * dry + outL * wet;
            right[i] = inR * dry + outR * wet;
        }
    };
    // The same samples in two passes, for a stretch of n samples that does not wrap the
    // line and that both held delays reach beyond (by more than n + 3 samples, so that
    // no read lands on a cell the stretch writes before that read): every read then
    // sees what was written before the stretch, and the reads can all come first. The
    // second pass has no sample-to-sample dependency left and runs on vectors.
    constexpr int kStretch = 64;
    auto twoPass = [&](int from, int n) {
        float readL[kStretch + 1], readR[kStretch + 1], wets[kStretch], drys[kStretch];
        readL[0] = outL;
        readR[0] = outR;
        // Held delays: a zero step added once leaves them as adding it at every sample would.
        leftDelay += leftStep;
        rightDelay += rightStep;
        const float dL = leftDelay, dR = rightDelay;
        const bool ramps = wetS != 0.0f || dryS != 0.0f;
        if (ramps) {
            for (int k = 0; k < n; ++k) {
                wet += wetS;
                dry += dryS;
                wets[k] = wet;
                drys[k] = dry;
            }
        } else {  // likewise the levels
            wet += wetS;
            dry += dryS;
        }
        // Positions grow with the sample: when the first reads without wrapping back and
        // the last without wrapping forward, no sample of the stretch wraps.
        const float first = static_cast<float>(w), last = static_cast<float>(w + n - 1);
        const bool wrapFree = first - dL > -1.0f && first - dR > -1.0f &&
                              static_cast<int>(last - dL) + 1 < length && static_cast<int>(last - dR) + 1 < length;
        if (wrapFree) {
            for (int k = 0; k < n; ++k) {
                readR[k + 1] = readInside(a, static_cast<float>(w + k) - dR);
                readL[k + 1] = readInside(b, static_cast<float>(w + k) - dL);
            }
        } else {
            for (int k = 0; k < n; ++k) {
                readR[k + 1] = readBehind<false>(a, length, w + k, dR);
                readL[k + 1] = readBehind<false>(b, length, w + k, dL);
            }
        }
        float* lineA = a + w;
        float* lineB = b + w;
        float* l = left + from;
        float* r = right + from;
        auto mix = [&](auto rampTag) {
            constexpr bool kRamps = decltype(rampTag)::value;
            for (int k = 0; k < n; ++k) {
                const float inL = kxFiniteOrZero(l[k]);
                const float inR = kxFiniteOrZero(r[k]);
                const float wetK = kRamps ? wets[k] : wet, dryK = kRamps ? drys[k] : dry;
                const float fromLeft = fb * readL[k] + inL;
                lineA[k] = saturate(fb * readR[k] + inR + diff * readL[k]);
                lineB[k] = saturate(diff * readR[k + 1] + fromLeft);
                l[k] = inL * dryK + readL[k + 1] * wetK;
                r[k] = inR * dryK + readR[k + 1] * wetK;
            }
        };
        if (ramps)
            mix(std::true_type{});
        else
            mix(std::false_type{});
        outL = readL[n];
        outR = readR[n];
        w += n;
        if (w >= length) w = 0;
    };
    if (holdsInside(leftDelay, leftStep, length) && holdsInside(rightDelay, rightStep, length)) {
        // Both delays are held within 0 .. length - 2: the shorter one bounds the stretch.
        const int reach = static_cast<int>(std::min(leftDelay, rightDelay)) - 4;
        for (int done = 0; done < frames;) {
            const int n = std::min({kStretch, frames - done, length - w, reach});
            if (n >= 1) {
                twoPass(done, n);
                done += n;
            } else {
                serial(std::false_type{}, done, 1);
                done += 1;
            }
        }
    } else {
        serial(std::true_type{}, 0, frames);
    }
    leftTap.smoothed = leftDelay;
    rightTap.smoothed = rightDelay;
    wetLevel = wet;
    dryLevel = dry;
    leftOutput = outL;
    rightOutput = outR;
    writeIndex = w;
}
