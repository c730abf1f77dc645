/*
 * Checks a stereo comb filter by feeding it impulses, noise and silence in ticks of 64 samples and
 * measuring where the echoes land, how the delay glides, how the feedback is shaped and clipped,
 * and which tones are lifted. The helper tune configures a comb and resets it, and run then
 * alternates clock with blockprocess over whole signals. Processing is in place, so what run
 * returns is the output that replaced its input. One test goes through the owning effect and its
 * driver to check the mix with the dry signal, and the last one pins the exact samples with a
 * hash.
 */
#include "KxCombFilterVexa.h"
#include "KxCombFilterVexaEffect.h"
#include "KxEffectDriver.h"
#include "KxEffectMeasures.h"
#include "KxOutputHash.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

using namespace kxtest;

namespace {

constexpr int kTick = 64;

// The comb as its owner sets it up: rate and tick, tuning, feedback, then a reset.
void tune(KxCombFilterVexa& comb, float rate, float hz, float feedback) {
    comb.setSampleRate(rate, static_cast<float>(kTick));
    comb.setParameter(0, hz);
    comb.setParameter(1, feedback);
    // The reset comes last so that delay and feedback start at the values just set. Tests below
    // expect the very first echo in its final place, with no settling run before it.
    comb.reset();
}

// Runs the signals through the comb in ticks: clock, then the tick's samples.
StereoSignal run(KxCombFilterVexa& comb, Signal left, Signal right) {
    // The left length drives the loop, so the right signal must be at least as long. A last chunk
    // shorter than 64 samples still gets its own clock.
    for (size_t at = 0; at < left.size(); at += kTick) {
        comb.clock();
        const int n = static_cast<int>(std::min<size_t>(kTick, left.size() - at));
        comb.blockprocess(left.data() + at, right.data() + at, n);
    }
    return {left, right};
}

} // namespace

TEST(KxCombFilterVexa, StartsAt44100HzWithTicksOf32AndTwoPlainRings) {
    KxCombFilterVexa comb;
    EXPECT_EQ(comb.sampleRate, 44100.0f);
    // The glide time counted in ticks: 44100 * 0.022 s is 970.2 samples, and in ticks of 32 that
    // makes 30.31875. The 48 kHz setting below gives 1056 / 64 = 16.5.
    EXPECT_EQ(comb.glideTicks, 30.31875f);
    EXPECT_EQ(comb.smoothingFactor, 0.03125f);
    EXPECT_EQ(comb.targetDelay, 0.0f);
    EXPECT_EQ(comb.feedbackTarget, 0.0f);
    EXPECT_EQ(comb.ringLength, 23520u);
    EXPECT_EQ(comb.leftRing.capacity, 23520u);
    EXPECT_EQ(comb.rightRing.capacity, 23520u);
    EXPECT_FALSE(comb.leftRing.registered);
    EXPECT_FALSE(comb.leftRing.aligned);
    comb.setSampleRate(48000.0f, 64.0f);
    EXPECT_FLOAT_EQ(comb.glideTicks, 16.5f);
    EXPECT_EQ(comb.smoothingFactor, 1.0f / 64.0f);
    comb.reset();
    // The product is about 1601.09 and the cast cuts it to 1601, so after a reset writing starts
    // at that slot and not at 0.
    EXPECT_EQ(comb.writeIndex, static_cast<std::uint32_t>(48000.0f * 0.033356007f));
}

TEST(KxCombFilterVexa, DelaysByOnePeriodOfItsFrequency) {
    struct Case {
        float hz;
        double samples;  // at 44.1 kHz
    };
    // The delay is the rate divided by the frequency, but not less than one sample: 100 kHz would
    // give 0.441 and is held at 1. The 22050 samples of 2 Hz still fit the initial ring of 23520.
    const Case cases[] = {{44100.0f, 1.0}, {441.0f, 100.0}, {1000.0f, 44.1}, {100000.0f, 1.0},
                          {27.5f, 44100.0 / 27.5}, {2.0f, 22050.0}};
    for (const Case& c : cases) {
        KxCombFilterVexa comb;
        tune(comb, 44100.0f, c.hz, 0.0f);
        SCOPED_TRACE(c.hz);
        const size_t at = 10, frames = at + static_cast<size_t>(c.samples) + 64;
        const StereoSignal out = run(comb, impulse(frames, at), impulse(frames, at, 0.25f));
        // The cast drops the fraction, so a delay of 44.1 centres the window on sample 54 and the
        // centroid has to recover the missing 0.1 from how the echo is spread over neighbouring
        // slots.
        const size_t centre = at + static_cast<size_t>(c.samples);
        EXPECT_NEAR(echoCentroid(out.left, centre - 3, centre + 4) - at, c.samples, 0.01);
        EXPECT_NEAR(echoCentroid(out.right, centre - 3, centre + 4) - at, c.samples, 0.01);
        // Only the delayed signal comes out.
        EXPECT_EQ(out.left[at], 0.0f);
    }
}

