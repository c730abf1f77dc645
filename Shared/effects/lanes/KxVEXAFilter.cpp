#include "KxVEXAFilter.h"

#include "KxFinite.h"
#include "KxRamp.h"
#include "KxStereoLanes.h"
#include "KxSystemInfo.h"

#include <algorithm>
#include <cmath>
#include <concepts>
#include <type_traits>

namespace {

struct GainPoint {
    float value;
    float difference;
};

// Input gain of the plain high- and band-pass types over nine cutoff steps:
// unity up to a third of the range, then falling so that resonant peaks at high
// cutoffs stay in level.
constexpr GainPoint kInputGain[10] = {
    {1.0f, 0.0f},  {1.0f, 0.0f},  {1.0f, 0.0f},  {1.0f, -0.4f},    {0.6f, -0.2f},
    {0.4f, -0.1f}, {0.3f, -0.1f}, {0.2f, -0.12f}, {0.08f, -0.03f}, {0.05f, 0.05f},
};

// Formant pairs of the vowel positions (position 9 repeats 8 and is never reached).
constexpr float kFormantA[10] = {320, 500, 700, 1000, 1500, 1650, 1800, 2300, 3200, 3200};
constexpr float kFormantB[10] = {800, 1000, 1150, 1400, 500, 320, 700, 500, 320, 320};

constexpr float kVowelSum = 0.7f;
constexpr float kGlideMs = 24.0f;
constexpr float kGainSnap = 1e-8f;

float formantAt(const float* list, int i0, int i1, float fraction) {
    return list[i0] + (list[i1] - list[i0]) * fraction;
}

} // namespace

KxVEXAFilter::KxVEXAFilter(int id_, KxSystemInfo& info, KxPowerSyncList* syncLists_)
    : KxEffect(id_, 4, info, syncLists_) {
    setName("filter");
    plain.comb.allocate(memoryManager, 500);
    vowel.combA.allocate(memoryManager, 512);
    vowel.combB.allocate(memoryManager, 512);
    onSRATEChange();
    const char* parameterNames[4] = {"cut", "res", "ft10", "vm"};
    const float parameterDefaults[4] = {0.0f, 1.0f, 0.11f, 0.1499f};
    for (unsigned i = 0; i < 4; ++i) {
        describeParameter(i, parameterNames[i], parameterDefaults[i]);
        setParameter(i, parameterDefaults[i]);
    }
    takeResonance();
}

KxVEXAFilter::~KxVEXAFilter() = default;

void KxVEXAFilter::onSRATEChange() {
    takeResonance();  // in the order the values arrived
    const KxSystemInfo& info = *systemInfo;
    const float rate = info.sampleRate;
    const float twentyOverRate = 20.0f / rate;
    plain.setTwentyOverRate(twentyOverRate);
    vowel.setTwentyOverRate(twentyOverRate);
    samplesPerMs = 0.001f * rate;
    for (KxFilterComb* comb : {&plain.comb, &vowel.combA, &vowel.combB}) comb->setSampleRate(rate);
    twoOverRate = 2.0f / rate;
    plain.comb.resizeLines(static_cast<uint32_t>(info.rateFactor * 500.0f));
    const uint32_t vowelLength = static_cast<uint32_t>(info.rateFactor * 512.0f);
    vowel.combA.resizeLines(vowelLength);
    vowel.combB.resizeLines(vowelLength);
    upperLimit = 2.0f;
    lowerLimit = -2.0f;
    curve = 0.25f;
}

void KxVEXAFilter::setParameter(unsigned index, float given) {
    if (index >= 4) return;
    values[index] = given;
    // A resonance past 1 makes the stages unstable, a negative one has no power.
    const float value = boundedValue(index, given);
    switch (index) {
    case 0:
        cutoffValue = value;
        break;
    case 1:
        resonanceValue = value;
        r = std::pow(value, 0.84f);
        // The stages belong to the audio thread, which takes the new resonance before
        // it next runs them.
        resonancePending.store(true);
        break;
    case 2: {
        const float t = std::min(10.0f * value + 0.001f, 9.0f);
        filterType.store(t >= 0.0f ? static_cast<int>(t) : 0, std::memory_order_relaxed);
        break;
    }
    default: {
        const float m = std::min(2.0f * value + 0.001f, 1.0f);
        vowelMode.store(m >= 0.0f ? static_cast<int>(m) : 0, std::memory_order_relaxed);
        break;
    }
    }
}

