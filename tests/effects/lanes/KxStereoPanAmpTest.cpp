/*
 * Checks a two-channel gain effect whose parameters set left and right targets at four times the
 * value, so 0.25 is unity. clock turns the distance to each target into a step per sample over a
 * 64-sample tick, or jumps to the target when the step is tiny, and block processing then applies
 * the gains. Some tests call these steps directly and read the fields; others render through a
 * KxEffectDriver and compare samples from index 64 on, where the first ramp is over.
 */
#include "KxEffectDriver.h"
#include "KxEffectMeasures.h"
#include "KxStereoPanAmp.h"

#include <gtest/gtest.h>

using namespace kxtest;

namespace {
KxLaneCalls panLane() { return KxLaneCalls().onRate(0); }
} // namespace

TEST(KxStereoPanAmp, IsBuiltWithItsNameParametersAndUnityGains) {
    KxEffectDriver d;
    auto& amp = d.emplace<KxStereoPanAmp>(panLane(), 183, d.info);
    EXPECT_STREQ(amp.name, "StereoPanAmp");
    EXPECT_EQ(amp.id, 183);
    EXPECT_EQ(amp.parameterCount, 2);
    EXPECT_STREQ(amp.getParameterName(0u), "L");
    EXPECT_STREQ(amp.getParameterName(1u), "R");
    // The default of 0.5 would map to a gain of 2, yet a new effect starts at unity until a
    // parameter is set.
    EXPECT_EQ(amp.getDefaultValue(0), 0.5f);
    EXPECT_EQ(amp.getDefaultValue(1), 0.5f);
    EXPECT_EQ(amp.leftTarget, 1.0f);
    EXPECT_EQ(amp.rightTarget, 1.0f);
    EXPECT_EQ(amp.leftGain, 1.0f);
    EXPECT_EQ(amp.rightGain, 1.0f);
    EXPECT_TRUE(amp.needsClock());
}

struct PanCase {
    unsigned index;
    float value;
    float left;
    float right;
};

class KxStereoPanAmpTargets : public ::testing::TestWithParam<PanCase> {};