TEST(KxCombFilterVexa, FrequenciesBelowOneHertzAreIgnoredAndLowOnesGrowBothRings) {
    KxCombFilterVexa comb;
    comb.setParameter(0, 441.0f);
    // NaN belongs in this list because it fails every ordered comparison: a guard that only
    // rejects values below 1 would let it through. The target must stay at 44100 / 441 = 100.
    for (float ignored : {0.99f, 0.0f, -5.0f, std::numeric_limits<float>::quiet_NaN()}) {
        comb.setParameter(0, ignored);
        EXPECT_EQ(comb.targetDelay, 100.0f) << ignored;
    }
    comb.setParameter(0, 1.5f);
    EXPECT_EQ(comb.targetDelay, 29400.0f);
    // The delay of 44100 / 1.5 = 29400 samples exceeds the initial 23520 slots, so both rings grow
    // to exactly that length.
    EXPECT_EQ(comb.ringLength, 29400u);
    EXPECT_EQ(comb.leftRing.capacity, 29400u);
    EXPECT_EQ(comb.rightRing.capacity, 29400u);
    // A shorter period later keeps the grown rings.
    comb.setParameter(0, 100.0f);
    EXPECT_EQ(comb.ringLength, 29400u);
    // The 1.5 Hz echo, measured.
    KxCombFilterVexa slow;
    tune(slow, 44100.0f, 1.5f, 0.0f);
    const StereoSignal out = run(slow, impulse(29500, 20), impulse(29500, 20));
    EXPECT_EQ(firstAbove(out.left, 0.5f, 21), 20 + 29400);
}

TEST(KxCombFilterVexa, FeedbackFollowsItsExponentialLawAndIsNegative) {
    struct Case {
        float value;
        float target;
    };
    // The targets fit -exp(-2 pi / (1000 v^3)). At 0.5 the divisor is 125, at 0.1 it is 1, and at
    // 0.01 the result is too small to tell from zero. Values above 1 count as 1, while negative
    // values and NaN give no feedback.
    const Case cases[] = {{1.0f, -0.99374f}, {0.0f, 0.0f},  {0.5f, -std::exp(-6.2831855f / 125.0f)},
                          {0.1f, -std::exp(-6.2831855f)}, {0.01f, 0.0f}, {2.0f, -0.99374f},
                          {-1.0f, 0.0f}, {std::numeric_limits<float>::quiet_NaN(), 0.0f}};
    for (const Case& c : cases) {
        KxCombFilterVexa comb;
        comb.setParameter(1, c.value);
        EXPECT_NEAR(comb.feedbackTarget, c.target, 1e-5f) << c.value;
    }
}

