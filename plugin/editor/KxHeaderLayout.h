// The header band at the top of the window, the global controls at its right edge
// and the about screen, as rows of KxControlSpec in the order the window builds them.
#pragma once

#include "KxControlSpec.h"

#include <array>

struct KxHeaderLayout
{
    static constexpr int kAboutTag = 298733360;
    static constexpr KxSpecRect kAboutRect{184, 100, 586, 335};
    static constexpr int kAboutBitmap = 1002; // "ABOUTSCREEN.bmp"
    static constexpr const char* kVersionText = "1.4.8";

    // The header band and the right edge. [any thread]
    static const std::array<KxControlSpec, 24> header;
    // The about screen's children, rectangles relative to the screen. [any thread]
    static const std::array<KxControlSpec, 6> about;
};
