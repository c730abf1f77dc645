/*
 * Checks the reverb in two ways: built directly, so that tests can call setParameter, clock,
 * process and reset and read the fields, and placed in a KxEffectDriver that renders whole signals
 * through it. A parameter becomes a target or coefficient at once, while clock turns the wet and
 * width targets into per-sample ramps over one 64-sample tick. Tests of exact output therefore let
 * a ramp run out first. The acoustic tests set the dry level to zero so that only echoes are left
 * to measure. Their expected times and slopes follow from the comb lengths, 1116 to 1617 samples
 * on the left.
 */
#include "KxBsmallfilter.h"
#include "KxEffectDriver.h"
#include "KxEffectMeasures.h"
#include "KxReverb2.h"
#include "CFUserNotification.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace kxtest;

namespace {

KxLaneCalls reverbLane() { return KxLaneCalls().withDry(5).onRate(KxLaneCalls::kReset | KxLaneCalls::kPrepare); }

// Builds the reverb inside the driver and hands back a reference, so a test can render through the
// driver and still read the effect's own fields afterwards.
KxReverb2& makeReverb(KxEffectDriver& d) { return d.emplace<KxReverb2>(reverbLane(), 191, d.info); }

} // namespace

TEST(KxReverb2, IsBuiltWithItsParametersAndStartState) {
    KxEffectDriver d;
    KxReverb2 r(191, d.info);
    EXPECT_STREQ(r.name, "Reverb");
    EXPECT_EQ(r.parameterCount, 6);
    const char* names[6] = {"Size", "Strength", "Damp", "Width", "Cutoff", "Dry"};
    const float defaults[6] = {0.5f, 0.5f, 0.5f, 1.0f, 0.0f, 1.0f};
    for (unsigned i = 0; i < 6; ++i) {
        EXPECT_STREQ(r.getParameterName(i), names[i]);
        EXPECT_EQ(r.getDefaultValue(static_cast<int>(i)), defaults[i]);
        // The defaults are only reported, not stored: the value table stays at zero until
        // setParameter is called.
        EXPECT_EQ(r.values[i], 0.0f);
    }
    // This equals what Size 0.5 maps to, but the wet factor below does not match its default:
    // Strength 0.5 would give 1.5, while a new reverb starts at one third.
    EXPECT_EQ(r.room, 0.84f);
    EXPECT_EQ(r.wet, 0.33333334f);
    EXPECT_EQ(r.widthTarget, 1.0f);
    EXPECT_EQ(r.damp1, 0.0f);
    EXPECT_EQ(r.damp2, 1.0f);
    EXPECT_EQ(r.fixedGain, 0.015f);
    EXPECT_EQ(r.wetGain, 0.0f);
    EXPECT_EQ(r.wetLevel, 0.0f);
    EXPECT_EQ(r.dryLevel, 1.0f);
    // The one clock of the constructor ramps the dry level toward the base's 0.70710677.
    EXPECT_EQ(r.dryStep, (0.70710677f - 1.0f) * d.info.tickRecip);
    // At width 1 the whole wet factor goes to the channel's own network and none to the opposite
    // one.
    EXPECT_EQ(r.wet1, 0.33333334f);
    EXPECT_EQ(r.wet2, 0.0f);
    EXPECT_EQ(r.leftFilter->q, static_cast<double>(0.89f));
    EXPECT_EQ(r.leftFilter->output, &r.leftFilter->high);
    EXPECT_TRUE(r.needsClock());
    EXPECT_TRUE(r.prepare());
}

TEST(KxReverb2, RegistersEveryLineAndBothFiltersAndRemovesThemAgain) {
    KxEffectDriver d;
    {
        KxReverb2 r(191, d.info);
        // The order of registration matters to the indices below: left combs from 0, right combs
        // from 8, left all-passes from 16, right all-passes from 20. The entries after those 24
        // lines come on top of them.
        ASSERT_EQ(d.memory.entries.size(), 24u + 6u);
        for (int k = 0; k < KxReverb2::kCombs; ++k) {
            EXPECT_EQ(d.memory.entries[k].pointer, r.combL[k]);
            EXPECT_EQ(d.memory.entries[k].byteCount, 4u * KxReverb2::combsLsize[k]);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(r.combL[k]) % 16, 0u);
        }
        // The right lines are 23 samples longer than the left ones: 1116 + 23 = 1139 for the first
        // comb and 556 + 23 = 579 for the first all-pass.
        EXPECT_EQ(d.memory.entries[8].byteCount, 4u * 1139u);
        EXPECT_EQ(d.memory.entries[16].byteCount, 4u * 556u);
        EXPECT_EQ(d.memory.entries[20].byteCount, 4u * 579u);
    }
    // The reverb left its scope at the brace above, so its destructor must have taken out all 30
    // entries.
    EXPECT_TRUE(d.memory.entries.empty());
    EXPECT_FALSE(d.tempoListeners.isInside(nullptr));
}

