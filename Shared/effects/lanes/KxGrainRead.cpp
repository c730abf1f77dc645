#include "KxGrainRead.h"

#include <algorithm>
#include <cstddef>

void KxGrainRead::start() { beginGrain(regionStart); }

void KxGrainRead::beginGrain(uint32_t start) {
    grainStart = start;
    position = 0;
    // The amount stays within 0..1 so that grain starts never overtake the capture,
    // and a grain is never longer than the pre-roll below the region, so that its
    // fade, which reaches back up to one grain, stays inside the buffer.
    const float amount = *amountSource;
    amountInUse = amount > 0.0f ? std::min(amount, 1.0f) : 0.0f;
    grainLength = std::clamp<uint32_t>(*lengthSource, 1, std::max<uint32_t>(regionStart, 1));
    const float fade = static_cast<float>(static_cast<int64_t>(grainLength) - 4) * *fadeSource + 3.0f;
    fadeLength = fade > 0.0f ? static_cast<int32_t>(std::min(fade, static_cast<float>(grainLength))) : 0;
    nextGrainStart = static_cast<uint32_t>(static_cast<float>(grainStart) +
                                           static_cast<float>(grainLength) * amountInUse);
}

void KxGrainRead::blockProcess(float* outL, float* outR, int n) {
    const int64_t end = static_cast<int64_t>(regionStart) + regionLength;
    if (regionLength < 1) {
        std::fill(outL, outL + std::max(n, 0), 0.0f);
        std::fill(outR, outR + std::max(n, 0), 0.0f);
        return;
    }
    for (int i = 0; i < n; ++i) {
        int64_t index = static_cast<int64_t>(grainStart) + position;
        if (index >= end) {
            start();
            index = regionStart;
        }
        float left = sourceLeft[index];
        float right = sourceRight[index];
        const int64_t fadeFrom = static_cast<int64_t>(grainLength) - fadeLength;
        if (static_cast<int64_t>(position) >= fadeFrom && fadeLength > 0) {
            const int64_t d = static_cast<int64_t>(grainLength) - position;  // 1 .. X
            const float t = static_cast<float>(fadeLength - d) / static_cast<float>(fadeLength);
            const int64_t from = std::clamp<int64_t>(static_cast<int64_t>(nextGrainStart) - d, 0, end - 1);
            left = left * (1.0f - t) + sourceLeft[from] * t;
            right = right * (1.0f - t) + sourceRight[from] * t;
        }
        outL[i] = left;
        outR[i] = right;
        if (++position >= grainLength) beginGrain(nextGrainStart);
    }
}

void KxGrainRead::skip(int n) {
    if (regionLength < 1) return;
    const int64_t end = static_cast<int64_t>(regionStart) + regionLength;
    int64_t left = n;
    while (left > 0) {
        int64_t index = static_cast<int64_t>(grainStart) + position;
        if (index >= end) {
            start();
            index = regionStart;
        }
        // The samples up to the next event: the grain's last sample (at least this one)
        // or the region's end, which the next sample's index would reach.
        const int64_t toGrainEnd = std::max<int64_t>(static_cast<int64_t>(grainLength) - position, 1);
        const int64_t k = std::min({left, toGrainEnd, end - index});
        position += static_cast<uint32_t>(k);
        left -= k;
        if (position >= grainLength) beginGrain(nextGrainStart);
    }
}
