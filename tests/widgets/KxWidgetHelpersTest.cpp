/*
 * Tests the small helpers around the widgets: moving and hiding a group of controls, a visibility
 * condition, snapping to a grid, telling clicks from drags, and drawing a background from eight
 * bitmaps and a fill. The mover tests share a scene with one control on the frame and one in a
 * container, and the background tests share a set of bitmaps that differ in size and colour. The
 * slice gesture keeps its state between calls, so its test resets it before each row of the table.
 */
#include "KxWidgetProbe.h"

#include "CBitmap.h"
#include "CDrawContext.h"
#include "KxCondition.h"
#include "KxControlMover.h"
#include "KxFrame.h"
#include "KxGoldenImage.h"
#include "KxInputHelpers.h"
#include "KxResizableBackground.h"
#include "KxViewContainer.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using kxtest::Probe;

// Two probes under one mover: a sits at frame coordinates, while b sits in a container whose
// corner is at (100, 100), so a mix-up of frame and container coordinates shows. The mover is
// declared last and is therefore destroyed before the frame.
struct MoverScene {
    MoverScene() : frame(CRect(0, 0, 300, 200), nullptr, nullptr, nullptr, nullptr, nullptr) {
        a = new Probe("a", CRect(10, 20, 30, 30), &frame, nullptr);
        container = new KxViewContainer(CRect(100, 100, 200, 200), nullptr, 1, &frame);
        b = new Probe("b", CRect(0, 0, 10, 10), &frame, nullptr);
        // Position (5, 6) in the container is (105, 106) on the frame; a move by (3, 4) then gives
        // the (108, 110) expected below.
        container->addControl(b, 5, 6);
        mover.addControl(a);
        mover.addControl(b);
    }
    KxFrame frame;
    Probe* a;
    Probe* b;
    KxViewContainer* container;
    KxControlMover mover;
};

// For checkUpdate a visibility of -1 leaves the controls as they are, 0 hides them, and the
// positive values tried show them. The probes start out visible, so the -1 row proves that nothing
// gets hidden.
TEST(KxControlMover, VisibilityArgumentTable) {
    struct Case {
        float vis;
        bool visibleAfter;
    } cases[] = {{-1.0f, true}, {0.0f, false}, {1.0f, true}, {0.5f, true}};
    for (const auto& c : cases) {
        MoverScene s;
        s.mover.checkUpdate(3.0f, 4.0f, c.vis);
        EXPECT_EQ(s.a->getViewSize(), CRect(13, 24, 33, 34)) << "vis " << c.vis;
        EXPECT_EQ(s.b->getViewSize(), CRect(108, 110, 118, 120)) << "relative to its container";
        EXPECT_EQ(s.a->isVisible(), c.visibleAfter) << "vis " << c.vis;
        EXPECT_EQ(s.b->isVisible(), c.visibleAfter) << "vis " << c.vis;
    }
}

// Here -1 hides the group, unlike in checkUpdate, where it means no change.
TEST(KxControlMover, VisibilityOnlyHidesForMinusOneAndShowsAboveZero) {
    MoverScene s;
    s.mover.markFrameDirty = 1;
    s.mover.checkUpdateVisiblityOnly(-1.0f);
    EXPECT_FALSE(s.a->isVisible());
    EXPECT_FALSE(s.b->isVisible());
    // The qualified call bypasses virtual dispatch and runs CView's own version of the check.
    EXPECT_TRUE(s.frame.CView::isDirty()) << "hiding marks the frame";
    s.mover.checkUpdateVisiblityOnly(1.0f);
    EXPECT_TRUE(s.a->isVisible());
    auto* late = new Probe("late", CRect(0, 0, 5, 5), &s.frame, nullptr);
    // Zero hides as well, and the mover remembers it: the probe added next was never hidden itself
    // and takes over the group's state.
    s.mover.checkUpdateVisiblityOnly(0.0f);
    s.mover.addControl(late);
    EXPECT_FALSE(late->isVisible()) << "joins hidden while the group is hidden";
}

