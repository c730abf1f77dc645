/*
 * Checks the scale lookups, the per-note coefficients and the prime tables that are ready after
 * KxLibraryStartup. The fixture makes that call before each test, and the tests then only read.
 * Scale functions are compared with the raw rows they draw on, coefficients with known values and
 * a sine formula, and the prime index with the prime list it points into.
 */
#include "KxLibraryStartup.h"
#include "KxScaleBase.h"
#include "tables/KxNoteTables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

class KxNoteTables : public ::testing::Test {
protected:
    // With several tests in one process this call is repeated, so it has to bear running on tables
    // already built.
    void SetUp() override { KxLibraryStartup(); }
};

} // namespace

TEST_F(KxNoteTables, NoteOffsetsFollowTheScaleAcrossOctavesBothWays) {
    struct Case {
        int degree, scale, offset;
    };
    // Degrees count along the row and carry an octave at its end. In the seven-note row 1, degree
    // 8 is one octave plus entry 1: 12 + 2 = 14. Negative degrees round down to the lower octave:
    // -8 is two octaves down plus entry 6, so -24 + 11 = -13.
    const Case cases[] = {{7, 1, 12},  {8, 1, 14},  {-1, 1, -1}, {-8, 1, -13}, {-7, 1, -12}, {3, 11, 7},
                          {5, 11, 12}, {-1, 11, -3}, {13, 0, 13}, {-13, 0, -13}, {2, 33, 3}};
    for (const Case& c : cases) EXPECT_EQ(getNoteOffset(c.degree, c.scale), c.offset) << c.degree << ", " << c.scale;
    for (int s = 0; s < kScaleCount; ++s) EXPECT_EQ(getNoteOffset(0, s), 0) << s;
    // The closed form against the walk the stored rows define, for every row.
    for (int s = 0; s < kScaleCount; ++s) {
        // Walks one degree at a time: at is the place in the row, and passing its end adds 12
        // semitones. Forty degrees take even the twelve-note row 0 through three octaves.
        const int n = getOctPosition(s);
        int walked = 0, at = 0;
        for (int d = 1; d <= 40; ++d) {
            if (++at == n) {
                at = 0;
                walked += 12;
            }
            ASSERT_EQ(getNoteOffset(d, s), walked + scales[s][at]) << s << " degree " << d;
        }
    }
}

TEST_F(KxNoteTables, ScaledNotesMoveDownOntoTheScale) {
    struct Case {
        unsigned note;
        int scale, result;
    };
    // A note outside the scale goes down to the next one inside it. 61 is semitone 1 of its
    // octave, which row 1 lacks, so it becomes 60; 71 is semitone 11, which row 1 has, and stays.
    const Case cases[] = {{61, 1, 60}, {71, 1, 71}, {65, 11, 64}, {0, 5, 0}, {127, 1, 127}, {126, 12, 125}};
    for (const Case& c : cases) EXPECT_EQ(getScaledNote(c.note, c.scale), c.result) << c.note << ", " << c.scale;
}

TEST_F(KxNoteTables, RowsAndNotesOutsideTheTablesAreHeldInside) {
    EXPECT_STREQ(getScaleName(-5), "Chromatic");
    EXPECT_STREQ(getScaleName(99), "Spanish 8 tone");
    EXPECT_EQ(getNoteOffset(8, 34), getNoteOffset(8, 33));
    EXPECT_EQ(getScaledNote(500, 1), getScaledNote(127, 1));
    // 4000000000 does not fit a signed int, so a conversion ahead of the clamp could turn it
    // negative and pick note 0. The huge sample rate keeps both results far below the cap of 1,
    // which would otherwise hide a difference.
    EXPECT_EQ(getFreqForPitch(4000000000u, 1e9), getFreqForPitch(127, 1e9));
}

