/*
 * Joins the time pages and the colour pages into one index range for lookup, and lists the same
 * page spans again in build order. Neither holds rows itself; both refer to the two layouts'
 * tables.
 */
#include "KxEffectPagesLayout.h"

#include "KxColourPagesLayout.h"
#include "KxTimePagesLayout.h"

using T = KxTimePagesLayout;
using C = KxColourPagesLayout;

std::span<const KxControlSpec> KxEffectPagesLayout::page(int pageIndex)
{
    const int times = static_cast<int>(T::pages.size());
    if (pageIndex < 0 || pageIndex >= kPageCount)
        return {};
    // Colour pages follow the time pages, so index times gives colour entry 0.
    return pageIndex < times ? T::pages[static_cast<std::size_t>(pageIndex)]
                             : C::pages[static_cast<std::size_t>(pageIndex - times)];
}

const std::array<std::span<const KxControlSpec>, KxEffectPagesLayout::kPageCount> KxEffectPagesLayout::buildOrder =
    {{C::reverb, C::phaser, C::chorus, C::delay, C::crush, T::tonal, T::stutter, T::loop, T::reverse, T::stretch,
      T::vinyl, T::scratch, C::filter, T::xloop}};
