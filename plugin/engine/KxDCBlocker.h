// The output's DC blocker: a one-pole high-pass per channel, y = 0.998 y1 + x - x1,
// the last stage before the bypass cross-fade.
#pragma once

#include "KxEnvelopeFollower.h"
#include "KxFrameLoops.h"
#include "KxStereoLanes.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

struct KxDCBlocker {
    // [audio thread] In place. A right channel that is the left buffer (a mono
    // host) or null is filtered once, as the left. A non-finite result restarts
    // the channel from silence rather than poisoning every later sample.
    void process(float* left, float* right, int frames)
    {
        process(left, right, frames, [](int) {});
    }
    // [audio thread] The same, calling alongside(i) once for every frame i in order, in
    // the same loop: a recurrence of the caller's then waits on its own chain beside
    // the blocker's rather than after it.
    template <class Alongside>
    void process(float* left, float* right, int frames, Alongside&& alongside);
    // [audio thread] process(left, right, frames) on two distinct channels, feeding the
    // follower frames 0 .. fed - 1 of `input` under `c` as it goes, with the same bits;
    // false, with nothing done, for a block whose bits only the general path promises.
    bool processWithFollower(float* left, float* right, int frames, KxEnvelopeFollower& follower,
                             const KxFollowerCoefficients& c, const float* input, int fed);
    // [audio thread] Both channels at rest: silence in is silence out.
    bool atRest() const
    {
        return previousInputL == 0.0f && previousOutputL == 0.0f && previousInputR == 0.0f &&
               previousOutputR == 0.0f;
    }
    // [any thread]
    void clear() { previousInputL = previousOutputL = previousInputR = previousOutputR = 0.0f; }

    float previousInputL = 0.0f;
    float previousOutputL = 0.0f;
    float previousInputR = 0.0f;
    float previousOutputR = 0.0f;

private:
    // One sample of one channel. A non-finite result restarts the channel from silence.
    static float blockSample(float in, float& x1, float& y1)
    {
        float y = 0.998f * y1 + (in - x1);
        if (!std::isfinite(y)) {
            y = 0.0f;
            in = 0.0f;
        }
        x1 = in;
        y1 = y;
        return y;
    }
    static bool silent(const float* x, int frames)
    {
        for (int i = 0; i < frames; ++i)
            if (x[i] != 0.0f)
                return false;
        return true;
    }
    static std::uint32_t magnitudeBits(float x) { return std::bit_cast<std::uint32_t>(x) & 0x7fffffffu; }
};

