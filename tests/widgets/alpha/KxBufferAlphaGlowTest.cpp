#include "KxAlphaTestKit.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace {

using namespace kxtest::alpha;

// One tail into a one-column picture or into the first column buffer; the
// alphas (or buffer entries) of every row and the row the tail ends on.
struct Tail {
    std::vector<int> rows;
    int end;
};

Tail tailOf(bool multi, float slope, float y, int height, float shape, int startAlpha) {
    AlphaRig r(1, height);
    r->clearAlpha();
    std::fill(r->columnBuffers[0], r->columnBuffers[0] + height, 0);
    Tail t;
    if (multi) {
        t.end = r->energyGradientMulti(slope, y, 0, 0, height, shape, startAlpha);
        t.rows.assign(r->columnBuffers[0], r->columnBuffers[0] + height);
    } else {
        t.end = r->energyGradient(slope, y, 0, 1, height, shape, startAlpha);
        t.rows = kxtest::alphasOf(*r, 0);
    }
    return t;
}

std::vector<int> withRows(int height, std::initializer_list<std::pair<int, int>> rows) {
    std::vector<int> out(height, 0);
    for (const auto& [y, a] : rows) out[y] = a;
    return out;
}

TEST(KxBufferAlphaGlow, AQuarterRowPointGlowsUpThreeRowsIntoPixelsAndTheColumnBuffer) {
    for (const bool multi : {false, true}) {
        SCOPED_TRACE(multi ? "column buffer" : "pixels");
        const Tail t = tailOf(multi, 2.0f, 10.25f, 20, 0.5f, 63);
        EXPECT_EQ(t.rows, withRows(20, {{11, 224}, {12, 118}, {13, 21}}));
        EXPECT_EQ(t.end, 14);
    }
    // The pixels take the line colour as it stands, not premultiplied.
    AlphaRig r(1, 20);
    r->energyGradient(2.0f, 10.25f, 0, 1, 20, 0.5f, 63);
    EXPECT_EQ(pixelOf(*r, 0, 11), (Rgba{69, 196, 220, 224}));
}

TEST(KxBufferAlphaGlow, ASlopeOfThreeOrMoreStartsTheTailAtFullWeight) {
    // The first tail row takes the start weight's share of the point's
    // fraction: up, the rest of the row (191.25); down, the fraction (63.75).
    const struct {
        float slope;
        int row, alpha;
    } cases[] = {{3.0f, 11, 191}, {7.5f, 11, 191}, {2.9f, 11, 188}, {1.0f, 11, 119},
                 {-3.0f, 10, 63},  {-9.0f, 10, 63}, {-2.0f, 10, 53}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.slope);
        EXPECT_EQ(tailOf(false, c.slope, 10.25f, 20, 0.5f, 0).rows[c.row], c.alpha);
    }
}

TEST(KxBufferAlphaGlow, TailsStopAtRowZeroAndBelowTheTopRow) {
    // Down from row 2 at full weight, losing a tenth per row: rows 2 .. 0.
    const Tail down = tailOf(false, -10.0f, 2.5f, 12, 0.5f, 0);
    EXPECT_EQ(down.end, 0);
    EXPECT_EQ(down.rows[0], 232); // the carry of row 0 and the next weight's half
    for (int y = 0; y <= 2; ++y) EXPECT_GT(down.rows[y], 0) << y;
    // Up from row 15 of 20: the tail fills up to the top row and ends there.
    const Tail up = tailOf(false, 10.0f, 15.5f, 20, 0.5f, 0);
    EXPECT_EQ(up.end, 20);
    EXPECT_GT(up.rows[19], 0);
    // A point on the row below the top has no room to glow upwards.
    const Tail none = tailOf(false, 10.0f, 18.5f, 20, 0.5f, 0);
    EXPECT_EQ(none.end, 20);
    EXPECT_EQ(none.rows, std::vector<int>(20, 0));
    for (const bool multi : {false, true}) {
        EXPECT_EQ(tailOf(multi, -10.0f, 0.5f, 8, 0.5f, 0).end, 0);
        EXPECT_LE(tailOf(multi, 10.0f, 6.0f, 8, 0.5f, 0).end, 8);
    }
}

TEST(KxBufferAlphaGlow, AColumnOutsideThePictureOrItsStrideIsNotWritten) {
    AlphaRig r(3, 10);
    r->clearAlpha();
    r->energyGradient(5.0f, 4.5f, 3, 3, 10, 0.5f, 60);
    r->energyGradient(5.0f, 4.5f, -1, 3, 10, 0.5f, 60);
    EXPECT_EQ(kxtest::bytesOf(*r), std::vector<unsigned char>(3 * 10 * 4, 0));
    // More rows than the picture: the tail stops at the picture's last row.
    r->energyGradient(5.0f, 4.5f, 0, 3, 40, 0.5f, 60);
    EXPECT_GT(pixelOf(*r, 0, 5)[3], 0);
    EXPECT_GT(pixelOf(*r, 0, 9)[3], 0);
    EXPECT_EQ(kxtest::alphasOf(*r, 1), std::vector<int>(10, 0));
}

// A flat line of 0.5 in a picture of 5 columns x 11 rows, the entry after the
// last column holding `beyond`, drawn from `from`.
AlphaRig glowLine(int fillType, float first, float beyond, int from = 0) {
    AlphaRig r(5, 11);
    r->fillType = fillType;
    r->clearAlpha();
    for (int x = 0; x < 5; ++x) r->internBuffer[x] = 0.5f;
    r->internBuffer[0] = first;
    r->internBuffer[5] = beyond;
    r->updateImage(from, 5);
    return r;
}

