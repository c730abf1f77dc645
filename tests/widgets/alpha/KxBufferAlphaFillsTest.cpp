#include "KxAlphaTestKit.h"

#include <gtest/gtest.h>

namespace {

using namespace kxtest::alpha;

// A column of line pixels (unpremultiplied, as the line renderer leaves them
// when a fill follows) over a transparent picture.
void drawColumn(KxBufferAlpha& b, int x, const std::vector<std::pair<int, Rgba>>& pixels) {
    for (const auto& [y, p] : pixels) setPixel(b, x, y, p);
}

TEST(KxBufferAlphaFills, AnEmptyColumnIsFilledUnderAndLeftAloneByTheBipolarFill) {
    AlphaRig r(3, 4);
    r->clearAlpha();
    r->setFillColor(CColor{100, 50, 200}, 128);
    r->fillBipolar(0, 3);
    EXPECT_EQ(kxtest::bytesOf(*r), std::vector<unsigned char>(3 * 4 * 4, 0));
    r->fillUnder(0, 3);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(pixelOf(*r, x, y), (Rgba{50, 25, 100, 128}));
}

TEST(KxBufferAlphaFills, FillUnderMixesTheLowerFlankAndPremultipliesTheRest) {
    AlphaRig r(1, 6);
    r->clearAlpha();
    r->setFillColor(CColor{0, 0, 100}, 200);
    // Rising flank 100 -> 255, then a falling one above the peak.
    drawColumn(*r, 0, {{1, {200, 0, 0, 100}}, {2, {200, 0, 0, 255}}, {3, {200, 0, 0, 80}}});
    r->fillUnder(0, 1);
    EXPECT_EQ(pixelOf(*r, 0, 0), (Rgba{0, 0, 78, 200}));   // fill pixel
    EXPECT_EQ(pixelOf(*r, 0, 1), (Rgba{60, 0, 46, 200}));  // m = (78, 0, 60), times max(100, 200)
    EXPECT_EQ(pixelOf(*r, 0, 2), (Rgba{198, 0, 0, 255}));  // line channel 200 over fill 0
    EXPECT_EQ(pixelOf(*r, 0, 3), (Rgba{62, 0, 0, 80}));    // premultiplied only
    EXPECT_EQ(pixelOf(*r, 0, 4), kTransparent);
    EXPECT_EQ(pixelOf(*r, 0, 5), kTransparent);
}

TEST(KxBufferAlphaFills, AnOpaqueLineChannelOverTheFillLosesTwoSteps) {
    AlphaRig r(1, 4);
    r->clearAlpha();
    r->setFillColor(CColor{100, 100, 100}, 255);
    drawColumn(*r, 0, {{1, {200, 200, 200, 255}}});
    r->fillUnder(0, 1);
    // m = (255 x 200 + 100) >> 8 = 199, then 199 x 255 >> 8.
    EXPECT_EQ(pixelOf(*r, 0, 1), (Rgba{198, 198, 198, 255}));
    EXPECT_EQ(pixelOf(*r, 0, 0), (Rgba{99, 99, 99, 255}));
    EXPECT_EQ(pixelOf(*r, 0, 2), kTransparent);
}

TEST(KxBufferAlphaFills, ALineAtTheTopRowIsMixedOnceMoreAsItsOwnNeighbour) {
    AlphaRig r(1, 2);
    r->clearAlpha();
    r->setFillColor(CColor{0, 0, 0}, 200);
    drawColumn(*r, 0, {{1, {255, 0, 0, 100}}});
    r->fillUnder(0, 1);
    // First mix: m = 99, alpha max(100, 200) -> 77; its alpha 200 now exceeds 100, so
    // the same pixel is mixed again: m = (77 x 200) >> 8 = 60 -> 46.
    EXPECT_EQ(pixelOf(*r, 0, 1), (Rgba{46, 0, 0, 200}));
}

// Fills with a row gradient: entry y of the table for row y.
struct RowGradient : ::testing::Test {
    AlphaRig r{1, 6};
    void SetUp() override {
        r->fillType = 1; // a linear table over the rows
        r->setFillColor(CColor{0, 40, 200}, 60);
        r->setFillColorRight(CColor{240, 200, 0}, 250);
        r->setFillMode(2);
        r->clearAlpha();
        drawColumn(*r, 0, {{3, {10, 10, 10, 90}}, {4, {10, 10, 10, 200}}});
    }
    // What row y shows after a flat fill with colour c.
    Rgba flatFilled(CColor c, int y, bool under) {
        AlphaRig flat(1, 6);
        flat->setFillColor(c, c.alpha);
        flat->clearAlpha();
        drawColumn(*flat, 0, {{3, {10, 10, 10, 90}}, {4, {10, 10, 10, 200}}});
        if (under) {
            flat->fillUnder(0, 1);
        } else {
            flat->fillMiddleUp(0);
        }
        return pixelOf(*flat, 0, y);
    }
    CColor entry(int y) { return kxUnpackRGBA(r->gradientTable[y]); }
};

TEST_F(RowGradient, FillUnderMixesTheWholeFlankWithTheColourOfItsFirstRow) {
    r->fillUnder(0, 1);
    for (int y = 0; y < 3; ++y) EXPECT_EQ(pixelOf(*r, 0, y), flatFilled(entry(y), y, true)) << y;
    EXPECT_EQ(pixelOf(*r, 0, 3), flatFilled(entry(3), 3, true));
    EXPECT_EQ(pixelOf(*r, 0, 4), flatFilled(entry(3), 4, true));
    EXPECT_NE(pixelOf(*r, 0, 4), flatFilled(entry(4), 4, true));
}

TEST_F(RowGradient, FillMiddleUpTakesTheColourOfEachRow) {
    r->fillMiddleUp(0); // mid = 2: rows 2 .. up to the line
    EXPECT_EQ(pixelOf(*r, 0, 0), kTransparent);
    EXPECT_EQ(pixelOf(*r, 0, 1), kTransparent);
    for (int y = 2; y < 5; ++y) EXPECT_EQ(pixelOf(*r, 0, y), flatFilled(entry(y), y, false)) << y;
}

TEST(KxBufferAlphaFills, TheBipolarFillsSplitAtTheCentreRows) {
    // Height 100: the upper fill covers rows from 49, the lower one rows up to 48.
    AlphaRig r(2, 100);
    r->clearAlpha();
    r->setFillColor(CColor{0, 255, 0}, 255);
    drawColumn(*r, 0, {{80, {255, 0, 0, 255}}});
    drawColumn(*r, 1, {{20, {255, 0, 0, 255}}});
    r->fillBipolar(0, 2);
    const Rgba fill{0, 254, 0, 255}, line{253, 0, 0, 255}; // m = 254, times 255 >> 8
    for (int y = 0; y < 100; ++y) {
        EXPECT_EQ(pixelOf(*r, 0, y), y < 49 || y > 80 ? kTransparent : (y == 80 ? line : fill)) << y;
        EXPECT_EQ(pixelOf(*r, 1, y), y < 20 || y > 48 ? kTransparent : (y == 20 ? line : fill)) << y;
    }
}

TEST(KxBufferAlphaFills, TiesAndLinesTouchingTheCentreFromBelowFillDownwards) {
    const struct {
        std::vector<std::pair<int, Rgba>> line;
    } cases[] = {
        {{{49, {255, 0, 0, 100}}, {50, {255, 0, 0, 100}}}},  // equal sums either side of row 50
        {{{48, {255, 0, 0, 120}}, {49, {255, 0, 0, 250}}}},  // all below row 50, touching row 49
        {{{45, {255, 0, 0, 30}}, {46, {255, 0, 0, 40}}}},
    };
    for (const auto& c : cases) {
        const auto render = [&](void (KxBufferAlpha::*fill)(int)) {
            AlphaRig r(1, 100);
            r->clearAlpha();
            r->setFillColor(CColor{0, 255, 0}, 255);
            drawColumn(*r, 0, c.line);
            if (fill == nullptr) {
                r->fillBipolar(0, 1);
            } else {
                ((*r).*fill)(0);
            }
            return kxtest::bytesOf(*r);
        };
        EXPECT_EQ(render(nullptr), render(&KxBufferAlpha::fillMiddleDown));
        EXPECT_NE(render(nullptr), render(&KxBufferAlpha::fillMiddleUp));
    }
    // A line pixel on row 49 is only premultiplied; nothing between it and the centre is filled.
    AlphaRig r(1, 100);
    r->clearAlpha();
    r->setFillColor(CColor{0, 255, 0}, 255);
    drawColumn(*r, 0, {{49, {200, 0, 0, 128}}});
    r->fillBipolar(0, 1);
    for (int y = 0; y < 100; ++y) EXPECT_EQ(pixelOf(*r, 0, y), (y == 49 ? Rgba{100, 0, 0, 128} : kTransparent)) << y;
}

TEST(KxBufferAlphaFills, FillUnderMultiMixesTheRisingFlankEvenWithoutFillAlpha) {
    AlphaRig r(1, 5);
    r->clearAlpha();
    r->setGraphColor(CColor{255, 0, 100});
    uint16_t* q = r->columnBuffers[0];
    const uint16_t sums[] = {0, 0, 100, 200, 150};
    std::copy(std::begin(sums), std::end(sums), q);
    r->fillMode = 0;
    r->fillUnderMulti(0);
    // c = 100: t = 0.6078, g = 160, m = (159, 0, 62) at coverage 100; c = 200: g = 243,
    // m = (242, 0, 94) at coverage 200; 150 does not rise above 200: the walk ends.
    EXPECT_EQ(pixelOf(*r, 0, 0), kTransparent);
    EXPECT_EQ(pixelOf(*r, 0, 1), kTransparent);
    EXPECT_EQ(pixelOf(*r, 0, 2), (Rgba{158, 0, 61, 100}));
    EXPECT_EQ(pixelOf(*r, 0, 3), (Rgba{241, 0, 93, 200}));
    EXPECT_EQ(pixelOf(*r, 0, 4), kTransparent);

    // With fill alpha, the rows below the curve are composited with the fill.
    r->clearAlpha();
    r->setFillColor(CColor{0, 0, 255}, 50);
    r->fillUnderMulti(0);
    EXPECT_EQ(pixelOf(*r, 0, 0), (Rgba{0, 0, 250, 50}));
    EXPECT_EQ(pixelOf(*r, 0, 1), (Rgba{0, 0, 250, 50}));
}

TEST(KxBufferAlphaFills, FillUnderMultiWithARowGradientUsesEachRowsEntry) {
    AlphaRig r(1, 4);
    r->fillType = 1;
    r->setFillColor(CColor{0, 0, 0}, 0); // entry 0 has no alpha: row 0 is left alone
    r->setFillColorRight(CColor{255, 255, 255}, 255);
    r->setFillMode(2);
    r->clearAlpha();
    std::fill(r->columnBuffers[0], r->columnBuffers[0] + 4, uint16_t{0});
    r->columnBuffers[0][3] = 255;
    r->fillUnderMulti(0);
    EXPECT_EQ(pixelOf(*r, 0, 0), kTransparent);
    // Entries of 62 and 126 (t = 63, 127) composited at their own alpha onto transparent
    // pixels: ((62 x 62) & 0xFF00) / 62 = 61.
    EXPECT_EQ(pixelOf(*r, 0, 1), (Rgba{61, 61, 61, 62}));
    EXPECT_EQ(pixelOf(*r, 0, 2), (Rgba{125, 125, 125, 126}));
    EXPECT_EQ(pixelOf(*r, 0, 3)[3], 255);
}

TEST(KxBufferAlphaFills, ColumnsOutsideThePictureAreIgnored) {
    AlphaRig r(2, 3);
    r->clearAlpha();
    r->setFillColor(CColor{1, 2, 3}, 255);
    r->fillUnder(-5, 0);
    r->fillBipolar(2, 50);
    r->fillMiddleUp(-1);
    r->fillMiddleDown(2);
    r->fillUnderMulti(7);
    EXPECT_EQ(kxtest::bytesOf(*r), std::vector<unsigned char>(2 * 3 * 4, 0));
    r->fillUnder(-5, 50);
    EXPECT_EQ(pixelOf(*r, 1, 2)[3], 255);
}

} // namespace
