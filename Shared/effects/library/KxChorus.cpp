/*
 * Turns four parameter values into an LFO increment, a depth, a shape and a right-channel phase
 * shift, which the block functions copy into locals at their start. Both block functions run the
 * same per-sample step, which writes the rings, advances the LFO and reads the two taps.
 * blockprocessWet replaces the buffers with the taps alone, while blockprocess also ramps the wet
 * gain and fades what enters the rings when the effect comes on or goes off. The phase, the write
 * index and the rings carry over from block to block.
 */
#include "KxChorus.h"

#include "KxEffectRegistration.h"
#include "KxLfoSyncRows.h"
#include "KxSystemInfo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kHalfPi = 1.5707964f;
constexpr float kTwoPi = 6.2831855f;
// Wrapping by mask needs a power-of-two ring size: 511 & (511 + 1) would not wrap for any other
// kind of length.
constexpr int kRingMask = KxChorus::kRingSize - 1;

// The value's sign on the magnitude's cube root.
inline float signedCubeRoot(float y) {
    const float c = std::pow(std::fabs(y), 0.333333f);
    return y < 0.0f ? -c : c;
}

// The limits match those in getParameterValueString, so the shown name and the running shape
// agree.
KxChorus::Shape shapeFor(float v) {
    if (v <= 0.25f) return kxbsine;
    if (v <= 0.5f) return kxbtri;
    if (v <= 0.75f) return kxbcubic;
    return kxbcubic2;
}

} // namespace

float kxbsine(float x) { return std::sin(x); }

// The factor 2/pi makes t run from 0 to 4 over the cycle, and each quarter folds it back: x = 3
// pi/4 gives t = 1.5 and 0.5, x = 5 pi/4 gives t = 2.5 and -0.5, x = 7 pi/4 gives t = 3.5 and
// -0.5.
float kxbtri(float x) {
    const float t = 0.63661975f * x;
    if (x < kHalfPi) return t;
    if (static_cast<double>(x) < 3.14159265358979323846) return 2.0f - t;
    if (x < 4.712389f) return 2.0f - t;
    return t - 4.0f;
}

float kxbcubic(float x) {
    const float t = kxbtri(x);
    return t * t * t;
}

// Shifts the phase by a quarter cycle, so that r climbs from 0 to 1 over the first half of u and
// falls back over the second; cubing r and scaling it to -1..1 gives sharp crests and wide
// troughs.
float kxbcubic2(float x) {
    float u = x + kHalfPi;
    if (u > kTwoPi) u -= kTwoPi;
    const float s = 0.31830987f * u;
    const float r = u < kPi ? s : 2.0f - s;
    return 2.0f * r * r * r - 1.0f;
}

KxChorus::KxChorus(int id_, KxSystemInfo& info) : KxEffect(id_, 4, info, nullptr) {
    setName("Chorus");
    describeParameter(0, "Rate", 0.5f);
    describeParameter(1, "Depth", 0.5f);
    describeParameter(2, "Lfo Type", 0.5f);
    describeParameter(3, "Width", 0.5f);
    onSRATEChange();
    kxRegisterEffect(*this, {{ringL, sizeof ringL}, {ringR, sizeof ringR}});
}

KxChorus::~KxChorus() {
    kxUnregisterEffect(*this, {ringL, ringR});
}

void KxChorus::onSRATEChange() { rateFactor = kTwoPi / (systemInfo->tickLength * systemInfo->sampleRate); }

// Neither a new sync flag nor a new sample rate recomputes the increment; both take effect when
// the next Rate value arrives here.
void KxChorus::setrate(float v) {
    if (syncFlag) {
        increment = kxLfoSyncStep(v, systemInfo->samplesPerBeatD, kTwoPi);
    } else {
        // The tick length cancels against the one in rateFactor, which leaves 40 v^3 Hz in radians
        // per sample: v = 0.5 gives 5 Hz, v = 1 gives 40 Hz.
        increment = 10.0f * systemInfo->tickLength * 4.0f * v * v * v * rateFactor;
    }
}

