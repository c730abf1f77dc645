#include "KxEffectDriver.h"
#include "KxSignals.h"
#include "KxYinPitchDetector.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kxtest;

namespace {

// The period after each block of 100 samples.
std::vector<float> periods(KxYinPitchDetector& y, const Signal& x) {
    std::vector<float> out;
    for (size_t i = 0; i + 100 <= x.size(); i += 100) out.push_back(y.process(x.data() + i, 100));
    return out;
}

} // namespace

TEST(KxYinPitchDetector, InitSizesTheRingForATenthOfASecondAndEmptiesEverySlot) {
    for (float rate : {44100.0f, 48000.0f, 96000.0f}) {
        KxEffectDriver d(rate);
        KxYinPitchDetector y;
        y.init(&d.info);
        EXPECT_EQ(y.N, static_cast<uint32_t>(rate * 0.1));
        ASSERT_NE(y.ring, nullptr);
        for (int32_t p : y.crossingPosition) EXPECT_EQ(p, -1);
        EXPECT_EQ(y.period, 0.0f);
    }
    KxYinPitchDetector none;
    none.init(nullptr);
    EXPECT_EQ(none.ring, nullptr);
    EXPECT_EQ(none.process(nullptr, 0), 0.0f);
}

TEST(KxYinPitchDetector, FindsTheLowPeriodsAndTwiceAPeriodTooShortToAccept) {
    // The first period comes once the slot ring has gone round, slot 0 holds a crossing
    // and is not the reference: at the 18th upward crossing.
    struct Case {
        double hz;
        float period;
        size_t foundBy;  // samples
    };
    for (const Case& c : {Case{100.0, 441.0f, 8000}, Case{300.0, 294.0f, 8000}, Case{60.0, 735.0f, 13500}}) {
        KxEffectDriver d;
        KxYinPitchDetector y;
        y.init(&d.info);
        const Signal tone = sine(44100, c.hz, 44100.0, 0.5f, 0.3);
        const std::vector<float> p = periods(y, tone);
        // Found by then and kept from there on.
        for (size_t b = c.foundBy / 100; b < p.size(); ++b) ASSERT_NEAR(p[b], c.period, 0.25f) << c.hz << " Hz, block " << b;
        EXPECT_EQ(d.info.pitchPeriod, p.back());
        EXPECT_GT(d.info.pitchQuality, 0.0f);
        EXPECT_LT(d.info.pitchQuality, 0.05f);
    }
}

TEST(KxYinPitchDetector, QuietSignalsAndSilenceGiveNoPeriod) {
    for (float amplitude : {0.01f, 0.0f}) {
        KxEffectDriver d;
        KxYinPitchDetector y;
        y.init(&d.info);
        const Signal tone = sine(44100, 100.0, 44100.0, amplitude, 0.3);
        for (float p : periods(y, tone)) ASSERT_EQ(p, 0.0f) << amplitude;
        EXPECT_EQ(d.info.pitchPeriod, 0.0f);
    }
    // Silence after a tone keeps the period found.
    KxEffectDriver d;
    KxYinPitchDetector y;
    y.init(&d.info);
    const Signal tone = sine(22050, 100.0, 44100.0, 0.5f, 0.3);
    const float found = y.process(tone.data(), 22050);
    const Signal zeros(22050, 0.0f);
    EXPECT_EQ(y.process(zeros.data(), 22050), found);
}

TEST(KxYinPitchDetector, AnEmptyCallReturnsThePeriodAndResetEmptiesEverything) {
    KxEffectDriver d;
    KxYinPitchDetector y;
    y.init(&d.info);
    const Signal tone = sine(22050, 100.0, 44100.0, 0.5f, 0.3);
    const float found = y.process(tone.data(), 22050);
    ASSERT_NEAR(found, 441.0f, 0.25f);
    const uint32_t write = y.writePosition;
    EXPECT_EQ(y.process(tone.data(), 0), found);
    EXPECT_EQ(y.writePosition, write);
    y.reset();
    EXPECT_EQ(y.period, 0.0f);
    EXPECT_EQ(y.writePosition, 0u);
    EXPECT_EQ(y.newestSlot, 0u);
    EXPECT_EQ(y.referenceSlot, 0u);
    for (int k = 0; k < KxYinPitchDetector::kSlots; ++k) {
        EXPECT_EQ(y.crossingPosition[k], -1);
        EXPECT_EQ(y.level[k], 0.0f);
        EXPECT_EQ(y.crossingFraction[k], 0.0f);
    }
}

// Under the leak checker: every ring but the last is released on the way, the last
// with the detector.
TEST(KxYinPitchDetector, RepeatedAllocAndInitReleaseTheRingsTheyReplace) {
    KxEffectDriver d;
    KxYinPitchDetector y;
    y.alloc();  // without a context: nothing
    EXPECT_EQ(y.ring, nullptr);
    for (int i = 0; i < 5; ++i) {
        y.init(&d.info);
        y.alloc();
    }
    d.info.setSampleRate(22050.0f);
    y.alloc();
    EXPECT_EQ(y.N, 2205u);
    const Signal tone = sine(22050, 50.0, 22050.0, 0.5f, 0.3);
    EXPECT_NEAR(y.process(tone.data(), 22050), 441.0f, 0.25f);
}