TEST(KxCombFilterVexa, ATuningChangeGlidesLinearlyOver22MsAndThenSettles) {
    for (float rate : {44100.0f, 48000.0f, 96000.0f}) {
        KxCombFilterVexa comb;
        tune(comb, rate, 400.0f, 0.5f);
        // Lets the comb come to rest at 400 Hz, so that the glide recorded below starts from a
        // settled delay.
        run(comb, silence(4096), silence(4096));
        comb.setParameter(0, 200.0f);
        const float to = comb.targetDelay;
        std::vector<float> glide;
        Signal l(kTick, 0.0f), r(kTick, 0.0f);
        // The exact comparison works because the last step lands on the target itself. The limit
        // of 200 ticks turns a glide that never arrives into a failed time check instead of an
        // endless loop.
        while (glide.size() < 200 && (glide.empty() || glide.back() != to)) {
            comb.clock();
            comb.blockprocess(l.data(), r.data(), kTick);
            glide.push_back(comb.glideValue);
        }
        const double tickMs = 1000.0 * kTick / rate;
        const double ms = static_cast<double>(glide.size()) * tickMs;
        SCOPED_TRACE(rate);
        // A glide takes whole ticks, so the time is rounded up. At 44.1 kHz 22 ms is 15.16 ticks,
        // which becomes 16 ticks or 23.2 ms.
        EXPECT_GE(ms, 22.0);
        EXPECT_LE(ms, 22.0 + tickMs + 1e-9);
        const float step = glide[1] - glide[0];
        // The last step is left out because it covers only what remains to the target and may be
        // shorter than the others.
        for (size_t k = 2; k + 1 < glide.size(); ++k) EXPECT_NEAR(glide[k] - glide[k - 1], step, 1e-3f) << k;
        run(comb, silence(64 * 30), silence(64 * 30));
        // The delay has two stages: glideValue moves once per tick, and smoothedDelay follows it,
        // so it needs the extra silence before it is compared.
        EXPECT_NEAR(comb.smoothedDelay, to, 1e-3f);
        // Then the echo comes one period of 200 Hz later.
        const size_t period = static_cast<size_t>(rate / 200.0f);
        comb.setParameter(1, 0.0f);
        run(comb, silence(64 * 30), silence(64 * 30));
        const StereoSignal out = run(comb, impulse(period + 128, 10), impulse(period + 128, 10));
        EXPECT_NEAR(echoCentroid(out.left, 10 + period - 3, 10 + period + 4) - 10.0, rate / 200.0f, 0.01);
    }
}

TEST(KxCombFilterVexa, TheOutputIsTakenBeforeTheClipperAndOnlyTheFeedbackIsClipped) {
    KxCombFilterVexa comb;
    tune(comb, 44100.0f, 441.0f, 1.0f);
    const float fb = comb.feedbackTarget;
    const StereoSignal out = run(comb, impulse(400, 10, 3.0f), impulse(400, 10, 0.4f));
    EXPECT_EQ(out.left[110], 3.0f);
    EXPECT_EQ(out.right[110], 0.4f);
    // 0.4 lies inside the linear part; 3 is clipped to about 1.5 before going round.
    EXPECT_FLOAT_EQ(out.right[210], fb * 0.4f);
    const float e = 0.997626f;
    // For an input of 3 the excess over 0.501187 is 2.498813. The slope of 0.2512 turns it into
    // about 0.6277 and the last term adds about 0.3735, which together give 1.5024.
    const float clipped = 0.501187f + 0.2512f * (3.0f - 0.501187f) + 0.7488f * e * (1.0f - 0.5011898f * e);
    EXPECT_FLOAT_EQ(out.left[210], fb * clipped);
    EXPECT_NEAR(clipped, 1.5024f, 1e-3f);
}

