/*
 * Tests a view that draws a list of objects as sprites, rectangles, lines or arcs from float
 * arrays its owner keeps. The arrays reach the view through pointers, saveLocal takes them into
 * the view's own integer copy, and drawing and hit testing work from that copy, so a test that
 * changes a value has to save or idle before it shows. The shape modes are compared with direct
 * calls to the drawing kit, and the picture as a whole with goldens. The blit tests read the
 * offscreen memory itself, where a pixel is alpha, red, green, blue and row 0 is the bottom of the
 * view. For them source bitmap and arrays come first, then setupSuperBlit, then the drawing.
 */
#include "KxPolyObjectView.h"
#include "COffscreenContext.h"
#include "KxDrawingFixtures.h"
#include "KxWidgetRig.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

using Argb = std::array<int, 4>;

// The owner's arrays of a few objects.
struct Objects {
    explicit Objects(size_t n)
        : count(static_cast<float>(n)), v(KxPolyObjectView::kObjectArrays, std::vector<float>(n, 0.0f)) {}
    // Values go to the arrays in the order in which bind lists the fields: posX, posY, sizeW,
    // sizeH, alphaOrWidth, srcX, srcY, red, green, blue. A short list leaves the later fields of
    // object i as they were, zero at first. There must be no more values than arrays, since a is
    // not checked.
    void set(size_t i, std::initializer_list<float> values) {
        int a = 0;
        for (float value : values) v[a++][i] = value;
    }
    // Hands the view raw pointers into count and v, so they hold only while this object lives and
    // its vectors keep their size. saveLocal comes last because it reads through the pointers just
    // set.
    void bind(KxPolyObjectView& view, bool withAlpha = true) {
        view.countPtr = &count;
        float** fields[] = {&view.posX, &view.posY, &view.sizeW, &view.sizeH, &view.alphaOrWidth,
                            &view.srcX, &view.srcY, &view.red,   &view.green, &view.blue};
        for (int a = 0; a < KxPolyObjectView::kObjectArrays; ++a) *fields[a] = v[a].data();
        // Without this array the blit tests get full opacity, the factor 255 in their sums,
        // although the array itself holds 0.
        if (!withAlpha) view.alphaOrWidth = nullptr;
        view.saveLocal();
    }
    // Tests change the count after bind without resizing v, so it must not exceed the n given to
    // the constructor.
    float count;
    std::vector<std::vector<float>> v;
};

// A 16 x 16 sprite sheet whose pixel (x, y) is opaque with red 10 x, green
// 10 x y mod 256 and blue 200, but for a half-transparent block at (12, 12).
std::unique_ptr<CBitmap, void (*)(CBitmap*)> spriteSheet() {
    std::vector<kxtest::Block> blocks;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            if (x < 12 || y < 12)
                blocks.push_back({CRect(x, y, x + 1, y + 1), CColor{static_cast<unsigned char>(10 * x),
                                                                static_cast<unsigned char>(10 * y), 200, 255}});
    blocks.push_back({CRect(12, 12, 16, 16), CColor{255, 0, 0, 128}});
    return kxtest::blockBitmap(16, 16, blocks);
}

// The sheet's bytes alpha, red, green, blue at (x, y).
Argb sheetPixel(CBitmap& sheet, int x, int y) {
    // The buffer and the row step of 16 fit only the 16 x 16 sheet. The raw bytes come as red,
    // green, blue, alpha and are reordered to match destPixel.
    std::vector<unsigned char> raw(16 * 16 * 4);
    sheet.CopyRawData(raw.data());
    const unsigned char* p = raw.data() + (y * 16 + x) * 4;
    return Argb{p[3], p[0], p[1], p[2]};
}

// The row counts in memory, not in the view: in a view 30 high, view row r is memory row 29 - r.
// The step between rows is the offscreen's width, which is larger than the view's.
Argb destPixel(KxPolyObjectView& view, int x, int row) {
    auto* memory = static_cast<unsigned char*>(view.destination->offscreen->getPixels());
    const unsigned char* p = memory + (row * view.destination->offscreen->getWidth() + x) * 4;
    return Argb{p[0], p[1], p[2], p[3]};
}

