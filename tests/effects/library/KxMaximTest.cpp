/*
 * Measures a level-dependent gain whose curve lifts quiet signals and brings full scale to unity.
 * The curve is checked directly through its static functions and again through whole blocks. The
 * release is timed by sending one loud sample followed by a quiet signal and counting the samples
 * until the gain is back at its top. Gain follows the left channel's peak, so most tests feed both
 * sides alike. The release length depends on tempo, which the effect takes over only when update
 * is called.
 */
#include "KxEffectDriver.h"
#include "KxMaxim.h"
#include "KxSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

using namespace kxtest;

namespace {

const float kRates[] = {44100.0f, 48000.0f, 96000.0f};

// Samples from a full-scale sample until the gain on a quiet signal (-80 dBFS) is back
// at the curve's top (the peak under -40 dBFS).
long releaseSamples(KxEffectDriver& d, KxMaxim& maxim) {
    // Two beats leave room for the longest release tested, which is one beat. At 120 BPM and 44100
    // Hz that is 44100 samples.
    const int n = static_cast<int>(2.0 * d.info.samplesPerBeatD);
    std::vector<float> left(static_cast<size_t>(n), 1e-4f), right(left);
    left[0] = right[0] = 1.0f;
    maxim.blockprocess(left.data(), right.data(), n);
    // Output over input is the gain at that sample. The threshold of 31.6 sits just below the
    // curve's top of 31.62; -1 means the top was never reached and fails every caller's range.
    for (int i = 1; i < n; ++i)
        if (left[static_cast<size_t>(i)] / 1e-4f >= 31.6f) return i;
    return -1;
}

} // namespace

TEST(KxMaxim, IsBuiltWithItsNamesDefaultsAndReleaseUnit) {
    KxEffectDriver d(44100.0f, 120.0);
    KxMaxim maxim(7, d.info, nullptr);
    EXPECT_STREQ(maxim.name, "maxim");
    EXPECT_STREQ(maxim.getParameterName(0u), "rel");
    EXPECT_STREQ(maxim.getParameterName(1u), "max");
    EXPECT_EQ(maxim.getDefaultValue(0), 0.0f);
    EXPECT_EQ(maxim.getDefaultValue(1), 0.6699f);
    EXPECT_EQ(maxim.values[0], 0.0f);
    EXPECT_EQ(maxim.values[1], 0.6699f);
    EXPECT_EQ(maxim.unity, 1.0f);
    EXPECT_EQ(maxim.curveLimit, 2.0f);
    // One eighth of a beat in milliseconds: 62.5 at 120 BPM.
    EXPECT_NEAR(maxim.base, 62.5f, 1e-3f);
}

TEST(KxMaxim, CurveLiftsQuietMaterialAndHoldsPeaksAtFullScale) {
    struct Case {
        double dbfs;
        double gain;
    };
    // The -20 dBFS row corresponds to place 1.5 on the curve, where the exponent is 0.875 and the
    // gain 7.50. Above full scale the gain drops below 1: +6 dBFS gets 0.5 and comes out near 1.0.
    const Case cases[] = {{-60.0, 31.62}, {-40.0, 31.62}, {-20.0, 7.50}, {0.0, 1.0}, {6.0, 0.5}};
    for (const Case& c : cases) {
        const float level = static_cast<float>(std::pow(10.0, c.dbfs / 20.0));
        EXPECT_NEAR(KxMaxim::curve(level), c.gain, 0.01 * c.gain) << c.dbfs;
        // Through the effect at the full curve: the first sample after silence.
        KxEffectDriver d;
        KxMaxim maxim(7, d.info, nullptr);
        maxim.setParameter(1, 1.0f);
        float left[2] = {0.0f, level}, right[2] = {0.0f, level};
        maxim.blockprocess(left, right, 2);
        EXPECT_NEAR(left[1] / level, c.gain, 0.01 * c.gain) << c.dbfs;
        EXPECT_EQ(right[1], left[1]);
    }
}

// The curve is taken at its place through e to a power instead of through the power
// function of 10: at every place 1 .. 4 that a level can give (every float there), the
// gain it becomes is the same float.
TEST(KxMaxim, CurveAtEveryPlaceGivesThePowerOfTensFloat) {
    long differing = 0;
    // Steps through every float from 1 to 4, about 16.8 million values. Stepping toward 5 lets the
    // variable move past 4 and end the loop.
    for (float place = 1.0f; place <= 4.0f; place = std::nextafter(place, 5.0f)) {
        const double u = static_cast<double>(std::min(2.0f, place) * 0.25f);
        // At place 1, u is 0.25, the exponent is 2 * (0.75 - 1) + 2 = 1.5 and the gain 31.62. At
        // place 2 the exponent is 0 and the gain 1. Beyond 2, u stays at 0.5 and the exponent
        // falls by 2 per place.
        const double power = std::pow(10.0, 2.0 * (4.0 * u * (1.0 - u) - static_cast<double>(place)) + 2.0);
        // Both sides are narrowed to float before comparing, so differences in the last bits of
        // the doubles don't count.
        differing += static_cast<float>(KxMaxim::curveAt(place)) != static_cast<float>(power);
    }
    EXPECT_EQ(differing, 0);
    EXPECT_EQ(KxMaxim::curvePlace(0.0f), 1.0f);
    EXPECT_EQ(KxMaxim::curvePlace(1.0f), 2.0f);
    EXPECT_EQ(KxMaxim::curvePlace(std::numeric_limits<float>::max()), 4.0f);
}

