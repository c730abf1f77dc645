#include "KxEffectDriver.h"
#include "KxSampleTools.h"
#include "KxSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace kxtest;

namespace {

// Frees what a capture appends as every caller must: each record's array, then the
// record (the sanitizer build fails on a leak or a second free of either).
struct Cycles {
    std::vector<KxWaveCycle*> list;
    ~Cycles() {
        for (KxWaveCycle* c : list) {
            delete[] c->data;
            delete c;
        }
    }
};

// A sine of period 20 samples that never lands on 0.
Signal period20(size_t frames) {
    Signal x(frames);
    for (size_t i = 0; i < frames; ++i) x[i] = std::sin(2.0f * 3.14159265f * (static_cast<float>(i) + 0.5f) / 20.0f);
    return x;
}

} // namespace

TEST(KxSampleTools, SineFadesStartAndEndExactly) {
    Signal up(100, 1.0f), down(100, 1.0f);
    sinefade(up.data(), up.size(), true);
    sinefade(down.data(), down.size(), false);
    EXPECT_EQ(up[0], 0.0f);
    EXPECT_EQ(down[0], 1.0f);
    EXPECT_LT(up[99], 1.0f);
    EXPECT_GT(up[99], 0.999f);
    EXPECT_GT(down[99], 0.0f);
    EXPECT_LT(down[99], 0.02f);
    for (size_t i = 1; i < 100; ++i) {
        EXPECT_GT(up[i], up[i - 1]);
        EXPECT_LT(down[i], down[i - 1]);
        EXPECT_EQ(up[i], std::sin(static_cast<float>(static_cast<double>(i) * (1.5707963267948966 / 100.0))));
    }
    float untouched = 0.7f;
    sinefade(&untouched, 0, true);
    EXPECT_EQ(untouched, 0.7f);
}

TEST(KxSampleTools, NormalizeScalesToTheTargetAndLeavesNearSilenceAlone) {
    Signal x = {0.25f, -0.5f, 0.1f};
    normalize(x.data(), x.size(), 1.0f);
    EXPECT_EQ(x, (Signal{0.5f, -1.0f, 0.2f}));
    for (float quiet : {1e-6f, 5e-7f, 0.0f}) {
        Signal q = {quiet, -quiet * 0.5f};
        const Signal before = q;
        normalize(q.data(), q.size(), 1.0f);
        EXPECT_EQ(q, before);
    }
}

TEST(KxSampleTools, RemoveDCOfAConstantGivesZeros) {
    for (float c : {0.3f, -1.7f, 1e-3f}) {
        Signal x(1001, c);
        removeDC(x.data(), x.size());
        for (float v : x) ASSERT_EQ(v, 0.0f);
    }
    Signal x = {1.0f, 3.0f};
    removeDC(x.data(), 2);
    EXPECT_EQ(x, (Signal{-1.0f, 1.0f}));
}

TEST(KxSampleTools, PeakAndMagnitudeSums) {
    const Signal x = {0.5f, -2.0f, 1.0f, -0.25f, 0.125f, 3.0f, -1.0f};
    EXPECT_EQ(getMaxPeak(x.data(), 7), 3.0f);
    EXPECT_EQ(getMaxPeak(x.data(), 0), 0.0f);
    alignas(16) float aligned[7];
    std::copy(x.begin(), x.end(), aligned);
    EXPECT_FLOAT_EQ(getIntegralAlignedBuffer(aligned, 7), 7.875f);
    EXPECT_FLOAT_EQ(getIntegralAlignedBuffer(aligned, 4), 3.75f);
    EXPECT_FLOAT_EQ(getIntegralAlignedBuffer(aligned, 5), 3.875f);
}

TEST(KxSampleTools, BlockedIntegralSumsWholeBlocksAndIgnoresAPartialTail) {
    const Signal x = {1, -1, 2, -2, 3, -3, 4};
    float out[4] = {-9, -9, -9, -9};
    getBlockedIntegral(x.data(), 7, out, 2);
    EXPECT_EQ(out[0], 2.0f);
    EXPECT_EQ(out[1], 4.0f);
    EXPECT_EQ(out[2], 6.0f);
    EXPECT_EQ(out[3], -9.0f);  // the tail's sample 4 has no entry
    getBlockedIntegral(x.data(), 0, out, 2);
    getBlockedIntegral(x.data(), 7, out, 0);
    EXPECT_EQ(out[0], 2.0f);
}

TEST(KxSampleTools, CompareBufferIsTheMeanDistanceToTheNextNSamples) {
    const Signal x = {1, 2, 3, 1, 1, 1};
    EXPECT_FLOAT_EQ(compareBuffer(x.data(), 3, 0.0f), (0.0f + 1.0f + 2.0f) / 3.0f);
    EXPECT_EQ(compareBuffer(x.data(), 0, 0.0f), 0.0f);
}

