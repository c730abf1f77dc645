/*
 * Checks one tone effect in three layers: its state after construction, the source pair and
 * fraction that a knob value selects, and the sound that results. The sound tests go through run,
 * which builds a new effect for each call, so no filter state carries over from one render to the
 * next. The gains they expect fit one rule: 1.6 times the blend of the low and high parts of the
 * left input, given to both channels.
 */
#include "KxEffectDriver.h"
#include "KxSignals.h"
#include "KxTone.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace kxtest;

namespace {

// A split that did not follow the sample rate could fit one of these rates but would miss at the
// others.
const float kRates[] = {44100.0f, 48000.0f, 96000.0f};

struct Rendered {
    Signal left;
    Signal right;
};

// The inputs through a tone at the value, in calls of 512 frames.
Rendered run(float rate, float value, const Signal& left, const Signal& right) {
    // Declared before the tone, which is built from its info, so it is also destroyed after it.
    KxEffectDriver d(rate);
    KxTone tone(1, d.info, nullptr);
    tone.setParameter(0, value);
    // The effect writes over its buffers, so it works on copies and the caller can still compare
    // against the inputs.
    Rendered out{left, right};
    for (size_t i = 0; i < left.size(); i += 512) {
        // The last call takes what is left: 11025 frames make 21 calls of 512 and one of 273.
        const int n = static_cast<int>(std::min<size_t>(512, left.size() - i));
        tone.blockprocess(out.left.data() + i, out.right.data() + i, n);
    }
    return out;
}

} // namespace

TEST(KxTone, IsBuiltFullyHighWithItsNameAndTexts) {
    KxEffectDriver d;
    KxTone tone(1, d.info, nullptr);
    EXPECT_STREQ(tone.name, "KxTone");
    EXPECT_STREQ(tone.getParameterName(0u), "tone");
    EXPECT_EQ(tone.getDefaultValue(0), 1.0f);
    EXPECT_EQ(tone.values[0], 1.0f);
    EXPECT_EQ(tone.toneValue, 1.0f);
    EXPECT_EQ(tone.firstSource, &tone.high);
    EXPECT_EQ(tone.secondSource, &tone.high);
    EXPECT_EQ(tone.fraction, 0.0f);
    EXPECT_TRUE(tone.needsClock());
    char text[KxEffect::kTextSize] = "";
    tone.getParameterValueString(0, 0.3f, text);
    EXPECT_STREQ(text, "todo");
    // Always fully wet: the mix setting changes nothing.
    const float dry = tone.dryGain, wet = tone.wetGain;
    tone.setdrywet(0.1f);
    EXPECT_EQ(tone.dryGain, dry);
    EXPECT_EQ(tone.wetGain, wet);
}

TEST(KxTone, PicksItsTwoSourcesAndFractionFromTheKnob) {
    struct Case {
        float value;
        int first;  // 0 low, 1 high
        int second;
        float fraction;
    };
    // In the row just below 1 both sources are already high, so its fraction of 0.9999995 changes
    // nothing: blending a value with itself gives that value.
    const Case cases[] = {
        {0.0f, 0, 0, 0.0f},     {0.5f, 0, 1, 0.5f},  {0.25f, 0, 1, 0.25f},
        {0.9999995f, 1, 1, 0.9999995f}, {1.0f, 1, 1, 0.0f},
        // Values a damaged preset can bring stay inside the three-entry table.
        {5.0f, 1, 1, 0.0f},     {-5.0f, 0, 0, 0.0f}, {std::numeric_limits<float>::quiet_NaN(), 0, 0, 0.0f},
        {std::numeric_limits<float>::infinity(), 1, 1, 0.0f},
    };
    KxEffectDriver d;
    KxTone tone(1, d.info, nullptr);
    // One tone takes all rows in turn, so the infinity row also shows that the NaN before it left
    // nothing behind.
    for (const Case& c : cases) {
        tone.setParameter(0, c.value);
        const float* parts[2] = {&tone.low, &tone.high};
        EXPECT_EQ(tone.firstSource, parts[c.first]) << c.value;
        EXPECT_EQ(tone.secondSource, parts[c.second]) << c.value;
        EXPECT_FLOAT_EQ(tone.fraction, c.fraction) << c.value;
    }
}

