/*
 * Exercises a reverb made of parallel comb lines and all-pass lines per channel, followed by one
 * filter per channel. Some tests call the effect directly, others run it through the driver so
 * that clocking and wet level reach it as in use. Timing checks rest on line lengths fixed in
 * samples, which is why expected echoes and decay slopes do not change with the sample rate. The
 * lines, their indices and the filter states persist between blocks, and mute, reset and fully dry
 * running each clear a different share of them.
 */
#include "KxBsmallfilter.h"
#include "KxEffectMeasures.h"
#include "KxReverb.h"
#include "KxSignals.h"

#include "CFUserNotification.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

using namespace kxtest;

namespace {

const float kRates[] = {44100.0f, 48000.0f, 96000.0f};

// As its owner runs it: clocked each tick, the wet level sent through setdrywet.
KxReverb& makeReverb(KxEffectDriver& d) { return d.emplace<KxReverb>(KxLaneCalls(), 320, d.info); }

// Largest value left in any line of the reverb.
float linePeak(const KxReverb& r) {
    // Each line is scanned over its own length from the tables, since left and right lengths
    // differ. The filter states are not part of the result.
    float worst = 0.0f;
    for (int k = 0; k < KxReverb::kCombs; ++k) {
        worst = std::max(worst, peak(r.combL[k], static_cast<size_t>(kxreverb::kCombLengthsL[k])));
        worst = std::max(worst, peak(r.combR[k], static_cast<size_t>(kxreverb::kCombLengthsR[k])));
    }
    for (int j = 0; j < KxReverb::kAllPasses; ++j) {
        worst = std::max(worst, peak(r.allPassL[j], static_cast<size_t>(kxreverb::kAllPassLengthsL[j])));
        worst = std::max(worst, peak(r.allPassR[j], static_cast<size_t>(kxreverb::kAllPassLengthsR[j])));
    }
    return worst;
}

} // namespace

TEST(KxReverb, IsBuiltWithItsParametersAndStartState) {
    KxEffectDriver d;
    {
        auto r = std::make_unique<KxReverb>(320, d.info);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(r.get()) % 32, 0u);
        EXPECT_STREQ(r->name, "Reverb");
        const char* names[5] = {"Size", "Strength", "Damp", "Width", "Cutoff"};
        const float defaults[5] = {0.5f, 0.5f, 0.5f, 1.0f, 0.0f};
        for (unsigned i = 0; i < 5; ++i) {
            EXPECT_STREQ(r->getParameterName(i), names[i]);
            EXPECT_EQ(r->getDefaultValue(static_cast<int>(i)), defaults[i]);
            // Construction leaves the stored values at 0 even though the defaults differ; the
            // mapped fields below already hold their start settings.
            EXPECT_EQ(r->values[i], 0.0f);
        }
        // This is the room for Size 0.5: the range runs from 0.7 to 0.98, so its middle is 0.84.
        EXPECT_FLOAT_EQ(r->room, 0.84f);
        EXPECT_FLOAT_EQ(r->wet, 0.333333f);
        EXPECT_FLOAT_EQ(r->wet1, 0.333333f);
        EXPECT_EQ(r->wet2, 0.0f);
        EXPECT_EQ(r->width, 1.0f);
        EXPECT_EQ(r->damp1, 0.0f);
        EXPECT_EQ(r->damp2, 1.0f);
        EXPECT_EQ(r->clearCounter, 0);
        EXPECT_TRUE(r->needsClock());
        EXPECT_TRUE(r->prepare());
        // 24 lines, then the two filters' states.
        ASSERT_EQ(d.memory.entries.size(), 24u + 6u);
        EXPECT_EQ(d.memory.entries[0].byteCount, 4u * 1116u);
        EXPECT_EQ(d.memory.entries[15].byteCount, 4u * 1640u);
        EXPECT_EQ(d.memory.entries[23].byteCount, 4u * 248u);
        for (int k = 0; k < KxReverb::kCombs; ++k) EXPECT_EQ(reinterpret_cast<uintptr_t>(r->combR[k]) % 16, 0u);
        EXPECT_EQ(r->filterL->q, static_cast<double>(0.89f));
        EXPECT_EQ(r->filterL->output, &r->filterL->high);
    }
    // The inner scope destroys the reverb before this check, so each registration must have been
    // taken back by then.
    EXPECT_TRUE(d.memory.entries.empty());
}

