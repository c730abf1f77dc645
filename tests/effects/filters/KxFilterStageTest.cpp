/*
 * Checks a two-channel filter stage that looks up coefficients f and q in two grids and feeds them
 * to a recursion with low-, band- and high-pass outputs. setTwentyOverRate scales a frequency to a
 * column position and setRowValue gives the row position; setFrequency then brings f and q up to
 * date. The first tests cover that lookup, the later ones the recursion, sample by sample and by
 * measured tones.
 */
#include "KxFilterStage.h"
#include "KxSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

// With 20 / rate = 1 the frequency given is the column position x itself.
KxFilterStage stageAt(float x, float y) {
    KxFilterStage s(get121Filter1(), get121Filter2());
    s.setTwentyOverRate(1.0f);
    s.setRowValue(y);
    // Comes last because setRowValue on its own leaves q as it was.
    s.setFrequency(x, true);
    return s;
}

// The index is the position minus 0.5, truncated and not below 0, so a fraction can exceed 1 and
// extrapolate from the cell. Position 1.4 gives column 0 with fraction 1.4 and f = 1.4 * 0.28179 =
// 0.394506, while 1.5 gives column 1 with fraction 0.5 and f = 0.392855. From 10.5 on, the column
// stays 10 with fraction 0.
struct LookupCase {
    float x, y;
    int column;
    float columnFraction;
    int row;
    float rowFraction;
    float f, q;
};

TEST(FilterStage, LooksUpInterpolatedCoefficientsAtTheTablePoints) {
    const LookupCase cases[] = {
        {0.0f, 0.0f, 0, 0.0f, 0, 0.0f, 0.0f, 2.0f},
        {2.0f, 0.0f, 1, 1.0f, 0, 0.0f, 0.50392f, 1.49608f},
        {0.0f, 9.4f, 0, 0.0f, 8, 1.4f, 0.0f, 0.120772f},
        {0.0f, 9.8f, 0, 0.0f, 9, 0.8f, 0.0f, 0.03984f},
        {1.4f, 0.0f, 0, 1.4f, 0, 0.0f, 0.394506f, 1.605494f},
        {1.5f, 0.0f, 1, 0.5f, 0, 0.0f, 0.392855f, 1.607145f},
        {0.3f, 0.0f, 0, 0.3f, 0, 0.0f, 0.3f * 0.28179f, 0.7f * 2.0f + 0.3f * 1.71821f},
        {10.5f, 0.0f, 10, 0.0f, 0, 0.0f, 1.0f, 1.0f},
        {10.5f, 9.8f, 10, 0.0f, 9, 0.8f, 1.0f, 1.0f},
        {37.0f, 4.0f, 10, 0.0f, 3, 1.0f, 1.0f, 1.0f},
        {10.49f, 0.0f, 9, 1.49f, 0, 0.0f, 0.99928f + 1.49f * (1.0f - 0.99928f),
         1.00072f + 1.49f * (1.0f - 1.00072f)},
    };
    for (const LookupCase& c : cases) {
        const KxFilterStage s = stageAt(c.x, c.y);
        SCOPED_TRACE(testing::Message() << "x " << c.x << " y " << c.y);
        EXPECT_EQ(s.column, c.column);
        EXPECT_NEAR(s.columnFraction, c.columnFraction, 1e-6);
        EXPECT_EQ(s.row, c.row);
        EXPECT_NEAR(s.rowFraction, c.rowFraction, 1e-6);
        EXPECT_NEAR(s.f, c.f, 2e-6);
        EXPECT_NEAR(s.q, c.q, 2e-6);
    }
}

TEST(FilterStage, ColumnFollowsTheFrequencyAsAFractionOfTheSampleRate) {
    KxFilterStage s;
    s.setTwentyOverRate(20.0f / 44100.0f);
    s.setRowValue(0.0f);
    s.setFrequency(44100.0f / 20.0f * 3.0f, true);   // column 3 exactly
    EXPECT_EQ(s.column, 2);
    EXPECT_NEAR(s.columnFraction, 1.0f, 1e-5);
    EXPECT_NEAR(s.f, 0.67389f, 1e-5);
    // 0.53 * 20 = 10.6 lies past 10.5, so the lookup stops at the last column, where both
    // coefficients are exactly 1.
    s.setFrequency(0.53f * 44100.0f, true);
    EXPECT_EQ(s.column, 10);
    EXPECT_EQ(s.f, 1.0f);
    EXPECT_EQ(s.q, 1.0f);
}

TEST(FilterStage, RowValueRecomputesFrequencyCoefficientButNotDamping) {
    KxFilterStage s = stageAt(2.0f, 0.0f);
    s.setRowValue(1.0f);   // row 0, fraction 1: row 1's cells
    EXPECT_NEAR(s.f, 0.48407f, 1e-6);
    // q still belongs to row 0 while f has moved to row 1, so a caller that changes only the row
    // has to refresh q itself.
    EXPECT_EQ(s.q, 1.49608f);
    s.refreshQ();
    EXPECT_NEAR(s.q, 1.48093f, 1e-6);
}

