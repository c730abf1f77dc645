// The step under the play cursor of a picture of hostsim's window, as the window tests and
// the random runs read it.
#pragma once

#include <cstdint>

namespace hstest {

// The step (from 1) under the play cursor of a picture of the window at scale 1 (anything
// with the pixel at (x, y) as at(x, y)): the one column of the 32 that the cursor lights in
// the modulation table's grid; 0 when no single column is lit.
template <class Picture>
int playCursorStep(const Picture& picture) {
    int brightness[32] = {};
    for (int step = 0; step < 32; ++step) {
        const std::uint32_t p = picture.at(184 + 18 * step + 9, 380);
        brightness[step] = int(p >> 16 & 0xFF) + int(p >> 8 & 0xFF) + int(p & 0xFF);
    }
    int darkest = brightness[0];
    for (const int b : brightness) darkest = b < darkest ? b : darkest;
    int lit = 0;
    for (int step = 0; step < 32; ++step) {
        if (brightness[step] > darkest + 60) lit = lit == 0 ? step + 1 : -1;
    }
    return lit > 0 ? lit : 0;
}

// The step (from 1) under the window's play cursor where the plug-in's step stands at
// `position`: the cursor, a pixel narrower than a step's column of 18, stands the position's
// whole pixels right of the first column, and the window's picture is read at each column's
// middle (a cursor between two middles shows none, 0).
inline int cursorStepAt(float position) {
    const auto offset = static_cast<long>(position * 18.0f);
    for (int step = 0; step < 32; ++step) {
        const long middle = 18 * step + 8;
        if (offset <= middle && middle < offset + 17) return step + 1;
    }
    return 0;
}

} // namespace hstest
