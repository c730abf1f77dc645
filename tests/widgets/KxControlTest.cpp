/*
 * Puts single controls into a small frame and checks visibility, hit testing, placement
 * arithmetic, timed info display, shadow drawing, undo steps and modal handling. The table-driven
 * tests that move a control build a new one for each row, so a move cannot carry over into the
 * next case. Stack controls are declared after their frame and so die before it, which matters
 * because a dying control takes itself out of the frame's registry. Time comes from a clock
 * advanced by hand, and each advance is followed by an idle of the frame before the result is
 * checked.
 */
#include "KxWidgetProbe.h"

#include "CBitmap.h"
#include "CDrawContext.h"
#include "CFRunLoop.h"
#include "KxControl.h"
#include "KxFrame.h"
#include "KxSystemInfo.h"
#include "KxUndoManager.h"
#include "KxUndoTestPlugin.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {

using kxtest::Probe;
using kxtest::ProbeLog;

// The default null effect leaves the frame without a plug-in; the undo tests pass one, because the
// undo manager is reached through it.
std::unique_ptr<KxFrame> makeFrame(int w = 200, int h = 200, KxPluginBase* effect = nullptr) {
    return std::make_unique<KxFrame>(CRect(0, 0, w, h), nullptr, nullptr, nullptr, effect, nullptr);
}

struct VisibilityCase {
    int key;
    std::uint32_t word;
    // Key 36 belongs to word 1, bit 4, since 36 = 32 + 4. Key 140 would be word 4 by division, one
    // past the end, so it is looked up in word 3 at bit 140 mod 32 = 12.
    int wordIndex;
    bool ownFlag;
    bool expected;
};

TEST(KxControl, VisibilityFollowsTheKeyBitOfTheMaskWord) {
    const VisibilityCase cases[] = {
        {100, 1u << 4, 3, true, true},   // key 100: word 3, bit 4
        {100, 0u, 3, true, false},       // bit clear: hidden although visible is set
        {100, 1u << 4, 3, false, false}, // own flag clear
        {4, 1u << 4, 0, true, true},
        {36, 1u << 4, 1, true, true},
        {140, 1u << 12, 3, true, true}, // above 127: word 3, bit key mod 32
        {-1, 0xFFFFFFFFu, 0, true, false},
    };
    auto frame = makeFrame();
    for (const auto& c : cases) {
        // All other words stay 0, so a lookup in the wrong word shows up as a hidden control. The
        // array is declared ahead of the control that refers to it and outlives it.
        std::uint32_t mask[4] = {0, 0, 0, 0};
        mask[c.wordIndex] = c.word;
        KxControl control(CRect(0, 0, 10, 10), nullptr, 0, frame.get());
        control.visibleKeyMask = mask;
        control.visibleKey = c.key;
        control.setVisible(c.ownFlag);
        EXPECT_EQ(control.isVisible(), c.expected) << "key " << c.key;
    }
    KxControl free(CRect(0, 0, 10, 10), nullptr, 0, frame.get());
    EXPECT_TRUE(free.isVisible()) << "no mask: always visible by mask";
}

// Both ends of the rectangle count as inside: for (10, 10, 50, 40) x may be 10 to 50 and y may go
// down to 40.
TEST(KxControl, APressOnTheRightOrBottomEdgeIsTakenAndOnePixelOutsideIsNot) {
    struct Case {
        CPoint p;
        CMouseEventResult expected;
    } cases[] = {
        {{50, 20}, kMouseEventHandled},    {{51, 20}, kMouseEventNotHandled}, {{20, 40}, kMouseEventHandled},
        {{20, 41}, kMouseEventNotHandled}, {{10, 10}, kMouseEventHandled},    {{9, 10}, kMouseEventNotHandled},
    };
    auto frame = makeFrame();
    KxControl control(CRect(10, 10, 50, 40), nullptr, 0, frame.get());
    for (auto& c : cases) EXPECT_EQ(control.onMouseDown(c.p, kLButton, 0), c.expected) << c.p.x << "," << c.p.y;
    control.setMouseEnabled(false);
    // The point lies well inside the rectangle, so the disabled mouse is the one reason left for
    // the refusal.
    CPoint inside(20, 20);
    EXPECT_EQ(control.onMouseDown(inside, kLButton, 0), kMouseEventNotHandled);
}

