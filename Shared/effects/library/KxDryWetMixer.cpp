#include "KxDryWetMixer.h"

#include <algorithm>
#include <bit>
#include <cmath>

KxDryWetMixer::KxDryWetMixer() {
    apply(1.0f);
    std::copy(std::begin(target), std::end(target), std::begin(current));
    rampCounter = 0;
    noteSettled();
}

std::uint64_t KxDryWetMixer::settledKey(float value) const {
    // Above law 7 the owner keeps the targets: an amount asked for again may start a glide.
    if (mode > 7) return kUnsettled;
    return std::uint64_t{1} << 63 | std::uint64_t{dryOnly != 0.0f} << 40 | std::uint64_t{mode} << 32 |
           std::bit_cast<std::uint32_t>(value);
}

void KxDryWetMixer::noteSettled() {
    const bool settled = rampCounter == 0 && std::equal(std::begin(target), std::end(target), std::begin(current));
    const std::uint64_t key = settled ? settledKey(appliedAmount_) : kUnsettled;
    if (settledOn_.load(std::memory_order_relaxed) == key) return;
    settledOn_.store(key, std::memory_order_seq_cst);
    // An amount parked meanwhile unsettles the mixer: either this look sees it, or its
    // parker's own unsettling comes after this store.
    if (key != kUnsettled && pendingAmount.load(std::memory_order_seq_cst) != kNoPending)
        settledOn_.store(kUnsettled, std::memory_order_seq_cst);
}

void KxDryWetMixer::setdrywet(float value) {
    // The owner sends its level at every tick: the amount in force, with its glide over
    // and nothing parked, would change nothing, and costs no locked instruction.
    const std::uint64_t key = settledKey(value);
    if (key != kUnsettled && settledOn_.load(std::memory_order_relaxed) == key) return;
    if (busy.exchange(1, std::memory_order_acquire) != 0) {
        // A mix is running (or another amount is being written): the next mix takes it.
        pendingAmount.store(value, std::memory_order_seq_cst);
        settledOn_.store(kUnsettled, std::memory_order_seq_cst);
        return;
    }
    apply(value);
    // A newer amount than one still parked.
    pendingAmount.store(kNoPending, std::memory_order_relaxed);
    noteSettled();
    busy.store(0, std::memory_order_release);
}

void KxDryWetMixer::apply(float value) {
    appliedAmount_ = value;
    const float v = value > 0.0f ? std::min(value, 1.0f) : 0.0f;
    amount = v;
    float g[4];
    switch (mode) {
    case 0: g[0] = g[1] = 1.0f - v; g[2] = g[3] = v; break;
    case 1: g[0] = g[1] = std::sqrt(1.0f - v); g[2] = g[3] = std::sqrt(v); break;
    case 2: g[0] = g[1] = 1.0f; g[2] = g[3] = v; break;
    case 3: g[0] = g[1] = v; g[2] = g[3] = 1.0f; break;
    case 4: g[0] = g[1] = 0.0f; g[2] = g[3] = v; break;
    case 5:
        g[0] = g[1] = 0.0f;
        g[2] = v > 0.5f ? 2.0f - 2.0f * v : 1.0f;
        g[3] = v < 0.5f ? 2.0f * v : 1.0f;
        break;
    case 6: g[0] = g[1] = 0.5f; g[2] = 1.0f - v; g[3] = v; break;
    case 7: {
        const float u = (1.0f - v) * v;
        const float k = (1.4186f * u + 1.0f) * u;
        g[0] = g[1] = (1.0f - v + k) * (1.0f - v + k);
        g[2] = g[3] = (v + k) * (v + k);
        break;
    }
    default: std::copy(std::begin(target), std::end(target), g); break;
    }
    if (dryOnly != 0.0f) {
        g[0] = g[1] = 1.0f;
        g[2] = g[3] = 0.0f;
    }
    std::copy(g, g + 4, target);
    if (!std::equal(g, g + 4, current)) rampCounter = rampLength;
}

