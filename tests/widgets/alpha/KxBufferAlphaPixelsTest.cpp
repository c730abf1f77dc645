/*
 * Pins the exact bytes of the pixel-level work of KxBufferAlpha: single pixels, blended shapes,
 * clearing, premultiplying and the gradient tables. A typical test prepares a small picture with
 * setPixel or clearAlpha, makes one or more calls and reads pixels back, including those around
 * the target that must keep their bytes. The arithmetic is integer and truncates with a shift by
 * 8, so full colour at full alpha gives 254 rather than 255. For the tables the order of calls
 * counts, because setFillMode builds them from the colours, fill type and size set before it.
 */
#include "COffscreenContext.h"
#include "KxAlphaPixel.h"
#include "KxAlphaTestKit.h"
#include "KxPremultiplyRuns.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace kxtest::alpha;

TEST(KxBufferAlpha, ANewRendererHasAnOpaqueBlackPictureOfItsSizeAndTheDefaults) {
    AlphaRig r(5, 3);
    KxBufferAlpha& b = *r;
    // The pointers are asserted, not just expected, because the checks that follow read through
    // them.
    ASSERT_NE(b.pixels, nullptr);
    ASSERT_NE(b.bitmap, nullptr);
    ASSERT_NE(b.bitmap->offscreen, nullptr);
    EXPECT_TRUE(b.bitmap->offscreen->isAlphaLast());
    EXPECT_EQ(b.bitmap->getWidth(), 5);
    EXPECT_EQ(b.bitmap->getHeight(), 3);
    EXPECT_EQ(b.bitmap->alignedBlock, nullptr);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(pixelOf(b, x, y), (Rgba{0, 0, 0, 255})) << x << "," << y;
    EXPECT_EQ(b.width, 5);
    EXPECT_EQ(b.height, 3);
    EXPECT_EQ(b.fillType, 2);
    EXPECT_EQ(b.fillMode, 0u);
    EXPECT_EQ(b.graphColor, (CColor{69, 196, 220, 0}));
    EXPECT_EQ(b.fillColor, (CColor{0, 0, 0, 0}));
    EXPECT_EQ(b.fillColorRight, (CColor{0, 0, 0, 0}));
    EXPECT_FLOAT_EQ(b.lineWidth, 0.5f);
    EXPECT_EQ(b.gradientTable, nullptr);
    ASSERT_NE(b.internBuffer, nullptr);
    // The value buffer has at least four entries more than the picture has columns, and they start
    // at zero.
    for (int i = 0; i < 5 + 4; ++i) EXPECT_EQ(b.internBuffer[i], 0.0f);
    // Both buffers must begin on a 16-byte boundary; a plain float array would not promise that.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(b.internBuffer) % 16, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(b.rampBuffer) % 16, 0u);
    for (uint16_t* column : b.columnBuffers) EXPECT_NE(column, nullptr);
}

// The graph colour loses its alpha byte, since coverage supplies the alpha when drawing. The fill
// colours take theirs from the separate argument and ignore the one inside the colour, so 7 gives
// way to 99. prepareColor changes its argument in place.
TEST(KxBufferAlpha, ColoursKeepTheirAlphaByteAsTheSettersSay) {
    AlphaRig r(2, 2);
    r->setGraphColor(CColor{1, 2, 3, 200});
    EXPECT_EQ(r->graphColor, (CColor{1, 2, 3, 0}));
    r->setFillColor(CColor{4, 5, 6, 7}, 99);
    EXPECT_EQ(r->fillColor, (CColor{4, 5, 6, 99}));
    r->setFillColorRight(CColor{8, 9, 10, 11}, 12);
    EXPECT_EQ(r->fillColorRight, (CColor{8, 9, 10, 12}));
    CColor c{20, 30, 40, 50};
    KxBufferAlpha::prepareColor(c);
    EXPECT_EQ(c, (CColor{20, 30, 40, 0}));
}

TEST(KxBufferAlpha, DrawPixWritesTheColourOpaqueWhateverItsAlphaAndThePixel) {
    AlphaRig r(2, 1);
    for (const Rgba before : {Rgba{0, 0, 0, 0}, Rgba{255, 255, 255, 255}, Rgba{10, 200, 30, 77}}) {
        for (const unsigned char alpha : {0, 17, 255}) {
            setPixel(*r, 1, 0, before);
            r->drawPix(1, 0, CColor{255, 128, 0, alpha});
            // The colour is scaled as if at alpha 255: (255 x 255) >> 8 = 254 and (128 x 255) >> 8
            // = 127. Alpha 0 draws as well, unlike in fillRect.
            EXPECT_EQ(pixelOf(*r, 1, 0), (Rgba{254, 127, 0, 255}));
        }
    }
}

