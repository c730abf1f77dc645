/*
 * Checks the text helpers that measure, break, shorten and draw strings, mostly against a small
 * white canvas with black ink. Expected widths are measured at run time with the same context or
 * come from a fixed ten pixels a character, so the numbers do not hang on one font's metrics.
 * Drawing is compared with a golden image or with a second canvas drawn by hand. Null, oversized
 * and too narrow input is passed in as well, where returning at all is part of the check.
 */
#include "CDrawContext.h"
#include "CKitGlobals.h"
#include "KxGoldenImage.h"
#include "KxLibraryStartup.h"
#include "KxPictureFont.h"
#include "KxTextLayout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// The library startup must run before gNormalFont is used, so it comes first in the constructor.
// Canvas, font and ink colour are then set so that each test starts from the same state.
struct TextContext {
    CDrawContext ctx;
    TextContext(int w = 300, int h = 80) : ctx(w, h) {
        KxLibraryStartup();
        ctx.setFillColor(CColor{255, 255, 255, 255});
        ctx.fillRect(CRect(0, 0, w, h));
        ctx.setFont(gNormalFont);
        ctx.setFontColor(CColor{0, 0, 0, 255});
    }
    // Rounded to whole pixels so that widths can be added to and compared with the integer results
    // of the feedback function.
    long width(const char* s) { return std::lround(ctx.getStringWidth(s)); }
};

TEST(KxTextLayout, FeedbackGivesTheWidestExcessOrMinusTheSmallestSpare) {
    TextContext t;
    const char* shortLine = "Short";
    const char* longLine = "A rather longer line";
    const long w1 = t.width(shortLine), w2 = t.width(longLine);
    // Keeps the short line out of the result: even in the narrowest rectangle, w2 - 20, it still
    // has more than 10 px to spare, so the long line alone decides.
    ASSERT_LT(w1 + 30, w2);
    const std::string text = std::string(shortLine) + "\n" + longLine;
    // The result is the widest line minus the rectangle's width: w2 - (w2 - 20) = 20 when it
    // sticks out, -10 when 10 px are spare, and 0 for an exact fit.
    EXPECT_EQ(drawMultiLineRegularFeedback(&t.ctx, text.c_str(), 0, CRect(0, 0, w2 - 20, 0), 14), 20);
    EXPECT_EQ(drawMultiLineRegularFeedback(&t.ctx, text.c_str(), 0, CRect(0, 0, w2 + 10, 0), 14), -10);
    EXPECT_EQ(drawMultiLineRegularFeedback(&t.ctx, text.c_str(), 0, CRect(0, 0, w2, 0), 14), 0);
    // The same with the two-character line break.
    const std::string escaped = std::string(shortLine) + "\\n" + longLine;
    EXPECT_EQ(drawMultiLineRegularFeedback(&t.ctx, escaped.c_str(), 0, CRect(0, 0, w2 - 20, 0), 14), 20);
}

TEST(KxTextLayout, MultiLineTextsMatchTheirGolden) {
    TextContext t(240, 140);
    // The blocks are stacked by line height: two lines of 16 from y = 4 end at 36, where the next
    // block starts, and that one ends at 68, above the wrapped text at 70.
    drawMultiLineRegular(&t.ctx, "left line\\nsecond", 0, CRect(4, 4, 236, 0), 16);
    drawMultiLineRegular(&t.ctx, "centred\nline", 1, CRect(4, 36, 236, 0), 16);
    drawMultiLineAutoLineBreak(&t.ctx, "words wrap at blanks and a verylongwordthatcannotfit breaks", 0,
                               CRect(4, 70, 120, 0), 14);
    EXPECT_TRUE(kxtest::matchesGolden(t.ctx.getSurface(), "widgets", "text_layout", kxtest::meanBelow(0.5)));
}

TEST(KxTextLayout, TheLineBreakerWrapsWordsAndBreaksLongOnes) {
    auto tenEach = [](const std::string& s) { return 10.0 * static_cast<double>(s.size()); };
    // At ten pixels a character, 55 holds five. "aa bb " measures 60 but is accepted because its
    // trailing blank does not count against the width. The eight d's fit on no line, so they are
    // split into five and three.
    EXPECT_EQ(kxBreakLines("aa bb cc dddddddd", 55, tenEach),
              (std::vector<std::string>{"aa bb ", "cc ", "ddddd", "ddd"}));
    EXPECT_EQ(kxBreakLines("one", 100, tenEach), (std::vector<std::string>{"one"}));
    EXPECT_TRUE(kxBreakLines(nullptr, 100, tenEach).empty());
}

TEST(KxTextLayout, TheLineBreakerNeverHangs) {
    auto tenEach = [](const std::string& s) { return 10.0 * static_cast<double>(s.size()); };
    // All three widths are below one character's ten pixels. The breaker must still put one
    // character on a line to move forward, and the total of 12 shows that none was dropped.
    for (double width : {0.0, -50.0, 5.0}) {
        const auto lines = kxBreakLines("abc  defgh i", width, tenEach);
        size_t characters = 0;
        for (const std::string& l : lines) {
            EXPECT_LE(l.size(), 1u) << '"' << l << '"';
            characters += l.size();
        }
        EXPECT_EQ(characters, 12u); // every character, blanks included, on some line
    }
    TextContext t;
    drawMultiLineAutoLineBreak(&t.ctx, "nothing fits in a rectangle this narrow", 0, CRect(0, 0, 0, 0), 12);
    drawMultiLineAutoLineBreak(&t.ctx, std::string(600, 'w').c_str(), 0, CRect(0, 0, 2, 0), 1);
}

