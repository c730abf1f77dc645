/*
 * Draws rectangles, lines, arcs, strips and text into small contexts and checks which pixels
 * changed. Most tests clear to white, set colours and line state, draw once and then compare areas
 * inside and outside the expected shape, so both missing and stray ink are caught. Parameterised
 * tests run one check over a table of lines, arcs or strip frames. Bitmap tests create a resource
 * folder first, because bitmaps find their files through it. Text and mixed shapes are also
 * compared with golden images.
 */
#include "CBitmap.h"
#include "CDrawContext.h"
#include "CFrame.h"
#include "KitPixelFixtures.h"
#include "KxGoldenImage.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <filesystem>

using kittest::allPixels;
using kittest::at;
using kittest::clearWhite;
using kittest::frameColor;
using kittest::ResourceFolder;

namespace {

const CColor kInk{200, 30, 60, 255};
const CColor kWhite{255, 255, 255, 255};

TEST(KitDrawing, FillRectColoursTheHalfOpenRectangle) {
    CDrawContext ctx(20, 20);
    clearWhite(ctx);
    ctx.setFillColor(kInk);
    // Left and top belong to the rectangle, right and bottom do not: columns 3 to 7 and rows 4 to
    // 9 are inked. The four single probes sit just outside each edge.
    ctx.fillRect(CRect(3, 4, 8, 10));
    EXPECT_TRUE(allPixels(ctx, CRect(3, 4, 8, 10), kInk));
    EXPECT_EQ(at(ctx, 8, 5), kWhite);
    EXPECT_EQ(at(ctx, 5, 10), kWhite);
    EXPECT_EQ(at(ctx, 2, 5), kWhite);
    EXPECT_EQ(at(ctx, 5, 3), kWhite);
}

TEST(KitDrawing, FrameRectDrawsTheOutlineInsideTheRectangle) {
    CDrawContext ctx(20, 20);
    clearWhite(ctx);
    ctx.setFrameColor(kInk);
    // The one-pixel outline lies inside the bounds, so the right edge is column 9 and the bottom
    // edge row 7, and column 10 stays white.
    ctx.frameRect(CRect(2, 2, 10, 8));
    EXPECT_TRUE(allPixels(ctx, CRect(2, 2, 10, 3), kInk));
    EXPECT_TRUE(allPixels(ctx, CRect(2, 7, 10, 8), kInk));
    EXPECT_TRUE(allPixels(ctx, CRect(2, 2, 3, 8), kInk));
    EXPECT_TRUE(allPixels(ctx, CRect(9, 2, 10, 8), kInk));
    EXPECT_TRUE(allPixels(ctx, CRect(3, 3, 9, 7), kWhite));
    EXPECT_EQ(at(ctx, 10, 5), kWhite);
    // A wider line grows inwards: from 12 to 20 with width 2, columns 14 to 17 stay white, and the
    // outer edge does not move.
    ctx.setLineWidth(2);
    ctx.frameRect(CRect(12, 10, 20, 20));
    EXPECT_TRUE(allPixels(ctx, CRect(12, 10, 20, 12), kInk));
    EXPECT_TRUE(allPixels(ctx, CRect(14, 12, 18, 18), kWhite));
}

// A line from a to b and the full set of pixels it must colour. Their order does not matter, but a
// pixel listed twice would spoil the count in the test.
struct LineCase {
    CPoint a, b;
    std::vector<std::pair<int, int>> pixels;
};

class OnePixelLines : public ::testing::TestWithParam<LineCase> {};

TEST_P(OnePixelLines, ColourTheBresenhamPixelsWithBothEnds) {
    CDrawContext ctx(12, 12);
    clearWhite(ctx);
    ctx.setFrameColor(kInk);
    ctx.drawLine(GetParam().a, GetParam().b);
    // Counting all ink and then probing the listed pixels proves the set exactly: the count rules
    // out extra pixels and the probes rule out wrong ones.
    int inked = 0;
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x) inked += at(ctx, x, y) == kInk;
    EXPECT_EQ(inked, int(GetParam().pixels.size()));
    for (auto [x, y] : GetParam().pixels) EXPECT_EQ(at(ctx, x, y), kInk) << x << ", " << y;
}

