#include "KxEffectDriver.h"
#include "KxEffectMeasures.h"
#include "KxOverSampler.h"
#include "KxOverSamplerRoundTrip.h"
#include "KxOutputHash.h"
#include "KxSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

using namespace kxtest;

namespace {

constexpr double kPi = 3.14159265358979;

// Stereo decimation of one channel's stream (the other silent) from a clear line.
std::vector<float> decimateStereo(KxOverSampler& os, const std::vector<float>& stream) {
    const unsigned n = static_cast<unsigned>(stream.size() / 2);
    std::vector<float> silent(stream.size(), 0.0f), left(n, -7.0f), right(n, -7.0f);
    std::vector<float> in = stream;
    float* ins[2] = {in.data(), silent.data()};
    float* outs[2] = {left.data(), right.data()};
    os.resample2NtoN(ins, outs, n);
    for (float v : right) EXPECT_EQ(v, 0.0f);
    return left;
}

// Gain of the mono decimator at a frequency given as a fraction of the doubled rate:
// the settled output's component at its (aliased) frequency over the input's amplitude.
double monoGainDb(double fraction) {
    KxOverSampler os;
    float state[16] = {};
    const unsigned n = 16384;
    std::vector<float> in(2 * n), out(n);
    for (unsigned i = 0; i < 2 * n; ++i) in[i] = static_cast<float>(std::cos(2.0 * kPi * fraction * i));
    os.resample2NtoN(in.data(), out.data(), n, state);
    // out[k] is the cascade's answer to in[2k + 1].
    const unsigned from = 4096;
    std::complex<double> sum = 0.0;
    for (unsigned k = from; k < n; ++k)
        sum += static_cast<double>(out[k]) * std::exp(std::complex<double>(0.0, -2.0 * kPi * fraction * (2.0 * k + 1.0)));
    const double count = n - from;
    // At 0 and at the Nyquist frequency the component is real: no factor 2.
    const bool edge = fraction == 0.0 || fraction == 0.5;
    return 20.0 * std::log10(std::abs(sum) / count * (edge ? 1.0 : 2.0));
}

} // namespace

