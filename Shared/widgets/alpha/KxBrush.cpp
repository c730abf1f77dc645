#include "KxBrush.h"

#include "KxAlphaPixel.h"
#include "KxRandStart.h"

namespace {

// x plus every modulator's increment, kept in 0 .. 1 (NaN as 0).
float moved(float x, const std::vector<std::unique_ptr<KxGenericModulator>>& modulators) {
    for (const auto& m : modulators) x += m->tick();
    return kxalpha::unitOf(x);
}

} // namespace

void KxRunModulator2::trigger() {
    const float r = rate + 0.005f + static_cast<float>(kxAdvanceRandStart()) * 2.3283064e-12f;
    // The magnitude stays in 0.001 .. 0.01 whatever the old rate was.
    rate = !(r >= 0.001f) ? 0.001f : (r > 0.01f ? 0.01f : r);
    if (kxUnitDraw(kxAdvanceRandStart()) > 0.6f) rate = -rate;
}

void KxBrush::tick() {
    x = moved(x, xModulators);
    y = moved(y, yModulators);
}
