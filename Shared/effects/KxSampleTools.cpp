/*
 * Measures and reshapes sample buffers, finds where a sound repeats its beginning, and cuts wave
 * cycles into heap records. The repeat searches slide a window over the buffer and keep the shift
 * with the lowest sum of absolute differences; they differ in which shifts compete and how much of
 * each is summed. Both captures build a record under a PendingCycle and hand it over through
 * append, so an exception midway frees it.
 */
#include "KxSampleTools.h"

#include "KxPitchDetector.h"
#include "KxSystemInfo.h"

#include <xmmintrin.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// Costs must be strictly below this to win, so a position costing a million or more, or NaN,
// counts as no match.
constexpr float kNoBest = 1000000.0f;
// Samples the pitched capture analyses before its first cycle.
constexpr uint64_t kPitchLead = 12789;
constexpr float kQuiet = 0.0001f;
constexpr int kLongSilence = 200;

inline float horizontalSum(__m128 v) {
    alignas(16) float lanes[4];
    _mm_store_ps(lanes, v);
    return (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
}

// -0.0f has only the sign bit set, and andnot clears that bit in each lane.
inline __m128 absolute(__m128 v) { return _mm_andnot_ps(_mm_set1_ps(-0.0f), v); }

// Sum of |a[j] - b[j]| for j < n, four lanes first.
float distance4(const float* a, const float* b, unsigned n) {
    __m128 sum = _mm_setzero_ps();
    unsigned j = 0;
    // Unaligned loads, because b is the buffer shifted by an arbitrary position. For n = 10 the
    // lanes take 0 to 7 and the loop below takes 8 and 9.
    for (; j + 4 <= n; j += 4) sum = _mm_add_ps(sum, absolute(_mm_sub_ps(_mm_loadu_ps(a + j), _mm_loadu_ps(b + j))));
    float total = horizontalSum(sum);
    for (; j < n; ++j) total += std::fabs(a[j] - b[j]);
    return total;
}

float distance(const float* a, const float* b, int n) {
    float sum = 0.0f;
    for (int j = 0; j < n; ++j) sum += std::fabs(a[j] - b[j]);
    return sum;
}

// The position in [lo, hi) that passes the gate with the lowest full cost (written
// to the scratch); the earlier one on a tie, -1 when none passes.
template <class Gate>
int bestFullCost(const float* buffer, float* scratch, int lo, int hi, int to, Gate passes) {
    int best = -1;
    float bestCost = kNoBest;
    for (int p = lo; p < hi; ++p) {
        if (!passes(p)) continue;
        const float cost = distance(buffer, buffer + p, to);
        scratch[p] = cost;
        if (cost < bestCost) {
            bestCost = cost;
            best = p;
        }
    }
    return best;
}

// A record not yet handed to the caller: a capture that fails frees it with its array.
struct FreeWaveCycle {
    void operator()(KxWaveCycle* cycle) const {
        delete[] cycle->data;
        delete cycle;
    }
};
using PendingCycle = std::unique_ptr<KxWaveCycle, FreeWaveCycle>;

// Keeps the record when the vector takes it, frees it otherwise.
void append(std::vector<KxWaveCycle*>& cycles, PendingCycle cycle) {
    // push_back may throw while growing; releasing only afterwards leaves the record owned until
    // the vector has it.
    cycles.push_back(cycle.get());
    cycle.release();
}

} // namespace

void sinefade(float* buffer, uint64_t n, bool fadeIn) {
    if (n == 0) return;
    // The ramp is divided by n, not n - 1, so its far end is not reached: a fade-in of 4 samples
    // has gains 0, 0.38, 0.71 and 0.92.
    const double step = 1.5707963267948966 / static_cast<double>(n);
    const double start = fadeIn ? 0.0 : 1.5707963267948966;
    for (uint64_t i = 0; i < n; ++i)
        buffer[i] *= std::sin(static_cast<float>(start + static_cast<double>(i) * step));
}

void normalize(float* buffer, uint64_t n, float target) {
    float peak = 0.0f;
    for (uint64_t i = 0; i < n; ++i) peak = std::max(peak, std::fabs(buffer[i]));
    // Near silence would otherwise be divided by almost nothing and blown up to the target.
    if (!(peak > 1e-6f)) return;
    const float gain = target / peak;
    for (uint64_t i = 0; i < n; ++i) buffer[i] *= gain;
}

