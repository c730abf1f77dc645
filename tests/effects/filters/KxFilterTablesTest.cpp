/*
 * Checks the two coefficient grids, frequency and damping, that are stored row by row as flat
 * arrays of cells. Each cell holds a value and the step to the next cell, so a lookup can
 * interpolate along a row from one cell. The tests cover this layout, the formulas that the first
 * and last rows follow, and single cells in between.
 */
#include "KxFilterTables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

float f1(int row, int col) { return get121Filter1()[11 * row + col].value; }
float f2(int row, int col) { return get121Filter2()[11 * row + col].value; }

TEST(FilterTables, GridsAreElevenByElevenFollowedByAZeroEndCell) {
    EXPECT_EQ(s121FILTER1.size(), 122u);
    EXPECT_EQ(s121FILTER2.size(), 122u);
    EXPECT_EQ(get121Filter1(), s121FILTER1.data());
    EXPECT_EQ(get121Filter2(), s121FILTER2.data());
    for (const KxFilterCell* grid : {get121Filter1(), get121Filter2()}) {
        EXPECT_EQ(grid[121].value, 0.0f);
        EXPECT_EQ(grid[121].difference, 0.0f);
        // Cell 120 holds 1 and the end cell 0, so the usual step would be -1. It is 0 instead,
        // which is why the next test stops at cell 119.
        EXPECT_EQ(grid[120].difference, 0.0f);
    }
}

// The step in column 10 leads into the next row and is no slope within its own, so a lookup there
// must use fraction 0.
TEST(FilterTables, EachCellStoresTheStepToTheNextCellAcrossRowEnds) {
    for (const KxFilterCell* grid : {get121Filter1(), get121Filter2()}) {
        for (int i = 0; i < 120; ++i) {
            EXPECT_EQ(grid[i].difference, grid[i + 1].value - grid[i].value) << "cell " << i;
        }
    }
    // across the end of row 0: column 10 (1.0) to row 1 column 0
    EXPECT_EQ(get121Filter1()[10].difference, -1.0f);
    EXPECT_EQ(get121Filter2()[10].difference, 1.91489f - 1.0f);
}

TEST(FilterTables, LastColumnIsOneInEveryRowOfBothGrids) {
    for (int row = 0; row < 11; ++row) {
        EXPECT_EQ(f1(row, 10), 1.0f);
        EXPECT_EQ(f2(row, 10), 1.0f);
    }
}

TEST(FilterTables, RowZeroPairsFrequencyAndDampingToTwo) {
    for (int k = 0; k < 10; ++k) {
        // For k = 1 this is 1 - 0.9^pi = 0.28179, and the damping cell holds the rest up to 2,
        // 1.71821.
        const double expectedF = 1.0 - std::pow(1.0 - k / 10.0, std::numbers::pi);
        EXPECT_NEAR(f1(0, k), expectedF, 5e-6) << k;
        EXPECT_NEAR(f1(0, k) + f2(0, k), 2.0f, 2e-6) << k;
    }
}

TEST(FilterTables, TopRowIsTheUndampedTuning) {
    for (int k = 0; k < 10; ++k) {
        // Column k stands for k / 20 of the sample rate, so k = 9 gives 2 * sin(0.45 * pi) =
        // 1.97538. Column 10 is left out because it holds 1, not the 2 of this formula.
        EXPECT_NEAR(f1(10, k), 2.0 * std::sin(std::numbers::pi * k / 20.0), 5e-6) << k;
        EXPECT_EQ(f2(10, k), 0.0f) << k;
    }
}

TEST(FilterTables, InnerCellsHoldTheTunedValues) {
    struct Case { int row, col; float f, q; };
    const Case cases[] = {
        {1, 1, 0.26786f, 1.67581f},  {2, 5, 0.88224f, 1.0987f},   {3, 8, 1.00275f, 0.99642f},
        {4, 6, 0.9993f, 0.96907f},   {5, 9, 1.02123f, 0.9785f},   {6, 3, 0.77212f, 0.76669f},
        {7, 7, 1.20407f, 0.74466f},  {8, 4, 1.03154f, 0.45924f},  {9, 2, 0.6f, 0.21803f},
        {9, 9, 1.46875f, 0.52063f},  {1, 0, 0.0f, 1.91489f},      {8, 0, 0.0f, 0.39527f},
        {9, 0, 0.0f, 0.1992f},       {10, 9, 1.97538f, 0.0f},     {0, 2, 0.50392f, 1.49608f},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(f1(c.row, c.col), c.f) << c.row << "," << c.col;
        EXPECT_EQ(f2(c.row, c.col), c.q) << c.row << "," << c.col;
    }
}

TEST(FilterTables, FirstColumnOfTheFrequencyGridIsZero) {
    // A zero here in each row keeps the stage's band and low outputs silent at zero frequency,
    // whatever the row.
    for (int row = 0; row < 11; ++row) EXPECT_EQ(f1(row, 0), 0.0f);
}

} // namespace