TEST(KxBufferAlpha, OverBlendDividesTheSourceByTheNewAlphaAndPremultipliesTheDestination) {
    AlphaRig r(1, 1);
    // Half-covered red over opaque white, through the rectangle and the vertical run.
    setPixel(*r, 0, 0, Rgba{255, 255, 255, 255});
    r->fillRect(CPoint(0, 0), CPoint(1, 1), CColor{255, 0, 0, 128});
    // The new alpha is 128 + ((127 x 255) >> 8) = 254. Green and blue are what is left of the
    // white, 126. Red adds the source term, ((255 x 128) & 0xFF00) / 254 = 128, to reach 254.
    EXPECT_EQ(pixelOf(*r, 0, 0), (Rgba{254, 126, 126, 254}));
    setPixel(*r, 0, 0, Rgba{255, 255, 255, 255});
    r->setGraphColor(CColor{255, 0, 0, 255});
    // The coverage argument of 128 stands in for the alpha that setGraphColor dropped, so the run
    // must give the same bytes as the rectangle.
    r->drawVertLine(0, 0, 0, 128);
    EXPECT_EQ(pixelOf(*r, 0, 0), (Rgba{254, 126, 126, 254}));
}

TEST(KxBufferAlpha, PremultiplyingColumnsGivesEveryColourAndAlphaByteTheSingleRule) {
    // Every colour byte under every alpha, over runs of every length modulo four.
    for (const auto& [x0, x1] : {std::pair{0, 256}, std::pair{3, 254}, std::pair{5, 6}, std::pair{1, 4}}) {
        SCOPED_TRACE(std::to_string(x0) + ".." + std::to_string(x1));
        AlphaRig r(256, 256);
        // Alpha is the row and red is the column, so the picture pairs each colour byte with each
        // alpha. Pixel (200, 128) holds 200, 55, 248 and becomes 100, 27, 124.
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x) setPixel(*r, x, y, Rgba{x, 255 - x, (x * 7 + y) & 255, y});
        r->premult(x0, x1);
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x) {
                Rgba expected{x, 255 - x, (x * 7 + y) & 255, y};
                // Row 0 has alpha 0, and this form leaves such pixels alone instead of scaling
                // their colour to 0.
                if (x >= x0 && x < x1 && y != 0)
                    for (int c = 0; c < 3; ++c) expected[c] = (expected[c] * y) >> 8;
                ASSERT_EQ(pixelOf(*r, x, y), expected) << x << "," << y;
            }
    }
}

TEST(KxBufferAlpha, EveryWayOfThePremultiplyGivesTheRulesBytesOnEveryRun) {
    // Every colour byte under every alpha, then random pixels, through runs of
    // every length up to four blocks of the widest way at every start within
    // a block; the pixels around each run keep their bytes.
    std::vector<unsigned char> source(256 * 256 * 4);
    // The low byte of k is the colour and the high byte the alpha, which gives each of the 65536
    // pairs once.
    for (size_t k = 0; k < 256 * 256; ++k) {
        const auto c = static_cast<unsigned>(k & 255), a = static_cast<unsigned>(k >> 8);
        const unsigned char pixel[4] = {static_cast<unsigned char>(c), static_cast<unsigned char>(255 - c),
                                        static_cast<unsigned char>(c * 7 + a), static_cast<unsigned char>(a)};
        std::memcpy(&source[k * 4], pixel, 4);
    }
    // The fixed seed repeats the same noise in each run, so a failing start and count can be
    // reproduced.
    std::mt19937 random(68);
    std::vector<unsigned char> noise(4096 * 4);
    // Mostly black or bare pixels, as an animated picture has them, among any bytes.
    for (size_t k = 0; k < 4096; ++k) {
        // About a quarter of the pixels lose their alpha and another quarter their colour; the
        // rest stay random. That mixes pixels to be skipped with pixels to be scaled inside one
        // block.
        const unsigned kind = random() % 4;
        for (size_t i = 0; i < 4; ++i) noise[k * 4 + i] = static_cast<unsigned char>(random());
        if (kind == 0) noise[k * 4 + 3] = 0;
        if (kind == 1) noise[k * 4] = noise[k * 4 + 1] = noise[k * 4 + 2] = 0;
    }
    // The reference takes its bytes by value, so source and noise stay intact for the next
    // comparison. It applies the one-pixel rule and skips alpha 0, as the run must.
    const auto byRule = [](std::vector<unsigned char> bytes, size_t from, size_t count) {
        for (size_t k = from; k < from + count; ++k)
            if (bytes[k * 4 + 3] != 0) kxalpha::premultiply(&bytes[k * 4]);
        return bytes;
    };
    for (const kxalpha::BlendLanes lanes : kxtest::kEveryLanes) {
        // Ways that this machine cannot run are skipped, so a pass covers just the ones it offers.
        if (!kxalpha::lanesAvailable(lanes)) continue;
        SCOPED_TRACE(kxtest::nameOf(lanes));
        std::vector<unsigned char> bytes = source;
        kxalpha::premultiplyRun(bytes.data(), 256 * 256, lanes);
        ASSERT_EQ(bytes, byRule(source, 0, 256 * 256));
        // The furthest run ends at pixel 15 + 64 = 79, well inside the 4096. Comparing the whole
        // buffer then catches a write before the start or after the end, and a count of 0 must
        // change nothing.
        for (size_t from = 0; from < 16; ++from)
            for (size_t count = 0; count <= 64; ++count) {
                bytes = noise;
                kxalpha::premultiplyRun(&bytes[from * 4], static_cast<int>(count), lanes);
                ASSERT_EQ(bytes, byRule(noise, from, count)) << from << " + " << count;
            }
    }
}