// Counts pixels whose alpha byte is not 0, over the full offscreen width. Ink in the extra columns
// right of the view is therefore counted too and would upset the clipping sums.
int inkedPixels(KxPolyObjectView& view) {
    const long n = view.destination->offscreen->getWidth() * view.destination->offscreen->getHeight();
    auto* memory = static_cast<unsigned char*>(view.destination->offscreen->getPixels());
    int inked = 0;
    for (long p = 0; p < n; ++p) inked += memory[p * 4] != 0 ? 1 : 0;
    return inked;
}

class KxPolyObjectViewTest : public ::testing::Test {
protected:
    // The frame takes the new view, and the tests use the returned pointer without deleting it.
    KxPolyObjectView* makeView(CRect size = CRect(0, 0, 100, 100)) {
        auto* view = new KxPolyObjectView(size, &rig.listener, 5, rig.frame.get());
        rig.frame->addView(view);
        return view;
    }
    kxtest::WidgetRig rig{300, 200};
};

TEST_F(KxPolyObjectViewTest, ModesZeroAndOneCountYFromTheBottomTheOthersSpanTwoPoints) {
    KxPolyObjectView* view = makeView();
    Objects o(1);
    o.set(0, {10, 20, 30, 40});
    o.bind(*view);
    for (int mode = 0; mode <= 6; ++mode) {
        view->drawMode = mode;
        view->setupDrawRects();
        // In a view 100 high, posY 20 and height 40 put the bottom at 100 - 20 = 80 and the top at
        // 80 - 40 = 40. From mode 2 on, the same four numbers are simply left, top, right and
        // bottom.
        EXPECT_EQ(view->drawRects[0], mode <= 1 ? CRect(10, 40, 40, 80) : CRect(10, 20, 30, 40)) << mode;
    }
    EXPECT_FALSE(view->getTransparency());
    EXPECT_EQ(view->getBackground(), nullptr);
}

TEST_F(KxPolyObjectViewTest, APressSelectsAnObjectAndMovesReportTheirDeltas) {
    KxPolyObjectView* view = makeView();
    Objects o(2);
    o.set(0, {10, 20, 30, 40});
    o.set(1, {60, 60, 10, 10});
    o.bind(*view);
    view->drawMode = 3; // the hit test is that of sprites whatever the mode
    // As a sprite, object 0 covers x 10 to 40 and y 40 to 80, so (20, 60) hits it. Read as the two
    // points of a mode 3 line it would end at y 40 and be missed.
    EXPECT_EQ(rig.press(CPoint(20, 60)), kMouseEventHandled);
    EXPECT_EQ(view->pressed, 1.0f);
    EXPECT_EQ(view->pressedObject, 0.0f);
    EXPECT_EQ(view->rightButton, 0.0f);
    EXPECT_EQ(view->selectedObject, 0);
    rig.move(CPoint(25, 58));
    // The deltas run from the press at (20, 60): 25 - 20 = 5 and 58 - 60 = -2.
    EXPECT_EQ(view->deltaX, 5.0f);
    EXPECT_EQ(view->deltaY, -2.0f);
    rig.release(CPoint(25, 58));
    for (float report : {view->pressed, view->rightButton, view->pressedObject, view->deltaX, view->deltaY})
        EXPECT_EQ(report, 0.0f);
    EXPECT_EQ(view->selectedObject, -1);
    // One report each for the press, the move and the release. The release has to report as well,
    // so that the owner sees the values go back to 0.
    EXPECT_EQ(rig.listener.count("changed"), 3);
    // The right button marks the press; an empty spot is not handled.
    EXPECT_EQ(rig.press(CPoint(65, 35), kRButton), kMouseEventHandled);
    EXPECT_EQ(view->pressedObject, 1.0f);
    EXPECT_EQ(view->rightButton, 1.0f);
    rig.release(CPoint(65, 35), kRButton);
    CPoint empty(90, 5);
    EXPECT_EQ(view->onMouseDown(empty, kLButton, 0), kMouseEventNotHandled);
    EXPECT_EQ(view->mouseToObjectIndex(empty), -1);
}

