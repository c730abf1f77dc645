// The image controls on the widget rig: the drag handle's press, moves and
// release, its hover copy, label and home rectangle inside a view container;
// the background image's offsets; the layer control's bit copy.
#include "KxBackgroundImage.h"
#include "KxDragImage.h"
#include "KxLayerChangeControl.h"
#include "KxViewContainer.h"
#include "KxWidgetRig.h"

#include "CFontDesc.h"

#include <gtest/gtest.h>

#include <climits>

using namespace kxtest;

namespace {

const CColor kImageColour{200, 40, 0, 255};
const CColor kBackColour{0, 0, 0, 255};

// Holds a frame with one drag image at (20, 20, 50, 40), the size of its picture, on a black
// background. The first tick is done in the constructor, so tests start with nothing waiting to be
// drawn.
struct DragRig {
    WidgetRig rig{200, 100};
    std::unique_ptr<CBitmap, void (*)(CBitmap*)> picture = solidBitmap(30, 20, kImageColour);
    KxDragImage* drag;
    explicit DragRig(bool withImage = true) {
        rig.frame->setBackgroundColor(kBackColour);
        drag = new KxDragImage(CRect(20, 20, 50, 40), &rig.listener, 5, rig.frame.get(),
                               withImage ? picture.get() : nullptr);
        rig.frame->addView(drag);
        rig.idle();
    }
    // The pixel once the next tick has drawn what is dirty.
    CColor shown(CPoint p) {
        // Without this tick the pixel could be read before the pending change is drawn.
        rig.idle();
        return rig.pixel(p);
    }
};

bool near(const CColor& a, const CColor& b, int within) {
    // Compares each channel on its own, limits included; blended colours may be one step off
    // through rounding.
    return std::abs(a.red - b.red) <= within && std::abs(a.green - b.green) <= within &&
           std::abs(a.blue - b.blue) <= within && std::abs(a.alpha - b.alpha) <= within;
}

} // namespace

TEST(KxDragImage, ADragReportsItsStepsAndSnapsBackHome) {
    DragRig d;
    // With this mode the whole drag, press to release, must end up as a single undo step, checked
    // at the end.
    d.drag->undoMode = undoWholeState;
    EXPECT_EQ(d.rig.press(CPoint(25, 25)), kMouseEventHandled);
    EXPECT_EQ(d.shown(CPoint(25, 25)), kImageColour) << "shown while dragged";
    d.rig.move(CPoint(35, 30));
    // The view follows the pointer's offset: (25, 25) to (35, 30) is +10, +5, so (20, 20, 50, 40)
    // becomes (30, 25, 60, 45). The mouse rectangle must move along with it.
    EXPECT_EQ(d.drag->getViewSize(), CRect(30, 25, 60, 45));
    EXPECT_EQ(d.drag->getMouseableArea(), CRect(30, 25, 60, 45));
    EXPECT_EQ(d.shown(CPoint(59, 44)), kImageColour);
    EXPECT_EQ(d.shown(CPoint(21, 21)), kBackColour) << "the old place is redrawn";
    d.rig.release(CPoint(35, 30));
    // The value tells the listener the phase: -1 for the press, 0 for a move and 1 for the
    // release.
    EXPECT_EQ(d.rig.listener.values, (std::vector<float>{-1.0f, 0.0f, 1.0f}));
    EXPECT_EQ(d.drag->getViewSize(), CRect(20, 20, 50, 40));
    EXPECT_EQ(d.shown(CPoint(25, 25)), kBackColour) << "hidden again once released";
    EXPECT_EQ(d.rig.plugin.steps(), 1u);
}

TEST(KxDragImage, AStillMoveReportsButNeitherMovesNorRedraws) {
    DragRig d;
    d.rig.press(CPoint(25, 25));
    // The press has asked for a redraw. It is drawn now and the records are cleared, so a
    // rectangle found later can come only from the move.
    d.shown(CPoint(0, 0));
    d.rig.frame->clearRecords();
    // Same point as the press, so the offset is zero: the listener still gets its 0, but the view
    // stays put and asks for no redraw.
    d.rig.move(CPoint(25, 25));
    EXPECT_EQ(d.rig.listener.values, (std::vector<float>{-1.0f, 0.0f}));
    EXPECT_EQ(d.drag->getViewSize(), CRect(20, 20, 50, 40));
    EXPECT_TRUE(d.rig.frame->invalidatedRects().empty());
    d.rig.release(CPoint(25, 25));
}

TEST(KxDragImage, WithoutAnImageNothingIsDrawn) {
    DragRig d(false);
    // A visible hover alpha is set so that the missing image is the one reason nothing appears.
    d.drag->hoverAlpha = 200;
    CPoint p(25, 25);
    d.drag->onMouseEntered(p, 0);
    EXPECT_EQ(d.shown(p), kBackColour);
    d.rig.press(p);
    d.rig.move(CPoint(26, 26));
    EXPECT_EQ(d.shown(p), kBackColour);
    d.rig.release(CPoint(26, 26));
}