TEST(KxTone, AtHalfGivesEightTenthsOfTheLeftInputOnBothChannelsWhateverTheRight) {
    for (float rate : kRates) {
        const Signal left = noise(8192, 5, 0.5f);
        const Signal right = sine(8192, 3000.0, rate, 0.9f);
        const Rendered out = run(rate, 0.5f, left, right);
        for (size_t i = 0; i < left.size(); ++i) {
            // At 0.5 the blend is half the low part plus half the high part. The two add up to the
            // input again, so the filtering cancels out and 1.6 * 0.5 = 0.8 holds for each single
            // sample.
            ASSERT_NEAR(out.left[i], 0.8f * left[i], 1e-6f) << rate << " Hz, sample " << i;
            ASSERT_EQ(out.right[i], out.left[i]);
        }
    }
}

TEST(KxTone, SettlesAtOnePointSixTimesADirectInputWhenLowAndAtZeroWhenHigh) {
    for (float rate : kRates) {
        // A quarter of a second is far longer than a 1160 Hz one-pole needs to settle (its time
        // constant is about 0.14 ms). The low part then equals the input, 0.5 * 1.6 = 0.8, and the
        // differing right input would show if it were mixed in.
        const Signal dc(static_cast<size_t>(rate / 4), 0.5f);
        const Rendered low = run(rate, 0.0f, dc, Signal(dc.size(), -0.3f));
        const Rendered high = run(rate, 1.0f, dc, Signal(dc.size(), -0.3f));
        EXPECT_NEAR(low.left.back(), 0.8f, 1e-5f) << rate;
        EXPECT_NEAR(low.right.back(), 0.8f, 1e-5f) << rate;
        EXPECT_NEAR(high.left.back(), 0.0f, 1e-5f) << rate;
        EXPECT_NEAR(high.right.back(), 0.0f, 1e-5f) << rate;
    }
}

TEST(KxTone, SplitsAtElevenHundredSixtyHertz) {
    // The one-pole low part is 3 dB down at the split, and the high part passes high tones.
    for (float rate : kRates) {
        const size_t n = static_cast<size_t>(rate);
        const Signal split = sine(n, 1160.0, rate);
        const Signal lowTone = sine(n, 60.0, rate);
        const Signal highTone = sine(n, 15000.0, rate);
        auto level = [&](float value, const Signal& in, double hz) {
            const Rendered out = run(rate, value, in, in);
            // Only the second half is measured, which keeps the filter's start-up out of the
            // level.
            const Signal tail(out.left.begin() + static_cast<long>(n / 2), out.left.end());
            return toneLevel(tail, hz, rate);
        };
        EXPECT_NEAR(level(0.0f, split, 1160.0), 1.6 * std::sqrt(0.5), 0.02) << rate;
        EXPECT_NEAR(level(0.0f, lowTone, 60.0), 1.6, 0.02) << rate;
        // A one-pole high part lets through about 60 / 1160 = 0.052 of this tone, times 1.6 about
        // 0.083, just under the limit.
        EXPECT_LT(level(1.0f, lowTone, 60.0), 0.1) << rate;
        EXPECT_GT(level(1.0f, highTone, 15000.0), 1.4) << rate;
    }
}

TEST(KxTone, ANaNInputLeavesTheFilterClean) {
    KxEffectDriver d;
    KxTone tone(1, d.info, nullptr);
    tone.setParameter(0, 0.0f);
    Signal left = noise(1024, 8, 0.5f), right = left;
    // The left channel carries the bad values because the output is made from it. If either stayed
    // in the recursion, the 1012 samples after them would be spoiled too.
    left[10] = std::numeric_limits<float>::quiet_NaN();
    left[11] = std::numeric_limits<float>::infinity();
    tone.blockprocess(left.data(), right.data(), 1024);
    EXPECT_TRUE(std::isfinite(tone.low));
    EXPECT_TRUE(allFinite(left));
}
