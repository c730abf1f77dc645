/*
 * Sends each sample through noise, hold, quantiser and drive, in that order, so the noise is held
 * and quantised along with the signal. Both block methods share run and differ in their noise
 * source and in whether the dry and wet gains are applied. The hold counter, held samples and
 * filters carry over from block to block, while the settings are read once at the start of each
 * block.
 */
#include "KxLofi.h"

#include "KxBsmallfilter.h"
#include "KxDriveShape.h"
#include "KxLIB.h"
#include "KxRandStart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

KxLofi::KxLofi(int id_, KxSystemInfo& info) : KxEffect(id_, 4, info, nullptr) {
    setName("Lofi");
    describeParameter(0, "Bit", 0.5f);
    describeParameter(1, "SampleRate", 0.5f);
    describeParameter(2, "Noise", 0.5f);
    describeParameter(3, "Distortion", 0.5f);
    highPassL = new KxBsmallfilter(memoryManager, 1.0, KxBsmallfilter::highOutput);
    highPassR = new KxBsmallfilter(memoryManager, 1.0, KxBsmallfilter::highOutput);
    lowPassL = new KxBsmallfilter(memoryManager, 1.0, KxBsmallfilter::lowOutput);
    lowPassR = new KxBsmallfilter(memoryManager, 1.0, KxBsmallfilter::lowOutput);
    // Must come after the filters are built, because reset dereferences all four.
    reset();
}

KxLofi::~KxLofi() {
    delete highPassL;
    delete highPassR;
    delete lowPassL;
    delete lowPassR;
}

void KxLofi::reset() {
    heldL = heldR = 0.0f;
    holdCounter = 0;
    holdLength = 0;
    step = 1.0f;
    noise = 0.0f;
    distortion = 0.5f;
    kxResetDriveFilters(*highPassL, *highPassR, *lowPassL, *lowPassR);
}

void KxLofi::setParameter(unsigned index, float value) {
    if (index > 3) return;
    values[index] = value;
    const float v = boundedValue(index, value);
    switch (index) {
    case 0:
        // v = 0.5 gives a step of 0.175, so 0.6 becomes 3 steps, 0.525. v = 0 gives step 0, which
        // run takes as no quantising.
        step = 0.35f * v;
        break;
    case 1:
        holdLength = static_cast<int>(80.0f * v);
        break;
    case 2:
        // Squared for finer control at the low end: 0.5 mixes in only a quarter noise.
        noise = v * v;
        break;
    default:
        distortion = v;
        break;
    }
}

void KxLofi::getParameterValueString(unsigned index, float v, char* out) {
    if (index == 0) {
        const float steps = std::trunc(32.0f * v);
        // A value far outside 0..1 (or no number) still prints as a number.
        std::snprintf(out, kTextSize, "%3d", std::isnan(steps) ? 0 : static_cast<int>(std::clamp(steps, -1e6f, 1e6f)));
    } else if (index <= 2) {
        std::snprintf(out, kTextSize, "%3.2f", static_cast<double>(100.0f * v));
    }
}

template <bool kWithGains, class Noise>
void KxLofi::run(float* left, float* right, int frames, Noise&& nextNoise) {
    const float amount = noise, q = step, share = distortion;
    const int length = holdLength;
    const float dry = dryGain, wet = wetGain;
    for (int i = 0; i < frames; ++i) {
        // Drawn for each sample, held or not, so the sequence does not depend on the hold length.
        const float r = nextNoise();
        float a = left[i] + 1e-10f;
        float b = right[i] + 1e-10f;
        const float inL = a, inR = b;
        a = a + (r - a) * amount;
        // The right channel takes the mirrored value, so one draw serves both channels without
        // giving them the same noise.
        b = b + ((1.0f - r) - b) * amount;
        // The capture sample counts too: a length of 80 holds each value for 81 samples.
        if (holdCounter > 0) {
            a = heldL;
            b = heldR;
            --holdCounter;
        } else {
            // A new length counts from here; a hold already running ends with its old length.
            holdCounter = length;
            heldL = a;
            heldR = b;
        }
        if (q > 0.0f) {
            // Cutting towards zero treats both signs alike and silences what is smaller than one
            // step. The held value is stored unquantised, so a changed step acts on it from the
            // next block.
            a = std::trunc(a / q) * q;
            b = std::trunc(b / q) * q;
        }
        // The drive path runs even at share 0, which keeps its filters in step with the signal for
        // when the share rises.
        a = a + (0.1f * kxDriveShape(*highPassL, *lowPassL, a) - a) * share;
        b = b + (0.1f * kxDriveShape(*highPassR, *lowPassR, b) - b) * share;
        if constexpr (kWithGains) {
            left[i] = inL * dry + wet * a;
            right[i] = inR * dry + wet * b;
        } else {
            left[i] = a;
            right[i] = b;
        }
    }
}

void KxLofi::blockprocess(float* left, float* right, int frames) {
    // This early exit also leaves the hold counter and the filters where they were.
    if (wetGain == 0.0f || frames < 1) return;
    // The shared state is loaded once, advanced in a local and stored after the loop, which saves
    // an atomic access per sample.
    int x = KxLIB::randStart.load(std::memory_order_relaxed);
    run<true>(left, right, frames, [&x] {
        x = kxNextRandStart(x);
        return static_cast<float>(x) * 4.656613e-10f;
    });
    KxLIB::randStart.store(x, std::memory_order_relaxed);
}

// Writes the processed signal without any gain, for a caller that mixes in the dry part itself.
void KxLofi::blockprocessWet(float* left, float* right, int frames) {
    run<false>(left, right, frames, [] { return static_cast<float>(std::rand()) * 9.313226e-10f - 1.0f; });
}
