/*
 * Exercises offscreen contexts, late-loaded and tinted bitmaps, text styles and some geometry
 * helpers by drawing into memory and comparing pixels. Offscreen tests check raw bytes first, then
 * copy into a plain context to see where rows land. Bitmap tests write small PNG files into a
 * resource folder that must exist before the bitmap looks up its name. Text tests compare two
 * pictures with each other or one with a stored golden image.
 */
#include "CBitmap.h"
#include "CDrawContext.h"
#include "CFrame.h"
#include "COffscreenContext.h"
#include "KitPixelFixtures.h"
#include "KxGoldenImage.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <cstring>
#include <memory>
#include <vector>

using kittest::allPixels;
using kittest::at;
using kittest::clearWhite;
using kittest::frameColor;
using kittest::ResourceFolder;

namespace {

const CColor kWhite{255, 255, 255, 255};

// Copies n bytes so that the expectations can compare and print them as a vector. The memory at p
// must hold at least n readable bytes.
std::vector<unsigned char> bytesOf(const void* p, size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    return std::vector<unsigned char>(b, b + n);
}

// The flag moves only the alpha byte: red, green and blue keep their order. Eight bytes span two
// pixels, so the check also shows that pixels follow one another without a gap.
TEST(KitOffscreen, AlphaLastLaysPixelsOutRgbaAndAlphaFirstArgb) {
    const CColor c{10, 20, 30, 255};
    COffscreenContext last(nullptr, 3, 2, c, true);
    COffscreenContext first(nullptr, 3, 2, c, false);
    ASSERT_NE(last.getPixels(), nullptr);
    EXPECT_EQ(bytesOf(last.getPixels(), 8), (std::vector<unsigned char>{10, 20, 30, 255, 10, 20, 30, 255}));
    EXPECT_EQ(bytesOf(first.getPixels(), 8), (std::vector<unsigned char>{255, 10, 20, 30, 255, 10, 20, 30}));
    // Premultiplied: a half-transparent fill over a cleared pixel.
    COffscreenContext clear(nullptr, 1, 1, kTransparentCColor, true);
    // Stored channels are scaled by alpha: 200 * 128 / 255 gives 100 and 100 * 128 / 255 gives 50,
    // while alpha itself stays 128.
    clear.setFillColor(CColor{200, 100, 0, 128});
    clear.fillRect(CRect(0, 0, 1, 1));
    EXPECT_EQ(bytesOf(clear.getPixels(), 4), (std::vector<unsigned char>{100, 50, 0, 128}));
}

TEST(KitOffscreen, CreateOffscreenBitmapClearsGivenMemoryAndRefusesEmptySizes) {
    // The 0xAB filling makes the clearing visible: 2 x 2 pixels of 4 bytes must all read zero
    // after the call. With zeroed memory the check would prove nothing.
    std::vector<unsigned char> memory(2 * 2 * 4, 0xAB);
    void* pixels = memory.data();
    CGContextRef cg = createOffscreenBitmap(2, 2, &pixels, false);
    ASSERT_NE(cg, nullptr);
    EXPECT_EQ(cg->pixels, memory.data());
    EXPECT_EQ(cg->bytesPerRow, 8);
    EXPECT_EQ(memory, std::vector<unsigned char>(16, 0));
    // The vector still owns the pixels, so releasing the context must not free them.
    CGContextRelease(cg);
    void* none = nullptr;
    EXPECT_EQ(createOffscreenBitmap(0, 5, &none, true), nullptr);
    EXPECT_EQ(createOffscreenBitmap(5, -1, &none, true), nullptr);
}

// An offscreen of 4 x 4 whose row r is frameColor(r), written straight into
// its alpha-first memory.
void writeRows(COffscreenContext& off) {
    // Rows are taken as 4 * 4 = 16 bytes with no padding, so pixel (1, 2) starts at byte (2 * 4 +
    // 1) * 4 = 36. The context must be 4 wide and alpha-first.
    auto* p = static_cast<unsigned char*>(off.getPixels());
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            const CColor c = frameColor(y);
            unsigned char* px = p + (y * 4 + x) * 4;
            // The channels go in without being scaled by alpha, which suits premultiplied memory
            // only as long as frameColor gives opaque colours.
            px[0] = c.alpha;
            px[1] = c.red;
            px[2] = c.green;
            px[3] = c.blue;
        }
}