TEST(KxBufferAlphaGlow, UpdateImageEndColumnsTakeTheirOwnValueAsNeighbour) {
    AlphaRig flat = glowLine(0, 0.5f, 0.5f);
    // The last column ignores the entry after it; the first has no column before.
    AlphaRig spiked = glowLine(0, 0.5f, 1.0f);
    EXPECT_EQ(kxtest::alphasOf(*spiked, 4), kxtest::alphasOf(*flat, 2));
    EXPECT_EQ(kxtest::alphasOf(*flat, 0), kxtest::alphasOf(*flat, 2));
    // From column 1 on, the column before the range is its left neighbour.
    AlphaRig fromOne = glowLine(0, 1.0f, 0.5f, 1);
    EXPECT_EQ(kxtest::alphasOf(*fromOne, 0), std::vector<int>(11, 0));
    EXPECT_NE(kxtest::alphasOf(*fromOne, 1), kxtest::alphasOf(*flat, 1));
    EXPECT_GT(kxtest::alphasOf(*fromOne, 1)[9], 0); // glows up towards it
}

TEST(KxBufferAlphaGlow, WithAFillTheGlowIsLeftUnpremultiplied) {
    const struct {
        int fillType;
        Rgba centre; // row 5 of a flat line at 0.5 x 10
    } cases[] = {{0, {68, 195, 219, 255}}, {1, {69, 196, 220, 255}}, {2, {69, 196, 220, 255}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fillType);
        AlphaRig r = glowLine(c.fillType, 0.5f, 0.5f);
        EXPECT_EQ(pixelOf(*r, 2, 5), c.centre);
        // No fill runs: below the line stays transparent.
        EXPECT_EQ(pixelOf(*r, 2, 0), kTransparent);
    }
}

TEST(KxBufferAlphaGlow, TheMultiGlowCompositesTheSameCoverageOntoThePicture) {
    const std::vector<float> values{0.2f, 0.3f, 0.6f, 0.55f, 0.1f, 0.4f};
    // On a transparent picture the composited coverage is the direct glow's
    // alpha, below the top row.
    AlphaRig direct(5, 16), multi(5, 16);
    direct->fillType = multi->fillType = 0;
    direct->clearAlpha();
    multi->clearAlpha();
    std::copy(values.begin(), values.end(), direct->internBuffer);
    direct->updateImage(0, 5);
    multi->updateImageMulti(0, 5, values.data());
    for (int x = 0; x < 5; ++x)
        for (int y = 0; y < 15; ++y) EXPECT_EQ(pixelOf(*multi, x, y)[3], pixelOf(*direct, x, y)[3]) << x << "," << y;
    // Onto opaque white it blends: the alpha stays, the colour mixes.
    AlphaRig white(5, 16);
    white->fillType = 0;
    kxtest::fillPicture(*white, Rgba{255, 255, 255, 255});
    white->updateImageMulti(0, 5, values.data());
    const int row = static_cast<int>(0.6f * 15.0f); // column 2's point
    EXPECT_EQ(pixelOf(*white, 2, row)[3], 255);
    EXPECT_LT(pixelOf(*white, 2, row)[0], 200);
    EXPECT_EQ(pixelOf(*white, 2, 0), (Rgba{255, 255, 255, 255})); // untouched below the glow
}

TEST(KxBufferAlphaGlow, TheMultiGlowFillsUnderTheCurveForFillTypeOneOnly) {
    const std::vector<float> values(6, 0.5f);
    for (const int fillType : {0, 1, 2}) {
        SCOPED_TRACE(fillType);
        AlphaRig r(5, 12);
        r->fillType = fillType;
        r->setFillColor(CColor{255, 0, 0, 255}, 200);
        r->clearAlpha();
        r->updateImageMulti(0, 5, values.data());
        EXPECT_EQ(pixelOf(*r, 2, 0)[3], fillType == 1 ? 200 : 0);
        EXPECT_EQ(pixelOf(*r, 2, 10)[3], 0); // above the curve nothing is filled
    }
}

TEST(KxBufferAlphaGlow, OutOfRangeValuesAndRangesStayInsideThePicture) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<float> values{nan, 4.0f, -3.0f, 1e30f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f};
    AlphaRig r(4, 9);
    std::copy(values.begin(), values.begin() + 5, r->internBuffer);
    r->updateImage(-3, 40);
    r->updateImageMulti(-2, 40, values.data());
    r->updateImageMulti(0, 4, nullptr);
    r->lineWidth = nan;
    r->updateImage(0, 4);
    EXPECT_EQ(r->energyGradient(nan, nan, 0, 4, 9, nan, 1000), 0);
    // Points beyond the picture write nothing and end where the tail would start.
    AlphaRig empty(4, 9);
    empty->clearAlpha();
    EXPECT_EQ(empty->energyGradient(-2.0f, 1000.5f, 0, 4, 9, 0.5f, 0), 999);
    EXPECT_EQ(empty->energyGradient(2.0f, -50.0f, 0, 4, 9, 0.5f, 0), -48);
    empty->energyGradient(2.0f, 1e20f, 0, 4, 9, 0.5f, 0);
    empty->energyGradientMulti(-2.0f, -1e20f, 0, 4, 9, 0.5f, 0);
    EXPECT_EQ(kxtest::bytesOf(*empty), std::vector<unsigned char>(4 * 9 * 4, 0));
    // Not a number is drawn at the bottom row.
    EXPECT_EQ(pixelOf(*r, 0, 0)[3], 255);
}

} // namespace
