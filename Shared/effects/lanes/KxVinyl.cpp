#include "KxVinyl.h"

#include "KxBPMChangeManager.h"
#include "KxRamp.h"
#include "KxSyncChoice.h"
#include "DefSyncListCreator.h"
#include "KxSyncList.h"
#include "KxSystemInfo.h"
#include "KxWaveTables.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {
constexpr float kGlideMs = 15.0f;
constexpr float kBaseLine = 8000.0f;  // delay-line samples at 44.1 kHz
constexpr float kDepthSeconds = 0.175f;

// Four consecutive samples of one value.
using Floats4 = float __attribute__((vector_size(16)));
using Ints4 = int __attribute__((vector_size(16)));

template <class Vector, class T>
inline Vector load4(const T* p) {
    Vector v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline Floats4 load4(const float* p) { return load4<Floats4>(p); }
inline Ints4 load4(const int* p) { return load4<Ints4>(p); }
template <class Vector, class T>
inline void store4(T* p, Vector v) {
    std::memcpy(p, &v, sizeof v);
}
} // namespace

KxVinyl::KxVinyl(int id, KxSystemInfo& info, KxPowerSyncList* lists)
    : KxEffect(id, kParameterCount, info, lists ? lists : getDefaultPowerSyncListOneBeatNoP()) {
    setName("vinyl");
    delayLength = static_cast<int32_t>(kBaseLine);
    for (KxArray<float>* line : {&lineLeft, &lineRight}) {
        line->memoryManager = info.memoryManager;
        line->registered = true;
        line->aligned = true;
        line->alloc(static_cast<size_t>(delayLength));
    }
    onSRATEChange();
    describeParameter(kSpeed, "speed", 0.8499f);
    describeParameter(kSize, "size", 1.0f);
    describeParameter(kSlope, "slope", 0.9799f);
    describeParameter(kGate, "g", 1.0f);
    for (unsigned i = 0; i < kParameterCount; ++i) setParameter(i, defaults[i]);
    wetGain = 0.0f;
    if (info.bpmChangeManager) info.bpmChangeManager->addClient(this);
}

KxVinyl::~KxVinyl() {
    if (systemInfo->bpmChangeManager) systemInfo->bpmChangeManager->removeClient(this);
}

void KxVinyl::onBPMChange() { setParameter(kSpeed, values[kSpeed]); }

void KxVinyl::onSRATEChange() {
    sizeScale = kDepthSeconds * systemInfo->sampleRate;
    delayLength = static_cast<int32_t>(kBaseLine * systemInfo->rateFactor);
    const size_t n = static_cast<size_t>(std::max(delayLength, 2));
    for (KxArray<float>* line : {&lineLeft, &lineRight}) {
        if (line->capacity < n)
            line->alloc(n);
        else
            line->size = n;
        std::fill_n(line->data, line->capacity, 0.0f);
    }
    if (writePosition >= static_cast<uint32_t>(delayLength)) writePosition = 0;
    onBPMChange();
}

void KxVinyl::takeSpeed(float v) {
    const KxSyncList* list = currentSyncList();
    if (!list) return;
    const float cycle = static_cast<float>(systemInfo->samplesPerBeatD * kxSyncBeats(*list, kxSyncIndex(*list, v)));
    if (cycle > 0.0f) rate = systemInfo->sampleRate / cycle;
}

void KxVinyl::setParameter(unsigned index, float v) {
    if (index >= kParameterCount) return;
    values[index] = v;
    // The sweep's depth and shape stay within what 0..1 gives: the delay inside the line.
    const float u = index == kGate ? v : boundedValue(index, v);
    switch (index) {
    case kSpeed: takeSpeed(u); break;
    case kSize: sizeTarget = u * sizeScale; break;
    case kSlope: slopeTarget = 3.5f * u + 0.5f; break;
    case kGate:
        // Only a gate that follows a closed one (or a low value) restarts the sweep,
        // at its deepest point.
        if (v > 0.0f && gateState < 0.0f) phase = 0.25f;
        gateState = v < 0.9f ? -1.0f : v;
        break;
    default: break;
    }
}