TEST(KitOffscreen, CopyFromDrawsUprightWithMinusOneAndMirroredWithinAHeight) {
    COffscreenContext off(nullptr, 4, 4, kBlackCColor, false);
    writeRows(off);
    CDrawContext ctx(12, 12);
    clearWhite(ctx);
    // Each of the four rows has its own colour, so a flipped or shifted copy would show up in the
    // row checks. The white checks above and to the right catch spilling.
    off.copyFrom(&ctx, CRect(2, 2, 6, 6), CPoint(0, 0), false, -1);
    for (int r = 0; r < 4; ++r) EXPECT_TRUE(allPixels(ctx, CRect(2, 2 + r, 6, 3 + r), frameColor(r))) << r;
    EXPECT_TRUE(allPixels(ctx, CRect(0, 0, 12, 2), kWhite));
    EXPECT_TRUE(allPixels(ctx, CRect(6, 0, 12, 12), kWhite));

    // From a source offset: rows 1.. land at the top, the rest stays untouched.
    clearWhite(ctx);
    // Starting at (1, 1) leaves 3 columns and 3 rows of the 4 x 4 source, so only (2, 2) to (5, 5)
    // is painted although the destination is 4 wide. The omitted last arguments must give the
    // upright copy.
    off.copyFrom(&ctx, CRect(2, 2, 6, 6), CPoint(1, 1));
    for (int r = 0; r < 3; ++r) EXPECT_TRUE(allPixels(ctx, CRect(2, 2 + r, 5, 3 + r), frameColor(r + 1))) << r;
    EXPECT_TRUE(allPixels(ctx, CRect(5, 2, 6, 6), kWhite));
    EXPECT_TRUE(allPixels(ctx, CRect(2, 5, 6, 6), kWhite));

    clearWhite(ctx);
    // With a height of 4, destination row r shows source row 3 - r: the top row gets row 3 and the
    // bottom one row 0.
    off.copyFrom(&ctx, CRect(2, 2, 6, 6), CPoint(0, 0), false, 4);
    for (int r = 0; r < 4; ++r) EXPECT_TRUE(allPixels(ctx, CRect(2, 2 + r, 6, 3 + r), frameColor(3 - r))) << r;

    // The destination's offset moves the copy.
    clearWhite(ctx);
    ctx.setOffset(CPoint(5, 5));
    off.copyFrom(&ctx, CRect(0, 0, 4, 4));
    EXPECT_TRUE(allPixels(ctx, CRect(5, 5, 9, 6), frameColor(0)));
}

TEST(KitOffscreen, ItsImageCanBecomeABitmap) {
    COffscreenContext off(nullptr, 4, 4, kBlackCColor, false);
    writeRows(off);
    CGImageRef image = off.getCGImage();
    ASSERT_NE(image, nullptr);
    CBitmapForOC* bitmap = new CBitmapForOC(image);
    // Gives up the test's reference before the bitmap is used, so the bitmap has to keep the image
    // alive by itself.
    CGImageRelease(image);
    EXPECT_EQ(bitmap->getWidth(), 4);
    CDrawContext ctx(4, 4);
    // Source row 3 is the last one, so only the first destination row receives pixels, and its
    // colour shows that the image was not turned upside down.
    bitmap->draw(&ctx, CRect(0, 0, 4, 4), CPoint(0, 3));
    EXPECT_TRUE(allPixels(ctx, CRect(0, 0, 4, 1), frameColor(3)));
    bitmap->forget();
}

