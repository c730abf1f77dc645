#include "KxDCBlocker.h"

#include <cmath>

namespace {

// One sample of one channel. A non-finite result restarts the channel from silence.
inline float blockSample(float in, float& x1, float& y1)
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

bool silent(const float* x, int frames)
{
    for (int i = 0; i < frames; ++i)
        if (x[i] != 0.0f)
            return false;
    return true;
}

} // namespace

void KxDCBlocker::process(float* left, float* right, int frames)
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
        }
    } else {
        if (!leftAtRest)
            for (int i = 0; i < frames; ++i)
                left[i] = blockSample(left[i], xL, yL);
        if (!rightAtRest)
            for (int i = 0; i < frames; ++i)
                right[i] = blockSample(right[i], xR, yR);
    }
    previousInputL = xL;
    previousOutputL = yL;
    previousInputR = xR;
    previousOutputR = yR;
}