void KxVEXAFilter::setdrywet(float amount) { wetTarget = amount; }

void KxVEXAFilter::getParameterValueString(unsigned, float, char*) {}

bool KxVEXAFilter::needsClock() const { return true; }

void KxVEXAFilter::followCutoff() {
    float c = cutoffCurrent;
    if (!(c >= 0.0f)) c = 0.0f;
    if (c > 1.0f) c = 1.0f;
    const float t = (c + 0.13f) * 0.87f;
    const float cube = t * t * t;
    fc = cube * 16011.0f;

    const float gainPosition = 9.0f * c;
    const int g = std::min(static_cast<int>(gainPosition), 9);
    gainTarget = kInputGain[g].value + (gainPosition - static_cast<float>(g)) * kInputGain[g].difference;

    plain.setCutoff(fc, cube, twoOverRate, samplesPerMs);

    const float p = 8.0f * c;
    const int i0 = static_cast<int>(p + 1e-7f);
    const int i1 = static_cast<int>(p + 0.999999f);
    const float fraction = p - static_cast<float>(static_cast<int>(p));
    formantA = formantAt(kFormantA, i0, i1, fraction);
    formantB = formantAt(kFormantB, i0, i1, fraction);
    vowel.setFormants(formantA, formantB, twoOverRate, samplesPerMs);
}

void KxVEXAFilter::takeResonance() {
    if (!resonancePending.exchange(false)) return;
    plain.setResonance(r);
    vowel.setResonance(r);
}

void KxVEXAFilter::wake() {
    // Nothing moved while the wet level stood at 0: the cutoff glide and the comb delays
    // stayed where the last zone left them (or where the filter was built), and the
    // stages, lines and holds kept that zone's ringing. Gliding on from there and ringing
    // it out under the new sound would step the output well beyond the filter's own.
    const float cutoff = cutoffValue;
    if (cutoff != cutoffLastTarget || cutoffCurrent != cutoffLastTarget) {
        cutoffCurrent = cutoffLastTarget = cutoff;
        cutoffStep = 0.0f;
        cutoffTicksLeft = 0.0f;
        followCutoff();
    }
    plain.startFromRest();
    vowel.startFromRest();
}

void KxVEXAFilter::clock() {
    takeResonance();
    if (wetTarget == 0.0f && wetCurrent == 0.0f && wetStep == 0.0f) return;
    const KxSystemInfo& info = *systemInfo;
    if (wetCurrent == 0.0f && wetStep == 0.0f) wake();
    kxramp::start(wetCurrent, wetTarget, wetStep, info.tickRecip);
    if (kxramp::glide(cutoffCurrent, cutoffStep, cutoffLastTarget, cutoffTicksLeft, cutoffValue,
                      info.ticksPerMs * kGlideMs)) {
        followCutoff();
    }
    const int type = filterType.load(std::memory_order_relaxed);
    if (vowelMode.load(std::memory_order_relaxed) != 0) {
        vowel.refreshType(type, info.ticksPerMs);
    } else {
        kxramp::start(gainCurrent, gainTarget, gainStep, info.tickRecip, -kGainSnap, kGainSnap);
        plain.refreshType(type, info.ticksPerMs);
    }
}

