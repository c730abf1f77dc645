#include "KxReverb.h"

#include "KxBsmallfilter.h"
#include "KxMessageBox.h"

#include <algorithm>
#include <cstdio>

namespace {
// The damping of the wet high-pass: 0.89 as a float widened to double.
constexpr double kCutoffDamping = static_cast<double>(0.89f);
} // namespace

KxReverb::KxReverb(int id_, KxSystemInfo& info) : KxEffect(id_, 5, info, nullptr) {
    setName("Reverb");
    describeParameter(0, "Size", 0.5f);
    describeParameter(1, "Strength", 0.5f);
    describeParameter(2, "Damp", 0.5f);
    describeParameter(3, "Width", 1.0f);
    describeParameter(4, "Cutoff", 0.0f);
    // Without every line the reverb stays out of the signal path.
    if (!kxreverb::allocateLines(leftNetwork(), rightNetwork(), memoryManager)) failed = 1;
    filterL = new KxBsmallfilter(memoryManager, kCutoffDamping, KxBsmallfilter::highOutput);
    filterR = new KxBsmallfilter(memoryManager, kCutoffDamping, KxBsmallfilter::highOutput);
    reset();
    clock();
    clearCounter = 0;
}

KxReverb::~KxReverb() {
    kxreverb::releaseLines(leftNetwork(), rightNetwork(), memoryManager);
    delete filterL;
    delete filterR;
}

void KxReverb::mute() {
    leftNetwork().clear();
    rightNetwork().clear();
}

void KxReverb::reset() {
    filterL->clear();
    filterR->clear();
    mute();
}

bool KxReverb::prepare() { return true; }
bool KxReverb::needsClock() const { return true; }

void KxReverb::clock() {
    wet1 = wet * (0.5f * width + 0.5f);
    wet2 = wet * (0.5f - 0.5f * width);
    damp2 = 1.0f - damp1;
}

void KxReverb::setdrywet(float amount) {
    wetGain = amount;
    dryGain = 1.0f - amount;
    dryWetAmount = amount * amount * amount;
}

void KxReverb::setParameter(unsigned index, float value) {
    if (index > 4) {
        MBREAKT("unknown parameter called in KxBreverb");
        return;
    }
    values[index] = value;
    // Taken within 0..1, except the cutoff, which keeps its coefficient for a value
    // whose fourth power is not at most 1.
    if (index != 4) value = boundedValue(index, value);
    if (index <= 3) {
        if (kxreverb::applyControl(index, value, room, wet, damp1, width)) clock();
        return;
    }
    // v to the fourth, squared twice
    const float square = value * value;
    const float f = square * square;
    if (f <= 1.0f) {
        filterL->f = static_cast<double>(f);
        filterR->f = static_cast<double>(f);
    }
}

void KxReverb::getParameterValueString(unsigned index, float value, char* out) {
    if (index <= 4) std::snprintf(out, kTextSize, "%3.2f %%", static_cast<double>(value * 100.0f));
}

float KxReverb::processleft(float x) {
    float out;
    leftNetwork().run(&x, &out, 1, room, damp1, damp2);
    return out;
}

float KxReverb::processright(float x) {
    float out;
    rightNetwork().run(&x, &out, 1, room, damp1, damp2);
    return out;
}

// Both channels' networks over stretches without a wrap, then the width mix and, with
// gains, the high-pass and the dry/wet sum (kWet: no gains, and no filters while the
// cutoff coefficient is 0).
template <bool kWet>
void KxReverb::run(float* left, float* right, int frames) {
    const kxreverb::Network netL = leftNetwork();
    const kxreverb::Network netR = rightNetwork();
    const float roomF = room, d1 = damp1, d2 = damp2, w1 = wet1, w2 = wet2;
    const float dry = dryGain, wetG = wetGain;
    KxBsmallfilter& fl = *filterL;
    KxBsmallfilter& fr = *filterR;
    const bool filtered = !kWet || static_cast<double>(fl.f) != 0.0;
    float x[kxreverb::kRun], a[kxreverb::kRun], b[kxreverb::kRun];
    for (int done = 0; done < frames;) {
        const int n = std::min({frames - done, netL.runLength(), netR.runLength()});
        float* l = left + done;
        float* r = right + done;
        for (int i = 0; i < n; ++i) x[i] = (l[i] + r[i]) * fixedGain + 1e-10f;
        netL.run(x, a, n, roomF, d1, d2);
        netR.run(x, b, n, roomF, d1, d2);
        for (int i = 0; i < n; ++i) {
            float mixL = w1 * a[i] + w2 * b[i];
            float mixR = w1 * b[i] + w2 * a[i];
            if (filtered) {
                mixL = static_cast<float>(fl.step(static_cast<double>(mixL)));
                mixR = static_cast<float>(fr.step(static_cast<double>(mixR)));
            }
            if constexpr (kWet) {
                l[i] = mixL;
                r[i] = mixR;
            } else {
                l[i] = dry * l[i] + wetG * mixL;
                r[i] = dry * r[i] + wetG * mixR;
            }
        }
        done += n;
    }
}

// Fully dry: the samples pass untouched while the lines are cleared ahead of their
// indices, block by block, until every cell of the longest line has been cleared.
void KxReverb::clearOut(int frames) {
    if (clearCounter < 0) return;
    if (clearCounter == 0) clearCounter = kxreverb::kLongestLine;
    filterL->step(0.0);
    filterR->step(0.0);
    leftNetwork().clearAhead(frames);
    rightNetwork().clearAhead(frames);
    clearCounter -= frames;
    if (clearCounter > 0) return;
    clearCounter = -1;
    // The comb states would otherwise bring a last trace of the tail back.
    std::fill(std::begin(combStoreL), std::end(combStoreL), 0.0f);
    std::fill(std::begin(combStoreR), std::end(combStoreR), 0.0f);
}

void KxReverb::blockprocess(float* left, float* right, int frames) {
    if (failed) return;
    if (dryGain == 1.0f) {
        clearOut(frames);
        return;
    }
    clearCounter = 0;
    run<false>(left, right, frames);
}

void KxReverb::blockprocessWet(float* left, float* right, int frames) {
    if (failed) return;
    run<true>(left, right, frames);
}

void KxReverb::process(float* left, float* right) {
    if (failed) return;
    const float x = (*left + *right) * fixedGain;
    const float a = leftNetwork().stepUsedFirst(x, room, damp1, damp2);
    const float b = rightNetwork().stepUsedFirst(x, room, damp1, damp2);
    *left += static_cast<float>(filterL->step(static_cast<double>(wet1 * a + wet2 * b))) * wetGain;
    *right += static_cast<float>(filterR->step(static_cast<double>(wet1 * b + wet2 * a))) * wetGain;
}
