/*
 * Draws rows of float values as filled curves into a pixel buffer and reads pixels back to pin
 * down levels, fades and columns. Renderer sets the colours and then draws once, because the Raw
 * renders do nothing until that first draw has given the buffer its memory. After that a test
 * stores values, calls a render and checks single pixels or a whole golden image. The ring test
 * feeds the same renderer from a circular sample buffer, and the bad-input test pushes sizes,
 * indices and numbers past their limits.
 */
#include "CDrawContext.h"
#include "KxBufferDraw.h"
#include "KxGoldenImage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

const CColor kLine{250, 220, 40, 255};
const CColor kBack{20, 30, 60, 255};
const CColor kFill{40, 140, 90, 255};

// A renderer on (0, 0, w, h) with memory (its first draw made it) and the test colours.
struct Renderer {
    KxBufferDraw draw;
    CDrawContext ctx;
    Renderer(long w, long h, bool colours = true) : draw(CRect(0, 0, w, h)), ctx(static_cast<int>(w), static_cast<int>(h)) {
        if (colours) draw.setColors(kLine, kBack, kFill);
        draw.blit->draw(&ctx, draw.rect, CPoint());
    }
    // There is no bounds check here. The renderer holds one value more than it has columns, so a
    // width of 6 takes at most 7 entries; a shorter vector leaves the later values as they were.
    void set(const std::vector<float>& v) {
        for (size_t i = 0; i < v.size(); ++i) draw.values[i] = v[i];
    }
    CColor at(long x, long y) const { return kxUnpackColor(draw.blit->getpixelColor(x, y)); }
};

unsigned char fadeByFormula(unsigned char line, unsigned char other, int i) {
    const float t = 1.0f - static_cast<float>(i) / 256.0f;
    return static_cast<unsigned char>((line + static_cast<int>((static_cast<float>(other) - line) * t)) & 0xFF);
}

TEST(KxBufferDraw, FadeTablesFollowTheirFormulaFromTheOtherColourToTheLine) {
    KxBufferDraw d(CRect(0, 0, 8, 8));
    d.setColors(kLine, kBack, kFill);
    for (int i = 0; i < 256; ++i) {
        const CColor b = d.fadeBackground[i], f = d.fadeFill[i];
        ASSERT_EQ(b, (CColor{fadeByFormula(kLine.red, kBack.red, i), fadeByFormula(kLine.green, kBack.green, i),
                             fadeByFormula(kLine.blue, kBack.blue, i), fadeByFormula(kLine.alpha, kBack.alpha, i)}))
            << i;
        ASSERT_EQ(f, (CColor{fadeByFormula(kLine.red, kFill.red, i), fadeByFormula(kLine.green, kFill.green, i),
                             fadeByFormula(kLine.blue, kFill.blue, i), fadeByFormula(kLine.alpha, kFill.alpha, i)}))
            << i;
    }
    EXPECT_EQ(d.fadeBackground[0], kBack);
    EXPECT_EQ(d.fadeFill[0], kFill);
    EXPECT_EQ(d.fadeBackground[128], (CColor{135, 125, 50, 255}));
    EXPECT_EQ(d.fadeBackground[255], (CColor{250, 220, 40, 255}));
}

TEST(KxBufferDraw, FadesStayZeroWhileTheColoursAreTheDefaults) {
    KxBufferDraw d(CRect(0, 0, 8, 8));
    EXPECT_EQ(d.lineColor, (CColor{255, 128, 128, 0}));
    EXPECT_EQ(d.backColor, (CColor{0, 0, 0, 0}));
    EXPECT_EQ(d.fillColor, (CColor{255, 255, 255, 0}));
    // Passing the colours already set leaves the tables at zero, although the formula would give
    // fadeFill[0] the fill colour 255, 255, 255, 0. A renderer that keeps its defaults therefore
    // has no usable fades.
    d.setColors(d.lineColor, d.backColor, d.fillColor);
    for (int i = 0; i < 256; ++i) {
        ASSERT_EQ(d.fadeBackground[i], (CColor{0, 0, 0, 0}));
        ASSERT_EQ(d.fadeFill[i], (CColor{0, 0, 0, 0}));
    }
    ASSERT_NE(d.values, nullptr);
    for (int i = 0; i <= 8; ++i) EXPECT_EQ(d.values[i], 0.0f);
}