// Direction matters where the ideal line falls halfway between two rows. From (0, 0) to (4, 2) it
// is at y = 0.5 for x = 1 and takes row 1, while the reverse line takes row 0 there. The last case
// shows that a line without length still colours its one pixel.
INSTANTIATE_TEST_SUITE_P(
    Kit, OnePixelLines,
    ::testing::Values(LineCase{{2, 3}, {6, 3}, {{2, 3}, {3, 3}, {4, 3}, {5, 3}, {6, 3}}},
                      LineCase{{4, 6}, {4, 2}, {{4, 2}, {4, 3}, {4, 4}, {4, 5}, {4, 6}}},
                      LineCase{{1, 1}, {4, 4}, {{1, 1}, {2, 2}, {3, 3}, {4, 4}}},
                      LineCase{{0, 0}, {4, 2}, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}},
                      LineCase{{4, 2}, {0, 0}, {{4, 2}, {3, 1}, {2, 1}, {1, 0}, {0, 0}}},
                      LineCase{{5, 5}, {5, 5}, {{5, 5}}}));

TEST(KitDrawing, ADashedLineDrawsThreePixelsAndLeavesThreeOut) {
    CDrawContext ctx(20, 3);
    clearWhite(ctx);
    ctx.setFrameColor(kInk);
    ctx.setLineStyle(kLineOnOffDash);
    ctx.drawLine(CPoint(0, 1), CPoint(19, 1));
    // Dividing x by 3 numbers the groups: 0 to 2 are drawn, 3 to 5 are left out, and the line ends
    // on the drawn pixels 18 and 19.
    for (int x = 0; x < 20; ++x) EXPECT_EQ(at(ctx, x, 1) == kInk, (x / 3) % 2 == 0) << x;
}

TEST(KitDrawing, ConsecutiveLinesShareTheirPointOnce) {
    CDrawContext ctx(10, 10);
    // Half-transparent ink makes double drawing visible: if both lines coloured the corner (5, 1),
    // it would be denser than its neighbour (4, 1).
    ctx.setFrameColor(CColor{0, 0, 255, 128});
    ctx.moveTo(CPoint(1, 1));
    ctx.lineTo(CPoint(5, 1));
    ctx.lineTo(CPoint(5, 5));
    EXPECT_EQ(at(ctx, 5, 1), at(ctx, 4, 1));
}

TEST(KitDrawing, AlphaZeroDrawsNothing) {
    CDrawContext ctx(16, 16);
    clearWhite(ctx);
    // The red channel is full, so any drawing that ignored alpha would show on the white ground.
    const CColor invisible{255, 0, 0, 0};
    ctx.setFillColor(invisible);
    ctx.setFrameColor(invisible);
    ctx.setFontColor(invisible);
    ctx.fillRect(CRect(0, 0, 16, 16));
    ctx.frameRect(CRect(0, 0, 16, 16));
    ctx.drawLine(CPoint(0, 0), CPoint(15, 15));
    ctx.drawString("Hi", CRect(0, 0, 16, 16));
    // This call brings its own colour instead of using the context's, so it needs the zero alpha
    // passed separately.
    ctx.drawPoint(CPoint(3, 3), invisible);
    EXPECT_TRUE(allPixels(ctx, CRect(0, 0, 16, 16), kWhite));
}

TEST(KitDrawing, ColoursBlendByTheirAlphaAndTheGlobalAlpha) {
    CDrawContext ctx(4, 1);
    clearWhite(ctx);
    ctx.setFillColor(CColor{0, 0, 0, 128});
    ctx.fillRect(CRect(0, 0, 1, 1));
    const CColor half = at(ctx, 0, 0);
    // Black at alpha 128 leaves 255 * (1 - 128 / 255) = 127 of the white. The result stays opaque
    // because the ground was.
    EXPECT_NEAR(half.red, 127, 1);
    EXPECT_EQ(half.alpha, 255);
    // An opaque colour under a global alpha of 0.5 must give about the same grey, which shows that
    // the two alphas work alike.
    ctx.setGlobalAlpha(0.5f);
    ctx.setFillColor(CColor{0, 0, 0, 255});
    ctx.fillRect(CRect(1, 0, 2, 1));
    EXPECT_NEAR(at(ctx, 1, 0).red, 127, 1);
}