TEST(KxReverb, MapsEachParameterAndTheMixAsItsTablesSay) {
    KxEffectDriver d;
    KxReverb r(320, d.info);
    r.setParameter(0, 0.0f);
    EXPECT_FLOAT_EQ(r.room, 0.7f);
    r.setParameter(0, 1.0f);
    EXPECT_FLOAT_EQ(r.room, 0.98f);
    r.setParameter(1, 1.0f);
    EXPECT_FLOAT_EQ(r.wet, 3.0f);
    r.setParameter(2, 1.0f);
    EXPECT_FLOAT_EQ(r.damp1, 0.4f);
    EXPECT_FLOAT_EQ(r.damp2, 0.6f);
    r.setParameter(3, 1.0f);
    // At full width each channel hears only its own lines. At width 0 both gains are half the wet
    // level, so left and right become the same sum.
    EXPECT_FLOAT_EQ(r.wet1, r.wet);
    EXPECT_EQ(r.wet2, 0.0f);
    r.setParameter(3, 0.0f);
    EXPECT_FLOAT_EQ(r.wet1, r.wet / 2.0f);
    EXPECT_FLOAT_EQ(r.wet2, r.wet / 2.0f);
    r.setParameter(4, 0.5f);
    EXPECT_EQ(r.filterL->f, 0.0625);
    EXPECT_EQ(r.filterR->f, 0.0625);
    // The 0.5 set before gives a non-zero coefficient, so a fall back to 0 after an out-of-range
    // value or NaN would show.
    r.setParameter(4, 1.2f);
    EXPECT_EQ(r.filterL->f, 0.0625);
    r.setParameter(4, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(r.filterL->f, 0.0625);

    r.setdrywet(1.0f);
    EXPECT_EQ(r.dryGain, 0.0f);
    EXPECT_EQ(r.dryWetAmount, 1.0f);
    r.setdrywet(0.5f);
    EXPECT_EQ(r.dryGain, 0.5f);
    EXPECT_EQ(r.wetGain, 0.5f);
    // The amount follows the cube of the mix, 0.5 * 0.5 * 0.5 = 0.125, while the two gains stay
    // linear.
    EXPECT_EQ(r.dryWetAmount, 0.125f);
}

TEST(KxReverb, AnIndexAboveFourShowsTheNoticeWithoutWaitingAndStoresNothing) {
    KxEffectDriver d;
    KxReverb r(320, d.info);
    const float room = r.room, wet = r.wet, width = r.width;
    macos::setNoticeEcho(false);
    macos::clearRecordedNotices();
    r.setParameter(5, 0.1f);
    r.setParameter(99, 0.1f);
    const auto notices = macos::recordedNotices();
    // The echo is switched back on before the first assertion, because a failing ASSERT returns at
    // once and would leave it off for later tests.
    macos::setNoticeEcho(true);
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_EQ(notices[0].text, "unknown parameter called in KxBreverb");
    EXPECT_FALSE(notices[0].waits);
    EXPECT_EQ(r.room, room);
    EXPECT_EQ(r.wet, wet);
    EXPECT_EQ(r.width, width);
    for (unsigned i = 0; i < 5; ++i) EXPECT_EQ(r.values[i], 0.0f);
}

TEST(KxReverb, ShowsPercentagesUpToCutoff) {
    KxEffectDriver d;
    KxReverb r(320, d.info);
    // Runs one index past the last parameter to see that the buffer stays as it was.
    for (unsigned i = 0; i <= 5; ++i) {
        char text[KxEffect::kTextSize] = "untouched";
        r.getParameterValueString(i, 0.5f, text);
        EXPECT_STREQ(text, i <= 4 ? "50.00 %" : "untouched") << i;
    }
}

TEST(KxReverb, BlocksRunTheSameStepsAsOneChannelStepAtATime) {
    KxEffectDriver d;
    KxReverb blocks(320, d.info), steps(321, d.info);
    for (KxReverb* r : {&blocks, &steps}) {
        r->setParameter(0, 0.6f);
        r->setParameter(2, 0.3f);
        r->setParameter(3, 0.7f);
    }
    const Signal inL = noise(5000, 1, 0.5f), inR = noise(5000, 2, 0.5f);
    Signal l = inL, r = inR;
    // Blocks of 700 do not divide 5000, so the last one has 100 samples. The line positions must
    // carry over from each block to the next.
    for (size_t i = 0; i < l.size(); i += 700)
        blocks.blockprocessWet(l.data() + i, r.data() + i, static_cast<int>(std::min<size_t>(700, l.size() - i)));
    for (size_t i = 0; i < l.size(); ++i) {
        // The lines are fed the scaled sum of both channels plus a tiny offset. The expression has
        // to match the effect's own to the bit, as the results are compared for exact equality.
        const float x = (inL[i] + inR[i]) * 0.015f + 1e-10f;
        const float oL = steps.processleft(x), oR = steps.processright(x);
        // A width of 0.7 keeps both gains above 0, so the cross-feed between channels is tested
        // too. Cutoff is still 0, which leaves the filters out of this path.
        ASSERT_EQ(l[i], steps.wet1 * oL + steps.wet2 * oR) << i;
        ASSERT_EQ(r[i], steps.wet1 * oR + steps.wet2 * oL) << i;
    }
}

TEST(KxReverb, TheFirstEchoArrivesAfterTheShortestComb) {
    KxEffectDriver d;
    KxReverb r(320, d.info);
    Signal l = impulse(3000, 100), rr = impulse(3000, 100);
    r.blockprocessWet(l.data(), rr.data(), 3000);
    // The wet-only block holds no dry impulse, so the first value above the threshold is the echo.
    // The threshold also lies far above the small offset added to the input.
    EXPECT_EQ(firstAbove(l, 1e-4f), 100 + 1116);
    // At full width the right channel hears only its own lines, 23 samples longer.
    EXPECT_EQ(firstAbove(rr, 1e-4f), 100 + 1139);
}

TEST(KxReverb, DecayFollowsSize) {
    for (float rate : kRates)
        for (float size : {0.0f, 0.5f, 1.0f}) {
            KxEffectDriver d(rate);
            KxReverb& r = makeReverb(d);
            d.setParameter(0, size);
            d.setParameter(2, 0.0f);  // no damping: each comb pass scales by the feedback alone
            d.setParameter(3, 1.0f);
            const size_t frames = 6 * 44100;
            const StereoSignal out = render(d, impulse(frames, 64), impulse(frames, 64));
            // The longest left comb decays slowest and dominates the tail.
            const double expected = 20.0 * std::log10(static_cast<double>(r.room)) / 1617.0;
            // With Size 0.5 the feedback is 0.84, about -1.51 dB per pass. Over 1617 samples that
            // is -0.00094 dB per sample, or some 64000 samples for 60 dB.
            const double slope = decaySlopeDbPerSample(out.left, 20.0, 60.0, 512);
            EXPECT_NEAR(slope, expected, std::fabs(expected) * 0.12) << rate << " Hz, size " << size;
        }
    double last = 0.0;
    for (float size : {0.0f, 0.5f, 1.0f}) {
        KxEffectDriver d;
        makeReverb(d);
        d.setParameter(0, size);
        d.setParameter(2, 0.5f);
        const StereoSignal out = render(d, impulse(4 * 44100, 64), impulse(4 * 44100, 64));
        const double t = decayTime(out.left, 44100.0, 40.0, 512);
        EXPECT_GT(t, last) << size;
        last = t;
    }
}

TEST(KxReverb, FullyDryBlocksPassUntouchedWhileTheTailClearsWithinTheLongestLine) {
    for (float rate : kRates)
        for (int block : {64, 100, 512, 2000}) {
            KxEffectDriver d(rate);
            KxReverb& r = makeReverb(d);
            d.setParameter(0, 1.0f);
            const Signal loud = noise(static_cast<size_t>(rate / 2), 3, 0.5f);
            render(d, loud, loud, block);
            // Makes sure the lines really hold sound; without it, finding them at zero later would
            // prove nothing.
            ASSERT_GT(linePeak(r), 0.01f);
            // Fully dry from the next tick on: the owner's wet level 0 gives dry gain 1.
            d.setMix(0.0f);
            Signal one(64, 0.0f);
            d.process(one, one, 64);
            ASSERT_EQ(r.dryGain, 1.0f);
            // Its length is the longest line plus one block, the span within which every line has
            // to be cleared.
            const Signal in = noise(static_cast<size_t>(kxreverb::kLongestLine + block), 4, 0.5f);
            Signal left = in, right = in;
            d.process(left, right, block);
            EXPECT_EQ(left, in) << rate << " Hz, block " << block;
            EXPECT_EQ(right, in) << rate << " Hz, block " << block;
            EXPECT_EQ(linePeak(r), 0.0f) << rate << " Hz, block " << block;
            // The counter starts at 0 on a new reverb and reads -1 once the clearing is finished.
            EXPECT_EQ(r.clearCounter, -1);
            // Wet again on silence: nothing of the old tail comes back.
            d.setMix(1.0f);
            const StereoSignal after = render(d, silence(8192), silence(8192), block);
            EXPECT_LT(peak(after.left), 1e-6f) << rate << " Hz, block " << block;
            EXPECT_LT(peak(after.right), 1e-6f) << rate << " Hz, block " << block;
        }
}

TEST(KxReverb, CutoffZeroBypassesTheFiltersOnlyInTheWetPath) {
    KxEffectDriver d;
    KxReverb wetOnly(320, d.info), mixed(321, d.info);
    Signal l = noise(4000, 1, 0.5f), r = l;
    wetOnly.blockprocessWet(l.data(), r.data(), 4000);
    EXPECT_EQ(wetOnly.filterL->band, 0.0);
    EXPECT_EQ(wetOnly.filterL->high, 0.0);
    // Fully wet, the mixed path has no dry part, so its output can be compared directly with the
    // wet-only one.
    mixed.setdrywet(1.0f);
    Signal ml = noise(4000, 1, 0.5f), mr = ml;
    mixed.blockprocess(ml.data(), mr.data(), 4000);
    // With coefficient 0 the high state is the input itself.
    EXPECT_EQ(ml, l);
    EXPECT_EQ(static_cast<float>(mixed.filterL->high), ml.back());
}

TEST(KxReverb, CutoffHighPassesTheWetSignal) {
    auto lowLevel = [](float cutoff) {
        KxEffectDriver d;
        KxReverb r(320, d.info);
        r.setParameter(4, cutoff);
        Signal l = sine(44100, 60.0, 44100.0, 0.5f), rr = l;
        r.blockprocessWet(l.data(), rr.data(), 44100);
        // The first half second is dropped so that the lines and filters have settled before the
        // 60 Hz level is taken.
        return toneLevel(Signal(l.begin() + 22050, l.end()), 60.0, 44100.0);
    };
    EXPECT_LT(lowLevel(0.5f), 0.2 * lowLevel(0.0f));
}

TEST(KxReverb, ResetSilencesTheTailAndMuteKeepsTheFilters) {
    KxEffectDriver d;
    KxReverb r(320, d.info);
    // The cutoff must be above 0 here: with coefficient 0 the filter's low state would gather
    // nothing, and the check after mute could not tell kept from cleared.
    r.setParameter(4, 0.5f);
    r.setdrywet(1.0f);
    Signal l = noise(3000, 1, 0.5f), rr = l;
    r.blockprocess(l.data(), rr.data(), 3000);
    ASSERT_GT(linePeak(r), 0.0f);
    // Mute comes before reset on purpose. It empties the lines and rewinds their indices but keeps
    // the filter state, which reset then clears along with the coefficient.
    r.mute();
    EXPECT_EQ(linePeak(r), 0.0f);
    EXPECT_EQ(r.combStoreL[3], 0.0f);
    EXPECT_EQ(r.combIndexR[7], 0);
    EXPECT_NE(r.filterL->low, 0.0);
    r.reset();
    EXPECT_EQ(r.filterL->low, 0.0);
    EXPECT_EQ(r.filterL->f, 0.0);
}

TEST(KxReverb, SingleSampleProcessAddsTheWetSignal) {
    KxEffectDriver d;
    KxReverb r(320, d.info);
    r.setdrywet(1.0f);
    std::vector<float> l(3000, 0.0f), rr(3000, 0.0f);
    l[10] = rr[10] = 1.0f;
    for (size_t i = 0; i < l.size(); ++i) r.process(&l[i], &rr[i]);
    // Even fully wet, the input sample stays in the output at full level, whereas the wet-only
    // block replaces it. The echo search therefore starts at 11, just past the impulse.
    EXPECT_EQ(l[10], 1.0f + 0.0f);
    // The comb read at its index before moving on: the echo after the shortest comb.
    EXPECT_EQ(firstAbove(l, 1e-4f, 11), 10 + 1116);
}
