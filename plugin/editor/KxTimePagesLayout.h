// The upper controls of the eight time-effect pages (X-Loop, Loop, Scratch, Reverse, Stretch,
// Vinyl, Tonal-Delay, Stutter) as rows of KxControlSpec: each page's main knobs, its Release
// and Attack knobs, the value displays under them and its own controls (the StretchSnap
// button, the Vinyl switch with the group it hides, the initstutter button). Rows of a page
// are in the order the window builds them; a page's visible key is its snapshot layer.
#pragma once

#include "KxControlSpec.h"

#include <array>
#include <span>

struct KxTimePagesLayout
{
    static constexpr int kVinylExtrasKey = 46; // image 494, knob 27, display 269

    static const std::array<KxControlSpec, 14> xloop;   // key 14
    static const std::array<KxControlSpec, 14> loop;    // key 1
    static const std::array<KxControlSpec, 16> scratch; // key 3
    static const std::array<KxControlSpec, 12> reverse; // key 4
    static const std::array<KxControlSpec, 13> stretch; // key 2
    static const std::array<KxControlSpec, 14> vinyl;   // keys 5 and 46
    static const std::array<KxControlSpec, 16> tonal;   // key 6
    static const std::array<KxControlSpec, 13> stutter; // key 7

    // The eight pages in lane order (page index 0 to 7). [any thread]
    static const std::array<std::span<const KxControlSpec>, 8> pages;
};