TEST_F(KxPolyObjectViewTest, WithoutClickableObjectsEveryMoveIsReportedAndPressesAreNotHandled) {
    KxPolyObjectView* view = makeView();
    Objects o(1);
    o.set(0, {10, 20, 30, 40});
    o.bind(*view);
    view->objectsClickable = false;
    CPoint p(20, 60);
    EXPECT_EQ(view->onMouseDown(p, kLButton, 0), kMouseEventNotHandled);
    CPoint a(30, 30), b(33, 20);
    EXPECT_EQ(view->onMouseMoved(a, 0, 0), kMouseEventHandled);
    EXPECT_EQ(view->onMouseMoved(b, 0, 0), kMouseEventHandled);
    // Measured from the previous move at (30, 30), not from the unhandled press at (20, 60), which
    // would give 13 and -40.
    EXPECT_EQ(view->deltaX, 3.0f);
    EXPECT_EQ(view->deltaY, -10.0f);
    // The two moves account for both reports, so the unhandled press made none.
    EXPECT_EQ(rig.listener.count("changed"), 2);
    EXPECT_EQ(view->onMouseUp(b, 0, 0), kMouseEventHandled);
}

TEST_F(KxPolyObjectViewTest, ACountChangeAloneWaitsForSaveLocal) {
    KxPolyObjectView* view = makeView();
    Objects o(3);
    // The arrays have room for three objects, so raising the count later stays inside them.
    o.count = 1;
    o.bind(*view);
    EXPECT_EQ(view->objectCount, 1);
    o.count = 3;
    rig.idle();
    EXPECT_EQ(view->objectCount, 1);
    EXPECT_FALSE(view->isObjDirty());
    // A changed object value is what makes the view dirty. The next idle then saves and picks up
    // the waiting count too, and 7.9 is cut to 7 rather than rounded.
    o.v[KxPolyObjectView::kPosX][0] = 7.9f;
    EXPECT_TRUE(view->isObjDirty());
    rig.idle();
    EXPECT_EQ(view->objectCount, 3);
    EXPECT_EQ(view->local[KxPolyObjectView::kPosX][0], 7);
    // A count shrinking keeps the arrays; a hostile count is no count.
    o.count = 2;
    view->saveLocal();
    EXPECT_EQ(view->objectCount, 2);
    // Converting NaN to an integer is undefined in C++, so such a count has to be caught while it
    // is still a float.
    for (float bad : {-4.0f, NAN}) {
        o.count = bad;
        view->saveLocal();
        EXPECT_EQ(view->objectCount, 0) << bad;
    }
}

TEST_F(KxPolyObjectViewTest, SpritesOutsideTheAreaAreDrawnOnlyWithViewTransparency) {
    KxPolyObjectView* view = makeView();
    auto sheet = kxtest::solidBitmap(16, 16, CColor{200, 30, 60, 255});
    view->sourceBitmap = sheet.get();
    Objects o(2);
    // Object 0 covers (10, 10) to (20, 20), inside the update area of 30 x 30. Object 1 covers
    // (70, 80) to (80, 90), well outside it. The probes at (15, 15) and (75, 85) are inside these
    // two.
    o.set(0, {10, 80, 10, 10});
    o.set(1, {70, 10, 10, 10});
    o.bind(*view, false);
    for (bool transparent : {false, true}) {
        view->setTransparency(transparent);
        CDrawContext ctx(100, 100);
        view->drawRect(&ctx, CRect(0, 0, 30, 30));
        EXPECT_EQ(ctx.getPoint(CPoint(15, 15)), (CColor{200, 30, 60, 255})) << transparent;
        const CColor far = transparent ? CColor{200, 30, 60, 255} : kWhiteCColor;
        EXPECT_EQ(ctx.getPoint(CPoint(75, 85)), far);
    }
}