TEST(KitOffscreen, DrawingThroughTheContextReachesItsMemory) {
    COffscreenContext off(nullptr, 4, 4, kBlackCColor, false);
    writeRows(off);
    off.setFillColor(CColor{1, 2, 3, 255});
    // Only pixel (0, 0) is overwritten. Row 2, which starts at byte 2 * 16 = 32, must keep what
    // writeRows put there, so the context draws into that very memory and not into a copy shown
    // later.
    off.fillRect(CRect(0, 0, 1, 1));
    const auto* p = static_cast<const unsigned char*>(off.getPixels());
    EXPECT_EQ(bytesOf(p, 4), (std::vector<unsigned char>{255, 1, 2, 3}));
    const CColor row2 = frameColor(2);
    EXPECT_EQ(bytesOf(p + 2 * 16, 4), (std::vector<unsigned char>{255, row2.red, row2.green, row2.blue}));
}

TEST(KitOffscreen, ABackgroundOffscreenStartsFromTheBackgroundAtTheOffset) {
    ResourceFolder folder;
    folder.writeStripPng("strip.png", 4, 2, 3);
    CBitmap strip(CResourceDescription("strip.png"));
    CDrawContext ctx(10, 10);
    // The strip is 3 frames of 2 rows, 6 rows in all. An offset of 2 skips frame 0 and leaves 4
    // rows, which hold frames 1 and 2.
    COffscreenContext off(&ctx, &strip, false, CPoint(0, 2));
    EXPECT_EQ(off.getWidth(), 4);
    EXPECT_EQ(off.getHeight(), 4);
    clearWhite(ctx);
    off.copyFrom(&ctx, CRect(0, 0, 4, 4));
    EXPECT_TRUE(allPixels(ctx, CRect(0, 0, 4, 2), frameColor(1)));
    EXPECT_TRUE(allPixels(ctx, CRect(0, 2, 4, 4), frameColor(2)));

    // Without a background the size falls back to 20 x 20, not to the 10 x 10 of the context
    // passed in, and the pixels start as opaque black.
    COffscreenContext blank(&ctx, nullptr, false, CPoint(0, 0));
    EXPECT_EQ(blank.getWidth(), 20);
    EXPECT_EQ(blank.getHeight(), 20);
    EXPECT_EQ(bytesOf(blank.getPixels(), 4), (std::vector<unsigned char>{255, 0, 0, 0}));
}

TEST(KitOffscreen, AnOffsetBeyondTheBackgroundMakesAContextThatDrawsNothing) {
    ResourceFolder folder;
    folder.writeStripPng("strip.png", 4, 2, 3);
    CBitmap strip(CResourceDescription("strip.png"));
    CDrawContext ctx(10, 10);
    clearWhite(ctx);
    // The strip is 4 wide, so an x offset of 5 leaves no column. The context then has neither
    // pixels nor an image, and the drawing calls below must cope with that and leave the target
    // white.
    COffscreenContext off(&ctx, &strip, false, CPoint(5, 0));
    EXPECT_EQ(off.getPixels(), nullptr);
    EXPECT_EQ(off.getCGImage(), nullptr);
    off.setFillColor(kBlackCColor);
    off.fillRect(CRect(0, 0, 10, 10));
    off.copyFrom(&ctx, CRect(0, 0, 10, 10));
    EXPECT_TRUE(allPixels(ctx, CRect(0, 0, 10, 10), kWhite));
}

TEST(KitOffscreen, DrawingInABitmapChangesTheBitmap) {
    ResourceFolder folder;
    folder.writeStripPng("strip.png", 4, 2, 3);
    CBitmap strip(CResourceDescription("strip.png"));
    {
        // The inner scope ends the offscreen before the strip is drawn, so the ink must have
        // reached the bitmap by then.
        CDrawContext ctx(10, 10);
        COffscreenContext off(&ctx, &strip, true, CPoint(0, 0));
        off.setFillColor(CColor{9, 8, 7, 255});
        off.fillRect(CRect(0, 0, 2, 6));
        // Hands back the context that getCGContext gave out.
        off.releaseCGContext(off.getCGContext());
    }
    CDrawContext out(4, 6);
    clearWhite(out);
    strip.draw(&out, CRect(0, 0, 4, 6));
    EXPECT_TRUE(allPixels(out, CRect(0, 0, 2, 6), (CColor{9, 8, 7, 255})));
    // The rest was cleared: the white beneath shows.
    EXPECT_TRUE(allPixels(out, CRect(2, 0, 4, 6), kWhite));
}