// One parameter change and the full state expected after it. The fields that the parameter does
// not touch are listed with their starting values, so a change that leaks into another setting
// fails too.
struct ReverbMapping {
    unsigned index;
    float value;
    float room, wet, damp1, widthTarget;
    double cutoff;
    float dry;
};

class KxReverb2Mapping : public ::testing::TestWithParam<ReverbMapping> {};

TEST_P(KxReverb2Mapping, MapsEachParameterToItsRange) {
    KxEffectDriver d;
    KxReverb2 r(191, d.info);
    const ReverbMapping c = GetParam();
    r.setParameter(c.index, c.value);
    // The raw value is stored even when it is out of range, as in the row with 1.01 for the
    // cutoff.
    EXPECT_EQ(r.values[c.index], c.value);
    EXPECT_EQ(r.room, c.room);
    EXPECT_EQ(r.wet, c.wet);
    EXPECT_EQ(r.damp1, c.damp1);
    EXPECT_EQ(r.damp2, 1.0f - c.damp1);
    EXPECT_EQ(r.widthTarget, c.widthTarget);
    // The two gains split the wet factor and add up to it. Width 0.3 with wet 1/3 gives 0.65 / 3 =
    // 0.2167 for the own channel and 0.35 / 3 = 0.1167 for the other.
    EXPECT_EQ(r.wet1, (c.widthTarget * 0.5f + 0.5f) * c.wet);
    EXPECT_EQ(r.wet2, (0.5f - c.widthTarget * 0.5f) * c.wet);
    // The coefficient is the fourth power of the value, so 0.5 gives 0.0625. The row with 1.01
    // expects 0 because a value above 1 leaves the starting coefficient alone.
    EXPECT_EQ(r.leftFilter->f, c.cutoff);
    EXPECT_EQ(r.rightFilter->f, c.cutoff);
    EXPECT_EQ(r.dryGain, c.dry);
}

// Worked values; the base's dry gain starts at 0.70710677.
INSTANTIATE_TEST_SUITE_P(
    Values, KxReverb2Mapping,
    ::testing::Values(ReverbMapping{0, 0.0f, 0.7f, 0.33333334f, 0.0f, 1.0f, 0.0, 0.70710677f},
                      ReverbMapping{0, 1.0f, 0.98f, 0.33333334f, 0.0f, 1.0f, 0.0, 0.70710677f},
                      ReverbMapping{0, 0.5f, 0.84f, 0.33333334f, 0.0f, 1.0f, 0.0, 0.70710677f},
                      ReverbMapping{1, 1.0f, 0.84f, 3.0f, 0.0f, 1.0f, 0.0, 0.70710677f},
                      ReverbMapping{1, 0.5f, 0.84f, 1.5f, 0.0f, 1.0f, 0.0, 0.70710677f},
                      ReverbMapping{2, 1.0f, 0.84f, 0.33333334f, 0.4f, 1.0f, 0.0, 0.70710677f},
                      ReverbMapping{2, 0.25f, 0.84f, 0.33333334f, 0.1f, 1.0f, 0.0, 0.70710677f},
                      ReverbMapping{3, 0.0f, 0.84f, 0.33333334f, 0.0f, 0.0f, 0.0, 0.70710677f},
                      ReverbMapping{3, 0.3f, 0.84f, 0.33333334f, 0.0f, 0.3f, 0.0, 0.70710677f},
                      ReverbMapping{4, 0.5f, 0.84f, 0.33333334f, 0.0f, 1.0f, 0.0625, 0.70710677f},
                      ReverbMapping{4, 1.0f, 0.84f, 0.33333334f, 0.0f, 1.0f, 1.0, 0.70710677f},
                      ReverbMapping{4, 1.01f, 0.84f, 0.33333334f, 0.0f, 1.0f, 0.0, 0.70710677f},
                      ReverbMapping{5, 0.25f, 0.84f, 0.33333334f, 0.0f, 1.0f, 0.0, 0.25f}));

