// The fourteen effect pages together: a page's rows by page index (the value of the page
// selector, lanes in order) and all pages in the order the window builds them, which
// interleaves the time and the colour pages.
#pragma once

#include "KxControlSpec.h"

#include <array>
#include <span>

struct KxEffectPagesLayout
{
    static constexpr int kPageCount = 14;

    // The rows of page 0 (X-Loop) to 13 (Reverb); empty for any other index. [any thread]
    static std::span<const KxControlSpec> page(int pageIndex);

    // Reverb, Phaser, Chorus, Delay, Crush, Tonal-Delay, Stutter, Loop, Reverse, Stretch,
    // Vinyl, Scratch, Filter, X-Loop: the window builds the header's knobs before the last.
    static const std::array<std::span<const KxControlSpec>, kPageCount> buildOrder;
};