bool KxVinyl::needsClock() const { return true; }

void KxVinyl::setdrywet(float amount) { wetGain = 0.99f * amount; }

void KxVinyl::clock() {
    if (wet.current == 0.0f && wetGain == 0.0f && wet.step == 0.0f) return;
    const float recip = systemInfo->tickRecip;
    // Whole ticks, and at least one, so that a glide always lands.
    const float glideTicks = std::max(std::trunc(kGlideMs * systemInfo->ticksPerMs), 1.0f);
    wet.clock(wetGain, recip, -1e-7f, 1e-7f);

    kxramp::glide(slopeGlide.value, slopeGlide.step, slopeGlide.lastTarget, slopeGlide.ticksLeft, slopeTarget,
                  glideTicks);
    slopeFollowStep = (slopeGlide.value - slopeFollow) * recip;
    // Only a falling exponent snaps; a rising one creeps up however small its step.
    if (kxInSnapWindow(slopeFollowStep, -1e-7f, 0.0f)) {
        slopeFollowStep = 0.0f;
        slopeFollow = slopeTarget;
    }

    kxramp::glide(sizeGlide.value, sizeGlide.step, sizeGlide.lastTarget, sizeGlide.ticksLeft, sizeTarget,
                  glideTicks);
    sizeFollowStep = (sizeGlide.value - sizeFollow) * recip;
    if (kxInSnapWindow(sizeFollowStep, -1e-7f, 1e-7f)) {
        sizeFollowStep = 0.0f;
        sizeFollow = sizeTarget;
    }
}

