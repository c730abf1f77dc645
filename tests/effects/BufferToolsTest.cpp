// The pieces that every buffer effect shares: the gate, the wet ramp with its
// equal-power gains, ring arithmetic, the damped low-pass and value texts.
#include "KxDampedLowpass.h"
#include "KxGate.h"
#include "KxRing.h"
#include "KxValueText.h"
#include "KxWetRamp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {
KxWetRamp rampAt(float current, float step) {
    KxWetRamp ramp;
    ramp.current = current;
    ramp.step = step;
    return ramp;
}
} // namespace

TEST(Gate, ReactsOnlyToAChangeOfItsValue) {
    struct Case {
        std::vector<float> values;
        std::vector<KxGateChange> changes;
    };
    using G = KxGateChange;
    const Case cases[] = {
        {{0.0f, 1.0f, 1.0f}, {G::none, G::open, G::none}},      // captures once
        {{0.0f, 1.0f, 2.0f}, {G::none, G::open, G::open}},      // captures, then re-triggers
        {{1.0f, 0.0f, 0.0f}, {G::open, G::close, G::none}},     // stops once
        {{2.0f, 1.0f, 2.0f, 0.0f}, {G::open, G::open, G::open, G::close}},
    };
    for (const Case& c : cases) {
        KxGate gate;
        for (size_t i = 0; i < c.values.size(); ++i) {
            EXPECT_EQ(gate.change(c.values[i]), c.changes[i]) << "step " << i;
            EXPECT_EQ(gate.last, c.values[i]);
        }
    }
}

TEST(WetRamp, StepsTowardItsTargetAndSnapsInsideItsWindow) {
    KxWetRamp ramp;
    ramp.clock(1.0f, 0.015625f, -1e-7f, 1e-8f);
    EXPECT_FLOAT_EQ(ramp.step, 0.015625f);
    EXPECT_EQ(ramp.current, 0.0f);

    // A step of 5e-9 lies inside (-1e-7, 1e-8): the level lands on its target.
    KxWetRamp near = rampAt(0.5f, 0.0f);
    near.clock(0.5f + 64 * 5e-9f, 0.015625f, -1e-7f, 1e-8f);
    EXPECT_EQ(near.step, 0.0f);
    EXPECT_EQ(near.current, 0.5f + 64 * 5e-9f);
    // The same distance upward stays a ramp with the window (-1e-7, 1e-9).
    KxWetRamp narrow = rampAt(0.5f, 0.0f);
    narrow.clock(0.5f + 64 * 5e-9f, 0.015625f, -1e-7f, 1e-9f);
    EXPECT_NE(narrow.step, 0.0f);
}

TEST(EqualPowerGains, SweepFromTheTickStartLevelToItsEndLevelInFramesPlusOneSteps) {
    KxWetRamp ramp = rampAt(0.0f, 0.015625f);
    EXPECT_TRUE(ramp.sweep(64, 64));
    KxEqualPowerGains g = ramp.gains;
    EXPECT_EQ(ramp.current, 1.0f);
    EXPECT_EQ(g.wet, 0.0f);
    EXPECT_EQ(g.dry, 1.0f);
    EXPECT_FLOAT_EQ(g.wetIncrement, 1.0f / 65.0f);
    EXPECT_FLOAT_EQ(g.dryIncrement, -1.0f / 65.0f);
    for (int i = 0; i < 64; ++i) g.advance();
    EXPECT_NEAR(g.wet, 64.0f / 65.0f, 1e-6f);  // one increment short of the end gain

    // Half way: both gains are the square root of one half.
    KxWetRamp half = rampAt(0.5f, 0.0f);
    half.sweep(64, 64);
    g = half.gains;
    EXPECT_FLOAT_EQ(g.wet, std::sqrt(0.5f));
    EXPECT_FLOAT_EQ(g.dry, std::sqrt(0.5f));
    EXPECT_EQ(g.wetIncrement, 0.0f);
}

TEST(EqualPowerGains, LimitTheLevelToZeroToOneAndTreatNaNAsSilent) {
    KxWetRamp over = rampAt(0.9f, 0.01f);
    over.sweep(64, 64);
    KxEqualPowerGains g = over.gains;
    EXPECT_EQ(over.current, 1.0f);
    EXPECT_TRUE(std::isfinite(g.dryIncrement));

    KxWetRamp poisoned = rampAt(std::numeric_limits<float>::quiet_NaN(), 0.0f);
    poisoned.sweep(64, 64);
    g = poisoned.gains;
    EXPECT_EQ(poisoned.current, 0.0f);
    EXPECT_EQ(g.wet, 0.0f);
    EXPECT_EQ(g.dry, 1.0f);
}