TEST(KxOverSampler, TheStereoDecimatorAnswersAnImpulseWithItsHalfBandTaps) {
    struct Case {
        size_t at;
        std::vector<float> expected;
    };
    const Case cases[] = {
        {0, {0.0f, 0.0f, 0.499836f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
        {1, {0.001095f, -0.058844f, 0.298639f, 0.298639f, -0.058844f, 0.001095f, 0.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        KxOverSampler os;
        os.init(0);
        std::vector<float> stream(16, 0.0f);
        stream[c.at] = 1.0f;
        const std::vector<float> out = decimateStereo(os, stream);
        ASSERT_EQ(out.size(), c.expected.size());
        for (size_t k = 0; k < out.size(); ++k) EXPECT_EQ(out[k], c.expected[k]) << "impulse at " << c.at << ", output " << k;
    }
}

TEST(KxOverSampler, TheStereoDelayLineCarriesTheFilterAcrossBlocksOfAnyLength) {
    std::vector<float> left(256), right(256);
    for (size_t i = 0; i < left.size(); ++i) {
        left[i] = std::sin(0.05f * static_cast<float>(i));
        right[i] = std::cos(0.31f * static_cast<float>(i));
    }
    auto run = [&](std::vector<unsigned> blocks) {
        KxOverSampler os;
        os.init(0);
        std::vector<float> outL(128), outR(128);
        unsigned done = 0;
        for (size_t b = 0; done < 128; ++b) {
            const unsigned n = std::min(blocks[b % blocks.size()], 128 - done);
            float* in[2] = {left.data() + 2 * done, right.data() + 2 * done};
            float* out[2] = {outL.data() + done, outR.data() + done};
            os.resample2NtoN(in, out, n);
            done += n;
        }
        return std::make_pair(outL, outR);
    };
    const auto whole = run({128});
    for (const std::vector<unsigned>& blocks : {std::vector<unsigned>{1}, {2, 3}, {4, 1, 7}, {5, 0, 64}}) {
        const auto pieces = run(blocks);
        EXPECT_EQ(pieces.first, whole.first);
        EXPECT_EQ(pieces.second, whole.second);
    }
    // Its DC gain is the sum of its taps.
    KxOverSampler os;
    os.init(0);
    std::vector<float> ones(64, 1.0f), outL(32), outR(32);
    float* in[2] = {ones.data(), ones.data()};
    float* out[2] = {outL.data(), outR.data()};
    os.resample2NtoN(in, out, 32);
    EXPECT_NEAR(outL[31], 0.981616f, 1e-6f);
}

TEST(KxOverSampler, UpsamplingAConstantSettlesFromAlternateSides) {
    for (float c : {1.0f, -0.25f, 3.0f}) {
        KxOverSampler os;
        float state[2] = {};
        std::vector<float> in(8, c), out(16, -99.0f);
        os.resampleNto2N(in.data(), out.data(), 8, state);
        for (size_t k = 1; k < 16; k += 2) EXPECT_EQ(out[k], c);
        EXPECT_EQ(out[0], 0.5f * c);
        EXPECT_EQ(out[2], 1.25f * c);
        EXPECT_EQ(out[4], 0.875f * c);
        EXPECT_EQ(state[0], c);
        EXPECT_EQ(state[1], out[14]);
    }
}

TEST(KxOverSampler, TheUpsamplerCarriesItsRecursionAcrossBlocksThroughTheCallersState) {
    const Signal in = noise(96, 17);
    KxOverSampler os;
    float whole[2] = {}, pieces[2] = {};
    std::vector<float> outWhole(192), outPieces(192);
    os.resampleNto2N(in.data(), outWhole.data(), 96, whole);
    unsigned done = 0;
    for (unsigned n : {1u, 5u, 30u, 60u}) {
        os.resampleNto2N(in.data() + done, outPieces.data() + 2 * done, n, pieces);
        done += n;
    }
    EXPECT_EQ(outPieces, outWhole);
}

TEST(KxOverSampler, TheMonoDecimatorHasTheStatedResponse) {
    struct Case {
        double fraction;
        double db;
        double tolerance;
    };
    // No gain normalisation: +1.54 dB from DC to 0.35 of the doubled rate.
    for (double f : {0.0, 0.05, 0.1, 0.2, 0.3, 0.35}) EXPECT_NEAR(monoGainDb(f), 1.54, 0.01) << f;
    for (const Case& c : {Case{0.48, -37.0, 0.5}, Case{0.5, -1.46, 0.01}})
        EXPECT_NEAR(monoGainDb(c.fraction), c.db, c.tolerance) << c.fraction;
}

// The mono decimator gives, to the bit, what it gave when this hash was taken: noise,
// silence and clicks in blocks of every length from 1 to 700, its memories carried
// through the caller's state from block to block.
TEST(KxOverSampler, TheMonoDecimatorKeepsItsOutputToTheBitAcrossBlocks) {
    const Signal stream = noiseAndClicks(400000, 96000.0, 77);
    KxOverSampler os;
    float state[16] = {};
    std::vector<float> out(stream.size() / 2, -7.0f);
    KxHashRandom blocks(5);
    for (size_t k = 0; k < out.size();) {
        const size_t n = std::min<size_t>(1 + blocks.below(700), out.size() - k);
        os.resample2NtoN(stream.data() + 2 * k, out.data() + k, static_cast<unsigned>(n), state);
        k += n;
    }
    KxAudioHash hash;
    hash.add(out);
    hash.add(state, 16);
    EXPECT_EQ(hash.value(), 0x66497bbd0d489cb0ull) << std::hex << hash.value();
}

// The upsampler too, from the same signal at the plain rate.
TEST(KxOverSampler, TheUpsamplerKeepsItsOutputToTheBitAcrossBlocks) {
    const Signal input = noiseAndClicks(200000, 48000.0, 78);
    KxOverSampler os;
    os.checkBufferSize(700);
    float state[2] = {};
    KxAudioHash hash;
    KxHashRandom blocks(6);
    for (size_t k = 0; k < input.size();) {
        const size_t n = std::min<size_t>(1 + blocks.below(700), input.size() - k);
        os.resampleNto2N(input.data() + k, os.workBuffer1, static_cast<unsigned>(n), state);
        hash.add(os.workBuffer1, 2 * n);
        k += n;
    }
    hash.add(state, 2);
    EXPECT_EQ(hash.value(), 0xc97424c73b2c14f0ull) << std::hex << hash.value();
}

TEST(KxOverSampler, EmptyBlocksWriteNothingAndLeaveEveryMemoryAsItWas) {
    KxOverSampler os;
    os.init(0);
    // Some history first, so that "as it was" is not all zeros.
    std::vector<float> warm(32, 0.5f), scratch(16);
    float* in[2] = {warm.data(), warm.data()};
    float* out[2] = {scratch.data(), scratch.data()};
    os.resample2NtoN(in, out, 16);
    float history[KxOverSampler::kStereoHistory][2];
    std::copy(&os.history[0][0], &os.history[0][0] + 20, &history[0][0]);

    float sentinel[4] = {-3.0f, -3.0f, -3.0f, -3.0f};
    float* outs[2] = {sentinel, sentinel + 2};
    os.resample2NtoN(in, outs, 0);
    for (float v : sentinel) EXPECT_EQ(v, -3.0f);
    for (int j = 0; j < KxOverSampler::kStereoHistory; ++j) {
        EXPECT_EQ(os.history[j][0], history[j][0]);
        EXPECT_EQ(os.history[j][1], history[j][1]);
    }

    float mono[16];
    for (int i = 0; i < 16; ++i) mono[i] = static_cast<float>(i);
    os.resample2NtoN(warm.data(), sentinel, 0, mono);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(mono[i], static_cast<float>(i));
    EXPECT_EQ(sentinel[0], -3.0f);

    // The upsampler with nothing to do touches neither its output nor its state.
    float state[2] = {0.25f, 0.75f};
    os.resampleNto2N(nullptr, sentinel, 0, state);
    EXPECT_EQ(state[0], 0.25f);
    EXPECT_EQ(state[1], 0.75f);
    for (float v : sentinel) EXPECT_EQ(v, -3.0f);
}

TEST(KxOverSampler, WorkBuffersGrowToTwiceTheLargestBlockAndNeverShrink) {
    KxOverSampler os;
    EXPECT_EQ(os.capacity, 0u);
    EXPECT_EQ(os.workBuffer1, nullptr);
    os.checkBufferSize(1024);
    EXPECT_EQ(os.capacity, 2048u);
    float* first = os.workBuffer1;
    ASSERT_NE(first, nullptr);
    ASSERT_NE(os.workBuffer2, nullptr);
    first[2047] = 1.0f;
    os.workBuffer2[2047] = 1.0f;
    os.checkBufferSize(512);
    EXPECT_EQ(os.capacity, 2048u);
    EXPECT_EQ(os.workBuffer1, first);
    os.checkBufferSize(1025);
    EXPECT_EQ(os.capacity, 2050u);
    os.workBuffer1[2049] = 1.0f;
    os.workBuffer2[2049] = 1.0f;
    os.deinit();
    EXPECT_EQ(os.capacity, 0u);
    EXPECT_EQ(os.workBuffer1, nullptr);
    // After deinit a request allocates again; the destructor frees it once.
    os.checkBufferSize(8);
    EXPECT_EQ(os.capacity, 16u);
    os.workBuffer2[15] = 1.0f;
}

TEST(KxOverSampler, ALongerBlockThanTheBuffersClearsTheStereoLineBeforeUpsampling) {
    KxOverSampler os;
    os.checkBufferSize(4);
    os.history[3][1] = 0.5f;
    float state[2] = {};
    std::vector<float> in(4, 1.0f), out(8);
    os.resampleNto2N(in.data(), out.data(), 4, state);
    EXPECT_EQ(os.history[3][1], 0.5f);
    std::vector<float> longer(5, 1.0f), out2(10);
    os.resampleNto2N(longer.data(), out2.data(), 5, state);
    EXPECT_EQ(os.history[3][1], 0.0f);
}

TEST(KxOverSampler, TheStereoDecimatorRejectsWhatWouldFoldIntoTheBand) {
    struct Case {
        double fraction;  // of the doubled rate
        double atMostDb;  // the folded tone's level
    };
    for (const Case& c : {Case{0.40, -33.0}, Case{0.45, -55.0}, Case{0.10, 1.0}}) {
        KxOverSampler os;
        os.init(0);
        std::vector<float> stream(16384);
        for (size_t j = 0; j < stream.size(); ++j) stream[j] = static_cast<float>(std::cos(2.0 * kPi * c.fraction * j));
        const std::vector<float> out = decimateStereo(os, stream);
        const Signal tail(out.begin() + 64, out.end());
        // Halving the rate folds the tone to 2f, or to 1 - 2f beyond the output's Nyquist.
        const double folded = std::min(2.0 * c.fraction, 1.0 - 2.0 * c.fraction) * 44100.0;
        const double db = toDb(toneLevel(tail, folded, 44100.0));
        EXPECT_LE(db, c.atMostDb) << c.fraction;
        if (c.fraction < 0.25) {
            EXPECT_GT(db, -1.0);
        }
    }
}

TEST(KxOverSampler, TheRoundTripKeepsTheBandWithItsDecimatorsLatencyAndGain) {
    struct Case {
        float decimator;  // the adapter's parameter
        long delay;       // samples, by cross-correlation of noise
        double dbAt1k;    // level of a 1 kHz tone
    };
    // The stereo half-band centres two output samples back, the interpolated input
    // half a sample more; the mono sections lag little and keep their +1.5 dB.
    for (const Case& c : {Case{0.0f, 3, -0.15}, Case{1.0f, 0, 1.5}}) {
        KxEffectDriver d;
        d.emplace<KxOverSamplerRoundTrip>(KxLaneCalls().onRate(KxLaneCalls::kReset), 1, d.info,
                                          KxOverSamplerRoundTrip::kStereoHalfBand);
        d.setParameter(0, c.decimator);
        const Signal in = noise(8192, 3, 0.5f);
        const StereoSignal noisy = render(d, in, in);
        EXPECT_EQ(estimateDelay(in, noisy.left, 20), c.delay) << c.decimator;
        EXPECT_EQ(noisy.left, noisy.right);
        const Signal tone = sine(16384, 1000.0, 44100.0, 0.5f);
        const StereoSignal out = render(d, tone, tone);
        const Signal tail(out.left.begin() + 4096, out.left.end());
        EXPECT_NEAR(dominantFrequency(tail, 44100.0), 1000.0, 2.0) << c.decimator;
        EXPECT_NEAR(toDb(toneLevel(tail, 1000.0, 44100.0) / 0.5), c.dbAt1k, 0.1) << c.decimator;
    }
}
