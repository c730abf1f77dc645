#include "KxReverb2.h"

#include "KxBsmallfilter.h"
#include "KxMessageBox.h"
#include "KxRamp.h"
#include "KxSystemInfo.h"

#include <algorithm>
#include <cstdio>

namespace {

// The damping filter of the input gain is 0.89 as a float widened to double.
constexpr double kCutoffDamping = static_cast<double>(0.89f);

using kxreverb::kRun;

} // namespace

KxReverb2::KxReverb2(int id_, KxSystemInfo& info) : KxEffect(id_, 6, info, nullptr) {
    setName("Reverb");
    describeParameter(0, "Size", 0.5f);
    describeParameter(1, "Strength", 0.5f);
    describeParameter(2, "Damp", 0.5f);
    describeParameter(3, "Width", 1.0f);
    describeParameter(4, "Cutoff", 0.0f);
    describeParameter(5, "Dry", 1.0f);
    // Without every line the reverb stays out of the signal path.
    if (!kxreverb::allocateLines(leftNetwork(), rightNetwork(), memoryManager)) failed = 1;
    leftFilter = new KxBsmallfilter(memoryManager, kCutoffDamping, KxBsmallfilter::highOutput);
    rightFilter = new KxBsmallfilter(memoryManager, kCutoffDamping, KxBsmallfilter::highOutput);
    setdrywet(0.0f);
    reset();
    clock();
}

KxReverb2::~KxReverb2() {
    delete leftFilter;
    delete rightFilter;
    kxreverb::releaseLines(leftNetwork(), rightNetwork(), memoryManager);
}

void KxReverb2::clearNetwork() {
    leftNetwork().clear();
    rightNetwork().clear();
}

void KxReverb2::mute() { clearNetwork(); }

void KxReverb2::reset() {
    leftFilter->clear();
    rightFilter->clear();
    clearNetwork();
}

bool KxReverb2::prepare() { return true; }
bool KxReverb2::needsClock() const { return true; }
void KxReverb2::setdrywet(float amount) { wetGain = amount; }
void KxReverb2::blockprocessWet(float*, float*, int) {}

void KxReverb2::setParameter(unsigned index, float value) {
    if (index > 5) {
        // The engine passes only 0..5; the notice does not wait.
        MBREAKT("unknown parameter called in KxBreverb");
        return;
    }
    values[index] = value;
    // Taken within 0..1, except the cutoff, which keeps its coefficient for a value
    // whose fourth power lies above 1.
    if (index != 4) value = boundedValue(index, value);
    if (index <= 3) {
        if (kxreverb::applyControl(index, value, room, wet, damp1, widthTarget)) clock();
    } else if (index == 4) {
        const float f = value * value * value * value;
        if (f <= 1.0f) {
            leftFilter->f = static_cast<double>(f);
            rightFilter->f = static_cast<double>(f);
        }
    } else {
        dryGain = value;
    }
}

void KxReverb2::getParameterValueString(unsigned index, float value, char* out) {
    if (index <= 4) std::snprintf(out, kTextSize, "%3.2f %%", static_cast<double>(value * 100.0f));
}

void KxReverb2::clock() {
    wet1 = leftWet();
    wet2 = rightWet();
    damp2 = 1.0f - damp1;
    const float r = systemInfo->tickRecip;
    kxramp::start(wetLevel, wetGain, wetStep, r);
    kxramp::start(width, widthTarget, widthStep, r);
    kxramp::start(dryLevel, dryGain, dryStep, r);
}

