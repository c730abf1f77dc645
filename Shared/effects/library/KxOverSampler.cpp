#include "KxOverSampler.h"

#include "KxStereoLanes.h"

#include <algorithm>

const float b1[2] = {1.9839918613433838f, 1.0f};
const float a1[2] = {1.8497004508972168f, 0.869411051273346f};
const float b2[2] = {1.8737696409225464f, 1.0f};
const float a2[2] = {1.7672039270401f, 0.8911020159721375f};
const float b3[2] = {1.727911353111267f, 1.0f};
const float a3[2] = {1.6619231700897217f, 0.9285851716995239f};
const float b4[2] = {1.631231427192688f, 1.0f};
const float a4[2] = {1.6066609621047974f, 0.974984347820282f};

namespace {

// {first, v[0], v[1], v[2]}: each lane's input from the lane before it. The SSE2 form is
// a shift and a move where the generic one goes through lane inserts.
inline KxLanes kxLanesShiftedIn(KxLanes v, float first) {
#if defined(__SSE2__)
    return _mm_move_ss(_mm_castsi128_ps(_mm_slli_si128(_mm_castps_si128(v), 4)), _mm_set_ss(first));
#else
    return KxLanes{first, v[0], v[1], v[2]};
#endif
}

// Half-band taps by distance from the centre; the even distances are zero.
constexpr float kCentre = 0.499836f;
constexpr float kTap1 = 0.298639f;
constexpr float kTap3 = -0.058844f;
constexpr float kTap5 = 0.001095f;

} // namespace

KxOverSampler::~KxOverSampler() { deinit(); }

void KxOverSampler::checkBufferSize(unsigned n) {
    if (capacity / 2 >= n) return;
    deinit();
    const uint32_t size = 2 * n;
    workBuffer1 = new float[size];
    workBuffer2 = new float[size];
    capacity = size;
}

void KxOverSampler::init(unsigned) {
    for (auto& slot : history) slot[0] = slot[1] = 0.0f;
}

void KxOverSampler::deinit() {
    delete[] workBuffer1;
    delete[] workBuffer2;
    workBuffer1 = workBuffer2 = nullptr;
    capacity = 0;
}

void KxOverSampler::resampleNto2N(const float* in, float* out, unsigned n, float* state) {
    if (n == 0) return;
    if (n > capacity / 2) init(n);
    // Each interpolated sample is worked out from the one two places before it, so the
    // recursion runs on across blocks through the state.
    // (The last interpolated sample stays in a register rather than being read back
    // from `out`, which would put a store and a load into the recursion.)
    float interpolated = state[0] + 0.5f * (in[0] - state[1]);
    out[0] = interpolated;
    out[1] = in[0];
    for (unsigned k = 0; k + 1 < n; ++k) {
        interpolated = in[k] + 0.5f * (in[k + 1] - interpolated);
        out[2 * k + 2] = interpolated;
        out[2 * k + 3] = in[k + 1];
    }
    state[1] = interpolated;
    state[0] = in[n - 1];
}

