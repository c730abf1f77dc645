/*
 * Checks an effect that holds input samples for a while and rounds them to a coarse step.
 * Parameter 0 sets the step and parameter 1 sets how far a phase advances per sample, which
 * decides how often a new input value is taken. Some tests read these derived fields directly,
 * while others send ramps or a few chosen samples through blockprocess and look at the result.
 * holdRate turns one second of audio into a count of held values, so rates can be compared across
 * sample rates.
 */
#include "KxBitCrushQuorm.h"
#include "KxEffectDriver.h"
#include "KxSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace kxtest;

namespace {

// How often per second the output takes a new value while the input rises steadily.
double holdRate(float rate, float srate) {
    KxEffectDriver d(rate);
    KxBitCrushQuorm crush(3, d.info);
    crush.setParameter(1, srate);
    const size_t n = static_cast<size_t>(rate);
    std::vector<float> left(n), right(n);
    // Each sample differs from the one before, so every newly held value shows up as a change.
    // Even at 96 kHz the ramp rises by about 1e-5 per sample, well above the finest step of 1e-6,
    // so rounding does not merge neighbours.
    for (size_t i = 0; i < n; ++i) left[i] = right[i] = static_cast<float>(i + 1) / static_cast<float>(n);
    crush.blockprocess(left.data(), right.data(), static_cast<int>(n));
    int changes = 0;
    for (size_t i = 1; i < n; ++i) changes += left[i] != left[i - 1];
    return changes;
}

} // namespace

TEST(KxBitCrushQuorm, IsBuiltFineAndAtItsStartRate) {
    KxEffectDriver d(48000.0f);
    KxBitCrushQuorm crush(3, d.info);
    EXPECT_STREQ(crush.name, "bitchcrush_c");
    EXPECT_STREQ(crush.getParameterName(0u), "bit");
    EXPECT_STREQ(crush.getParameterName(1u), "srate");
    EXPECT_EQ(crush.values[0], 0.0f);
    EXPECT_EQ(crush.values[1], 0.22f);
    // The reported default of 0.5 is separate from the 0.22 that a new effect really starts with.
    EXPECT_EQ(crush.getDefaultValue(1), 0.5f);
    EXPECT_EQ(crush.mix, 1.0f);
    EXPECT_EQ(crush.rateRatio, 44100.0f / 48000.0f);
    EXPECT_EQ(d.tempoListeners.clients.size(), 1u);
    char text[KxEffect::kTextSize] = "";
    crush.getParameterValueString(0, 0.5f, text);
    EXPECT_STREQ(text, "todo");
}

TEST(KxBitCrushQuorm, DerivesItsStepAndHoldIncrement) {
    struct Case {
        unsigned index;
        float value;
        double q;          // index 0
        float increment;   // index 1, at 44.1 kHz
    };
    // The step is the value divided by 8, with 1e-6 in place of 0 so that its inverse stays
    // finite. The NaN row expects the same 0.0625 as the row before it. The increment is
    // trunc(value x 80) x 0.0125 with at least one step: 0.22 gives 17.6, cut to 17, or 0.2125,
    // and 0.01 gives 0 steps, raised to 1.
    const Case cases[] = {
        {0, 0.0f, 1e-6, 0.0f}, {0, 1.0f, 0.125, 0.0f}, {0, 0.5f, 0.0625, 0.0f},
        {0, std::numeric_limits<float>::quiet_NaN(), 0.0625, 0.0f},
        {1, 0.22f, 0.0, 0.2125f}, {1, 1.0f, 0.0, 1.0f}, {1, 0.0f, 0.0, 0.0125f}, {1, 0.01f, 0.0, 0.0125f},
    };
    KxEffectDriver d;
    KxBitCrushQuorm crush(3, d.info);
    for (const Case& c : cases) {
        crush.setParameter(c.index, c.value);
        if (c.index == 0) {
            EXPECT_DOUBLE_EQ(crush.q, c.q) << c.value;
            EXPECT_DOUBLE_EQ(crush.inverseQ, 1.0 / c.q) << c.value;
        } else {
            EXPECT_FLOAT_EQ(crush.holdIncrement, c.increment) << c.value;
        }
    }
}

TEST(KxBitCrushQuorm, HoldsAtTheSameRateAtEverySampleRate) {
    // The phase starting again at 0 loses at most one sample per 32 held values.
    for (float rate : {44100.0f, 48000.0f, 96000.0f}) {
        // trunc(0.22 x 80) = 17 steps of 0.0125 of 44100 Hz
        EXPECT_NEAR(holdRate(rate, 0.22f), 9371.25, 0.005 * 9371.25) << rate;
        // 0.5 x 80 is 40 steps, so half of 44100 values a second are taken, whatever rate the
        // driver runs at.
        EXPECT_NEAR(holdRate(rate, 0.5f), 22050.0, 0.01 * 22050.0) << rate;
    }
    // At 44.1 kHz "srate" 1 takes every sample.
    EXPECT_EQ(holdRate(44100.0f, 1.0f), 44099.0);
}

TEST(KxBitCrushQuorm, QuantisesTowardZero) {
    KxEffectDriver d;
    KxBitCrushQuorm crush(3, d.info);
    crush.setParameter(0, 1.0f);
    // At this setting every sample is taken, so the results show the rounding alone.
    crush.setParameter(1, 1.0f);
    float left[4] = {-0.2f, 0.3f, 0.124f, -0.9f}, right[4] = {0.2f, -0.3f, 1.0f, 0.99f};
    crush.blockprocess(left, right, 4);
    // With a step of 0.125, -0.2 is -1.6 steps and becomes -1 step, where rounding down would give
    // -0.25. 1.0 is exactly 8 steps and stays as it is.
    const float expectLeft[4] = {-0.125f, 0.25f, 0.0f, -0.875f}, expectRight[4] = {0.125f, -0.25f, 1.0f, 0.875f};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(left[i], expectLeft[i]) << i;
        EXPECT_EQ(right[i], expectRight[i]) << i;
    }
}

TEST(KxBitCrushQuorm, MixesLinearlyWithTheInput) {
    KxEffectDriver d;
    for (float m : {0.0f, 0.5f, 1.0f}) {
        KxBitCrushQuorm crush(3, d.info);
        crush.setParameter(0, 1.0f);
        crush.setParameter(1, 1.0f);
        crush.setdrywet(m);
        float left[1] = {-0.2f}, right[1] = {0.2f};
        crush.blockprocess(left, right, 1);
        // The crushed value of -0.2 is -0.125, a distance of 0.075, so a mix of 0.5 gives -0.1625.
        EXPECT_FLOAT_EQ(left[0], -0.2f + 0.075f * m) << m;
        EXPECT_FLOAT_EQ(right[0], 0.2f - 0.075f * m) << m;
    }
}

TEST(KxBitCrushQuorm, ThePhaseStartsAgainAtZeroWhenItReachesThirtyTwo) {
    KxEffectDriver d;
    KxBitCrushQuorm crush(3, d.info);
    crush.setParameter(1, 0.3f);  // 24 steps: 0.3 per sample
    std::vector<float> left(107, 0.0f), right(107, 0.0f);
    crush.blockprocess(left.data(), right.data(), 106);
    EXPECT_NEAR(crush.holdPhase, 31.8f, 1e-4f);
    // The 107th step would bring the phase to 32.1. It goes back to exactly 0 and the 0.1 left
    // over is dropped, not carried on.
    crush.blockprocess(left.data(), right.data(), 1);
    EXPECT_EQ(crush.holdPhase, 0.0f);
}