// Both targets are checked in each case, so the channel that is not addressed must stay at 1.
// Index 7 with 0.75 sets the right target to 3; no index is rejected.
TEST_P(KxStereoPanAmpTargets, IndexZeroIsLeftAndEveryOtherIndexIsRight) {
    KxEffectDriver d;
    KxStereoPanAmp amp(183, d.info);
    const PanCase c = GetParam();
    amp.setParameter(c.index, c.value);
    EXPECT_EQ(amp.leftTarget, c.left);
    EXPECT_EQ(amp.rightTarget, c.right);
    EXPECT_EQ(amp.values[0], 0.0f); // the value table is not written
    EXPECT_EQ(amp.values[1], 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Indices, KxStereoPanAmpTargets,
                         ::testing::Values(PanCase{0, 0.25f, 1.0f, 1.0f}, PanCase{0, 1.0f, 4.0f, 1.0f},
                                           PanCase{1, 0.0f, 1.0f, 0.0f}, PanCase{2, 0.5f, 1.0f, 2.0f},
                                           PanCase{7, 0.75f, 1.0f, 3.0f}));

TEST(KxStereoPanAmp, UnityAfterTheRampLeavesTheChannelBitIdentical) {
    KxEffectDriver d;
    d.emplace<KxStereoPanAmp>(panLane(), 183, d.info);
    // Moves the left gain to 0.4 first. Without this the gain would never leave 1 and the return
    // to unity would go untested.
    d.setParameter(0, 0.1f);
    const Signal in = noise(4096, 1);
    render(d, in, in);
    d.setParameter(0, 0.25f);
    const StereoSignal out = render(d, in, in);
    auto& amp = static_cast<KxStereoPanAmp&>(d.effect());
    EXPECT_EQ(amp.leftGain, 1.0f);
    EXPECT_EQ(amp.leftStep, 0.0f);
    // After the first tick's ramp the gain is exactly 1 and the samples pass.
    for (size_t i = 64; i < in.size(); ++i) ASSERT_EQ(out.left[i], in[i]) << i;
}

TEST(KxStereoPanAmp, ZeroRightGainClearsTheRightChannelOnly) {
    KxEffectDriver d;
    d.emplace<KxStereoPanAmp>(panLane(), 183, d.info);
    d.setParameter(1, 0.0f);
    const Signal in = noise(2048, 2);
    const StereoSignal out = render(d, in, in);
    for (size_t i = 64; i < in.size(); ++i) {
        ASSERT_EQ(out.right[i], 0.0f);
        ASSERT_EQ(out.left[i], in[i]);
    }
    // The first tick ramps down linearly.
    EXPECT_NEAR(out.right[31], in[31] * (1.0f - 32.0f / 64.0f), 1e-6);
}

TEST(KxStereoPanAmp, GainsRampOverOneTickAndScaleTheSignal) {
    KxEffectDriver d;
    d.emplace<KxStereoPanAmp>(panLane(), 183, d.info);
    d.setParameter(0, 0.5f);
    d.setParameter(1, 0.125f);
    const Signal in = sine(4096, 500.0, 44100.0, 0.25f);
    const StereoSignal out = render(d, in, in);
    for (size_t i = 64; i < in.size(); ++i) {
        ASSERT_FLOAT_EQ(out.left[i], 2.0f * in[i]);
        ASSERT_FLOAT_EQ(out.right[i], 0.5f * in[i]);
    }
}

struct SnapCase {
    float step;      // per-sample step the clock would compute
    bool leftSnaps;
    bool rightSnaps;
};

class KxStereoPanAmpSnap : public ::testing::TestWithParam<SnapCase> {};

// The two sides use different windows. A step of 2e-8 snaps on the left but still ramps on the
// right, while -5e-8 snaps on both, so the right side's tighter limit holds only for rising gains.
TEST_P(KxStereoPanAmpSnap, LeftSnapsInsidePlusMinus1e7AndRightBelow1e8) {
    KxEffectDriver d;
    KxStereoPanAmp amp(183, d.info);
    const SnapCase c = GetParam();
    // A target that lies 64 steps away from unity.
    amp.leftTarget = 1.0f + c.step * 64.0f;
    amp.rightTarget = amp.leftTarget;
    amp.clock();
    EXPECT_EQ(amp.leftStep == 0.0f, c.leftSnaps);
    EXPECT_EQ(amp.rightStep == 0.0f, c.rightSnaps);
    // The gain is compared only after a snap, since a channel that still ramps has not reached its
    // target when clock returns.
    if (c.leftSnaps) {
        EXPECT_EQ(amp.leftGain, amp.leftTarget);
    }
    if (c.rightSnaps) {
        EXPECT_EQ(amp.rightGain, amp.rightTarget);
    }
}

// Steps are kept well away from the limits because floats just above 1 lie about 1.2e-7 apart. The
// target for 5e-9 rounds so that clock sees about 5.6e-9, still below 1e-8.
INSTANTIATE_TEST_SUITE_P(Windows, KxStereoPanAmpSnap,
                         ::testing::Values(SnapCase{5e-9f, true, true}, SnapCase{2e-8f, true, false},
                                           SnapCase{-5e-8f, true, true}, SnapCase{2e-7f, false, false},
                                           SnapCase{-2e-7f, false, false}));

TEST(KxStereoPanAmp, NoFramesTouchesNothing) {
    KxEffectDriver d;
    KxStereoPanAmp amp(183, d.info);
    amp.setParameter(0, 0.0f);
    // Leaves a falling left ramp pending, so even one processed sample would change l. The buffers
    // are single floats, so a negative count taken as a large unsigned one would run past them.
    amp.clock();
    float l = 0.5f, r = 0.5f;
    amp.blockprocess(&l, &r, 0);
    amp.blockprocess(&l, &r, -3);
    EXPECT_EQ(l, 0.5f);
    EXPECT_EQ(r, 0.5f);
}
