/*
 * Holds the in-place over-blend of R, G, B, A pixels to two references. The single-pixel rule is
 * first compared with a plain divided formula over large ranges of source, coverage and
 * destination alpha. The block routine is then run once with one lane and once with each wide way
 * the machine offers, from identical copies of a picture, and the bytes must agree. The last test
 * also surrounds the block with guard pixels, so agreement alone is not enough: nothing outside
 * the block may change.
 */
#include "KxAlphaPixel.h"
#include "KxAlphaTestKit.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// The over-blend written with its three divisions, as the renderer first had it.
std::array<unsigned char, 4> dividedBlend(std::array<unsigned char, 4> p, unsigned r, unsigned g, unsigned b,
                                          unsigned a) {
    const unsigned dstA = p[3];
    // The new alpha is also the divisor below, so it must not be 0; that happens when the coverage
    // is 0 and the destination alpha is 0 or 1. Callers therefore pass a coverage of at least 1.
    const unsigned newA = a + (((255 - a) * dstA) >> 8);
    const unsigned keep = 255 - a;
    const auto channel = [&](unsigned src, unsigned dst) {
        // The mask drops the low byte before the division, so a product under 256 adds nothing.
        // Source 200 at coverage 128 over 100 with alpha 255: newA = 128 + 126 = 254, 25600 / 254
        // = 100, the kept part is (99 x 127) >> 8 = 49, and the channel becomes 149.
        return static_cast<unsigned char>(((src * a) & 0xFF00) / newA + ((((dst * dstA) >> 8) * keep) >> 8));
    };
    return {channel(r, p[0]), channel(g, p[1]), channel(b, p[2]), static_cast<unsigned char>(newA)};
}

TEST(KxAlphaBlend, TheSourceQuotientIsExactForEveryColourCoverageAndAlpha) {
    // Every (source, coverage, destination alpha); the destination colour only
    // adds a term without a division (the next test goes through it).
    long mismatches = 0;
    for (unsigned a = 1; a < 256; ++a)
        for (unsigned dstA = 0; dstA < 256; ++dstA)
            for (unsigned src = 0; src < 256; ++src) {
                std::array<unsigned char, 4> p{static_cast<unsigned char>(dstA), static_cast<unsigned char>(255 - dstA),
                                               static_cast<unsigned char>(src), static_cast<unsigned char>(dstA)};
                // Taken before the blend, which overwrites p; the reference works on its own copy.
                const auto expected = dividedBlend(p, src, 255 - src, src / 2, a);
                kxalpha::overBlend(p.data(), src, 255 - src, src / 2, a);
                // Counts every mismatch but reports just the first four, so a broken rule does not
                // flood the log over some 16.7 million cases.
                if (p != expected && ++mismatches < 5) ADD_FAILURE() << "src " << src << " a " << a << " dstA " << dstA;
            }
    EXPECT_EQ(mismatches, 0);
}

TEST(KxAlphaBlend, EveryDestinationColourUnderEveryAlphaKeepsItsTerm) {
    // Both ends matter: at 255 nothing of the destination colour is kept, at 1 its weight is 254.
    for (const unsigned a : {1u, 77u, 128u, 254u, 255u})
        for (unsigned dstA = 0; dstA < 256; ++dstA)
            for (unsigned dst = 0; dst < 256; ++dst) {
                std::array<unsigned char, 4> p{static_cast<unsigned char>(dst), static_cast<unsigned char>(dst),
                                               static_cast<unsigned char>(255 - dst), static_cast<unsigned char>(dstA)};
                const auto expected = dividedBlend(p, 200, 13, 255, a);
                kxalpha::overBlend(p.data(), 200, 13, 255, a);
                ASSERT_EQ(p, expected) << "a " << a << " dstA " << dstA << " dst " << dst;
            }
}

using kxalpha::BlendLanes;

using kxtest::nameOf;

// The ways the tests hold against the per-pixel one.
bool isWideAndAvailable(BlendLanes lanes) { return lanes != BlendLanes::one && kxalpha::lanesAvailable(lanes); }

