#include "KxPremultiplyRuns.h"

#include "KxAlphaPixel.h"

#include <array>
#include <cstddef>

#if defined(__x86_64__)
#include <immintrin.h>
#define KX_PREMULTIPLY_X86 1
#endif

namespace kxalpha {
namespace {

void plainRun(unsigned char* p, int n) {
    for (int i = 0; i < n; ++i) {
        unsigned char* q = p + static_cast<size_t>(i) * 4;
        if (q[3] != 0) premultiply(q);
    }
}

#if defined(KX_PREMULTIPLY_X86)

constexpr unsigned kAlphaBytes = 0xFF000000u;
constexpr unsigned kColourBytes = 0x00FFFFFFu;

// A pixel keeps its bytes when its alpha is 0 (the rule skips it) or its
// colour bytes are 0 (the rule keeps them 0), and an animated picture is
// mostly such pixels. The widest way stores only the pixels that change, so
// a block of them leaves its cache lines clean. No way branches on a block:
// where such blocks lie is too irregular to predict, and the mispredicted
// branches cost more than the work they would skip.

// Four pixels at a time: each pixel's bytes widened to 16-bit lanes and
// multiplied by its alpha.
void sse2Run(unsigned char* p, int n) {
    int i = 0;
    const __m128i zero = _mm_setzero_si128();
    const __m128i alphaLanes = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
    const __m128i alphaBytes = _mm_set1_epi32(static_cast<int>(kAlphaBytes));
    for (; i + 4 <= n; i += 4) {
        auto* at = reinterpret_cast<__m128i*>(p + static_cast<size_t>(i) * 4);
        const __m128i v = _mm_loadu_si128(at);
        const __m128i keep = _mm_cmpeq_epi32(_mm_and_si128(v, alphaBytes), zero);
        const auto scaled = [&](__m128i half) {
            // Each pixel's alpha in all four of its 16-bit lanes.
            const __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(half, 0xFF), 0xFF);
            const __m128i product = _mm_srli_epi16(_mm_mullo_epi16(half, a), 8);
            return _mm_or_si128(_mm_and_si128(alphaLanes, half), _mm_andnot_si128(alphaLanes, product));
        };
        const __m128i out = _mm_packus_epi16(scaled(_mm_unpacklo_epi8(v, zero)), scaled(_mm_unpackhi_epi8(v, zero)));
        _mm_storeu_si128(at, _mm_or_si128(_mm_and_si128(keep, v), _mm_andnot_si128(keep, out)));
    }
    plainRun(p + static_cast<size_t>(i) * 4, n - i);
}

// The wider ways keep each pixel in its own 32-bit lane and multiply its
// halves as 16-bit numbers by the alpha spread into both as a * 256, keeping
// the high half of each product: red and blue, masked in place, give
// (c * a) >> 8 in their own bytes; green, masked in place as g * 256, gives
// g * a, whose high byte is where green belongs.

__attribute__((target("avx2"))) void avx2Run(unsigned char* p, int n) {
    int i = 0;
    const __m256i zero = _mm256_setzero_si256();
    const __m256i alphaBytes = _mm256_set1_epi32(static_cast<int>(kAlphaBytes));
    const __m256i evenBytes = _mm256_set1_epi32(0x00FF00FF);
    const __m256i greenByte = _mm256_set1_epi32(0xFF00);
    const __m256i spreadAlpha = _mm256_setr_epi8(-1, 3, -1, 3, -1, 7, -1, 7, -1, 11, -1, 11, -1, 15, -1, 15, //
                                                 -1, 3, -1, 3, -1, 7, -1, 7, -1, 11, -1, 11, -1, 15, -1, 15);
    for (; i + 8 <= n; i += 8) {
        auto* at = reinterpret_cast<__m256i*>(p + static_cast<size_t>(i) * 4);
        const __m256i v = _mm256_loadu_si256(at);
        const __m256i keep = _mm256_cmpeq_epi32(_mm256_and_si256(v, alphaBytes), zero);
        const __m256i a = _mm256_shuffle_epi8(v, spreadAlpha);
        const __m256i redBlue = _mm256_mulhi_epu16(_mm256_and_si256(v, evenBytes), a);
        const __m256i green = _mm256_and_si256(_mm256_mulhi_epu16(_mm256_and_si256(v, greenByte), a), greenByte);
        const __m256i out = _mm256_or_si256(_mm256_or_si256(redBlue, green), _mm256_and_si256(v, alphaBytes));
        _mm256_storeu_si256(at, _mm256_blendv_epi8(out, v, keep));
    }
    sse2Run(p + static_cast<size_t>(i) * 4, n - i);
}

// Sixteen pixels at a time; the end of the run is a masked block.
__attribute__((target("avx512bw"))) void avx512Run(unsigned char* p, int n) {
    const __m512i alphaBytes = _mm512_set1_epi32(static_cast<int>(kAlphaBytes));
    const __m512i colourBytes = _mm512_set1_epi32(static_cast<int>(kColourBytes));
    const __m512i evenBytes = _mm512_set1_epi32(0x00FF00FF);
    const __m512i greenByte = _mm512_set1_epi32(0xFF00);
    // Byte picks within each 16-byte lane, as four little-endian words.
    const __m512i spreadAlpha = _mm512_set4_epi32(0x0FFF0FFF, 0x0BFF0BFF, 0x07FF07FF, 0x03FF03FF);
    for (int i = 0; i < n; i += 16) {
        const __mmask16 inRun = n - i >= 16 ? __mmask16(0xFFFF) : static_cast<__mmask16>((1u << (n - i)) - 1);
        unsigned char* at = p + static_cast<size_t>(i) * 4;
        const __m512i v = _mm512_maskz_loadu_epi32(inRun, at);
        const __mmask16 changes = _mm512_mask_test_epi32_mask(_mm512_mask_test_epi32_mask(inRun, v, alphaBytes), v,
                                                              colourBytes);
        const __m512i a = _mm512_shuffle_epi8(v, spreadAlpha);
        const __m512i redBlue = _mm512_mulhi_epu16(_mm512_and_si512(v, evenBytes), a);
        const __m512i green = _mm512_and_si512(_mm512_mulhi_epu16(_mm512_and_si512(v, greenByte), a), greenByte);
        const __m512i out = _mm512_or_si512(_mm512_or_si512(redBlue, green), _mm512_and_si512(v, alphaBytes));
        _mm512_mask_storeu_epi32(at, changes, out);
    }
}

#endif

using Way = void (*)(unsigned char*, int);
#if defined(KX_PREMULTIPLY_X86)
constexpr std::array<Way, 4> kWays = {plainRun, sse2Run, avx2Run, avx512Run};
#else
constexpr std::array<Way, 4> kWays = {plainRun, plainRun, plainRun, plainRun};
#endif

} // namespace

void premultiplyRun(unsigned char* pixels, int count, BlendLanes lanes) { wayFor(kWays, lanes)(pixels, count); }

void premultiplyRun(unsigned char* pixels, int count) {
    static const Way widest = wayFor(kWays, widestLanes());
    widest(pixels, count);
}

} // namespace kxalpha
