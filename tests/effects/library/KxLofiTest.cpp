/*
 * Drives the lofi effect sample by sample and compares its output with values worked out by hand
 * or replayed from the same random source. LofiBench owns a driver and a fully wet effect, and
 * most tests set three of the four knobs to 0 so that one stage can be seen alone. The block path
 * takes its noise from a generator state shared through KxLIB::randStart, the wet-only path from
 * std::rand, so the noise tests must capture or seed that state before processing.
 */
#include "KxBsmallfilter.h"
#include "KxEffectDriver.h"
#include "KxLIB.h"
#include "KxLofi.h"
#include "KxRandStart.h"
#include "KxSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

using namespace kxtest;

namespace {

const float kRates[] = {44100.0f, 48000.0f, 96000.0f};

// A lofi fully wet with the given knobs.
struct LofiBench {
    // The four knobs go in by parameter index, 0 to 3. The member d is declared before lofi, so
    // d.info already exists when the effect is built from it; swapping the two members would break
    // that.
    LofiBench(float rate, float bit, float srate, float noiseAmount, float drive) : d(rate), lofi(9, d.info) {
        lofi.setParameter(0, bit);
        lofi.setParameter(1, srate);
        lofi.setParameter(2, noiseAmount);
        lofi.setParameter(3, drive);
        lofi.setdrywet(1.0f);
    }
    // Both channels get the same input and only the left result is returned. The effect keeps its
    // state between calls, so a second run continues from the first.
    Signal run(const Signal& in) {
        Signal left = in, right = in;
        lofi.blockprocess(left.data(), right.data(), static_cast<int>(in.size()));
        return left;
    }
    KxEffectDriver d;
    KxLofi lofi;
};

// The ramp stops one step short of its end value. From 0.1 to 0.9 over 2000 samples it moves
// 0.0004 per sample, so equal neighbours in an output can only come from a held value.
Signal ramp(size_t n, float from, float to) {
    Signal x(n);
    for (size_t i = 0; i < n; ++i) x[i] = from + (to - from) * static_cast<float>(i) / static_cast<float>(n);
    return x;
}

} // namespace

TEST(KxLofi, IsBuiltAtItsResetSettings) {
    KxEffectDriver d;
    KxLofi lofi(9, d.info);
    EXPECT_STREQ(lofi.name, "Lofi");
    const char* names[4] = {"Bit", "SampleRate", "Noise", "Distortion"};
    for (unsigned i = 0; i < 4; ++i) {
        EXPECT_STREQ(lofi.getParameterName(i), names[i]);
        EXPECT_EQ(lofi.values[i], 0.0f);
        EXPECT_EQ(lofi.getDefaultValue(static_cast<int>(i)), 0.5f);
    }
    EXPECT_EQ(lofi.step, 1.0f);
    EXPECT_EQ(lofi.noise, 0.0f);
    EXPECT_EQ(lofi.distortion, 0.5f);
    EXPECT_EQ(lofi.holdLength, 0);
    // The literal is a float widened to double on purpose: the double 0.011859 is a different
    // number and would fail the exact comparison.
    EXPECT_EQ(lofi.highPassL->f, static_cast<double>(0.011859f));
    EXPECT_EQ(lofi.lowPassR->f, static_cast<double>(0.38f));
    EXPECT_EQ(lofi.highPassR->output, &lofi.highPassR->high);
    EXPECT_EQ(lofi.lowPassL->output, &lofi.lowPassL->low);
    // Four filters of three registered states each.
    EXPECT_EQ(d.memory.entries.size(), 12u);
}

TEST(KxLofi, ShowsStepsAndPercentages) {
    struct Case {
        unsigned index;
        float value;
        const char* text;
    };
    // Index 0 scales by 32 and drops the fraction: 0.99 gives 31.68 and shows 31. Indices 3 and 4
    // must not write to the buffer at all.
    const Case cases[] = {
        {0, 0.0f, "  0"},   {0, 1.0f, " 32"},       {0, 0.5f, " 16"},       {0, 0.99f, " 31"},
        {1, 0.5f, "50.00"}, {2, 0.25f, "25.00"},    {3, 0.5f, "untouched"}, {4, 0.5f, "untouched"},
        {0, std::numeric_limits<float>::quiet_NaN(), "  0"},
    };
    KxEffectDriver d;
    KxLofi lofi(9, d.info);
    for (const Case& c : cases) {
        char text[KxEffect::kTextSize] = "untouched";
        lofi.getParameterValueString(c.index, c.value, text);
        EXPECT_STREQ(text, c.text) << c.index << " " << c.value;
    }
}