TEST(KitDrawing, OffsetMovesAndClipCutsEveryDrawing) {
    CDrawContext ctx(20, 20);
    clearWhite(ctx);
    ctx.setOffset(CPoint(5, 5));
    // The clip is given in offset coordinates: 0 to 4 plus the offset 5 is 5 to 9 on the device.
    // getClipRect takes the offset off again, while getDeviceClip leaves it in.
    ctx.setClipRect(CRect(0, 0, 4, 4));
    CRect clip;
    EXPECT_EQ(ctx.getClipRect(clip), CRect(0, 0, 4, 4));
    EXPECT_EQ(ctx.getDeviceClip(), CRect(5, 5, 9, 9));
    ctx.setFillColor(kInk);
    // The rectangle is far larger than the clip, so only the clip decides where the ink ends.
    ctx.fillRect(CRect(-10, -10, 30, 30));
    EXPECT_TRUE(allPixels(ctx, CRect(5, 5, 9, 9), kInk));
    EXPECT_EQ(at(ctx, 4, 5), kWhite);
    EXPECT_EQ(at(ctx, 9, 9), kWhite);
    // Pixel (0, 0) lies outside the old clip and is reachable only after the clip is lifted and
    // the offset is back at zero.
    ctx.resetClipRect();
    ctx.setOffset(CPoint(0, 0));
    ctx.fillRect(CRect(0, 0, 1, 1));
    EXPECT_EQ(at(ctx, 0, 0), kInk);
}

TEST(KitDrawing, ShapesMatchTheirGoldenExactly) {
    CDrawContext ctx(64, 48);
    clearWhite(ctx);
    ctx.setFillColor(CColor{40, 120, 220, 255});
    ctx.fillRect(CRect(2, 2, 30, 20));
    ctx.setFrameColor(CColor{220, 40, 40, 255});
    ctx.frameRect(CRect(34, 2, 62, 20));
    ctx.setLineWidth(3);
    ctx.frameRect(CRect(2, 24, 30, 46));
    ctx.setLineWidth(1);
    ctx.setFrameColor(CColor{20, 140, 20, 255});
    ctx.drawLine(CPoint(34, 24), CPoint(62, 46));
    ctx.drawLine(CPoint(34, 46), CPoint(62, 24));
    ctx.setLineStyle(kLineOnOffDash);
    ctx.drawLine(CPoint(34, 35), CPoint(62, 35));
    ctx.setLineStyle(kLineSolid);
    // This half-transparent rectangle comes last because it overlaps the earlier shapes, so the
    // golden also records blending and drawing order.
    ctx.setFillColor(CColor{250, 200, 0, 128});
    ctx.fillRect(CRect(20, 10, 44, 30));
    // A tolerance of 0 demands identical pixels, which is possible here because the picture has no
    // text.
    EXPECT_TRUE(kxtest::matchesGolden(ctx.getSurface(), "platform", "kit-shapes", kxtest::exactWithin(0)));
}

// Quarter arcs of the circle filling (0, 0, 20, 20): angles count
// counter-clockwise from 3 o'clock, so each case names the quadrant it covers.
struct ArcCase {
    // Degrees. A negative span runs clockwise from the start.
    float start, span;
    bool right, below; // the quadrant
};

class QuarterArcs : public ::testing::TestWithParam<ArcCase> {};

TEST_P(QuarterArcs, StrokeAndFillExactlyTheirQuadrant) {
    const ArcCase k = GetParam();
    const CColor kFill{40, 120, 220, 255};
    // The centre is at 10, between pixels 9 and 10, so each pixel belongs to exactly one quadrant.
    // Since y grows downwards, below means y of 10 or more.
    const auto inQuadrant = [&](int x, int y) { return (x >= 10) == k.right && (y >= 10) == k.below; };
    // Pixel centres' distance from the circle's centre.
    const auto distance = [](int x, int y) { return std::hypot(x + 0.5 - 10.0, y + 0.5 - 10.0); };
    for (CDrawStyle style : {kDrawStroked, kDrawFilled, kDrawFilledAndStroked}) {
        CDrawContext ctx(20, 20);
        clearWhite(ctx);
        ctx.setFrameColor(kInk);
        ctx.setFillColor(kFill);
        ctx.drawArc(CRect(0, 0, 20, 20), k.start, k.span, style);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x) {
                const double d = distance(x, y);
                CColor want = kWhite;
                if (inQuadrant(x, y)) {
                    // The fill is decided first and the stroke may replace it, so with both styles
                    // the ring between distance 9 and 10 is ink and the inside is fill. Pixels
                    // whose centre is 10 or more away stay white, with no softened edge.
                    if (style != kDrawStroked && d < 10.0) want = kFill;
                    if (style != kDrawFilled && d >= 9.0 && d < 10.0) want = kInk;
                }
                // An assertion ends the case at the first wrong pixel instead of reporting up to
                // 400 of them.
                ASSERT_EQ(at(ctx, x, y), want) << "style " << style << " at " << x << ", " << y;
            }
    }
}

