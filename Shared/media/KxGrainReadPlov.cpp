#include "KxGrainReadPlov.h"

void KxGrainReadPlov::renderOne(float* l, float* r, int k)
{
    // The starter keeps start + length inside the sample, and a sounding phase lies
    // in [0, length), so frames i and i + 1 both exist.
    const double u = start + phase;
    const auto i = static_cast<int64_t>(u);
    const float frac = static_cast<float>(u - static_cast<double>(i));
    const float w = window.valueAt(phase);
    const float l0 = left[i], r0 = right[i];
    l[k] = (l0 + (left[i + 1] - l0) * frac) * w;
    r[k] = (r0 + (right[i + 1] - r0) * frac) * w;
    phase += increment;
}

void KxGrainReadPlov::blockProcess(float* l, float* r, int n)
{
    if (n < 1)
        return;
    const double len = length;
    const double last = phase + n * increment;
    if (phase >= 0.0 && phase < len && last >= 0.0 && last < len) {
        for (int k = 0; k < n; ++k)
            renderOne(l, r, k);
        return;
    }
    for (int k = 0; k < n; ++k) {
        const double next = phase + increment;
        if (!active || !(next < len) || next < 0.0 || phase < 0.0) {
            active = false;
            for (; k < n; ++k)
                l[k] = r[k] = 0.0f;
            return;
        }
        renderOne(l, r, k);
    }
}
