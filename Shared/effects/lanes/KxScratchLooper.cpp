#include "KxScratchLooper.h"

#include "DefSyncListCreator.h"
#include "KxExactAdvance.h"
#include "KxMessageBox.h"
#include "KxRing.h"
#include "KxStereoLanes.h"
#include "KxSystemInfo.h"
#include "KxValueText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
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

// The parts of a turn of the phase: forward below pi/2, backward up to 3 pi/2, forward
// again above (and at a NaN). The phase steps through each in a loop of its own.
enum Part { kRising, kBackward, kFalling };

template <Part P>
inline bool inPart(float phi) {
    if constexpr (P == kRising) return phi < kHalfPi;
    if constexpr (P == kBackward) return !(phi < kHalfPi) && phi < kThreeHalfPi;
    return !(phi < kThreeHalfPi);
}

// Phases k .. while the phase stays in part P (at least one, at most up to n).
template <Part P>
inline int phasesInPart(float& phase, int k, int n, float step, float* phases) {
    float p = phase;
    do {
        phases[k] = p;
        p += step;
        if (p >= kTwoPi) p -= kTwoPi;
        ++k;
    } while (k < n && inPart<P>(p));
    phase = p;
    return k;
}

// The read head's phase at samples 0 .. n - 1, from the phase on.
inline void phasesOf(float& phase, int n, float forward, float backward, float* phases) {
    for (int k = 0; k < n;) {
        if (phase < kHalfPi)
            k = phasesInPart<kRising>(phase, k, n, forward, phases);
        else if (phase < kThreeHalfPi)
            k = phasesInPart<kBackward>(phase, k, n, backward, phases);
        else
            k = phasesInPart<kFalling>(phase, k, n, forward, phases);
    }
}

// The phase after n samples, stepped as phasesOf steps it. Within a part of the turn and
// a binade the steps land exactly on multiples, so a run is taken at once up to the
// sample whose step leaves them, which is taken as one sample alone.
inline float phaseAfter(float p, float forward, float backward, int n) {
    for (int j = 0; j < n; ++j) {
        const bool stepsBack = p >= kHalfPi && p < kThreeHalfPi;
        const float step = stepsBack ? backward : forward;
        const float edge = stepsBack ? kThreeHalfPi : (p < kHalfPi ? kHalfPi : kTwoPi);
        j += kxadvance::stepsBelow(p, step, edge, n - j - 1);
        p += step;
        if (p >= kTwoPi) p -= kTwoPi;
    }
    return p;
}

// The block's settings of the read head, one per lane.
struct Head {
    KxLanes stretch, oldest, fwdC, bwdC;
    float lastIndex;
};

// Four samples side by side (each lane its own sample, computed as the one sample alone
// would be): the read head's place r in the ring at phase phi, and the fade-in gain g there.
inline void placeAt(KxLanes phi, const Head& h, KxLanes& r, KxLanes& g) {
    const KxLanesInt rising = phi < kHalfPi;
    const KxLanesInt backward = ~rising & (phi < kThreeHalfPi);
    // A triangle of the phase: 0 at 0, 1 at pi/2, -1 at 3 pi/2.
    const KxLanes u = phi * kTwoOverPi;
    const KxLanes t = rising ? u : (backward ? 2.0f - u : u - 4.0f);
    // A polynomial sine of the phase.
    const KxLanes x = kPi - phi;
    const KxLanes y = 1.2732395f * x - 0.4052847f * x * kxLanesAbs(x);
    const KxLanes s = y + 0.225f * (y * kxLanesAbs(y) - y);
    // c = 0 moves like a sine, 0.5 at constant speed, 1 faster near the turns.
    const KxLanes c = backward ? h.bwdC : h.fwdC;
    const KxLanes shape = s * (1.0f - c) + (2.0f * t - s) * c;
    const KxLanes position = (0.5f * shape + 0.5f) * h.stretch;
    // Read within the ring even while a re-arm fade still plays a stretch
    // longer than a ring shortened by a tempo change.
    r = kxLanesMin(kxLanesMax(position + h.oldest, 0.0f), h.lastIndex);
    g = position < kOldestFade ? 0.001953125f * position : KxLanes{1.0f, 1.0f, 1.0f, 1.0f};
}

// Linear interpolation at 0 <= r < 2^31 (as kxReadBetween, with an int index).
inline float readBetween(const float* buffer, float r) {
    const int i = static_cast<int>(r);
    const float a = buffer[i];
    return a + (r - static_cast<float>(i)) * (buffer[i + 1] - a);
}