// The last case starts at 180 and goes back 90 degrees, so it must cover the same top-left
// quadrant as the first one.
INSTANTIATE_TEST_SUITE_P(Kit, QuarterArcs,
                         ::testing::Values(ArcCase{90, 90, false, false}, ArcCase{0, 90, true, false},
                                           ArcCase{180, 90, false, true}, ArcCase{270, 90, true, true},
                                           ArcCase{180, -90, false, false}));

TEST(KitDrawing, AnArcFollowsTheLineWidthAndDashAndAnEmptySpanDrawsNothing) {
    CDrawContext ctx(40, 40);
    clearWhite(ctx);
    ctx.setFrameColor(kInk);
    // Neither a span of zero nor an angle that is not a number may leave a mark.
    ctx.drawArc(CRect(0, 0, 40, 40), 90, 0);
    ctx.drawArc(CRect(0, 0, 40, 40), NAN, 90);
    EXPECT_TRUE(allPixels(ctx, CRect(0, 0, 40, 40), kWhite));
    // Width 3: the three outermost rings of the top-left quarter.
    ctx.setLineWidth(3);
    // The radius is 20, so the ring reaches from distance 17 to 20. In column 19 row 2 is about
    // 17.5 from the centre and inked, while row 3 is about 16.5 and stays white. Column 20 belongs
    // to the next quarter.
    ctx.drawArc(CRect(0, 0, 40, 40), 90, 90);
    EXPECT_EQ(at(ctx, 19, 0), kInk);
    EXPECT_EQ(at(ctx, 19, 2), kInk);
    EXPECT_EQ(at(ctx, 19, 3), kWhite);
    EXPECT_EQ(at(ctx, 20, 1), kWhite);
    // Dashed: the top of the circle has gaps where the solid one has none.
    CDrawContext dashed(40, 40);
    clearWhite(dashed);
    dashed.setFrameColor(kInk);
    dashed.setLineStyle(kLineOnOffDash);
    dashed.drawArc(CRect(0, 0, 40, 40), 0, 180);
    int gaps = 0;
    for (int x = 14; x < 26; ++x) gaps += at(dashed, x, 0) == kWhite ? 1 : 0;
    EXPECT_GT(gaps, 0);
}

class StripBlits : public ::testing::TestWithParam<int> {};

TEST_P(StripBlits, TheDrawnColourNamesTheFrame) {
    ResourceFolder folder;
    // Ten frames of 6 rows give the height of 60 checked below.
    folder.writeStripPng("strip.png", 8, 6, 10);
    CBitmap strip(CResourceDescription("strip.png"));
    ASSERT_TRUE(strip.isLoaded());
    ASSERT_EQ(strip.getWidth(), 8);
    ASSERT_EQ(strip.getHeight(), 60);
    CDrawContext ctx(20, 20);
    clearWhite(ctx);
    const int k = GetParam();
    // The source point picks the frame: for k = 4 it starts at row 24. The destination has exactly
    // the size of one frame, so a wrong offset would bring in a neighbour's colour.
    strip.draw(&ctx, CRect(4, 5, 12, 11), CPoint(0, k * 6));
    EXPECT_TRUE(allPixels(ctx, CRect(4, 5, 12, 11), frameColor(k)));
    EXPECT_TRUE(allPixels(ctx, CRect(0, 0, 20, 5), kWhite));
    EXPECT_TRUE(allPixels(ctx, CRect(0, 11, 20, 20), kWhite));
    EXPECT_TRUE(allPixels(ctx, CRect(12, 0, 20, 20), kWhite));
}

