// The over-blend over blocks of coverage, several pixels at a time. The
// cable view piles thousands of small stamps into its picture on every pass,
// and one pixel at a time the blend's quotient by the new alpha is what the
// pass spends its time on.
//
// One body serves four, eight and sixteen lanes (the compiler's vector
// types), one pixel per 32-bit lane. The products all stay below 2^16, so
// they run as 16-bit multiplies of the lanes' low halves. The quotient floor(256 m / d)
// (m < d <= 255) is trunc(256 m * s) with s = fl((1 + 2^-20) / d): s
// lies above 1 / d by more than the float rounding of the product and below
// it by far less than 1 / (256 d), so the product lands inside
// [quotient, quotient + 1) and truncates to it.
#include "KxAlphaPixel.h"
#include "KxProcessorWay.h"

#include <algorithm>
#include <array>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define KX_BLEND_WIDE_LANES 1
#endif

// The wide values never cross this file, inlined into their AVX2 and
// AVX-512 loops, so the note on their calling convention without AVX does
// not apply.
#if defined(__GNUC__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

namespace kxalpha {
namespace {

constexpr float kQuotientMargin = 1.0f + 1.0f / 1048576.0f;

// (The vector attribute needs sizes known outside the template.)
template <int N>
struct Lanes;
template <>
struct Lanes<4> {
    using Int = int32_t __attribute__((vector_size(16)));
    using Half = uint16_t __attribute__((vector_size(16)));
    using Real = float __attribute__((vector_size(16)));
};
template <>
struct Lanes<8> {
    using Int = int32_t __attribute__((vector_size(32)));
    using Half = uint16_t __attribute__((vector_size(32)));
    using Real = float __attribute__((vector_size(32)));
};
template <>
struct Lanes<16> {
    using Int = int32_t __attribute__((vector_size(64)));
    using Half = uint16_t __attribute__((vector_size(64)));
    using Real = float __attribute__((vector_size(64)));
};

// N pixels (one per lane) under coverages a (0 .. 255); a pixel without
// coverage keeps its bytes. This is inlined into its caller and passes no
// vector by value: a call from the AVX2 loop into code built without AVX
// would disagree with it on where such a value travels.
template <int N>
[[gnu::always_inline]] inline void blendLanes(typename Lanes<N>::Int& px, const typename Lanes<N>::Int& a,
                                              const typename Lanes<N>::Int (&colour)[3]) {
    using Int = typename Lanes<N>::Int;
    using Half = typename Lanes<N>::Half;
    using Real = typename Lanes<N>::Real;
    const Int dstA = (px >> 24) & 0xFF;
    const Int keep = 255 - a;
    const Int newA = a + ((Int)((Half)keep * (Half)dstA) >> 8);
    // Lanes without coverage may have no alpha at all; they divide by 1.
    const Real scale = (Real{} + kQuotientMargin) / __builtin_convertvector(newA - (newA == 0), Real);
    Int out = newA << 24;
    for (int ch = 0; ch < 3; ++ch) {
        const int at = 8 * ch;
        const Int dst = (px >> at) & 0xFF;
        const Int term = (Int)((Half)((Int)((Half)dst * (Half)dstA) >> 8) * (Half)keep) >> 8;
        const Int numerator = (Int)((Half)colour[ch] * (Half)a) & 0xFF00;
        const Int quotient = __builtin_convertvector(__builtin_convertvector(numerator, Real) * scale, Int);
        out |= ((quotient + term) & 0xFF) << at;
    }
    const Int untouched = a == 0;
    px = (untouched & px) | (~untouched & out);
}

// The coverage bytes of pixels j .. j + W - 1 of a row as a word, those at n
// and beyond as 0. The W bytes are fetched at once where the block owns them.
template <typename Word>
[[gnu::always_inline]] inline Word coverageWord(const CoverageBlock& block, const unsigned char* row, long j) {
    constexpr long kWidth = sizeof(Word);
    const long count = std::min(kWidth, block.n - j);
    Word word = 0;
    if (j + kWidth <= block.n || j + kWidth <= block.coverageEnd - row) {
        std::memcpy(&word, row + j, sizeof word);
        if (count < kWidth) word &= (Word{1} << (8 * count)) - 1;
    } else {
        for (long k = 0; k < count; ++k) word |= static_cast<Word>(row[j + k]) << (8 * k);
    }
    return word;
}

// Calls blend(pixels, coverage row, j, count) for the runs of up to W pixels
// of the block, row after row.
template <long W, typename Blend>
[[gnu::always_inline]] inline void forEachRun(const CoverageBlock& block, Blend&& blend) {
    for (long i = 0; i < block.rows; ++i) {
        const unsigned char* row = block.coverage + i * block.stride;
        unsigned char* p = block.pixels + i * block.pitch;
        for (long j = 0; j < block.n; j += W) blend(p + j * 4, row, j, std::min(W, block.n - j));
    }
}

void blendOne(const CoverageBlock& block, const CColor& c) {
    forEachRun<1>(block, [&](unsigned char* p, const unsigned char* row, long j, long) {
        const unsigned k = static_cast<unsigned>(row[j]) >> block.shift;
        if (k != 0) overBlend(p, c, k);
    });
}

// Four at a time, the last pixels of a row through a copy.
void blendFour(const CoverageBlock& block, const CColor& c) {
    using Int = Lanes<4>::Int;
    const Int colour[3] = {Int{} + c.red, Int{} + c.green, Int{} + c.blue};
    const auto shift = static_cast<int>(block.shift);
    forEachRun<4>(block, [&](unsigned char* p, const unsigned char* row, long j, long count) {
        const auto bytes = static_cast<int32_t>(coverageWord<uint32_t>(block, row, j));
        if (bytes == 0) return;
        Int px{};
        std::memcpy(&px, p, static_cast<size_t>(count) * 4);
        const Int a = (((Int{} + bytes) >> Int{0, 8, 16, 24}) & 0xFF) >> shift;
        blendLanes<4>(px, a, colour);
        std::memcpy(p, &px, static_cast<size_t>(count) * 4);
    });
}

#if KX_BLEND_WIDE_LANES
// Eight at a time; the last pixels of a row are read and written under a
// mask, which touches nothing beyond them.
__attribute__((target("avx2"))) void blendEight(const CoverageBlock& block, const CColor& c) {
    using Int = Lanes<8>::Int;
    static constexpr int32_t kMask[16] = {-1, -1, -1, -1, -1, -1, -1, -1, 0, 0, 0, 0, 0, 0, 0, 0};
    const Int colour[3] = {Int{} + c.red, Int{} + c.green, Int{} + c.blue};
    const auto shift = static_cast<int>(block.shift);
    forEachRun<8>(block, [&](unsigned char* p, const unsigned char* row, long j, long count)
                             __attribute__((target("avx2"))) {
        // The edges of a round stamp are often rows without coverage.
        const auto bytes = static_cast<long long>(coverageWord<uint64_t>(block, row, j));
        if (bytes == 0) return;
        auto* at = reinterpret_cast<int*>(p);
        const __m256i mask = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kMask + 8 - count));
        Int px = (Int)_mm256_maskload_epi32(at, mask);
        const Int a = (Int)_mm256_cvtepu8_epi32(_mm_cvtsi64_si128(bytes)) >> shift;
        blendLanes<8>(px, a, colour);
        _mm256_maskstore_epi32(at, mask, (__m256i)px);
    });
}

