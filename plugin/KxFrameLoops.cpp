#include "KxFrameLoops.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

// Built for the baseline and for AVX2 (not FMA: a fused multiply-add would round once
// where the loops round twice).
#define KX_FRAME_LOOP [[gnu::target_clones("avx2", "default")]]

namespace
{
constexpr int kSilenceChunk = 32; // frames the silence test weighs at once

// std::isfinite in integer form, which the compiler vectorises.
inline float finiteOrZero(float x)
{
    constexpr std::uint32_t kExponent = 0x7f800000u;
    return (std::bit_cast<std::uint32_t>(x) & kExponent) == kExponent ? 0.0f : x;
}
} // namespace

// Every frame counts: a click of a single sample after a second of silence must wake
// the engine, or the sleeping chain swallows it. The frames of both channels are weighed
// a chunk at a time, a count the compiler can vectorise and sums once for the two.
KX_FRAME_LOOP bool kxAnyAtOrAbove(const float* left, const float* right, int frames, float threshold)
{
    int i = 0;
    for (; i + kSilenceChunk <= frames; i += kSilenceChunk) {
        int loud = 0;
        for (int j = 0; j < kSilenceChunk; ++j)
            loud += (std::fabs(left[i + j]) >= threshold ? 1 : 0) + (std::fabs(right[i + j]) >= threshold ? 1 : 0);
        if (loud != 0)
            return true;
    }
    for (; i < frames; ++i)
        if (std::fabs(left[i]) >= threshold || std::fabs(right[i]) >= threshold)
            return true;
    return false;
}

KX_FRAME_LOOP void kxStageCopies(const float* __restrict inL, const float* __restrict inR, float* __restrict wetL,
                                 float* __restrict wetR, float* __restrict dryL, float* __restrict dryR,
                                 float* __restrict louder, int frames)
{
    for (int j = 0; j < frames; ++j) {
        const float left = finiteOrZero(inL[j]);
        const float right = finiteOrZero(inR[j]);
        wetL[j] = left;
        wetR[j] = right;
        dryL[j] = left;
        dryR[j] = right;
        louder[j] = std::max(left, right);
    }
}

KX_FRAME_LOOP void kxMixShares(float* __restrict out, const float* __restrict wet, const float* __restrict dry,
                               float wetGain, float dryGain, int frames)
{
    for (int k = 0; k < frames; ++k)
        out[k] = (0.0f + wet[k] * wetGain) + dry[k] * dryGain;
}

KX_FRAME_LOOP std::uint32_t kxMagnitudesOred(const float* x, int frames)
{
    std::uint32_t bits = 0;
    for (int i = 0; i < frames; ++i) {
        std::uint32_t b;
        std::memcpy(&b, x + i, sizeof b);
        bits |= b;
    }
    return bits & 0x7fffffffu;
}