// First and last frame plus two between them, so both ends of the strip are covered.
INSTANTIATE_TEST_SUITE_P(Kit, StripBlits, ::testing::Values(0, 1, 4, 9));

// The pictures' folder is the test's own, whatever the test is named, and goes with it:
// a test of a table, whose name holds a '/', leaves nothing in the temporary folder.
class KitResourceFolder : public ::testing::TestWithParam<int> {};

TEST_P(KitResourceFolder, GoesWithItsPicturesAndLeavesNothingInTheTemporaryFolder) {
    const kxtest::ScratchFolder temporary("kit-temporary");
    // Must come before the resource folder is made, so that the folder lands in this scratch place
    // and the search below sees only what this test left behind.
    const kxtest::TemporaryFolderNamed named(temporary.path());
    {
        ResourceFolder folder;
        folder.writeStripPng("strip.png", 8, 6, 10);
        CBitmap strip(CResourceDescription("strip.png"));
        ASSERT_TRUE(strip.isLoaded());
    }
    // The inner scope has ended, so the resource folder has already been destroyed and its files
    // should be gone.
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(temporary.path()))
        left.push_back(entry.path().string());
    EXPECT_EQ(left, std::vector<std::string>{});
}

// The value is not used. One is enough to give the test a name from a table.
INSTANTIATE_TEST_SUITE_P(Kit, KitResourceFolder, ::testing::Values(0));

TEST(KitBitmap, ASourceBeyondTheImageDrawsNothingBeyondIt) {
    ResourceFolder folder;
    folder.writeStripPng("strip.png", 8, 6, 10);
    CBitmap strip(CResourceDescription("strip.png"));
    CDrawContext ctx(20, 20);
    clearWhite(ctx);
    // Only rows 57 to 59 of the 60 exist, and they belong to frame 9, which covers 54 to 59. So 3
    // of the 6 destination rows are painted and the rest is neither stretched nor repeated.
    strip.draw(&ctx, CRect(0, 0, 8, 6), CPoint(0, 57));
    EXPECT_TRUE(allPixels(ctx, CRect(0, 0, 8, 3), frameColor(9)));
    EXPECT_TRUE(allPixels(ctx, CRect(0, 3, 20, 20), kWhite));
    // The same holds sideways: starting at column 4 of 8 leaves 4 columns, which fill 10 to 13 of
    // a destination that is 10 wide.
    strip.draw(&ctx, CRect(10, 10, 20, 16), CPoint(4, 0));
    EXPECT_TRUE(allPixels(ctx, CRect(10, 10, 14, 16), frameColor(0)));
    EXPECT_TRUE(allPixels(ctx, CRect(14, 10, 20, 16), kWhite));
}

TEST(KitBitmap, AMissingFileIsEmptyAndDrawsNothing) {
    ResourceFolder folder;
    // The folder itself is in place, so the missing file is the only reason for the failure.
    CBitmap missing(CResourceDescription("nowhere.png"));
    EXPECT_FALSE(missing.isLoaded());
    EXPECT_EQ(missing.getWidth(), 0);
    EXPECT_EQ(missing.getHeight(), 0);
    CDrawContext ctx(10, 10);
    clearWhite(ctx);
    missing.draw(&ctx, CRect(0, 0, 10, 10));
    missing.drawAlphaBlend(&ctx, CRect(0, 0, 10, 10), CPoint(0, 0), 200);
    EXPECT_TRUE(allPixels(ctx, CRect(0, 0, 10, 10), kWhite));
    // Asking again tries in vain and must report the failure.
    EXPECT_FALSE(missing.checkInitialization());
}

