/*
 * Draws short texts with a picture font onto a small white off-screen context and reads single
 * pixels back. The glyph strip gives characters their own cell colours, so one pixel per cell
 * tells which character landed there. FontCanvas ties strip, font and context together, and the
 * tests change advances, spacing or cut mode before drawing. Measuring and name cutting are also
 * called directly on a font without a bitmap, as they need none.
 */
#include "CDrawContext.h"
#include "CKitGlobals.h"
#include "KxDrawingFixtures.h"
#include "KxGoldenImage.h"
#include "KxLibraryStartup.h"
#include "KxPictureFont.h"
#include "KxTextLayout.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

const CColor kWhite{255, 255, 255, 255};

// The font keeps a plain pointer to the strip, so the strip is declared first and destroyed last.
// The constructor clears the context to white, which tells an untouched pixel from a drawn one.
struct FontCanvas {
    std::unique_ptr<CBitmap, void (*)(CBitmap*)> strip = kxtest::glyphStrip();
    KxPictureFont font;
    CDrawContext ctx;
    explicit FontCanvas(int w = 200, int h = 20) : ctx(w, h) {
        font.bitmap = strip.get();
        ctx.setFillColor(kWhite);
        ctx.fillRect(CRect(0, 0, w, h));
    }
    CColor at(long x, long y = 5) { return ctx.getPoint(CPoint(x, y)); }
    // The characters drawn in 10-pixel cells from x, by their cell colours.
    void expectText(const char* text, long x) {
        // Samples column 5 of each cell, then column 1 after the last cell, which must still be
        // white. For "He.." at 0 that is 5, 15, 25 and 35, then 41, so a text drawn too long fails
        // as well.
        for (size_t i = 0; text[i] != 0; ++i)
            EXPECT_EQ(at(x + 10 * static_cast<long>(i) + 5), kxtest::glyphColourOf(text[i])) << text << " at " << i;
        EXPECT_EQ(at(x + 10 * static_cast<long>(std::strlen(text)) + 1), kWhite) << text << " ends";
    }
};

TEST(KxPictureFont, DefaultsMeasureTenPixelsACharacter) {
    KxPictureFont f;
    EXPECT_EQ(f.cellSize, 10);
    EXPECT_EQ(f.name, "none");
    EXPECT_EQ(f.getStringWidth("Hello"), 50);
    EXPECT_EQ(f.getStringWidth(""), 0);
    EXPECT_EQ(f.getStringWidth(nullptr), 0);
    // Advances are indexed by character code minus 32, so the space is entry 0.
    f.advances['l' - 32] = 4;
    f.spacing = 1;
    // Three characters keep 10 pixels, the two l take 4 each, and the spacing counts once per
    // character, the last included: 43.
    EXPECT_EQ(f.getStringWidth("Hello"), 10 + 10 + 4 + 4 + 10 + 5);
}

TEST(KxPictureFont, ATextTooWideIsShortenedWithDots) {
    FontCanvas c;
    // "Hello" needs 50 pixels. Cut mode 1 drops characters from the end and adds two dots until
    // "He.." fills exactly 40.
    c.font.draw(&c.ctx, CRect(0, 0, 40, 10), "Hello", 0, false, 1);
    c.expectText("He..", 0);
    FontCanvas whole;
    whole.font.draw(&whole.ctx, CRect(0, 0, 40, 10), "Hello", 0, false, 0); // cutMode 0: drawn whole
    whole.expectText("Hello", 0);
}

TEST(KxPictureFont, HeadAndTailShorteningStopsAtThreeCharactersEach) {
    KxPictureFont f;
    const struct {
        // Each step takes one character from both halves around the dots, so the widths go 140,
        // 120, 100, 80. At three characters a side it stops, and width 10 still yields the
        // 80-pixel text.
        unsigned long width;
        const char* result;
    } cases[] = {{150, "Volume Envelope"}, {140, "Volume..velope"}, {120, "Volum..elope"},
                 {100, "Volu..lope"},      {80, "Vol..ope"},        {10, "Vol..ope"}};
    for (const auto& c : cases) {
        char out[128];
        // The buffer starts as the full text, so the case that fits at 150 holds whether or not
        // cutName writes to it.
        std::strcpy(out, "Volume Envelope");
        f.cutName("Volume Envelope", out, c.width, 2);
        EXPECT_STREQ(out, c.result) << c.width;
    }
    FontCanvas c;
    c.font.draw(&c.ctx, CRect(0, 0, 30, 10), "Volume Envelope", 0, false, 2);
    c.expectText("Vol..ope", 0);
}