TEST_F(KxNoteTables, ScaleNamesAndOctavePositions) {
    EXPECT_STREQ(getScaleName(25), "Hngarian Minor");
    EXPECT_STREQ(getScaleName(0), "Chromatic");
    EXPECT_EQ(getOctPosition(0), 12);
    EXPECT_EQ(getOctPosition(1), 7);
    EXPECT_EQ(getOctPosition(11), 5);
    EXPECT_EQ(getOctPosition(33), 8);
    // s_ScaleOctPos holds a pointer into each row, one past its last used note, so the distance
    // from the row's start is the number of notes.
    for (int s = 0; s < kScaleCount; ++s) EXPECT_EQ(s_ScaleOctPos[s] - scales[s], getOctPosition(s));
}

TEST_F(KxNoteTables, TheNoteCoefficientsPassThroughTheKnownRows) {
    struct Row {
        unsigned note;
        double value;
    };
    const Row rows[] = {{0, 0.000582},  {12, 0.001165}, {24, 0.002330}, {36, 0.004659}, {48, 0.009317},
                        {60, 0.018629}, {69, 0.031318}, {72, 0.037237}, {84, 0.074393}, {96, 0.148404},
                        {108, 0.294897}, {120, 0.579025}, {127, 0.845684}};
    for (const Row& r : rows)
        EXPECT_EQ(std::round(s_SVF88200[r.note] * 1e6) / 1e6, r.value) << r.note;
    // Rising, and below the exact coefficient from note 60 on, by the stated amounts.
    for (int n = 1; n < 128; ++n) EXPECT_GT(s_SVF88200[n], s_SVF88200[n - 1]);
    // The relative gap to 2 * sin(pi * hz / 88200). For note 69, at 440 Hz, the formula gives
    // 0.031343 and the table 0.031318, a gap of about 0.0008.
    auto shortfall = [](int n) {
        const double hz = 440.0 * std::pow(2.0, (n - 69) / 12.0);
        return 1.0 - s_SVF88200[n] / (2.0 * std::sin(3.14159265358979 * hz / 88200.0));
    };
    EXPECT_NEAR(shortfall(72), 0.001, 0.0002);
    EXPECT_NEAR(shortfall(96), 0.004, 0.0005);
    EXPECT_NEAR(shortfall(120), 0.015, 0.001);
    // The stored row is scaled by 88100 / rate and capped at 1: note 127 would be 0.845684 * 88100
    // / 44100 = 1.69. At a rate of 88100, as in the next check, the row comes back unscaled.
    EXPECT_FLOAT_EQ(getFreqForPitch(127, 44100.0), 1.0f);
    EXPECT_NEAR(getFreqForPitch(69, 88100.0), 0.031318, 5e-7);
    EXPECT_FLOAT_EQ(getFreqForPitch(60, 44100.0), static_cast<float>(s_SVF88200[60] * 88100.0 / 44100.0));
}

TEST_F(KxNoteTables, ThePrimeTablesHold4590PrimesAndTheIndexOfTheLargestBelow) {
    const float* primes = getPrime4590();
    EXPECT_EQ(primes[0], 2.0f);
    EXPECT_EQ(primes[1], 3.0f);
    EXPECT_EQ(primes[2], 5.0f);
    EXPECT_EQ(primes[kPrimeCount - 1], 44101.0f);
    for (int i = 1; i < kPrimeCount; ++i) ASSERT_GT(primes[i], primes[i - 1]);
    const float* index = getPrime44100();
    // Zero-based positions in the prime list: k = 11 gives 4, and primes[4] is 11. No prime lies
    // at or below 0 or 1, yet both hold 0, which is why the loop below starts at 2.
    const float expected[] = {0, 0, 0, 1, 1, 2, 2, 3, 3, 3, 3, 4};
    for (int k = 0; k < 12; ++k) EXPECT_EQ(index[k], expected[k]) << k;
    // Every entry names the largest prime not above its k.
    for (int k = 2; k < kPrimeIndexCount; ++k) {
        const int i = static_cast<int>(index[k]);
        ASSERT_LE(primes[i], static_cast<float>(k));
        // Reads one past the named prime, so the list has to end with a prime above the largest k.
        ASSERT_GT(primes[i + 1], static_cast<float>(k));
    }
}
