// A lane at rest: its gate closed, its wet level and target at +0 and every ramp of its
// effect on its target. The engine then skips the lane's calls at a control tick, which
// must leave every bit of the effect as the calls would have: these tests compare bits,
// so that a -0 or a NaN, which the calls would rewrite, never passes for rest.
#pragma once

#include <bit>
#include <cstdint>

inline bool kxIsPositiveZero(float x) { return std::bit_cast<std::uint32_t>(x) == 0u; }

inline bool kxSameBits(float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); }