TEST(KxControlMover, ForceUpdateMovesEveryControlAgainToTheSamePlace) {
    MoverScene s;
    // The offsets act as factors on the two arguments: x becomes 10 + 3 * 2 = 16 and y becomes 20
    // + 4 * -1 = 16.
    s.mover.setOffset(2, -1);
    s.mover.checkUpdate(3.0f, 4.0f, -1.0f);
    EXPECT_EQ(s.a->getViewSize(), CRect(16, 16, 36, 26));
    const int before = s.a->moves;
    s.mover.checkUpdate(3.0f, 4.0f, -1.0f);
    EXPECT_EQ(s.a->moves, before) << "no change, no move";
    s.mover.forceUpdate();
    EXPECT_EQ(s.a->moves, before + 1);
    // The place is worked out from the control's starting position and not from where it is now,
    // so a repeated move does not add up.
    EXPECT_EQ(s.a->getViewSize(), CRect(16, 16, 36, 26));
    // The mover keeps the argument as given, 3, and not the scaled distance of 6.
    EXPECT_EQ(s.mover.lastX, 3.0f);
}

TEST(KxViewVisibleCondition, IsTrueWhileTheControlIsVisible) {
    KxFrame frame(CRect(0, 0, 10, 10), nullptr, nullptr, nullptr, nullptr, nullptr);
    auto* c = new Probe("c", CRect(0, 0, 5, 5), &frame, nullptr);
    std::unique_ptr<KxCondition> condition = std::make_unique<KxViewVisibleCondition>(c);
    EXPECT_TRUE(condition->isTrue());
    // The condition asks the control at the time of the call, so a later change shows without any
    // notice to the condition.
    c->setVisible(false);
    EXPECT_FALSE(condition->isTrue());
}

TEST(CalculateMagnetPosition, SnapsToTheNearestGridLine) {
    // With an offset, the plain multiples of the grid attract as well as the shifted ones: for
    // grid 10 and offset 5, 8 and 11 go to 10 while 14 and 17 go to 15. A tie goes to the lower
    // line, 15 to 10, and a grid of 0 returns the position unchanged.
    struct Case {
        int pos, grid, offset, expected;
    } cases[] = {
        {13, 10, 0, 10}, {17, 10, 0, 20}, {17, 10, 5, 15}, {15, 10, 0, 10}, {5, 0, 3, 5},
        {-13, 10, 0, -10}, {11, 10, 5, 10}, {8, 10, 5, 10}, {14, 10, 5, 15}, {29, 10, 0, 30},
    };
    for (const auto& c : cases)
        EXPECT_EQ(calculateMagnetPosition(c.pos, c.grid, c.offset), c.expected)
            << c.pos << ", " << c.grid << ", " << c.offset;
}

TEST(KxSliceMousing, GesturesAreClicksOrDrags) {
    struct Event {
        float pressure, x, y;
    };
    struct Case {
        const char* name;
        float value;
        std::vector<Event> events;
        // A drag reports x + y of the pointer: 0.6 + 0.5 = 1.1 for the sideways drag, 0.25 + 0.9 =
        // 1.15 for the press far above. A vertical move of 0.05 already counts as a drag, one of
        // 0.02 does not.
        float out;    // -1: left alone
        float clicks;
    };
    const std::vector<Case> cases = {
        {"click", 7.0f, {{1, 0.5f, 0.5f}, {1, 0.5f, 0.5f}, {0, 0.5f, 0.5f}}, -1.0f, 1.0f},
        {"sideways drag", 7.0f, {{1, 0.5f, 0.5f}, {1, 0.6f, 0.5f}, {0, 0.6f, 0.5f}}, 1.1f, 0.0f},
        {"drag up", 7.0f, {{1, 0.5f, 0.5f}, {1, 0.5f, 0.45f}}, 0.95f, 0.0f},
        {"small move up stays a click", 7.0f, {{1, 0.5f, 0.5f}, {1, 0.5f, 0.48f}, {0, 0.5f, 0.48f}}, -1.0f, 1.0f},
        {"press far below the value's row", 7.0f, {{1, 0.5f, 0.2f}}, 0.7f, 0.0f},
        {"press far above the value's row", 12.0f, {{1, 0.25f, 0.9f}}, 1.15f, 0.0f},
        {"row 2 over value 0 is a click", 0.0f, {{1, 0.5f, 0.85f}, {0, 0.5f, 0.85f}}, -1.0f, 1.0f},
    };
    for (const auto& c : cases) {
        // Some rows end with the button still pressed; without the reset the next row would
        // continue that gesture.
        kxSliceMousingReset();
        float out = -1.0f, clicks = 0.0f;
        for (const auto& e : c.events) kxSliceMousing(e.pressure, e.x, e.y, c.value, out, clicks);
        EXPECT_FLOAT_EQ(out, c.out) << c.name;
        EXPECT_EQ(clicks, c.clicks) << c.name;
    }
}