TEST(KxBufferDraw, AllZeroValuesFillTheBottomTwoRowsWithTheirEdgeFades) {
    Renderer r(6, 10);
    // No values are set, so the zeros from construction are drawn. Level rows run from height - 2
    // for the value 0 to row 2 for the value 1, which puts the line at row 8 here.
    r.draw.bufferDrawFillRaw(0);
    for (long x = 0; x < 6; ++x) {
        for (long y = 0; y < 7; ++y) ASSERT_EQ(r.at(x, y), kBack) << x << ", " << y;
        EXPECT_EQ(r.at(x, 7), r.draw.fadeBackground[255]) << x;
        EXPECT_EQ(r.at(x, 8), r.draw.fadeFill[255]) << x;
        EXPECT_EQ(r.at(x, 9), r.draw.fadeFill[0]) << x;
        EXPECT_EQ(r.at(x, 9), kFill) << x;
    }
    // The spare columns are only cleared.
    for (long y = 0; y < 10; ++y) EXPECT_EQ(r.at(7, y), kBack);
}

// Values 0 and 1 are low, the rest high. In a height of 20 the jump spans rows 18 to 2 and takes
// two columns: column 2 blends background into line down to row 18, column 3 blends line into fill
// below row 2, and in column 4 row 10 is plain fill.
TEST(KxBufferDraw, AJumpShowsOneColumnLate) {
    Renderer r(8, 20);
    r.set({0, 0, 1, 1, 1, 1, 1, 1, 1});
    r.draw.bufferDrawFillRaw(0);
    const int run = kxTrunc(9.0f / 17.0f * 255.0f); // row 10, ninth of a 16-pixel run
    EXPECT_EQ(r.at(1, 10), kBack);
    EXPECT_EQ(r.at(2, 10), r.draw.fadeBackground[run]);
    EXPECT_EQ(r.at(2, 18), kLine);
    EXPECT_EQ(r.at(3, 10), r.draw.fadeFill[run]);
    EXPECT_EQ(r.at(3, 2), kLine);
    EXPECT_EQ(r.at(4, 10), kFill);
    // Starting later shifts the columns, not the values.
    r.draw.bufferDrawFillRaw(3);
    // After the first render column 0 showed the line at row 18. Finding background there now
    // means that a render also clears the part left of its start.
    for (long y = 0; y < 20; ++y) ASSERT_EQ(r.at(0, y), kBack);
    EXPECT_EQ(r.at(5, 10), r.draw.fadeBackground[run]);
    EXPECT_EQ(r.at(6, 10), r.draw.fadeFill[run]);
}

TEST(KxBufferDraw, BipolarHalfFillsNothingAndDrawsTheMiddleRow) {
    Renderer r(6, 10); // middle row trunc(8 - 3) = 5
    r.set(std::vector<float>(7, 0.5f));
    r.draw.bufferDrawFillBipolarRaw();
    for (long y = 0; y < 10; ++y)
        for (long x = 0; x < 8; ++x) ASSERT_NE(r.at(x, y), kFill) << x << ", " << y;
    for (long x = 0; x < 6; ++x) EXPECT_EQ(r.at(x, 5), kLine) << x;
    EXPECT_EQ(r.at(6, 5), kBack);
    // Full values fill from the level down to the middle row.
    r.set(std::vector<float>(7, 1.0f));
    r.draw.bufferDrawFillBipolarRaw();
    for (long y = 3; y < 5; ++y) EXPECT_EQ(r.at(2, y), kFill) << y;
    EXPECT_EQ(r.at(2, 6), kBack);
}

TEST(KxBufferDraw, TheInvertedRenderFillsAboveTheLevelWithSwappedFades) {
    Renderer r(6, 10);
    r.draw.bufferDrawFillInvertRaw();
    for (long x = 0; x < 6; ++x) {
        for (long y = 0; y < 7; ++y) ASSERT_EQ(r.at(x, y), kFill) << x << ", " << y;
        EXPECT_EQ(r.at(x, 7), r.draw.fadeFill[255]);
        EXPECT_EQ(r.at(x, 8), r.draw.fadeBackground[255]);
        EXPECT_EQ(r.at(x, 9), kBack);
    }
}

