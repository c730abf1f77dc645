// A position that moves by one step per sample, each addition rounded: done sample by
// sample that is a chain of dependent additions, one add's latency per sample. While
// the position stays within one binade, every addition rounds the step to the same
// multiple of the binade's spacing (unless the step lies exactly half-way between two
// multiples, where the rounding depends on the last bit of the position), so n
// additions land exactly on at + n * that multiple.
#pragma once

#include <bit>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <type_traits>

namespace kxadvance {

namespace detail {

template <std::floating_point T>
using Bits = std::conditional_t<sizeof(T) == 8, std::uint64_t, std::uint32_t>;

// The spacing of `at`'s binade, the binade's top (both normal) and the multiple of the
// spacing that adding `step` moves `at` by; false where the shortcut cannot promise the
// very bits the additions give: a position or step that is not a positive normal
// number, a binade whose spacing or top is no normal number, or a half-way step.
template <std::floating_point T>
bool binadeOf(T at, T step, T& top, T& moved)
{
    using U = Bits<T>;
    constexpr int kMantissaBits = std::numeric_limits<T>::digits - 1;
    constexpr U kExponentMask = (~U{0} >> 1) & ~((U{1} << kMantissaBits) - 1);
    const U bits = std::bit_cast<U>(at);
    const U exponent = bits & kExponentMask;
    if (!(at > T(0)) || !(step > T(0)) || exponent == 0 || exponent == kExponentMask)
        return false;
    // Positions of this binade are multiples of `spacing` below `top`.
    constexpr U kSpacingShift = static_cast<U>(kMantissaBits + 1) << kMantissaBits;
    constexpr U kOneExponent = U{1} << kMantissaBits;
    if (exponent <= kSpacingShift || exponent + kOneExponent == kExponentMask)
        return false;
    const T spacing = std::bit_cast<T>(static_cast<U>(exponent - (kSpacingShift - kOneExponent)));
    top = std::bit_cast<T>(static_cast<U>(exponent + kOneExponent));
    // The first addition shows the multiple; both differences are exact (Sterbenz).
    moved = (at + step) - at;
    return std::fabs(step - moved) != T(0.5) * spacing;
}

} // namespace detail

// [any thread] `at` after `count` additions of `step`, each rounded to T, in `result`;
// false (result untouched) where the shortcut cannot promise the very bits the
// additions give (see binadeOf) or the run would leave the position's binade.
template <std::floating_point T>
bool exactly(T at, T step, int count, T& result)
{
    T top, moved;
    if (count < 0 || !detail::binadeOf(at, step, top, moved))
        return false;
    // moved is a multiple of spacing and count * that multiple stays below top, far
    // below 2^digits spacings: the product and the sum are exact.
    const T end = at + static_cast<T>(count) * moved;
    if (!(end < top))
        return false;
    result = end;
    return true;
}

// [any thread] As many additions of `step` to `at`, up to `most`, as keep every
// position they reach below `limit` and within `at`'s binade: `at` moves on by them
// and their number is returned (0 where the shortcut cannot promise the bits).
inline int stepsBelow(float& at, float step, float limit, int most)
{
    float top, moved;
    if (most <= 0 || !detail::binadeOf(at, step, top, moved))
        return 0;
    const float bound = limit < top ? limit : top;
    if (!(at < bound))
        return 0;
    // at, bound and moved are whole multiples of the spacing, fewer than 2^25 of them:
    // the difference is exact in double, and their quotient, when it is no whole number,
    // lies too far from one for its rounding to reach it.
    const double runs = std::ceil((static_cast<double>(bound) - static_cast<double>(at)) / moved) - 1.0;
    const int count = runs < static_cast<double>(most) ? static_cast<int>(runs) : most;
    if (count <= 0)
        return 0;
    at += static_cast<float>(count) * moved;
    return count;
}

} // namespace kxadvance