TEST(KxMaxim, AFullScaleSampleAfterSilenceGetsUnityGainAtOnce) {
    for (float amount : {0.0f, 0.6699f, 1.0f}) {
        KxEffectDriver d;
        KxMaxim maxim(7, d.info, nullptr);
        maxim.setParameter(1, amount);
        std::vector<float> left(1000, 0.0f), right(1000, 0.0f);
        left.back() = right.back() = 1.0f;
        maxim.blockprocess(left.data(), right.data(), 1000);
        EXPECT_EQ(left.back(), 1.0f) << amount;
        EXPECT_EQ(right.back(), 1.0f) << amount;
    }
}

TEST(KxMaxim, ReleasesOverAnEighthOfABeatAtZeroAndOneBeatAtOne) {
    for (float rate : kRates)
        for (double bpm : {120.0, 90.0}) {
            for (float rel : {0.0f, 1.0f}) {
                KxEffectDriver d(rate, bpm);
                KxMaxim maxim(7, d.info, nullptr);
                maxim.update(false);
                maxim.setParameter(0, rel);
                maxim.setParameter(1, 1.0f);
                // At 48000 Hz and 120 BPM a beat is 24000 samples, so the release is 3000 samples
                // at 0 and 24000 at 1. A peak falling in a straight line from 1.0 reaches 0.01
                // after 99 percent of that, hence the 0.99 in the check.
                const double release = d.info.samplesPerBeatD * (rel == 0.0f ? 0.125 : 1.0);
                // The gain is back at its top once the falling peak passes -40 dBFS.
                EXPECT_NEAR(static_cast<double>(releaseSamples(d, maxim)), 0.99 * release, 0.01 * release)
                    << rate << " Hz, " << bpm << " BPM, rel " << rel;
            }
        }
}

TEST(KxMaxim, UpdateFollowsANewTempo) {
    KxEffectDriver d(48000.0f, 120.0);
    KxMaxim maxim(7, d.info, nullptr);
    maxim.setParameter(1, 1.0f);
    // This changes the driver's tempo only. The effect still releases over an eighth of the old
    // beat, 3000 samples, until update makes it 6000.
    d.setTempo(60.0);
    // Not followed by itself...
    EXPECT_NEAR(static_cast<double>(releaseSamples(d, maxim)), 0.99 * 3000.0, 30.0);
    // ...until the owner calls update.
    maxim.update(false);
    // The same instance can be timed again, since the measurement opens with a full-scale sample
    // that lifts the peak anew.
    EXPECT_NEAR(static_cast<double>(releaseSamples(d, maxim)), 0.99 * 6000.0, 60.0);
}

TEST(KxMaxim, MaxZeroLeavesTheSignalAndBothChannelsFollowTheLeftPeak) {
    KxEffectDriver d;
    KxMaxim off(7, d.info, nullptr);
    off.setParameter(1, 0.0f);
    Signal left = noise(4096, 3, 0.1f), right = noise(4096, 4, 0.1f);
    const Signal l0 = left, r0 = right;
    off.blockprocess(left.data(), right.data(), 4096);
    EXPECT_EQ(left, l0);
    EXPECT_EQ(right, r0);

    KxMaxim full(8, d.info, nullptr);
    full.setParameter(1, 1.0f);
    // A silent left channel keeps the peak at 0, so the loud right channel gets the full 31.62 and
    // ends near 15.8, far above full scale.
    std::vector<float> silentLeft(256, 0.0f), loudRight(256, 0.5f);
    full.blockprocess(silentLeft.data(), loudRight.data(), 256);
    EXPECT_NEAR(loudRight.back(), 0.5f * 31.62f, 0.05f);
}

TEST(KxMaxim, NonFiniteInputAndValuesLeaveTheFollowerFinite) {
    KxEffectDriver d;
    KxMaxim maxim(7, d.info, nullptr);
    maxim.setParameter(0, std::numeric_limits<float>::quiet_NaN());
    maxim.setParameter(1, 5.0f);
    EXPECT_EQ(maxim.amount, 1.0f);
    Signal left = noise(512, 3, 0.5f), right = left;
    // The bad samples go into the left channel because that is the one the peak follows. The last
    // output, over 500 samples later, must be finite again.
    left[3] = std::numeric_limits<float>::infinity();
    left[4] = std::numeric_limits<float>::quiet_NaN();
    maxim.blockprocess(left.data(), right.data(), 512);
    EXPECT_TRUE(std::isfinite(maxim.peak));
    EXPECT_TRUE(std::isfinite(maxim.decay));
    EXPECT_TRUE(std::isfinite(left.back()));
}
