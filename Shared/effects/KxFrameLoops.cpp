/*
 * Runs the per-frame loops of a block through a table of function pointers. Each loop body is
 * written once and forced inline into two sets of wrappers, which a macro generates with different
 * target attributes. One set is copied into kWays at load, and the public functions at the end
 * only forward to it, so a call costs one indirect jump and no processor test. The loops keep no
 * state between calls.
 */
#include "KxFrameLoops.h"

#include "KxFinite.h"
#include "KxProcessorWay.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Each loop's body is inlined into two ways: one built for the baseline and one for
// AVX2 (not FMA: a fused multiply-add would round once where the loops round twice).
#define KX_FRAME_LOOP [[gnu::always_inline]] inline
// A block of 70 frames is weighed as two chunks of 32, then 6 frames one by one.
constexpr int kSilenceChunk = 32; // frames the silence test weighs at once

// Every frame counts: a click of a single sample after a second of silence must wake
// the engine, or the sleeping chain swallows it. The frames of both channels are weighed
// a chunk at a time, a count the compiler can vectorise and sums once for the two.
KX_FRAME_LOOP bool anyAtOrAbove(const float* left, const float* right, int frames, float threshold)
{
    int i = 0;
    for (; i + kSilenceChunk <= frames; i += kSilenceChunk) {
        // The chunk is counted through with no exit inside it, because a branch per sample would
        // keep the compiler from vectorising. The count reaches 64 at most, and only whether it is
        // zero matters.
        int loud = 0;
        for (int j = 0; j < kSilenceChunk; ++j)
            loud += (std::fabs(left[i + j]) >= threshold ? 1 : 0) + (std::fabs(right[i + j]) >= threshold ? 1 : 0);
        if (loud != 0)
            return true;
    }
    // The frames left over, fewer than a chunk, get the same comparison, so the answer does not
    // depend on where a chunk ends.
    for (; i < frames; ++i)
        if (std::fabs(left[i]) >= threshold || std::fabs(right[i]) >= threshold)
            return true;
    // An empty block also ends here and counts as silent.
    return false;
}

KX_FRAME_LOOP void stageCopies(const float* __restrict inL, const float* __restrict inR, float* __restrict wetL,
                                 float* __restrict wetR, float* __restrict dryL, float* __restrict dryR,
                                 float* __restrict louder, int frames)
{
    for (int j = 0; j < frames; ++j) {
        // Cleaned once, before the copies, so that wet, dry and the level array all start from the
        // same finite value.
        const float left = kxFiniteOrZero(inL[j]);
        const float right = kxFiniteOrZero(inR[j]);
        wetL[j] = left;
        wetR[j] = right;
        dryL[j] = left;
        dryR[j] = right;
        louder[j] = std::max(left, right);
    }
}

KX_FRAME_LOOP void mixShares(float* __restrict out, const float* __restrict wet, const float* __restrict dry,
                               float wetGain, float dryGain, int frames)
{
    // The leading 0.0f is not redundant: when both products are -0, the first sum gives +0 and the
    // result stays +0, while the bare sum would be -0. Dropping it would change the output bits.
    for (int k = 0; k < frames; ++k)
        out[k] = (0.0f + wet[k] * wetGain) + dry[k] * dryGain;
}

// The pointers carry no __restrict because left and right may be the same buffer. Each frame
// stores the left product before it reads the right sample, so with factors 0.5 and 0.5 a shared
// sample of 1 ends as 0.25.
KX_FRAME_LOOP void scaleChannels(float* left, float* right, int frames, float factorL, float factorR)
{
    for (int i = 0; i < frames; ++i) {
        left[i] *= factorL;
        right[i] *= factorR;
    }
}

// The result can exceed every sample: 2.0f (0x40000000) and 1.0f (0x3f800000) give 0x7f800000, the
// pattern of infinity. A result below a bound therefore proves something about the samples; a
// result above it proves nothing.
KX_FRAME_LOOP std::uint32_t magnitudesOred(const float* x, int frames)
{
    std::uint32_t bits = 0;
    for (int i = 0; i < frames; ++i) {
        std::uint32_t b;
        // memcpy reads the float's bits without breaking the aliasing rules.
        std::memcpy(&b, x + i, sizeof b);
        bits |= b;
    }
    // Clearing the sign bit once after the loop equals clearing it for each sample. No frames give
    // 0.
    return bits & 0x7fffffffu;
}