TEST(KitBitmapAdditions, ADeferredBitmapLoadsOnlyWhenAsked) {
    ResourceFolder folder;
    folder.writeStripPng("late.png", 3, 3, 1);
    // Mode 1 with no tint postpones the loading: the width stays 0 until checkInitialization reads
    // the file and reports success.
    CBitmap late(CResourceDescription("late.png"), 1, nullptr);
    EXPECT_FALSE(late.isLoaded());
    EXPECT_EQ(late.getWidth(), 0);
    EXPECT_TRUE(late.checkInitialization());
    EXPECT_EQ(late.getWidth(), 3);

    // Mode 2 ignores loadIfLate and gives way only to forceLoad, whereas loadIfLate is enough for
    // mode 1.
    CBitmap two(CResourceDescription("late.png"), 2, nullptr);
    two.loadIfLate();
    EXPECT_FALSE(two.isLoaded());
    two.forceLoad();
    EXPECT_TRUE(two.isLoaded());
    CBitmap one(CResourceDescription("late.png"), 1, nullptr);
    one.loadIfLate();
    EXPECT_TRUE(one.isLoaded());

    const CColor tint{0, 0, 255, 255};
    // A tint makes even a mode 1 bitmap load in the constructor, since tinting needs the pixels.
    // The first pixel then shows the tint instead of the file's colour.
    CBitmap tinted(CResourceDescription("late.png"), 1, &tint);
    ASSERT_TRUE(tinted.isLoaded());
    unsigned char raw[3 * 3 * 4];
    ASSERT_TRUE(tinted.CopyRawData(raw));
    EXPECT_EQ(bytesOf(raw, 4), (std::vector<unsigned char>{0, 0, 255, 255}));
}

TEST(KitBitmapAdditions, TintKeepsTheAlphaAndCopyRawDataGivesRgba) {
    ResourceFolder folder;
    // Three rows, 2 pixels wide, cover opaque, half-transparent and fully transparent. A row takes
    // 8 bytes of raw, so rows 1 and 2 begin at offsets 8 and 16.
    folder.writeRowsPng("shape.png", 2, {CColor{10, 200, 30, 255}, CColor{90, 90, 90, 128}, CColor{5, 5, 5, 0}});
    CBitmap shape(CResourceDescription("shape.png"));
    unsigned char raw[2 * 3 * 4];
    ASSERT_TRUE(shape.CopyRawData(raw));
    EXPECT_EQ(bytesOf(raw, 4), (std::vector<unsigned char>{10, 200, 30, 255}));
    shape.tint(CColor{200, 100, 0, 255});
    ASSERT_TRUE(shape.CopyRawData(raw));
    EXPECT_EQ(bytesOf(raw, 4), (std::vector<unsigned char>{200, 100, 0, 255}));
    // The tint replaces the colour instead of multiplying it: nothing of the 90s is left, and 200
    // and 100 are scaled by 128 / 255 to 100 and 50. At alpha 0 all channels become 0.
    EXPECT_EQ(bytesOf(raw + 8, 4), (std::vector<unsigned char>{100, 50, 0, 128}));
    EXPECT_EQ(bytesOf(raw + 16, 4), (std::vector<unsigned char>{0, 0, 0, 0}));

    CBitmap missing(CResourceDescription("none.png"));
    EXPECT_FALSE(missing.CopyRawData(raw));
    // Tinting a bitmap that has no pixels must be harmless and must not make it count as loaded.
    missing.tint(CColor{1, 2, 3, 255});
    EXPECT_FALSE(missing.isLoaded());
    CFrame* frame = new CFrame(CRect(0, 0, 4, 4), nullptr, nullptr);
    // A bitmap made in memory needs no file. Its 2 x 3 pixels fill the 24 bytes of raw exactly.
    CBitmap memory(*frame, 2, 3);
    EXPECT_TRUE(memory.CopyRawData(raw));
    frame->forget();
}