TEST(KxPictureFont, AThreeCharacterTextKeepsTwoOrOneCharacters) {
    KxPictureFont f;
    const struct {
        const char* text;
        unsigned long width;
        // Very short texts lose the dots. "abcd" in 35 could hold "a.." at 30 pixels, but a
        // three-character result is replaced by the first two characters of the text. "abc" in 30
        // fits exactly and stays.
        const char* result;
    } cases[] = {{"abc", 25, "ab"}, {"abc", 15, "a"}, {"ab", 15, "a"}, {"abcd", 35, "ab"}, {"abc", 30, "abc"}};
    for (const auto& c : cases) {
        char out[128];
        std::strcpy(out, c.text);
        f.cutName(c.text, out, c.width, 1);
        EXPECT_STREQ(out, c.result) << c.text << " in " << c.width;
    }
    FontCanvas c;
    c.font.draw(&c.ctx, CRect(0, 0, 25, 10), "abc", 0, false, 1);
    c.expectText("ab", 0);
}

TEST(KxPictureFont, CodesOutsideTheTableUseTheUnderscore) {
    FontCanvas c;
    // A width of its own for the underscore shows that the replacement also supplies the advance,
    // not just the picture.
    c.font.advances['_' - 32] = 7;
    EXPECT_EQ(c.font.getStringWidth("\n"), 7);
    EXPECT_EQ(c.font.getStringWidth("\xC8"), 7);
    // The underscore is code 95, hence entry 63. Code 127 is still inside the table, as its last
    // entry 95.
    EXPECT_EQ(KxPictureFont::glyphIndex(10), 63);
    EXPECT_EQ(KxPictureFont::glyphIndex(200), 63);
    EXPECT_EQ(KxPictureFont::glyphIndex(127), 95);
    // A newline is an ordinary out-of-table character to draw. The cells start at 0, 10, 17 and
    // 27, since each underscore advances by 7.
    c.font.draw(&c.ctx, CRect(0, 0, 100, 10), "a\nb\xC8", 0, false, 0);
    EXPECT_EQ(c.at(13), kxtest::glyphColourOf('_'));
    EXPECT_EQ(c.at(20), kxtest::glyphColourOf('b'));
    EXPECT_EQ(c.at(30), kxtest::glyphColourOf('_'));
}

TEST(KxPictureFont, AlignmentsPlaceTheText) {
    // In the 90-pixel rectangle "Hello" leaves 40 free: alignments 1 and 2 both shift it by 20,
    // alignment 3 by 40. In the 50-pixel rectangle nothing is left over and it starts at the left
    // edge.
    const struct {
        unsigned align;
        CRect r;
        long x;
    } cases[] = {{0, CRect(10, 0, 100, 10), 10}, {1, CRect(10, 0, 100, 10), 30}, {2, CRect(10, 0, 100, 10), 30},
                 {3, CRect(10, 0, 100, 10), 50}, {2, CRect(10, 0, 60, 10), 10}, {1, CRect(10, 0, 60, 10), 10}};
    for (const auto& c : cases) {
        FontCanvas f;
        f.font.draw(&f.ctx, c.r, "Hello", c.align, false, 1);
        f.expectText("Hello", c.x);
    }
    // Vertical centring moves the row to the middle of a taller rectangle.
    FontCanvas v(100, 30);
    // The glyph row is 10 high in 30, so it covers rows 10 to 19.
    v.font.draw(&v.ctx, CRect(0, 0, 100, 30), "H", 0, true, 0);
    EXPECT_EQ(v.at(5, 10), kxtest::glyphColourOf('H'));
    EXPECT_EQ(v.at(5, 9), kWhite);
    EXPECT_EQ(v.at(5, 19), kxtest::glyphColourOf('H'));
}

TEST(KxPictureFont, TheKerningReductionAppliesOnlyWhileShortening) {
    FontCanvas c;
    c.font.spacing = 2;
    c.font.kerningReduction = 2;
    // Five characters of 10 + 2 make 60. With the flag set, the reduction of 2 cancels the spacing
    // and leaves 50.
    EXPECT_EQ(c.font.getStringWidth("Hello"), 60);
    c.font.shortening = true;
    EXPECT_EQ(c.font.getStringWidth("Hello"), 50);
    c.font.shortening = false;
    // 60 does not fit 55; measured while shortening it is 50 and fits whole, drawn without spacing.
    c.font.draw(&c.ctx, CRect(0, 0, 55, 10), "Hello", 0, false, 1);
    c.expectText("Hello", 0);
    // Drawing sets the flag for its own measuring and must clear it again, or later widths would
    // come out too small.
    EXPECT_FALSE(c.font.shortening);
    FontCanvas spaced;
    spaced.font.spacing = 2;
    spaced.font.kerningReduction = 2;
    // "He" fits, so the spacing stays. It is applied before each glyph: H starts at 2 and e at 2 +
    // 10 + 2 = 14.
    spaced.font.draw(&spaced.ctx, CRect(0, 0, 100, 10), "He", 0, false, 1);
    EXPECT_EQ(spaced.at(1), kWhite);
    EXPECT_EQ(spaced.at(2), kxtest::glyphColourOf('H'));
    EXPECT_EQ(spaced.at(14), kxtest::glyphColourOf('e'));
}