TEST(EqualPowerGains, DryPassScalesEachSampleByItsOwnPosition) {
    KxWetRamp ramp = rampAt(0.0f, 0.25f);
    ramp.sweep(4, 4);  // 0 -> 1 over 4 samples
    KxEqualPowerGains g = ramp.gains;
    std::vector<float> l(4, 1.0f), r(4, 2.0f);
    kxApplyDryGain(g, l.data(), r.data(), 4);
    for (int i = 0; i < 4; ++i) {
        const float expected = 1.0f - static_cast<float>(i + 1) / 5.0f;
        EXPECT_NEAR(l[i], expected, 1e-6f);
        EXPECT_NEAR(r[i], 2.0f * expected, 1e-6f);
    }
}

// A tick that reaches the effect in pieces (the host's block ended inside it) sweeps as
// one that comes whole: the same gains at every sample, the same level at its end.
TEST(EqualPowerGains, ATickInPiecesSweepsAsAWholeTick) {
    // Wet and dry gain of every sample over four ticks, each tick cut into `pieces`.
    auto sweepIn = [](const std::vector<int>& pieces) {
        KxWetRamp ramp = rampAt(0.2f, 0.0f);
        std::vector<float> gains;
        for (float target : {0.9f, 0.9f, 0.0f, 0.4f}) {
            ramp.clock(target, 0.015625f, -1e-7f, 1e-8f);
            bool first = true;
            for (int n : pieces) {
                EXPECT_EQ(ramp.sweep(n, 64), first);
                first = false;
                std::vector<float> l(static_cast<size_t>(n), 1.0f), r = l;
                kxApplyDryGain(ramp.gains, l.data(), r.data(), n);
                for (int i = 0; i < n; ++i) {
                    ramp.gains.advanceWet();
                    gains.push_back(ramp.gains.wet);
                    gains.push_back(l[static_cast<size_t>(i)]);
                }
            }
        }
        return gains;
    };
    const std::vector<float> whole = sweepIn({64});
    for (const std::vector<int>& pieces : {std::vector<int>{1, 63}, std::vector<int>{13, 13, 13, 13, 12},
                                           std::vector<int>{36, 28}, std::vector<int>{63, 1}}) {
        const std::vector<float> split = sweepIn(pieces);
        ASSERT_EQ(split.size(), whole.size());
        for (size_t i = 0; i < whole.size(); ++i)
            ASSERT_EQ(split[i], whole[i]) << pieces.size() << " pieces, value " << i;
    }
}

// Only a driver that passes more than a tick between two clocks sweeps over its call.
TEST(EqualPowerGains, ACallLongerThanATickSweepsOverTheCall) {
    KxWetRamp ramp = rampAt(0.0f, 0.25f / 64.0f);
    EXPECT_TRUE(ramp.sweep(128, 64));
    EXPECT_FLOAT_EQ(ramp.current, 0.5f);
    EXPECT_FLOAT_EQ(ramp.gains.wetIncrement, std::sqrt(0.5f) / 129.0f);
    EXPECT_TRUE(ramp.sweep(1, 64));  // nothing of that sweep is left
}

TEST(Ring, WritesWrapAtTheEndAndAPositionAtTheEndWrapsAtTheNextWrite) {
    std::vector<float> ring(8, 0.0f);
    size_t pos = 6;
    const float a[5] = {1, 2, 3, 4, 5};
    kxWriteRing(ring.data(), 8, pos, a, 5);
    EXPECT_EQ(pos, 3u);
    EXPECT_EQ(ring, (std::vector<float>{3, 4, 5, 0, 0, 0, 1, 2}));

    pos = 5;
    kxWriteRing(ring.data(), 8, pos, a, 3);  // ends exactly at the end
    EXPECT_EQ(pos, 8u);
    kxWriteRing(ring.data(), 8, pos, a + 3, 2);
    EXPECT_EQ(pos, 2u);
    EXPECT_EQ(ring, (std::vector<float>{4, 5, 5, 0, 0, 1, 2, 3}));

    // A block longer than the ring keeps its newest samples.
    const float longBlock[11] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    pos = 0;
    kxWriteRing(ring.data(), 8, pos, longBlock, 11);
    EXPECT_EQ(pos, 3u);
    EXPECT_EQ(ring, (std::vector<float>{8, 9, 10, 3, 4, 5, 6, 7}));
}

TEST(Ring, UnrollsOldestSampleFirst) {
    const std::vector<float> ring{8, 9, 10, 3, 4, 5, 6, 7};
    std::vector<float> out(8);
    for (size_t pos : {size_t{3}}) {
        kxUnrollRing(ring.data(), 8, pos, out.data());
        EXPECT_EQ(out, (std::vector<float>{3, 4, 5, 6, 7, 8, 9, 10}));
    }
    kxUnrollRing(ring.data(), 8, 8, out.data());  // at the end: as at 0
    EXPECT_EQ(out, ring);
}

