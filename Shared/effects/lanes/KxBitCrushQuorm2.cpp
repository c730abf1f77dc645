#include "KxBitCrushQuorm2.h"

#include "KxBPMChangeManager.h"
#include "KxBsmallfilter.h"
#include "KxDriveShape.h"
#include "KxStereoLanes.h"
#include "KxRamp.h"
#include "KxSystemInfo.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <type_traits>


namespace {

// The hold clock runs at 44.1 kHz whatever the rate: q × 44100 values per second.
constexpr float kHoldRange = 44100.0f;

// std::trunc(held / step) * step on every lane. What truncation leaves whole (|x| ≥ 2^23,
// the infinities, a NaN) passes as it is; below, the integer part keeps the sign of x,
// so that -0.3 truncates to -0.
inline KxLanes quantise(KxLanes held, KxLanes step) {
    const KxLanes ratio = held / step;
    const KxLanesInt sign = reinterpret_cast<KxLanesInt>(ratio) & static_cast<int>(0x80000000u);
    const KxLanes whole = __builtin_convertvector(__builtin_convertvector(ratio, KxLanesInt), KxLanes);
    const KxLanes truncated = reinterpret_cast<KxLanes>(reinterpret_cast<KxLanesInt>(whole) | sign);
    return (kxLanesAbs(ratio) < 0x1p23f ? truncated : ratio) * step;
}

// The block's sample loop on copies of the state, left and right side by side (the
// output writes may alias any member, which would otherwise be reloaded and stored
// every sample), two frames to a turn. Per channel it computes what the scalar drive
// stage, hold and mix compute, in their order. A ramp that adds nothing is left out.
// The plain form (Plain) holds where every damping is exactly 1 (1 × x is x, so the
// product is left out) and the hold clock starts at a phase of at least 0 with a finite
// positive increment, far enough below 44100 that the block's steps cannot reach it
// (each step's rounding is under 2^-9 there), and an integral last index: the phase
// then never wraps, every index is an integer from 1 to 44100, and comparing the
// indices as integers decides as comparing them as floats does.
struct CrushRun {
    KxStereoDriveStage& stage;
    float wetStep, distStep, increment;
    KxLanes step;
    KxLanes wet, dist;
    float phase, index, lastIndex;
    KxLanes held, quantised;
    bool heldAny;

    // True when the plain form computes what the general one does for `frames` frames.
    bool plainFits(const KxBsmallfilter* const (&filters)[4], int frames) const {
        for (const KxBsmallfilter* filter : filters)
            if (filter->q != 1.0) return false;
        const double inc = increment;
        return phase >= 0.0f && inc > 0.0 && inc <= 1e6 &&
               static_cast<double>(phase) + frames * (inc + 0x1p-8) < static_cast<double>(kHoldRange) - 1.0 &&
               lastIndex >= 0.0f && lastIndex <= 0x1p24f && lastIndex == std::trunc(lastIndex);
    }