TEST(KxReverb2, CutoffAboveOneKeepsTheCoefficient) {
    KxEffectDriver d;
    KxReverb2 r(191, d.info);
    r.setParameter(4, 0.9f);
    // The product is formed in float and only then widened. Multiplying in double would give
    // slightly different bits and fail the exact comparison.
    const double f = static_cast<double>(0.9f * 0.9f * 0.9f * 0.9f);
    EXPECT_EQ(r.leftFilter->f, f);
    r.setParameter(4, 1.2f);
    EXPECT_EQ(r.leftFilter->f, f);
    // The table and the filter now disagree on purpose: 1.2 is stored, while the filter still runs
    // at 0.9 to the fourth, about 0.656.
    EXPECT_EQ(r.values[4], 1.2f);
}

TEST(KxReverb2, AnIndexAboveFiveShowsTheNoticeAndChangesNothing) {
    KxEffectDriver d;
    KxReverb2 r(191, d.info);
    const float room = r.room, wet = r.wet, dry = r.dryGain;
    macos::setNoticeEcho(false);
    macos::clearRecordedNotices();
    // Index 6 is the first one past the end and 1000 lies far beyond it. Each call must leave its
    // own notice.
    r.setParameter(6, 0.1f);
    r.setParameter(1000, 0.1f);
    const auto notices = macos::recordedNotices();
    // The echo is switched back on before the first ASSERT, which would otherwise leave the test
    // early with the echo still off for later tests.
    macos::setNoticeEcho(true);
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_EQ(notices[0].text, "unknown parameter called in KxBreverb");
    EXPECT_FALSE(notices[0].waits);
    EXPECT_EQ(r.room, room);
    EXPECT_EQ(r.wet, wet);
    EXPECT_EQ(r.dryGain, dry);
    for (unsigned i = 0; i < 6; ++i) EXPECT_EQ(r.values[i], 0.0f);
}

TEST(KxReverb2, ValueTextsArePercentagesUpToCutoff) {
    KxEffectDriver d;
    KxReverb2 r(191, d.info);
    char out[KxEffect::kTextSize] = "unchanged";
    for (unsigned i = 0; i <= 4; ++i) {
        r.getParameterValueString(i, 0.425f, out);
        EXPECT_STREQ(out, "42.50 %");
    }
    // The loop left "42.50 %" in the buffer, so it is filled again to show that index 5 writes no
    // text at all.
    std::strcpy(out, "unchanged");
    r.getParameterValueString(5, 0.5f, out);
    EXPECT_STREQ(out, "unchanged");
}

TEST(KxReverb2, ClockRampsWetWidthAndDryAndSnapsSmallSteps) {
    KxEffectDriver d;
    KxReverb2 r(191, d.info);
    r.setParameter(5, 1.0f);
    r.setdrywet(0.5f);
    r.clock();
    // Wet and width both start from 0 and have one tick of 64 samples to reach their targets, 0.5
    // and 1.
    EXPECT_EQ(r.wetStep, 0.5f / 64.0f);
    EXPECT_EQ(r.widthStep, 1.0f / 64.0f);
    // The remaining distance gives 6.3e-6 / 64 = 9.8e-8 per sample, so clock drops the ramp and
    // puts the level exactly on its target.
    r.wetLevel = 0.5f - 6.3e-6f; // step just below 1e-7
    r.clock();
    EXPECT_EQ(r.wetStep, 0.0f);
    EXPECT_EQ(r.wetLevel, 0.5f);
}

TEST(KxReverb2, LaneOffClearsTheNetworkOnceAndLeavesTheSamplesBitIdentical) {
    KxEffectDriver d;
    auto& r = makeReverb(d);
    d.setLevel(1.0f);
    render(d, noise(4096, 3), noise(4096, 4));
    ASSERT_EQ(r.cleared, 0);
    d.setLevel(0.0f); // dry parameter 1 + (1 - 1) × 0 = 1 and wet 0
    render(d, noise(128, 7), noise(128, 8)); // the wet level ramps out within a tick
    // The wet level must be exactly zero before the compared block starts, since any rest of the
    // ramp would add echoes and break the bit-for-bit match.
    ASSERT_EQ(r.wetLevel, 0.0f);
    const Signal inL = noise(4096, 5), inR = noise(4096, 6);
    const StereoSignal out = render(d, inL, inR);
    EXPECT_EQ(out.left, inL);
    EXPECT_EQ(out.right, inR);
    // The 4096 silent frames must count as a single clearing, not one for each tick or block.
    EXPECT_EQ(r.cleared, 1);
    for (int k = 0; k < KxReverb2::kCombs; ++k) {
        EXPECT_EQ(peak(r.combL[k], KxReverb2::combsLsize[k]), 0.0f);
        EXPECT_EQ(r.combIndexL[k], 0);
    }
    // Once cleared, later silent blocks return at once: the marker survives.
    r.combL[0][5] = 0.5f;
    render(d, inL, inR);
    EXPECT_EQ(r.combL[0][5], 0.5f);
}