// Builds a white 60 x 60 context with black text in the given style and a clip inset from its
// edges. The caller owns the result, which the tests put into a unique_ptr.
CDrawContext* textContext(long style) {
    auto* ctx = new CDrawContext(60, 60);
    clearWhite(*ctx);
    CFontDesc* font = new CFontDesc("Helvetica", 12, style);
    ctx->setFont(font);
    font->forget();
    ctx->setFontColor(CColor{0, 0, 0, 255});
    ctx->setClipRect(CRect(10, 5, 50, 55));
    return ctx;
}

::testing::AssertionResult samePixels(CDrawContext& a, CDrawContext& b) {
    // Cairo may hold back drawing, so both surfaces are flushed before their bytes are read
    // directly.
    cairo_surface_flush(a.getSurface());
    cairo_surface_flush(b.getSurface());
    // The byte count comes from the first picture alone, so both must have the same size and
    // format. Contexts from textContext do.
    const size_t bytes = static_cast<size_t>(cairo_image_surface_get_stride(a.getSurface())) * a.getHeight();
    if (std::memcmp(cairo_image_surface_get_data(a.getSurface()), cairo_image_surface_get_data(b.getSurface()),
                    bytes) == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the pictures differ";
}

TEST(KitTextAdditions, BothRotationBitsRotateByMinusHalfPiOnly) {
    std::unique_ptr<CDrawContext> left(textContext(kRotateLeftFace)), both(textContext(kRotateLeftFace | kRotateRightFace)),
        right(textContext(kRotateRightFace));
    // The same text at the same point leaves the style as the only difference. Matching left and
    // both shows that the left bit wins, and the mismatch with right shows that the direction
    // matters.
    for (CDrawContext* ctx : {left.get(), both.get(), right.get()}) ctx->drawStringUTF8("Rot", CPoint(15, 20));
    EXPECT_TRUE(samePixels(*left, *both));
    EXPECT_FALSE(samePixels(*left, *right));
    // Rotated text stands upright: its ink is taller than wide.
    int minX = 99, maxX = -1, minY = 99, maxY = -1;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 60; ++x)
            if (at(*left, x, y).red < 128) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
    // Without any ink maxX stays -1, and the test stops here with a clear cause before it compares
    // the extents.
    ASSERT_GE(maxX, 0);
    EXPECT_GT(maxY - minY, maxX - minX);
    EXPECT_TRUE(kxtest::matchesGolden(left->getSurface(), "platform", "kit-text-rotated",
                                      kxtest::meanBelow(2.0)));
}

TEST(KitTextAdditions, MultiLineTextEndsItsLastVisibleLineWithAnEllipsis) {
    const char* text = "The quick brown fox jumps over the lazy dog and keeps on running far away";
    CDrawContext ctx(120, 64);
    clearWhite(ctx);
    CFontDesc* font = new CFontDesc("Helvetica", 11, kMultiLineFace);
    ctx.setFont(font);
    font->forget();
    ctx.setFontColor(CColor{0, 0, 0, 255});
    ctx.setFrameColor(CColor{200, 200, 200, 255});
    ctx.frameRect(CRect(4, 4, 116, 32));
    // The clip is the framed box, 28 high, which is too low for the whole sentence at size 11, so
    // the text has to be cut.
    ctx.setClipRect(CRect(4, 4, 116, 32));
    ctx.drawStringUTF8(text, CPoint(0, 0));
    ctx.setClipRect(CRect(4, 34, 116, 62));
    // The second box holds text with a line break of its own that is short enough to need no
    // cutting.
    ctx.drawStringUTF8("Short\nlines fit", CPoint(0, 0));
    EXPECT_TRUE(kxtest::matchesGolden(ctx.getSurface(), "platform", "kit-text-multiline",
                                      kxtest::meanBelow(2.0)));
}

