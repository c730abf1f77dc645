// Doubles the sample rate of a signal before a non-linear process and brings it back
// down afterwards: an upsampler that interleaves the input with interpolated samples,
// a mono decimator of four cascaded second-order recursive sections, a stereo
// decimator built from an eleven-tap half-band filter, and two work buffers at the
// doubled rate for the caller. The upsampler's and the mono decimator's memories live
// with the caller (zero at start); the stereo decimator keeps its own delay line.
#pragma once

#include <cstdint>

class KxOverSampler {
public:
    static constexpr int kStereoHistory = 10;

    // [main thread]
    KxOverSampler() = default;
    ~KxOverSampler();
    KxOverSampler(const KxOverSampler&) = delete;
    KxOverSampler& operator=(const KxOverSampler&) = delete;

    // [main thread] Allocates. Makes each work buffer hold at least 2n floats; buffers
    // never shrink, and fresh ones hold no particular values.
    void checkBufferSize(unsigned n);
    // [main thread] Clears the stereo delay line; the argument is not used.
    void init(unsigned);
    // [main thread] Frees the work buffers; a later checkBufferSize allocates again.
    void deinit();

    // [audio thread] No allocation. Writes 2n samples: the input at the odd positions,
    // interpolated samples at the even ones. state: {last input, last interpolated
    // sample} of the previous block. n = 0 does nothing.
    void resampleNto2N(const float* in, float* out, unsigned n, float* state);
    // [audio thread] No allocation. Mono: reads 2n samples, writes n. state: 16 floats,
    // {x1, x2, y1, y2} of each of the four sections.
    void resample2NtoN(const float* in, float* out, unsigned n, float* state);
    // [audio thread] No allocation. Stereo: in[0], in[1] and out[0], out[1] are left
    // and right; reads 2n samples per channel, writes n.
    void resample2NtoN(float** in, float** out, unsigned n);

    float* workBuffer1 = nullptr;
    float* workBuffer2 = nullptr;
    uint32_t capacity = 0;
    // The last ten inputs of the stereo decimator, newest first, as (left, right).
    float history[kStereoHistory][2] = {};
};

// The mono decimator's sections: y = x + b[0] x1 + b[1] x2 - (a[0] y1 + a[1] y2).
extern const float b1[2], a1[2], b2[2], a2[2], b3[2], a3[2], b4[2], a4[2];
