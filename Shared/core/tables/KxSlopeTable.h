// The slope table: 128 rows of 129 floats, each row a transfer curve over 128
// points (rows 0..63 bend down late, rows 64..127 mirror them). Built once by the
// library start-up and read-only afterwards, from any thread.
#pragma once

inline constexpr int kSlopeRows = 128;
inline constexpr int kSlopeRowLength = 129;

extern float** slopeTable;

// [start-up thread] Allocates; does nothing when the table already exists.
void initSlopeTable();
// [unload thread] Frees every row and the row array and resets slopeTable to null.
void deInitSlopeTable();
// [any thread] The table, or null before start-up and after unload.
float** getStandartSlopeTable();

// Frees the slope table when the library unloads.
struct KxSlopeTableLifetime {
    ~KxSlopeTableLifetime() { deInitSlopeTable(); }
};
extern KxSlopeTableLifetime doTheSlopeInit;