// A bitmap of pixel memory in one colour with a darker first row and column,
// so that tiles and corners show where they start.
CBitmap* solid(KxFrame& frame, int w, int h, CColor c) {
    // The caller gets a reference of its own and has to give it back with forget.
    auto* b = new CBitmap(frame, w, h);
    unsigned char* px = b->getBits();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool mark = x == 0 || y == 0;
            // Four bytes to a pixel in the order alpha, red, green, blue, with no padding between
            // the rows.
            unsigned char* p = px + 4 * (y * w + x);
            p[0] = 255;
            p[1] = mark ? c.red / 2 : c.red;
            p[2] = mark ? c.green / 2 : c.green;
            p[3] = mark ? c.blue / 2 : c.blue;
        }
    // The pixels were written straight into the memory, so the bitmap has to be told that they
    // changed.
    b->setBitsDirty();
    return b;
}

// The parts differ in colour and size, so a swapped or misplaced part changes the picture. The
// assignments go by index and depend on the order of the list. The frame passed in must outlive
// this object.
struct NinePart {
    explicit NinePart(KxFrame& frame) {
        bitmaps = {solid(frame, 6, 5, {220, 60, 60, 255}),  solid(frame, 7, 5, {60, 220, 60, 255}),
                   solid(frame, 9, 5, {240, 200, 40, 255}), solid(frame, 6, 4, {60, 60, 220, 255}),
                   solid(frame, 7, 4, {220, 60, 220, 255}), solid(frame, 9, 4, {40, 200, 240, 255}),
                   solid(frame, 6, 8, {250, 140, 40, 255}), solid(frame, 7, 8, {140, 40, 250, 255})};
        bg.topLeft = bitmaps[0];
        bg.topRight = bitmaps[1];
        bg.top = bitmaps[2];
        bg.bottomLeft = bitmaps[3];
        bg.bottomRight = bitmaps[4];
        bg.bottom = bitmaps[5];
        bg.left = bitmaps[6];
        bg.right = bitmaps[7];
        bg.fillColor = CColor{30, 30, 30, 255};
        bg.enabled = true;
    }
    ~NinePart() {
        for (CBitmap* b : bitmaps) b->forget();
    }
    std::vector<CBitmap*> bitmaps;
    KxResizableBackground bg;
};

TEST(KxResizableBackground, TiledAndPlainMatchTheirGoldensExactly) {
    KxFrame frame(CRect(0, 0, 10, 10), nullptr, nullptr, nullptr, nullptr, nullptr);
    NinePart nine(frame);
    for (bool plain : {false, true}) {
        // The target of 56 by 42 pixels leaves 43 by 33 between the corners, which is no multiple
        // of the 9-pixel wide or 8-pixel high tiles, so the cut last tiles are covered too.
        CDrawContext ctx(64, 48);
        ctx.setFillColor(CColor{255, 255, 255, 255});
        ctx.fillRect(CRect(0, 0, 64, 48));
        nine.bg.plain = plain;
        nine.bg.draw(CRect(4, 3, 60, 45), &ctx);
        EXPECT_TRUE(kxtest::matchesGolden(ctx.getSurface(), "widgets",
                                          plain ? "resizable-background-plain" : "resizable-background-tiled",
                                          kxtest::exactWithin(0)));
    }
}

TEST(KxResizableBackground, DisabledDrawsNothing) {
    KxFrame frame(CRect(0, 0, 10, 10), nullptr, nullptr, nullptr, nullptr, nullptr);
    NinePart nine(frame);
    nine.bg.enabled = false;
    CDrawContext ctx(20, 20);
    ctx.setFillColor(CColor{255, 255, 255, 255});
    ctx.fillRect(CRect(0, 0, 20, 20));
    nine.bg.draw(CRect(0, 0, 20, 20), &ctx);
    // All 400 pixels are looked at; the assertion stops at the first wrong one instead of
    // reporting hundreds.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) ASSERT_EQ(ctx.getPoint(CPoint(x, y)), (CColor{255, 255, 255, 255}));
}

} // namespace