TEST(KxTextLayout, APathIsShortenedFromTheFrontByBothMeasures) {
    const char* path = "/Users/me/Music/Samples/kick.wav";
    KxPictureFont font; // ten pixels a character
    // "../Samples/kick.wav" is 19 characters, 190 px, and fits in 200; keeping "/Music" too would
    // make 250. The whole path is 32 characters, exactly 320. At 50 px even "../kick.wav", 110 px,
    // is too wide.
    EXPECT_EQ(cutStringReverseFolder(path, &font, CRect(0, 0, 200, 10)), "../Samples/kick.wav");
    EXPECT_EQ(cutStringReverseFolder(path, &font, CRect(0, 0, 320, 10)), path); // as wide: unchanged
    EXPECT_EQ(cutStringReverseFolder(path, &font, CRect(0, 0, 50, 10)), path);  // nothing fits: unchanged

    TextContext t;
    const double fits = t.ctx.getStringWidth("c/Samples/kick.wav");
    const double tooWide = t.ctx.getStringWidth("e/Music/Samples/kick.wav");
    // The rectangle below is midway between the two widths, so a gap above 2 leaves more than a
    // pixel on either side and fractions cannot tip the choice.
    ASSERT_LT(fits + 2, tooWide);
    EXPECT_EQ(cutStringReverseFolder(path, &t.ctx, CRect(0, 0, (fits + tooWide) / 2, 10)), "../Samples/kick.wav");
    EXPECT_EQ(cutStringReverseFolder(path, &t.ctx, CRect(0, 0, 1000, 10)), path);
    // A path past the 512-byte copy is cut, never overrun.
    const std::string deep = std::string(2000, 'd') + "/end.wav";
    EXPECT_LE(cutStringReverseFolder(deep.c_str(), &font, CRect(0, 0, 100, 10)).size(), deep.size());
    EXPECT_EQ(cutStringReverseFolder(nullptr, &font, CRect(0, 0, 100, 10)), "");
}

TEST(KxTextLayout, LinesPastTheirBufferAreCutNotOverrun) {
    TextContext t;
    const std::string huge = std::string(5000, 'q') + "\n" + std::string(2000, 'r');
    drawMultiLineRegular(&t.ctx, huge.c_str(), 0, CRect(0, 0, 100, 0), 12);
    EXPECT_GT(drawMultiLineRegularFeedback(&t.ctx, huge.c_str(), 2, CRect(0, 0, 100, 0), 12), 0);
    drawMultiLineRegular(&t.ctx, nullptr, 0, CRect(0, 0, 100, 0), 12);
    // Without a context nothing can be measured, and the answer is 0, the same as for an exact
    // fit.
    EXPECT_EQ(drawMultiLineRegularFeedback(nullptr, "x", 0, CRect(0, 0, 100, 0), 12), 0);
}

TEST(KxTextLayout, ColouredTextDrawsTheSegmentOfItsIndex) {
    KxMultipleColoredText coloured;
    coloured.font = gNormalFont;
    coloured.offsetX = 3;
    coloured.offsetY = 2;
    coloured.segments = {{"Off", CColor{200, 0, 0, 255}}, {"On", CColor{0, 160, 0, 255}}};
    TextContext a(60, 20), b(60, 20);
    coloured.draw(CRect(0, 0, 60, 20), &a.ctx, 1);
    b.ctx.setFontColor(CColor{0, 160, 0, 255});
    // The reference is drawn by hand: the offsets 3 and 2 shift the whole rectangle, right and
    // bottom edges included, from (0, 0, 60, 20) to (3, 2, 63, 22).
    b.ctx.drawString("On", CRect(3, 2, 63, 22), false, kLeftText);
    bool same = true, inked = false;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 60; ++x) {
            const CColor p = a.ctx.getPoint(CPoint(x, y));
            same = same && p == b.ctx.getPoint(CPoint(x, y));
            // Two blank canvases would also be equal, so this asks for real ink: the background
            // has red 255 and the "On" colour red 0.
            inked = inked || p.red < 100;
        }
    EXPECT_TRUE(same);
    EXPECT_TRUE(inked);
    TextContext c(60, 20);
    coloured.draw(CRect(0, 0, 60, 20), &c.ctx, 2); // past the segments: nothing
    EXPECT_EQ(c.ctx.getPoint(CPoint(10, 10)), (CColor{255, 255, 255, 255}));
}

} // namespace

TEST(KxTextLayout, ShortenStringCutsToTheMeasuredWidth) {
    CDrawContext ctx;
    std::string fits = "Hi";
    EXPECT_EQ(shortenString(&ctx, fits, 200), "Hi");
    std::string longText = "A rather long preset name";
    std::string cut = shortenString(&ctx, longText, 60);
    // The measured width includes the two dots, so they have to fit in the 60 px as well.
    EXPECT_LE(ctx.getStringWidth(cut.c_str()), 60.0);
    EXPECT_EQ(cut.substr(cut.size() - 2), "..");
    // The caller's string must stay as it was; the shortened text is the return value.
    EXPECT_EQ(longText, "A rather long preset name");
}
