// The oversampler run as an effect, so that the effect harness and the benchmarks
// drive it like any other: each block goes up to the doubled rate into the work
// buffers and straight back down, through the stereo half-band decimator or through
// the mono decimator once per channel. Nothing is processed at the doubled rate, so
// what comes out is the round trip's own response. Its one parameter picks the
// decimator (below 0.5 the stereo one), so random values switch between them.
#pragma once

#include "KxEffect.h"
#include "KxOverSampler.h"

#include <algorithm>
#include <cstring>

namespace kxtest {

class KxOverSamplerRoundTrip : public KxEffect {
public:
    enum Decimator { kStereoHalfBand, kMonoSections };
    // The longest piece sent through the work buffers at once.
    static constexpr unsigned kPiece = 256;

    // [main thread] Allocates the work buffers.
    KxOverSamplerRoundTrip(int id, KxSystemInfo& info, Decimator decimator)
        : KxEffect(id, 1, info, nullptr) {
        setName("OverSampler");
        describeParameter(0, "Decimator", decimator == kStereoHalfBand ? 0.0f : 1.0f);
        setParameter(0, defaults[0]);
        sampler.checkBufferSize(kPiece);
        reset();
    }

    // [main thread] Clears every memory of the round trip.
    void reset() override {
        sampler.init(kPiece);
        std::memset(upLeft, 0, sizeof upLeft);
        std::memset(upRight, 0, sizeof upRight);
        std::memset(downLeft, 0, sizeof downLeft);
        std::memset(downRight, 0, sizeof downRight);
    }

    // [audio thread] No allocation.
    void blockprocess(float* left, float* right, int frames) override {
        for (int done = 0; done < frames;) {
            const unsigned n = std::min(kPiece, static_cast<unsigned>(frames - done));
            float* l = left + done;
            float* r = right + done;
            sampler.resampleNto2N(l, sampler.workBuffer1, n, upLeft);
            sampler.resampleNto2N(r, sampler.workBuffer2, n, upRight);
            if (boundedValue(0, values[0]) < 0.5f) {
                float* in[2] = {sampler.workBuffer1, sampler.workBuffer2};
                float* out[2] = {l, r};
                sampler.resample2NtoN(in, out, n);
            } else {
                sampler.resample2NtoN(sampler.workBuffer1, l, n, downLeft);
                sampler.resample2NtoN(sampler.workBuffer2, r, n, downRight);
            }
            done += static_cast<int>(n);
        }
    }

    KxOverSampler sampler;
    float upLeft[2] = {};
    float upRight[2] = {};
    float downLeft[16] = {};
    float downRight[16] = {};
};

} // namespace kxtest
