/*
 * Pins down the base behaviour of KxEffect: its starting state, its answers for indices out of
 * range, value texts, the dry/wet law, sync modes and the reset. Most tests drive a small subclass
 * that records each setParameter call, while the reset test uses two real effects that have ramps.
 * Every test first builds a KxEffectDriver and hands its info to the effect, which keeps a pointer
 * to it, so the driver must be declared first and outlive the effect. Floats are compared exactly,
 * so a change in rounding fails as well.
 */
#include "DefSyncListCreator.h"
#include "KxEffect.h"
#include "KxEffectDriver.h"
#include "KxMemoryManager.h"
#include "KxReverb2.h"
#include "KxStereoPanAmp.h"
#include "KxSystemInfo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

using kxtest::KxEffectDriver;
using kxtest::KxLaneCalls;

namespace {

// Counts what the base class routes through setParameter.
struct ProbeEffect : KxEffect {
    using KxEffect::KxEffect;
    // Records the call before forwarding it, so a call whose index the base class ignores still
    // counts. The base call must stay, because the value text test reads back what it stored.
    void setParameter(unsigned index, float value) override {
        ++calls;
        order += std::to_string(index);
        KxEffect::setParameter(index, value);
    }
    int calls = 0;
    // Indices are appended without a separator, so the string is unambiguous only for effects with
    // at most ten parameters.
    std::string order;
};

} // namespace

TEST(KxEffectBase, StartsWithTheStatedFieldsAndTables) {
    KxEffectDriver d;
    ProbeEffect fx(77, 3, d.info, nullptr);
    EXPECT_STREQ(fx.name, "KxEffect unspecified");
    EXPECT_EQ(fx.id, 77);
    EXPECT_EQ(fx.parameterCount, 3);
    EXPECT_EQ(fx.systemInfo, &d.info);
    EXPECT_EQ(fx.memoryManager, &d.memory);
    EXPECT_EQ(fx.syncMode, 0);
    EXPECT_EQ(fx.syncLists, nullptr);
    EXPECT_EQ(fx.gain, 0.5f);
    // The float nearest to the square root of 0.5, which is the equal power gain for the starting
    // amount of 0.5.
    EXPECT_EQ(fx.dryGain, 0.70710677f);
    EXPECT_EQ(fx.wetGain, 0.70710677f);
    EXPECT_EQ(fx.dryWetAmount, 0.5f);
    EXPECT_EQ(fx.failed, 0);
    for (unsigned i = 0; i < 3; ++i) {
        EXPECT_EQ(fx.values[i], 0.0f);
        EXPECT_EQ(fx.defaults[i], 0.5f);
        EXPECT_STREQ(fx.names[i], "no name set");
    }
}

TEST(KxEffectBase, ACountOfZeroHasNoTables) {
    KxEffectDriver d;
    ProbeEffect fx(1, 0, d.info, nullptr);
    EXPECT_EQ(fx.values, nullptr);
    EXPECT_EQ(fx.names, nullptr);
    EXPECT_EQ(fx.defaults, nullptr);
    char out[KxEffect::kTextSize];
    fx.getParameterName(0, out);
    EXPECT_STREQ(out, "unused");
    fx.setParameter(0, 1.0f); // nothing to store into, and no fault
    fx.resetParameter();
    // The single call is the direct one above; with a count of zero, resetParameter has no index
    // to send through setParameter.
    EXPECT_EQ(fx.calls, 1);
}

// With two parameters, index 2 is the first one outside. The two forms of getParameterName differ
// there: the one filling a buffer writes "unused", the one returning a pointer gives "fail".
TEST(KxEffectBase, IndicesAtOrAboveTheCountAnswerTheFallbacks) {
    KxEffectDriver d;
    ProbeEffect fx(1, 2, d.info, nullptr);
    char out[KxEffect::kTextSize];
    fx.getParameterName(2, out);
    EXPECT_STREQ(out, "unused");
    EXPECT_STREQ(fx.getParameterName(2), "fail");
    EXPECT_STREQ(fx.getParameterName(1), "no name set");
    EXPECT_EQ(fx.getDefaultValue(2), 0.0f);
    EXPECT_EQ(fx.getDefaultValue(-1), 0.0f);
    EXPECT_EQ(fx.getDefaultValue(1), 0.5f);
}

