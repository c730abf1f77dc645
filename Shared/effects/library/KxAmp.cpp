/*
 * Multiplies each channel by a ramped gain, a gate level and a pan gain, with the dry share added
 * to the factor. A new target waits behind a serial number until the next block turns it into a
 * ramp. Pan and wet level raise a flag instead, and clock then recomputes the channel gains, so
 * clock has to run before such a change is heard. The gate advances by calls to setParameter for
 * index 2, not by elapsed time; blocks move its level between those calls.
 */
#include "KxAmp.h"

#include "KxFrameLoops.h"
#include "KxSystemInfo.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>

float _eflevel = 0.0f;

// The level is kept by address and read at gate steps, so it has to outlive the effect.
KxAmp::KxAmp(int id_, float& level, KxSystemInfo& info) : KxEffect(id_, 3, info, nullptr), levelSource(&level) {
    setName("Amp");
    describeParameter(0, "Amp", 0.5f);
    describeParameter(1, "Pan", 0.5f);
    describeParameter(2, "Gate", 0.5f);
    reset();
}

KxAmp::KxAmp(int id_, KxSystemInfo& info) : KxAmp(id_, _eflevel, info) {}

KxAmp::~KxAmp() = default;

void KxAmp::reset() {
    gainL = 0.0f;
    gainR = 0.0f;
    gain = 0.0f;
    step = 0.0f;
    target = 0.0f;
    // Marks targets sent so far as taken, so the next block starts no ramp for them.
    takenSerial_ = targetSerial.load(std::memory_order_acquire);
    pan = 0.5f;
    gainsStale_.store(true, std::memory_order_release);
    gateLevel = 1.0f;
    gateOpen = 1;
    hold = 0;
    envelope = 1.0f;
}

inline void KxAmp::takeTarget() {
    // Pairs with the release increment in setParameter: whoever sees the new serial also sees the
    // target stored before it.
    const unsigned serial = targetSerial.load(std::memory_order_acquire);
    if (serial == takenSerial_) return;
    takenSerial_ = serial;
    const float v = target;
    // The ramp spans one tick: from 0.2 to 0.5 over 100 samples the step is 0.003.
    step = (v - gain) / systemInfo->tickLength;
    if (v < 1e-5f && gain < 1e-4f) {
        gain = 0.0f;
        step = 0.0f;
    }
}

inline void KxAmp::gateStep(float v) {
    // Setting 0.5 gives a threshold of 0.2. With a silent source, the envelope falls from its
    // reset value 1 below that at the eighth call.
    const float threshold = 0.8f * v * v + 1e-10f;
    const float l = std::atomic_ref<float>(*levelSource).load(std::memory_order_relaxed) * 0.010526338f;
    envelope = (envelope - l) * 0.811516f + l;
    const float g = gateLevel >= 0.001f ? 1.0f : 0.0f;
    gateLevel = g;
    if (envelope >= threshold) {
        gateOpen = 1;
        if (g == 0.0f) {
            // Starts the fade-in above the 0.001 test, so the next call already counts the gate as
            // open. From here the block needs 20 samples to reach 1.
            gateLevel = 0.005f;
            hold = 4;
        } else {
            hold = -1;
        }
    } else {
        gateOpen = 0;
        if (hold > 0) {
            // A gate that has just opened stays open for up to four calls below the threshold; a
            // second call above it sets hold to -1 and ends that grace.
            gateOpen = static_cast<int>(g);
            --hold;
        } else if (g == 1.0f) {
            // Just under 1, because the block closes the gate by squaring the level, and squaring
            // exactly 1 would leave it there.
            gateLevel = 0.999999f;
            hold = 4;
        } else {
            --hold;
        }
    }
}

void KxAmp::setParameter(unsigned index, float raw) {
    if (index > 2) return;
    values[index] = raw;
    const float v = boundedValue(index, raw);
    switch (index) {
    case 0:
        target = v;
        targetSerial.fetch_add(1, std::memory_order_release);
        break;
    case 1:
        // One call goes half the way: from 0.5 towards 1 it gives 0.75, then 0.875, so a pan move
        // needs repeated calls to arrive.
        pan = (v + pan) * 0.5f + 1e-10f;
        gainsStale_.store(true, std::memory_order_release);
        break;
    default:
        gateStep(v);
        break;
    }
}

