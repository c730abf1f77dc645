// The period analysis behind the granular player: blocks of two analysis windows
// are searched for the lag with the smallest summed difference; a pitched block
// marks one period with its start, an unpitched one extends the current run.
#include "KxSamplerPlusData.h"

#include <cmath>
#include <vector>

// At 48000 Hz this gives a window of 661, a block of 1322 and a shortest lag of 32 samples. A
// zero, negative, NaN or huge rate gives block 0, which makes doYinAnalyse skip its search.
KxYinSizes yinSizesFor(float rate)
{
    if (!(rate > 0.0f) || rate > 1.0e7f)
        return {0, 0, 0, 0.0f};
    const auto W = static_cast<unsigned long>(0.013786848f * rate);
    return {W, 2 * W, static_cast<unsigned long>(0.0006802721f * rate), 0.00029478458f * rate};
}

// out needs room for frames entries; each analysed position receives the start of its period or
// run.
void doYinAnalyse(float* x, uint32_t* out, unsigned long frames, unsigned mode, float rate)
{
    if (mode == 4 || mode == 5 || x == nullptr || out == nullptr || !(rate > 0.0f))
        return;
    const KxYinSizes sizes = yinSizesFor(rate);
    const unsigned long W = sizes.window, B = sizes.block, L = sizes.shortestLag;
    const float E = sizes.silence;

    std::vector<float> b(B);
    std::vector<uint32_t> starts;
    bool runOpen = true;
    unsigned long runStart = 0;
    unsigned long p = 0;
    // A sample no longer than one block is not analysed: it is one unpitched run.
    while (B > 0 && frames > B && p < frames - B) {
        for (unsigned long j = 0; j < B; ++j)
            b[j] = x[p + j];
        if (mode & 1u) {
            float sum = 0.0f;
            for (unsigned long j = 0; j < B; ++j)
                sum += std::fabs(b[j]);
            if (sum < E) {
                p += B;
                continue;
            }
        }
        unsigned long found = 0;
        if (W > L) {
            float best = 1e6f;
            for (unsigned long t = L; t < W; ++t) {
                // Cheap filter before the full sum: a lag whose sample lies more than 0.05 below
                // the first is skipped. The negated form also skips NaN.
                if (!(b[0] - b[t] <= 0.05f))
                    continue;
                float d = 0.0f;
                for (unsigned long j = 0; j < W; ++j)
                    d += std::fabs(b[j] - b[j + t]);
                // The strict comparison keeps the shortest of equally good lags.
                if (d < best)
                    found = t;
                if (d <= best)
                    best = d;
            }
        }
        // The shortest lag itself counts as unpitched. A lag of 218 at p = 1000 fills 1000 to 1217
        // with 1000 and continues at 1218, so the next block starts on a period boundary.
        if (found > L) {
            for (unsigned long j = 0; j < found; ++j)
                out[p + j] = static_cast<uint32_t>(p);
            starts.push_back(static_cast<uint32_t>(p));
            runOpen = false;
            p += found;
        } else {
            // Neighbouring unpitched blocks share the start of the first one; a pitched block ends
            // the run.
            if (!runOpen) {
                runOpen = true;
                runStart = p;
            }
            for (unsigned long j = 0; j < B; ++j)
                out[p + j] = static_cast<uint32_t>(runStart);
            p += B;
        }
    }
    // The rest joins a run still open, or forms a new one starting at p.
    const auto tail = static_cast<uint32_t>(runOpen ? runStart : p);
    for (; p < frames; ++p)
        out[p] = tail;

    // Spreads the periods evenly over the output, regardless of their lengths. With 1000 frames
    // and 3 starts q is 333: entries 0 to 332 get 0, 333 to 666 the second start, 667 to 999 the
    // third, cut by the bound on i.
    if ((mode & 2u) && !starts.empty()) {
        const unsigned long q = frames / starts.size();
        unsigned long i = 0;
        for (; i < q && i < frames; ++i)
            out[i] = 0;
        for (std::size_t k = 1; k < starts.size() && i < frames; ++k)
            for (unsigned long c = 0; c <= q && i < frames; ++c)
                out[i++] = starts[k];
    }
}