TEST(KxEffectBase, BaseOperationsAnswerTheirNeutralValues) {
    KxEffectDriver d;
    ProbeEffect fx(1, 2, d.info, nullptr);
    EXPECT_EQ(fx.getFX(5), &fx);
    EXPECT_EQ(fx.getAttribute(0), 0);
    EXPECT_EQ(fx.getSilenceValue(0), -1.0f);
    EXPECT_FALSE(fx.hasAttribute(0));
    EXPECT_EQ(fx.getEffectAttribute(), 0);
    EXPECT_FALSE(fx.hasEffectAttribute());
    EXPECT_TRUE(fx.prepare());
    EXPECT_TRUE(fx.prepareWithTotalRunTime(3.0, true));
    EXPECT_FALSE(fx.needsClock());
    EXPECT_FALSE(fx.getBipolarDisplay(1));
    EXPECT_EQ(fx.getNumSteps(0, 0), 0.0f);
    std::vector<std::string> menu;
    fx.fillParamMenu(0, menu);
    EXPECT_TRUE(menu.empty());
    // Unequal values with opposite signs, so swapped or summed channels would show up too.
    float l = 0.25f, r = -0.5f;
    fx.process(&l, &r);
    fx.blockprocess(&l, &r, 1);
    fx.blockprocessWet(&l, &r, 1);
    EXPECT_EQ(l, 0.25f);
    EXPECT_EQ(r, -0.5f);
}

TEST(KxEffectBase, ValueTextsArePrintfOfTheValue) {
    KxEffectDriver d;
    ProbeEffect fx(1, 2, d.info, nullptr);
    char out[KxEffect::kTextSize];
    // The overload that takes a value prints that value and not the stored one, which is still 0
    // here; the shorter overload further down reads the store.
    fx.getParameterValueString(0, 0.25f, out);
    EXPECT_STREQ(out, "0.250000");
    fx.getParameterValueStringWithMode(1, 'x', 0.5f, out);
    EXPECT_STREQ(out, "0.500000");
    fx.setParameter(1, 0.75f);
    fx.getParameterValueString(1, out);
    EXPECT_STREQ(out, "0.750000");
    // A huge value is cut to the buffer, never written past it.
    fx.getParameterValueString(0, 3e38f, out);
    // Printed with six decimals, 3e38 takes 39 digits, a point and 6 more digits, 46 characters in
    // all. The check therefore holds only while kTextSize is at most 47.
    EXPECT_EQ(std::strlen(out), KxEffect::kTextSize - 1);
}

TEST(KxEffectBase, SetNameKeepsAtMost35Characters) {
    KxEffectDriver d;
    ProbeEffect fx(1, 0, d.info, nullptr);
    fx.setName("Reverb");
    EXPECT_STREQ(fx.name, "Reverb");
    // Forty characters go in and the first 35 stay, ending at the fourth digit 4.
    fx.setName("0123456789012345678901234567890123456789");
    EXPECT_STREQ(fx.name, "01234567890123456789012345678901234");
}

// One point of the law: wet is the square root of amount, dry the square root of 1 - amount. An
// amount of 0.25 gives 0.5 and about 0.866; at 1.5 the dry term would be the root of -0.5, so it
// is held at 0 while wet rises to about 1.22.
struct DryWetCase {
    float amount;
    float wet;
    float dry;
};

class KxEffectDryWet : public ::testing::TestWithParam<DryWetCase> {};

TEST_P(KxEffectDryWet, FollowsTheEqualPowerLaw) {
    KxEffectDriver d;
    ProbeEffect fx(1, 0, d.info, nullptr);
    const DryWetCase c = GetParam();
    fx.setdrywet(c.amount);
    // The amount is stored as given, even 1.5; only the gain is limited.
    EXPECT_EQ(fx.dryWetAmount, c.amount);
    EXPECT_EQ(fx.wetGain, c.wet);
    EXPECT_EQ(fx.dryGain, c.dry);
}

