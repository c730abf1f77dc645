/*
 * Checks two sample-by-sample processors by feeding them short buffers whose results can be worked
 * out by hand. The DC blocker filters its buffers in place and carries the previous input and
 * output of both channels from call to call, so each test starts with a fresh one. The envelope
 * follower takes one sample per call with its coefficients passed in, and is judged by the peak
 * and output it keeps.
 */
#include "KxDCBlocker.h"
#include "KxEnvelopeFollower.h"

#include "KxSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(DCBlocker, FollowsItsDifferenceEquationSampleBySample)
{
    KxDCBlocker dc;
    float left[4] = {1.0f, 1.0f, 0.0f, -0.5f};
    float right[4] = {0.5f, 0.0f, 0.0f, 0.0f};
    dc.process(left, right, 4);
    EXPECT_EQ(left[0], 1.0f);
    // Each output is x - previous x + 0.998 * previous y: here 1 - 1 + 0.998 * 1. The comparisons
    // are exact, so regrouping the filter's arithmetic may fail them through rounding alone.
    EXPECT_EQ(left[1], 0.998f);
    EXPECT_EQ(left[2], 0.998f * 0.998f - 1.0f);
    EXPECT_EQ(left[3], 0.998f * (0.998f * 0.998f - 1.0f) - 0.5f);
    EXPECT_EQ(right[0], 0.5f);
    EXPECT_EQ(right[1], 0.998f * 0.5f - 0.5f);
}

TEST(DCBlocker, RemovesAConstantOffsetAndKeepsATone)
{
    KxDCBlocker dc;
    const size_t n = 44100;
    kxtest::Signal left = kxtest::sine(n, 1000.0, 44100.0, 0.5f);
    kxtest::Signal right(n, 0.25f);
    for (float& x : left)
        x += 0.3f;
    dc.process(left.data(), right.data(), static_cast<int>(n));
    // Only the end is measured, once the step at the start has decayed by 0.998 per sample.
    kxtest::Signal tail(left.end() - 8192, left.end());
    EXPECT_NEAR(kxtest::toneLevel(tail, 1000.0, 44100.0), 0.5, 0.01);
    EXPECT_LT(std::fabs(right.back()), 1e-6f);
}

TEST(DCBlocker, AMonoBufferIsFilteredOnce)
{
    KxDCBlocker stereo;
    KxDCBlocker mono;
    kxtest::Signal a = kxtest::noise(256, 7);
    kxtest::Signal b = a;
    kxtest::Signal c = a;
    stereo.process(a.data(), b.data(), 256);
    mono.process(c.data(), c.data(), 256);
    EXPECT_EQ(a, c);
    // With one buffer passed as both channels, the right state stays untouched; a second pass
    // would filter the output again.
    EXPECT_EQ(mono.previousOutputR, 0.0f);
}

TEST(DCBlocker, ANonFiniteSampleRestartsTheChannelInsteadOfPoisoningIt)
{
    KxDCBlocker dc;
    float x[4] = {0.5f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                  0.25f};
    dc.process(x, nullptr, 4);
    EXPECT_TRUE(kxtest::allFinite(x, 4));
    // Exactly 0.25 means both previous values were zero again, with nothing left of the 0.5.
    EXPECT_EQ(x[3], 0.25f);
}

TEST(EnvelopeFollower, ThePeakJumpsToTheInputAndFallsLinearlyOverTheDecayLength)
{
    KxEnvelopeFollower f;
    const float factor = 1.0f / 100.0f; // decay over 100 samples
    const float k = 1.0f;               // a = 1/2, b = 0
    f.feed(0.8f, factor, k, 0.5f, 0.0f);
    EXPECT_EQ(f.followerPeak, 0.8f);
    EXPECT_FLOAT_EQ(f.followerDecayStep, 0.008f);
    for (int i = 0; i < 50; ++i)
        f.feed(0.0f, factor, k, 0.5f, 0.0f);
    // 0.8 - 50 * 0.008 = 0.4.
    EXPECT_NEAR(f.followerPeak, 0.4f, 1e-5f);
    for (int i = 0; i < 60; ++i)
        f.feed(-1.0f, factor, k, 0.5f, 0.0f);
    // Fifty more steps reach zero; the last ten must not go below it, and negative input does not
    // raise the peak.
    EXPECT_EQ(f.followerPeak, 0.0f);
}

TEST(EnvelopeFollower, TheLowPassSettlesOnTheHeldPeak)
{
    KxEnvelopeFollower f;
    // A corner well below the rate: k small.
    const float k = 0.01f;
    for (int i = 0; i < 5000; ++i)
        f.feed(0.5f, 0.0f, k, 1.0f / (k + 1.0f), k - 1.0f);
    EXPECT_NEAR(f.followerOut, 0.5f, 1e-3f);
}

} // namespace

namespace {

TEST(DCBlocker, AChannelAtRestThatGetsSilenceStaysAtRestAndAnyOtherSampleIsFiltered)
{
    KxDCBlocker dc;
    float left[3] = {0.0f, -0.0f, 0.0f};
    float right[3] = {0.0f, 0.0f, 0.5f};
    dc.process(left, right, 3);
    EXPECT_EQ(dc.previousOutputL, 0.0f);
    EXPECT_EQ(left[1], 0.0f);
    EXPECT_EQ(right[2], 0.5f);
    EXPECT_EQ(dc.previousInputR, 0.5f);
    float more[2] = {0.0f, 0.0f};
    float moreRight[2] = {0.0f, 0.0f};
    dc.process(more, moreRight, 2);
    // The 0.5 that ended the previous call still counts: 0 - 0.5 + 0.998 * 0.5.
    EXPECT_EQ(moreRight[0], 0.998f * 0.5f - 0.5f);
}

} // namespace