TEST(KxBufferAlpha, PremultiplyFormsDifferOnPixelsWithoutAlpha) {
    AlphaRig r(2, 2);
    const Rgba bare{200, 100, 50, 0}, half{200, 100, 50, 128};
    const Rgba halfDone{100, 50, 25, 128}, opaqueDone{254, 254, 254, 255};
    // premult works in place, and a second pass would scale again, 100 down to 50, so the picture
    // is rebuilt before each form.
    const auto setUp = [&] {
        setPixel(*r, 0, 0, bare);
        setPixel(*r, 1, 0, half);
        setPixel(*r, 0, 1, Rgba{255, 255, 255, 255});
        setPixel(*r, 1, 1, bare);
    };
    setUp();
    r->premult(0, 2);
    // The two-argument form skips pixels with alpha 0 and keeps their colour; the four-argument
    // form below clears them to transparent.
    EXPECT_EQ(pixelOf(*r, 0, 0), bare);
    EXPECT_EQ(pixelOf(*r, 1, 0), halfDone);
    EXPECT_EQ(pixelOf(*r, 0, 1), opaqueDone);
    EXPECT_EQ(pixelOf(*r, 1, 1), bare);
    setUp();
    r->premult(0, 2, 0, 2);
    EXPECT_EQ(pixelOf(*r, 0, 0), kTransparent);
    EXPECT_EQ(pixelOf(*r, 1, 0), halfDone);
    EXPECT_EQ(pixelOf(*r, 1, 1), kTransparent);
    setUp();
    r->premult(1, 0, 1); // column 1, row 0 only
    EXPECT_EQ(pixelOf(*r, 1, 0), halfDone);
    EXPECT_EQ(pixelOf(*r, 1, 1), bare);
    EXPECT_EQ(pixelOf(*r, 0, 0), bare);
    setUp();
    // The pixel checked afterwards has alpha 128, so a range wrongly taken as non-empty would turn
    // its 200 into 100.
    r->premult(1, 1, 0, 2); // empty ranges do nothing
    r->premult(0, 2, 1, 1);
    r->premult(1, 1);
    EXPECT_EQ(pixelOf(*r, 1, 0), half);
}

TEST(KxBufferAlpha, ClearAlphaFormsClearTheirColumnsAndRows) {
    const Rgba white{255, 255, 255, 255};
    const struct {
        int x0, x1, y0, y1; // the region expected clear; y1 of the call may reach past the height
        int callY1;
        bool wholeForm, columnForm;
    } cases[] = {{0, 4, 0, 3, 3, true, false}, {1, 3, 0, 3, 3, false, true}, {1, 2, 1, 3, 99, false, false},
                 {2, 2, 0, 3, 3, false, true}};
    // The third case passes 99 as its lower end, which must be cut to the height of 3, and the
    // last has equal columns and clears nothing. Checking all twelve pixels shows that the white
    // around the region survives.
    for (const auto& c : cases) {
        AlphaRig r(4, 3);
        kxtest::fillPicture(*r, white);
        if (c.wholeForm) {
            r->clearAlpha();
        } else if (c.columnForm) {
            r->clearAlpha(c.x0, c.x1);
        } else {
            r->clearAlpha(c.x0, c.x1, c.y0, c.callY1);
        }
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x) {
                const bool cleared = x >= c.x0 && x < c.x1 && y >= c.y0 && y < c.y1;
                EXPECT_EQ(pixelOf(*r, x, y), cleared ? kTransparent : white) << x << "," << y;
            }
    }
}