namespace {

// The block's dry/wet mix and soft clipper, read once: the sample stores cannot alias them.
// With lower < upper and lower != 0 (as the limits stand), m > upper ? upper : (m <= lower ?
// lower : m) is exactly upper < y ? upper : y of y = lower > m ? lower : m (a NaN passes
// both), two instructions without a branch.
template <bool Ordered>
struct OutputStage {
    float upper, lower, curve;
    float operator()(float in, float wet, float wetLevel) const {
        float m = in + (wet - in) * wetLevel;
        if constexpr (Ordered) {
            m = lower > m ? lower : m;
            m = upper < m ? upper : m;
        } else {
            m = m > upper ? upper : (m <= lower ? lower : m);
        }
        return m * (1.0f - curve * std::fabs(m));
    }
    // The same of both channels side by side.
    KxLanes operator()(KxLanes in, KxLanes wet, KxLanes wetLevel) const {
        static_assert(Ordered);
        KxLanes m = in + (wet - in) * wetLevel;
        m = kxLanesMin(kxLanesMax(m, lower), upper);
        return m * (1.0f - curve * kxLanesAbs(m));
    }
};

// One resonant type T (0..5) of a tone set: its one or two stages as locals for the block.
template <int T>
struct ToneRun {
    static constexpr int kFirst = KxFilterToneSet::firstStageOf(T);
    static constexpr bool kPaired = KxFilterToneSet::isPaired(T);

    explicit ToneRun(KxFilterToneSet& set) : tone(set), a(set.stages[kFirst]), b(set.stages[kFirst + (kPaired ? 1 : 0)]) {}
    ~ToneRun() {
        tone.stages[kFirst] = a;
        if (kPaired) tone.stages[kFirst + 1] = b;
    }
    ToneRun(const ToneRun&) = delete;
    ToneRun& operator=(const ToneRun&) = delete;

    void process(float xL, float xR, float& outL, float& outR) {
        a.process(xL, xR);
        if (!kPaired) {
            KxFilterToneSet::pick(a, T, outL, outR);
            return;
        }
        float mL, mR;
        KxFilterToneSet::pick(a, T, mL, mR);
        b.process(mL, mR);
        KxFilterToneSet::pick(b, T, outL, outR);
    }

    KxFilterToneSet& tone;
    KxFilterStage a;
    KxFilterStage b;
};

// A run that takes both channels side by side.
template <class Run>
constexpr bool kTakesLanes = requires(Run& run, KxLanes x) {
    { run.process(x) } -> std::same_as<KxLanes>;
};

// Plain mode through one filter run (a type's stages, or the comb): the input gain
// ramps in every plain type, and scales the input of the high- and band-pass types.
template <bool Gained, class Run, class Out>
void runPlain(Run& filter, float* left, float* right, int frames, const Out& out, float& wet, float wetStep,
              float& gain, float gainStep) {
    // The wet level counted in every lane, as the one level would be.
    KxLanes w = KxLanes{wet, wet, wet, wet};
    const KxLanes wetSteps = KxLanes{wetStep, wetStep, wetStep, wetStep};
    float g = gain;
    for (int i = 0; i < frames; ++i) {
        const KxLanes in = kxLanesFiniteOrZero(kxLanesLoadFrame(left + i, right + i));
        w += wetSteps;
        g += gainStep;
        const KxLanes x = Gained ? g * in : in;
        KxLanes wet;
        if constexpr (kTakesLanes<Run>) {
            wet = filter.process(x);
        } else {
            float wL, wR;
            filter.process(x[0], x[1], wL, wR);
            wet = kxLanes(wL, wR);
        }
        kxLanesStore(out(in, wet, w), left, right, i);
    }
    wet = w[0];
    gain = g;
}

// Vowel mode: one type at both formants, summed.
template <class Run, class Out>
void runVowel(Run& filterA, Run& filterB, float* left, float* right, int frames, const Out& out, float& wet,
              float wetStep, float sum) {
    KxLanes w = KxLanes{wet, wet, wet, wet};
    const KxLanes wetSteps = KxLanes{wetStep, wetStep, wetStep, wetStep};
    for (int i = 0; i < frames; ++i) {
        const KxLanes in = kxLanesFiniteOrZero(kxLanesLoadFrame(left + i, right + i));
        w += wetSteps;
        KxLanes wet;
        if constexpr (kTakesLanes<Run>) {
            wet = (filterA.process(in) + filterB.process(in)) * sum;
        } else {
            float aL, aR, bL, bR;
            filterA.process(in[0], in[1], aL, aR);
            filterB.process(in[0], in[1], bL, bR);
            wet = kxLanes((aL + bL) * sum, (aR + bR) * sum);
        }
        kxLanesStore(out(in, wet, w), left, right, i);
    }
    wet = w[0];
}

} // namespace