void KxChorus::setlfostyle(float v) {
    const Shape before = shape;
    const float ph = phase;
    const float y = before(ph);
    const Shape next = shapeFor(v);
    shape = next;
    if (next == before) return;
    // The quarter of the cycle decides which of the phases with the same LFO value is right, so
    // the wave goes on in the same direction. The factor lies just under 2/pi, which keeps a phase
    // of 2 pi in quarter 3.
    const int q = std::clamp(static_cast<int>(ph * 0.63661814f), 0, 3);
    float moved = ph;
    if (next == kxbsine) {
        const float a = std::asin(std::clamp(y, -1.0f, 1.0f));
        const float at[4] = {a, kPi - a, kPi + std::fabs(a), kTwoPi + a};
        moved = at[q];
    } else if (next == kxbtri || next == kxbcubic) {
        // Inverts the triangle, after undoing the cube for the cubic shape. A sine at 5 pi/6 has
        // the value 0.5 in quarter 1, so the phase moves to pi - pi/4 = 3 pi/4, where the triangle
        // is also 0.5.
        const float c = next == kxbtri ? y : signedCubeRoot(y);
        const float at[4] = {c * kHalfPi, kPi - c * kHalfPi, kPi + std::fabs(c) * kHalfPi,
                             kTwoPi - std::fabs(c) * kHalfPi};
        moved = at[q];
    } else {
        const float c = std::pow(std::max(0.5f * y + 0.5f, 0.0f), 0.333333f);
        // This shape rises in quarters 3 and 0 and falls in 1 and 2, hence the two branches of the
        // inverse.
        const float u = (q == 0 || q == 3) ? c * kPi : kTwoPi - c * kPi;
        moved = u - kHalfPi;
        if (moved < 0.0f) moved += kTwoPi;
    }
    phase = moved;
}

void KxChorus::setParameter(unsigned index, float raw) {
    if (index > 3) return;
    values[index] = raw;
    const float v = boundedValue(index, raw);
    switch (index) {
    case 0:
        setrate(v);
        break;
    case 1:
        depth = v;
        break;
    case 2:
        setlfostyle(v);
        break;
    default:
        width = v;
        break;
    }
}

void KxChorus::setAttribute(int attribute, int value) {
    if (attribute == 0) syncFlag = value;
}

// Also stops the LFO and zeroes depth and width, while values[] keeps what was sent, so the
// parameters have to be sent again afterwards. prepare() clears only the rings and the write
// index.
void KxChorus::reset() {
    writeIndex = 0;
    std::fill(std::begin(ringL), std::end(ringL), 0.0f);
    std::fill(std::begin(ringR), std::end(ringR), 0.0f);
    phase = 0.0f;
    increment = 0.0f;
    depth = 0.0f;
    width = 0.0f;
}

void KxChorus::clock() {}

bool KxChorus::prepare() {
    writeIndex = 0;
    std::fill(std::begin(ringL), std::end(ringL), 0.0f);
    std::fill(std::begin(ringR), std::end(ringR), 0.0f);
    return true;
}

inline void KxChorus::step(float inL, float inR, Shape lfo, float rightShift, float amplitude, float inc,
                           float& ph, float& wetL, float& wetR) {
    ringL[writeIndex] = inL;
    ringR[writeIndex] = inR;
    // After the advance, w is the oldest sample and w + 511 the newest. Taps count forward from w,
    // so a larger tap means a shorter delay: 486.4 lies 24.6 samples behind the newest, and 0 lies
    // 511 behind.
    const int w = (writeIndex + 1) & kRingMask;
    writeIndex = w;
    ph += inc;
    if (ph > kTwoPi) ph -= kTwoPi;
    float phR = ph + rightShift;
    if (phR > kTwoPi) phR -= kTwoPi;
    const float tapL = (lfo(ph) * 0.9f + 1.0f) * amplitude;
    const float tapR = (lfo(phR) * 0.9f + 1.0f) * amplitude;
    // Depth and width are held to 0..1, so each tap lies in 0..486.4 and the masks
    // only wrap the ring.
    const int jL = static_cast<int>(tapL + static_cast<float>(w));
    const float fL = tapL - std::trunc(tapL);
    const float aL = ringL[jL & kRingMask];
    wetL = aL + (ringL[(jL + 1) & kRingMask] - aL) * fL;
    const int jR = static_cast<int>(tapR + static_cast<float>(w));
    const float fR = tapR - std::trunc(tapR);
    const float aR = ringR[jR & kRingMask];
    wetR = aR + (ringR[(jR + 1) & kRingMask] - aR) * fR;
}

