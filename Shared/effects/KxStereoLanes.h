// Both channels of a stereo effect side by side in one vector: lane 0 left, lane 1
// right (the other lanes unused, kept at zero). Each lane computes exactly what the
// channel's own scalar arithmetic computes: the same operations in the same order,
// rounded once each, so a loop written on lanes sounds as its scalar form, bit for bit.
#pragma once

#include <bit>
#include <cfloat>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

using KxLanes = float __attribute__((vector_size(16)));
using KxLanesInt = int __attribute__((vector_size(16)));
using KxLanesPair = float __attribute__((vector_size(8)));
using KxLanesDouble = double __attribute__((vector_size(16)));

inline KxLanes kxLanes(float left, float right) { return KxLanes{left, right, 0.0f, 0.0f}; }

inline KxLanes kxLanesAbs(KxLanes x) {
    return reinterpret_cast<KxLanes>(reinterpret_cast<KxLanesInt>(x) & 0x7fffffff);
}

// kxFiniteOrZero of each lane
inline KxLanes kxLanesFiniteOrZero(KxLanes x) {
    return reinterpret_cast<KxLanes>(reinterpret_cast<KxLanesInt>(x) & (kxLanesAbs(x) <= FLT_MAX));
}

// std::max(x, lowest) and std::min(x, highest) of each lane: (x < lowest) ? lowest : x
// and (highest < x) ? highest : x, which a NaN passes. The SSE instructions compute
// exactly that with the bound as first operand.
inline KxLanes kxLanesMax(KxLanes x, float lowest) {
    const KxLanes bound = {lowest, lowest, lowest, lowest};
#if defined(__SSE__)
    return _mm_max_ps(bound, x);
#else
    return x < bound ? bound : x;
#endif
}
inline KxLanes kxLanesMin(KxLanes x, float highest) {
    const KxLanes bound = {highest, highest, highest, highest};
#if defined(__SSE__)
    return _mm_min_ps(bound, x);
#else
    return bound < x ? bound : x;
#endif
}

// Left and right exchanged.
inline KxLanes kxLanesSwapped(KxLanes x) { return __builtin_shufflevector(x, x, 1, 0, 3, 2); }

// Both channels widened to double, and narrowed back (lanes 2 and 3 zero). The SSE2
// forms are single instructions where the generic ones go through scalar conversions.
inline KxLanesDouble kxLanesToDouble(KxLanes x) {
#if defined(__SSE2__)
    return _mm_cvtps_pd(x);
#else
    return __builtin_convertvector(__builtin_shufflevector(x, x, 0, 1), KxLanesDouble);
#endif
}
inline KxLanes kxLanesFromDouble(KxLanesDouble x) {
#if defined(__SSE2__)
    return _mm_cvtpd_ps(x);
#else
    const KxLanesPair f = __builtin_convertvector(x, KxLanesPair);
    return __builtin_shufflevector(f, KxLanesPair{0.0f, 0.0f}, 0, 1, 2, 3);
#endif
}

// Both channels alone in a register of two floats, and the pair of doubles it widens to.
using KxStereoFloats = KxLanesPair;
using KxStereoDoubles = KxLanesDouble;
using KxStereoMask = int __attribute__((vector_size(8)));

// [audio thread] kxFiniteOrZero on both channels.
inline KxStereoFloats kxStereoFiniteOrZero(KxStereoFloats x) {
    const KxStereoMask bits = std::bit_cast<KxStereoMask>(x);
    const KxStereoMask finite = (bits & 0x7fffffff) <= 0x7f7fffff;
    return std::bit_cast<KxStereoFloats>(bits & finite);
}

// [audio thread] Frames between the outputs and lanes, for sample loops that keep both
// channels side by side: one frame (lanes 2 and 3 zero), two frames (the first in
// lanes 0 and 1, the second in lanes 2 and 3) and the second of those moved down, two
// frames' lanes 0 and 1 back to the outputs; two neighbouring samples of one line
// (lanes 0 and 1). The SSE2 forms are single instructions where the generic
// ones would go through scalar conversions and lane inserts.
#if defined(__SSE2__)
inline KxLanes kxLanesLoadFrame(const float* left, const float* right) {
    return _mm_unpacklo_ps(_mm_load_ss(left), _mm_load_ss(right));
}
inline KxLanes kxLanesLoadNeighbours(const float* at) {
    return _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(at)));
}
inline KxLanes kxLanesLoadTwoFrames(const float* left, const float* right) {
    return _mm_unpacklo_ps(kxLanesLoadNeighbours(left), kxLanesLoadNeighbours(right));
}
inline KxLanes kxLanesSecondFrame(KxLanes two) { return _mm_movehl_ps(two, two); }
inline void kxLanesStoreTwoFrames(float* left, float* right, KxLanes first, KxLanes second) {
    const __m128 both = _mm_unpacklo_ps(first, second);
    _mm_storel_pi(reinterpret_cast<__m64*>(left), both);
    _mm_storeh_pi(reinterpret_cast<__m64*>(right), both);
}
#else
inline KxLanes kxLanesLoadFrame(const float* left, const float* right) { return kxLanes(*left, *right); }
inline KxLanes kxLanesLoadNeighbours(const float* at) { return KxLanes{at[0], at[1], 0.0f, 0.0f}; }
inline KxLanes kxLanesLoadTwoFrames(const float* left, const float* right) {
    return KxLanes{left[0], right[0], left[1], right[1]};
}
inline KxLanes kxLanesSecondFrame(KxLanes two) { return __builtin_shufflevector(two, two, 2, 3, 2, 3); }
inline void kxLanesStoreTwoFrames(float* left, float* right, KxLanes first, KxLanes second) {
    left[0] = first[0];
    right[0] = first[1];
    left[1] = second[0];
    right[1] = second[1];
}
#endif

// Lanes 0 and 1 to both channels' samples i.
inline void kxLanesStore(KxLanes x, float* left, float* right, int i) {
#if defined(__SSE2__)
    _mm_store_ss(left + i, x);
    _mm_store_ss(right + i, _mm_castsi128_ps(_mm_shuffle_epi32(_mm_castps_si128(x), 0x55)));
#else
    left[i] = x[0];
    right[i] = x[1];
#endif
}