void KxOverSampler::resample2NtoN(const float* in, float* out, unsigned n, float* state) {
    if (n == 0) return;
    // The four sections side by side in vector lanes, each two steps behind the one
    // before it: at step t, section j takes input t - 2j, which section j - 1 gave two
    // steps before, so that only each section's own recursion sets the pace. Every lane
    // does its section's own arithmetic in its order: each output is the very float the
    // sections give one after the other, while a step costs the instructions of one
    // section. At the block's start a section waits as it was until its first input
    // comes; at the end its memories are kept after its last input, and what it goes on
    // computing is not used.
    const KxLanes b0 = {b1[0], b2[0], b3[0], b4[0]}, bb = {b1[1], b2[1], b3[1], b4[1]};
    const KxLanes c0 = {a1[0], a2[0], a3[0], a4[0]}, c1 = {a1[1], a2[1], a3[1], a4[1]};
    KxLanes x1 = {state[0], state[4], state[8], state[12]}, x2 = {state[1], state[5], state[9], state[13]};
    KxLanes y1 = {state[2], state[6], state[10], state[14]}, y2 = {state[3], state[7], state[11], state[15]};
    KxLanes keptX1 = x1, keptX2 = x2, keptY1 = y1, keptY2 = y2;
    constexpr long kLag = 6;  // the last section's lag behind the first
    const long steps = 2 * static_cast<long>(n);
    const auto step = [&](float input) {
        const KxLanes x = kxLanesShiftedIn(y2, input);
        const KxLanes y = x + b0 * x1 + bb * x2 - (c0 * y1 + c1 * y2);
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
    };
    const auto pick = [](KxLanesInt mask, KxLanes taken, KxLanes kept) {
        return reinterpret_cast<KxLanes>((reinterpret_cast<KxLanesInt>(taken) & mask) |
                                         (reinterpret_cast<KxLanesInt>(kept) & ~mask));
    };
    const KxLanesInt lag = {0, 2, 4, 6};
    const auto edgeStep = [&](long t) {
        const KxLanesInt started = lag <= static_cast<int>(t);
        const KxLanes sx1 = x1, sx2 = x2, sy1 = y1, sy2 = y2;
        step(t < steps ? in[t] : 0.0f);
        x1 = pick(started, x1, sx1);
        x2 = pick(started, x2, sx2);
        y1 = pick(started, y1, sy1);
        y2 = pick(started, y2, sy2);
        const KxLanesInt done = lag == static_cast<int>(t - steps + 1);
        keptX1 = pick(done, x1, keptX1);
        keptX2 = pick(done, x2, keptX2);
        keptY1 = pick(done, y1, keptY1);
        keptY2 = pick(done, y2, keptY2);
        // The last section gives input t - 6; an odd one is an output.
        if (t >= kLag + 1 && t < steps + kLag && (t & 1) == 1) out[(t - kLag - 1) / 2] = y1[3];
    };
    long t = 0;
    if (steps < 2 * kLag) {
        for (; t < steps + kLag; ++t) edgeStep(t);
    } else {
        for (; t < kLag; ++t) edgeStep(t);
        // Every section busy (t is even here), up to the first section's last input.
        for (; t < steps; t += 2) {
            step(in[t]);
            step(in[t + 1]);
            out[(t - kLag) / 2] = y1[3];
        }
        // Then each following section takes its last input two steps after the one
        // before it.
        for (int j = 0; j < 4; ++j) {
            if (j > 0) {
                step(0.0f);
                step(0.0f);
                out[(t - kLag) / 2] = y1[3];
                t += 2;
            }
            keptX1[j] = x1[j];
            keptX2[j] = x2[j];
            keptY1[j] = y1[j];
            keptY2[j] = y2[j];
        }
    }
    for (int j = 0; j < 4; ++j) {
        state[4 * j] = keptX1[j];
        state[4 * j + 1] = keptX2[j];
        state[4 * j + 2] = keptY1[j];
        state[4 * j + 3] = keptY2[j];
    }
}

void KxOverSampler::resample2NtoN(float** in, float** out, unsigned n) {
    if (n == 0) return;
    const long total = 2 * static_cast<long>(n);
    for (int c = 0; c < 2; ++c) {
        const float* s = in[c];
        float* o = out[c];
        // Input j of the stream, reaching back into the delay line before the block.
        auto at = [&](long j) { return j >= 0 ? s[j] : history[-j - 1][c]; };
        for (long k = 0; k < static_cast<long>(n); ++k) {
            const long m = 2 * k;
            if (m >= 9) {
                o[k] = kCentre * s[m - 4] + kTap1 * (s[m - 3] + s[m - 5]) + kTap3 * (s[m - 1] + s[m - 7]) +
                       kTap5 * (s[m + 1] + s[m - 9]);
            } else {
                o[k] = kCentre * at(m - 4) + kTap1 * (at(m - 3) + at(m - 5)) + kTap3 * (at(m - 1) + at(m - 7)) +
                       kTap5 * (at(m + 1) + at(m - 9));
            }
        }
    }
    // The block's last ten samples (older ones from the line when the block is short).
    float next[kStereoHistory][2];
    for (int c = 0; c < 2; ++c)
        for (long j = 0; j < kStereoHistory; ++j) {
            const long from = total - 1 - j;
            next[j][c] = from >= 0 ? in[c][from] : history[-from - 1][c];
        }
    std::copy(&next[0][0], &next[0][0] + 2 * kStereoHistory, &history[0][0]);
}