TEST(KitBitmap, FilesAreFoundByTheirExactNameAndDecodedWhateverTheExtension) {
    ResourceFolder folder;
    const CColor teal{10, 150, 140, 255};
    // Each file has the other format's extension, so loading works only if the content decides.
    folder.writeBmp("looks-like.png", 5, 3, teal);
    folder.writeStripPng("really-png.bmp", 4, 2, 1);
    CBitmap bmp(CResourceDescription("looks-like.png"));
    CBitmap png(CResourceDescription("really-png.bmp"));
    ASSERT_TRUE(bmp.isLoaded());
    ASSERT_TRUE(png.isLoaded());
    EXPECT_EQ(bmp.getWidth(), 5);
    EXPECT_EQ(bmp.getHeight(), 3);
    CDrawContext ctx(5, 3);
    bmp.draw(&ctx, CRect(0, 0, 5, 3));
    EXPECT_TRUE(allPixels(ctx, CRect(0, 0, 5, 3), teal));
    // The case must match exactly, and a path leading out of the folder is not shortened to its
    // last part, which would have found the file.
    EXPECT_FALSE(CBitmap(CResourceDescription("LOOKS-LIKE.png")).isLoaded());
    EXPECT_FALSE(CBitmap(CResourceDescription("../looks-like.png")).isLoaded());
}

TEST(KitBitmap, TheBundlesResourcesLieBesideItsPlatformFolder) {
    // The file name and the platform folder are dropped and Resources is put beside the latter. A
    // path without Contents gives an empty result, and so does one that ends at Contents with no
    // module below it.
    EXPECT_EQ(CBitmap::resourceFolderOfModule("/opt/x/Zelvatrem.aaxplugin/Contents/x86_64-linux/Zelvatrem.so"),
              "/opt/x/Zelvatrem.aaxplugin/Contents/Resources");
    EXPECT_EQ(CBitmap::resourceFolderOfModule("/usr/bin/test_platform"), "");
    EXPECT_EQ(CBitmap::resourceFolderOfModule("/a/Contents/"), "");
    // A test binary is no bundle: without a folder set nothing is found.
    EXPECT_FALSE(CBitmap(CResourceDescription("kit-shapes.png")).isLoaded());
}

TEST(KitBitmap, NumberedResourcesAreBmpFiles) {
    ResourceFolder folder;
    // The number is padded to five digits, so 1000 becomes bmp01000.bmp.
    folder.writeBmp("bmp01000.bmp", 2, 2, CColor{1, 2, 3, 255});
    CBitmap numbered(CResourceDescription(1000L));
    EXPECT_TRUE(numbered.isLoaded());
}

TEST(KitBitmap, AlphaBlendedBlitsLandWithinOnePerChannel) {
    ResourceFolder folder;
    folder.writeRowsPng("red.png", 4, {CColor{255, 0, 0, 255}, CColor{255, 0, 0, 128}});
    CBitmap red(CResourceDescription("red.png"));
    CDrawContext ctx(4, 2);
    ctx.setFillColor(CColor{0, 0, 255, 255});
    ctx.fillRect(CRect(0, 0, 4, 2));
    // For the opaque row 128 / 255 is about half: red rises to 128 and the blue ground falls to
    // 127.
    red.drawAlphaBlend(&ctx, CRect(0, 0, 4, 2), CPoint(0, 0), 128);
    const CColor opaqueRow = at(ctx, 1, 0), halfRow = at(ctx, 1, 1);
    EXPECT_NEAR(opaqueRow.red, 128, 1);
    EXPECT_NEAR(opaqueRow.blue, 127, 1);
    EXPECT_EQ(opaqueRow.green, 0);
    // The image's own alpha 128 times the blend's 128: about a quarter.
    EXPECT_NEAR(halfRow.red, 64, 1);
    EXPECT_NEAR(halfRow.blue, 191, 1);
    // The second blit lands on the result of the first. The half row mixes full red with the 64
    // already there to about 159 and halves the blue of 191 to about 95.
    red.draw(&ctx, CRect(0, 0, 4, 2));
    EXPECT_EQ(at(ctx, 0, 0), (CColor{255, 0, 0, 255}));
    EXPECT_NEAR(at(ctx, 0, 1).red, (255 + 64) / 2, 1);
    EXPECT_NEAR(at(ctx, 0, 1).blue, 191 / 2, 1);
}

