/*
 * Checks the DC blocker sample by sample and the envelope follower frame by frame, largely with
 * exact comparisons. The blocker works in place on one or two channels and carries its last input
 * and output over to the next call. The follower holds a falling peak and smooths it with a
 * low-pass. A backlog can stage frames for the follower and feed them later, and must then leave
 * it in the same state as direct feeding.
 */
#include "KxDCBlocker.h"
#include "KxEnvelopeFollower.h"

#include "KxSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstddef>
#include <limits>
#include <vector>

namespace {

TEST(DCBlocker, FollowsItsDifferenceEquationSampleBySample)
{
    KxDCBlocker dc;
    float left[4] = {1.0f, 1.0f, 0.0f, -0.5f};
    float right[4] = {0.5f, 0.0f, 0.0f, 0.0f};
    // Each output is 0.998 * last output + input - last input, starting from a zero state. On the
    // left the second frame gives 0.998 + 1 - 1 = 0.998 and the third 0.998 * 0.998 + 0 - 1, about
    // -0.004.
    dc.process(left, right, 4);
    EXPECT_EQ(left[0], 1.0f);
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
    // The step at the start dies away by 0.998 per frame, so it has vanished long before the last
    // 8192 frames and only the tone is measured.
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
    // Passing the same pointer twice marks a mono buffer. Filtering it for both channels would
    // apply the filter twice, and the untouched right state shows that this does not happen.
    mono.process(c.data(), c.data(), 256);
    EXPECT_EQ(a, c);
    EXPECT_EQ(mono.previousOutputR, 0.0f);
}

TEST(DCBlocker, ANonFiniteSampleRestartsTheChannelInsteadOfPoisoningIt)
{
    KxDCBlocker dc;
    float x[4] = {0.5f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                  0.25f};
    dc.process(x, nullptr, 4);
    EXPECT_TRUE(kxtest::allFinite(x, 4));
    // The sample comes out unchanged, as the very first one would, because the bad samples reset
    // the state. The null right buffer means that only the left channel is processed.
    EXPECT_EQ(x[3], 0.25f);
}

TEST(EnvelopeFollower, ThePeakJumpsToTheInputAndFallsLinearlyOverTheDecayLength)
{
    KxEnvelopeFollower f;
    const float factor = 1.0f / 100.0f; // decay over 100 samples
    const float k = 1.0f;               // a = 1/2, b = 0
    f.feed(0.8f, factor, k, 0.5f, 0.0f);
    EXPECT_EQ(f.followerPeak, 0.8f);
    // The fall per frame is fixed when the peak jumps: 0.8 / 100 = 0.008. After 50 frames the peak
    // has lost 0.4, half its height.
    EXPECT_FLOAT_EQ(f.followerDecayStep, 0.008f);
    for (int i = 0; i < 50; ++i)
        f.feed(0.0f, factor, k, 0.5f, 0.0f);
    EXPECT_NEAR(f.followerPeak, 0.4f, 1e-5f);
    for (int i = 0; i < 60; ++i)
        f.feed(-1.0f, factor, k, 0.5f, 0.0f);
    // Another 60 steps would take the peak to -0.08, so it is held at 0. The input of -1 does not
    // lift it, as the sign is not dropped.
    EXPECT_EQ(f.followerPeak, 0.0f);
}

TEST(EnvelopeFollower, TheLowPassSettlesOnTheHeldPeak)
{
    KxEnvelopeFollower f;
    // A corner well below the rate: k small.
    const float k = 0.01f;
    // A decay factor of 0 keeps the peak at 0.5 throughout, so only the low-pass moves.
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
    // The input is silent but the right channel is not at rest: its last sample was 0.5, so the
    // step down, about -0.001, must still come out. Silence alone is no reason to skip a channel.
    dc.process(more, moreRight, 2);
    EXPECT_EQ(moreRight[0], 0.998f * 0.5f - 0.5f);
}

} // namespace

