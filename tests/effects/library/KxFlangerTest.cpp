/*
 * Checks a flanger by its state, its texts and its sound. Its audio runs through a ring read at
 * the far end, 255 and 256 samples back, while an LFO moves a feedback tap between the Offset
 * distance and the ring's end. The LFO advances once per control update by an increment that stays
 * 0 until a Rate value arrives, and the sync flag decides how that value is read. Tests of the LFO
 * follow the tap distance, and tests of the sound use impulses and noise whose echoes can be
 * worked out exactly.
 */
#include "KxEffectDriver.h"
#include "KxFlanger.h"
#include "KxSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

using namespace kxtest;

namespace {

constexpr float kPi = 3.1415927f;
const float kRates[] = {44100.0f, 48000.0f, 96000.0f};

// Runs silence through the flanger and records the left tap distance after every
// control update; the times of the upward crossings of the middle of its swing
// give the LFO's period.
double measuredPeriod(KxFlanger& fx, size_t frames) {
    // Blocks of exactly one update interval let the tap be read once per control update; longer
    // blocks would hide steps.
    std::vector<float> left(KxFlanger::kUpdateInterval), right(KxFlanger::kUpdateInterval);
    std::vector<int> taps;
    for (size_t done = 0; done < frames; done += KxFlanger::kUpdateInterval) {
        std::fill(left.begin(), left.end(), 0.0f);
        std::fill(right.begin(), right.end(), 0.0f);
        fx.blockprocess(left.data(), right.data(), KxFlanger::kUpdateInterval);
        taps.push_back(fx.tapOffsetL);
    }
    // The first entry seeds both limits, so frames must be above 0.
    int lo = taps[0], hi = taps[0];
    for (int t : taps) lo = std::min(lo, t), hi = std::max(hi, t);
    const double middle = 0.5 * (lo + hi);
    std::vector<double> ups;
    for (size_t k = 1; k < taps.size(); ++k)
        if (taps[k - 1] < middle && taps[k] >= middle) ups.push_back(static_cast<double>(k));
    // A period needs two crossings; 0 stands for an LFO that did not move enough to give them.
    if (ups.size() < 2) return 0.0;
    // Averaging over all cycles spreads the error of one update at either end. Crossings at
    // updates 10, 30 and 50 give (50 - 10) / 2 = 20 updates, times the interval for samples.
    return (ups.back() - ups.front()) / static_cast<double>(ups.size() - 1) * KxFlanger::kUpdateInterval;
}

} // namespace

TEST(KxFlanger, IsBuiltWithItsNameParametersAndRegistrations) {
    KxEffectDriver d;
    // Taken before the flanger exists, so the test can see its two entries come and, after the
    // inner scope, go again.
    const size_t entries = d.memory.entries.size();
    {
        KxFlanger fx(7, d.info);
        EXPECT_STREQ(fx.name, "Flanger");
        const char* names[] = {"Rate", "Feedback", "Depth", "Offset", "Width"};
        const float values[] = {0.2f, 0.7f, 0.7f, 0.7f, 0.5f};
        for (unsigned i = 0; i < 5; ++i) {
            EXPECT_STREQ(fx.getParameterName(i), names[i]);
            EXPECT_EQ(fx.getDefaultValue(static_cast<int>(i)), 0.5f);
            EXPECT_EQ(fx.values[i].load(), values[i]);
        }
        // Feedback is 0.99 x the value, 0.99 x 0.7 = 0.693, which keeps it below 1 even with the
        // knob at its end.
        EXPECT_FLOAT_EQ(fx.feedback, 0.693f);
        EXPECT_EQ(fx.depth, 0.7f);
        // 8 + 0.7 x 247 = 180.9, cut to 180.
        EXPECT_EQ(fx.offset, 180);
        // The LFO stands until a Rate value arrives.
        EXPECT_EQ(fx.incrementL, 0.0f);
        EXPECT_EQ(fx.incrementR, 0.0f);
        EXPECT_FALSE(fx.needsClock());
        EXPECT_EQ(d.memory.entries.size(), entries + 2);
        EXPECT_TRUE(d.tempoListeners.isInside(&fx));
    }
    EXPECT_EQ(d.memory.entries.size(), entries);
}

