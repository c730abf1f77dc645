#include "KxScratchLooper.h"

#include "DefSyncListCreator.h"
#include "KxMessageBox.h"
#include "KxRing.h"
#include "KxSystemInfo.h"
#include "KxValueText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <type_traits>
#include <utility>

namespace {
constexpr float kHalfPi = 1.5707964f;
constexpr float kThreeHalfPi = 4.712389f;
constexpr float kTwoPi = 6.2831855f;
constexpr float kPi = 3.1415927f;
constexpr float kTwoOverPi = 0.63661975f;
// A spin above one half jumps to a faster range: more at a capture than at a re-arm.
constexpr float kCaptureBoost = 3.75f;
constexpr float kRearmBoost = 3.0f;
constexpr int kEndFade = 800;         // the newest samples fade to 0 at the ring's end
constexpr float kOldestFade = 512.0f; // the oldest samples of the stretch fade in

// A polynomial sine of the phase: 1 at pi/2, -1 at 3 pi/2.
inline float sine(float phi) {
    const float x = kPi - phi;
    const float y = 1.2732395f * x - 0.4052847f * x * std::fabs(x);
    return y + 0.225f * (y * std::fabs(y) - y);
}

// The parts of a turn of the phase: forward below pi/2, backward up to 3 pi/2, forward
// again above (and at a NaN). Each has a loop of its own.
enum Part { kRising, kBackward, kFalling };

template <Part P>
inline bool inPart(float phi) {
    if constexpr (P == kRising) return phi < kHalfPi;
    if constexpr (P == kBackward) return !(phi < kHalfPi) && phi < kThreeHalfPi;
    return !(phi < kThreeHalfPi);
}

// A triangle of the same phase as the sine, within one part.
template <Part P>
inline float triangle(float phi) {
    if constexpr (P == kRising) return phi * kTwoOverPi;
    if constexpr (P == kBackward) return 2.0f - phi * kTwoOverPi;
    return phi * kTwoOverPi - 4.0f;
}

// The block's settings of the read head.
struct Head {
    float stretch, oldest, lastIndex;
    float fwdC, bwdC, forward, backward;
};

// Samples k .. while the phase stays in part P (at least one, at most up to n): emit(k,
// r, g) with the read head's place r in the ring and the fade-in gain g there.
template <Part P, class Emit>
[[gnu::always_inline]] inline int sweepPart(float& phase, int k, int n, const Head& h, Emit& emit) {
    const float c = P == kBackward ? h.bwdC : h.fwdC;
    const float keep = 1.0f - c;
    const float step = P == kBackward ? h.backward : h.forward;
    const float stretch = h.stretch, oldest = h.oldest, lastIndex = h.lastIndex;
    float p = phase;
    do {
        const float t = triangle<P>(p);
        const float s = sine(p);
        // c = 0 moves like a sine, 0.5 at constant speed, 1 faster near the turns.
        const float shape = s * keep + (2.0f * t - s) * c;
        p += step;
        if (p >= kTwoPi) p -= kTwoPi;
        const float position = (0.5f * shape + 0.5f) * stretch;
        // Read within the ring even while a re-arm fade still plays a stretch
        // longer than a ring shortened by a tempo change (std::clamp's order).
        float r = position + oldest;
        r = r < 0.0f ? 0.0f : r;
        r = lastIndex < r ? lastIndex : r;
        emit(k, r, position < kOldestFade ? 0.001953125f * position : 1.0f);
        ++k;
    } while (k < n && inPart<P>(p));
    phase = p;
    return k;
}

// The read head over samples 0 .. n - 1 from the phase on.
template <class Emit>
[[gnu::always_inline]] inline void sweep(float& phase, int n, const Head& h, Emit&& emit) {
    for (int k = 0; k < n;) {
        if (phase < kHalfPi)
            k = sweepPart<kRising>(phase, k, n, h, emit);
        else if (phase < kThreeHalfPi)
            k = sweepPart<kBackward>(phase, k, n, h, emit);
        else
            k = sweepPart<kFalling>(phase, k, n, h, emit);
    }
}

// Linear interpolation at 0 <= r < 2^31 (as kxReadBetween, with an int index).
inline float readBetween(const float* buffer, float r) {
    const int i = static_cast<int>(r);
    const float a = buffer[i];
    return a + (r - static_cast<float>(i)) * (buffer[i + 1] - a);
}
} // namespace