// Each shape mode against the kit's own calls for it.
TEST_F(KxPolyObjectViewTest, ShapeModesDrawThroughTheKitAndRestoreStyleAndWidth) {
    KxPolyObjectView* view = makeView();
    Objects o(2);
    o.set(0, {10, 10, 60, 50, 3, 0, 0, 200, 40, 40});
    o.set(1, {30, 60, 90, 95, 2, 0, 0, 20, 90, 220});
    o.bind(*view);
    const CColor colours[2] = {CColor{200, 40, 40, 255}, CColor{20, 90, 220, 255}};
    const CRect rects[2] = {CRect(10, 10, 60, 50), CRect(30, 60, 90, 95)};
    for (int mode = 2; mode <= 6; ++mode) {
        view->drawMode = mode;
        CDrawContext actual(100, 100), expected(100, 100);
        view->draw(&actual);
        expected.setFillColor(kWhiteCColor);
        expected.fillRect(CRect(0, 0, 100, 100));
        const bool dashed = mode == 3 || mode == 5;
        if (dashed) expected.setLineStyle(kLineOnOffDash);
        for (int i = 0; i < 2; ++i) {
            expected.setFrameColor(colours[i]);
            expected.setFillColor(colours[i]);
            // Mode 2 uses the width of object 0 for both lines, while the other modes take each
            // object's own, 3 and then 2.
            expected.setLineWidth(mode == 2 ? 3 : (i == 0 ? 3 : 2));
            if (mode <= 3) {
                expected.drawLine(CPoint(rects[i].left, rects[i].top), CPoint(rects[i].right, rects[i].bottom));
            } else {
                expected.drawArc(rects[i], 90, 90, mode == 6 ? kDrawFilledAndStroked : kDrawStroked);
            }
        }
        // At four bytes a pixel a row of 100 takes 400 bytes with no padding, so one comparison
        // covers the whole picture.
        EXPECT_EQ(std::memcmp(cairo_image_surface_get_data(actual.getSurface()),
                              cairo_image_surface_get_data(expected.getSurface()), 100 * 100 * 4),
                  0)
            << mode;
        EXPECT_EQ(actual.getLineStyle(), kLineSolid) << mode;
        // Mode 2 leaves the first width set; the others return to 1.
        EXPECT_EQ(actual.getLineWidth(), mode == 2 ? 3 : 1) << mode;
    }
    // A style set before stays after a dashed mode.
    view->drawMode = 5;
    CDrawContext dashedBefore(100, 100);
    dashedBefore.setLineStyle(kLineOnOffDash);
    view->draw(&dashedBefore);
    EXPECT_EQ(dashedBefore.getLineStyle(), kLineOnOffDash);
}

class KxSuperBlitTest : public KxPolyObjectViewTest {
protected:
    // Runs the blit without a drawing context, leaving the result in the destination's memory for
    // destPixel and inkedPixels. The bitmap and the arrays must be in place before setupSuperBlit
    // and DrawSuperBlit. The draw mode stays at its default, so the tint test repeats these steps
    // itself.
    KxPolyObjectView* blitView(Objects& o, CRect size = CRect(0, 0, 40, 30)) {
        KxPolyObjectView* view = makeView(size);
        view->sourceBitmap = sheet.get();
        o.bind(*view, false);
        view->setupSuperBlit(nullptr, false);
        view->DrawSuperBlit();
        return view;
    }
    std::unique_ptr<CBitmap, void (*)(CBitmap*)> sheet = spriteSheet();
};

