/*
 * Checks the coverage that the three line renderers of KxBufferAlpha give a curve of row values,
 * mostly as exact alpha bytes. A test usually sets the fields, clears the picture, loads
 * internBuffer through setValues, draws a half-open column range and reads the columns back from
 * row 0 on. drawWith hides the difference in signature so that one case can run on each renderer,
 * and sideColumns wraps the whole sequence for one sloped segment. Later tests compare two
 * renderings with each other, count allocations, or match golden images of the test pattern.
 */
#include "KxAlphaTestKit.h"
#include "KxAllocGuard.h"
#include "KxGoldenImage.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <string>

namespace {

using namespace kxtest::alpha;

using Rows = std::map<int, int>; // row -> alpha; rows not named are 0

// Expands the sparse row list into the dense form that alphasOf is compared with. Rows are not
// checked against height, so a key must lie in 0 .. height - 1.
std::vector<int> column(int height, const Rows& rows) {
    std::vector<int> out(height, 0);
    for (const auto& [y, a] : rows) out[y] = a;
    return out;
}

// Writes from entry 0 without a bounds check; entries after the list keep what they held. Column x
// runs from entry x to entry x + 1, so drawing n columns from 0 takes n + 1 values.
void setValues(KxBufferAlpha& b, std::initializer_list<float> values) {
    int i = 0;
    for (const float v : values) b.internBuffer[i++] = v;
}

enum class Renderer { kVariant, kSingle, kMulti };

// Multi reads a caller's array whose element 0 belongs to column from, while the other two index
// internBuffer by column. The offset makes all three draw the same values.
void drawWith(Renderer renderer, KxBufferAlpha& b, int from, int to) {
    switch (renderer) {
    case Renderer::kVariant: b.drawBufferLineWidth2VARIANT(from, to); break;
    case Renderer::kSingle: b.drawBufferLineWidth2Single(from, to); break;
    case Renderer::kMulti: b.drawBufferLineWidth2Multi(from, to, b.internBuffer + from); break;
    }
}

// Columns 0 .. 2 of an 8-row picture after drawing columns 1 .. 2 of values:
// column 0 shows only the first segment's side coverage.
std::array<std::vector<int>, 3> sideColumns(Renderer renderer, std::initializer_list<float> values,
                                            float lineWidth = 0.5f) {
    AlphaRig r(3, 8);
    r->fillType = 0;
    r->lineWidth = lineWidth;
    // A new picture is opaque black, so without this clear the untouched rows would read 255
    // instead of 0.
    r->clearAlpha();
    setValues(*r, values);
    drawWith(renderer, *r, 1, 3);
    return {kxtest::alphasOf(*r, 0), kxtest::alphasOf(*r, 1), kxtest::alphasOf(*r, 2)};
}

std::array<std::vector<int>, 3> columns(const Rows& left, const Rows& mid, const Rows& right) {
    return {column(8, left), column(8, mid), column(8, right)};
}

// The line covers y .. y + 1 + lineWidth, with lineWidth at its default of 0.5. For y = 2.25 that
// is 2.25 .. 3.75: three quarters of row 2 and of row 3, 191 each. The alphas of each case add up
// to 382, so 2.75 ends in 64 and not 63, the remainder after 63 + 255.
TEST(KxBufferAlphaLines, AFlatLineCoversOneAndAHalfRowsInEveryColumn) {
    const struct {
        float y;
        Rows rows;
    } cases[] = {{2.0f, {{2, 255}, {3, 127}}}, {2.25f, {{2, 191}, {3, 191}}}, {2.75f, {{2, 63}, {3, 255}, {4, 64}}}};
    for (const auto& c : cases) {
        AlphaRig r(3, 8);
        r->fillType = 0;
        r->clearAlpha();
        setValues(*r, {c.y, c.y, c.y, c.y});
        r->drawBufferLineWidth2VARIANT(0, 3);
        for (int x = 0; x < 3; ++x) EXPECT_EQ(kxtest::alphasOf(*r, x), column(8, c.rows)) << c.y << " column " << x;
    }
}

TEST(KxBufferAlphaLines, VariantShadesTheNeighbouringColumnsFromASlopeOfOne) {
    // One sloped segment from column 1 to 2, flat after it; drawn from column 1, so
    // column 0 shows only the segment's side coverage.
    const struct {
        // The right column is the flat line at 1 + dy plus the side coverage. For 0.9 the flat
        // line at 1.9 alone gives 25, 255, 102. For 1.5 the flat line at 2.5 gives row 2 a 127,
        // and the segment adds 63 to make 190. For 3.0 the flat line fills rows 4 and 5, and the
        // 72 and 145 below them come from the segment.
        float dy;
        Rows left, mid, right;
    } cases[] = {
        {0.9f, {}, {{1, 255}, {2, 255}, {3, 101}}, {{1, 25}, {2, 255}, {3, 102}}},
        {1.5f, {{2, 63}}, {{1, 255}, {2, 255}, {3, 254}}, {{2, 190}, {3, 255}}},
        {3.0f, {{2, 182}, {3, 109}, {4, 36}}, {{1, 255}, {2, 255}, {3, 255}, {4, 255}, {5, 127}},
         {{2, 72}, {3, 145}, {4, 255}, {5, 127}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sideColumns(Renderer::kVariant, {0.0f, 1.0f, 1.0f + c.dy, 1.0f + c.dy}),
                  columns(c.left, c.mid, c.right))
            << c.dy;
}

// With lineWidth 1 the side coverage of the three-row rise comes in quarters of 255: 191, 127 and
// 63. It fades with rising row in column 0 and grows in column 2 until it meets the flat run at
// row 4.
TEST(KxBufferAlphaLines, AFullLineWidthMovesTheSideRowsAwayFromTheRun) {
    // Rising: one row higher in the previous column, one lower in the next, than
    // the rows 2 .. 4 they belong to.
    EXPECT_EQ(sideColumns(Renderer::kVariant, {0.0f, 1.0f, 4.0f, 4.0f}, 1.0f),
              columns({{3, 191}, {4, 127}, {5, 63}}, {{1, 255}, {2, 255}, {3, 255}, {4, 255}, {5, 255}},
                      {{1, 63}, {2, 127}, {3, 191}, {4, 255}, {5, 255}}));

    // Falling: the other way round.
    const auto half = sideColumns(Renderer::kVariant, {0.0f, 4.0f, 1.0f, 1.0f}, 0.5f);
    const auto full = sideColumns(Renderer::kVariant, {0.0f, 4.0f, 1.0f, 1.0f}, 1.0f);
    // These are references into half and full, so both arrays have to stay named locals. On the
    // left the wider line gives up row 4 and gains row 1; on the right it gains row 5.
    const std::vector<int>&halfLeft = half[0], &halfRight = half[2], &fullLeft = full[0], &fullRight = full[2];
    EXPECT_EQ(halfLeft[1], 0);
    EXPECT_NE(halfLeft[4], 0);
    EXPECT_NE(fullLeft[1], 0);
    EXPECT_EQ(fullLeft[4], 0);
    EXPECT_NE(halfRight[4], 0);
    EXPECT_EQ(halfRight[5], 0);
    EXPECT_NE(fullRight[5], 0);
}

// The left columns of the two cases mirror each other, but the right ones do not: 45, 109 before
// the full rows when rising, 82, 26 after them when falling. A change to one direction therefore
// has to be checked in both.
TEST(KxBufferAlphaLines, SingleSpreadsSlopeScaledRampsIntoBothNeighbours) {
    const struct {
        float from, to;
        Rows left, mid, right;
    } cases[] = {
        {1.0f, 4.0f, {{1, 109}, {2, 109}, {3, 45}}, {{1, 255}, {2, 255}, {3, 255}, {4, 109}},
         {{2, 45}, {3, 109}, {4, 255}, {5, 255}}},
        {4.0f, 1.0f, {{3, 45}, {4, 109}, {5, 109}}, {{2, 109}, {3, 255}, {4, 255}, {5, 255}},
         {{1, 255}, {2, 255}, {3, 82}, {4, 26}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sideColumns(Renderer::kSingle, {0.0f, c.from, c.to, c.to}), columns(c.left, c.mid, c.right))
            << c.from;
}

TEST(KxBufferAlphaLines, MultiRampsTheSidesAndCompositesOntoThePicture) {
    AlphaRig r(3, 8);
    r->clearAlpha();
    const float values[] = {1.0f, 1.0f, 4.0f, 4.0f};
    // The array starts at column 0, and the slope sits in column 1. Both neighbours that take its
    // ramps are inside the range 0 .. 2, which matters because Multi does not draw outside its
    // range.
    r->drawBufferLineWidth2Multi(0, 3, values);
    // The ramp of |dy| = 3 is 1, 2/3, 1/3: 255, 169, 84.
    const std::vector<int> left = column(8, {{1, 255}, {2, 169}, {3, 84}});
    EXPECT_EQ(kxtest::alphasOf(*r, 0), left);
    EXPECT_EQ(kxtest::alphasOf(*r, 1), column(8, {{1, 255}, {2, 255}, {3, 255}, {4, 255}}));
    EXPECT_EQ(kxtest::alphasOf(*r, 2), column(8, {{2, 84}, {3, 169}, {4, 255}}));
    // Drawn again, each pixel is composited once more: 169 + ((86 x 169) >> 8).
    r->drawBufferLineWidth2Multi(0, 3, values);
    // Row 3 follows the same rule: 84 + ((171 x 84) >> 8) = 84 + 56 = 140. Row 1 is already at 255
    // and stays there.
    EXPECT_EQ(kxtest::alphasOf(*r, 0), column(8, {{1, 255}, {2, 225}, {3, 140}}));
}

TEST(KxBufferAlphaLines, OnlyMultiLeavesTheColumnBeforeTheRangeAlone) {
    const Rgba white{255, 255, 255, 255};
    for (const Renderer renderer : {Renderer::kVariant, Renderer::kSingle, Renderer::kMulti}) {
        AlphaRig r(3, 8);
        // On opaque white, any partly covered or recoloured pixel differs from its background, so
        // counting the pixels that are no longer white finds each row that was written.
        kxtest::fillPicture(*r, white);
        setValues(*r, {0.0f, 1.0f, 4.0f, 4.0f});
        drawWith(renderer, *r, 1, 3);
        int changed = 0;
        for (int y = 0; y < 8; ++y) changed += pixelOf(*r, 0, y) != white ? 1 : 0;
        if (renderer == Renderer::kMulti) {
            EXPECT_EQ(changed, 0);
        } else {
            // For this slope of 3 the touched rows are 2 .. 4 with VARIANT and 1 .. 3 with Single,
            // as in the tables above. Row 0 belongs to neither.
            EXPECT_EQ(changed, 3) << "the side coverage of the first segment";
            EXPECT_EQ(pixelOf(*r, 0, 0), white);
        }
        // An empty range draws nothing.
        const auto before = kxtest::bytesOf(*r);
        drawWith(renderer, *r, 2, 2);
        // A reversed range counts as empty too; its ends are not swapped.
        drawWith(renderer, *r, 3, 1);
        EXPECT_EQ(kxtest::bytesOf(*r), before);
    }
}

TEST(KxBufferAlphaLines, LinePixelsArePremultipliedOnlyWithoutAFill) {
    for (const int fillType : {0, 1, 2}) {
        AlphaRig r(2, 6);
        r->fillType = fillType;
        r->clearAlpha();
        setValues(*r, {1.0f, 1.0f, 1.0f});
        r->drawBufferLineWidth2VARIANT(0, 2);
        // Without a fill each colour byte is scaled by (c x alpha) >> 8: 69 becomes 68 at alpha
        // 255 and 34 at alpha 127. With fill types 1 and 2 the graph colour stays unscaled and
        // only the alpha byte carries the coverage.
        EXPECT_EQ(pixelOf(*r, 0, 1), (fillType == 0 ? Rgba{68, 195, 219, 255} : Rgba{69, 196, 220, 255}));
        EXPECT_EQ(pixelOf(*r, 0, 2), (fillType == 0 ? Rgba{34, 97, 109, 127} : Rgba{69, 196, 220, 127}));
    }
}

TEST(KxBufferAlphaLines, TheTopRowsOverhangStaysInTheSpareEntries) {
    const int h = 6;
    for (const Renderer renderer : {Renderer::kVariant, Renderer::kSingle, Renderer::kMulti}) {
        for (const float lineWidth : {0.5f, 1.0f}) {
            AlphaRig r(4, h);
            r->lineWidth = lineWidth;
            r->fillType = 0;
            r->clearAlpha();
            // The values climb to the last row, h - 1 = 5, and stay there, so with lineWidth 0.5
            // the line reaches 5 .. 6.5, beyond the six rows of the picture.
            setValues(*r, {h - 3.0f, h - 1.0f, h - 1.0f, h - 1.0f, h - 1.0f});
            drawWith(renderer, *r, 0, 4);
            EXPECT_GT(pixelOf(*r, 3, h - 1)[3], 0);
            if (renderer == Renderer::kVariant) {
                // The flat run at the top leaves 255 x lineWidth above the picture.
                int spare = 0;
                // Entry h is the first one past the picture rows, so each column buffer must hold
                // at least h + 1 entries. The maximum is taken because it does not matter here
                // which buffer served the last column.
                for (const uint16_t* q : r->columnBuffers) spare = std::max<int>(spare, q[h]);
                EXPECT_GT(spare, 0);
            }
        }
    }
}

TEST(KxBufferAlphaLines, ValuesOutsideThePictureAreDrawnAtItsEdges) {
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const int h = 9;
    const float top = h - 1.0f;
    for (const Renderer renderer : {Renderer::kVariant, Renderer::kSingle, Renderer::kMulti}) {
        for (const int fillType : {0, 1, 2}) {
            // Each call draws on a fresh rig, so the two byte dumps compared below differ only
            // through their input values. Running the fill as well extends the comparison to the
            // filled picture.
            const auto render = [&](std::initializer_list<float> values) {
                AlphaRig r(8, h);
                r->fillType = fillType;
                r->clearAlpha();
                setValues(*r, values);
                drawWith(renderer, *r, 0, 8);
                if (fillType == 1) r->fillUnder(0, 8);
                if (fillType == 2) r->fillBipolar(0, 8);
                return kxtest::bytesOf(*r);
            };
            // NaN and anything below 0 act as row 0, anything above the last row acts as top = 8,
            // and 3.5 is inside and passes unchanged. top + 0.5 shows that the limit is the last
            // row itself and not the height.
            EXPECT_EQ(render({nan, inf, -inf, 1e30f, -5.0f, 3.5f, top + 0.5f, -0.25f, 1e9f}),
                      render({0.0f, top, 0.0f, top, 0.0f, 3.5f, top, 0.0f, top}));
        }
    }
}

TEST(KxBufferAlphaLines, HostileSizesAndSettingsStayInsideTheBuffers) {
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        int width, height;
    } sizes[] = {{1, 1}, {1, 2}, {2, 1}, {3, 3}, {64, 5}};
    for (const auto& s : sizes) {
        // The loop states no expected pixels; it passes by running to its end, and a memory
        // checker makes a stray access visible.
        for (const float lineWidth : {nan, -1.0f, 0.0f, 0.98f, 5.0f, inf}) {
            AlphaRig r(s.width, s.height);
            r->lineWidth = lineWidth;
            r->setFillColor(CColor{10, 20, 30}, 200);
            r->setFillMode(2);
            for (const float phase : {0.0f, 0.5f, nan, -inf, 1e20f}) {
                r->testPhase = phase;
                for (const int fillType : {0, 1, 2}) {
                    r->fillType = fillType;
                    r->createTestBuffer();
                }
            }
            // The caller's array holds to - from + 1 values.
            std::vector<float> values(s.width + 14, inf);
            // The range -3 .. width + 10 needs width + 10 + 3 + 1 = width + 14 values. Clipping at
            // the left must skip the first three of them rather than start at element 0 of the
            // array.
            r->drawBufferLineWidth2Multi(-3, s.width + 10, values.data());
            r->drawBufferLineWidth2VARIANT(-5, s.width + 5);
            r->drawBufferLineWidth2Single(-5, s.width + 5);
            // Goes one column past each side, since the single-column fills take x directly.
            for (int x = -1; x <= s.width; ++x) {
                r->fillUnderMulti(x);
                r->fillMiddleUp(x);
                r->fillMiddleDown(x);
            }
        }
    }
    // Without its height buffers the renderer draws nothing; a new height brings them back.
    AlphaRig r(4, 4);
    r->clearAlpha();
    r->deAllocHeightBuffers();
    r->createTestBuffer();
    r->fillUnderMulti(0);
    EXPECT_EQ(kxtest::bytesOf(*r), std::vector<unsigned char>(4 * 4 * 4, 0));
    // The size is the same as before, yet the call must still restore the freed height buffers, or
    // the transfer below would leave the picture empty.
    r->setDimension(4, 4);
    setValues(*r, {1.0f, 1.0f, 1.0f, 1.0f, 1.0f});
    r->transferBufferToImage();
    EXPECT_EQ(pixelOf(*r, 0, 1)[3], 255);
}

TEST(KxBufferAlphaLines, AFrameIsTheClearedLineWithTheFillOfItsFillType) {
    for (const float phase : {0.0f, 0.3f, 0.5f, 0.8f}) {
        for (const unsigned mode : {0u, 1u, 2u}) {
            for (const int fillType : {0, 1, 2}) {
                const auto rig = [&] {
                    auto r = std::make_unique<AlphaRig>(96, 40);
                    (*r)->fillType = fillType;
                    (*r)->setFillColor(CColor{200, 100, 0}, 180);
                    (*r)->setFillColorRight(CColor{0, 100, 200}, 60);
                    (*r)->setFillMode(mode);
                    (*r)->testPhase = phase;
                    (*r)->createTestBuffer();
                    return r;
                };
                auto frame = rig();
                auto byParts = rig();
                KxBufferAlpha& b = **byParts;
                // createTestBuffer has already drawn this rig, so the old frame is wiped first.
                // internBuffer still holds the pattern, and the fill has to come after the line it
                // belongs to.
                b.clearAlpha();
                b.drawBufferLineWidth2VARIANT(0, b.width);
                if (fillType == 1) b.fillUnder(0, b.width);
                if (fillType == 2) b.fillBipolar(0, b.width);
                EXPECT_EQ(kxtest::bytesOf(**frame), kxtest::bytesOf(b)) << phase << " " << mode << " " << fillType;
            }
        }
    }
}

TEST(KxBufferAlphaLines, TransferBufferToImageAndTheFillsNeverAllocate) {
    AlphaRig r(64, 32);
    r->setFillColor(CColor{200, 100, 0}, 180);
    r->setFillColorRight(CColor{0, 100, 200}, 60);
    r->testPhase = 0.25f;
    r->createTestBuffer();
    // One value more than the 64 columns, made before the guard exists so that its own allocation
    // is not counted.
    std::vector<float> values(65, 12.5f);
    for (const unsigned mode : {0u, 1u, 2u}) {
        r->setFillMode(mode);
        for (const int fillType : {0, 1, 2}) {
            r->fillType = fillType;
            // The guard starts after setFillMode, which may build a gradient table, so only the
            // drawing calls fall within its count.
            kxtest::AllocationGuard guard;
            r->transferBufferToImage();
            r->fillUnder(0, 64);
            r->fillBipolar(0, 64);
            r->drawBufferLineWidth2Multi(0, 64, values.data());
            r->drawBufferLineWidth2Single(0, 64);
            for (int x = 0; x < 64; ++x) r->fillUnderMulti(x);
            EXPECT_EQ(guard.count(), 0u);
        }
    }
}

// The test pattern, which reaches past the top of these pictures in places,
// with a visible fill: a flat orange under the curve, a row gradient for the
// bipolar fill.
void expectTestPatternGolden(int width, float phase, int fillType) {
    AlphaRig r(width, 64);
    r->fillType = fillType;
    r->setFillColor(CColor{255, 140, 0}, 150);
    r->setFillColorRight(CColor{40, 0, 160}, 255);
    // The table is built from the colours and the fill type in force at this call, so it has to
    // follow all three setters above.
    if (fillType == 2) r->setFillMode(2);
    r->testPhase = phase;
    r->createTestBuffer();
    cairo_surface_t* image = kxtest::pictureImage(*r);
    // The phase enters the name as whole tenths, 0.5 giving 5, so two phases that share a tenth,
    // such as 0.2 and 0.25, would share one golden.
    const std::string name = "alpha-test-pattern-w" + std::to_string(width) + "-phase" +
                             std::to_string(static_cast<int>(phase * 10)) + "-fill" + std::to_string(fillType);
    // EXPECT rather than ASSERT, so that a mismatch still reaches the line that releases the
    // surface.
    EXPECT_TRUE(kxtest::matchesGolden(image, "widgets", name, kxtest::exactWithin(0)));
    cairo_surface_destroy(image);
}

TEST(KxBufferAlphaLines, TheTestPatternMatchesItsGoldens) {
    for (const float phase : {0.0f, 0.5f})
        for (const int fillType : {0, 1, 2}) expectTestPatternGolden(256, phase, fillType);
}

TEST(KxBufferAlphaLines, TheTestPatternOnANarrowPictureIsClippedToIt) {
    for (const int fillType : {0, 1, 2}) expectTestPatternGolden(64, 0.5f, fillType);
}

} // namespace