TEST(KxBufferDraw, TheRingReaderFollowsTheMovingWriteIndex) {
    std::vector<float> ring(32);
    for (size_t i = 0; i < ring.size(); ++i) ring[i] = static_cast<float>(i) / 64.0f;
    unsigned writeIndex = 5;
    // The scope keeps pointers to the samples and the write index and reads through them in each
    // prepareDraw, which is why the later changes to both take effect. Both must outlive it, and
    // the vector must not reallocate meanwhile.
    KxBufferDrawAuto scope(CRect(0, 0, 8, 10), ring.data(), &writeIndex, 32);
    EXPECT_EQ(scope.renderer.lineColor, (CColor{169, 169, 169, 255}));
    EXPECT_EQ(scope.renderer.fadeBackground[0], (CColor{118, 118, 118, 255}));
    scope.prepareDraw();
    // Four samples per column, from just after the writer on a multiple of four.
    const int first[8] = {8, 12, 16, 20, 24, 28, 0, 4};
    for (int k = 0; k < 8; ++k) EXPECT_EQ(scope.renderer.values[k], ring[first[k]]) << k;
    writeIndex = 30;
    // Index 30 rounds up to 32, which wraps to 0, so the columns now start at the head of the
    // ring.
    scope.prepareDraw();
    for (int k = 0; k < 8; ++k) EXPECT_EQ(scope.renderer.values[k], ring[4 * k]) << k;
    // Samples outside 0..1 read as 0.
    ring[8] = 1.5f;
    ring[12] = std::numeric_limits<float>::quiet_NaN();
    writeIndex = 5;
    scope.prepareDraw();
    EXPECT_EQ(scope.renderer.values[0], 0.0f);
    EXPECT_EQ(scope.renderer.values[1], 0.0f);
}

TEST(KxBufferDraw, BadInputStaysInsideEveryBuffer) {
    Renderer r(8, 10);
    // Out-of-range values are drawn as the nearest end, NaN as 0.
    r.set({2.0f, 2.0f, 2.0f, -1.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(),
           std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(), 1e30f});
    r.draw.bufferDrawFillRaw(0);
    // The pixels are copied because the next render writes into the same memory. The second set
    // holds what the bad values count as, entry by entry: 2, infinity and 1e30 become 1, the
    // negative ones and NaN become 0.
    std::vector<uint32_t> wild(r.draw.blit->pixels, r.draw.blit->pixels + r.draw.blit->pixelCount);
    r.set({1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f});
    r.draw.bufferDrawFillRaw(0);
    EXPECT_EQ(wild, std::vector<uint32_t>(r.draw.blit->pixels, r.draw.blit->pixels + r.draw.blit->pixelCount));
    r.draw.bufferDrawFillInvertRaw();
    r.draw.bufferDrawFillBipolarRaw();
    r.draw.bufferDrawFillRaw(1000);

    // A ring shorter than the width, a write index past it, no ring at all.
    std::vector<float> ring(3, 0.5f);
    unsigned writeIndex = 1000;
    KxBufferDrawAuto scope(CRect(0, 0, 8, 10), ring.data(), &writeIndex, 3);
    scope.prepareDraw();
    for (int k = 0; k < 8; ++k) EXPECT_EQ(scope.renderer.values[k], 0.5f);
    KxBufferDrawAuto unbound(CRect(0, 0, 8, 10), nullptr, nullptr, 0);
    unbound.prepareDraw();
    CDrawContext ctx(8, 10);
    unbound.drawFilled(&ctx);
    unbound.drawFilledBipolar(&ctx);

    // Empty, negative and tiny rectangles; resizes before and after memory.
    for (CRect rect : {CRect(), CRect(0, 0, -5, 10), CRect(0, 0, 10, -5), CRect(0, 0, 1, 1), CRect(0, 0, 3, 2)}) {
        KxBufferDraw d(rect);
        d.setColors(kLine, kBack, kFill);
        d.bufferDrawFill(&ctx);
        // The first call is the one that creates the memory, where the rect allows any; the repeat
        // runs with that memory already there.
        d.bufferDrawFill(&ctx);
        d.bufferDrawFillInvert(&ctx);
        d.bufferDrawFillBipolar(&ctx);
    }
    Renderer grow(4, 6);
    grow.draw.setWidthHeight(40, 12);
    EXPECT_EQ(grow.draw.blit->pixels, nullptr);
    EXPECT_EQ(grow.draw.rect, CRect(0, 0, 40, 12));
    grow.draw.bufferDrawFillRaw(0); // no memory yet: nothing
    grow.draw.bufferDrawFill(&ctx);
    for (int i = 0; i <= 40; ++i) grow.draw.values[i] = 1.0f;
    grow.draw.bufferDrawFillRaw(0);
    EXPECT_EQ(grow.at(39, 11), kFill);
    grow.draw.setSize(CRect(5, 5, 7, 7));
    // A width of 2 leaves three values, so index 2 is the last. It was 1 before the resize: old
    // values do not survive setSize.
    EXPECT_EQ(grow.draw.values[2], 0.0f);
}