TEST_F(KxSuperBlitTest, TheSourceIsCopiedAsAlphaRedGreenBlue) {
    Objects o(1);
    o.set(0, {0, 0, 4, 4});
    KxPolyObjectView* view = blitView(o);
    ASSERT_NE(view->sourcePixels, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(view->sourcePixels) % 16, 0u);
    const auto* bytes = reinterpret_cast<const unsigned char*>(view->sourcePixels);
    const unsigned char* p = bytes + (3 * 16 + 5) * 4;
    EXPECT_EQ((Argb{p[0], p[1], p[2], p[3]}), (Argb{255, 50, 30, 200}));
    // The offscreen is wider than the view, 44 for 40 here and 16 for 12 in the pixel helper test,
    // a multiple of four both times. Code that walks its rows must use this width.
    EXPECT_EQ(view->destination->offscreen->getWidth(), 44);
    EXPECT_FALSE(view->destination->offscreen->isAlphaLast());
    EXPECT_FALSE(view->destinationShared);
}

TEST_F(KxSuperBlitTest, SpritesBlendByteExactlyAndReadTheirSourceUpright) {
    // Sprite 0 (opaque) under sprite 1, whose source is the half-transparent block.
    Objects o(2);
    o.set(0, {2, 20, 6, 6, 0, 3, 4});
    o.set(1, {4, 20, 4, 4, 0, 12, 12});
    KxPolyObjectView* view = blitView(o);
    // posY 20, height 6: view rows 4 .. 9, memory rows 29 - r; memory row 29 - r
    // shows source row sy + (9 - r).
    for (int r = 4; r < 10; ++r)
        for (int c = 2; c < 4; ++c) {
            const Argb s = sheetPixel(*sheet, 3 + (c - 2), 4 + (9 - r));
            Argb want;
            // The source is scaled by 255 and the old pixel by 256 minus the source alpha, here
            // 256 - 255 = 1 on an empty pixel. The shift divides by 256, not 255, so an opaque
            // alpha ends as 65025 >> 8 = 254.
            for (int j = 0; j < 4; ++j) want[j] = (s[j] * 255 + 0 * 1) >> 8;
            ASSERT_EQ(destPixel(*view, c, 29 - r), want) << c << ", " << r;
        }
    // Where sprite 1 lies over sprite 0: view rows 6 .. 9, columns 4 .. 7.
    const Argb s1 = sheetPixel(*sheet, 12, 12);
    ASSERT_EQ(s1[0], 128);
    const Argb s0 = sheetPixel(*sheet, 3 + 2, 4 + (9 - 7));
    Argb under, want;
    for (int j = 0; j < 4; ++j) under[j] = (s0[j] * 255) >> 8;
    // With source alpha 128 the old pixel weighs 256 - 128 = 128. Sprite 0 left blue at (200 *
    // 255) >> 8 = 199, and as the block has no blue, (199 * 128) >> 8 = 99 remains. The mask keeps
    // the low byte, as storing into a byte does.
    for (int j = 0; j < 4; ++j) want[j] = ((s1[j] * 255 + under[j] * 128) >> 8) & 255;
    EXPECT_EQ(destPixel(*view, 4, 29 - 7), want);
}

TEST_F(KxSuperBlitTest, TheTintPaintsTheObjectsColourByTheSourcesAlpha) {
    Objects o(1);
    o.set(0, {0, 0, 2, 2, 0, 12, 12, 100, 150, 250});
    KxPolyObjectView* view = makeView(CRect(0, 0, 40, 30));
    view->sourceBitmap = sheet.get();
    view->drawMode = KxPolyObjectView::kTintedSprites;
    o.bind(*view, false);
    view->setupSuperBlit(nullptr, false);
    view->DrawSuperBlit();
    // v is 32640 >> 8 = 127, and the colours follow as 49, 74 and 124. The block's own red plays
    // no part, only its alpha.
    const int v = (128 * 255) >> 8;
    // posY 0 and height 2 give view rows 28 and 29, memory rows 1 and 0.
    EXPECT_EQ(destPixel(*view, 0, 0), (Argb{v, (100 * v) >> 8, (150 * v) >> 8, (250 * v) >> 8}));
    EXPECT_EQ(destPixel(*view, 2, 0), (Argb{0, 0, 0, 0}));
}

struct ClipCase {
    float x, y, w, h;
    // No sheet pixel has alpha 0, and even the half-transparent ones leave 127, so the count
    // equals the area that survives the clipping.
    int visible; // pixels
};