TEST(KxBufferAlpha, FillRectAndVerticalRunsCoverTheirPixelsOnly) {
    AlphaRig r(4, 4);
    r->clearAlpha();
    // The second corner is exclusive: columns 1 and 2 of row 1. Blue reads back as ((255 x 100) &
    // 0xFF00) / 100 = 253.
    r->fillRect(CPoint(1, 1), CPoint(3, 2), CColor{0, 0, 255, 100});
    r->fillRect(CPoint(0, 0), CPoint(4, 4), CColor{255, 0, 0, 0});    // alpha 0: nothing
    r->fillRect(CPoint(3, 0), CPoint(2, 4), CColor{255, 0, 0, 255});  // empty: nothing
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(pixelOf(*r, x, y), ((y == 1 && (x == 1 || x == 2)) ? Rgba{0, 0, 253, 100} : kTransparent));

    r->clearAlpha();
    r->setGraphColor(CColor{0, 255, 0, 0});
    // The rows come in reverse order here, and both ends are drawn. Of 320 the low byte is 64, and
    // green becomes ((255 x 64) & 0xFF00) / 64 = 252.
    r->drawVertLine(2, 3, 1, 256 + 64); // rows 1 .. 3 inclusive, coverage = low byte
    r->drawVertLine(0, 0, 3, 256);      // low byte 0: nothing
    for (int y = 0; y < 4; ++y) {
        EXPECT_EQ(pixelOf(*r, 2, y), (y >= 1 ? Rgba{0, 252, 0, 64} : kTransparent)) << y;
        EXPECT_EQ(pixelOf(*r, 0, y), kTransparent);
    }
}

TEST(KxBufferAlpha, LineToBlendsAQuarterStepPerColumn) {
    AlphaRig r(6, 3);
    r->clearAlpha();
    r->setGraphColor(CColor{255, 0, 0, 0});
    // The end column is exclusive, so columns 0 .. 3 are drawn and column 4 stays clear. At y =
    // 0.25 row 1 gets trunc(255 x 0.25) = 63 and row 0 the rest, 192, so the two always add up to
    // 255.
    r->lineTo(CPoint(0, 0), CPoint(4, 1));
    // Rows 0 and 1 share each column by 1 - frac(y) and frac(y): y = 0, 0.25, 0.5, 0.75.
    const int row0[] = {255, 192, 128, 64, 0, 0};
    const int row1[] = {0, 63, 127, 191, 0, 0};
    for (int x = 0; x < 6; ++x) {
        EXPECT_EQ(pixelOf(*r, x, 0)[3], row0[x]) << x;
        EXPECT_EQ(pixelOf(*r, x, 1)[3], row1[x]) << x;
        EXPECT_EQ(pixelOf(*r, x, 2)[3], 0) << x;
    }
    // The source term, ((255 x a) & 0xFF00) / a, over a transparent pixel.
    EXPECT_EQ(pixelOf(*r, 0, 0), (Rgba{254, 0, 0, 255}));
    // For alpha 63, 255 x 63 = 16065 is cut to 15872, and 15872 / 63 = 251. The masking costs more
    // at low alpha, which is why 127 gives 253 and 255 gives 254.
    EXPECT_EQ(pixelOf(*r, 1, 1), (Rgba{251, 0, 0, 63}));
    EXPECT_EQ(pixelOf(*r, 2, 1), (Rgba{253, 0, 0, 127}));

    // A steep line runs down its column: slope 3 covers rows 0 .. 2 of column 0.
    r->clearAlpha();
    r->lineTo(CPoint(0, 0), CPoint(1, 3));
    EXPECT_EQ(kxtest::alphasOf(*r, 0), (std::vector<int>{255, 255, 255}));
    EXPECT_EQ(kxtest::alphasOf(*r, 1), (std::vector<int>{0, 0, 0}));
    // Backwards or vertical: nothing.
    r->clearAlpha();
    r->lineTo(CPoint(3, 0), CPoint(3, 2));
    r->lineTo(CPoint(4, 0), CPoint(1, 2));
    for (int x = 0; x < 6; ++x) EXPECT_EQ(kxtest::alphasOf(*r, x), (std::vector<int>{0, 0, 0}));
}