TEST(KxReverb2, WidthOneKeepsTheChannelsApartAndWidthZeroMixesThem) {
    KxEffectDriver d;
    auto& r = makeReverb(d);
    d.setDryLevel(0.0f);
    d.setParameter(3, 0.0f);
    const Signal in = impulse(8192, 100);
    StereoSignal out = render(d, in, in);
    // With width 0 both gains are half the wet factor, so each output is the same sum of the two
    // networks.
    EXPECT_EQ(r.wet2, r.wet1);
    EXPECT_EQ(out.left, out.right);
    EXPECT_GT(peak(out.left), 1e-3f);

    // A second driver gives width 1 an empty network, free of the echoes from the first render.
    KxEffectDriver d2;
    auto& r2 = makeReverb(d2);
    d2.setDryLevel(0.0f);
    d2.setParameter(3, 1.0f);
    out = render(d2, in, in);
    EXPECT_EQ(r2.wet2, 0.0f);
    EXPECT_NE(out.left, out.right);
    // The right network's first comb echo comes 23 samples after the left one.
    EXPECT_EQ(firstAbove(out.right, 1e-4f) - firstAbove(out.left, 1e-4f), 23);
}

TEST(KxReverb2, TheFirstEchoArrivesAfterTheShortestComb) {
    KxEffectDriver d;
    makeReverb(d);
    // With the dry signal left in, the search would find the impulse itself at sample 200 instead
    // of the first echo at 1316.
    d.setDryLevel(0.0f);
    d.setParameter(3, 1.0f);
    const StereoSignal out = render(d, impulse(4096, 200), impulse(4096, 200));
    // Echo at the shortest comb (1116) through the longest all-pass chain's direct path.
    EXPECT_EQ(firstAbove(out.left, 1e-4f), 200 + 1116);
}

struct DecayCase {
    float rate;
    float size;
};

class KxReverb2Decay : public ::testing::TestWithParam<DecayCase> {};

// Each pass through a comb scales the signal by room, so a comb of N samples falls by
// 20·log10(room) / N dB per sample. For size 0.5, room is 0.84 and the longest comb gives -1.514 /
// 1617 = -0.00094 dB per sample. The lengths do not grow with the sample rate, so the same slope
// in samples means a shorter tail in seconds at 96 kHz.
TEST_P(KxReverb2Decay, LateDecayFollowsTheCombFeedbackOfSize) {
    const DecayCase c = GetParam();
    KxEffectDriver d(c.rate);
    auto& r = makeReverb(d);
    d.setDryLevel(0.0f);
    d.setParameter(0, c.size);
    d.setParameter(2, 0.0f); // no damping: every comb pass scales by the feedback alone
    d.setParameter(3, 1.0f);
    const size_t frames = 6 * 44100;
    const StereoSignal out = render(d, impulse(frames, 64), impulse(frames, 64));
    // The longest left comb decays slowest and dominates the tail.
    const double expected = 20.0 * std::log10(static_cast<double>(r.room)) / 1617.0;
    const double slope = decaySlopeDbPerSample(out.left, 20.0, 60.0, 512);
    EXPECT_NEAR(slope, expected, std::fabs(expected) * 0.12) << "room " << r.room;
    // The time to fall by 40 dB lies between what the shortest and the longest
    // comb give at this rate.
    const double t40 = decayTime(out.left, c.rate, 40.0, 512);
    // Multiplying by 1617 / 1116 turns the slope of the longest comb into that of the shortest. At
    // 44.1 kHz and size 0.5 the limits are about 0.67 s and 0.97 s, before the 5 % margins.
    const double fastest = 40.0 / std::fabs(expected * 1617.0 / 1116.0) / c.rate;
    const double slowest = 40.0 / std::fabs(expected) / c.rate;
    EXPECT_GT(t40, 0.95 * fastest);
    EXPECT_LT(t40, 1.05 * slowest);
}