// The loops of one way, and the way they were built for.
struct Ways {
    KxProcessorWay way;
    // The macro fills these pointers by position. Their signatures all differ, so two entries
    // swapped by mistake would not compile.
    bool (*anyAtOrAbove)(const float*, const float*, int, float);
    void (*stageCopies)(const float*, const float*, float*, float*, float*, float*, float*, int);
    void (*mixShares)(float*, const float*, const float*, float, float, int);
    void (*scaleChannels)(float*, float*, int, float, float);
    std::uint32_t (*magnitudesOred)(const float*, int);
};

// The attribute sits on the wrapper, and the inlined body is compiled for the wrapper's target. A
// new loop needs a wrapper here, a pointer in Ways and an entry in the initialiser, in the same
// position.
#define KX_FRAME_WAY(name, way, attributes)                                                                        \
    attributes bool name##AnyAtOrAbove(const float* l, const float* r, int n, float t)                              \
    {                                                                                                              \
        return anyAtOrAbove(l, r, n, t);                                                                           \
    }                                                                                                              \
    attributes void name##StageCopies(const float* inL, const float* inR, float* wetL, float* wetR, float* dryL,   \
                                      float* dryR, float* louder, int n)                                           \
    {                                                                                                              \
        stageCopies(inL, inR, wetL, wetR, dryL, dryR, louder, n);                                                  \
    }                                                                                                              \
    attributes void name##MixShares(float* out, const float* wet, const float* dry, float w, float d, int n)       \
    {                                                                                                              \
        mixShares(out, wet, dry, w, d, n);                                                                         \
    }                                                                                                              \
    attributes void name##ScaleChannels(float* l, float* r, int n, float fl, float fr)                              \
    {                                                                                                              \
        scaleChannels(l, r, n, fl, fr);                                                                            \
    }                                                                                                              \
    attributes std::uint32_t name##MagnitudesOred(const float* x, int n) { return magnitudesOred(x, n); }          \
    constexpr Ways name##Ways = {way, name##AnyAtOrAbove, name##StageCopies, name##MixShares,                      \
                                 name##ScaleChannels, name##MagnitudesOred};

// The empty last argument leaves these wrappers without a target attribute, so they use the
// build's own settings.
KX_FRAME_WAY(plain, KxProcessorWay::baseline, )
KX_FRAME_WAY(avx2, KxProcessorWay::avx2, [[gnu::target("avx2")]])

// Chosen once, while the library loads (the AVX-512 way runs the AVX2 loops).
const Ways kWays = kxProcessorWay() >= KxProcessorWay::avx2 ? avx2Ways : plainWays;
} // namespace

// Like the other forwarding functions, not for use from a static initialiser in another source
// file: kWays is filled during load, and the order across files is not fixed.
bool kxAnyAtOrAbove(const float* left, const float* right, int frames, float threshold)
{
    return kWays.anyAtOrAbove(left, right, frames, threshold);
}

void kxStageCopies(const float* inL, const float* inR, float* wetL, float* wetR, float* dryL, float* dryR,
                   float* louder, int frames)
{
    kWays.stageCopies(inL, inR, wetL, wetR, dryL, dryR, louder, frames);
}

void kxMixShares(float* out, const float* wet, const float* dry, float wetGain, float dryGain, int frames)
{
    kWays.mixShares(out, wet, dry, wetGain, dryGain, frames);
}

std::uint32_t kxMagnitudesOred(const float* x, int frames) { return kWays.magnitudesOred(x, frames); }

KxProcessorWay kxFrameLoopsWay() { return kWays.way; }

void kxScaleChannels(float* left, float* right, int frames, float factorL, float factorR)
{
    kWays.scaleChannels(left, right, frames, factorL, factorR);
}
