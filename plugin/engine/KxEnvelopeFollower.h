// The filter lane's input envelope follower: a peak that jumps up to the input
// and falls linearly to 0 over the filter's decay length, smoothed by a
// first-order low-pass whose corner the filter's attack chooses.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

struct KxEnvelopeFollower {
    // [audio thread] One frame. decayFactor = 1 / decay length in samples; k is the
    // low-pass coefficient, a = 1 / (k + 1) and b = k - 1 (derived with k).
    void feed(float input, float decayFactor, float k, float a, float b)
    {
        stepPeak(input, decayFactor, followerPeak, followerDecayStep);
        const float w = (followerPeak - b * followerW) * a;
        followerOut = k * (w + followerW);
        followerW = w;
    }

    // [audio thread] The peak's move for one frame: down by its step, held at 0, up to a
    // louder input, whose share then sets the step.
    static void stepPeak(float input, float decayFactor, float& peak, float& step)
    {
        peak -= step;
        if (!(peak > 0.0f))
            peak = 0.0f;
        if (input > peak) {
            peak = input;
            step = input * decayFactor;
        }
    }

    float followerPeak = 0.0f;
    float followerDecayStep = 0.0f;
    float followerW = 0.0f; // the low-pass state
    float followerOut = 0.0f;
};

// The coefficients a frame is fed with, as the engine reads them when it stages it.
struct KxFollowerCoefficients {
    float decay = 0.0f;
    float k = 0.0f;
    float a = 0.0f;
    float b = 0.0f;

    // To the bit: a NaN is the same as itself, -0 differs from +0.
    bool sameAs(const KxFollowerCoefficients& o) const
    {
        return std::bit_cast<std::uint32_t>(decay) == std::bit_cast<std::uint32_t>(o.decay) &&
               std::bit_cast<std::uint32_t>(k) == std::bit_cast<std::uint32_t>(o.k) &&
               std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(o.a) &&
               std::bit_cast<std::uint32_t>(b) == std::bit_cast<std::uint32_t>(o.b);
    }
};

// [audio thread] Staged frames the follower has not been fed yet, all under one set of
// coefficients. Nothing reads the follower between two control ticks, and it reads
// only in envelope mode, so its frames wait here to be fed at the end of the block
// beside the DC blocker (or at once when its reading or new coefficients need it);
// they are fed in the order they came, each with the coefficients it was staged with.
struct KxFollowerBacklog {
    static constexpr int kCapacity = 1024;

    // Room for n more frames under c, feeding what waits first where it must.
    float* reserve(int n, const KxFollowerCoefficients& c, KxEnvelopeFollower& follower)
    {
        if (count > 0 && (count + n > kCapacity || !c.sameAs(coefficients)))
            feed(follower);
        coefficients = c;
        return input.data() + count;
    }
    void commit(int n) { count += n; }
    // Feeds the frames from `from` on (those before were fed by the caller) and empties.
    void feed(KxEnvelopeFollower& follower, int from = 0)
    {
        KxEnvelopeFollower f = follower;
        const KxFollowerCoefficients c = coefficients;
        for (int i = from; i < count; ++i)
            f.feed(input[static_cast<std::size_t>(i)], c.decay, c.k, c.a, c.b);
        follower = f;
        count = 0;
    }

    // The louder channel of each frame, as the follower takes it.
    std::array<float, kCapacity> input{};
    int count = 0;
    KxFollowerCoefficients coefficients;
};