TEST(KxAlphaBlend, EveryWayThroughABlockGivesTheBytesOfTheSingleRule) {
    // Rows of every destination alpha, columns of every coverage, for every
    // source byte: each block is blended one pixel at a time and each wide way.
    std::vector<unsigned char> coverage(255);
    for (unsigned k = 0; k < 255; ++k) coverage[k] = static_cast<unsigned char>(k + 1);
    // 255 is no multiple of 4, 8 or 16, so a row does not divide evenly into groups of any of
    // those sizes.
    const long n = 255, rows = 256;
    std::vector<unsigned char> picture(static_cast<size_t>(n * rows * 4));
    long mismatches = 0;
    for (unsigned src = 0; src < 256; ++src) {
        for (long y = 0; y < rows; ++y)
            for (long x = 0; x < n; ++x) {
                unsigned char* p = picture.data() + (y * n + x) * 4;
                p[0] = static_cast<unsigned char>(x);
                p[1] = static_cast<unsigned char>(255 - y);
                p[2] = static_cast<unsigned char>(x ^ src);
                p[3] = static_cast<unsigned char>(y);
            }
        const CColor c{static_cast<unsigned char>(src), static_cast<unsigned char>(255 - src),
                       static_cast<unsigned char>(src / 2), 255};
        const auto blended = [&](BlendLanes lanes) {
            // A fresh copy for each call, since the blend works in place and every way must start
            // from the same pixels.
            auto pixels = picture;
            // A coverage stride of 0 makes all 256 rows read the same 255 bytes, which is why the
            // coverage end lies just n past its start.
            kxalpha::overBlendBlock({pixels.data(), n * 4, coverage.data(), 0, coverage.data() + n, rows, n, 0}, c,
                                    lanes);
            return pixels;
        };
        const auto one = blended(BlendLanes::one);
        for (const BlendLanes lanes : kxtest::kEveryLanes)
            if (isWideAndAvailable(lanes) && blended(lanes) != one && ++mismatches < 5)
                ADD_FAILURE() << nameOf(lanes) << ", source " << src;
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(KxAlphaBlend, BlocksOfEveryWidthTouchOnlyTheirPixelsAndReadOnlyTheirCoverage) {
    // A picture wider than the block, its other pixels a guard; the coverage
    // ends exactly where the block says, so a read past it shows.
    const CColor c{250, 40, 131, 255};
    for (const BlendLanes lanes : kxtest::kEveryLanes) {
        if (!isWideAndAvailable(lanes)) continue;
        // Up to two whole blocks of the widest way and a part of a third.
        for (long n = 1; n <= 35; ++n)
            for (const long rows : {1L, 3L})
                for (const unsigned shift : {0u, 1u, 7u, 31u})
                    for (const long stride : {n, n + 5}) {
                        SCOPED_TRACE(nameOf(lanes) + " n " + std::to_string(n) + " rows " + std::to_string(rows) +
                                     " shift " + std::to_string(shift) + " stride " + std::to_string(stride));
                        // The last row carries no padding: 3 rows of n = 3 at stride 8 need 2 x 8
                        // + 3 = 19 bytes.
                        const long used = (rows - 1) * stride + n;
                        std::vector<unsigned char> coverage(static_cast<size_t>(used));
                        // The middle row without coverage.
                        for (long k = 0; k < used; ++k)
                            coverage[k] = static_cast<unsigned char>(k / stride == 1 ? 0 : k * 37 % 256);
                        // The block starts at column 4, which leaves four guard pixels on its left
                        // and six on its right, besides a guard row above and below.
                        const long width = n + 10;
                        std::vector<unsigned char> one(static_cast<size_t>(width * (rows + 2) * 4));
                        for (size_t k = 0; k < one.size(); ++k) one[k] = static_cast<unsigned char>(k * 11 % 256);
                        auto wide = one;
                        const auto guard = one;
                        const auto blockOf = [&](std::vector<unsigned char>& pixels) {
                            return kxalpha::CoverageBlock{pixels.data() + (width + 4) * 4, width * 4, coverage.data(),
                                                          stride, coverage.data() + used, rows, n, shift};
                        };
                        kxalpha::overBlendBlock(blockOf(one), c, BlendLanes::one);
                        kxalpha::overBlendBlock(blockOf(wide), c, lanes);
                        // Compares the guard pixels too, so the check of wide against the
                        // untouched copy below holds for the one-lane result as well.
                        ASSERT_EQ(wide, one);
                        for (long y = 0; y < rows + 2; ++y)
                            for (long x = 0; x < width; ++x) {
                                if (y >= 1 && y <= rows && x >= 4 && x < 4 + n) continue;
                                for (long b = 0; b < 4; ++b) {
                                    const auto at = static_cast<size_t>((y * width + x) * 4 + b);
                                    ASSERT_EQ(wide[at], guard[at]) << x << "," << y;
                                }
                            }
                    }
    }
}

} // namespace