TEST(KxFlanger, ShowsRateAndPercentTexts) {
    struct Case {
        unsigned index;
        int sync;
        float value;
        const char* text;
    };
    // The flag changes only the Rate text: Feedback at 0.7 reads "70.00" even with it on. Index 5
    // is past the last parameter and leaves the buffer alone.
    const Case cases[] = {
        {0, 1, 0.5f, "1/2 T"}, {0, 0, 0.5f, "50.00"}, {0, 1, 0.0f, "OFF"},   {0, 1, 1.0f, "1/32"},
        {0, 1, 9.0f / 15.0f, "1/4"}, {0, 1, 1.0f / 15.0f, "4/1"}, {1, 1, 0.7f, "70.00"}, {4, 0, 0.25f, "25.00"},
        // Values outside 0..1 pick the nearest row; one that is no number the first.
        {0, 1, 7.0f, "1/32"}, {0, 1, -3.0f, "OFF"}, {0, 1, std::numeric_limits<float>::quiet_NaN(), "OFF"},
        {5, 0, 0.5f, "untouched"},
    };
    KxEffectDriver d;
    KxFlanger fx(7, d.info);
    for (const Case& c : cases) {
        fx.setAttribute(0, c.sync);
        char text[KxEffect::kTextSize] = "untouched";
        fx.getParameterValueString(c.index, c.value, text);
        EXPECT_STREQ(text, c.text) << c.index << " " << c.value << " sync " << c.sync;
    }
}

TEST(KxFlanger, OffsetSetsTheFeedbackEchoSpacing) {
    // With Depth 0 the feedback tap stands at the offset: an impulse comes back
    // through the ring every offset samples.
    struct Case {
        float offset;
        int spacing;
    };
    // The spacing is 8 + 247 x offset with the fraction dropped: 0.5 gives 131.5 and so 131.
    for (const Case c : {Case{1.0f, 255}, Case{0.0f, 8}, Case{0.5f, 131}, Case{0.7f, 180}}) {
        KxEffectDriver d;
        KxFlanger fx(7, d.info);
        fx.setParameter(2, 0.0f);
        fx.setParameter(1, 1.0f);
        fx.setParameter(3, c.offset);
        fx.setdrywet(1.0f);
        fx.prepare();
        EXPECT_EQ(fx.tapOffsetL, c.spacing);
        Signal left = impulse(4096), right = impulse(4096);
        fx.blockprocessWet(left.data(), right.data(), 4096);
        // First echo at 255 and 256 (the far end of the ring, averaged), the next
        // one spacing samples later, lowered by the feedback 0.99.
        const long first = firstAbove(left, 0.25f);
        // The search starts two samples on to skip the second half of the averaged pair at 256.
        // With Offset 0 the next echo is due at 255 + 8 = 263.
        const long second = firstAbove(left, 0.25f, static_cast<size_t>(first) + 2);
        EXPECT_EQ(first, 255) << c.offset;
        EXPECT_EQ(second - first, c.spacing) << c.offset;
        EXPECT_NEAR(left[static_cast<size_t>(second)], 0.5f * 0.99f, 1e-6f) << c.offset;
    }
}

TEST(KxFlanger, WithoutFeedbackGivesTheAveragedFarEndOfTheRing) {
    for (float rate : kRates) {
        KxEffectDriver d(rate);
        KxFlanger fx(7, d.info);
        fx.onSRATEChange();
        fx.setParameter(0, 0.8f);
        fx.setParameter(1, 0.0f);
        fx.setdrywet(0.64f);  // wet 0.8, dry 0.6
        fx.prepare();
        const Signal in = noise(6000, 5);
        Signal left = in, right = in, wetLeft = in, wetRight = in;
        // This flanger runs in blocks of 300 with a moving LFO, the wet-only one below in a single
        // block with a standing LFO. Both must meet the same formula, since without feedback the
        // tap's place does not reach the output.
        for (size_t at = 0; at < in.size(); at += 300) {
            fx.blockprocess(left.data() + at, right.data() + at, 300);
        }
        KxFlanger wetOnly(8, d.info);
        wetOnly.setParameter(1, 0.0f);
        wetOnly.setdrywet(0.64f);
        wetOnly.prepare();
        wetOnly.blockprocessWet(wetLeft.data(), wetRight.data(), static_cast<int>(in.size()));
        // Samples before the start count as silence, as the ring is empty at first.
        auto x = [&](long n) { return n < 0 ? 0.0f : in[static_cast<size_t>(n)]; };
        for (long n = 0; n < static_cast<long>(in.size()); ++n) {
            // blockprocessWet applies the wet gain 0.8 itself, so the factor belongs in both
            // comparisons.
            const float wet = 0.8f * 0.5f * (x(n - 255) + x(n - 256));
            ASSERT_NEAR(wetLeft[static_cast<size_t>(n)], wet, 2e-6f) << rate << " Hz, sample " << n;
            ASSERT_NEAR(left[static_cast<size_t>(n)], 0.6f * in[static_cast<size_t>(n)] + wet, 2e-6f)
                << rate << " Hz, sample " << n;
            ASSERT_EQ(left[static_cast<size_t>(n)], right[static_cast<size_t>(n)]);
        }
    }
}

