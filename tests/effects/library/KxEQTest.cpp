/*
 * Checks a three-knob equaliser against figures worked out by hand: its state once built, the gain
 * each knob asks for, and the levels of sines and noise run through it. Knob values set target
 * gains, while the gains in use start at 0 and glide there unless hardprepare puts them on the
 * targets at once. A test of the settled sound therefore calls hardprepare after setting the
 * knobs, or leaves out the first 20 ms.
 */
#include "KxEQ.h"
#include "KxEffectDriver.h"
#include "KxSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace kxtest;

namespace {

const float kRates[] = {44100.0f, 48000.0f, 96000.0f};

// Largest difference between the wet output and the input over [from, end).
float deviation(const Signal& out, const Signal& in, size_t from) {
    // The loop ends with the input, so out must be at least as long as in.
    float worst = 0.0f;
    for (size_t i = from; i < in.size(); ++i) worst = std::max(worst, std::fabs(out[i] - in[i]));
    return worst;
}

// Level of a steady sine through an EQ whose gains start at their targets.
double levelThrough(float rate, float lowValue, float midValue, float highValue, double hz) {
    KxEffectDriver d(rate);
    KxEQ eq(4, d.info);
    eq.setParameter(0, lowValue);
    eq.setParameter(1, midValue);
    eq.setParameter(2, highValue);
    // The knobs have to be set first, because hardprepare takes the gains to the targets that
    // stand at that moment.
    eq.hardprepare();
    const size_t n = static_cast<size_t>(rate / 2);
    Signal left = sine(n, hz, rate), right = left;
    eq.blockprocessWet(left.data(), right.data(), static_cast<int>(n));
    // Only the second half of the half second is measured, so the filters' settling at the start
    // of the tone does not count.
    return toneLevel(Signal(left.begin() + static_cast<long>(n / 2), left.end()), hz, rate);
}

} // namespace

TEST(KxEQ, IsBuiltUnnamedGlidingFromZeroTowardNeutralTargets) {
    KxEffectDriver d(48000.0f);
    KxEQ eq(4, d.info);
    EXPECT_STREQ(eq.name, "KxEffect unspecified");
    for (unsigned i = 0; i < 3; ++i) {
        EXPECT_STREQ(eq.getParameterName(i), "no name set");
        EXPECT_EQ(eq.getDefaultValue(static_cast<int>(i)), 0.5f);
        EXPECT_EQ(eq.values[i], 0.0f);
        EXPECT_TRUE(eq.getBipolarDisplay(i));
    }
    // These are the targets a knob value of 0.5 gives, although the stored values are still 0:
    // neutral is 1 for low and high but 2 for mid.
    EXPECT_EQ(eq.targetLow, 1.0f);
    EXPECT_EQ(eq.targetMid, 2.0f);
    EXPECT_EQ(eq.targetHigh, 1.0f);
    EXPECT_EQ(eq.gainLow, 0.0f);
    // 3298.575 is 2 x 3.1415 x 525, and the 6597.15 below is twice that, for 1050 Hz.
    EXPECT_FLOAT_EQ(eq.f1, 3298.575f / 48000.0f);
    EXPECT_FLOAT_EQ(eq.f2, 6597.15f / 48000.0f);
    EXPECT_FLOAT_EQ(eq.smoothingMid, std::exp(-3141.5925f / 48000.0f));
    EXPECT_EQ(d.tempoListeners.clients.size(), 1u);
    // The buffer is filled beforehand so that a write of any kind, even of an empty text, would
    // show.
    char text[KxEffect::kTextSize] = "as it was";
    eq.getParameterValueString(1, 0.3f, text);
    EXPECT_STREQ(text, "as it was");
}

TEST(KxEQ, MapsEachKnobOntoItsTargetGain) {
    struct Case {
        unsigned index;
        float value;
        float target;
    };
    // Low and high follow 0.125 + 1.75 x value, mid twice that: 0.5 gives 0.125 + 0.875 = 1 and 2.
    // The last two rows show values being held to 0..1 before the mapping, as 7 gives the same
    // 3.75 as 1.
    const Case cases[] = {
        {0, 0.0f, 0.125f}, {0, 0.5f, 1.0f}, {0, 1.0f, 1.875f}, {1, 0.0f, 0.25f},
        {1, 0.5f, 2.0f},   {1, 1.0f, 3.75f}, {2, 0.0f, 0.125f}, {2, 1.0f, 1.875f},
        {1, 7.0f, 3.75f},  {1, -3.0f, 0.25f},
    };
    KxEffectDriver d;
    KxEQ eq(4, d.info);
    for (const Case& c : cases) {
        eq.setParameter(c.index, c.value);
        const float target = c.index == 0 ? eq.targetLow : c.index == 1 ? eq.targetMid : eq.targetHigh;
        EXPECT_FLOAT_EQ(target, c.target) << c.index << " " << c.value;
    }
}

