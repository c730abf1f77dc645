/*
 * Runs a recursion per channel that yields a high, a band and a low state for each sample, then
 * mixes the three by weights. setParameter turns knob positions into the coefficient f, the
 * damping q and those weights. The block loop copies them once at its start, so a change made
 * during a block is heard from the following one. The states live in the object between blocks,
 * which lets the signal continue without a break.
 */
#include "Kx3StateFilter.h"

#include "KxMemoryManager.h"
#include "KxSmallSine.h"
#include "KxStereoOut.h"
#include "KxSystemInfo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace {
constexpr int kRegistered = 10;
// Undamped (Resonance 1) the filter rings at its centre for good, and whatever energy
// the input brings there adds up without limit; its band state is held to +12 dBFS,
// which no damped setting reaches from a full-scale input away from resonance.
constexpr double kBandLimit = 4.0;
inline double limited(double band) { return std::clamp(band, -kBandLimit, kBandLimit); }
}

Kx3StateFilter::Kx3StateFilter(int id_, KxSystemInfo& info) : KxEffect(id_, 3, info, nullptr) {
    setName("SVF Filter");
    describeParameter(0, "Cutoff", 0.5f);
    describeParameter(1, "Resonance", 0.5f);
    describeParameter(2, "Filter type", 0.5f);
    if (memoryManager)
        for (int k = 0; k < kRegistered; ++k) memoryManager->addResetMemory(registered(k), sizeof(double));
}

// The registered addresses point into this object, so they have to be withdrawn before it goes.
Kx3StateFilter::~Kx3StateFilter() {
    if (memoryManager)
        for (int k = 0; k < kRegistered; ++k) memoryManager->removeResetMemory(registered(k));
}

// The ten doubles a memory reset clears: the states, the spare and the three gains.
double* Kx3StateFilter::registered(int k) {
    // f and q are not in this list: a memory reset keeps cutoff and damping, but the zeroed gains
    // silence the filter's output until Filter type is set again.
    double* const fields[kRegistered] = {&lowL, &highL, &bandL, &lowR, &highR, &bandR, &spare,
                                         reinterpret_cast<double*>(&highGain), reinterpret_cast<double*>(&lowGain),
                                         reinterpret_cast<double*>(&bandGain)};
    return fields[k];
}

void Kx3StateFilter::setAttribute(int attribute, int value) {
    if (attribute == 0) mode = value;
}

void Kx3StateFilter::reset() {
    lowL = highL = bandL = lowR = highR = bandR = 0.0;
    f = 0.0;
    q = 0.0;
    spare = 0.0;
    highGain = lowGain = bandGain = 0.0;
    // Note mode is lost here as well, so it has to be chosen again before Cutoff is sent.
    mode = 0;
}

void Kx3StateFilter::setParameter(unsigned index, float value) {
    if (index > 2) return;
    values[index] = value;
    const float v = boundedValue(index, value);
    switch (index) {
    case 0: {
        const float c = 0.98f * v + 0.008f;
        if (mode != kNoteMode) {
            f = static_cast<double>(c * c);
            break;
        }
        const KxSystemInfo& info = *systemInfo;
        // Knob 0.5 gives c = 0.498 and x = 99.246: entry 99's frequency plus 0.246 of its
        // difference. Knob 1 reaches entry 161, which the table has to hold.
        const float x = 127.0f * c + 36.0f;
        const int n = static_cast<int>(x);
        const float hz = info.noteTable[n].frequency + (x - static_cast<float>(n)) * info.noteTable[n].difference;
        // The coefficient that centres the filter on the note; notes above the squared
        // scale's top stay at its highest (stable) coefficient.
        const double ratio = std::min(static_cast<double>(hz) / static_cast<double>(info.sampleRate), 0.25);
        // The sine form passes kMaxF at a ratio near 0.162, so this cap sets the top coefficient;
        // the 0.25 above keeps the sine's argument within pi/4.
        f = std::min(2.0 * kxSmallSine(std::numbers::pi * ratio), kMaxF);
        break;
    }
    case 1:
        q = static_cast<double>(1.0f - std::max(v, 0.01f));
        break;
    default: {
        const double t = static_cast<double>(v);
        // At t = 0, 0.5 and 1 a single state has weight 1. In between they crossfade: t = 0.375
        // gives low 0.25 and band 0.5, while t = 0.25 leaves low 0.5 alone.
        highGain = std::max(2.0 * t - 1.0, 0.0);
        lowGain = std::max(1.0 - 2.0 * t, 0.0);
        bandGain = std::max(t <= 0.5 ? 4.0 * t - 1.0 : 3.0 - 4.0 * t, 0.0);
        break;
    }
    }
}

void Kx3StateFilter::getParameterValueString(unsigned index, float v, char* out) {
    if (index <= 1) {
        std::snprintf(out, kTextSize, "%3.2f", static_cast<double>(100.0f * v));
        return;
    }
    if (index != 2) return;
    // Below 0.25 reads LOW, from 0.75 up HIGH; a value far outside 0..1 leaves the text untouched.
    const float k = std::trunc(2.0f * v + 0.5f);
    static const char* const texts[3] = {"LOW", "BAND", "HIGH"};
    if (k >= 0.0f && k <= 2.0f) std::snprintf(out, kTextSize, "%s", texts[static_cast<int>(k)]);
}

template <bool kWithDry>
void Kx3StateFilter::run(float* left, float* right, int frames) {
    const double fc = f, damping = q, gh = highGain, gl = lowGain, gb = bandGain;
    const float dry = dryGain, wet = wetGain;
    double lL = lowL, hL = highL, bL = bandL, lR = lowR, hR = highR, bR = bandR;
    for (int i = 0; i < frames; ++i) {
        const double xL = static_cast<double>(left[i]) + 1e-10;
        // The tiny offset keeps the recursion from decaying into slow denormal numbers during
        // silence.
        hL = xL - (bL * damping + lL);
        bL = limited(bL + hL * fc);
        // The low state takes the band just updated, not the previous one; the order high, band,
        // low is part of the filter. From rest with f = 0.25 and input 1: high 1, band 0.25, low
        // 0.0625.
        lL += bL * fc;
        const float yL = static_cast<float>(gh * hL + gl * lL + gb * bL);
        const double xR = static_cast<double>(right[i]) + 1e-10;
        hR = xR - (bR * damping + lR);
        bR = limited(bR + hR * fc);
        lR += bR * fc;
        const float yR = static_cast<float>(gh * hR + gl * lR + gb * bR);
        kxWriteStereo<kWithDry>(left[i], right[i], yL, yR, dry, wet);
    }
    lowL = lL, highL = hL, bandL = bL, lowR = lR, highR = hR, bandR = bR;
}

void Kx3StateFilter::blockprocess(float* left, float* right, int frames) { run<true>(left, right, frames); }
void Kx3StateFilter::blockprocessWet(float* left, float* right, int frames) { run<false>(left, right, frames); }