// Sixteen at a time; the coverage and the pixels past the end of a row are
// neither read nor written.
__attribute__((target("avx512f,avx512bw,avx512vl"))) void blendSixteen(const CoverageBlock& block, const CColor& c) {
    using Int = Lanes<16>::Int;
    const Int colour[3] = {Int{} + c.red, Int{} + c.green, Int{} + c.blue};
    const auto shift = static_cast<int>(block.shift);
    forEachRun<16>(block, [&](unsigned char* p, const unsigned char* row, long j, long count)
                              __attribute__((target("avx512f,avx512bw,avx512vl"))) {
        const auto inRow = static_cast<__mmask16>(0xFFFFu >> (16 - count));
        const __m128i bytes = _mm_maskz_loadu_epi8(inRow, row + j);
        if (_mm_test_all_zeros(bytes, bytes)) return;
        Int px = (Int)_mm512_maskz_loadu_epi32(inRow, p);
        const Int a = (Int)_mm512_maskz_cvtepu8_epi32(inRow, bytes) >> shift;
        blendLanes<16>(px, a, colour);
        _mm512_mask_storeu_epi32(p, inRow, (__m512i)px);
    });
}

bool hasEightLanes() { return kxProcessorHas(KxProcessorWay::avx2); }

bool hasSixteenLanes() { return kxProcessorHas(KxProcessorWay::avx512); }
#else
void blendEight(const CoverageBlock& block, const CColor& c) { blendFour(block, c); }
void blendSixteen(const CoverageBlock& block, const CColor& c) { blendFour(block, c); }
bool hasEightLanes() { return false; }
bool hasSixteenLanes() { return false; }
#endif

using Way = void (*)(const CoverageBlock&, const CColor&);
constexpr std::array<Way, 4> kWays = {blendOne, blendFour, blendEight, blendSixteen};

bool isEmpty(const CoverageBlock& block) {
    return block.pixels == nullptr || block.coverage == nullptr || block.rows <= 0 || block.n <= 0;
}

} // namespace

bool lanesAvailable(BlendLanes lanes) {
    switch (lanes) {
    case BlendLanes::eight: return hasEightLanes();
    case BlendLanes::sixteen: return hasSixteenLanes();
    default: return true;
    }
}

BlendLanes widestLanes() {
    switch (kxProcessorWay()) {
    case KxProcessorWay::avx512: return BlendLanes::sixteen;
    case KxProcessorWay::avx2: return BlendLanes::eight;
    default: return BlendLanes::four;
    }
}

void overBlendBlock(const CoverageBlock& block, const CColor& c, BlendLanes lanes) {
    if (!isEmpty(block)) wayFor(kWays, lanes)(block, c);
}

// The stamps call this thousands of times a pass: the way is chosen once.
void overBlendBlock(const CoverageBlock& block, const CColor& c) {
    static const Way widest = wayFor(kWays, widestLanes());
    if (!isEmpty(block)) widest(block, c);
}

} // namespace kxalpha
