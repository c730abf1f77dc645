/*
 * Checks colour arithmetic by table, and the drawing of bars, tiles and text by pixels. Drawing
 * goes onto a Canvas that starts out white, so an untouched pixel can be told from a drawn one;
 * the bars are compared as a whole with a golden image and then at their edges. TextCanvas adds a
 * font and a text colour, and aligned text is compared with a second canvas on which the expected
 * string was drawn directly.
 */
#include "CDrawContext.h"
#include "CKitGlobals.h"
#include "KxBitmapDrawing.h"
#include "KxColorFunctions.h"
#include "KxDrawingFixtures.h"
#include "KxGoldenImage.h"
#include "KxLibraryStartup.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>

namespace {

TEST(KxColorFunctions, ResultsFollowTheirTable) {
    const CColor a{10, 200, 30, 40}, b{250, 0, 130, 240};
    CColor out;
    // The rows are evaluated in order, and each copies out before the next overwrites it. Channels
    // keep their low 8 bits: calcCol at -1 gives 200 + 200 = 400, stored as 144, and 1000 becomes
    // 232. Fractions are dropped: a quarter of the way from 255 to 0 is 191.25, stored as 191.
    // multCol and addColors change their first argument, hence the lambdas with local colours.
    const struct {
        const char* what;
        CColor result, expected;
    } cases[] = {
        {"charToCol", charToCol(1, 2, 3, 4), CColor{1, 2, 3, 4}},
        {"intToCol low bytes", intToCol(0x1FF, -1, 256 + 7, 1000), CColor{255, 255, 7, 232}},
        {"calcCol at 1 gives a", (calcCol(1.0f, a, b, out), out), a},
        {"calcCol at 0 gives b", (calcCol(0.0f, a, b, out), out), b},
        {"calcCol halfway", (calcCol(0.5f, a, b, out), out), CColor{130, 100, 80, 140}},
        {"calcCol wraps at 8 bits", (calcCol(-1.0f, CColor{0, 0, 0, 0}, CColor{200, 0, 0, 0}, out), out),
         CColor{144, 0, 0, 0}},
        {"calcCol from floats", (calcCol(0.25f, KxFloatArray3{0, 100, 255}, KxFloatArray3{255, 0, 0}, out), out),
         CColor{191, 25, 63, 254}},
        {"multCol", [] { CColor c{200, 100, 51, 77}; multCol(c, 0.5f); return c; }(), CColor{100, 50, 25, 77}},
        {"mixColors weights", [] { CColor x{200, 100, 0, 9}, y{100, 100, 255, 1}; return mixColors(x, 0.5f, y, 0.5f); }(),
         CColor{148, 99, 126, 9}},
        {"mixColors weights wrap", [] { CColor x{255, 0, 0, 9}, y{255, 0, 0, 1}; return mixColors(x, 1.0f, y, 1.0f); }(),
         CColor{252, 0, 0, 9}},
        {"mixColors k = 255 is not quite b", mixColors(CColor{0, 0, 0, 0}, CColor{255, 255, 255, 255}, 1.0f),
         CColor{254, 254, 254, 254}},
        {"mixColors 0 is a", mixColors(CColor{9, 8, 7, 6}, CColor{255, 255, 255, 255}, 0.0f), CColor{9, 8, 7, 6}},
        {"mixColors NaN counts as 0", mixColors(CColor{9, 8, 7, 6}, CColor{1, 1, 1, 1}, std::numeric_limits<float>::quiet_NaN()),
         CColor{9, 8, 7, 6}},
        {"addColors wraps, alpha kept",
         [] { CColor o{0, 0, 0, 33}, x{200, 1, 255, 0}, y{100, 2, 1, 0}; addColors(o, x, y); return o; }(),
         CColor{44, 3, 0, 33}},
    };
    for (const auto& c : cases) EXPECT_EQ(c.result, c.expected) << c.what;
}

struct Canvas {
    CDrawContext ctx;
    Canvas(int w, int h) : ctx(w, h) {
        ctx.setFillColor(CColor{255, 255, 255, 255});
        ctx.fillRect(CRect(0, 0, w, h));
    }
    CColor at(long x, long y) { return ctx.getPoint(CPoint(x, y)); }
};

const CColor kRed{220, 30, 30, 255}, kGreen{30, 180, 60, 255}, kBlue{40, 60, 220, 255}, kGold{230, 180, 20, 255};

TEST(KxBitmapDrawing, BarsAndCapsMatchTheirGolden) {
    // Caps and middles of solid colours, each two-toned top and bottom so the source offset shows.
    auto twoTone = [](long w, CColor top, CColor bottom) {
        return kxtest::blockBitmap(w, 16, {{CRect(0, 0, w, 8), top}, {CRect(0, 8, w, 16), bottom}});
    };
    auto left = twoTone(3, kRed, CColor{120, 0, 0, 255});
    auto middle = twoTone(5, kGreen, CColor{0, 90, 0, 255});
    auto right = twoTone(4, kBlue, CColor{0, 0, 110, 255});
    auto tileBitmap = kxtest::blockBitmap(6, 8, {{CRect(0, 0, 3, 8), kGold}, {CRect(3, 0, 6, 8), kBlue}});
    Canvas c(64, 150);
    // The left cap takes columns 2 to 4 and the right cap 26 to 29. The tiles, 5 wide, start at 5,
    // 10, 15, 20 and 25, so the last has one column left before the right cap.
    drawLeftMiddleRight(&c.ctx, left.get(), middle.get(), right.get(), CRect(2, 2, 30, 10));
    drawLeftRightColor(&c.ctx, left.get(), right.get(), kGold, CRect(2, 14, 30, 22));
    drawContinues(&c.ctx, tileBitmap.get(), CRect(2, 26, 31, 34));
    // Mind the argument order: the two range functions take left, right, middle, while
    // drawLeftMiddleRight takes the middle second. The two 8s are the rows drawn and the first
    // source row, so only 8 of the rect's 22 rows are filled, in the darker lower colours.
    drawRangeWithOffset(&c.ctx, CRect(2, 38, 30, 60), left.get(), right.get(), middle.get(), 8, 8);
    // On a bar 40 wide, 0.05 comes to 2 columns, less than the left cap's 3, and 1.0 is the full
    // bar with its whole right cap.
    const float fractions[] = {0.05f, 0.3f, 0.6f, 0.95f, 1.0f};
    for (int i = 0; i < 5; ++i)
        drawRangeWithRelative(&c.ctx, CRect(2, 50 + 18 * i, 42, 66 + 18 * i), left.get(), right.get(), middle.get(),
                              fractions[i]);
    EXPECT_TRUE(kxtest::matchesGolden(c.ctx.getSurface(), "widgets", "bars_and_caps", kxtest::exactWithin(0)));

    // The edges the table gives.
    EXPECT_EQ(c.at(2, 5), kRed);                    // left cap at L
    EXPECT_EQ(c.at(5, 5), kGreen);                  // middle from L + left width
    EXPECT_EQ(c.at(25, 5), kGreen);                 // last tile cut at R - right width
    EXPECT_EQ(c.at(26, 5), kBlue);                  // right cap at R - its width
    EXPECT_EQ(c.at(30, 5), (CColor{255, 255, 255, 255}));
    EXPECT_EQ(c.at(5, 18), kGold);                  // colour between the caps
    EXPECT_EQ(c.at(2, 30), kGold);                  // tiles from L
    EXPECT_EQ(c.at(28, 30), kGold);                 // the last tile from 2 + 4 x 6 = 26, cut at 31
    EXPECT_EQ(c.at(30, 30), kBlue);
    EXPECT_EQ(c.at(31, 30), (CColor{255, 255, 255, 255}));
    EXPECT_EQ(c.at(2, 40), (CColor{120, 0, 0, 255})); // source row 8 on
    EXPECT_EQ(c.at(2, 46), (CColor{255, 255, 255, 255})); // h = 8 rows only
    // f = 0.6 on 40 pixels ends at 2 + 24 = 26.
    EXPECT_EQ(c.at(25, 50 + 36), kGreen);
    EXPECT_EQ(c.at(26, 50 + 36), (CColor{255, 255, 255, 255}));
    // f = 0.95 ends at 40: the right cap from 38, cut at 40.
    EXPECT_EQ(c.at(39, 50 + 54), kBlue);
    EXPECT_EQ(c.at(40, 50 + 54), (CColor{255, 255, 255, 255}));
    EXPECT_EQ(c.at(41, 50 + 72), kBlue);
}

TEST(KxBitmapDrawing, MissingOrEmptyBitmapsAndRectanglesDrawNothing) {
    // With a bitmap 0 wide, a tile loop that steps by the width would not move on, so the calls
    // below also have to come back at all.
    auto empty = kxtest::solidBitmap(0, 0, kRed);
    auto cap = kxtest::solidBitmap(3, 8, kRed);
    Canvas c(20, 20);
    drawLeftMiddleRight(&c.ctx, nullptr, nullptr, nullptr, CRect(0, 0, 20, 20));
    drawLeftMiddleRight(&c.ctx, cap.get(), empty.get(), cap.get(), CRect(0, 0, 20, 8));
    drawContinues(&c.ctx, empty.get(), CRect(0, 10, 20, 18));
    drawContinues(&c.ctx, nullptr, CRect(0, 10, 20, 18));
    drawRangeWithOffset(&c.ctx, CRect(0, 0, 20, 8), nullptr, nullptr, empty.get(), 8, 0);
    drawRangeWithRelative(&c.ctx, CRect(0, 0, 20, 8), cap.get(), cap.get(), empty.get(),
                          std::numeric_limits<float>::quiet_NaN());
    drawRangeWithRelative(&c.ctx, CRect(0, 0, 20, 8), nullptr, nullptr, nullptr, 0.5f);
    drawLeftRightColor(&c.ctx, nullptr, nullptr, kRed, CRect(5, 5, 5, 9));
    drawStringAligned(&c.ctx, CRect(0, 0, -5, 10), "text", 1);
    drawStringAligned(&c.ctx, CRect(0, 0, 10, 10), nullptr, 1);
    // This pixel lies inside the rect of the two drawContinues calls, which must leave it white.
    // The other calls only have to return.
    EXPECT_EQ(c.at(10, 14), (CColor{255, 255, 255, 255}));
}

struct TextCanvas : Canvas {
    TextCanvas(int w, int h) : Canvas(w, h) {
        // The startup comes before gNormalFont is read. It runs again for each TextCanvas, so it
        // has to bear repeated calls.
        KxLibraryStartup();
        ctx.setFont(gNormalFont);
        ctx.setFontColor(CColor{0, 0, 0, 255});
    }
};

// Only the area of a is compared, so b must be at least as large; the test passes two canvases of
// equal size.
bool sameImage(CDrawContext& a, CDrawContext& b) {
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (!(a.getPoint(CPoint(x, y)) == b.getPoint(CPoint(x, y)))) return false;
    return true;
}

TEST(KxBitmapDrawing, AlignedTextIsShortenedAndPlacedByItsAlign) {
    const char* text = "Volume Envelope";
    TextCanvas probe(10, 10);
    const CCoord w = probe.ctx.getStringWidth(text);
    const CRect half(4, 4, 4 + w / 2, 24);   // the text twice as wide
    const CRect wide(4, 4, 4 + w + 30, 24);
    const CRect exact(4, 4, 4 + w, 24);
    char fitted[256];
    kxFitTextToWidth(&probe.ctx, text, half.width(), fitted);
    ASSERT_LT(std::strlen(fitted), std::strlen(text));
    EXPECT_LE(probe.ctx.getStringWidth(fitted), half.width());
    // Only the length of longer is used: one character more than the fitted text. The original cut
    // at that length must exceed the width, which shows that kxFitTextToWidth does not stop too
    // early.
    const std::string longer(fitted, std::strlen(fitted) + 1);
    EXPECT_GT(probe.ctx.getStringWidth(std::string(text, longer.size()).c_str()), half.width());

    // Aligns 0 and 1 shorten text that is too wide. Align 2 keeps it whole and centres it only if
    // the rect is wider than the text; at equal width it already falls back to left. Aligns 3 and
    // 7 go right, also unshortened.
    const struct {
        unsigned align;
        CRect r;
        const char* drawn;
        CHoriTxtAlign at;
    } cases[] = {{0, half, fitted, kLeftText},   {1, half, fitted, kCenterText}, {0, wide, text, kLeftText},
                 {1, wide, text, kCenterText},   {2, wide, text, kCenterText},  {2, exact, text, kLeftText},
                 {2, half, text, kLeftText},     {3, half, text, kRightText},   {7, wide, text, kRightText}};
    for (const auto& c : cases) {
        TextCanvas actual(static_cast<int>(w) + 40, 28), expected(static_cast<int>(w) + 40, 28);
        drawStringAligned(&actual.ctx, c.r, text, c.align);
        expected.ctx.drawString(c.drawn, c.r, false, c.at);
        EXPECT_TRUE(sameImage(actual.ctx, expected.ctx)) << "align " << c.align << " in " << c.r.width();
    }
    // At most 255 characters are taken.
    const std::string huge(1000, 'm');
    // A width of 1e9 cannot be what limits the text, so the 255 comes from the character cap; with
    // the terminator it just fills the 256 bytes of fitted.
    kxFitTextToWidth(&probe.ctx, huge.c_str(), 1e9, fitted);
    EXPECT_EQ(std::strlen(fitted), 255u);
    TextCanvas any(40, 20);
    drawStringAligned(&any.ctx, CRect(0, 0, 40, 20), huge.c_str(), 1);
}

} // namespace