inline bool KxDCBlocker::processWithFollower(float* left, float* right, int frames, KxEnvelopeFollower& follower,
                                             const KxFollowerCoefficients& c, const float* input, int fed)
{
    if (!left || !right || right == left || frames <= 0)
        return false;
    // Samples and states below 2^64 in magnitude keep every result far below the float
    // range (the blocker's gain stays under 500), so no sample restarts a channel and the
    // per-sample test can go.
    constexpr std::uint32_t kBelow = 0x5f800000u; // 2^64
    const std::uint32_t states = magnitudeBits(previousInputL) | magnitudeBits(previousOutputL) |
                                 magnitudeBits(previousInputR) | magnitudeBits(previousOutputR);
    if ((states | kxMagnitudesOred(left, frames) | kxMagnitudesOred(right, frames)) >= kBelow)
        return false;
    // A channel at rest over silence keeps its samples (a -0 among them) untouched.
    if ((previousInputL == 0.0f && previousOutputL == 0.0f && silent(left, frames)) ||
        (previousInputR == 0.0f && previousOutputR == 0.0f && silent(right, frames)))
        return false;

    // Three recurrences of one form side by side, s = (p - b s) a: the channels' with
    // p = x - x1, b = -0.998 and a = 1 (0.998 y1 + (x - x1) to the bit: a subtraction
    // of the negated product is the same addition), and the follower's low-pass with its
    // peak for p.
    const KxLanes b = {-0.998f, -0.998f, c.b, 0.0f};
    const KxLanes a = {1.0f, 1.0f, c.a, 0.0f};
    const KxLanes zero = {0.0f, 0.0f, 0.0f, 0.0f};
    KxLanes s = {previousOutputL, previousOutputR, follower.followerW, 0.0f};
    KxLanes before = s;
    float xL = previousInputL, xR = previousInputR;
    float peak = follower.followerPeak, step = follower.followerDecayStep;
    const float decay = c.decay;

    // In pieces: each piece's differences x - x1 and the follower's peaks are taken
    // first (the peaks a short chain of their own), then the frames run four at a time,
    // turned into one vector per frame for the chain and back.
    constexpr int kPiece = 256;
    alignas(16) std::array<float, kPiece> dl, dr, pk;
    auto four = [&](int j, float* l, float* r, const KxLanes p) {
        KxLanes vl, vr;
        std::memcpy(&vl, dl.data() + j, sizeof vl);
        std::memcpy(&vr, dr.data() + j, sizeof vr);
        const KxLanes t0 = __builtin_shufflevector(vl, vr, 0, 4, 1, 5);
        const KxLanes t1 = __builtin_shufflevector(vl, vr, 2, 6, 3, 7);
        const KxLanes u0 = __builtin_shufflevector(p, zero, 0, 4, 1, 5);
        const KxLanes u1 = __builtin_shufflevector(p, zero, 2, 6, 3, 7);
        const KxLanes s0 = (__builtin_shufflevector(t0, u0, 0, 1, 4, 5) - b * s) * a;
        const KxLanes s1 = (__builtin_shufflevector(t0, u0, 2, 3, 6, 7) - b * s0) * a;
        const KxLanes s2 = (__builtin_shufflevector(t1, u1, 0, 1, 4, 5) - b * s1) * a;
        const KxLanes s3 = (__builtin_shufflevector(t1, u1, 2, 3, 6, 7) - b * s2) * a;
        before = s2;
        s = s3;
        const KxLanes v0 = __builtin_shufflevector(s0, s1, 0, 4, 1, 5);
        const KxLanes v1 = __builtin_shufflevector(s2, s3, 0, 4, 1, 5);
        const KxLanes yl = __builtin_shufflevector(v0, v1, 0, 1, 4, 5);
        const KxLanes yr = __builtin_shufflevector(v0, v1, 2, 3, 6, 7);
        std::memcpy(l + j, &yl, sizeof yl);
        std::memcpy(r + j, &yr, sizeof yr);
    };
    auto run = [&](int from, int to, bool follow) {
        for (int at = from; at < to; at += kPiece) {
            const int n = std::min(kPiece, to - at);
            float* l = left + at;
            float* r = right + at;
            dl[0] = l[0] - xL;
            dr[0] = r[0] - xR;
            for (int j = 1; j < n; ++j) {
                dl[static_cast<std::size_t>(j)] = l[j] - l[j - 1];
                dr[static_cast<std::size_t>(j)] = r[j] - r[j - 1];
            }
            xL = l[n - 1];
            xR = r[n - 1];
            if (follow) {
                for (int j = 0; j < n; ++j) {
                    KxEnvelopeFollower::stepPeak(input[at + j], decay, peak, step);
                    pk[static_cast<std::size_t>(j)] = peak;
                }
            }
            int j = 0;
            for (; j + 4 <= n; j += 4) {
                KxLanes p = zero;
                if (follow)
                    std::memcpy(&p, pk.data() + j, sizeof p);
                four(j, l, r, p);
            }
            for (; j < n; ++j) {
                const std::size_t k = static_cast<std::size_t>(j);
                const KxLanes p = {dl[k], dr[k], follow ? pk[k] : 0.0f, 0.0f};
                before = s;
                s = (p - b * s) * a;
                l[j] = s[0];
                r[j] = s[1];
            }
        }
    };
    const int m = std::clamp(fed, 0, frames);
    if (m > 0) {
        run(0, m, true);
        // Only the last frame's output is ever read.
        follower.followerPeak = peak;
        follower.followerDecayStep = step;
        follower.followerW = s[2];
        follower.followerOut = c.k * (s[2] + before[2]);
    }
    run(m, frames, false);
    previousInputL = xL;
    previousOutputL = s[0];
    previousInputR = xR;
    previousOutputR = s[1];
    return true;
}

template <class Alongside>
void KxDCBlocker::process(float* left, float* right, int frames, Alongside&& alongside)
{
    if (right == left)
        right = nullptr;
    // A channel at rest that gets silence stays at rest: nothing to compute.
    const bool leftAtRest = !left || (previousInputL == 0.0f && previousOutputL == 0.0f && silent(left, frames));
    const bool rightAtRest =
        !right || (previousInputR == 0.0f && previousOutputR == 0.0f && silent(right, frames));
    // The states as locals: the stores into the channels cannot alias them, so they
    // stay in registers through the loops.
    float xL = previousInputL, yL = previousOutputL, xR = previousInputR, yR = previousOutputR;
    if (!leftAtRest && !rightAtRest) {
        // Both recurrences in one loop, so the two dependency chains overlap.
        for (int i = 0; i < frames; ++i) {
            left[i] = blockSample(left[i], xL, yL);
            right[i] = blockSample(right[i], xR, yR);
            alongside(i);
        }
    } else if (!leftAtRest) {
        for (int i = 0; i < frames; ++i) {
            left[i] = blockSample(left[i], xL, yL);
            alongside(i);
        }
    } else if (!rightAtRest) {
        for (int i = 0; i < frames; ++i) {
            right[i] = blockSample(right[i], xR, yR);
            alongside(i);
        }
    } else {
        for (int i = 0; i < frames; ++i)
            alongside(i);
    }
    previousInputL = xL;
    previousOutputL = yL;
    previousInputR = xR;
    previousOutputR = yR;
}