TEST(KxDragImage, AHoverShowsACopyAtTheHoverAlpha) {
    DragRig d;
    CPoint p(25, 25);
    EXPECT_EQ(d.drag->onMouseEntered(p, 0), kMouseEventHandled);
    EXPECT_EQ(d.shown(p), kBackColour) << "no hover copy at hover alpha 0";
    // 0x180 & 0xFF = 0x80 = 128, and 200 * 128 / 255 is about 100 while 40 * 128 / 255 is about
    // 20, the colour expected below.
    d.drag->hoverAlpha = 0x180; // only the low byte counts
    d.drag->invalid();
    EXPECT_TRUE(near(d.shown(p), CColor{100, 20, 0, 255}, 1)) << "half of the image over black";
    CPoint outside(100, 80);
    // The handle checks the point itself and declines one outside its rectangle.
    EXPECT_EQ(d.drag->onMouseEntered(outside, 0), kMouseEventNotHandled);
    d.drag->onMouseExited(p, 0);
    EXPECT_EQ(d.shown(p), kBackColour);
}

TEST(KxDragImage, AlphaDrawBlendsTheDraggedImage) {
    DragRig d;
    d.drag->alphaDraw = true;
    d.rig.press(CPoint(25, 25));
    EXPECT_EQ(d.shown(CPoint(25, 25)), kImageColour) << "alpha 255 until the owner sets one";
    // Here alpha is a float on the same 0 to 255 scale, so 128 gives the same half blend as the
    // hover. Setting the field does not ask for a redraw, hence the invalid call.
    d.drag->alpha = 128.0f;
    d.drag->invalid();
    EXPECT_TRUE(near(d.shown(CPoint(25, 25)), CColor{100, 20, 0, 255}, 1));
    d.rig.release(CPoint(25, 25));
}

TEST(KxDragImage, ItsLabelIsDrawnWhileDragging) {
    DragRig d;
    auto font = std::unique_ptr<CFontDesc, void (*)(CFontDesc*)>(new CFontDesc("Arial", 12),
                                                                 [](CFontDesc* f) { f->forget(); });
    d.drag->font = font.get();
    d.drag->fontSize = 12;
    d.drag->fontColor = kWhiteCColor;
    d.drag->label = "Go";
    d.drag->labelFlag = true;
    auto wide = solidBitmap(60, 20, kImageColour);
    d.drag->image = wide.get();
    // The wider image leaves room for the label. The view and homeRect are both set to its 60 by
    // 20 size, so that the release does not go back to the smaller rectangle from the constructor.
    d.drag->setViewSize(CRect(20, 20, 80, 40));
    d.drag->homeRect = CRect(20, 20, 80, 40);
    d.rig.press(CPoint(25, 25));
    d.rig.move(CPoint(45, 45));
    d.shown(CPoint(0, 0));
    // The picture is compared before the release, because a released handle is hidden again.
    EXPECT_TRUE(matchesGolden(d.rig.frame->getBackBuffer()->getSurface(), "widgets", "drag-image-label",
                              meanBelow(0.5)));
    d.rig.release(CPoint(45, 45));
}

TEST(KxDragImage, AContainerMoveShiftsItsHome) {
    WidgetRig rig(300, 200);
    auto picture = solidBitmap(30, 20, kImageColour);
    auto* container = new KxViewContainer(CRect(10, 10, 210, 110), nullptr, 1, rig.frame.get());
    auto* drag = new KxDragImage(CRect(0, 0, 30, 20), &rig.listener, 5, rig.frame.get(), picture.get());
    // The container places the child at its own corner plus the offset: (10, 10) + (20, 10) = (30,
    // 20), and the home follows.
    container->addControl(drag, 20, 10);
    rig.frame->addView(container);
    EXPECT_EQ(drag->homeRect, CRect(30, 20, 60, 40));
    // The container moves by +30, +40, so the child goes from (30, 20) to (60, 60). If homeRect
    // stayed behind, the next release would throw the handle back to its old place.
    container->setViewSize(CRect(40, 50, 240, 150));
    EXPECT_EQ(drag->getViewSize(), CRect(60, 60, 90, 80));
    EXPECT_EQ(drag->homeRect, CRect(60, 60, 90, 80));
    rig.drag(CPoint(65, 65), {CPoint(100, 100)});
    EXPECT_EQ(drag->getViewSize(), CRect(60, 60, 90, 80)) << "the release snaps back to the moved home";
}