// With its negative feedback the comb's echoes alternate in sign one period apart, so its
// resonances lie at odd multiples of half the set frequency and the set frequency itself
// is a notch; the echoes' spacing, the ringing's period, is one period of it.
TEST(KxCombFilterVexa, RingsWithEchoesOnePeriodApartAlternatingInSign) {
    const float hz = 441.0f;
    KxCombFilterVexa comb;
    tune(comb, 44100.0f, hz, 1.0f);
    const StereoSignal ring = run(comb, impulse(44100, 0, 0.25f), silence(44100));
    std::vector<double> magnitude(ring.left.begin(), ring.left.end());
    // The signs alternate, so the signed ringing repeats only every 200 samples. The magnitudes
    // repeat every 100, which is the spacing wanted here.
    for (double& m : magnitude) m = std::fabs(m);
    EXPECT_NEAR(repetitionPeriod(magnitude, 50, 150), 100.0, 0.5);
    for (size_t k = 1; k < 20; ++k) EXPECT_LT(ring.left[100 * k] * ring.left[100 * (k + 1)], 0.0f) << k;
    // Driven by noise: loud at half the frequency, quiet at the frequency.
    KxCombFilterVexa driven;
    tune(driven, 44100.0f, hz, 1.0f);
    const Signal in = noise(65536, 9, 0.05f);
    const StereoSignal out = run(driven, in, in);
    // The first 16384 samples are dropped so that the levels are taken after the ringing has built
    // up.
    const Signal tail(out.left.begin() + 16384, out.left.end());
    // With a feedback near -0.99374 the linear gain is about 1 / 0.00626 = 160 at 220.5 Hz, where
    // the rounds add up, and about 1 / 1.99374 = 0.5 at 441 Hz, where they cancel. A factor of 20
    // leaves a wide margin.
    EXPECT_GT(toneLevel(tail, hz / 2.0, 44100.0), 20.0 * toneLevel(tail, hz, 44100.0));
    const double peakHz = dominantFrequency(tail, 44100.0);
    // The peak as a multiple of 220.5 Hz. Which resonance is strongest depends on the noise, so
    // any odd multiple passes: 661.5 Hz, for instance, gives 3.
    const double harmonic = peakHz / (hz / 2.0);
    EXPECT_NEAR(harmonic, std::round(harmonic), 0.05);
    EXPECT_EQ(static_cast<long>(std::round(harmonic)) % 2, 1);
}

TEST(KxCombFilterVexa, ItsOwnerMixesTheDelayedSignalWithTheDry) {
    KxEffectDriver d;
    auto& fx = d.emplace<KxCombFilterVexaEffect>(KxLaneCalls().onRate(KxLaneCalls::kSrate), 316, d.info);
    EXPECT_STREQ(fx.name, "CombFilterVexa");
    EXPECT_EQ(fx.comb.glideTicks, 44100.0f * 0.022000002f / 64.0f);
    d.setParameter(0, 0.0f);  // 27.5 Hz
    d.setParameter(1, 0.0f);
    EXPECT_FLOAT_EQ(fx.comb.targetDelay, 44100.0f / 27.5f);
    d.setMix(0.5f);
    render(d, silence(4096), silence(4096));
    const StereoSignal out = render(d, impulse(2000, 10), impulse(2000, 10));
    // An even mix passes the dry impulse at the square root of 0.5, about 0.707, and not at one
    // half. The echo of 27.5 Hz follows 1603.64 samples later, inside the window from 1600 to
    // 1630.
    EXPECT_FLOAT_EQ(out.left[10], std::sqrt(0.5f));
    EXPECT_NEAR(echoCentroid(out.left, 1600, 1630), 10.0 + 44100.0 / 27.5, 0.01);
}

// The comb gives, to the bit, what it gave when this hash was taken: loud noise, silence,
// clicks and non-finite samples through strong feedback (the clipper bends both ways),
// a tuning that glides between blocks, and feedback changes.
TEST(KxCombFilterVexa, KeepsItsOutputToTheBit) {
    KxCombFilterVexa comb;
    tune(comb, 48000.0f, 311.0f, 1.0f);
    Signal left = noiseAndClicks(240000, 48000.0, 91), right = noiseAndClicks(240000, 48000.0, 92);
    for (size_t i = 0; i < left.size(); ++i) {
        left[i] *= 2.5f;
        right[i] *= -1.7f;
    }
    left[1000] = std::numeric_limits<float>::infinity();
    right[2000] = std::numeric_limits<float>::quiet_NaN();
    for (size_t at = 0; at < left.size(); at += kTick) {
        // 24000 is 375 ticks of 64, so the condition is met exactly at a tick's start, ten times
        // in the run. The frequency moves from 120 Hz to 720, 270, 870 Hz and so on.
        if (at % 24000 == 0) {
            comb.setParameter(0, 120.0f + static_cast<float>(at % 7) * 150.0f);
            comb.setParameter(1, 0.6f + 0.4f * static_cast<float>(at % 3) / 2.0f);
        }
        comb.clock();
        const int n = static_cast<int>(std::min<size_t>(kTick, left.size() - at));
        comb.blockprocess(left.data() + at, right.data() + at, n);
    }
    KxAudioHash hash;
    hash.add(left);
    hash.add(right);
    EXPECT_EQ(hash.value(), 0x22023ed62ce7f44cull) << std::hex << hash.value();
}
