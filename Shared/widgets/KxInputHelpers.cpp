/*
 * Offers a stateless grid snap and one step of a press gesture. kxSliceMousing remembers where a
 * press began in the file-level slice state and decides at each call whether it has become a drag;
 * that decision holds until the release.
 */
#include "KxInputHelpers.h"

#include <cmath>
#include <cstdlib>

int calculateMagnetPosition(int pos, int grid, int offset) {
    if (grid == 0) return pos;
    const int r = pos % grid;
    const int base = pos - r;
    const int a = base + offset % grid;
    int other, distance;
    if (pos >= a) {
        other = base + grid;
        distance = std::abs(pos - other);
    } else {
        other = base;
        distance = std::abs(r);
    }
    // With offset 0 and grid 10, 17 compares 10 at distance 7 with 20 at distance 3 and gives 20;
    // a tie such as 15 stays at 10.
    return distance < std::abs(a - pos) ? other : a;
}

namespace {

struct SliceState {
    bool inMouseMode = false;
    bool clickDown = false;
    int xDown = -1;
    int yOrig = -1;
    float yDown = 0.0f;
    bool yDownSet = false;
};

SliceState slice;

} // namespace

void kxSliceMousingReset() { slice = SliceState(); }

void kxSliceMousing(float pressure, float x, float y, float value, float& out, float& clicks) {
    if (!slice.yDownSet) {
        slice.yDown = y;
        slice.yDownSet = true;
    }
    const bool released = pressure == 0.0f;
    if (slice.inMouseMode) {
        out = y + x;
        if (released) {
            slice.inMouseMode = false;
            slice.clickDown = false;
            return;
        }
    } else if (released) {
        if (slice.clickDown) clicks += 1.0f;
        slice.inMouseMode = false;
        slice.clickDown = false;
        return;
    }
    // The factor just under 16 keeps x = 1 in column 15.
    const int col = static_cast<int>(15.99f * x);
    if (!slice.clickDown) {
        slice.yOrig = static_cast<int>(value + 0.5f);
        slice.xDown = col;
        slice.yDown = y;
        slice.clickDown = true;
        slice.inMouseMode = false;
    } else if (col != slice.xDown) {
        slice.inMouseMode = true;
    }
    // y grows downwards: 0 is row 15 and 1 is row 0.
    const int row = static_cast<int>(15.5f - 15.0f * y);
    if (std::fabs(y - slice.yDown) > 0.03f && y < slice.yDown && slice.yOrig != row) slice.inMouseMode = true;
    // One row above the cell's value is tolerated here, and two when that value is 0.
    if (slice.yOrig + 1 < row && !(row == 2 && slice.yOrig == 0)) slice.inMouseMode = true;
    if (slice.yOrig - 1 > row) slice.inMouseMode = true;
    if (slice.inMouseMode) out = y + x;
}