// Without a frame the font colour is white and the size 0; with one, the colour is black and the
// size is the frame's.
TEST(KxControl, AControlWithoutAFrameIsNotRegisteredAndHasTheKitDefaults) {
    KxControl control(CRect(0, 0, 10, 10), nullptr, 7, nullptr);
    EXPECT_EQ(control.fontColor, kWhiteCColor);
    EXPECT_EQ(control.font, nullptr);
    EXPECT_EQ(control.fontSize, 0);
    EXPECT_EQ(control.getAdditionalID(), -1);
    EXPECT_EQ(control.getAdditionalIDOffset(), -1);
    EXPECT_STREQ(control.getInfoText(), "no info");

    auto frame = makeFrame();
    // Set before the control is built, because the control takes its font size over during
    // construction.
    frame->fontSize = 13;
    // Allocated with new so that it can be deleted while the frame still lives and the registry
    // can be seen going from one entry to none.
    auto* registered = new KxControl(CRect(0, 0, 10, 10), nullptr, 1, frame.get());
    EXPECT_EQ(registered->fontColor, kBlackCColor);
    EXPECT_EQ(registered->fontSize, 13);
    ASSERT_EQ(frame->controls.size(), 1u);
    delete registered;
    EXPECT_TRUE(frame->controls.empty()) << "a deleted control leaves the registry";
}

// The gap to the anchor is 10. With width 50 and anchor left 61 the left side gives 61 - 10 - 50 =
// 1, which is used; at 60 it would give 0, so the control goes right to 100 + 10 = 110. Vertically
// it is centred on the anchor.
TEST(KxControl, AutoPlacementGoesRightAtAnchorLeft60AndLeftAt61) {
    auto frame = makeFrame(400, 200);
    KxControl info(CRect(0, 0, 50, 20), nullptr, 0, frame.get());
    info.autoPlacement(CRect(60, 40, 100, 60));
    EXPECT_EQ(info.getViewSize(), CRect(110, 40, 160, 60));
    info.autoPlacement(CRect(61, 40, 100, 60));
    EXPECT_EQ(info.getViewSize(), CRect(1, 40, 51, 60));
    info.autoPlacement(CRect(-40, 0, -20, 4)); // right of an anchor at the far left, top clamped to 0
    EXPECT_EQ(info.getViewSize(), CRect(0, 0, 50, 20));
    // With automatic placement off the call changes nothing, so the rectangle of the previous call
    // is expected again.
    info.autoPlace = false;
    info.autoPlacement(CRect(200, 100, 220, 120));
    EXPECT_EQ(info.getViewSize(), CRect(0, 0, 50, 20));
}

// Along the chosen side the gap of 5 separates the two rectangles; across it the control is
// centred on the anchor. For side 0 the right edge is 100 - 5 = 95, and the top is the anchor's
// middle 110 less 5, half of 11 without the fraction, which gives 105.
TEST(KxControl, CalcPositionPlacesBesideTheAnchorOnEachSide) {
    const CRect anchor(100, 100, 140, 120);
    const CRect size(0, 0, 30, 11);
    struct Case {
        int side;
        CRect expected;
    } cases[] = {
        {0, CRect(65, 105, 95, 116)},  // left, right edge at 100 - 5
        {1, CRect(145, 105, 175, 116)}, // right
        {2, CRect(105, 84, 135, 95)},   // above, bottom at 100 - 5
        {3, CRect(105, 125, 135, 136)}, // below
        {4, CRect(0, 0, 30, 11)},       // any other side
    };
    for (const auto& c : cases) EXPECT_EQ(calcPosition(c.side, anchor, size, 5), c.expected) << "side " << c.side;
    // The raw position is left 10 - 5 - 30 = -25 and top 4 - 5 = -1; both are raised to 0 and the
    // size is kept.
    EXPECT_EQ(calcPosition(0, CRect(10, 2, 20, 6), size, 5), CRect(0, 0, 30, 11)) << "pulled back to 0, 0";
}

// Modes 1 and 2 move down by a and by half of a, with halves cut toward zero, so 11 gives 5 and
// -11 gives -5. Mode 3 moves the bottom edge alone and so stretches the control. Modes 4 and 6
// move right by b, mode 5 by half of it. Mode 7 moves down by a times f, 10 x 1.5 = 15, but not
// above 0: 20 - 40 ends at 0. Modes 0 and 8 leave it in place.
TEST(KxControl, AdjustAlignmentMovesByMode) {
    struct Case {
        int mode, a, b;
        float f;
        CRect expected;
    } cases[] = {
        {1, 10, 6, 1.5f, CRect(10, 30, 40, 60)},  {2, 11, 6, 1.5f, CRect(10, 25, 40, 55)},
        {2, -11, 6, 1.5f, CRect(10, 15, 40, 45)}, {3, 10, 6, 1.5f, CRect(10, 20, 40, 60)},
        {4, 10, 6, 1.5f, CRect(16, 20, 46, 50)},  {5, 10, 7, 1.5f, CRect(13, 20, 43, 50)},
        {6, 10, 6, 1.5f, CRect(16, 20, 46, 50)},  {7, 10, 6, 1.5f, CRect(10, 35, 40, 65)},
        {7, -40, 6, 1.0f, CRect(10, 0, 40, 30)},  {8, 10, 6, 1.5f, CRect(10, 20, 40, 50)},
        {0, 10, 6, 1.5f, CRect(10, 20, 40, 50)},
    };
    auto frame = makeFrame();
    for (const auto& c : cases) {
        KxControl control(CRect(10, 20, 40, 50), nullptr, 0, frame.get());
        control.adjustAlignment(c.mode, c.a, c.b, c.f);
        EXPECT_EQ(control.getViewSize(), c.expected) << "mode " << c.mode << " a " << c.a;
        // The mouse area has to follow the view, or clicks would still land at the old place.
        EXPECT_EQ(control.getMouseableArea(), c.expected) << "mode " << c.mode;
    }
}