TEST(Ring, ReadsBetweenSamplesLinearly) {
    const float b[3] = {1.0f, 3.0f, -1.0f};
    EXPECT_EQ(kxReadBetween(b, 0.0f), 1.0f);
    EXPECT_EQ(kxReadBetween(b, 0.25f), 1.5f);
    EXPECT_EQ(kxReadBetween(b, 1.5f), 1.0f);
}

// A snapshot reads as the ring stood when it was taken, however the ring is written
// afterwards, in blocks shorter or longer than the ring; once settled it no longer
// needs the ring at all.
TEST(Ring, ASnapshotReadsAsTheRingStoodWhenTakenWhateverIsWrittenAfter) {
    struct Case {
        size_t length, position, eagerFrom;
        std::vector<int> blocks;
        bool settleAfterFirst;
    };
    const Case cases[] = {{8, 3, 8, {1, 2, 5, 11}, false},
                          {8, 8, 6, {3, 3, 3}, false},  // a position at the end counts as 0
                          {8, 0, 8, {20}, false},
                          {5, 4, 5, {1, 1, 1, 1, 1, 1, 1}, false},
                          {8, 5, 8, {2, 4, 4}, true},
                          {8, 2, 3, {1, 9}, true}};
    for (const Case& c : cases) {
        std::vector<float> ringL(c.length), ringR(c.length);
        for (size_t i = 0; i < c.length; ++i) {
            ringL[i] = static_cast<float>(i + 1);
            ringR[i] = -static_cast<float>(i + 1);
        }
        std::vector<float> expectedL(c.length), expectedR(c.length);
        kxUnrollRing(ringL.data(), c.length, c.position, expectedL.data());
        kxUnrollRing(ringR.data(), c.length, c.position, expectedR.data());
        std::vector<float> copyL(c.length, 0.0f), copyR(c.length, 0.0f);
        KxRingSnapshot snapshot;
        snapshot.take(c.position, c.length, c.eagerFrom);
        for (size_t j = c.eagerFrom; j < c.length; ++j) {  // the caller's own part
            copyL[j] = ringL[snapshot.ringIndex(j)];
            copyR[j] = ringR[snapshot.ringIndex(j)];
        }
        size_t position = c.position;
        float next = 100.0f;
        for (size_t b = 0; b < c.blocks.size(); ++b) {
            std::vector<float> block(static_cast<size_t>(c.blocks[b]));
            for (float& v : block) v = next++;
            snapshot.beforeWrite(ringL.data(), ringR.data(), copyL.data(), copyR.data(), block.size());
            size_t p = position;
            kxWriteRing(ringL.data(), c.length, p, block.data(), c.blocks[b]);
            kxWriteRing(ringR.data(), c.length, position, block.data(), c.blocks[b]);
            if (b == 0 && c.settleAfterFirst) {
                snapshot.settle(ringL.data(), ringR.data(), copyL.data(), copyR.data());
                EXPECT_FALSE(snapshot.pending());
                std::fill(ringL.begin(), ringL.end(), -1.0f);  // the ring moves on or is resized
                std::fill(ringR.begin(), ringR.end(), -1.0f);
            }
            for (size_t j = 0; j < c.length; ++j) {
                EXPECT_EQ(snapshot.at(ringL.data(), copyL.data(), j), expectedL[j]) << c.position << " " << b << " " << j;
                EXPECT_EQ(snapshot.at(ringR.data(), copyR.data(), j), expectedR[j]) << c.position << " " << b << " " << j;
            }
        }
        EXPECT_FALSE(snapshot.pending()) << c.position;
    }
}

