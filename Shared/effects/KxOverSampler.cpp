#include "KxOverSampler.h"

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
    // The sections' memories as locals: the stores into `out` could alias the caller's
    // state, which would then go through memory at every sample, lengthening each
    // section's recursion by a store and a load.
    struct Section {
        float x1, x2, y1, y2;
        float run(float x, const float* b, const float* a) {
            const float y = x + b[0] * x1 + b[1] * x2 - (a[0] * y1 + a[1] * y2);
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;
            return y;
        }
    };
    Section s1{state[0], state[1], state[2], state[3]}, s2{state[4], state[5], state[6], state[7]},
        s3{state[8], state[9], state[10], state[11]}, s4{state[12], state[13], state[14], state[15]};
    for (unsigned k = 0; k < n; ++k) {
        float y = 0.0f;
        for (unsigned phase = 0; phase < 2; ++phase)
            y = s4.run(s3.run(s2.run(s1.run(in[2 * k + phase], b1, a1), b2, a2), b3, a3), b4, a4);
        out[k] = y;
    }
    for (const Section* section : {&s1, &s2, &s3, &s4}) {
        state[0] = section->x1;
        state[1] = section->x2;
        state[2] = section->y1;
        state[3] = section->y2;
        state += 4;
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
