#include "KxFilterStage.h"

#include <algorithm>

void KxFilterStage::setColumnState(float hz) {
    const float x = hz * twentyOverRate;
    const float shifted = x - 0.5f;
    // The column pair is the one whose midpoint lies at or below x, so the
    // fraction runs from 0.5 to 1.5 and extrapolates the lower segment.
    // Anything at or beyond column 10 (and a NaN) reads the Nyquist column.
    if (!(shifted < 10.0f)) {
        column = kFilterGridSide - 1;
        columnFraction = 0.0f;
        return;
    }
    const int t = static_cast<int>(std::max(shifted, -1.0e6f));   // toward zero
    column = std::clamp(t, 0, kFilterGridSide - 1);
    columnFraction = x - static_cast<float>(t);
}

void KxFilterStage::setRowState(float y) {
    const float shifted = y - 0.5f;
    // Row values stay within 0..9.8, so the row is 0..9; the bound only keeps
    // the cells inside the grid for values no caller gives.
    int t = 0;
    if (shifted > 0.0f) t = shifted < 9.0f ? static_cast<int>(shifted) : 9;
    row = t;
    rowFraction = y - static_cast<float>(t);
}

float KxFilterStage::lookup(const KxFilterCell* grid) const {
    const float fx = columnFraction;
    const float fy = rowFraction;
    const float w00 = (1.0f - fx) * (1.0f - fy);
    const float w01 = fx * (1.0f - fy);
    const float w10 = (1.0f - fx) * fy;
    const float w11 = fx * fy;
    const int last = kFilterGridCells - 1;
    const int p = column + kFilterGridSide * row;
    const int p1 = p + 1;
    const int p2 = std::min(p + kFilterGridSide, last);
    const int p3 = std::min(p + kFilterGridSide + 1, last);
    return w00 * grid[p].value + w01 * grid[p1].value + w10 * grid[p2].value + w11 * grid[p3].value;
}

void KxFilterStage::refreshF() { f = lookup(t1); }

void KxFilterStage::refreshQ() { q = lookup(t2); }

void KxFilterStage::setFrequency(float hz, bool withQ) {
    setColumnState(hz);
    refreshF();
    if (withQ) refreshQ();
}

void KxFilterStage::setRowValue(float y) {
    setRowState(y);
    refreshF();
}