TEST(KxEQ, AtTheCentreReturnsTheInputAfterItsGlideAndAtOnceAfterHardprepare) {
    for (float rate : kRates) {
        const Signal in = noise(4096, 12, 0.8f);
        KxEffectDriver d(rate);
        KxEQ gliding(4, d.info), prepared(5, d.info);
        for (unsigned i = 0; i < 3; ++i) {
            gliding.setParameter(i, 0.5f);
            prepared.setParameter(i, 0.5f);
        }
        prepared.hardprepare();
        Signal a = in, b = in, c = in, e = in;
        gliding.blockprocessWet(a.data(), b.data(), 4096);
        prepared.blockprocessWet(c.data(), e.data(), 4096);
        // The gains start at 0: the first samples are far from the input.
        EXPECT_GT(std::fabs(a[0] - in[0]), 0.1f * std::fabs(in[0])) << rate;
        // The 500 Hz glide is over well within 20 ms.
        const size_t settled = static_cast<size_t>(0.02f * rate);
        EXPECT_LT(deviation(a, in, settled), 1e-5f) << rate;
        EXPECT_LT(deviation(b, in, settled), 1e-5f) << rate;
        EXPECT_LT(deviation(c, in, 0), 1e-5f) << rate;
        EXPECT_LT(deviation(e, in, 0), 1e-5f) << rate;
    }
}

TEST(KxEQ, MidAtZeroCutsTheMiddleBandAndAtOneLiftsIt) {
    for (float rate : kRates) {
        // The geometric mean of the two frequencies, about 742 Hz, lies equally far from both in
        // octaves.
        const double middle = std::sqrt(525.0 * 1050.0);
        // Mid at 0 lowers its gain from 2 to 0.25, an eighth, and at 1 raises it to 3.75, or 1.875
        // times. The limits 0.3 and 1.5 leave room for what the neighbouring bands add.
        EXPECT_LT(levelThrough(rate, 0.5f, 0.0f, 0.5f, middle), 0.3) << rate;
        EXPECT_GT(levelThrough(rate, 0.5f, 1.0f, 0.5f, middle), 1.5) << rate;
        // The far bands stay within 2 dB of where they were.
        EXPECT_LT(std::fabs(toDb(levelThrough(rate, 0.5f, 0.0f, 0.5f, 30.0))), 2.0) << rate;
        EXPECT_LT(std::fabs(toDb(levelThrough(rate, 0.5f, 0.0f, 0.5f, 8000.0))), 2.0) << rate;
        // Low and high knobs act on their own ends.
        EXPECT_LT(levelThrough(rate, 0.0f, 0.5f, 0.5f, 30.0), 0.2) << rate;
        EXPECT_LT(levelThrough(rate, 0.5f, 0.5f, 0.0f, 15000.0), 0.2) << rate;
        EXPECT_NEAR(levelThrough(rate, 0.5f, 0.5f, 0.0f, 30.0), 1.0, 0.05) << rate;
    }
}

TEST(KxEQ, MixesDryAndWetInBlockprocess) {
    KxEffectDriver d;
    // Processing moves the filter states and gains on, so the wet signal alone has to come from a
    // second equaliser with the same settings and history.
    KxEQ eq(4, d.info), twin(5, d.info);
    for (unsigned i = 0; i < 3; ++i) {
        eq.setParameter(i, 0.2f);
        twin.setParameter(i, 0.2f);
    }
    eq.setdrywet(0.36f);
    const Signal in = noise(512, 4, 0.5f);
    Signal l = in, r = in, wl = in, wr = in;
    eq.blockprocess(l.data(), r.data(), 512);
    twin.blockprocessWet(wl.data(), wr.data(), 512);
    // An amount of 0.36 gives wet sqrt(0.36) = 0.6 and dry sqrt(0.64) = 0.8. Both hold from sample
    // 0, so the amount itself does not glide here.
    for (size_t i = 0; i < in.size(); ++i) EXPECT_FLOAT_EQ(l[i], in[i] * 0.8f + wl[i] * 0.6f) << i;
}

TEST(KxEQ, ARateChangeRetunesAndClearsTheStates) {
    KxEffectDriver d(44100.0f);
    KxEQ eq(4, d.info);
    Signal l = noise(256, 1), r = noise(256, 2);
    // Noise first fills the filter states; otherwise the zeros checked after the rate change would
    // prove nothing.
    eq.blockprocessWet(l.data(), r.data(), 256);
    EXPECT_NE(eq.low1L, 0.0f);
    d.info.setSampleRate(96000.0f);
    eq.onSRATEChange();
    EXPECT_FLOAT_EQ(eq.f1, 3298.575f / 96000.0f);
    EXPECT_EQ(eq.low1L, 0.0f);
    EXPECT_EQ(eq.band2R, 0.0f);
}
