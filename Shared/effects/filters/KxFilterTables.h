// The two tuning grids of the table-tuned state-variable filters: frequency
// coefficient f and damping q over 11 resonance rows by 11 frequency columns.
// Read-only process-wide data; safe from any thread.
#pragma once

#include <array>

// One grid cell: its value and the step to the next cell in storage order,
// so that a reader may interpolate a fractional index.
struct KxFilterCell {
    float value;
    float difference;
};

inline constexpr int kFilterGridSide = 11;
inline constexpr int kFilterGridCells = kFilterGridSide * kFilterGridSide;   // 121
// Both grids carry one end cell (0, 0) after the 121 grid cells, so readers
// that clamp to index 121 read zero instead of running off the table.
inline constexpr int kFilterGridStoredCells = kFilterGridCells + 1;

using KxFilterGrid = std::array<KxFilterCell, kFilterGridStoredCells>;

// Cell index = 11 × row + column; row = resonance step, column = frequency
// step (column k stands for k × sample rate / 20).
extern const KxFilterGrid s121FILTER1;   // f
extern const KxFilterGrid s121FILTER2;   // q

// [any thread] address of the first cell of each grid
const KxFilterCell* get121Filter1();
const KxFilterCell* get121Filter2();