namespace {

// Every path of the blocker (both channels, one, a mono buffer, none at all) calls the
// caller's work once per frame in order and leaves the samples as the plain call does.
TEST(DCBlocker, RunsTheCallersWorkOncePerFrameInOrderOnEveryPath)
{
    struct Case {
        const char* what;
        bool leftSilent, rightSilent, mono;
    };
    const Case cases[] = {{"both", false, false, false},
                          {"left only", false, true, false},
                          {"right only", true, false, false},
                          {"neither", true, true, false},
                          {"mono", false, false, true}};
    for (const Case& c : cases) {
        // Silence in a channel at rest selects the shorter paths, noise the full ones.
        kxtest::Signal left = c.leftSilent ? kxtest::Signal(37, 0.0f) : kxtest::noise(37, 3);
        kxtest::Signal right = c.rightSilent ? kxtest::Signal(37, 0.0f) : kxtest::noise(37, 4);
        kxtest::Signal plainLeft = left, plainRight = right;
        KxDCBlocker plain, along;
        // In the mono case the left buffer is passed twice and the right one is never handed over,
        // so it stays equal in both runs.
        plain.process(plainLeft.data(), c.mono ? plainLeft.data() : plainRight.data(), 37);
        std::vector<int> calls;
        along.process(left.data(), c.mono ? left.data() : right.data(), 37, [&](int i) { calls.push_back(i); });
        EXPECT_EQ(left, plainLeft) << c.what;
        EXPECT_EQ(right, plainRight) << c.what;
        ASSERT_EQ(calls.size(), 37u) << c.what;
        for (int i = 0; i < 37; ++i)
            EXPECT_EQ(calls[static_cast<std::size_t>(i)], i) << c.what;
    }
}

void expectSameFollower(const KxEnvelopeFollower& a, const KxEnvelopeFollower& b, int run)
{
    EXPECT_EQ(a.followerOut, b.followerOut) << run;
    EXPECT_EQ(a.followerW, b.followerW) << run;
    EXPECT_EQ(a.followerPeak, b.followerPeak) << run;
    EXPECT_EQ(a.followerDecayStep, b.followerDecayStep) << run;
}

// The backlog feeds its frames as direct feeding would: in order, each with the
// coefficients it was staged with, also when new coefficients or a full backlog make it
// feed early, and from a frame on when the caller fed those before.
TEST(FollowerBacklog, FeedsEveryFrameWithTheCoefficientsItCameWith)
{
    // The order is decay, k, a, b, with a = 1 / (k + 1) and b = k - 1, so k = 0.2 gives 1 / 1.2
    // and -0.8.
    const KxFollowerCoefficients slow{0.001f, 0.01f, 1.0f / 1.01f, 0.01f - 1.0f};
    const KxFollowerCoefficients fast{0.01f, 0.2f, 1.0f / 1.2f, 0.2f - 1.0f};
    const kxtest::Signal x = kxtest::noise(3000, 9);
    KxEnvelopeFollower direct, queued;
    KxFollowerBacklog backlog;
    std::size_t at = 0;
    // Runs of 64 frames, the coefficients changing every fifth run, the caller feeding
    // the first 10 frames itself every seventh.
    for (int run = 0; at + 64 <= x.size(); ++run) {
        const KxFollowerCoefficients& c = (run / 5) % 2 == 0 ? slow : fast;
        for (std::size_t j = at; j < at + 64; ++j)
            direct.feed(x[j], c.decay, c.k, c.a, c.b);
        // The follower is handed over because reserving may first have to feed it the frames
        // already staged. The samples are then written into the room and only count once
        // committed.
        float* room = backlog.reserve(64, c, queued);
        std::copy(x.begin() + static_cast<std::ptrdiff_t>(at), x.begin() + static_cast<std::ptrdiff_t>(at + 64),
                  room);
        backlog.commit(64);
        at += 64;
        if (run % 7 == 6) {
            const KxFollowerCoefficients held = backlog.coefficients;
            // These are the first frames of the backlog, not of this run, and they need the
            // coefficients they were staged with. Feeding then goes on from frame 10, so that none
            // is fed twice.
            for (int i = 0; i < 10; ++i)
                queued.feed(backlog.input[static_cast<std::size_t>(i)], held.decay, held.k, held.a, held.b);
            backlog.feed(queued, 10);
            EXPECT_EQ(backlog.count, 0);
        }
        // Read now and then, as a tick in envelope mode reads it.
        if (run % 11 == 10) {
            // Until the backlog is fed, the queued follower lags behind the direct one, so the two
            // can only be compared after this call.
            backlog.feed(queued);
            expectSameFollower(queued, direct, run);
        }
    }
    backlog.feed(queued);
    expectSameFollower(queued, direct, -1);
}

} // namespace
