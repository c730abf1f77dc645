/*
 * Checks the slope table against its bend formula, then two small helpers, one counting glide
 * markers and one estimating a tempo from a length. The slope table is shared state:
 * getStandartSlopeTable returns it only between initSlopeTable and deInitSlopeTable, so a fixture
 * wraps each of its tests in that pair. The helpers work on their arguments alone and need no
 * fixture.
 */
#include "KxSlopeTable.h"
#include "KxTempoHelpers.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class KxSlopeTableTest : public ::testing::Test {
protected:
    void SetUp() override { initSlopeTable(); }
    void TearDown() override { deInitSlopeTable(); }
};

TEST_F(KxSlopeTableTest, RowsFollowTheBendFormulaAndMirrorAfterRow63)
{
    float** t = getStandartSlopeTable();
    ASSERT_NE(t, nullptr);
    // Raised before its first use and summed in single precision, as the exact comparison
    // requires. It runs from 0.718 in row 0 to 1.414 in row 63.
    float a = 0.707f;
    for (int r = 0; r < 64; ++r) {
        a += 0.011046875f;
        const float k = a * 0.7071f + 0.5f;
        for (int i = 0; i < 128; ++i) {
            // A straight ramp minus a sine bulge, held to 0..1. In row 0 the bulge wins up to
            // point 66; at point 67, 0.5234 - 0.718 * sin(0.8159) leaves about 0.0004.
            const float v = std::fmin(1.0f, std::fmax(0.0f, i / 128.0f + a * std::sin(i * -0.012271847f / k)));
            ASSERT_EQ(t[r][i], v) << r << " " << i;
            ASSERT_EQ(t[127 - r][i], 1.0f - v) << r << " " << i;
        }
    }
    // The extra entry is 127 / 128 in each row, whatever the curve does before it.
    for (int r = 0; r < kSlopeRows; ++r)
        EXPECT_EQ(t[r][128], 0.9921875f) << r;
}

TEST_F(KxSlopeTableTest, RowsHaveTheStatedShape)
{
    float** t = getStandartSlopeTable();
    for (int i = 0; i <= 66; ++i)
        EXPECT_EQ(t[0][i], 0.0f) << i;
    EXPECT_GT(t[0][67], 0.0f);
    EXPECT_NEAR(t[0][127], 0.2744f, 0.0001f);
    EXPECT_GT(t[29][127], 0.0f);
    EXPECT_LT(t[29][127], 0.01f);
    // From row 30 on the bulge outweighs the whole ramp, so rows 30 to 63 are flat 0 and their
    // mirrors, 64 to 97, flat 1.
    for (int r = 30; r < 64; ++r) {
        for (int i = 0; i < 128; ++i) {
            ASSERT_EQ(t[r][i], 0.0f) << r << " " << i;
            ASSERT_EQ(t[127 - r][i], 1.0f) << r << " " << i;
        }
    }
    EXPECT_NEAR(t[127][127], 0.7256f, 0.0001f);
}

TEST_F(KxSlopeTableTest, BuildingTwiceKeepsTheTableAndFreeingResetsIt)
{
    float** first = getStandartSlopeTable();
    initSlopeTable();
    // The same address, so pointers fetched before a second initialisation remain valid.
    EXPECT_EQ(getStandartSlopeTable(), first);
    deInitSlopeTable();
    EXPECT_EQ(getStandartSlopeTable(), nullptr);
    // Freeing an already freed table must do nothing; TearDown does it once more.
    deInitSlopeTable();
}

TEST(KxTempoHelpers, MirGlideCountsRunsOfGlideMarkers)
{
    float steps[16] = {};
    steps[3] = steps[4] = steps[5] = 8.0f;
    // Counts entries of 8 from the start index up to, not including, the end, and stops at the
    // first other value. The start is truncated, so 3.9 begins at 3.
    EXPECT_EQ(mirGlide(10, 3, steps), 3.0f);
    EXPECT_EQ(mirGlide(5, 3, steps), 2.0f); // stops below end
    EXPECT_EQ(mirGlide(10, 3.9f, steps), 3.0f);
    EXPECT_EQ(mirGlide(3, 3, steps), 0.0f);
    EXPECT_EQ(mirGlide(2, 3, steps), 0.0f);
    EXPECT_EQ(mirGlide(10, 0, steps), 0.0f);
    steps[6] = 7.0f;
    steps[7] = 8.0f;
    EXPECT_EQ(mirGlide(10, 3, steps), 3.0f);
    // mirGlide2 also counts a 7, so the run 8, 8, 8, 7, 8 gives 5 where mirGlide stops at 3.
    EXPECT_EQ(mirGlide2(10, 3, steps), 5.0f);
    EXPECT_EQ(mirGlide2(16, 6, steps), 2.0f);
}

TEST(KxTempoHelpers, CalculateTempoFindsTheBeatCountWindow)
{
    const double b = 22050.0; // one beat at 120 BPM, 44.1 kHz
    const struct {
        unsigned length;
        double tempo;
        unsigned beats;
    } cases[] = {
        {88200, 120.0, 4},     {22050, 120.0, 1},    {44100, 120.0, 2},   {176400, 120.0, 8},
        {352800, 120.0, 16},   {705600, 120.0, 32},  {90000, 117.6, 4},   {29000, 91.24, 1},
        {20000, 132.3, 1},     {800000, 105.84, 32},
    };
    for (const auto& c : cases) {
        unsigned beats = 0;
        // The tempo is 120 * beats * b / length, rounded to two decimals: 29000 samples as one
        // beat give 91.2414, so 91.24.
        EXPECT_DOUBLE_EQ(calculateTempo(c.length, b, &beats), c.tempo) << c.length;
        EXPECT_EQ(beats, c.beats) << c.length;
        EXPECT_DOUBLE_EQ(calculateTempo(c.length, b, nullptr), c.tempo);
    }
    // These lengths fit no beat count. 14883 and 29217 are 0.67497 and 1.32503 beats, just outside
    // the window for one beat, which takes in 20000 and 29000. The result is then 0 and the beat
    // count is not written, as the 77 shows.
    for (unsigned gap : {0u, 1000u, static_cast<unsigned>(1.33 * b), static_cast<unsigned>(2.68 * b),
                         static_cast<unsigned>(5.35 * b), static_cast<unsigned>(43 * b), 14883u, 29217u}) {
        unsigned beats = 77;
        EXPECT_EQ(calculateTempo(gap, b, &beats), 0.0) << gap;
        EXPECT_EQ(beats, 77u) << gap;
    }
}

} // namespace
