/*
 * Runs left and right through the same two filter sections in series, weighting the low, band and
 * high part of each section by three shared gains. setParameter writes only targets; run moves the
 * gains towards them sample by sample and keeps gains and filter states in members between blocks.
 * Because both sections apply the same gains, a low gain of 1.875 lifts a steady input by 1.875 x
 * 1.875, about 3.5.
 */
#include "KxEQ.h"

#include "KxEffectRegistration.h"
#include "KxStereoOut.h"
#include "KxSystemInfo.h"

#include <cmath>

namespace {

// One critically damped section: the weighted sum of its parts taken from the states
// before they move on.
inline float section(float x, float& band, float& low, float f, float gl, float gm, float gh) {
    const float high = x - low - 2.0f * band;
    const float y = low * gl + band * gm + high * gh;
    // high still comes from the old states, but low must move with the band just updated; swapping
    // these two lines changes the filter's response.
    band += high * f;
    low += band * f;
    return y;
}

} // namespace

KxEQ::KxEQ(int id_, KxSystemInfo& info) : KxEffect(id_, 3, info, nullptr) {
    deriveRateConstants();
    kxRegisterEffect(*this, {});
}

KxEQ::~KxEQ() { kxUnregisterEffect(*this, {}); }

void KxEQ::deriveRateConstants() {
    const float rate = systemInfo->sampleRate;
    // Both coefficients are 2 pi x frequency / rate: at 48000 Hz f1 is about 0.069, and the
    // smoothing factor below is about 0.937.
    f1 = 3298.575f / rate;
    f2 = 6597.15f / rate;
    smoothingLow = smoothingMid = smoothingHigh = std::exp(-3141.5925f / rate);
}

void KxEQ::onSRATEChange() {
    deriveRateConstants();
    reset();
}

void KxEQ::reset() {
    band1L = low1L = band2L = low2L = 0.0f;
    band1R = low1R = band2R = low2R = 0.0f;
}

bool KxEQ::prepare() {
    reset();
    return true;
}

void KxEQ::hardprepare() {
    // The gains start at 0 and prepare leaves them alone, so without this jump the first samples
    // would fade in from silence.
    gainLow = targetLow;
    gainMid = targetMid;
    gainHigh = targetHigh;
    reset();
}

void KxEQ::clock() {}
void KxEQ::getParameterValueString(unsigned, float, char*) {}
bool KxEQ::getBipolarDisplay(unsigned) { return true; }

void KxEQ::setParameter(unsigned index, float value) {
    if (index > 2) return;
    values[index] = value;
    const float v = boundedValue(index, value);
    // The middle of the range is neutral: v = 0.5 gives 0.875 + 0.125 = 1 here and for the high
    // gain, and 1.75 + 0.25 = 2 for the mid gain.
    if (index == 0)
        targetLow = 1.75f * v + 0.125f;
    else if (index == 1)
        targetMid = 3.5f * v + 0.25f;
    else
        targetHigh = 1.75f * v + 0.125f;
}

template <bool kWithDry>
void KxEQ::run(float* left, float* right, int frames) {
    // Read once per block: a target set while the block runs counts from the next one.
    const float tl = targetLow, tm = targetMid, th = targetHigh;
    const float el = smoothingLow, em = smoothingMid, eh = smoothingHigh;
    const float dry = dryGain, wet = wetGain;
    float gl = gainLow, gm = gainMid, gh = gainHigh;
    const float k1 = f1, k2 = f2;
    // The states as locals: the stores into the samples cannot alias them.
    float b1L = band1L, l1L = low1L, b2L = band2L, l2L = low2L;
    float b1R = band1R, l1R = low1R, b2R = band2R, l2R = low2R;
    for (int i = 0; i < frames; ++i) {
        gl = (gl - tl) * el + tl;
        gm = (gm - tm) * em + tm;
        gh = (gh - th) * eh + th;
        const float yL = section(section(left[i], b1L, l1L, k1, gl, gm, gh), b2L, l2L, k2, gl, gm, gh);
        const float yR = section(section(right[i], b1R, l1R, k1, gl, gm, gh), b2R, l2R, k2, gl, gm, gh);
        kxWriteStereo<kWithDry>(left[i], right[i], yL, yR, dry, wet);
    }
    band1L = b1L, low1L = l1L, band2L = b2L, low2L = l2L;
    band1R = b1R, low1R = l1R, band2R = b2R, low2R = l2R;
    gainLow = gl;
    gainMid = gm;
    gainHigh = gh;
}

void KxEQ::blockprocess(float* left, float* right, int frames) { run<true>(left, right, frames); }
void KxEQ::blockprocessWet(float* left, float* right, int frames) { run<false>(left, right, frames); }