TEST(KxBufferAlpha, PixelOperationsOutsideThePictureTouchNothing) {
    AlphaRig r(4, 3);
    r->clearAlpha();
    const auto before = kxtest::bytesOf(*r);
    r->drawPix(-1, 0, CColor{255, 0, 0, 255});
    r->drawPix(4, 0, CColor{255, 0, 0, 255});
    r->drawPix(0, 3, CColor{255, 0, 0, 255});
    r->drawVertLine(-1, -100, 100, 255);
    r->drawVertLine(4, 0, 2, 255);
    r->lineTo(CPoint(-50, -40), CPoint(-10, 200));
    // The start at column 5 is already past the width of 4. The huge ends must be clipped before
    // they become int, where 1e12 does not fit.
    r->lineTo(CPoint(5, 0), CPoint(1e12, 1e12));
    r->lineTo(CPoint(0, -1e9), CPoint(4, -1e9));
    r->fillRect(CPoint(-1e12, 5), CPoint(1e12, 1e12), CColor{255, 0, 0, 255});
    // This form may write the whole picture, but its pixels are transparent, so clearing and
    // scaling both leave zeros.
    r->premult(-5, 100, -5, 100);
    EXPECT_EQ(kxtest::bytesOf(*r), before);
    // Spanning the picture, only the part inside is drawn.
    r->fillRect(CPoint(-1e12, -1e12), CPoint(1e12, 1e12), CColor{255, 0, 0, 255});
    r->drawVertLine(1, -1000000, 1000000, 255);
    r->lineTo(CPoint(-1000, -2000), CPoint(1000, 2000));
    r->lineTo(CPoint(0, -1e12), CPoint(1, 1e12));
    r->lineTo(CPoint(-1e12, 0), CPoint(3, 1e12));
    r->lineTo(CPoint(-1e12, -1e12), CPoint(1, 1e12));
    r->lineTo(CPoint(-3, 40), CPoint(9, -50));
    // Clears columns 0 and 1 in each row, whatever the lines left there, which gives the loop
    // below a known left edge.
    r->clearAlpha(-9, 2, -9, 99);
    for (int y = 0; y < 3; ++y) {
        EXPECT_EQ(pixelOf(*r, 0, y), kTransparent);
        // None of the lines reaches column 3 inside the picture: the one of slope 2 is at row 6
        // there, and the one falling by 7.5 per column is at row -5. The opaque fill must
        // therefore be unchanged.
        EXPECT_EQ(pixelOf(*r, 3, y)[3], 255);
    }
}

TEST(KxBufferAlpha, AContextOfAnotherSizeIsNotDrawnUntilTheRendererMatchesIt) {
    AlphaRig r(4, 3);
    r->clearAlpha();
    r->setDimension(8, 3); // the picture is still 4 wide
    r->createInternBuffer();
    // Column 6 is inside the renderer's width of 8 but outside the picture. The picture has 12
    // pixels, and row 2 with column 6 would land beyond them.
    r->drawPix(6, 2, CColor{255, 255, 255, 255});
    r->transferBufferToImage();
    // Back to the size of the picture, so that the bytes read next describe it and show that
    // nothing was drawn in between.
    r->setDimension(4, 3);
    EXPECT_EQ(kxtest::bytesOf(*r), std::vector<unsigned char>(4 * 3 * 4, 0));
    // A renderer of no size has no picture and draws nothing.
    AlphaRig empty(0, 0);
    // With pixels null, each drawing call below has to return before it touches the picture.
    EXPECT_EQ(empty->pixels, nullptr);
    empty->transferBufferToImage();
    empty->createTestBuffer();
    empty->drawPix(0, 0, CColor{});
}

// Gradient tables: the mix of t takes each byte as (t x right + (256 - t) x left) >> 8.