    template <bool WetMoves, bool DistMoves, bool Plain>
    void run(float* left, float* right, int frames) {
        const KxLanesDouble preF = stage.preF, postF = stage.postF;
        const KxLanesDouble preQ = stage.preQ, postQ = stage.postQ;
        KxLanesDouble preLow = stage.preLow, preBand = stage.preBand;
        KxLanesDouble postLow = stage.postLow, postBand = stage.postBand;
        const KxLanes wStep = {wetStep, wetStep, wetStep, wetStep};
        const KxLanes tStep = {distStep, distStep, distStep, distStep};
        const KxLanes q = step;
        KxLanes w = wet, t = dist;
        const KxLanes dryShare = 1.0f - w, keptShare = 1.0f - t;
        KxLanes q0 = quantised, wetPart = q0 * w;
        KxLanes h = held;
        float p = phase;
        // The index as an integer (Plain) or as a float.
        using Index = std::conditional_t<Plain, int, float>;
        Index last = static_cast<Index>(lastIndex), at = last;
        bool any = heldAny;
        // One frame from its input to its output; its high-pass taps land in the last two.
        auto frame = [&](KxLanes in, KxLanesDouble& preHigh, KxLanesDouble& postHigh) {
            if constexpr (WetMoves) w += wStep;
            if constexpr (DistMoves) t += tStep;
            preHigh = kxLanesToDouble(in) * 50.0 - ((Plain ? preBand : preQ * preBand) + preLow);
            preBand = preBand + preF * preHigh;
            preLow = preLow + preF * preBand;
            postHigh = kxLanesToDouble(kxDriveCurveLanes(kxLanesFromDouble(preHigh))) - ((Plain ? postBand : postQ * postBand) + postLow);
            postBand = postBand + postF * postHigh;
            postLow = postLow + postF * postBand;
            p += increment;
            if constexpr (Plain) {
                at = static_cast<int>(p + 1.0f);
            } else {
                if (!(p < kHoldRange)) p = 0.0f;
                at = static_cast<float>(static_cast<int>(p + 1.0f));
            }
            if (at != last) {
                last = at;
                h = kxLanesFromDouble(postLow) * 0.1f * t + in * (DistMoves ? 1.0f - t : keptShare);
                q0 = quantise(h, q);
                any = true;
                if constexpr (!WetMoves) wetPart = q0 * w;
            }
            if constexpr (WetMoves)
                return q0 * w + in * (1.0f - w);
            else
                return wetPart + in * dryShare;
        };
        // Only the last frame's taps are kept: the pairs leave one or two frames to
        // the single loop, which keeps them.
        int i = 0;
        for (; i + 2 < frames; i += 2) {
            KxLanesDouble passingPre, passingPost;
            const KxLanes two = kxLanesFiniteOrZero(kxLanesLoadTwoFrames(left + i, right + i));
            const KxLanes first = frame(two, passingPre, passingPost);
            const KxLanes second = frame(kxLanesSecondFrame(two), passingPre, passingPost);
            kxLanesStoreTwoFrames(left + i, right + i, first, second);
        }
        KxLanesDouble preHigh = stage.preHigh, postHigh = stage.postHigh;
        for (; i < frames; ++i) {
            const KxLanes out = frame(kxLanesFiniteOrZero(kxLanesLoadFrame(left + i, right + i)), preHigh, postHigh);
            left[i] = out[0];
            right[i] = out[1];
        }
        stage.preLow = preLow;
        stage.preBand = preBand;
        stage.preHigh = preHigh;
        stage.postLow = postLow;
        stage.postBand = postBand;
        stage.postHigh = postHigh;
        wet = w;
        dist = t;
        phase = p;
        index = static_cast<float>(at);
        lastIndex = static_cast<float>(last);
        held = h;
        quantised = q0;
        heldAny = any;
    }
};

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

void KxBitCrushQuorm2::blockprocess(float* left, float* right, int frames) {
    if (wetIdle()) return;
    if (frames < 1) return;
    // The shared values are read once per block; a bit depth arriving within one
    // re-quantises at the next hold.
    KxStereoDriveStage stage(*leftPre, *rightPre, *leftPost, *rightPost);
    const float q = step;
    CrushRun r{stage,
               wetStep,
               distStep,
               holdIncrement,
               KxLanes{q, q, q, q},
               KxLanes{wetLevel, wetLevel, wetLevel, wetLevel},
               KxLanes{distLevel, distLevel, distLevel, distLevel},
               holdPhase,
               holdIndex,
               lastHoldIndex,
               KxLanes{},
               kxLanes(quantisedLeft, quantisedRight),
               false};
    const bool wetMoves = !kxramp::addsNothing(wetLevel, wetStep);
    const bool distMoves = !kxramp::addsNothing(distLevel, distStep);
    const bool plain = r.plainFits({leftPre, rightPre, leftPost, rightPost}, frames);
    if (!plain)
        r.run<true, true, false>(left, right, frames);
    else if (wetMoves)
        distMoves ? r.run<true, true, true>(left, right, frames) : r.run<true, false, true>(left, right, frames);
    else
        distMoves ? r.run<false, true, true>(left, right, frames) : r.run<false, false, true>(left, right, frames);
    stage.store(*leftPre, *rightPre, *leftPost, *rightPost);
    wetLevel = r.wet[0];
    distLevel = r.dist[0];
    holdPhase = r.phase;
    holdIndex = r.index;
    lastHoldIndex = r.lastIndex;
    if (r.heldAny) {
        heldLeft = r.held[0];
        heldRight = r.held[1];
        quantisedLeft = r.quantised[0];
        quantisedRight = r.quantised[1];
    }
}