void KxVinyl::blockprocess(float* left, float* right, int frames) {
    if (frames < 1) return;
    const uint32_t n = static_cast<uint32_t>(std::max(delayLength, 2));
    float* lineL = lineLeft.data;
    float* lineR = lineRight.data;
    uint32_t position = writePosition < n ? writePosition : 0;
    if (wet.silent()) {
        // Idle input still fills the lines, so that a later start reads real history.
        for (int j = 0; j < frames;) {
            const int run = static_cast<int>(std::min<uint32_t>(n - position, static_cast<uint32_t>(frames - j)));
            std::memcpy(lineL + position, left + j, sizeof(float) * static_cast<size_t>(run));
            std::memcpy(lineR + position, right + j, sizeof(float) * static_cast<size_t>(run));
            j += run;
            position += static_cast<uint32_t>(run);
            if (position >= n) position = 0;
        }
        writePosition = position;
        return;
    }

    const float* sine = getSineTable();
    const float* sineStep = getSineStep();
    const float increment = rate * systemInfo->invSampleRate;
    // A delay glided in from a higher sample rate must stay inside the line.
    const float longest = static_cast<float>(n - 2);
    const float slopeInc = slopeFollowStep, sizeInc = sizeFollowStep, wetInc = wet.step;
    // The work on copies: the output writes may alias any member.
    float sweep = phase, slope = slopeFollow, size = sizeFollow, c = wet.current;
    // A chunk at a time in passes: the running values, which each sample takes from
    // the one before, in a scalar pass; what each sample then computes from its own
    // values four samples at a time; the power function's calls in a loop of their
    // own; the line writes and reads in their order. Each value still comes from the
    // same operations in the same order as sample by sample.
    constexpr int kChunk = 64;
    alignas(16) float sweeps[kChunk], exponents[kChunk], sizes[kChunk], wets[kChunk];
    alignas(16) float bases[kChunk], curve[kChunk], fractions[kChunk], delayedL[kChunk], delayedR[kChunk];
    alignas(16) int positions[kChunk], firsts[kChunk], seconds[kChunk];
    const Floats4 longest4 = {longest, longest, longest, longest};
    const Floats4 length4 = {static_cast<float>(n), static_cast<float>(n), static_cast<float>(n),
                             static_cast<float>(n)};
    const Ints4 lengthInts = {static_cast<int>(n), static_cast<int>(n), static_cast<int>(n), static_cast<int>(n)};
    const Floats4 zero4 = {0.0f, 0.0f, 0.0f, 0.0f};
    const Floats4 one4 = {1.0f, 1.0f, 1.0f, 1.0f};
    const Ints4 zeroInts = {0, 0, 0, 0};
    for (int start = 0; start < frames; start += kChunk) {
        const int count = std::min(kChunk, frames - start);
        const int padded = (count + 3) & ~3;
        for (int j = 0; j < count; ++j) {
            sweep += increment;
            while (sweep > 1.0f) sweep -= 1.0f;
            sweeps[j] = sweep;
            slope += slopeInc;
            exponents[j] = slope;
            size += sizeInc;
            sizes[j] = size;
            c += wetInc;
            wets[j] = c;
            positions[j] = static_cast<int>(position);
            if (++position >= n) position = 0;
        }
        // The lanes past the chunk's end compute on zeros and are never used.
        for (int j = count; j < padded; ++j) {
            sweeps[j] = sizes[j] = curve[j] = 0.0f;
            positions[j] = 0;
        }
        for (int j = 0; j < padded; j += 4) {
            const Floats4 x = 1024.0f * load4(sweeps + j);
            const Ints4 k = __builtin_convertvector(x, Ints4);
            const Ints4 at = k & 1023;
            const Floats4 table = {sine[at[0]], sine[at[1]], sine[at[2]], sine[at[3]]};
            const Floats4 slopes = {sineStep[at[0]], sineStep[at[1]], sineStep[at[2]], sineStep[at[3]]};
            const Floats4 s = table + (x - __builtin_convertvector(k, Floats4)) * slopes;
            const Floats4 b = 0.5f * s + 0.5f;
            store4(bases + j, b < 0.0f ? zero4 : b);
        }
        for (int j = 0; j < count; ++j) curve[j] = std::pow(bases[j], exponents[j]);
        for (int j = 0; j < padded; j += 4) {
            const Floats4 m = load4(sizes + j) * load4(curve + j);
            const Floats4 atLeastOne = m < 1.0f ? one4 : m;
            const Floats4 d = longest4 < atLeastOne ? longest4 : atLeastOne;
            Floats4 p = __builtin_convertvector(load4(positions + j), Floats4) - d;
            p = p <= -1.0f ? p + length4 : p;
            const Ints4 i0 = __builtin_convertvector(p, Ints4);
            store4(fractions + j, p - __builtin_convertvector(i0, Floats4));
            store4(firsts + j, i0);
            // i0 is never negative here: p > -1.
            store4(seconds + j, i0 + 1 >= lengthInts ? zeroInts : i0 + 1);
        }
        float* const l = left + start;
        float* const r = right + start;
        for (int j = 0; j < count; ++j) {
            const int at = positions[j], i0 = firsts[j], i1 = seconds[j];
            const float f = fractions[j];
            lineL[at] = l[j];
            lineR[at] = r[j];
            delayedL[j] = lineL[i0] + (lineL[i1] - lineL[i0]) * f;
            delayedR[j] = lineR[i0] + (lineR[i1] - lineR[i0]) * f;
        }
        int j = 0;
        for (; j + 4 <= count; j += 4) {
            const Floats4 w = load4(wets + j);
            store4(l + j, load4(l + j) * (1.0f - w) + load4(delayedL + j) * w);
            store4(r + j, load4(r + j) * (1.0f - w) + load4(delayedR + j) * w);
        }
        for (; j < count; ++j) {
            l[j] = l[j] * (1.0f - wets[j]) + delayedL[j] * wets[j];
            r[j] = r[j] * (1.0f - wets[j]) + delayedR[j] * wets[j];
        }
        delayedLeft = delayedL[count - 1];
        delayedRight = delayedR[count - 1];
    }
    phase = sweep;
    slopeFollow = slope;
    sizeFollow = size;
    wet.current = c;
    writePosition = position;
}

void KxVinyl::getParameterValueString(unsigned, float, char* out) { std::snprintf(out, kTextSize, "%s", "todo"); }
