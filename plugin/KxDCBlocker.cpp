#include "KxDCBlocker.h"

#include <cmath>

namespace {

void blockChannel(float* x, int frames, float& x1, float& y1)
{
    for (int i = 0; i < frames; ++i) {
        const float in = x[i];
        float y = 0.998f * y1 + (in - x1);
        if (!std::isfinite(y)) {
            y = 0.0f;
            x1 = 0.0f;
        } else {
            x1 = in;
        }
        y1 = y;
        x[i] = y;
    }
}

} // namespace

void KxDCBlocker::process(float* left, float* right, int frames)
{
    if (left)
        blockChannel(left, frames, previousInputL, previousOutputL);
    if (right && right != left)
        blockChannel(right, frames, previousInputR, previousOutputR);
}