TEST(KxLofi, BitOneQuantisesToStepsOfPointThreeFiveAndBitZeroNotAtAll) {
    LofiBench coarse(44100.0f, 1.0f, 0.0f, 0.0f, 0.0f), fine(44100.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(coarse.lofi.step, 0.35f);
    const Signal in = {0.5f, 0.8f, -0.4f, 0.34f, -0.99f, 0.71f};
    // Values are cut toward zero to a multiple of 0.35: 0.8 holds two whole steps and gives 0.7,
    // -0.99 gives -0.7 rather than -1.05, and 0.34 falls to 0.
    const Signal expect = {0.35f, 0.7f, -0.35f, 0.0f, -0.7f, 0.7f};
    const Signal out = coarse.run(in);
    for (size_t i = 0; i < in.size(); ++i) EXPECT_NEAR(out[i], expect[i], 1e-6f) << i;
    const Signal same = fine.run(in);
    for (size_t i = 0; i < in.size(); ++i) EXPECT_NEAR(same[i], in[i], 1e-7f) << i;
}

TEST(KxLofi, SampleRateOneHoldsEachValueForEightyOneSamplesAndZeroForOne) {
    for (float rate : kRates)
        for (float srate : {1.0f, 0.5f, 0.0f}) {
            LofiBench b(rate, 0.0f, srate, 0.0f, 0.0f);
            const Signal out = b.run(ramp(2000, 0.1f, 0.9f));
            // Sample 0 already counts as a run of one, so the loop starts at 1 and either extends
            // the last run or opens a new one.
            std::vector<int> runs{1};
            for (size_t i = 1; i < out.size(); ++i) {
                if (out[i] == out[i - 1])
                    ++runs.back();
                else
                    runs.push_back(1);
            }
            runs.pop_back();  // cut off by the end of the block
            // The knob gives 80 extra samples at most: 1.0 means runs of 81, 0.5 means 41 and 0.0
            // means every sample is new.
            const int expected = static_cast<int>(80.0f * srate) + 1;
            ASSERT_GT(runs.size(), 10u);
            for (int n : runs) EXPECT_EQ(n, expected) << rate << " Hz, SampleRate " << srate;
        }
}

TEST(KxLofi, NoiseOneGivesTheSharedGeneratorsValueLeftAndItsComplementRight) {
    LofiBench b(44100.0f, 0.0f, 0.0f, 1.0f, 0.0f);
    // Read before the block runs, because the block itself moves the shared state on.
    const int start = KxLIB::randStart.load();
    const Signal in = noise(64, 3, 0.5f);
    Signal left = in, right = in;
    b.lofi.blockprocess(left.data(), right.data(), 64);
    int x = start;
    for (size_t i = 0; i < in.size(); ++i) {
        x = kxNextRandStart(x);
        const float r = static_cast<float>(x) * 4.656613e-10f;
        EXPECT_NEAR(left[i], r, 1e-6f) << i;
        EXPECT_NEAR(right[i], 1.0f - r, 1e-6f) << i;
    }
    // The block hands the generator on.
    EXPECT_EQ(KxLIB::randStart.load(), x);
}

TEST(KxLofi, WetOnlyNoiseComesFromTheCLibrarysGenerator) {
    LofiBench b(44100.0f, 0.0f, 0.0f, 1.0f, 0.0f);
    std::srand(77);
    std::vector<int> draws;
    for (int i = 0; i < 32; ++i) draws.push_back(std::rand());
    // Seeding again replays the recorded draws. Any other call to std::rand before the block would
    // shift the sequence and fail every comparison.
    std::srand(77);
    Signal left = noise(32, 3, 0.5f), right = left;
    b.lofi.blockprocessWet(left.data(), right.data(), 32);
    for (size_t i = 0; i < draws.size(); ++i) {
        // The factor is close to 2 to the power -30, so a 31-bit draw lands between -1 and 1, and
        // the right channel's complement between 0 and 2.
        const float r = static_cast<float>(draws[i]) * 9.313226e-10f - 1.0f;
        EXPECT_NEAR(left[i], r, 1e-6f) << i;
        EXPECT_NEAR(right[i], 1.0f - r, 1e-6f) << i;
    }
}

TEST(KxLofi, AtWetGainZeroTheBlockAndTheGeneratorStayUntouched) {
    // With every knob at 1 any processing would change the block, so exact equality shows that it
    // was skipped.
    LofiBench b(44100.0f, 1.0f, 1.0f, 1.0f, 1.0f);
    b.lofi.setdrywet(0.0f);
    const int start = KxLIB::randStart.load();
    const Signal in = noise(256, 3, 0.5f);
    Signal left = in, right = in;
    b.lofi.blockprocess(left.data(), right.data(), 256);
    EXPECT_EQ(left, in);
    EXPECT_EQ(right, in);
    EXPECT_EQ(KxLIB::randStart.load(), start);
}

TEST(KxLofi, DistortionReplacesTheSignalByItsDrivenTenthWhichCarriesNoDirectCurrent) {
    for (float rate : kRates) {
        // Half a second of constant input lets the filters settle; only the last sample is judged.
        const Signal dc(static_cast<size_t>(rate / 2), 0.5f);
        LofiBench clean(rate, 0.0f, 0.0f, 0.0f, 0.0f), driven(rate, 0.0f, 0.0f, 0.0f, 1.0f);
        EXPECT_NEAR(clean.run(dc).back(), 0.5f, 1e-6f) << rate;
        EXPECT_NEAR(driven.run(dc).back(), 0.0f, 1e-3f) << rate;
        // A tone comes out near a tenth of the saturation ceiling (2.5), with the
        // low-pass's overshoot.
        LofiBench tone(rate, 0.0f, 0.0f, 0.0f, 1.0f);
        const Signal out = tone.run(sine(static_cast<size_t>(rate / 4), 500.0, rate, 0.5f));
        EXPECT_LE(peak(out), 0.35f) << rate;
        EXPECT_GT(peak(out), 0.05f) << rate;
    }
}

TEST(KxLofi, ResetRestoresTheStartSettings) {
    LofiBench b(44100.0f, 0.3f, 0.7f, 0.4f, 0.9f);
    // Running noise first moves the filter states and the hold counter off their start values,
    // otherwise the checks after reset would prove little.
    b.run(noise(300, 2));
    b.lofi.reset();
    EXPECT_EQ(b.lofi.step, 1.0f);
    EXPECT_EQ(b.lofi.noise, 0.0f);
    EXPECT_EQ(b.lofi.distortion, 0.5f);
    EXPECT_EQ(b.lofi.holdLength, 0);
    EXPECT_EQ(b.lofi.holdCounter, 0);
    EXPECT_EQ(b.lofi.lowPassL->low, 0.0);
    EXPECT_EQ(b.lofi.highPassL->f, static_cast<double>(0.011859f));
}