TEST(KxBufferAlpha, ABipolarRowGradientIsSymmetricAboutTheCentre) {
    AlphaRig r(3, 5);
    r->setFillColor(CColor{10, 20, 30}, 40);
    r->setFillColorRight(CColor{200, 100, 50}, 250);
    r->setFillMode(2);
    ASSERT_NE(r->gradientTable, nullptr);
    const uint32_t right = kxPackRGBA(CColor{200, 100, 50, 250});
    // One row from the centre t is 127, so red is (127 x 200 + 129 x 10) >> 8 = 104. The centre
    // row holds the left colour, and both outer rows hold the right colour unmixed.
    const uint32_t mix127 = kxPackRGBA(CColor{104, 59, 39, 144});
    EXPECT_EQ(r->gradientTable[0], right);
    EXPECT_EQ(r->gradientTable[1], mix127);
    EXPECT_EQ(r->gradientTable[2], kxPackRGBA(CColor{10, 20, 30, 40}));
    EXPECT_EQ(r->gradientTable[3], mix127);
    EXPECT_EQ(r->gradientTable[4], right);
}

TEST(KxBufferAlpha, AColumnGradientStopsOneStepShortOfTheRightColour) {
    AlphaRig r(4, 2);
    r->setFillColor(CColor{0, 0, 0}, 0);
    r->setFillColorRight(CColor{255, 255, 255}, 255);
    r->setFillMode(1);
    // t = 0, 63, 127, 191: (t x 255) >> 8.
    const int expected[] = {0, 62, 126, 190};
    for (int k = 0; k < 4; ++k) {
        const auto v = static_cast<unsigned char>(expected[k]);
        EXPECT_EQ(r->gradientTable[k], kxPackRGBA(CColor{v, v, v, v})) << k;
    }
    // Rows without the bipolar fill type run the same way over the height.
    AlphaRig rows(2, 4);
    // Has to be set before setFillMode, since the default fill type of 2 would build the symmetric
    // table instead.
    rows->fillType = 1;
    rows->setFillColor(CColor{0, 0, 0}, 0);
    rows->setFillColorRight(CColor{255, 255, 255}, 255);
    rows->setFillMode(2);
    for (int k = 0; k < 4; ++k) {
        const auto v = static_cast<unsigned char>(expected[k]);
        EXPECT_EQ(rows->gradientTable[k], kxPackRGBA(CColor{v, v, v, v})) << k;
    }
}

TEST(KxBufferAlpha, TheTableIsBuiltOncePerModeAndAgainForANewSize) {
    AlphaRig r(4, 2);
    r->setFillColor(CColor{0, 0, 0}, 0);
    r->setFillColorRight(CColor{255, 255, 255}, 255);
    r->setFillMode(1);
    const uint32_t* table = r->gradientTable;
    const uint32_t entry3 = table[3];
    r->setFillColorRight(CColor{0, 0, 0}, 0);
    r->setFillMode(1);
    EXPECT_EQ(r->gradientTable, table);
    // The entry tells more than the pointer, because a rebuilt table could land at the same
    // address. With the right colour now black, a rebuild would have turned this entry into 0.
    EXPECT_EQ(r->gradientTable[3], entry3);
    // A new width needs one entry per column (with the colours of now).
    r->setFillColorRight(CColor{255, 255, 255}, 255);
    // A change of width rebuilds the table without another setFillMode, so the white set just
    // above takes effect here.
    r->setDimension(8, 2);
    const auto v = static_cast<unsigned char>((223 * 255) >> 8); // t = trunc(7 x 255 / 8) = 223
    EXPECT_EQ(r->gradientTable[7], kxPackRGBA(CColor{v, v, v, v}));
    // Any other mode: no table.
    r->setFillMode(0);
    EXPECT_EQ(r->gradientTable, nullptr);
    r->setFillMode(7);
    EXPECT_EQ(r->gradientTable, nullptr);
}

TEST(KxBufferAlpha, RowGradientsOfHeightOneAndZero) {
    AlphaRig one(3, 1);
    one->setFillColor(CColor{1, 2, 3}, 4);
    one->setFillColorRight(CColor{5, 6, 7}, 8);
    one->setFillMode(2);
    ASSERT_NE(one->gradientTable, nullptr);
    // A single row is centre and edge at once, and the edge wins: it takes the right colour.
    EXPECT_EQ(one->gradientTable[0], kxPackRGBA(CColor{5, 6, 7, 8}));
    AlphaRig none(3, 0);
    none->setFillMode(2);
    EXPECT_EQ(none->gradientTable, nullptr);
    // The mode is still 2 but there is no table, so both fills must stop before reading one.
    none->fillUnder(0, 3);
    none->fillBipolar(0, 3);
}

} // namespace
