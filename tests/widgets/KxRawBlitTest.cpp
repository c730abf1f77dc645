/*
 * Exercises a pixel buffer whose memory does not exist until its first draw. Tests make that draw,
 * write pixels, lines, fills or fades into the buffer, and then read the packed words back or
 * composite them onto a drawing context. Rows are longer than the requested width, and the
 * whole-buffer operations work on full rows, so many loops run over rowLength and not the width. A
 * change of size drops the memory, and writes are ignored again until another draw.
 */
#include "CDrawContext.h"
#include "KxRawBlit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>

namespace {

// Its packed word is not 0, so it can be told from the 0 that getpixelColor gives for cleared or
// absent pixels.
constexpr CColor kOpaqueBlack{0, 0, 0, 255};

// A buffer with memory: its first draw made it.
struct ReadyBlit {
    // Writes before a first draw are dropped, so the constructor draws once. That draw copies
    // nothing and leaves the buffer opaque black, so tests that need another start colour fill it
    // first.
    KxRawBlit blit;
    CDrawContext ctx;
    ReadyBlit(long w, long h) : blit(w, h), ctx(64, 64) { blit.draw(&ctx, CRect(0, 0, w, h), CPoint(0, 0)); }
};

// Collects every word that is not 0, the padding columns past the width included. The buffer must
// be filled with all-zero colour beforehand, because opaque black counts as set.
std::set<std::pair<long, long>> setPixels(const KxRawBlit& b) {
    std::set<std::pair<long, long>> out;
    for (long y = 0; y < b.height; ++y)
        for (long x = 0; x < b.rowLength; ++x)
            if (b.getpixelColor(x, y) != 0) out.insert({x, y});
    return out;
}

TEST(KxRawBlit, RowLengthRoundsUpToTheNextMultipleOfFourAboveTheWidth) {
    // The row length is (width / 4 + 1) x 4 in whole numbers, so a width that is already a
    // multiple of four still gains four: 64 gives 68, while 63 gives 64.
    const struct {
        long width, rowLength;
    } cases[] = {{64, 68}, {63, 64}, {100, 104}, {101, 104}, {104, 108}, {1, 4}, {3, 4}, {4, 8}};
    for (const auto& c : cases) {
        KxRawBlit b(c.width, 7);
        EXPECT_EQ(b.rowLength, c.rowLength) << c.width;
        EXPECT_EQ(b.height, 7);
        EXPECT_EQ(b.pixelCount, static_cast<uint32_t>(c.rowLength * 7));
        // Construction only sets the sizes. The pointer stays null until a draw.
        EXPECT_EQ(b.pixels, nullptr);
    }
    KxRawBlit empty;
    EXPECT_EQ(empty.rowLength, 0);
    EXPECT_EQ(empty.pixelCount, 0u);
}

TEST(KxRawBlit, TheFirstDrawMakesTheMemoryAndCopiesNothing) {
    KxRawBlit b(6, 4);
    b.drawPixel(1, 1, CColor{255, 0, 0, 255}); // no memory yet: ignored
    b.fill(CColor{255, 0, 0, 255});
    CDrawContext ctx(10, 10);
    ctx.setFillColor(CColor{255, 255, 255, 255});
    ctx.fillRect(CRect(0, 0, 10, 10));
    b.draw(&ctx, CRect(0, 0, 6, 4), CPoint(0, 0));
    ASSERT_NE(b.pixels, nullptr);
    // The target is still all white, so the memory just cleared was not copied to it.
    for (long y = 0; y < 10; ++y)
        for (long x = 0; x < 10; ++x) ASSERT_EQ(ctx.getPoint(CPoint(x, y)), (CColor{255, 255, 255, 255}));
    // Cleared to black; the write before the memory left no trace.
    for (long y = 0; y < 4; ++y)
        for (long x = 0; x < 8; ++x) ASSERT_EQ(b.getpixelColor(x, y), kxPackColor(kOpaqueBlack));
    b.drawPixel(1, 1, CColor{255, 0, 0, 255});
    b.draw(&ctx, CRect(0, 0, 6, 4), CPoint(0, 0));
    EXPECT_EQ(ctx.getPoint(CPoint(1, 1)), (CColor{255, 0, 0, 255}));
    EXPECT_EQ(ctx.getPoint(CPoint(0, 0)), kOpaqueBlack);
    // Outside the 6 x 4 rectangle the second draw leaves the target as it was.
    EXPECT_EQ(ctx.getPoint(CPoint(7, 7)), (CColor{255, 255, 255, 255}));
}

TEST(KxRawBlit, WordsHoldAlphaRedGreenBlueInBytesZeroToThree) {
    ReadyBlit r(4, 4);
    r.blit.drawPixel(0, 0, CColor{0x11, 0x22, 0x33, 0x44});
    // Looks at the bytes in memory order, so this checks the layout itself and not merely that
    // packing and unpacking agree.
    const auto* bytes = reinterpret_cast<const unsigned char*>(r.blit.pixels);
    EXPECT_EQ(bytes[0], 0x44);
    EXPECT_EQ(bytes[1], 0x11);
    EXPECT_EQ(bytes[2], 0x22);
    EXPECT_EQ(bytes[3], 0x33);
    EXPECT_EQ(charToIntCol(0x11, 0x22, 0x33, 0x44), r.blit.getpixelColor(0, 0));
    EXPECT_EQ(kxUnpackColor(r.blit.getpixelColor(0, 0)), (CColor{0x11, 0x22, 0x33, 0x44}));
}

TEST(KxRawBlit, ALineWalksItsLongerAxisWithoutItsFarEnd) {
    ReadyBlit r(16, 16);
    r.blit.fill(CColor{0, 0, 0, 0});
    CPoint a(10, 5), b(2, 7);
    r.blit.drawLine(a, b, CColor{255, 255, 255, 255});
    // The walk runs from the smaller x whatever the order of the points, so the end left out is x
    // = 10, the first point passed. y starts at 7.5 and falls by 0.25 a column: 7.5, 7.25 and 7.0
    // give row 7, 6.75 gives row 6, and 5.75 at x = 9 gives row 5.
    const std::set<std::pair<long, long>> expected{{2, 7}, {3, 7}, {4, 7}, {5, 6}, {6, 6}, {7, 6}, {8, 6}, {9, 5}};
    EXPECT_EQ(setPixels(r.blit), expected);

    r.blit.fill(CColor{0, 0, 0, 0});
    CPoint p(4, 4), q(4, 4);
    r.blit.drawLine(p, q, CColor{255, 255, 255, 255});
    // Equal points make a walk of no steps, so not even the one pixel is set. The buffer is
    // therefore still empty for the steep line below.
    EXPECT_TRUE(setPixels(r.blit).empty());

    // Steep: rows from the upper end, its x + 0.5 stepping by dx / |dy|.
    CPoint s(3, 9), t(5, 1);
    r.blit.drawLine(s, t, CColor{255, 255, 255, 255});
    const std::set<std::pair<long, long>> steep{{5, 1}, {5, 2}, {5, 3}, {4, 4}, {4, 5}, {4, 6}, {4, 7}, {3, 8}};
    EXPECT_EQ(setPixels(r.blit), steep);
}

TEST(KxRawBlit, BlendingMixesEachByteWithItsOwnChannel) {
    ReadyBlit r(4, 4);
    r.blit.fill(CColor{0, 0, 0, 255});
    r.blit.drawPixel(1, 1, CColor{200, 100, 50, 255}, 0.5f);
    EXPECT_EQ(kxUnpackColor(r.blit.getpixelColor(1, 1)), (CColor{100, 50, 25, 255}));
    CPoint a(0, 3), b(4, 3);
    // Alpha is mixed like the other bytes and does not weight the colour: 255 x 0.25 gives 63, and
    // the old alpha 255 x 0.75 + 0 gives 191.
    r.blit.drawLineBlended(a, b, CColor{255, 255, 255, 0}, 0.25f);
    EXPECT_EQ(kxUnpackColor(r.blit.getpixelColor(2, 3)), (CColor{63, 63, 63, 191}));

    // fadeWithColor: old x (1 - f) + trunc(colour x f), over every word.
    r.blit.fill(CColor{100, 100, 100, 100});
    r.blit.fadeWithColor(CColor{255, 0, 11, 255}, 0.5f);
    // Half of 100 is 50, to which 127, 0, 5 and 127 are added. Column 7 is past the width of 4 but
    // is the last word of the 8-word row.
    EXPECT_EQ(kxUnpackColor(r.blit.getpixelColor(7, 3)), (CColor{177, 50, 55, 177}));

    KxRawBlit other(4, 4);
    // An empty rectangle is enough for the first draw to make the memory.
    other.draw(&r.ctx, CRect(), CPoint());
    other.fill(CColor{0, 200, 0, 0});
    r.blit.fill(CColor{100, 0, 100, 200});
    r.blit.fadeWithRawBlit(&other, 0.5f);
    EXPECT_EQ(kxUnpackColor(r.blit.getpixelColor(0, 0)), (CColor{50, 100, 50, 100}));
}

TEST(KxRawBlit, FadeAlphaAwayScalesEveryByteByTruncatedAmount) {
    ReadyBlit r(8, 3);
    r.blit.fill(CColor{200, 200, 200, 200});
    // The factor is trunc(0.5 x 255) = 127 and the product is divided by 256: 200 x 127 / 256 =
    // 99.2, cut to 99.
    r.blit.fadeAlphaAway(0.5f);
    for (long y = 0; y < 3; ++y)
        for (long x = 0; x < 12; ++x) ASSERT_EQ(kxUnpackColor(r.blit.getpixelColor(x, y)), (CColor{99, 99, 99, 99}));
    // Even the full amount darkens a little, because 255 / 256 is below one: 99 x 255 / 256 =
    // 98.6, cut to 98.
    r.blit.fadeAlphaAway(1.0f); // k = 255
    EXPECT_EQ(kxUnpackColor(r.blit.getpixelColor(0, 0)), (CColor{98, 98, 98, 98}));
    r.blit.fadeAlphaAway(0.0f);
    EXPECT_EQ(r.blit.getpixelColor(0, 0), 0u);
}

TEST(KxRawBlit, TheCircleFadeCoversItsRoundedRegionRowByRow) {
    ReadyBlit r(16, 16); // rowLength 20, q = 4
    r.blit.fill(CColor{200, 200, 200, 200});
    r.blit.fadeAlphaAwayCircleOptimization(0.5f);
    // The top rows widen by one column at each side, from 4..12 to 0..16. Rows 5 to 11 take all 20
    // columns, and the last four rows narrow from 1..19 to 4..16.
    const struct {
        long from, to; // columns from .. to - 1 scaled
    } rows[16] = {{4, 12}, {3, 13}, {2, 14}, {1, 15}, {0, 16}, {0, 20}, {0, 20}, {0, 20},
                  {0, 20}, {0, 20}, {0, 20}, {0, 20}, {1, 19}, {2, 18}, {3, 17}, {4, 16}};
    for (long y = 0; y < 16; ++y)
        for (long x = 0; x < 20; ++x) {
            const bool scaled = x >= rows[y].from && x < rows[y].to;
            // All four bytes start at 200 and scale alike, so comparing one of them is enough.
            ASSERT_EQ(r.blit.getpixelColor(x, y) & 0xFF, scaled ? 99u : 200u) << x << ", " << y;
        }
}

TEST(KxRawBlit, TheFadingFrameBlendsItsRingsAndLeavesTheInside) {
    ReadyBlit r(8, 6); // rowLength 12
    r.blit.fill(kOpaqueBlack);
    r.blit.drawFadingFrame(CColor{255, 255, 255, 255}, 1);
    const uint32_t half = kxPackColor(CColor{127, 127, 127, 255}), black = kxPackColor(kOpaqueBlack);
    for (long y = 0; y < 6; ++y)
        for (long x = 0; x < 12; ++x) {
            // The frame follows the row length, so its right side is column 11 and not 7. The side
            // columns own the top corners and the top row starts at 1, so no pixel is blended
            // twice. The sides stop at row 4, which leaves both bottom corners black.
            const bool ring = ((y == 0 || y == 5) && x >= 1 && x <= 10) || ((x == 0 || x == 11) && y <= 4);
            ASSERT_EQ(r.blit.getpixelColor(x, y), ring ? half : black) << x << ", " << y;
        }
    r.blit.fill(kOpaqueBlack);
    r.blit.drawFadingFrame(CColor{255, 255, 255, 255}, 0);
    EXPECT_EQ(r.blit.getpixelColor(0, 0), black);
    // Two rings: 2/3 at the edge, 1/3 one further in.
    r.blit.drawFadingFrame(CColor{255, 255, 255, 255}, 2);
    // With n rings, ring i has strength 1 - (i + 1) / (n + 1). The same float arithmetic is
    // repeated here because truncation may land one below 170 or 85, hence the looser checks that
    // follow.
    const float outer = 1.0f - 1.0f / 3.0f, inner = 1.0f - 2.0f / 3.0f;
    EXPECT_EQ(kxUnpackColor(r.blit.getpixelColor(5, 0)).red, kxTrunc(255.0f * outer));
    EXPECT_EQ(kxUnpackColor(r.blit.getpixelColor(5, 1)).red, kxTrunc(255.0f * inner));
    EXPECT_NEAR(kxTrunc(255.0f * outer), 170, 1);
    EXPECT_NEAR(kxTrunc(255.0f * inner), 85, 1);
    EXPECT_EQ(r.blit.getpixelColor(5, 2), black);
}

TEST(KxRawBlit, AResizeReleasesTheMemoryAndWritesWaitForTheNextDraw) {
    ReadyBlit r(8, 8);
    uint32_t* before = r.blit.pixels;
    ASSERT_NE(before, nullptr);
    r.blit.setSize(8, 8); // the same size keeps the memory
    EXPECT_EQ(r.blit.pixels, before);
    r.blit.setSize(20, 10);
    EXPECT_EQ(r.blit.pixels, nullptr);
    EXPECT_EQ(r.blit.rowLength, 24);
    r.blit.drawPixel(19, 9, CColor{255, 0, 0, 255});
    r.blit.fill(CColor{255, 0, 0, 255});
    // Reading without memory gives 0, and the two writes above were dropped, not kept for later.
    EXPECT_EQ(r.blit.getpixelColor(0, 0), 0u);
    r.blit.draw(&r.ctx, CRect(0, 0, 20, 10), CPoint());
    ASSERT_NE(r.blit.pixels, nullptr);
    r.blit.drawPixel(23, 9, CColor{255, 0, 0, 255});
    EXPECT_EQ(r.blit.getpixelColor(23, 9), kxPackColor(CColor{255, 0, 0, 255}));
    r.blit.dealloc();
    EXPECT_EQ(r.blit.pixels, nullptr);
}

TEST(KxRawBlit, EveryWriteIsClippedToTheBuffer) {
    ReadyBlit r(8, 8); // rowLength 12
    r.blit.fill(CColor{0, 0, 0, 0});
    const CColor white{255, 255, 255, 255};
    r.blit.drawPixel(-1, 0, white);
    r.blit.drawPixel(12, 0, white);
    r.blit.drawPixel(0, 8, white);
    r.blit.drawPixel(0, -1, white, 0.5f);
    r.blit.vertLine(12, 0, 8, white);
    // The last two arguments are a start and an end, not a length. Of this line only rows 6 and 7
    // lie in the buffer, which is why row 5 is checked to be empty.
    r.blit.vertLine(3, 6, 1000, white);
    r.blit.vertLine(4, 5, 2, white); // start past the end: nothing
    r.blit.horizLine(8, 0, 12, white);
    r.blit.horizLine(7, 10, 1000, white);
    // This line passes well above the buffer: at x = 0 it is near row -22 and it reaches row 0
    // only near x = 82.
    CPoint a(-100, -50), b(300, 60);
    r.blit.drawLine(a, b, white);
    r.blit.drawLineBlended(b, a, white, 0.5f);
    EXPECT_EQ(r.blit.getpixelColor(3, 7), kxPackColor(white));
    EXPECT_EQ(r.blit.getpixelColor(3, 5), 0u);
    EXPECT_EQ(r.blit.getpixelColor(11, 7), kxPackColor(white));
    EXPECT_EQ(r.blit.getpixelColor(12, 0), 0u);
    EXPECT_EQ(r.blit.getpixelColor(0, 8), 0u);
    r.blit.drawFadingFrame(white, 1000000);
    r.blit.fadeAlphaAwayCircleOptimization(0.5f);

    // Another size: only the words both hold are mixed.
    ReadyBlit small(2, 2); // 4 x 2 = 8 words
    small.blit.fill(white);
    r.blit.fill(CColor{0, 0, 0, 0});
    // Words are paired by their index in memory, not by x and y. The 8 words of the small buffer
    // therefore all land in the first 12-word row of the large one.
    r.blit.fadeWithRawBlit(&small.blit, 1.0f);
    EXPECT_EQ(r.blit.getpixelColor(7, 0), kxPackColor(white));
    EXPECT_EQ(r.blit.getpixelColor(8, 0), 0u);
    small.blit.fadeWithRawBlit(&r.blit, 0.5f);
    KxRawBlit none(4, 4);
    r.blit.fadeWithRawBlit(&none, 0.5f);
    r.blit.fadeWithRawBlit(nullptr, 0.5f);

    // Empty and negative sizes make no memory.
    KxRawBlit empty(0, 0), negative(-5, -3), flat(10, 0);
    CDrawContext ctx(4, 4);
    for (KxRawBlit* b : {&empty, &negative, &flat}) {
        // One of these has a row length but no rows, so the pixel count decides, not the width.
        // Draws and writes are repeated to show that nothing depends on the missing memory.
        b->draw(&ctx, CRect(0, 0, 4, 4), CPoint());
        EXPECT_EQ(b->pixels, nullptr);
        b->fill(white);
        b->drawPixel(0, 0, white);
        b->fadeAlphaAway(0.5f);
        b->draw(&ctx, CRect(0, 0, 4, 4), CPoint());
    }
}

TEST(KxRawBlit, WordsCompositeAsPremultipliedOverOnTheTarget) {
    KxRawBlit b(4, 1);
    CDrawContext ctx(4, 1);
    ctx.setFillColor(CColor{100, 100, 100, 255});
    ctx.fillRect(CRect(0, 0, 4, 1));
    CRect area(0, 0, 4, 1);
    // Unlike draw, the first drawRaw leaves the memory all zero, so pixels not written let the
    // target show through.
    b.drawRaw(&ctx, area, CPoint(), -1); // transparent memory
    ASSERT_NE(b.pixels, nullptr);
    EXPECT_EQ(b.getpixelColor(3, 0), 0u);
    b.drawPixel(0, 0, CColor{10, 20, 30, 255});   // opaque: replaces
    b.drawPixel(1, 0, CColor{50, 0, 200, 0});     // alpha 0: adds, saturating
    b.drawPixel(2, 0, CColor{64, 64, 64, 128});   // premultiplied half
    b.drawRaw(&ctx, area, CPoint(), -1);
    EXPECT_EQ(ctx.getPoint(CPoint(0, 0)), (CColor{10, 20, 30, 255}));
    EXPECT_EQ(ctx.getPoint(CPoint(1, 0)), (CColor{150, 100, 255, 255}));
    const CColor half = ctx.getPoint(CPoint(2, 0));
    // The target keeps (255 - alpha) / 255 of its value and the word is added unscaled: 64 + 100 x
    // 127 / 255 is about 113.
    EXPECT_NEAR(half.red, 64 + 100 * 127 / 255, 1);
    EXPECT_EQ(ctx.getPoint(CPoint(3, 0)), (CColor{100, 100, 100, 255}));
}

TEST(KxRawBlit, TheRawCopyMirrorsWithinItsFlipHeight) {
    KxRawBlit b(4, 4);
    CDrawContext ctx(4, 4);
    CRect area(0, 0, 4, 4);
    // Makes the memory; without this call the line below would be ignored.
    b.drawRaw(&ctx, area, CPoint(), 4);
    b.horizLine(0, 0, 4, CColor{255, 0, 0, 255});
    b.drawRaw(&ctx, area, CPoint(), 4);
    // With a flip height of 4, row 0 comes out at 4 - 1 - 0 = 3.
    EXPECT_EQ(ctx.getPoint(CPoint(1, 3)), (CColor{255, 0, 0, 255}));
    EXPECT_EQ(ctx.getPoint(CPoint(1, 0)).alpha, 0);
}

} // namespace