TEST(KxControl, FixPositionPullsTheControlIntoTheFrame) {
    auto frame = makeFrame(200, 100);
    struct Case {
        CRect from, expected;
    } cases[] = {
        {CRect(-5, 10, 45, 30), CRect(0, 10, 50, 30)},
        {CRect(180, 90, 220, 120), CRect(160, 70, 200, 100)},
        {CRect(10, -3, 20, 7), CRect(10, 0, 20, 10)},
        {CRect(10, 10, 20, 20), CRect(10, 10, 20, 20)},
    };
    for (const auto& c : cases) {
        Probe control("c", c.from, frame.get(), nullptr);
        control.fixPosition();
        EXPECT_EQ(control.getViewSize(), c.expected);
        // The second case is off on both axes, 20 to the right and 20 below, and still counts one
        // move: the corrected rectangle is worked out first and set once.
        EXPECT_EQ(control.moves, c.from == c.expected ? 0 : 1) << "set only when it differs";
    }
}

TEST(KxControl, InfoShowsTwoMillisecondsAfterEnteringAndHidesFiveAfterLeaving) {
    kxmac::ManualClock clock;
    auto frame = makeFrame();
    auto* control = new Probe("c", CRect(50, 50, 80, 70), frame.get(), nullptr);
    auto* inPlace = new Probe("inplace", CRect(50, 72, 80, 80), frame.get(), nullptr);
    auto* placed = new Probe("placed", CRect(0, 0, 40, 10), frame.get(), nullptr);
    frame->addView(control);
    // The two companions differ in placement: this one appears where it already lies, while the
    // one given to setMouseControl is placed beside the control when shown.
    control->setMouseOverControl(inPlace);
    control->setMouseControl(placed);
    EXPECT_FALSE(inPlace->isVisible());
    // Idle runs before the pointer enters, because the show time is computed from the frame's
    // clock.
    frame->idle();
    CPoint p(60, 60);
    control->onMouseEntered(p, 0);
    EXPECT_EQ(control->infoShowTime, frame->clock + 2);
    clock.advanceMs(2);
    frame->idle();
    // The comparison is strict: at exactly 2 ms nothing shows, at 3 ms it does. Hiding works
    // alike, still shown at 5 ms and gone at 6.
    EXPECT_FALSE(control->infoShown) << "not yet: the clock must pass the time";
    clock.advanceMs(1);
    frame->idle();
    EXPECT_TRUE(control->infoShown);
    EXPECT_TRUE(inPlace->isVisible());
    EXPECT_TRUE(placed->isVisible());
    // The left side would give 50 - 10 - 40 = 0, which is not enough, so it goes to 80 + 10 = 90.
    // Its top is the control's middle 60 less half its height, 55.
    EXPECT_EQ(placed->getViewSize(), CRect(90, 55, 130, 65)) << "auto-placed right of the control";

    control->onMouseExited(p, 0);
    clock.advanceMs(5);
    frame->idle();
    EXPECT_TRUE(control->infoShown);
    clock.advanceMs(1);
    frame->idle();
    EXPECT_FALSE(control->infoShown);
    EXPECT_FALSE(inPlace->isVisible());
    EXPECT_FALSE(placed->isVisible());
}