TEST(KxFlanger, FreeLfoRunsAtSixteenTimesRateHertz) {
    for (float rate : kRates) {
        for (float v : {0.25f, 0.5f}) {
            KxEffectDriver d(rate);
            KxFlanger fx(7, d.info);
            // Full Depth over the smallest Offset gives the widest swing and so the clearest
            // crossings.
            fx.setParameter(2, 1.0f);
            fx.setParameter(3, 0.0f);
            fx.setParameter(0, v);
            fx.prepare();
            // Rate 0.25 means 4 Hz, or 12000 samples a cycle at 48 kHz, so one and a half seconds
            // hold six cycles.
            const double period = measuredPeriod(fx, static_cast<size_t>(rate * 1.5f));
            EXPECT_NEAR(period, rate / (16.0 * v), rate / (16.0 * v) * 0.005) << rate << " Hz, Rate " << v;
        }
    }
}

TEST(KxFlanger, SyncedLfoRunsOneCyclePerRowLength) {
    for (float rate : kRates) {
        for (int row : {9, 11, 13}) {
            KxEffectDriver d(rate, 120.0);
            KxFlanger fx(7, d.info);
            // The flag has to come before Rate: it is only taken into account when the next Rate
            // value is set.
            fx.setAttribute(0, 1);
            fx.setParameter(2, 1.0f);
            fx.setParameter(3, 0.0f);
            fx.setParameter(0, static_cast<float>(row) / 15.0f);
            fx.prepare();
            const double beats[] = {0, 16, 12, 8, 6, 4, 3, 2, 1.5, 1, 0.75, 0.5, 0.375, 0.25};
            // The length is cut to whole samples as the flanger does it: a beat of 22050 samples
            // gives row 13 a length of 5512, not 5512.5.
            const double length = std::trunc(d.info.samplesPerBeatD * beats[row]);
            const double period = measuredPeriod(fx, static_cast<size_t>(length * 6));
            EXPECT_NEAR(period, length, length * 0.01) << rate << " Hz, row " << row;
        }
    }
}

TEST(KxFlanger, SyncedRateZeroFreezesAndTheFlagAloneChangesNothing) {
    KxEffectDriver d;
    KxFlanger fx(7, d.info);
    fx.setParameter(0, 0.5f);
    const float free = fx.incrementL;
    // 100.53097 is 32 pi, so Rate 0.5 moves the phase by 8 x 32 pi / 44100, about 0.018 radians,
    // at each update.
    EXPECT_FLOAT_EQ(free, 0.5f * 16.0f * 100.53097f / 44100.0f);
    fx.setAttribute(0, 1);
    // The flag is on, but the free-running speed stays until Rate is set again.
    EXPECT_EQ(fx.incrementL, free);
    fx.setParameter(0, 0.0f);
    EXPECT_EQ(fx.incrementL, 0.0f);
    EXPECT_EQ(fx.incrementR, 0.0f);
    fx.setParameter(0, 1.0f);
    // 1/32: an eighth of a beat.
    EXPECT_FLOAT_EQ(fx.incrementL, 100.53097f / std::trunc(static_cast<float>(d.info.samplesPerBeatD) * 0.125f));
}

TEST(KxFlanger, WidthPlacesTheRightPhaseAndItWrapsAtTheNextUpdate) {
    KxEffectDriver d;
    KxFlanger fx(7, d.info);
    for (float v : {0.0f, 0.25f, 0.5f, 1.0f}) {
        // Rate is first set after this loop, so the increments are 0 and Width is checked against
        // a standing LFO, both before and after prepare.
        fx.reset();
        fx.setParameter(4, v);
        EXPECT_FLOAT_EQ(fx.phaseR, kPi * v) << v;
        fx.prepare();
        fx.setParameter(4, v);
        EXPECT_FLOAT_EQ(fx.phaseR, kPi * v) << v;
    }
    fx.setParameter(0, 1.0f);
    fx.setParameter(4, 1.0f);
    // With Width at 1 the phase stands exactly on pi and is not wrapped by setParameter. The next
    // update adds this increment, passes pi and takes off a full turn, leaving the increment minus
    // pi.
    const float increment = fx.incrementR;
    fx.internalUpdate();
    EXPECT_FLOAT_EQ(fx.phaseR, kPi + increment - 2.0f * kPi);
}

TEST(KxFlanger, TapDistanceStaysBetweenOffsetAndTheRingEnd) {
    KxEffectDriver d;
    KxFlanger fx(7, d.info);
    fx.setParameter(0, 1.0f);
    fx.setParameter(2, 1.0f);
    fx.setParameter(3, 0.5f);
    // Both start outside the tap's possible range, so the first update replaces them.
    int lo = 1000, hi = -1;
    for (int k = 0; k < 2000; ++k) {
        fx.internalUpdate();
        lo = std::min(lo, fx.tapOffsetL);
        hi = std::max(hi, fx.tapOffsetL);
    }
    // The tap moves in steps and need not land on the exact ends of its swing, hence the small
    // margins: 131 is the Offset distance for 0.5, and 256 is the ring's end, which must not be
    // passed.
    EXPECT_GE(lo, 131);
    EXPECT_LE(lo, 132);
    EXPECT_LE(hi, 256);
    EXPECT_GE(hi, 254);
}