const float KxScratchLooper::amp[10][17] = {
    {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
    {1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1},
    {0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0},
    {1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1},
    {1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1},
    {0.7f, 0.5f, 0.3f, 1, 1, 0.9f, 0.8f, 0.7f, 0.6f, 0.5f, 0.3f, 0.1f, 1, 0.9f, 0.8f, 0.7f, 0.7f},
    {0.2f, 0.5f, 0.8f, 1, 1, 0.7f, 0.3f, 0.2f, 0.5f, 0.8f, 0.3f, 1, 1, 0.7f, 0.3f, 0.2f, 0.2f},
    {1, 0.8f, 0.3f, 0, 0, 0.3f, 0.7f, 0.9f, 1, 0.8f, 0.3f, 0, 0, 0.4f, 0.7f, 0.9f, 0.1f},
    {1, 0.8f, 0.3f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0.4f, 0.7f, 0.9f, 0.1f},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
};

KxScratchLooper::KxScratchLooper(int id, KxSystemInfo& info, KxPowerSyncList* lists)
    : KxBufferEffect(id, kParameterCount, info, lists ? lists : getDefaultPowerSyncListOneQuarterNoP(), 1e-7f,
                     SyncKnob::longestAtOne) {
    setName("ScratchLooper");
    describeParameter(kSize, "Size", 1.0f);
    describeParameter(kFwdSpin, "Fwd Spin", 0.5f);
    describeParameter(kFwdSlope, "Fwd Slope", 0.5f);
    describeParameter(kBwdSpin, "Bwd Spin", 0.5f);
    describeParameter(kBwdSlope, "Bwd Slope", 0.5f);
    describeParameter(kGate, "Gate", 0.0f);
    ringLength = std::max(static_cast<int>(2.0f * info.samplesPerBeat), kShortestRing);
    const size_t n = std::max(static_cast<size_t>(info.samplesPerBeat * 3.0f) + 2,
                              static_cast<size_t>(ringLength) + 2);
    prepareArray(ringLeft, info.memoryManager, n);
    prepareArray(ringRight, info.memoryManager, n);
    prepareArray(playLeft, nullptr, n);  // refilled at every capture: a reset need not clear it
    prepareArray(playRight, nullptr, n);
    onSRATEChange();
    reset();
    for (unsigned i = 0; i < kParameterCount; ++i) setParameter(i, defaults[i]);
}

KxScratchLooper::~KxScratchLooper() = default;

void KxScratchLooper::alloc() {
    // The capture still read from the ring is saved before the ring changes.
    play.settle(ringLeft.data, ringRight.data, playLeft.data, playRight.data);
    const size_t n = static_cast<size_t>(ringLength) + 2;
    for (KxArray<float>* a : {&playLeft, &playRight, &ringLeft, &ringRight}) a->resize(n);
    if (writePosition >= static_cast<size_t>(ringLength)) writePosition = 0;
}

void KxScratchLooper::onBPMChange() {
    const int r = static_cast<int>(2.0f * systemInfo->samplesPerBeat);
    if (r == ringLength || r < kShortestRing) return;
    ringLength = r;
    alloc();
    setParameter(kSize, values[kSize]);
}

void KxScratchLooper::onSRATEChange() { onBPMChange(); }

float KxScratchLooper::askedValue(unsigned index) const {
    float& value = const_cast<float&>(asked[index - kFwdSpin]);
    return std::atomic_ref<float>(value).load(std::memory_order_relaxed);
}

void KxScratchLooper::setParameter(unsigned index, float v) {
    if (index >= kParameterCount) {
        MBREAKT("unknown parameter called in KxScratchLooper::setParameter");
        return;
    }
    values[index] = v;
    if (index == kGate) {
        takeGate(v);
        return;
    }
    // Spin and slope past 0..1 would step the play position out of the arrays.
    const float u = boundedValue(index, v);
    if (index == kSize) {
        pendingLoopLength = syncSamples(u);
        if (pendingLoopLength != loopLength) rearmRequest.store(true);
    } else if (u != askedValue(index)) {
        std::atomic_ref<float>(asked[index - kFwdSpin]).store(u, std::memory_order_relaxed);
        rearmRequest.store(true);
    }
}

float KxScratchLooper::stepForSpin(float spin, float spinBoost) const {
    const unsigned half = static_cast<unsigned>(std::max<int>(pendingLoopLength, 2)) >> 1;
    const float q = kHalfPi / static_cast<float>(half);
    const float boosted = spin > 0.5f ? spin * spinBoost : spin;
    return q * boosted + q * 0.5f;
}

void KxScratchLooper::latch(float spinBoost) {
    loopLength = pendingLoopLength;
    fwdSpin = askedValue(kFwdSpin);
    fwdSlope = askedValue(kFwdSlope);
    bwdSpin = askedValue(kBwdSpin);
    bwdSlope = askedValue(kBwdSlope);
    patternSelectorInUse = patternSelectorAsked;
    patternRow = amp[static_cast<int>(std::clamp(9.0f * patternSelectorInUse + 0.5f, 0.0f, 9.0f))];
    forwardStep = stepForSpin(fwdSpin, spinBoost);
    backwardStep = stepForSpin(bwdSpin, spinBoost);
}

int KxScratchLooper::internalprepare() {
    if (!playing) {
        playing = true;
        latch(kCaptureBoost);
        rearmRequest.store(false);
    } else {
        rearmRequest.store(true);
    }
    // The oldest samples are saved as the ring overwrites them; the newest, which
    // fade out toward the end, are copied now.
    const size_t r = static_cast<size_t>(ringLength);
    const size_t fadeFrom = r - static_cast<size_t>(kEndFade - 1);
    play.take(writePosition, r, fadeFrom);
    for (auto [ring, copy] : {std::pair{&ringLeft, &playLeft}, std::pair{&ringRight, &playRight}}) {
        for (size_t j = fadeFrom; j < r; ++j) copy->data[j] = ring->data[play.ringIndex(j)];
        copy->data[r] = copy->data[r + 1] = 0.0f;
        for (int k = 0; k < kEndFade; ++k) copy->data[r - static_cast<size_t>(k)] *= static_cast<float>(k) * 0.00125f;
    }
    phase = kHalfPi;
    return 1;
}

bool KxScratchLooper::prepare() {
    internalprepare();
    return true;
}

void KxScratchLooper::unprepare() { playing = false; }

void KxScratchLooper::setdrywet(float amount) {
    wetGain = amount;
    dryGain = 1.0f - amount;
}

void KxScratchLooper::recordAlwaysBuffer(float* left, float* right, int frames) {
    play.beforeWrite(ringLeft.data, ringRight.data, playLeft.data, playRight.data, static_cast<size_t>(frames));
    size_t position = writePosition;
    kxWriteRing(ringLeft.data, static_cast<size_t>(ringLength), position, left, frames);
    kxWriteRing(ringRight.data, static_cast<size_t>(ringLength), writePosition, right, frames);
}

void KxScratchLooper::blockprocess(float* left, float* right, int frames) {
    if (frames < 1) return;
    recordAlwaysBuffer(left, right, frames);
    if (!playing) return;

    // A re-arm is latched where a control tick begins, wherever the host's block ends.
    const bool tickBegins = wet.sweep(frames, systemInfo->tickLengthInt);
    KxEqualPowerGains gains = wet.gains;
    kxApplyDryGain(gains, left, right, frames);
    if (tickBegins && crossfadeCountdown == 0 && rearmRequest.exchange(false)) {
        crossfadeCountdown = kRearmFade;
        latch(kRearmBoost);
    }

    if (gains.wet == 0.0f && gains.wetIncrement == 0.0f && crossfadeCountdown == 0) {
        // Lane off and silent: every sample would add a zero. The scratch only moves on,
        // so that it turns where it would have when the lane comes in.
        float p = phase;
        const float forward = forwardStep, backwardS = backwardStep;
        for (int j = 0; j < frames; ++j) {
            const bool backward = p >= kHalfPi && p < kThreeHalfPi;
            p += backward ? backwardS : forward;
            if (p >= kTwoPi) p -= kTwoPi;
        }
        phase = p;
        heldLeft = heldRight = 0.0f;
        wet.gains = gains;
        return;
    }

    // The block's settings and the read head's state as locals: the sample stores could
    // alias the members, which would then be reloaded every sample.
    const Head head{static_cast<float>(loopLength), static_cast<float>(ringLength - loopLength),
                    static_cast<float>(ringLength - 1), fwdSlope, bwdSlope, forwardStep, backwardStep};
    const float lastIndex = head.lastIndex;
    const float* ringL = ringLeft.data;
    const float* ringR = ringRight.data;
    float* copyL = playLeft.data;
    float* copyR = playRight.data;
    const KxRingSnapshot snapshot = play;
    const float wetIncrement = gains.wetIncrement;
    float wetGain = gains.wet;
    float p = phase;
    float holdL = heldLeft, holdR = heldRight;
    int countdown = crossfadeCountdown;
    // Sample j read at r from the copy, faded in by g, mixed into the output.
    auto mix = [&](auto fadingTag, int j, float r, float g) {
        constexpr bool kFading = decltype(fadingTag)::value;
        wetGain += wetIncrement;
        float wL = readBetween(copyL, r) * g * wetGain;
        float wR = readBetween(copyR, r) * g * wetGain;
        if (kFading && countdown > 0) {
            --countdown;
            const float f = 0.0009765625f * static_cast<float>(countdown);
            wL = f * holdL + (1.0f - f) * wL;
            wR = f * holdR + (1.0f - f) * wR;
            if (countdown == 0) {
                holdL = wL;
                holdR = wR;
            }
        } else {
            holdL = wL;
            holdR = wR;
        }
        left[j] += wL;
        right[j] += wR;
    };
    auto run = [&](auto fadingTag) {
        if (!snapshot.pending()) {
            sweep(p, frames, head, [&](int j, float r, float g) { mix(fadingTag, j, r, g); });
            return;
        }
        // Part of the capture is still read from the ring: each stretch first finds where
        // it reads, saves that part of the copy ahead of the ring's writes (the very
        // samples the ring would hand over later), then reads the copy alone.
        constexpr int kStretch = 64;
        float places[kStretch], fades[kStretch];
        for (int from = 0; from < frames; from += kStretch) {
            const int n = std::min(kStretch, frames - from);
            float lowest = lastIndex, highest = 0.0f;
            sweep(p, n, head, [&](int k, float r, float g) {
                places[k] = r;
                fades[k] = g;
                lowest = std::min(lowest, r);
                highest = std::max(highest, r);
            });
            const size_t first = static_cast<size_t>(lowest), last = static_cast<size_t>(highest) + 1;
            snapshot.saveAhead(ringL, copyL, first, last);
            snapshot.saveAhead(ringR, copyR, first, last);
            for (int k = 0; k < n; ++k) mix(fadingTag, from + k, places[k], fades[k]);
        }
    };
    if (countdown > 0)
        run(std::true_type{});
    else
        run(std::false_type{});
    phase = p;
    heldLeft = holdL;
    heldRight = holdR;
    crossfadeCountdown = countdown;
    gains.wet = wetGain;
    wet.gains = gains;
}

void KxScratchLooper::getParameterValueString(unsigned index, float v, char* out) {
    switch (index) {
    case kSize: syncText(v, out); break;
    case kFwdSpin:
    case kBwdSpin: kxBipolarText(v, out, kTextSize); break;
    case kFwdSlope:
    case kBwdSlope: kxPercentText(v, out, kTextSize); break;
    case kGate: std::snprintf(out, kTextSize, "%s", "TODO"); break;
    default: break;
    }
}

bool KxScratchLooper::getBipolarDisplay(unsigned index) { return index == kFwdSpin || index == kBwdSpin; }