TEST(KitText, DrawStringPutsTheTextWhereItsAlignmentSays) {
    // Left transparent on purpose: the ink is found by its alpha, which a white ground would make
    // 255 everywhere.
    CDrawContext ctx(120, 30);
    CFontDesc* font = new CFontDesc("Helvetica", 12, 0);
    ctx.setFont(font);
    font->forget();
    ctx.setFontColor(CColor{0, 0, 0, 255});
    // Finds the bounds of the ink. Alpha of 100 or less is skipped so that faint glyph edges do
    // not widen them, and all four stay at -1 when nothing was drawn.
    auto inkColumns = [&](int& first, int& last, int& top, int& bottom) {
        first = last = top = bottom = -1;
        for (int x = 0; x < 120; ++x)
            for (int y = 0; y < 30; ++y)
                if (at(ctx, x, y).alpha > 100) {
                    if (first < 0) first = x;
                    last = x;
                    if (top < 0 || y < top) top = y;
                    bottom = std::max(bottom, y);
                }
    };
    const double w = ctx.getStringWidth("Hxh");
    // The box runs from 10 to 110. If the text were 20 wide, it would start at 10, at 10 + 80 / 2
    // = 50 and at 110 - 20 = 90.
    struct Case {
        CHoriTxtAlign align;
        double expectedLeft;
    } cases[] = {{kLeftText, 10}, {kCenterText, 10 + (100 - w) / 2}, {kRightText, 110 - w}};
    for (const Case& c : cases) {
        cairo_t* cr = ctx.getCairo();
        // Wipes the previous text back to transparent. Saving and restoring keeps the clearing
        // operator from affecting the next drawString.
        cairo_save(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        cairo_paint(cr);
        cairo_restore(cr);
        ctx.drawString("Hxh", CRect(10, 0, 110, 30), false, c.align);
        int first, last, top, bottom;
        inkColumns(first, last, top, bottom);
        // Glyphs have small side bearings and soft edges, so the ink may differ from the measured
        // width by up to 2 pixels.
        EXPECT_NEAR(first, c.expectedLeft, 2.0) << c.align;
        EXPECT_NEAR(last, c.expectedLeft + w, 2.0) << c.align;
        // Capital letters sit vertically centred on the rectangle.
        EXPECT_NEAR((top + bottom) / 2.0, 15.0, 1.5) << c.align;
    }
}

TEST(KitText, LabelsMatchTheirGolden) {
    CDrawContext ctx(160, 40);
    clearWhite(ctx);
    CFontDesc* font = new CFontDesc("Helvetica", 12, 0);
    ctx.setFont(font);
    font->forget();
    ctx.setFontColor(CColor{20, 20, 20, 255});
    ctx.setFrameColor(CColor{180, 180, 180, 255});
    const CRect rows[] = {CRect(2, 2, 158, 14), CRect(2, 14, 158, 26), CRect(2, 26, 158, 38)};
    const CHoriTxtAlign aligns[] = {kLeftText, kCenterText, kRightText};
    for (int i = 0; i < 3; ++i) {
        // The frame makes the box visible in the golden, so a shifted label can be judged against
        // its edges.
        ctx.frameRect(rows[i]);
        ctx.drawString("Loop 1/4 Swing", rows[i], false, aligns[i]);
    }
    // Text is compared by its mean difference over the whole picture and not pixel by pixel as the
    // shapes are.
    EXPECT_TRUE(kxtest::matchesGolden(ctx.getSurface(), "platform", "kit-labels",
                                      kxtest::meanBelow(2.0, CRect(0, 0, 160, 40))));
}

TEST(KitFrame, WritesWhatItShowsAsPng) {
    CFrame* frame = new CFrame(CRect(0, 0, 30, 20), nullptr, nullptr);
    frame->setBackgroundColor(CColor{10, 200, 30, 255});
    // The background has to be drawn before the frame is written, because the file holds what was
    // last shown.
    frame->redrawAll();
    const kxtest::ScratchFolder folder("kit-frame");
    const std::string path = folder.file("frame.png");
    ASSERT_TRUE(frame->writePNG(path.c_str()));
    cairo_surface_t* read = cairo_image_surface_create_from_png(path.c_str());
    // A failed read still returns a surface, but one without usable pixels, so the status is
    // checked before the data is touched.
    ASSERT_EQ(cairo_surface_status(read), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(cairo_image_surface_get_width(read), 30);
    // Cairo keeps a pixel as one 32-bit word with alpha on top, so the word reads the same in any
    // byte order: FF, then 0A = 10, C8 = 200 and 1E = 30.
    EXPECT_EQ(*reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(read)), 0xFF0AC81Eu);
    cairo_surface_destroy(read);
    frame->forget();
}

} // namespace