TEST(KxPictureFont, AlphaBlendedGlyphsMatchTheirGolden) {
    FontCanvas c(120, 34);
    c.font.drawAlphaBlend(&c.ctx, CRect(0, 0, 120, 10), "Hi!", 255, false, false);
    c.font.drawAlphaBlend(&c.ctx, CRect(0, 12, 120, 22), "Hi!", 128, true, false);
    c.font.drawAlphaBlend(&c.ctx, CRect(0, 24, 40, 34), "Hello", 0x1C0, false, true); // low 8 bits: 192
    EXPECT_TRUE(kxtest::matchesGolden(c.ctx.getSurface(), "widgets", "picture_font_alpha", kxtest::exactWithin(0)));
    const CColor h = kxtest::glyphColourOf('H');
    EXPECT_EQ(c.at(5, 5), h);
    // The first flag centres the text: "Hi!" takes 30 of 120 pixels, so H covers 45 to 54. At
    // alpha 128 the white behind it keeps a weight of 127.
    const CColor half = c.at(50, 15);
    EXPECT_NEAR(half.red, (h.red * 128 + 255 * 127) / 255, 1);
    EXPECT_NEAR(half.green, (h.green * 128 + 255 * 127) / 255, 1);
    // "Hello" cut to "He.." in 40 pixels.
    EXPECT_NEAR(c.at(35, 29).red, (kxtest::glyphColourOf('.').red * 192 + 255 * 63) / 255, 1);
    EXPECT_EQ(c.at(41, 29), kWhite);
}

TEST(KxPictureFont, MultiLineTextDrawsEachLineInItsBand) {
    FontCanvas c(100, 40);
    // Both a real newline and a backslash followed by n break the line. Bands start at 0, 12 and
    // 24, and the rectangle's zero height does not limit them.
    c.font.drawMultiLine(&c.ctx, CRect(0, 0, 30, 0), 12, "ab\ncd\\nHello", 0, false, true);
    EXPECT_EQ(c.at(5, 5), kxtest::glyphColourOf('a'));
    EXPECT_EQ(c.at(15, 17), kxtest::glyphColourOf('d'));
    EXPECT_EQ(c.at(5, 29), kxtest::glyphColourOf('H'));
    // "Hello" in 30 pixels: "He..", "H..", and three characters become the first two.
    EXPECT_EQ(c.at(15, 29), kxtest::glyphColourOf('e'));
    EXPECT_EQ(c.at(21, 29), kWhite);
}

TEST(KxPictureFont, LongTextsAreNeverShortenedAndCopiesStayBounded) {
    FontCanvas c(300, 40);
    const std::string huge(200, 'x');
    c.font.draw(&c.ctx, CRect(0, 0, 50, 10), huge.c_str(), 1, false, 1);
    EXPECT_EQ(c.at(295, 5), kxtest::glyphColourOf('x')); // drawn as it is, past the rectangle
    c.font.drawAlphaBlend(&c.ctx, CRect(0, 0, 50, 10), huge.c_str(), 255, true, true);
    const std::string line = std::string(300, 'y') + "\n" + "z";
    c.font.drawMultiLine(&c.ctx, CRect(0, 12, 50, 0), 12, line.c_str(), 0, false, true);
    c.font.drawMultiLine(&c.ctx, CRect(0, 12, 50, 0), 12, line.c_str(), 0, false, false);
    // Eight bytes hold the longest result here, "ab..ef" with its terminator. The last argument is
    // the number of characters kept at each end.
    char out[8];
    buildCutmode2String("abcdef", out, 2);
    EXPECT_STREQ(out, "ab..ef");
    buildCutmode2String("abcdef", out, 0);
    EXPECT_STREQ(out, "..");
    buildCutmode2String("abc", out, 50); // more than half: held to half
    EXPECT_STREQ(out, "a..c");
    // The three calls below have no expectations and pass by returning: a font without a bitmap, a
    // rectangle of negative width, and a null text.
    KxPictureFont none;
    none.draw(&c.ctx, CRect(0, 0, 10, 10), "x", 0, false, 1);
    c.font.draw(&c.ctx, CRect(0, 0, -10, 10), "Hello", 1, true, 1);
    c.font.draw(&c.ctx, CRect(0, 0, 10, 10), nullptr, 1, true, 1);
}

} // namespace