// A curve through every case: slopes both ways, peaks, valleys, flats and jumps.
std::vector<float> testCurve(int n) {
    std::vector<float> v(n + 1);
    for (int i = 0; i <= n; ++i) {
        const float x = static_cast<float>(i) / static_cast<float>(n);
        // The sine keeps the values between 0.1 and 0.9. For the last 4 of every 23 steps it is
        // turned over at half height, which makes the jumps: with n = 96, step 18 gives about 0.81
        // and step 19 about 0.36. n must be above 0, or x becomes 0 / 0.
        v[i] = 0.5f + 0.4f * std::sin(x * 12.0f) * (i % 23 < 19 ? 1.0f : -0.5f);
    }
    return v;
}

TEST(KxBufferDraw, RendersMatchTheirGoldens) {
    const struct {
        const char* name;
        // A null pointer stands for the bottom render, which takes a start column and so does not
        // fit this pointer type.
        void (KxBufferDraw::*render)();
    } cases[] = {{"renderer_bottom", nullptr},
                 {"renderer_top", &KxBufferDraw::bufferDrawFillInvertRaw},
                 {"renderer_middle", &KxBufferDraw::bufferDrawFillBipolarRaw}};
    for (const auto& c : cases) {
        Renderer r(96, 40);
        r.set(testCurve(96));
        if (c.render == nullptr) r.draw.bufferDrawFillRaw(0);
        else (r.draw.*c.render)();
        CDrawContext screen(100, 44);
        screen.setFillColor(CColor{255, 255, 255, 255});
        screen.fillRect(CRect(0, 0, 100, 44));
        r.draw.blit->draw(&screen, CRect(2, 2, 98, 42), CPoint());
        EXPECT_TRUE(kxtest::matchesGolden(screen.getSurface(), "widgets", c.name, kxtest::exactWithin(0)));
    }
}

TEST(KxBufferDraw, TheSplitRenderDrawsItsSecondPartInTheOtherLineColour) {
    Renderer r(8, 10);
    r.set(std::vector<float>(9, 0.5f));
    for (int k = 0; k < 9; ++k) r.draw.values[k] = k % 2 == 0 ? 0.2f : 0.8f; // every column an extreme
    r.draw.bufferDrawFillRawSplit(4, CColor{1, 2, 3, 255});
    EXPECT_EQ(r.draw.lineColor, kLine);
    EXPECT_EQ(r.draw.rect, CRect(0, 0, 8, 10));
    int before = 0, after = 0;
    for (long y = 0; y < 10; ++y) {
        for (long x = 0; x < 4; ++x) before += r.at(x, y) == kLine;
        for (long x = 4; x < 8; ++x) after += r.at(x, y) == CColor{1, 2, 3, 255};
    }
    EXPECT_GT(before, 0);
    EXPECT_GT(after, 0);
}

} // namespace
