// Two small input helpers: snapping a position to a grid, and the
// click-or-drag gesture of the 16 x 16 slice grids.
#pragma once

// [any thread] pos snapped to the nearest of the grid lines offset + k * grid;
// pos unchanged for grid 0.
int calculateMagnetPosition(int pos, int grid, int offset);

// [main thread] One step of a press (pressure > 0) or release (0) at x, y in
// 0..1 over a cell holding value: a drag (leaving the press's column, or moving
// away from its row) writes out = y + x; a release without a drag counts a
// click in clicks. Keeps its state between calls: one gesture at a time.
void kxSliceMousing(float pressure, float x, float y, float value, float& out, float& clicks);
// [main thread, tests] Back to the state before the first call.
void kxSliceMousingReset();