void removeDC(float* buffer, uint64_t n) {
    if (n == 0) return;
    // Summed in double, since a long float sum would round small samples away.
    double sum = 0.0;
    for (uint64_t i = 0; i < n; ++i) sum += buffer[i];
    const auto mean = static_cast<float>(sum / static_cast<double>(n));
    for (uint64_t i = 0; i < n; ++i) buffer[i] -= mean;
}

float getMaxPeak(const float* buffer, uint32_t n) {
    float peak = 0.0f;
    for (uint32_t i = 0; i < n; ++i) peak = std::max(peak, std::fabs(buffer[i]));
    return peak;
}

float getIntegralAlignedBuffer(const float* buffer, uint32_t n) {
    // The four-lane part covers n - 1 rounded down to whole groups of four.
    const uint32_t lanes = n > 0 ? (n - 1) & ~3u : 0;
    __m128 sum = _mm_setzero_ps();
    // An aligned load, which can fault when the buffer is off a 16-byte boundary. For n = 8 only 0
    // to 3 go through here and 4 to 7 are added singly.
    for (uint32_t i = 0; i < lanes; i += 4) sum = _mm_add_ps(sum, absolute(_mm_loadu_ps(buffer + i)));
    float total = horizontalSum(sum);
    for (uint32_t i = lanes; i < n; ++i) total += std::fabs(buffer[i]);
    return total;
}

void getBlockedIntegral(const float* input, int n, float* output, int block) {
    if (n < 1 || block < 1) return;
    const int blocks = n / block;
    std::fill(output, output + blocks, 0.0f);
    for (int b = 0; b < blocks; ++b) {
        float sum = 0.0f;
        for (int j = 0; j < block; ++j) sum += std::fabs(input[b * block + j]);
        output[b] = sum;
    }
}

float compareBuffer(const float* buffer, uint32_t n, float) {
    if (n == 0) return 0.0f;
    float sum = 0.0f;
    for (uint32_t i = 0; i < n; ++i) sum += std::fabs(buffer[i] - buffer[i + n]);
    return sum / static_cast<float>(n);
}

int getRepeatposition(const float* buffer, float* scratch, int from, int to) {
    // Positions the gate rejects keep this 0, so a zero in the scratch does not by itself mean a
    // perfect match.
    if (to > 0) std::fill(scratch, scratch + to, 0.0f);
    // Position 0 matches itself at cost 0 and wins any tie, so a search for a later repeat has to
    // start above 0.
    from = std::max(from, 0);
    if (from >= to) return -1;
    return bestFullCost(buffer, scratch, from, to, to,
                        [buffer](int p) { return std::fabs(buffer[0] - buffer[p]) <= 0.1f; });
}

int getRepeatpositionFast(const float* buffer, float* scratch, int from, int to) {
    if (to > 0) std::fill(scratch, scratch + to, 0.0f);
    from = std::max(from, 0);
    if (from >= to) return -1;
    int best = -1;
    float bestCost = kNoBest;
    for (int p = from; p < to; p += 2) {
        float sum = 0.0f;
        for (int j = 0; j < to; j += 2) {
            sum += std::fabs(buffer[j] - buffer[p + j]);
            // Holds the running cost over every second sample. The refinement below overwrites
            // entries near the winner with full costs, so the two kinds are not comparable.
            scratch[p] = sum;
            // An abandoned position still competes with the sum it stopped at, so a result can
            // come out even when all of them pass 200.
            if (sum > 200.0f) break;
        }
        if (sum < bestCost) {
            bestCost = sum;
            best = p;
        }
    }
    if (best < 0) return -1;
    // The upper bound is exclusive: a coarse best of 100 is refined over 97 to 102, cut to the
    // search range.
    const int lo = std::max(best - 3, from), hi = std::min(best + 3, to);
    if (lo < hi) {
        const int fine = bestFullCost(buffer, scratch, lo, hi, to, [](int) { return true; });
        if (fine >= 0) best = fine;
    }
    return best;
}

unsigned getRepeatPositionSSE(const float* buffer, unsigned from, unsigned to) {
    if (from >= to) return 0;
    // 0 doubles as the answer for no match, so it is ambiguous when from is 0.
    unsigned best = 0;
    float bestCost = kNoBest;
    for (unsigned p = from; p < to; ++p) {
        // The gate is one-sided: with a first sample of 0.5, both 0.46 and 0.9 compete but 0.4
        // does not.
        if (!(buffer[0] - buffer[p] <= 0.05f)) continue;
        const float cost = distance4(buffer, buffer + p, to);
        if (cost < bestCost) {
            bestCost = cost;
            best = p;
        }
    }
    return best;
}

