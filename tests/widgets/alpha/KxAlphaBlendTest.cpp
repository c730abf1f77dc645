#include "KxAlphaPixel.h"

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
    const unsigned newA = a + (((255 - a) * dstA) >> 8);
    const unsigned keep = 255 - a;
    const auto channel = [&](unsigned src, unsigned dst) {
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
                const auto expected = dividedBlend(p, src, 255 - src, src / 2, a);
                kxalpha::overBlend(p.data(), src, 255 - src, src / 2, a);
                if (p != expected && ++mismatches < 5) ADD_FAILURE() << "src " << src << " a " << a << " dstA " << dstA;
            }
    EXPECT_EQ(mismatches, 0);
}

TEST(KxAlphaBlend, EveryDestinationColourUnderEveryAlphaKeepsItsTerm) {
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

} // namespace
