// The output's DC blocker: a one-pole high-pass per channel, y = 0.998 y1 + x - x1,
// the last stage before the bypass cross-fade.
#pragma once

struct KxDCBlocker {
    // [audio thread] In place. A right channel that is the left buffer (a mono
    // host) or null is filtered once, as the left. A non-finite result restarts
    // the channel from silence rather than poisoning every later sample.
    void process(float* left, float* right, int frames);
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
};
