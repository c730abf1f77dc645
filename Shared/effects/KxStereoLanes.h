// Left and right side by side in one register for the effects' sample loops. GNU
// vector arithmetic is element-wise IEEE arithmetic: each lane computes exactly what
// the scalar code computes for its channel, in the same order, so a loop that runs
// both channels at once sounds to the bit as one that runs them one after the other.
#pragma once

#include <bit>

using KxStereoFloats = float __attribute__((vector_size(8)));
using KxStereoDoubles = double __attribute__((vector_size(16)));
using KxStereoMask = int __attribute__((vector_size(8)));

// [audio thread] kxFiniteOrZero on both channels.
inline KxStereoFloats kxStereoFiniteOrZero(KxStereoFloats x) {
    const KxStereoMask bits = std::bit_cast<KxStereoMask>(x);
    const KxStereoMask finite = (bits & 0x7fffffff) <= 0x7f7fffff;
    return std::bit_cast<KxStereoFloats>(bits & finite);
}
