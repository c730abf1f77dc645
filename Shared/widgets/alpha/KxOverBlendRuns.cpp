#include "KxOverBlendRuns.h"

#include "KxAlphaPixel.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__)
// GCC 12's AVX-512 intrinsics start some results from a self-initialised
// "undefined" vector, which its own flow analysis then reports as used
// uninitialised once they are inlined.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#define KX_OVERBLEND_X86 1
#endif

namespace kxalpha {
namespace {

void plainRun(unsigned char* p, const unsigned char* coverage, int n, unsigned shift, const CColor& colour) {
    // Full coverage gives the same pixel whatever lies under it, and most of
    // a round dot is fully covered: that pixel is blended once and copied.
    unsigned char covered[4] = {0, 0, 0, 0};
    overBlend(covered, colour, 255);
    for (int j = 0; j < n; ++j, p += 4) {
        const unsigned k = static_cast<unsigned>(coverage[j]) >> shift;
        if (k == 255)
            std::memcpy(p, covered, 4);
        else if (k != 0)
            overBlend(p, colour, k);
    }
}

#if defined(KX_OVERBLEND_X86)

// Vectors cannot divide integers. The source term's numerator is a multiple
// of 256, q * 256 with q below 256, and for a divisor d of 1 .. 255,
// (q * ceil(2^24 / d)) >> 16 is exactly its quotient: the reciprocal's excess
// adds less than 1 / d, the least distance of a non-whole quotient from the
// next whole number.
constexpr auto kReciprocals = [] {
    std::array<int, 256> table{};
    for (uint32_t d = 1; d < 256; ++d) table[d] = static_cast<int>(((1u << 24) + d - 1) / d);
    return table;
}();

// Sixteen pixels at a time, each in its own 32-bit lane; the end of the row is
// a masked block, and only pixels with coverage are read and stored. Products
// of two bytes fit the low 16 bits of a lane, whose high half stays 0.
__attribute__((target("avx512bw,avx512vl"))) void avx512Run(unsigned char* p, const unsigned char* coverage, int n,
                                                             unsigned shift, const CColor& colour) {
    const __m512i byteMask = _mm512_set1_epi32(0xFF);
    const __m512i opaque = _mm512_set1_epi32(255);
    const __m128i coverageShift = _mm_cvtsi32_si128(static_cast<int>(shift));
    const __m512i sources[3] = {_mm512_set1_epi32(colour.red), _mm512_set1_epi32(colour.green),
                                _mm512_set1_epi32(colour.blue)};
    for (int i = 0; i < n; i += 16) {
        const __mmask16 inRun = n - i >= 16 ? __mmask16(0xFFFF) : static_cast<__mmask16>((1u << (n - i)) - 1);
        const __m512i a =
            _mm512_srl_epi32(_mm512_cvtepu8_epi32(_mm_maskz_loadu_epi8(inRun, coverage + i)), coverageShift);
        const __mmask16 drawn = _mm512_mask_test_epi32_mask(inRun, a, a);
        unsigned char* at = p + static_cast<size_t>(i) * 4;
        const __m512i v = _mm512_maskz_loadu_epi32(drawn, at);
        const __m512i dstA = _mm512_srli_epi32(v, 24);
        const __m512i keep = _mm512_sub_epi32(opaque, a);
        const __m512i newA = _mm512_add_epi32(a, _mm512_srli_epi32(_mm512_mullo_epi16(keep, dstA), 8));
        const __m512i byNewA =
            _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), drawn, newA, kReciprocals.data(), 4);
        __m512i out = _mm512_slli_epi32(newA, 24);
        for (int c = 0; c < 3; ++c) {
            const __m512i dst = _mm512_and_si512(_mm512_srli_epi32(v, 8 * c), byteMask);
            const __m512i sourceHigh = _mm512_srli_epi32(_mm512_mullo_epi16(sources[c], a), 8);
            const __m512i source = _mm512_srli_epi32(_mm512_mullo_epi32(sourceHigh, byNewA), 16);
            const __m512i dstPremultiplied = _mm512_srli_epi32(_mm512_mullo_epi16(dst, dstA), 8);
            const __m512i under = _mm512_srli_epi32(_mm512_mullo_epi16(dstPremultiplied, keep), 8);
            const __m512i channel = _mm512_and_si512(_mm512_add_epi32(source, under), byteMask);
            out = _mm512_or_si512(out, _mm512_slli_epi32(channel, 8 * c));
        }
        _mm512_mask_storeu_epi32(at, drawn, out);
    }
}

#endif

RunForms<OverBlendRun> availableForms() {
    RunForms<OverBlendRun> forms(plainRun);
#if defined(KX_OVERBLEND_X86)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl"))
        forms.add("avx512bw", avx512Run);
#endif
    return forms;
}

} // namespace

std::span<const OverBlendForm> overBlendForms() {
    static const auto forms = availableForms();
    return forms.all();
}

void overBlendRun(unsigned char* pixels, const unsigned char* coverage, int count, unsigned shift,
                  const CColor& colour) {
    static const OverBlendRun fastest = overBlendForms().back().run;
    fastest(pixels, coverage, count, shift, colour);
}

} // namespace kxalpha