INSTANTIATE_TEST_SUITE_P(RatesAndSizes, KxReverb2Decay,
                         ::testing::Values(DecayCase{44100.0f, 0.0f}, DecayCase{44100.0f, 0.5f},
                                           DecayCase{44100.0f, 1.0f}, DecayCase{48000.0f, 0.5f},
                                           DecayCase{96000.0f, 0.5f}, DecayCase{96000.0f, 1.0f}));

TEST(KxReverb2, LargerSizeRingsLonger) {
    double last = 0.0;
    for (float size : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}) {
        // Each size gets a new driver, so no tail from the size before it can lengthen the
        // measured decay.
        KxEffectDriver d;
        makeReverb(d);
        d.setDryLevel(0.0f);
        d.setParameter(0, size);
        d.setParameter(2, 0.5f);
        const StereoSignal out = render(d, impulse(4 * 44100, 64), impulse(4 * 44100, 64));
        const double t = decayTime(out.left, 44100.0, 40.0, 512);
        EXPECT_GT(t, last) << "size " << size;
        last = t;
    }
}

TEST(KxReverb2, CutoffHighPassesTheWetSignal) {
    auto lowLevel = [](float cutoff) {
        KxEffectDriver d;
        makeReverb(d);
        d.setDryLevel(0.0f);
        d.setParameter(4, cutoff);
        const Signal in = sine(44100, 100.0, 44100.0, 0.5f);
        const StereoSignal out = render(d, in, in);
        // Only the second half is measured, after the reverb has had 22050 samples to build up and
        // settle.
        return toneLevel(Signal(out.left.begin() + 22050, out.left.end()), 100.0, 44100.0);
    };
    const double open = lowLevel(0.0f);
    // Guards the comparison below: if the open filter passed almost nothing, a tenth of it would
    // prove little. Cutoff 0.6 means a coefficient of 0.1296 and must cost at least 20 dB at 100
    // Hz.
    EXPECT_GT(open, 0.01);
    EXPECT_LT(lowLevel(0.6f), open * 0.1);
}

TEST(KxReverb2, ResetClearsNetworkAndFiltersAndMuteKeepsTheFilters) {
    KxEffectDriver d;
    auto& r = makeReverb(d);
    d.setParameter(4, 0.5f);
    render(d, noise(2048, 1), noise(2048, 2));
    // mute has to come before reset, because reset also wipes the coefficient and filter state
    // that mute is expected to keep.
    r.mute();
    // The last right comb holds 1617 + 23 = 1640 samples.
    EXPECT_EQ(peak(r.combR[7], 1640), 0.0f);
    EXPECT_EQ(r.leftFilter->f, 0.0625);
    EXPECT_NE(r.leftFilter->low, 0.0);
    r.reset();
    EXPECT_EQ(r.leftFilter->f, 0.0);
    EXPECT_EQ(r.leftFilter->low, 0.0);
    EXPECT_EQ(r.combStoreL[3], 0.0f);
    EXPECT_EQ(r.allPassIndexR[2], 0);
}

TEST(KxReverb2, SingleSampleProcessAddsTheWetSignal) {
    KxEffectDriver d;
    KxReverb2 r(191, d.info);
    r.setdrywet(1.0f);
    float l = 1.0f, rr = 1.0f;
    r.process(&l, &rr);
    EXPECT_EQ(l, 1.0f); // the lines were empty
    // Every comb echoes after its own length.
    std::vector<float> outL;
    for (int i = 1; i < 1200; ++i) {
        float a = 0.0f, b = 0.0f;
        r.process(&a, &b);
        outL.push_back(a);
    }
    // outL starts with the second call, so its index is one behind the sample count. The input of
    // 1 went in at sample 0 and comes back at sample 1116.
    EXPECT_EQ(firstAbove(outL, 1e-6f) + 1, 1116);
}

TEST(KxReverb2, BlockprocessWetDoesNothing) {
    KxEffectDriver d;
    KxReverb2 r(191, d.info);
    r.setdrywet(1.0f);
    // The clock call starts a wet ramp of 1/64 per sample, so the samples would change if this
    // method added any wet signal.
    r.clock();
    float l[4] = {1, 2, 3, 4}, rr[4] = {4, 3, 2, 1};
    r.blockprocessWet(l, rr, 4);
    EXPECT_EQ(l[2], 3.0f);
    EXPECT_EQ(rr[2], 2.0f);
}