class SuperBlitClipping : public KxSuperBlitTest, public ::testing::WithParamInterface<ClipCase> {};

TEST_P(SuperBlitClipping, SpritesAreCutAtEveryEdge) {
    const ClipCase k = GetParam();
    Objects o(1);
    o.set(0, {k.x, k.y, k.w, k.h, 0, 0, 0});
    KxPolyObjectView* view = blitView(o);
    EXPECT_EQ(inkedPixels(*view), k.visible);
}

// At x 36 four columns fit before the view ends at 40, although the offscreen goes on to 44. The
// 40 x 30 sprite is cut to the 16 x 16 sheet. The huge values lie outside the range of an int and
// must draw nothing, even the last one, whose span would cover the view's whole width.
INSTANTIATE_TEST_SUITE_P(Poly, SuperBlitClipping,
                         ::testing::Values(ClipCase{-5, 0, 10, 10, 5 * 10}, ClipCase{36, 0, 10, 10, 4 * 10},
                                           ClipCase{0, 26, 10, 10, 10 * 4}, ClipCase{0, -6, 10, 10, 10 * 4},
                                           ClipCase{0, 0, 40, 30, 16 * 16}, ClipCase{-20, 0, 10, 10, 0},
                                           ClipCase{0, 40, 10, 10, 0}, ClipCase{1e12f, 1e12f, 1e12f, 5, 0},
                                           ClipCase{-1e12f, 0, 2e12f, 8, 0}));

TEST_F(KxSuperBlitTest, ASpriteLeftOfTheViewReadsItsSourceFurtherRight) {
    Objects o(1);
    o.set(0, {-5, 0, 10, 4, 0, 2, 0});
    KxPolyObjectView* view = blitView(o);
    // View rows 26 .. 29; memory row 29 - 29 = 0 shows source row 0.
    const Argb s = sheetPixel(*sheet, 2 + 5, 0);
    Argb want;
    for (int j = 0; j < 4; ++j) want[j] = (s[j] * 255) >> 8;
    EXPECT_EQ(destPixel(*view, 0, 0), want);
    EXPECT_EQ(destPixel(*view, 5, 0), (Argb{0, 0, 0, 0}));
}

TEST_F(KxSuperBlitTest, InAGroupOfTwoOnlyTheSecondToDrawCopies) {
    // Zeroed, so the group starts with no leader and no members. The first view to run
    // setupSuperBlit becomes leader and makes the destination that the second then shares.
    KxBlitGroup group{};
    Objects a(1), b(1);
    a.set(0, {0, 20, 4, 4, 0, 0, 0});
    b.set(0, {10, 20, 4, 4, 0, 0, 0});
    KxPolyObjectView* first = makeView(CRect(0, 0, 40, 30));
    KxPolyObjectView* second = makeView(CRect(0, 0, 40, 30));
    for (auto [view, objects] : {std::pair{first, &a}, std::pair{second, &b}}) {
        view->sourceBitmap = sheet.get();
        view->blitGroup = &group;
        objects->bind(*view, false);
        view->setupSuperBlit(nullptr, false);
    }
    EXPECT_EQ(group.leader, first);
    EXPECT_EQ(group.memberCount, 2);
    EXPECT_EQ(second->destination, first->destination);
    EXPECT_TRUE(second->destinationShared);
    CDrawContext screen(40, 30);
    screen.setFillColor(kWhiteCColor);
    screen.fillRect(CRect(0, 0, 40, 30));
    // The frame's count is how the group tells a new frame from another member's draw in the same
    // one.
    ++rig.frame->drawCount;
    // View rows 6 .. 9 are memory rows 23 .. 20, which show at the top.
    first->draw(&screen);
    // Screen row 21 lies within memory rows 20 to 23, where both sprites are. It stays white
    // because the first draw only fills the shared picture. The second draw copies it, bringing
    // the first view's sprite at x 1 along with its own at x 11.
    EXPECT_EQ(screen.getPoint(CPoint(1, 21)), kWhiteCColor);
    second->draw(&screen);
    EXPECT_NE(screen.getPoint(CPoint(1, 21)), kWhiteCColor);
    EXPECT_NE(screen.getPoint(CPoint(11, 21)), kWhiteCColor);
    EXPECT_EQ(group.drawCount, 2);
    // A new frame clears the shared picture once.
    ++rig.frame->drawCount;
    b.v[KxPolyObjectView::kPosX][0] = 20;
    // Nothing idles here, so the new position has to be saved by hand before the draw.
    second->saveLocal();
    first->draw(&screen);
    EXPECT_EQ(group.drawCount, 1);
    // 4 x 4 pixels of the first view alone, so the last frame's picture is gone. The second draw
    // then brings 32, which shows that it adds without clearing again.
    EXPECT_EQ(inkedPixels(*first), 16);
    second->draw(&screen);
    EXPECT_EQ(inkedPixels(*first), 32);
    EXPECT_EQ(destPixel(*first, 10, 21), (Argb{0, 0, 0, 0}));
    EXPECT_NE(destPixel(*first, 20, 21), (Argb{0, 0, 0, 0}));
}

