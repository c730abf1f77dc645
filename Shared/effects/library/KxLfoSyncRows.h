// The sixteen tempo-locked LFO periods that the library's flanger and chorus offer
// on their Rate knob: row 0 stops the LFO, rows 1..15 run from four bars down to
// a thirty-second note. [any thread]; constant data, nothing allocates.
#pragma once

#include <cstddef>

inline constexpr int kLfoSyncRowCount = 16;

// Row trunc(15 v + 0.5), held to 0..15; a value that is no number selects row 0.
int kxLfoSyncRow(float v);
// Beats of one LFO cycle for the row (0 for row 0 and rows outside the table).
double kxLfoSyncBeats(int row);
// The row's text ("OFF", "4/1", ... "1/32"); "" for a row outside the table.
const char* kxLfoSyncText(int row);
// Samples of one LFO cycle: trunc(samples per beat x beats); 0 for row 0.
long long kxLfoSyncLength(int row, double samplesPerBeat);
// The phase step that spreads `span` radians over one row length of the value's row
// (2 pi for a step per sample, 2 pi x n for a step every n samples); 0 for row 0.
float kxLfoSyncStep(float v, double samplesPerBeat, float span);