TEST(FilterStage, StateSettersLeaveCoefficientsUntilRefreshed) {
    KxFilterStage s = stageAt(2.0f, 0.0f);
    s.setColumnState(4.0f);
    s.setRowState(5.0f);
    EXPECT_EQ(s.f, 0.50392f);
    EXPECT_EQ(s.q, 1.49608f);
    s.refreshF();
    s.refreshQ();
    EXPECT_NEAR(s.f, 0.89103f, 1e-6);   // column 3 + 1, row 4 + 1
    EXPECT_NEAR(s.q, 0.8968f, 1e-6);
}

TEST(FilterStage, ZeroFrequencyPassesInputToHighPassOnly) {
    KxFilterStage s = stageAt(0.0f, 3.0f);
    const kxtest::Signal x = kxtest::noise(256, 7);
    for (float v : x) {
        // With f at 0 the band never leaves 0, so low stays 0 and high equals the input. Opposite
        // signs on the two channels would expose state shared between them.
        s.process(v, -v);
        ASSERT_EQ(s.hp[0], v);
        ASSERT_EQ(s.hp[1], -v);
        ASSERT_EQ(s.bp[0], 0.0f);
        ASSERT_EQ(s.lp[1], 0.0f);
    }
}

TEST(FilterStage, RecursionUpdatesBandThenLowThenHigh) {
    KxFilterStage s = stageAt(2.0f, 0.0f);
    s.process(1.0f, 0.0f);
    // b = 0 + f·0, l = 0, h = 1
    EXPECT_EQ(s.bp[0], 0.0f);
    EXPECT_EQ(s.hp[0], 1.0f);
    // Band adds f times the high of the previous call, so the first impulse reaches band and low
    // only now: b = 0.50392, l = 0.50392 * 0.50392 = 0.25394, and h = 0.5 - 0.75390 - 0.25394 =
    // -0.50784. Computing high first would bring band and low one sample earlier.
    s.process(0.5f, 0.0f);
    const float f = 0.50392f, q = 1.49608f;
    const float b = f * 1.0f;
    const float l = f * b;
    EXPECT_EQ(s.bp[0], b);
    EXPECT_EQ(s.lp[0], l);
    EXPECT_EQ(s.hp[0], 0.5f - q * b - l);
}

// Steady-state gain of one stage output for a sine at hz (44.1 kHz).
double gainAt(double hz, float stageHz, float y, int output) {
    KxFilterStage s;
    s.setTwentyOverRate(20.0f / 44100.0f);
    s.setRowValue(y);
    s.setFrequency(stageHz, true);
    const kxtest::Signal in = kxtest::sine(16384, hz, 44100.0);
    kxtest::Signal out(in.size());
    for (size_t i = 0; i < in.size(); ++i) {
        s.process(in[i], in[i]);
        out[i] = output == 0 ? s.lp[0] : output == 1 ? s.bp[0] : s.hp[0];
    }
    // Only the second half is measured, so that the filter's start-up transient does not count
    // towards the level.
    const kxtest::Signal tail(out.begin() + 8192, out.end());
    return kxtest::toneLevel(tail, hz, 44100.0);
}

TEST(FilterStage, OutputsAreLowBandAndHighPass) {
    // 2205 Hz is a twentieth of 44100, which is column position 1. The last argument of gainAt
    // picks the output: 0 low, 1 band, 2 high.
    const float fc = 2205.0f;
    // low-pass
    EXPECT_NEAR(gainAt(100.0, fc, 0.0f, 0), 1.0, 0.05);
    EXPECT_LT(gainAt(12000.0, fc, 0.0f, 0), 0.1);
    // high-pass
    EXPECT_LT(gainAt(100.0, fc, 0.0f, 2), 0.02);
    EXPECT_GT(gainAt(12000.0, fc, 0.0f, 2), 0.7);
    // band-pass peaks at the stage frequency
    const double atFc = gainAt(fc, fc, 6.0f, 1);
    EXPECT_GT(atFc, 3.0 * gainAt(200.0, fc, 6.0f, 1));
    EXPECT_GT(atFc, 3.0 * gainAt(9000.0, fc, 6.0f, 1));
}

TEST(FilterStage, HighResonanceRingsAtTheStageFrequency) {
    KxFilterStage s;
    s.setTwentyOverRate(20.0f / 44100.0f);
    // Row 9 with fraction 0.8 leaves a fifth of row 9's damping, since row 10 has none, so the
    // single impulse below rings on through the silence.
    s.setRowValue(9.8f);
    s.setFrequency(2205.0f, true);
    kxtest::Signal out(8192);
    s.process(1.0f, 1.0f);
    for (float& v : out) {
        s.process(0.0f, 0.0f);
        v = s.bp[0];
    }
    EXPECT_NEAR(kxtest::dominantFrequency(out, 44100.0), 2205.0, 30.0);
}

} // namespace