TEST_F(KxSuperBlitTest, ADestinationOfTheWrongSizeDrawsNothing) {
    KxPolyObjectView* view = makeView(CRect(0, 0, 40, 30));
    view->sourceBitmap = sheet.get();
    Objects o(1);
    o.set(0, {0, 0, 10, 10});
    o.bind(*view, false);
    KxBitmap wrong;
    // As wide as the view itself, while the blit needs the padded width of 44, so it leaves this
    // picture alone.
    wrong.setPictureSize(40, 30);
    wrong.offscreen = new COffscreenContext(rig.frame.get(), 40, 30, kBlackCColor, false);
    view->setupSuperBlit(&wrong, false);
    EXPECT_TRUE(view->destinationShared);
    view->DrawSuperBlit();
    auto* memory = static_cast<unsigned char*>(wrong.offscreen->getPixels());
    EXPECT_EQ(memory[0], 255); // still the opaque black it was made with
    EXPECT_EQ(memory[1], 0);
    // With true as second argument the view lets go of its destination, and so no longer points at
    // the local bitmap when that goes out of scope.
    view->setupSuperBlit(nullptr, true);
    EXPECT_EQ(view->destination, nullptr);
}

TEST_F(KxSuperBlitTest, PixelHelpersWorkInAlphaRedGreenBlueInsideThePicture) {
    // The object has size 0 and leaves the picture empty, so what is found below comes from the
    // helpers.
    Objects o(1);
    KxPolyObjectView* view = blitView(o, CRect(0, 0, 12, 10)); // 16 x 10: 160 pixels
    view->BlitFun();
    const Argb pattern{0x95, (0x00 * 0x95) >> 8, (0x63 * 0x95) >> 8, (0xF4 * 0x95) >> 8};
    // Pixel (3, 6) is 6 * 16 + 3 = 99. The pattern is found from pixel 100 on, and at 9 * 16 + 15
    // = 159, the end of the picture.
    EXPECT_EQ(destPixel(*view, 3, 6), (Argb{0, 0, 0, 0})); // pixel 99 stays
    EXPECT_EQ(destPixel(*view, 4, 6), pattern);
    EXPECT_EQ(destPixel(*view, 15, 9), pattern);  // the last pixel
    view->setPixel(0, 0, CColor{100, 50, 200, 255});
    // Each part is multiplied by 255 and shifted by 8, so full alpha gives 254 and red 100 gives
    // 99.
    EXPECT_EQ(destPixel(*view, 0, 0), (Argb{254, 99, 49, 199}));
    // These two are pixels -1 and 9 * 16 + 16 = 160, just outside 0 to 159, where a write would
    // land beyond the picture's memory.
    view->setPixel(-1, 0, CColor{1, 1, 1, 255});
    view->setPixel(16, 9, CColor{1, 1, 1, 255});
    CColor c{100, 50, 20, 200};
    view->setNewAlpha(c, 100);
    // The colour is first divided by its old alpha, 100 * 255 / 200 = 127, and then multiplied by
    // the new one, (127 * 100) >> 8 = 49. Both steps round down.
    EXPECT_EQ(c, (CColor{(127 * 100) >> 8, (63 * 100) >> 8, (25 * 100) >> 8, 100}));
    CColor dst{100, 100, 100, 255}, src{0, 0, 128, 128};
    view->mixColor(dst, src);
    // mixColor changes its source too: blue 128 at alpha 128 becomes 128 * 255 / 128 = 255. A
    // caller that still needs the old value must keep a copy.
    EXPECT_EQ(src, (CColor{0, 0, 255, 128}));
    EXPECT_EQ(dst.alpha, (128 * 128 + 255 * 127) >> 8);
    // The destination's alpha comes to 48769 >> 8 = 190. Blue is mixed to 45340 >> 8 = 177 and
    // then multiplied by that alpha, (177 * 190) >> 8 = 131.
    EXPECT_EQ(dst.blue, (((255 * 128 + 100 * 127) >> 8) * dst.alpha) >> 8);
}