TEST(KxBackgroundImage, DrawsFromItsOffsetAndPartsFromTheMatchingOffset) {
    // Four 10-pixel columns of distinct colours; the control shows the middle two.
    auto image = blockBitmap(40, 10, {{CRect(0, 0, 10, 10), stripColour(1)},
                                      {CRect(10, 0, 20, 10), stripColour(2)},
                                      {CRect(20, 0, 30, 10), stripColour(3)},
                                      {CRect(30, 0, 40, 10), stripColour(4)}});
    KxBackgroundImage control(CRect(5, 5, 25, 15), nullptr, 0, nullptr, image.get());
    // View x 5 now shows image column 10, so the second colour fills x 5 to 14 and the third x 15
    // to 24.
    control.imageOffset = CPoint(10, 0);
    COffscreenContext whole(static_cast<CFrame*>(nullptr), 40, 20, kBlackCColor);
    control.draw(&whole);
    EXPECT_EQ(whole.getPoint(CPoint(5, 5)), stripColour(2));
    EXPECT_EQ(whole.getPoint(CPoint(24, 14)), stripColour(3));
    EXPECT_EQ(whole.getPoint(CPoint(25, 5)), kBlackCColor);

    COffscreenContext part(static_cast<CFrame*>(nullptr), 40, 20, kBlackCColor);
    // The update rectangle is cut to the view, leaving (18, 5, 25, 8). Its left edge needs image
    // column 18 - 5 + 10 = 23, the third colour; starting from the plain offset 10 would put the
    // second colour there.
    control.drawRect(&part, CRect(18, 0, 40, 8));
    EXPECT_EQ(part.getPoint(CPoint(18, 5)), stripColour(3));
    EXPECT_EQ(part.getPoint(CPoint(14, 5)), kBlackCColor) << "left of the update rectangle";
    EXPECT_EQ(part.getPoint(CPoint(20, 9)), kBlackCColor) << "below the update rectangle";
    EXPECT_EQ(part.getPoint(CPoint(26, 5)), kBlackCColor) << "right of the view";

    CPoint p(10, 10);
    EXPECT_EQ(control.onMouseDown(p, kLButton, 0), kMouseEventNotHandled);
}

TEST(KxLayerChangeControl, EnteringCopiesTheBitRangeOfItsPattern) {
    struct Case {
        long buttons;
        std::uint32_t expected;
    };
    // Bits 3 to 5 are replaced, not added: the mask loses its bit 4 and takes bits 3 and 5 from
    // the pattern. With the left button held the mask stays as it was.
    for (const Case c : {Case{0, 0b1000'0010'1001u}, Case{kLButton, 0b1000'0001'0001u}}) {
        WidgetRig rig;
        std::uint32_t mask[4] = {0b1000'0001'0001u, 0, 0, 0x80000000u};
        // The first four words are the pattern for entering, the last four the one for leaving.
        // The full second word would show up in mask[1] if the copy ran past bit 5.
        const std::uint32_t patterns[8] = {0b101000u, 0xFFFFFFFFu, 0xFFFFFFFFu, 0, 0, 0, 0, 0};
        auto* layer = new KxLayerChangeControl(CRect(0, 0, 20, 20), nullptr, 0, rig.frame.get());
        layer->visibleKeyMask = mask;
        layer->visibleKey = 0;
        layer->patterns = patterns;
        layer->firstBit = 3;
        layer->lastBit = 5;
        CPoint p(5, 5);
        EXPECT_EQ(layer->onMouseEntered(p, c.buttons), kMouseEventHandled);
        EXPECT_EQ(mask[0], c.expected) << "buttons " << c.buttons;
        EXPECT_EQ(mask[1], 0u);
    }
}

TEST(KxLayerChangeControl, LeavingCopiesTheSecondPatternAndTheRangeStopsAtBit127) {
    WidgetRig rig;
    std::uint32_t mask[4] = {1u, 0, 0, 0};
    // The leaving pattern starts at index 4, so 0xF0 belongs to mask[0] and the full word at index
    // 7 to mask[3].
    const std::uint32_t patterns[8] = {0, 0, 0, 0, 0xF0u, 0, 0, 0xFFFFFFFFu};
    auto* layer = new KxLayerChangeControl(CRect(0, 0, 20, 20), nullptr, 0, rig.frame.get());
    layer->visibleKeyMask = mask;
    layer->patterns = patterns;
    layer->firstBit = 4;
    // The mask holds 4 x 32 = 128 bits; a range not cut at bit 127 would write past its end.
    layer->lastBit = UINT_MAX;
    CPoint p(5, 5);
    EXPECT_EQ(layer->onMouseExited(p, 0), kMouseEventHandled);
    // Bits 0 to 3 lie below firstBit and keep the old 1; the bits above come from 0xF0, which
    // gives 0xF1.
    EXPECT_EQ(mask[0], 0xF1u);
    EXPECT_EQ(mask[3], 0xFFFFFFFFu);
    layer->enabled = false;
    // Set back to 1 because copying again over 0xF1 would give 0xF1 and hide a copy that should
    // not have happened.
    mask[0] = 1u;
    layer->onMouseExited(p, 0);
    EXPECT_EQ(mask[0], 1u) << "a disabled control changes nothing";
}