void KxAmp::clock() {
    // Pan and wet level mostly hold from tick to tick; their square roots are the
    // costliest part of a settled block, so they are taken again only after either moved.
    if (!gainsStale_.load(std::memory_order_relaxed) || !gainsStale_.exchange(false, std::memory_order_acquire))
        return;
    const float p = std::clamp(static_cast<float>(pan), 0.0f, 1.0f);
    const float wet = wetGain;
    // At centre both gains are 2 times wet, so Amp 0.5 passes the input at unity when fully wet;
    // the clamp keeps the roots' arguments from going negative.
    gainL = std::sqrt(1.0f - p) * 2.828426f * wet;
    gainR = std::sqrt(p) * 2.828426f * wet;
}

bool KxAmp::needsClock() const { return true; }

void KxAmp::setdrywet(float amount) {
    // The owner sends the same level tick after tick: the gains already hold its roots.
    if (std::bit_cast<std::uint32_t>(amount) == std::bit_cast<std::uint32_t>(dryWetAmount)) return;
    // The amount is stored before the flag is raised, so the tick that clears the flag finds the
    // new level.
    KxEffect::setdrywet(amount);
    gainsStale_.store(true, std::memory_order_release);
}

void KxAmp::blockprocess(float* left, float* right, int frames) {
    takeTarget();
    const float dry = dryGain;
    const float aim = target;
    if (step == 0.0f && gateOpen && gateLevel >= 1.0f) {
        // Settled: a fixed factor per channel (the same products as the ramping loop).
        const float factorL = gain * gateLevel * gainL + dry, factorR = gain * gateLevel * gainR + dry;
        kxScaleChannels(left, right, frames, factorL, factorR);
        return;
    }
    // The ramps and gains as locals: the stores into the channels could alias the
    // members, which would then be stored and reloaded at every sample.
    float g0 = gain, s = step, level = gateLevel;
    const float panL = gainL, panR = gainR;
    const bool open = gateOpen != 0;
    for (int i = 0; i < frames; ++i) {
        const float g = g0 * level;
        left[i] = (g * panL + dry) * left[i];
        right[i] = (g * panR + dry) * right[i];
        if (s != 0.0f) {
            g0 += s;
            // The ramp ends on its target instead of running on until the next value.
            if ((s > 0.0f && g0 >= aim) || (s < 0.0f && g0 <= aim)) {
                // Landing exactly with a zero step lets later blocks take the settled path once
                // the gate is fully open.
                g0 = aim;
                s = 0.0f;
            }
        }
        if (open)
            level = std::min(level + 0.05f, 1.0f);
        else
            level = level * level + 1e-10f;
    }
    gain = g0;
    step = s;
    gateLevel = level;
}

void KxAmp::getParameterValueString(unsigned index, float v, char* out) {
    switch (index) {
    case 0: {
        // Two straight lines meet at 0 dB for 0.5; the ends read -96 and 6.
        const float db = v > 0.5f ? 12.0f * v - 6.0f : 192.0f * v - 96.0f;
        std::snprintf(out, kTextSize, "%.2f db", static_cast<double>(db));
        return;
    }
    case 1:
        // 0.25 reads L50 and 0.75 reads R50; the clamps keep huge values within the range of an
        // int.
        if (v < 0.49f)
            std::snprintf(out, kTextSize, "L%d", static_cast<int>(std::clamp(100.0f - 200.0f * v, -1e6f, 1e6f)));
        else if (v <= 0.51f)
            std::snprintf(out, kTextSize, "%s", "Center");
        else
            std::snprintf(out, kTextSize, "R%d", static_cast<int>(std::clamp(200.0f * v - 100.0f, -1e6f, 1e6f)));
        return;
    case 2:
        std::snprintf(out, kTextSize, "%3.2f", static_cast<double>(100.0f * v));
        return;
    default:
        return;
    }
}

bool KxAmp::getBipolarDisplay(unsigned index) { return index == 1; }