// One golden per draw mode on a grey ground.
TEST_F(KxPolyObjectViewTest, EveryDrawModeMatchesItsGolden) {
    auto sheet = spriteSheet();
    struct ModeCase {
        int mode;
        bool blended;
        const char* name;
        int tolerance;
    };
    const ModeCase cases[] = {
        {0, false, "alpha-poly-mode-0-sprites", 0},       {0, true, "alpha-poly-mode-0-blended", 1},
        {1, false, "alpha-poly-mode-1-rects", 0},         {2, false, "alpha-poly-mode-2-lines", 0},
        {3, false, "alpha-poly-mode-3-dashed-lines", 0},  {4, false, "alpha-poly-mode-4-arcs", 0},
        {5, false, "alpha-poly-mode-5-dashed-arcs", 0},   {6, false, "alpha-poly-mode-6-filled-arcs", 0},
        {7, false, "alpha-poly-mode-7-tinted-blit", 0},
    };
    for (const ModeCase& k : cases) {
        KxPolyObjectView* view = makeView(CRect(0, 0, 96, 64));
        view->sourceBitmap = sheet.get();
        view->drawMode = k.mode;
        view->alphaDraw = k.blended;
        Objects o(6);
        for (size_t i = 0; i < 6; ++i) {
            const auto f = static_cast<float>(i);
            if (k.mode <= 1 || k.mode == 7) {
                // The fifth value is an alpha here, from 60 to 235, but a line width from 1 to 3.5
                // in the shape modes below. The sprites end at x 95, inside the view, while the
                // last shape reaches x 99 and is cut at the edge.
                o.set(i, {4 + 15 * f, 6 + 6 * f, 16, 16, 60 + 35 * f, 0, 0, 240 - 30 * f, 60 + 30 * f, 90});
            } else {
                o.set(i, {4 + 15 * f, 4 + 4 * f, 24 + 15 * f, 40 + 3 * f, 1 + f / 2, 0, 0, 240 - 30 * f, 60 + 30 * f,
                          90});
            }
        }
        // Only plain mode 0 goes without the alpha array, which sets it apart from the blended
        // case of the same mode.
        o.bind(*view, k.mode != 0 || k.blended);
        if (k.mode == 7) view->setupSuperBlit(nullptr, false);
        CDrawContext screen(96, 64);
        screen.setFillColor(CColor{90, 90, 90, 255});
        screen.fillRect(CRect(0, 0, 96, 64));
        // The view would otherwise paint its own background over the grey ground.
        view->drawBackground = false;
        view->draw(&screen);
        EXPECT_TRUE(kxtest::matchesGolden(screen.getSurface(), "widgets", k.name, kxtest::exactWithin(k.tolerance)))
            << k.name;
        // The next pass puts a new view at the same place, and this pass's arrays end with the
        // loop body.
        rig.frame->removeView(view);
    }
}

} // namespace