// The same at four places side by side.
inline KxLanes readBetween(const float* buffer, KxLanes r) {
    const KxLanesInt i = __builtin_convertvector(r, KxLanesInt);
    const KxLanes fraction = r - __builtin_convertvector(i, KxLanes);
    KxLanesPair at[4];
    for (int k = 0; k < 4; ++k) std::memcpy(&at[k], buffer + i[k], sizeof at[k]);
    const KxLanes low = __builtin_shufflevector(at[0], at[1], 0, 1, 2, 3);
    const KxLanes high = __builtin_shufflevector(at[2], at[3], 0, 1, 2, 3);
    const KxLanes a = __builtin_shufflevector(low, high, 0, 2, 4, 6);
    const KxLanes b = __builtin_shufflevector(low, high, 1, 3, 5, 7);
    return a + fraction * (b - a);
}

inline KxLanes loadLanes(const float* x) {
    KxLanes v;
    std::memcpy(&v, x, sizeof v);
    return v;
}
inline void storeLanes(float* x, KxLanes v) { std::memcpy(x, &v, sizeof v); }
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
    if (!playing && !fadingOut()) return;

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
        phase = phaseAfter(phase, forwardStep, backwardStep, frames);
        heldLeft = heldRight = 0.0f;
        wet.gains = gains;
        return;
    }

    // The block's settings and the read head's state as locals: the sample stores could
    // alias the members, which would then be reloaded every sample.
    const auto lanes = [](float v) { return KxLanes{v, v, v, v}; };
    const Head head{lanes(static_cast<float>(loopLength)), lanes(static_cast<float>(ringLength - loopLength)),
                    lanes(fwdSlope), lanes(bwdSlope), static_cast<float>(ringLength - 1)};
    const float lastIndex = head.lastIndex;
    const float forward = forwardStep, backwardS = backwardStep;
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
    // Samples j .. j + 3 as mix() would do them one by one, with no crossfade.
    auto mixFour = [&](int j, KxLanes r, KxLanes g) {
        KxLanes w;
        if (wetIncrement == 0.0f) {
            // An increment of (either) zero leaves the gain at gain + increment from the first sample on.
            wetGain += wetIncrement;
            w = lanes(wetGain);
        } else {
            for (int k = 0; k < 4; ++k) w[k] = wetGain += wetIncrement;
        }
        const KxLanes wL = readBetween(copyL, r) * g * w;
        const KxLanes wR = readBetween(copyR, r) * g * w;
        holdL = wL[3];
        holdR = wR[3];
        storeLanes(left + j, loadLanes(left + j) + wL);
        storeLanes(right + j, loadLanes(right + j) + wR);
    };
    // Each stretch first steps the phase sample by sample, then finds where it reads, four
    // samples at a time; while part of the capture is still read from the ring, it saves
    // that part of the copy ahead of the ring's writes (the very samples the ring would
    // hand over later); then it reads the copy alone.
    auto run = [&](auto fadingTag) {
        constexpr bool kFading = decltype(fadingTag)::value;
        constexpr int kStretch = 64;
        float phases[kStretch + 3], places[kStretch + 3], fades[kStretch + 3];
        const bool pending = snapshot.pending();
        for (int from = 0; from < frames; from += kStretch) {
            const int n = std::min(kStretch, frames - from);
            phasesOf(p, n, forward, backwardS, phases);
            // The lanes past the stretch repeat its last sample's place.
            for (int k = n; k < n + 3; ++k) phases[k] = phases[n - 1];
            KxLanes lowest = lanes(lastIndex), highest = lanes(0.0f);
            for (int k = 0; k < n; k += 4) {
                KxLanes r, g;
                placeAt(loadLanes(phases + k), head, r, g);
                storeLanes(places + k, r);
                storeLanes(fades + k, g);
                lowest = r < lowest ? r : lowest;
                highest = highest < r ? r : highest;
            }
            if (pending) {
                const float low = std::min(std::min(lowest[0], lowest[1]), std::min(lowest[2], lowest[3]));
                const float high = std::max(std::max(highest[0], highest[1]), std::max(highest[2], highest[3]));
                const size_t first = static_cast<size_t>(low), last = static_cast<size_t>(high) + 1;
                snapshot.saveAhead(ringL, copyL, first, last);
                snapshot.saveAhead(ringR, copyR, first, last);
            }
            int k = 0;
            if (!kFading)
                for (; k + 4 <= n; k += 4) mixFour(from + k, loadLanes(places + k), loadLanes(fades + k));
            for (; k < n; ++k) mix(fadingTag, from + k, places[k], fades[k]);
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