void KxChorus::blockprocessWet(float* left, float* right, int frames) {
    if (frames < 1) return;
    const Shape lfo = shape;
    const float shift = kPi * width;
    const float amplitude = 256.0f * depth;
    const float inc = increment;
    float ph = phase;
    // The inputs go in by value, so the same buffer elements can receive the wet output.
    for (int i = 0; i < frames; ++i) step(left[i], right[i], lfo, shift, amplitude, inc, ph, left[i], right[i]);
    phase = ph;
}

void KxChorus::blockprocess(float* left, float* right, int frames) {
    if (frames < 1) return;
    const float ramp = systemInfo->tickRecip;
    const float target = wetGain;
    float current = storedWet;
    float stepWet = (target - current) * ramp;
    if (target == 0.0f && stepWet == 0.0f) {
        // Off: the rings run on with silence, the buffers stay as they are.
        for (int i = 0; i < frames; ++i) {
            ringL[writeIndex] = 0.0f;
            ringR[writeIndex] = 0.0f;
            writeIndex = (writeIndex + 1) & kRingMask;
        }
        return;
    }
    // A step this small is dropped and the gain lands on its target at once.
    if (std::fabs(stepWet) < 1e-10f) {
        current = target;
        stepWet = 0.0f;
    }
    storedWet = target;
    float g = 1.0f, d = 0.0f;
    // Coming on from silence, the ring input fades in; going off, it fades out. The rings
    // therefore hold no hard edge that a tap would later play as a click.
    if (current == 0.0f && stepWet != 0.0f) {
        g = 0.0f;
        d = ramp;
    } else if (target == 0.0f) {
        d = -ramp;
    }
    // The ramps end where they aim, also in a block longer than a control tick.
    const float wetLow = std::min(current, target), wetHigh = std::max(current, target);
    const Shape lfo = shape;
    const float shift = kPi * width;
    const float amplitude = 256.0f * depth;
    const float inc = increment;
    float ph = phase;
    for (int i = 0; i < frames; ++i) {
        g = std::clamp(g + d, 0.0f, 1.0f);
        float wetL, wetR;
        const float inL = left[i], inR = right[i];
        step(inL * g, inR * g, lfo, shift, amplitude, inc, ph, wetL, wetR);
        current = std::clamp(current + stepWet, wetLow, wetHigh);
        left[i] = inL * (1.0f - current) + wetL * current;
        right[i] = inR * (1.0f - current) + wetR * current;
    }
    phase = ph;
}

// Rate in free mode is shown as a percentage like Depth, through the fallthrough. Width is shown
// as the phase shift in degrees: 0.5 gives 90, the pi/2 that the block functions use.
void KxChorus::getParameterValueString(unsigned index, float v, char* out) {
    switch (index) {
    case 0:
        if (syncFlag) {
            std::snprintf(out, kTextSize, "%s", kxLfoSyncText(kxLfoSyncRow(v)));
            return;
        }
        [[fallthrough]];
    case 1:
        std::snprintf(out, kTextSize, "%3.2f", static_cast<double>(100.0f * v));
        return;
    case 2:
        std::snprintf(out, kTextSize, "%s", v <= 0.25f ? "SINE" : v <= 0.5f ? "TRI" : v <= 0.75f ? "CUBIC" : "CUBIC1");
        return;
    case 3:
        std::snprintf(out, kTextSize, "%f", static_cast<double>(180.0f * v));
        return;
    default:
        return;
    }
}