TEST(KxSampleTools, RepeatSearchesFindThePeriodWithTheirGatesTiesAndEmptyResults) {
    // A period of 37 samples: each search finds it in [20, 60).
    const Signal x = sine(200, 44100.0 / 37.0, 44100.0, 0.8f, 0.4);
    std::vector<float> scratch(60, -1.0f);
    EXPECT_EQ(getRepeatposition(x.data(), scratch.data(), 20, 60), 37);
    EXPECT_EQ(scratch[0], 0.0f);
    EXPECT_GE(getRepeatpositionFast(x.data(), scratch.data(), 20, 60), 36);
    EXPECT_LE(getRepeatpositionFast(x.data(), scratch.data(), 20, 60), 38);
    EXPECT_EQ(getRepeatpositionFast(x.data(), scratch.data(), 20, 60), 37);
    alignas(16) float aligned[200];
    std::copy(x.begin(), x.end(), aligned);
    EXPECT_EQ(getRepeatPositionSSE(aligned, 20, 60), 37u);

    // Empty ranges.
    EXPECT_EQ(getRepeatposition(x.data(), scratch.data(), 60, 60), -1);
    EXPECT_EQ(getRepeatpositionFast(x.data(), scratch.data(), 61, 60), -1);
    EXPECT_EQ(getRepeatPositionSSE(aligned, 60, 60), 0u);

    // Gates: nothing within 0.1 of the first sample, nothing at most 0.05 below it.
    Signal gated(120, 0.0f);
    gated[0] = 1.0f;
    EXPECT_EQ(getRepeatposition(gated.data(), scratch.data(), 10, 60), -1);
    alignas(16) float low[120] = {};
    low[0] = 1.0f;
    EXPECT_EQ(getRepeatPositionSSE(low, 10, 60), 0u);
    // The fast search has no gate: it always answers.
    EXPECT_GE(getRepeatpositionFast(gated.data(), scratch.data(), 10, 60), 10);
    // The SSE gate is signed: samples above the first always pass.
    for (int i = 1; i < 120; ++i) low[i] = 2.0f;
    EXPECT_EQ(getRepeatPositionSSE(low, 10, 60), 10u);

    // Ties keep the earlier position.
    Signal flat(120, 0.5f);
    EXPECT_EQ(getRepeatposition(flat.data(), scratch.data(), 7, 60), 7);
    alignas(16) float same[120];
    std::fill(same, same + 120, 0.5f);
    EXPECT_EQ(getRepeatPositionSSE(same, 7, 60), 7u);
    EXPECT_EQ(getRepeatpositionFast(flat.data(), scratch.data(), 7, 60), 7);
}

TEST(KxSampleTools, HalfWaveCaptureTakesEveryWholeHalfWaveWithAlternatingPolarity) {
    const Signal x = period20(205);
    Cycles c;
    EXPECT_TRUE(doWaveTableCatch(x.data(), x.size(), c.list));
    // Sign changes at 10, 20, ... 200; the half-wave from 200 runs to the end.
    ASSERT_EQ(c.list.size(), 19u);
    for (size_t k = 0; k < c.list.size(); ++k) {
        const KxWaveCycle& w = *c.list[k];
        const size_t start = 10 * (k + 1);
        EXPECT_EQ(w.length, 10);
        EXPECT_EQ(w.polarity, k % 2 == 0 ? 1.0f : -1.0f) << k;
        for (int j = 0; j < 10; ++j) ASSERT_EQ(w.data[j], x[start + static_cast<size_t>(j)]);
        EXPECT_EQ(w.data[10], w.data[9]);
        float sum = 0.0f;
        for (int j = 0; j < 10; ++j) sum += std::fabs(w.data[j]);
        EXPECT_FLOAT_EQ(w.level, sum / 10.0f);
    }
    // A half-wave of 4 samples is skipped, one of 5 kept.
    const Signal shortWaves = {1, -1, -1, -1, -1, 1, 1, 1, 1, 1, -1};
    Cycles s;
    doWaveTableCatch(shortWaves.data(), shortWaves.size(), s.list);
    ASSERT_EQ(s.list.size(), 1u);
    EXPECT_EQ(s.list[0]->length, 5);
    EXPECT_EQ(s.list[0]->polarity, -1.0f);
}

TEST(KxSampleTools, PitchedCaptureNeedsMoreThan12789KeptSamples) {
    KxEffectDriver d;
    for (size_t frames : {size_t{0}, size_t{100}, size_t{12789}}) {
        const Signal tone = sine(frames, 220.0, 44100.0, 0.5f);
        Cycles c;
        EXPECT_TRUE(doWaveTableCatchPitched(tone.data(), frames, d.info, c.list));
        EXPECT_TRUE(c.list.empty()) << frames;
    }
    // Long silences are dropped before counting: 20000 samples with a long gap keep too few.
    Signal gapped = sine(20000, 220.0, 44100.0, 0.5f);
    std::fill(gapped.begin() + 6000, gapped.begin() + 14000, 0.0f);
    Cycles g;
    doWaveTableCatchPitched(gapped.data(), gapped.size(), d.info, g.list);
    EXPECT_TRUE(g.list.empty());
}

TEST(KxSampleTools, PitchedCaptureTakesEvenlySpreadCyclesOfTheDetectedPeriod) {
    KxEffectDriver d;
    // Band 45 of a bank from note 12: note 57, 220 Hz, a period of 200 samples.
    const Signal tone = sine(60000, 220.0, 44100.0, 0.5f);
    Cycles c;
    EXPECT_TRUE(doWaveTableCatchPitched(tone.data(), tone.size(), d.info, c.list));
    // Every 60000 / 16 = 3750 samples over the 47211 positions after the analysis lead.
    ASSERT_EQ(c.list.size(), 13u);
    for (const KxWaveCycle* w : c.list) {
        EXPECT_EQ(w->length, 200);
        EXPECT_EQ(w->level, 1.0f);
        EXPECT_EQ(w->polarity, 1.0f);
    }
    const KxWaveCycle& last = *c.list.back();
    const size_t k = 12 * 3750;
    for (int j = 0; j < 199; ++j) ASSERT_EQ(last.data[j], tone[k + static_cast<size_t>(j)]);
    EXPECT_EQ(last.data[199], last.data[198]);
    EXPECT_EQ(last.data[200], last.data[198]);
}