TEST(KxControl, DropShadowRingsBlendBlackOverTheBackgroundPixelByPixel) {
    auto frame = makeFrame();
    KxControl control(CRect(0, 0, 10, 10), nullptr, 0, frame.get());
    CDrawContext ctx(40, 40);
    ctx.setFillColor(CColor{255, 255, 255, 255});
    ctx.fillRect(CRect(0, 0, 40, 40));
    CRect r(5, 5, 20, 20);
    control.drawShadow(&ctx, &r);
    // Black of alpha a over white leaves 255 - a, so the innermost ring reads 127 and the
    // outermost 207.
    const int alphas[5] = {128, 108, 88, 68, 48};
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            int expected = 255;
            for (int i = 0; i < 5; ++i) {
                // The right-hand column owns the corner pixel of its ring and the bottom row stops
                // one pixel short of it. A corner blended twice would come out darker, about 63
                // instead of 127 in the first ring.
                if (x == 20 + i && y >= 5 + i + 1 && y <= 20 + i) expected = 255 - alphas[i];
                if (y == 20 + i && x >= 5 + i + 1 && x <= 20 + i - 1) expected = 255 - alphas[i];
            }
            const CColor c = ctx.getPoint(CPoint(x, y));
            // One step of difference is allowed for rounding in the blend.
            ASSERT_LE(std::abs(c.red - expected), 1) << x << "," << y;
            ASSERT_EQ(c.red, c.green);
            ASSERT_EQ(c.red, c.blue);
            ASSERT_EQ(c.alpha, 255);
        }
}

// The undo plug-in with a context and an undo manager, as the product's object has.
class UndoPluginWithContext : public kxtest::UndoTestPlugin {
public:
    UndoPluginWithContext() : info(1, nullptr, nullptr, &undo) {
        undo.setPluginBase(this);
        // Parameter 3 is the tag of the controls in the undo tests, so a mode 1 edit records index
        // 3.
        undo.singleValueParams = {3};
    }
    // Asked again at edit time, so a test can take the context away and give it back while the
    // same control lives.
    KxSystemInfo* getSysInfo() override { return withContext ? &info : nullptr; }
    // Declared ahead of info, which receives its address on construction and is destroyed before
    // it.
    KxUndoManager undo;
    KxSystemInfo info;
    bool withContext = true;
};

TEST(KxControl, BeginEditOpensTheUndoStepOfItsMode) {
    struct Case {
        int mode;
        size_t steps;
        int index;
    } cases[] = {{0, 0, 0}, {1, 1, 3}, {2, 1, -1}, {5, 0, 0}};
    for (const auto& c : cases) {
        // A new plug-in per row starts with no entries, and it stands before the frame that points
        // to it.
        UndoPluginWithContext plugin;
        auto frame = makeFrame(100, 100, &plugin);
        KxControl control(CRect(0, 0, 10, 10), nullptr, 3, frame.get());
        control.undoMode = c.mode;
        control.KxBeginEdit();
        ASSERT_EQ(plugin.undo.entries.size(), c.steps) << "mode " << c.mode;
        // Modes that open no step leave the list empty, where back() would be undefined.
        if (c.steps == 1) {
            EXPECT_EQ(plugin.undo.entries.back()->index, c.index) << "mode " << c.mode;
        }
    }
}

TEST(KxControl, BeginEditWithoutFrameOrContextOpensNoStep) {
    UndoPluginWithContext plugin;
    KxControl frameless(CRect(0, 0, 10, 10), nullptr, 3, nullptr);
    frameless.undoMode = 2;
    frameless.KxBeginEdit();
    EXPECT_TRUE(plugin.undo.entries.empty());
    plugin.withContext = false;
    auto frame = makeFrame(100, 100, &plugin);
    KxControl control(CRect(0, 0, 10, 10), nullptr, 3, frame.get());
    control.undoMode = 2;
    control.KxBeginEdit();
    control.KxBeginEditChunkClass(nullptr);
    EXPECT_TRUE(plugin.undo.entries.empty());
    plugin.withContext = true;
    // The same control now opens a step, which shows that the empty list before came from the
    // missing context and not from the setup.
    control.KxBeginEditChunkClass(&plugin.state);
    EXPECT_EQ(plugin.undo.entries.size(), 1u);
}

TEST(KxControl, ShowModalInModeSevenDoesNotRememberTheModalBefore) {
    auto frame = makeFrame();
    Probe first("first", CRect(0, 0, 10, 10), frame.get(), nullptr);
    Probe second("second", CRect(20, 0, 30, 10), frame.get(), nullptr);
    first.showModal(kModalAll);
    second.showModal(kModalPassOutside);
    EXPECT_EQ(frame->modalControl, &second);
    second.looseFocus();
    EXPECT_EQ(frame->modalControl, nullptr);
    // No modal is left at this point, so the second round starts from the same state as the first
    // and differs in the mode of the second control alone.
    first.showModal(kModalAll);
    second.showModal(kModalAll);
    second.looseFocus();
    EXPECT_EQ(frame->modalControl, &first) << "other modes give the modal back";
}

} // namespace