void KxVEXAFilter::blockprocess(float* left, float* right, int frames) {
    takeResonance();
    if ((wetCurrent == 0.0f && wetStep == 0.0f) || frames < 1) return;
    // The type and mode hold for the block; each has a loop of its own.
    const int type = filterType.load(std::memory_order_relaxed);
    const bool vowelOn = vowelMode.load(std::memory_order_relaxed) != 0;
    // Every type of either mode, one sample after the other through the banks' own switch.
    const auto anyType = [&](const auto& out) {
        float w = wetCurrent, g = gainCurrent;
        const float wetS = wetStep, gainS = gainStep;
        for (int i = 0; i < frames; ++i) {
            const float inL = kxFiniteOrZero(left[i]);
            const float inR = kxFiniteOrZero(right[i]);
            w += wetS;
            float wL, wR;
            if (!vowelOn) {
                g += gainS;
                plain.process(type, g * inL, g * inR, inL, inR, wL, wR);
            } else {
                vowel.process(type, inL, inR, wL, wR);
                wL *= kVowelSum;
                wR *= kVowelSum;
            }
            left[i] = out(inL, wL, w);
            right[i] = out(inR, wR, w);
        }
        wetCurrent = w;
        gainCurrent = g;
    };
    if (!(lowerLimit < upperLimit && lowerLimit != 0.0f)) {
        anyType(OutputStage<false>{upperLimit, lowerLimit, curve});
        return;
    }
    const OutputStage<true> out{upperLimit, lowerLimit, curve};
    // A run holds its filter's state as locals and writes it back when it ends.
    const auto plainThrough = [&](auto&& run, auto gained) {
        runPlain<decltype(gained)::value>(run, left, right, frames, out, wetCurrent, wetStep, gainCurrent, gainStep);
    };
    const auto vowelThrough = [&](auto&& runA, auto&& runB) {
        runVowel(runA, runB, left, right, frames, out, wetCurrent, wetStep, kVowelSum);
    };
    if (!vowelOn) {
        switch (type) {
        case 0: plainThrough(ToneRun<0>(plain.tone), std::true_type{}); return;
        case 1: plainThrough(ToneRun<1>(plain.tone), std::true_type{}); return;
        case 2: plainThrough(ToneRun<2>(plain.tone), std::true_type{}); return;
        case 3: plainThrough(ToneRun<3>(plain.tone), std::true_type{}); return;
        case 4: plainThrough(ToneRun<4>(plain.tone), std::false_type{}); return;
        case 5: plainThrough(ToneRun<5>(plain.tone), std::false_type{}); return;
        case 6: plainThrough(KxFilterComb::Run(plain.comb), std::false_type{}); return;
        default: break;
        }
    } else {
        switch (type) {
        case 0: vowelThrough(ToneRun<0>(vowel.toneA), ToneRun<0>(vowel.toneB)); return;
        case 1: vowelThrough(ToneRun<1>(vowel.toneA), ToneRun<1>(vowel.toneB)); return;
        case 2: vowelThrough(ToneRun<2>(vowel.toneA), ToneRun<2>(vowel.toneB)); return;
        case 3: vowelThrough(ToneRun<3>(vowel.toneA), ToneRun<3>(vowel.toneB)); return;
        case 4: vowelThrough(ToneRun<4>(vowel.toneA), ToneRun<4>(vowel.toneB)); return;
        case 5: vowelThrough(ToneRun<5>(vowel.toneA), ToneRun<5>(vowel.toneB)); return;
        case 6: vowelThrough(KxFilterComb::Run(vowel.combA), KxFilterComb::Run(vowel.combB)); return;
        default: break;
        }
    }
    // The band-stop and decimator types.
    anyType(out);
}