INSTANTIATE_TEST_SUITE_P(Amounts, KxEffectDryWet,
                         ::testing::Values(DryWetCase{0.0f, 0.0f, 1.0f}, DryWetCase{1.0f, 1.0f, 0.0f},
                                           DryWetCase{0.5f, std::sqrt(0.5f), std::sqrt(0.5f)},
                                           DryWetCase{0.25f, 0.5f, std::sqrt(0.75f)},
                                           // outside 0..1 a gain stops at 0 instead of NaN
                                           DryWetCase{1.5f, std::sqrt(1.5f), 0.0f}));

TEST(KxEffectBase, SetSyncModeReappliesEveryValueInIndexOrderEvenWhenUnchanged) {
    KxEffectDriver d;
    ProbeEffect fx(1, 3, d.info, nullptr);
    fx.setSyncMode(kSyncFilterFull);
    EXPECT_EQ(fx.calls, 3);
    EXPECT_EQ(fx.order, "012");
    fx.setSyncMode(kSyncFilterStraightTriplet);
    EXPECT_EQ(fx.syncMode, 2);
    // Each switch appends one full pass, so "012" becomes "012012". No value was set in between,
    // which shows that the pass doesn't depend on a changed value.
    EXPECT_EQ(fx.order, "012012");
}

TEST(KxEffectBase, BruteForceResetLandsEveryRampAndRestoresTheContext) {
    KxEffectDriver d;
    auto& reverb = d.emplace<KxReverb2>(KxLaneCalls().withDry(5).onRate(KxLaneCalls::kReset | KxLaneCalls::kPrepare),
                                        191, d.info);
    reverb.setParameter(3, 0.2f);
    reverb.setParameter(5, 0.4f);
    reverb.setdrywet(0.9f);
    // Copied before the reset for comparison afterwards. The amp below is built on the same info,
    // so a value left altered would reach it as well.
    const float ticksPerMs = d.info.ticksPerMs;
    const float ramp = d.info.tickRecip;
    reverb.bruteForceReset();
    // A ramp has landed when its step is 0 and its level equals the target. The wet level is the
    // plain amount 0.9, not its square root of about 0.949.
    EXPECT_EQ(reverb.wetStep, 0.0f);
    EXPECT_EQ(reverb.wetLevel, 0.9f);
    EXPECT_EQ(reverb.widthStep, 0.0f);
    EXPECT_EQ(reverb.width, 0.2f);
    EXPECT_EQ(reverb.dryStep, 0.0f);
    EXPECT_EQ(reverb.dryLevel, 0.4f);
    EXPECT_EQ(d.info.ticksPerMs, ticksPerMs);
    EXPECT_EQ(d.info.tickRecip, ramp);

    KxStereoPanAmp amp(183, d.info);
    // Non-zero values go in first, so that the zeros after the reset can't simply be left over
    // from construction.
    amp.setParameter(0, 0.1f);
    amp.setParameter(1, 0.9f);
    amp.bruteForceReset();
    // Its setParameter never writes the value table, so the stored zeros come back.
    EXPECT_EQ(amp.leftStep, 0.0f);
    EXPECT_EQ(amp.rightStep, 0.0f);
    EXPECT_EQ(amp.leftGain, 0.0f);
    EXPECT_EQ(amp.rightGain, 0.0f);
}

TEST(KxEffectBase, TheSyncModeSelectsAListOfThePowerList) {
    KxEffectDriver d;
    ProbeEffect none(1, 1, d.info, nullptr);
    // Without a power list the lookup answers null, so callers have to check before reading the
    // count.
    EXPECT_EQ(none.currentSyncList(), nullptr);
    KxPowerSyncList* power = getDefaultPowerSyncList();
    ProbeEffect fx(1, 1, d.info, power);
    EXPECT_EQ(fx.currentSyncList(), power->lists[0]);
    fx.setSyncMode(kSyncFilterStraightDotted);
    EXPECT_EQ(fx.currentSyncList(), power->lists[3]);
    // Ties the test to the length of the default list; adding or removing an entry there means
    // updating this number.
    EXPECT_EQ(fx.currentSyncList()->count, 12u);
    // A mode outside the four lists reads the full list rather than past the array.
    fx.setSyncMode(static_cast<KxSyncFilter>(9));
    EXPECT_EQ(fx.currentSyncList(), power->lists[0]);
}