TEST(KitTextAdditions, FontSpaceWidensTextAndTheSameValueChangesNothing) {
    CDrawContext ctx(10, 10);
    const double plain = ctx.getStringWidth("abcd");
    // Zero equals the starting value, so the width must be exactly the same, without a tolerance.
    ctx.setFontSpace(0.0f);
    EXPECT_EQ(ctx.getStringWidth("abcd"), plain);
    ctx.setFontSpace(2.0f);
    // Every one of the 4 characters gets 2.0, the last included: 4 * 2.0 = 8.0.
    EXPECT_DOUBLE_EQ(ctx.getStringWidth("abcd"), plain + 8.0);
    ctx.setFontSpace(2.0f);
    EXPECT_EQ(ctx.getFontSpace(), 2.0f);
}

TEST(KitTextAdditions, TextThatIsNotUtf8IsReadAsMacRoman) {
    std::unique_ptr<CDrawContext> roman(textContext(0)), utf8(textContext(0));
    // A lone 0x8E is a continuation byte and so not valid UTF-8. Mac Roman reads it as the
    // accented e that the second string spells as C3 A9, so both pictures must agree.
    roman->drawStringUTF8("caf\x8E", CPoint(12, 30));
    utf8->drawStringUTF8("caf\xC3\xA9", CPoint(12, 30));
    EXPECT_TRUE(samePixels(*roman, *utf8));
}

TEST(KitAdditions, RoundedRectPathFollowsItsCorners) {
    CDrawContext ctx(4, 4);
    CGMutablePathRef path = ctx.roundedRect(CGRectMake(0, 0, 10, 20), 2, false);
    // Nine elements are a starting point and four pairs of a side and a corner, so the even
    // indices from 2 on are corner ends. With false the ends at y = 0 lie on the corners
    // themselves, (10, 0) and (0, 0), while the corner at (10, 20) still bends to (8, 20).
    ASSERT_EQ(path->elements.size(), 9u);
    EXPECT_EQ(path->elements[0].point, CPoint(2, 0));
    EXPECT_EQ(path->elements[2].point, CPoint(10, 0));
    EXPECT_EQ(path->elements[4].point, CPoint(8, 20));
    EXPECT_EQ(path->elements[4].control, CPoint(10, 20));
    EXPECT_EQ(path->elements[8].point, CPoint(0, 0));
    EXPECT_FALSE(path->closed);
    CGPathRelease(path);
    path = ctx.roundedRect(CGRectMake(0, 0, 10, 20), 2, true);
    // With true the same two corners end one radius away, at (10, 2) and (2, 0).
    EXPECT_EQ(path->elements[2].point, CPoint(10, 2));
    EXPECT_EQ(path->elements[8].point, CPoint(2, 0));
    CGPathRelease(path);
}

TEST(KitAdditions, LayerSizeIsSavedAndRestored) {
    CView view(CRect(10, 20, 40, 60));
    // False saves the rectangle and moves the view to the origin with its size kept: 40 - 10 = 30
    // wide and 60 - 20 = 40 high. True puts the saved rectangle back, so the calls belong in this
    // order.
    view.setLayerSize(false);
    EXPECT_EQ(view.getViewSize(), CRect(0, 0, 30, 40));
    EXPECT_EQ(view.savedLayerSize, CRect(10, 20, 40, 60));
    view.setLayerSize(true);
    EXPECT_EQ(view.getViewSize(), CRect(10, 20, 40, 60));
}

TEST(KitFonts, EveryFamilyResolvesToALiberationFace) {
    struct Case {
        const char* family;
        const char* expected;
    } cases[] = {{"Lucida Grande", "Liberation Sans"},
                 {"Helvetica", "Liberation Sans"},
                 {"No Such Family 42", "Liberation Sans"},
                 {"Courier", "Liberation Mono"},
                 {"Monospace", "Liberation Mono"},
                 {"Times", "Liberation Serif"}};
    // An unknown name falls back to the sans face, while fixed-width and serif names keep their
    // kind.
    for (const Case& c : cases) {
        CFontDesc font(c.family, 12, 0);
        EXPECT_EQ(font.getResolvedFamily(), c.expected) << c.family;
    }
}

} // namespace
