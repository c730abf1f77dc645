// The filter lane's input envelope follower: a peak that jumps up to the input
// and falls linearly to 0 over the filter's decay length, smoothed by a
// first-order low-pass whose corner the filter's attack chooses.
#pragma once

struct KxEnvelopeFollower {
    // [audio thread] One frame. decayFactor = 1 / decay length in samples; k is the
    // low-pass coefficient, a = 1 / (k + 1) and b = k - 1 (derived with k).
    void feed(float input, float decayFactor, float k, float a, float b)
    {
        followerPeak -= followerDecayStep;
        if (!(followerPeak > 0.0f))
            followerPeak = 0.0f;
        if (input > followerPeak) {
            followerPeak = input;
            followerDecayStep = input * decayFactor;
        }
        const float w = (followerPeak - b * followerW) * a;
        followerOut = k * (w + followerW);
        followerW = w;
    }

    float followerPeak = 0.0f;
    float followerDecayStep = 0.0f;
    float followerW = 0.0f; // the low-pass state
    float followerOut = 0.0f;
};
