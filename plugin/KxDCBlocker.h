// The output's DC blocker: a one-pole high-pass per channel, y = 0.998 y1 + x - x1,
// the last stage before the bypass cross-fade.
#pragma once

#include <cmath>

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
};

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
