/*
 * Counts runs of matching steps for the two glide functions and estimates a tempo from the length
 * of a recording.
 */
#include "KxTempoHelpers.h"

#include <cmath>

namespace {

float countRun(float end, float start, const float* steps, bool alsoSeven)
{
    if (!(start < end) || !steps)
        return 0.0f;
    float count = 0.0f;
    // From start 2 to end 6 with the steps 8, 8, 7, 8 the count is 2, or 4 when sevens count too.
    for (long i = static_cast<long>(start); static_cast<float>(i) < end; ++i) {
        const float s = steps[i];
        if (s != 8.0f && !(alsoSeven && s == 7.0f))
            break;
        count += 1.0f;
    }
    return count;
}

struct Window {
    unsigned beats;
    double lo, hi; // exclusive bounds in beats at 120 BPM
};

constexpr Window kWindows[] = {{1, 0.675, 1.325}, {2, 1.35, 2.65}, {4, 2.7, 5.3},
                               {8, 5.4, 10.6},    {16, 10.8, 21.2}, {32, 21.6, 42.4}};

} // namespace

float mirGlide(float end, float start, const float* steps)
{
    return countRun(end, start, steps, false);
}

float mirGlide2(float end, float start, const float* steps)
{
    return countRun(end, start, steps, true);
}

double calculateTempo(unsigned length, double beatLength, unsigned* beatsOut)
{
    if (length == 0)
        return 0.0;
    const double b = beatLength;
    const double len = length;
    // The windows do not overlap; a length in a gap between them gives 0 and leaves beatsOut
    // unset.
    for (const Window& w : kWindows) {
        if (w.lo * b < len && len < w.hi * b) {
            // With beatLength 22050 and length 50000 the window is 2 beats, so 22050 x 12000 /
            // 25000 = 10584, returned as 105.84.
            const double t = b * 12000.0 / static_cast<double>(length / w.beats) + 0.5;
            if (beatsOut)
                *beatsOut = w.beats;
            return std::floor(t) * 0.01;
        }
    }
    return 0.0;
}