void KxDryWetMixer::doMix(float* left, float* right, float* wetLeft, float* wetRight, unsigned int n) {
    if (busy.exchange(1, std::memory_order_acquire) != 0) {
        // An amount is being written this moment: mix with the gains in use and leave
        // the targets and the glide alone (the writer lowers the flag).
        scaleAndAdd(left, right, wetLeft, wetRight, n);
        return;
    }
    if (mix(left, right, wetLeft, wetRight, n)) noteSettled();
    busy.store(0, std::memory_order_release);
}

bool KxDryWetMixer::mix(float* left, float* right, float* wetLeft, float* wetRight, unsigned int n) {
    const bool glided = rampCounter != 0;
    while (rampCounter != 0 && n > 0) {
        const unsigned int m = std::min(rampCounter, n);
        float end[4];
        for (int g = 0; g < 4; ++g)
            end[g] = rampCounter <= n ? target[g]
                                      : current[g] + (target[g] - current[g]) * static_cast<float>(m) /
                                                         static_cast<float>(rampCounter);
        // Sample i takes current + i (end - current) / m of each gain.
        float delta[4];
        for (int g = 0; g < 4; ++g) delta[g] = end[g] - current[g];
        const float span = static_cast<float>(m);
        // The gains as locals: the stores into the channels could alias the members,
        // which would then be reloaded at every sample.
        const float fromWL = current[kWetLeft], fromWR = current[kWetRight];
        const float fromDL = current[kDryLeft], fromDR = current[kDryRight];
        const float byWL = delta[kWetLeft], byWR = delta[kWetRight];
        const float byDL = delta[kDryLeft], byDR = delta[kDryRight];
        for (unsigned int i = 0; i < m; ++i) {
            const float t = static_cast<float>(i);
            const float wl = wetLeft[i] * (fromWL + t * byWL / span);
            const float wr = wetRight[i] * (fromWR + t * byWR / span);
            wetLeft[i] = wl;
            wetRight[i] = wr;
            left[i] = left[i] * (fromDL + t * byDL / span) + wl;
            right[i] = right[i] * (fromDR + t * byDR / span) + wr;
        }
        std::copy(end, end + 4, current);
        rampCounter -= m;
        // The glide has ended inside the block: the rest mixes as a further call would.
        if (rampCounter != 0) return true;
        left += m;
        right += m;
        wetLeft += m;
        wetRight += m;
        n -= m;
        if (n == 0) return true;
    }
    // A plain look before the exchange, a locked instruction, since an amount is seldom
    // parked; one parked after the look waits for the next mix, as if it came a moment later.
    bool took = false;
    if (pendingAmount.load(std::memory_order_relaxed) != kNoPending) {
        const float parked = pendingAmount.exchange(kNoPending, std::memory_order_relaxed);
        took = parked != kNoPending;
        if (took) apply(parked);  // a glide it starts takes effect from the next call
    }
    if (n != 0) scaleAndAdd(left, right, wetLeft, wetRight, n);
    return glided || took;
}

void KxDryWetMixer::scaleAndAdd(float* left, float* right, float* wetLeft, float* wetRight, unsigned int n) const {
    const bool copy = (mode == 0 || mode == 1 || mode == 4) && current[kWetRight] == 1.0f && dryOnly == 0.0f;
    if (copy) {
        std::copy(wetLeft, wetLeft + n, left);
        std::copy(wetRight, wetRight + n, right);
        return;
    }
    // The gains as locals, as in the glide.
    const float wetL = current[kWetLeft], wetR = current[kWetRight];
    const float dryL = current[kDryLeft], dryR = current[kDryRight];
    for (unsigned int i = 0; i < n; ++i) {
        const float wl = wetLeft[i] * wetL;
        const float wr = wetRight[i] * wetR;
        wetLeft[i] = wl;
        wetRight[i] = wr;
        left[i] = left[i] * dryL + wl;
        right[i] = right[i] * dryR + wr;
    }
}