// Saving a range ahead fills exactly the copy indices of that range that are not saved
// yet (nor the caller's own) with the values the snapshot reads there, so that a reader
// of that range may use the copy alone; later writes leave the copy as it should be.
TEST(Ring, ASnapshotSavedAheadHoldsTheRangeInItsCopyAlone) {
    struct Case {
        size_t position, eagerFrom, first, last;
        int writtenBefore;
    };
    constexpr size_t kLength = 8;
    const Case cases[] = {{3, 8, 2, 6, 0},   // the range crosses the ring's end
                          {3, 8, 0, 7, 2},   // partly saved already
                          {6, 5, 3, 7, 0},   // reaches into the caller's own part
                          {0, 8, 5, 5, 1},   // one index
                          {4, 8, 6, 2, 0},   // an empty range
                          {2, 8, 0, 7, 9}};  // everything saved already
    for (const Case& c : cases) {
        std::vector<float> ringL(kLength), ringR(kLength);
        for (size_t i = 0; i < kLength; ++i) {
            ringL[i] = static_cast<float>(i + 1);
            ringR[i] = -static_cast<float>(i + 1);
        }
        std::vector<float> expectedL(kLength), expectedR(kLength);
        kxUnrollRing(ringL.data(), kLength, c.position, expectedL.data());
        kxUnrollRing(ringR.data(), kLength, c.position, expectedR.data());
        constexpr float kUntouched = 1000.0f;
        std::vector<float> copyL(kLength, kUntouched), copyR(kLength, kUntouched);
        KxRingSnapshot snapshot;
        snapshot.take(c.position, kLength, c.eagerFrom);
        size_t position = c.position;
        std::vector<float> block(static_cast<size_t>(c.writtenBefore), 50.0f);
        snapshot.beforeWrite(ringL.data(), ringR.data(), copyL.data(), copyR.data(), block.size());
        size_t p = position;
        kxWriteRing(ringL.data(), kLength, p, block.data(), c.writtenBefore);
        kxWriteRing(ringR.data(), kLength, position, block.data(), c.writtenBefore);
        const std::vector<float> savedL = copyL;
        const size_t savedUpTo = std::min<size_t>(static_cast<size_t>(c.writtenBefore), c.eagerFrom);

        snapshot.saveAhead(ringL.data(), copyL.data(), c.first, c.last);
        snapshot.saveAhead(ringR.data(), copyR.data(), c.first, c.last);
        for (size_t j = 0; j < kLength; ++j) {
            const bool filled = j >= savedUpTo && j < c.eagerFrom && j >= c.first && j <= c.last;
            if (filled) {
                EXPECT_EQ(copyL[j], expectedL[j]) << c.position << " " << j;
                EXPECT_EQ(copyR[j], expectedR[j]) << c.position << " " << j;
            } else {
                EXPECT_EQ(copyL[j], savedL[j]) << c.position << " " << j;
            }
        }
        EXPECT_EQ(snapshot.pending(), savedUpTo < c.eagerFrom);

        // The ring moves on over everything: the copy ends as the ring stood.
        std::vector<float> more(kLength, 70.0f);
        snapshot.beforeWrite(ringL.data(), ringR.data(), copyL.data(), copyR.data(), more.size());
        for (size_t j = 0; j < c.eagerFrom; ++j) {
            EXPECT_EQ(copyL[j], expectedL[j]) << c.position << " " << j;
            EXPECT_EQ(copyR[j], expectedR[j]) << c.position << " " << j;
        }
    }
}

TEST(DampedLowpass, PassesAConstantAndDampsHighFrequenciesMoreAtASmallerCoefficient) {
    KxDampedLowpass constant;
    float settled = 0.0f;
    for (int i = 0; i < 2000; ++i) settled = constant.process(1.0f, 0.1f);
    EXPECT_NEAR(settled, 1.0f, 1e-4f);

    // A tone at a quarter of the sample rate: f = 1 keeps most of it, f = 0.1 little.
    KxDampedLowpass open, dark;
    float openPeak = 0.0f, darkPeak = 0.0f;
    const float tone[4] = {0.0f, 1.0f, 0.0f, -1.0f};
    for (int i = 0; i < 400; ++i) {
        const float a = open.process(tone[i % 4], 1.0f);
        const float b = dark.process(tone[i % 4], 0.1f);
        if (i >= 200) {
            openPeak = std::max(openPeak, std::fabs(a));
            darkPeak = std::max(darkPeak, std::fabs(b));
        }
    }
    EXPECT_GT(openPeak, 0.5f);
    EXPECT_LT(darkPeak, 0.05f);

    // First samples at f = 1: high = 1, band = 1, low = 1; then high = -0.73,
    // band = 0.27, low = 1.27.
    KxDampedLowpass one;
    EXPECT_EQ(one.process(1.0f, 1.0f), 1.0f);
    EXPECT_FLOAT_EQ(one.process(1.0f, 1.0f), 1.27f);
}

TEST(ValueText, PercentPrecisionFollowsTheSizeAndBipolarEndsAreExact) {
    struct Case {
        float v;
        const char* percent;
        const char* bipolar;
    };
    const Case cases[] = {
        {0.0f, "0.00 %", "-100 %"},     {0.05f, "5.00 %", "-90.0 %"}, {0.2f, "20.0 %", "-60.0 %"},
        {0.5f, "50.0 %", "0.0 %"},      {1.0f, "100 %", "100 %"},     {0.99999f, "100.0 %", "100.0 %"},
        {0.00009f, "0.01 %", "-100 %"},
    };
    for (const Case& c : cases) {
        char text[32];
        kxPercentText(c.v, text, sizeof text);
        EXPECT_STREQ(text, c.percent) << c.v;
        kxBipolarText(c.v, text, sizeof text);
        EXPECT_STREQ(text, c.bipolar) << c.v;
    }
}
