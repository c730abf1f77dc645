// The song position moves by one increment per frame, each addition rounded. Done
// frame by frame that is a chain of dependent additions, one add's latency per frame.
// While the position stays within one binade of doubles, every addition rounds the
// increment to the same multiple of the binade's spacing (unless the increment lies
// exactly half-way between two multiples, where the rounding depends on the last bit
// of the position), so n additions land exactly on at + n * that multiple.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

namespace kxadvance {

// [any thread] `at` after `count` additions of `step`, each rounded to double, in
// `result`; false (result untouched) where the shortcut cannot promise the very bits
// the additions give: a position or step that is not a positive normal number, a half-
// way step, or a run that would leave the position's binade.
inline bool exactly(double at, double step, int count, double& result)
{
    constexpr int kMantissaBits = 52;
    constexpr std::uint64_t kExponentMask = 0x7ffULL << kMantissaBits;
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(at);
    const std::uint64_t exponent = bits & kExponentMask;
    if (count < 0 || !(at > 0.0) || !(step > 0.0) || exponent == 0 || exponent == kExponentMask)
        return false;
    // Positions of this binade are multiples of `spacing` below `top` (both normal).
    constexpr std::uint64_t kSpacingShift = static_cast<std::uint64_t>(kMantissaBits + 1) << kMantissaBits;
    constexpr std::uint64_t kOneExponent = 1ULL << kMantissaBits;
    if (exponent <= kSpacingShift || exponent + kOneExponent == kExponentMask)
        return false;
    const double spacing = std::bit_cast<double>(exponent - (kSpacingShift - kOneExponent));
    const double top = std::bit_cast<double>(exponent + kOneExponent);
    // The first addition shows the multiple; both differences are exact (Sterbenz).
    const double moved = (at + step) - at;
    if (std::fabs(step - moved) == 0.5 * spacing)
        return false;
    // moved is a multiple of spacing and count * that multiple stays far below 2^53.
    const double end = at + static_cast<double>(count) * moved;
    if (!(end < top))
        return false;
    result = end;
    return true;
}

} // namespace kxadvance