void KxReverb2::blockprocess(float* left, float* right, int frames) {
    if (failed) return;
    if (wetLevel == 0.0f && wetStep == 0.0f && dryLevel == 1.0f && dryStep == 0.0f) {
        if (cleared == 1) return;
        clearNetwork();
        cleared = 1;
        return;
    }
    cleared = 0;
    const kxreverb::Network netL = leftNetwork();
    const kxreverb::Network netR = rightNetwork();
    KxBsmallfilter& fl = *leftFilter;
    KxBsmallfilter& fr = *rightFilter;
    // Everything the loop reads once per block, and the filter states, as locals: the
    // stores into the lines and the samples cannot alias them.
    const float roomF = room, d1 = damp1, d2 = damp2, w = wet, gainIn = fixedGain;
    const float wetS = wetStep, widthS = widthStep, dryS = dryStep;
    float wl = wetLevel, wd = width, dl = dryLevel;
    float w1 = wet1, w2 = wet2;
    const double fL = fl.f, fR = fr.f, qL = fl.q, qR = fr.q;
    const bool highL = fl.output == &fl.high, highR = fr.output == &fr.high;
    double lowL = fl.low, bandL = fl.band, hiL = fl.high;
    double lowR = fr.low, bandR = fr.band, hiR = fr.high;
    float x[kRun], a[kRun], b[kRun];
    // Sample i of a run through the wet scales, the cutoff filters and the levels.
    const auto mix = [&](float* l, float* r, int i) {
        hiL = static_cast<double>(w1 * a[i] + w2 * b[i]) - (qL * bandL + lowL);
        bandL = bandL + fL * hiL;
        lowL = lowL + fL * bandL;
        l[i] = static_cast<float>(highL ? hiL : lowL) * wl + dl * l[i];
        hiR = static_cast<double>(w2 * a[i] + w1 * b[i]) - (qR * bandR + lowR);
        bandR = bandR + fR * hiR;
        lowR = lowR + fR * bandR;
        r[i] = static_cast<float>(highR ? hiR : lowR) * wl + dl * r[i];
    };
    // No ramp moves in this block.
    const bool steady = wetS == 0.0f && widthS == 0.0f && dryS == 0.0f;
    int done = 0;
    while (done < frames) {
        const int n = std::min({frames - done, netL.runLength(), netR.runLength()});
        float* l = left + done;
        float* r = right + done;
        if (steady) {
            // Adding a zero step once more leaves each level where the first addition
            // left it: the levels and wet scales are the same for every sample.
            wl += wetS;
            wd += widthS;
            dl += dryS;
            w1 = (wd * 0.5f + 0.5f) * w;
            w2 = (0.5f - wd * 0.5f) * w;
            const float gain = wl * gainIn;
            for (int i = 0; i < n; ++i) x[i] = (l[i] + r[i]) * gain + 1e-10f;
            netL.run(x, a, n, roomF, d1, d2);
            netR.run(x, b, n, roomF, d1, d2);
            for (int i = 0; i < n; ++i) mix(l, r, i);
            done += n;
            continue;
        }
        float wlIn = wl;
        for (int i = 0; i < n; ++i) {
            wlIn += wetS;
            x[i] = (l[i] + r[i]) * (wlIn * gainIn) + 1e-10f;
        }
        netL.run(x, a, n, roomF, d1, d2);
        netR.run(x, b, n, roomF, d1, d2);
        for (int i = 0; i < n; ++i) {
            wl += wetS;
            wd += widthS;
            dl += dryS;
            w1 = (wd * 0.5f + 0.5f) * w;
            w2 = (0.5f - wd * 0.5f) * w;
            mix(l, r, i);
        }
        done += n;
    }
    fl.low = lowL;
    fl.band = bandL;
    fl.high = hiL;
    fr.low = lowR;
    fr.band = bandR;
    fr.high = hiR;
    wetLevel = wl;
    width = wd;
    dryLevel = dl;
    wet1 = w1;
    wet2 = w2;
}

void KxReverb2::process(float* left, float* right) {
    if (failed) return;
    const float x = (*left + *right) * fixedGain;
    const float a = leftNetwork().stepUsedFirst(x, room, damp1, damp2);
    const float b = rightNetwork().stepUsedFirst(x, room, damp1, damp2);
    *left += static_cast<float>(leftFilter->step(static_cast<double>(wet1 * a + wet2 * b))) * wetGain;
    *right += static_cast<float>(rightFilter->step(static_cast<double>(wet2 * a + wet1 * b))) * wetGain;
}