bool doWaveTableCatch(const float* buffer, uint64_t n, std::vector<KxWaveCycle*>& cycles) {
    float previous = 0.0f;
    for (uint64_t i = 0; i < n; ++i) {
        // Only a strict sign change starts a half-wave; the first sample cannot, and neither can a
        // crossing that passes through an exact zero.
        if (previous * buffer[i] < 0.0f) {
            // For 0.2, -0.1, -0.3, -0.4, -0.2, -0.1, 0.3 the start is index 1 and the count
            // reaches 5, just enough to be kept, with polarity +1.
            uint64_t count = 1;
            while (i + count < n && buffer[i + count] * buffer[i + count - 1] >= 0.0f) ++count;
            // A half-wave that runs to the end of the buffer is not whole.
            if (i + count < n && count >= 5) {
                PendingCycle cycle(new KxWaveCycle);
                cycle->length = static_cast<int32_t>(count);
                cycle->data = new float[count + 1];
                float sum = 0.0f;
                for (uint64_t j = 0; j < count; ++j) {
                    cycle->data[j] = buffer[i + j];
                    sum += std::fabs(buffer[i + j]);
                }
                cycle->data[count] = buffer[i + count - 1];
                cycle->level = sum / static_cast<float>(count);
                // The sample after the half-wave is never zero here, because the count stopped on
                // a negative product.
                cycle->polarity = buffer[i + count] > 0.0f ? 1.0f : -1.0f;
                append(cycles, std::move(cycle));
            }
        }
        previous = buffer[i];
    }
    return true;
}

bool doWaveTableCatchPitched(const float* buffer, uint64_t n, KxSystemInfo& context,
                             std::vector<KxWaveCycle*>& cycles) {
    // The copy without long silences: a quiet run of 200 samples or more leaves only its
    // last sample behind.
    std::unique_ptr<float[]> copy(new float[n > 0 ? n : 1]);
    // m is the length of the copy so far, runStart the place in it where the current quiet run
    // began.
    uint64_t m = 0, runStart = 0;
    int run = 0;
    for (uint64_t i = 0; i < n; ++i) {
        const float x = buffer[i];
        if (std::fabs(x) < kQuiet) {
            if (run == 0) runStart = m;
            if (++run < kLongSilence) {
                copy[m++] = x;
            } else {
                // A run starting at 1000 fills 1000 to 1198; its 200th sample overwrites 1000 and
                // pulls m back to 1001, as does each quiet sample after it.
                copy[runStart] = x;
                m = runStart + 1;
            }
        } else {
            run = 0;
            copy[m++] = x;
        }
    }
    if (m <= kPitchLead) return true;

    auto detector = std::make_unique<KxPitchDetector>(context, 12);
    detector->analyse(copy.get(), static_cast<int>(kPitchLead));
    detector->selectMode = 2;
    // At least 799 after the length check, so the modulo below never divides by zero. With m =
    // 160,000 it is 10,000, and k = 0 to 140,000 gives 15 captures.
    const uint64_t spacing = m / 16;
    for (uint64_t k = 0; k + kPitchLead < m; ++k) {
        // Runs for every k, not just the captured ones, so the detector receives the samples
        // without gaps. It is then kPitchLead samples ahead of k, where the cycle is cut.
        detector->analyse(copy.get() + kPitchLead + k, 1);
        if (k % spacing != 0) continue;
        // Keeps note + 36 within the table, from entry 0 to the last one.
        const int note = std::clamp(detector->currentNote, -36, KxSystemInfo::kNoteTableSize - 37);
        const float hz = context.noteTable[note + 36].frequency;
        // Truncated to whole samples: 440 Hz gives 100.2 and so a period of 100.
        const auto period = static_cast<int32_t>(44100.0f / hz);
        // The guard entries below read data[period - 2], which needs a period of at least 2.
        if (period < 2) continue;
        PendingCycle cycle(new KxWaveCycle);
        cycle->length = period;
        cycle->level = 1.0f;
        cycle->polarity = 1.0f;
        cycle->data = new float[static_cast<size_t>(period) + 1];
        const uint64_t kept = static_cast<uint64_t>(period) - 1;
        // For a period of 100 this fills 0 to 98, and entries 99 and 100 then repeat entry 98.
        // Zeros come in only when the period exceeds the lead left after k.
        for (uint64_t j = 0; j < kept; ++j) cycle->data[j] = k + j < m ? copy[k + j] : 0.0f;
        cycle->data[period - 1] = cycle->data[period - 2];
        cycle->data[period] = cycle->data[period - 2];
        append(cycles, std::move(cycle));
    }
    return true;
}
