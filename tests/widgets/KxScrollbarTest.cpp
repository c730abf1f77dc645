/*
 * Drives both scroll bars through a test frame with injected mouse and wheel events, and checks
 * the floats they share with their owner, the drawn pixels and the reports to a listener. With a
 * scrolled view set, the thumb follows the ratio of visible to virtual height; without one, the
 * bar works in zoom mode and the thumb follows the zoom. Presses are tested against the thumb as
 * last drawn, so a test that moves the position itself has to idle the frame before pressing.
 * Templates run the same expectations on both bars where they behave alike.
 */
#include "KxControlTestKit.h"
#include "KxGoldenImage.h"
#include "KxScrollbarX.h"
#include "KxScrollbarY.h"

#include <gtest/gtest.h>

namespace {

using kxtest::RecordingListener;

// A list of a given virtual height that records wheel events.
class FakeList : public KxControl {
public:
    // The rectangle gives the visible height and the third argument the virtual one. Their ratio
    // sets the thumb size.
    FakeList(KxFrame* frame, CRect r, long virtualHeight) : KxControl(r, nullptr, 0, frame), height(virtualHeight) {}
    long getVirtualHeight() override { return height; }
    // Returns true so that the wheel counts as handled, and keeps the point because the bar passes
    // on a different one than it received.
    bool onWheel(const CPoint& where, const float& distance, const long&) override {
        wheels.push_back({where, distance});
        return true;
    }
    long height;
    std::vector<std::pair<CPoint, float>> wheels;
};

// Bars at (0, 0)-(10, height) scrolling a list of 50 visible pixels.
template <class Bar>
struct ScrollRig {
    // Declared first, so the clock is in place before the frame is made and is still there when
    // the frame is destroyed.
    kxmac::ManualClock clock;
    std::unique_ptr<KxFrame> frame = kxtest::frameOf(100, 120);
    RecordingListener listener;
    // The bar is bound to these two floats: it writes its moves here, and a test can move the
    // thumb by assigning to them.
    float zoom = 0.0f, position = 0.0f;
    FakeList* list;
    Bar* bar;
    ScrollRig(long virtualHeight, long height = 100) {
        list = new FakeList(frame.get(), CRect(20, 0, 80, 50), virtualHeight);
        bar = new Bar(CRect(0, 0, 10, height), &listener, 9, frame.get(), zoom, position);
        // This puts the bar in scroll mode, so it has to happen before the first draw.
        bar->scrolledView = list;
        frame->addView(list);
        frame->addView(bar);
        // Draws once, which gives the thumb a place that presses can hit.
        frame->idle();
    }
    // Rows of column x (0 .. 119) drawn in colour c.
    std::vector<long> rowsOf(const CColor& c, long x = 5) {
        // The qualified name runs the CFrame version, not an override. All 120 rows are scanned,
        // so a thumb drawn below a 100-pixel bar would show up too.
        frame->CFrame::redrawAll();
        std::vector<long> rows;
        for (long y = 0; y < 120; ++y)
            if (frame->getBackBuffer()->getPoint(CPoint(x, y)) == c) rows.push_back(y);
        return rows;
    }
    // Sends the button release only when the press began a drag; a press on the track answers that
    // it wants no further events. The idle then redraws the thumb, so the next press meets it at
    // its new place.
    long press(long y) {
        const CMouseEventResult r = frame->injectMouseDown(CPoint(5, y), kLButton);
        if (r == kMouseEventHandled) frame->injectMouseUp(CPoint(5, y), 0);
        frame->idle();
        return r;
    }
};

template <class Bar>
void expectHalfThumbAndHalfPages() {
    // 50 of 100 pixels are visible, so the thumb is 50 of the bar's 100 and has 50 to travel. At
    // position 0 it covers rows 0 to 49, and the press at 80 falls below it.
    ScrollRig<Bar> rig(100);
    EXPECT_EQ(rig.bar->getScrollBarHeight(), 50);
    EXPECT_EQ(rig.rowsOf(kWhiteCColor).size(), 50u);
    EXPECT_EQ(rig.press(80), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_FLOAT_EQ(rig.position, 0.5f);
    // The thumb now starts at 0.5 x 50 = 25, so row 20 is above it and the press pages back.
    rig.press(20);
    EXPECT_FLOAT_EQ(rig.position, 0.0f);
    rig.position = 0.8f;
    rig.frame->idle(); // thumb drawn at 40 .. 90
    // Row 95 is below the thumb, and 0.8 + 0.5 would pass the end.
    rig.press(95);
    EXPECT_FLOAT_EQ(rig.position, 1.0f) << "clamped at 1";
    const auto rows = rig.rowsOf(kWhiteCColor);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.front(), 50);
    EXPECT_EQ(rows.back(), 99) << "position 1 touches the bottom";
}

TEST(KxScrollbarY, AListTwiceItsViewGivesAHalfThumbAndHalfPages) { expectHalfThumbAndHalfPages<KxScrollbarY>(); }
TEST(KxScrollbarX, AListTwiceItsViewGivesAHalfThumbAndHalfPages) { expectHalfThumbAndHalfPages<KxScrollbarX>(); }

TEST(KxScrollbarY, TheThumbIsAtLeastItsPartsOrFifteenPixels) {
    auto part = kxtest::solidBitmap(8, 10, kxtest::stripColour(1));
    ScrollRig<KxScrollbarY> rig(5000);
    // The ratio alone would give 100 x 50 / 5000 = 1 pixel, too small to grab.
    EXPECT_EQ(rig.bar->getScrollBarHeight(), 15);
    rig.bar->thumbTopBitmap = rig.bar->thumbMiddleBitmap = rig.bar->thumbBottomBitmap = part.get();
    // Three parts of 10 pixels each raise the minimum to 30, so that they fit without overlapping.
    EXPECT_EQ(rig.bar->getScrollBarHeight(), 30);
}

template <class Bar>
void expectAFittingListShowsNoThumb() {
    // Virtual and visible height are both 50. The press is still answered as handled, but it
    // starts no drag, moves nothing and reports nothing.
    ScrollRig<Bar> rig(50);
    EXPECT_TRUE(rig.rowsOf(kWhiteCColor).empty());
    EXPECT_EQ(rig.press(80), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_FLOAT_EQ(rig.position, 0.0f);
    EXPECT_FALSE(rig.bar->dragging);
    EXPECT_TRUE(rig.listener.values.empty());
}

TEST(KxScrollbarY, AFittingListShowsNoThumbAndIgnoresPresses) { expectAFittingListShowsNoThumb<KxScrollbarY>(); }
TEST(KxScrollbarX, AFittingListShowsNoThumbAndIgnoresPresses) { expectAFittingListShowsNoThumb<KxScrollbarX>(); }

TEST(KxScrollbarY, DraggingTheThumbMovesThePositionByItsTravel) {
    // The thumb is 100 x 50 / 200 = 25, so a drag of 30 pixels over a travel of 75 moves the
    // position by 0.4.
    ScrollRig<KxScrollbarY> rig(200); // thumb 25, travel 75
    ASSERT_EQ(rig.frame->injectMouseDown(CPoint(5, 10), kLButton), kMouseEventHandled);
    rig.frame->injectMouseMoved(CPoint(5, 40), kLButton);
    EXPECT_FLOAT_EQ(rig.position, 0.4f);
    rig.frame->injectMouseMoved(CPoint(5, 500), kLButton);
    EXPECT_FLOAT_EQ(rig.position, 1.0f);
    rig.frame->injectMouseUp(CPoint(5, 500), 0);
    EXPECT_TRUE(rig.listener.values.empty()) << "the Y bar does not report moves";
    EXPECT_FALSE(rig.bar->dragging);
}

TEST(KxScrollbarX, TheXBarReportsEveryMove) {
    ScrollRig<KxScrollbarX> rig(200);
    rig.frame->injectMouseDown(CPoint(5, 10), kLButton);
    // With a scrolled view the X bar also follows y. The repeated 30 and the overshoot to 5000 are
    // reported like the others, which makes four.
    for (long y : {20, 30, 30, 5000}) rig.frame->injectMouseMoved(CPoint(5, y), kLButton);
    EXPECT_EQ(rig.listener.values.size(), 4u);
    EXPECT_FLOAT_EQ(rig.position, 1.0f);

    kxmac::ManualClock clock;
    auto frame = kxtest::frameOf(200, 50);
    RecordingListener listener;
    float zoom = 0.0f, position = 0.0f;
    // No scrolled view this time, so the bar is in zoom mode: moving along x changes the position,
    // moving across in y the zoom.
    auto* bar = new KxScrollbarX(CRect(0, 0, 100, 20), &listener, 1, frame.get(), zoom, position);
    bar->zoomMax = 0.5f;
    frame->addView(bar);
    frame->injectMouseDown(CPoint(50, 10), kLButton);
    frame->injectMouseMoved(CPoint(70, 10), kLButton);
    // 20 pixels along give 0.1.
    EXPECT_FLOAT_EQ(position, 0.1f);
    frame->injectMouseMoved(CPoint(70, 210), kLButton);
    EXPECT_FLOAT_EQ(zoom, 0.5f) << "held to zoomMax";
    frame->injectMouseMoved(CPoint(70, 210), kLButton);
    EXPECT_EQ(listener.values.size(), 3u) << "also a move that changes nothing";
}

template <class Bar>
void expectAFullThumbIgnoresDrags() {
    // The thumb is longer than the bar, which leaves a travel of -1. Dividing the drag by that
    // would send the position the wrong way, so the drag has to be left out altogether.
    ScrollRig<Bar> rig(100, 14); // minimum thumb 15 on a 14-pixel bar
    EXPECT_EQ(rig.bar->getScrollBarHeight(), 15);
    // Starting in the middle makes a move in either direction visible.
    rig.position = 0.5f;
    ASSERT_EQ(rig.frame->injectMouseDown(CPoint(5, 5), kLButton), kMouseEventHandled);
    rig.frame->injectMouseMoved(CPoint(5, 9), kLButton);
    EXPECT_FLOAT_EQ(rig.position, 0.5f);
    rig.frame->injectMouseUp(CPoint(5, 9), 0);
}

TEST(KxScrollbarY, AThumbThatFillsTheBarIgnoresDrags) { expectAFullThumbIgnoresDrags<KxScrollbarY>(); }
TEST(KxScrollbarX, AThumbThatFillsTheBarIgnoresDrags) { expectAFullThumbIgnoresDrags<KxScrollbarX>(); }

TEST(KxScrollbarY, TheWheelGoesToTheScrolledViewInsideItsTopLeftCorner) {
    ScrollRig<KxScrollbarY> rig(200);
    EXPECT_TRUE(rig.frame->injectWheel(CPoint(5, 50), -3.0f));
    ASSERT_EQ(rig.list->wheels.size(), 1u);
    // The bar replaces the pointer's place with the list's top left corner plus one pixel, (20, 0)
    // to (21, 1). The real point lies over the bar, outside the list. The distance goes through
    // unchanged.
    EXPECT_EQ(rig.list->wheels[0].first, CPoint(21, 1));
    EXPECT_FLOAT_EQ(rig.list->wheels[0].second, -3.0f);
    CPoint outside(50, 110);
    // The wheel is refused when the point is outside the bar, and below also when there is no view
    // to pass it to.
    EXPECT_FALSE(rig.bar->onWheel(outside, 1.0f, 0));
    rig.bar->scrolledView = nullptr;
    CPoint inside(5, 50);
    EXPECT_FALSE(rig.bar->onWheel(inside, 1.0f, 0));
}

TEST(KxScrollbarY, AnIdleRedrawsTheBarWhenTheThumbMoved) {
    ScrollRig<KxScrollbarY> rig(200);
    rig.frame->clearRecords();
    // Nothing has moved since the last draw, so idling must not draw at all.
    rig.frame->idle();
    EXPECT_TRUE(rig.frame->drawnRects().empty());
    rig.position = 0.5f;
    rig.frame->idle();
    EXPECT_FALSE(rig.frame->drawnRects().empty());
    // 0.5 x 75 = 37.5, cut to 37.
    EXPECT_EQ(rig.bar->lastThumbTop, 37);
}

// Zoom mode: a 105-pixel Y bar at zoom 0.5.
struct ZoomRig {
    kxmac::ManualClock clock;
    std::unique_ptr<KxFrame> frame = kxtest::frameOf(50, 120);
    RecordingListener listener;
    float zoom = 0.5f, position = 0.0f;
    KxScrollbarY* bar;
    ZoomRig() {
        // No scrolled view is set, so zoom and position alone place the thumb.
        bar = new KxScrollbarY(CRect(0, 0, 10, 105), &listener, 3, frame.get(), zoom, position);
        frame->addView(bar);
    }
    // Rows of column 4 in one of the colours, from row `from` to row 104 - from.
    long rowsIn(const std::vector<CColor>& colours, long from = 1) {
        frame->CFrame::redrawAll();
        long n = 0;
        // The frame lines at rows 0 and 104 are white like the plain thumb and would be counted
        // with it, so the default start of 1 leaves them out.
        for (long y = from; y < 105 - from; ++y) {
            const CColor c = frame->getBackBuffer()->getPoint(CPoint(4, y));
            for (const auto& k : colours) n += c == k ? 1 : 0;
        }
        return n;
    }
};

TEST(KxScrollbarY, ZoomHalfGivesFiftyFivePixelsWithBitmapsAndFiftyThreeWithout) {
    ZoomRig rig;
    // The plain thumb is trunc(96 x (1 - zoom)) + 5, here 48 + 5.
    EXPECT_EQ(rig.rowsIn({kWhiteCColor}), 53) << "inside the white frame";
    auto top = kxtest::solidBitmap(8, 5, kxtest::stripColour(1));
    auto middle = kxtest::solidBitmap(8, 5, kxtest::stripColour(2));
    auto bottom = kxtest::solidBitmap(8, 5, kxtest::stripColour(3));
    rig.bar->thumbTopBitmap = top.get();
    rig.bar->thumbMiddleBitmap = middle.get();
    rig.bar->thumbBottomBitmap = bottom.get();
    // The part colours differ from the white frame, so all rows can be counted from 0.
    EXPECT_EQ(rig.rowsIn({kxtest::stripColour(1), kxtest::stripColour(2), kxtest::stripColour(3)}, 0), 55);
    // The stored bottom is one past the last row, so the difference equals the rows drawn.
    EXPECT_EQ(rig.bar->lastThumbBottom - rig.bar->lastThumbTop, 55);
}

TEST(KxScrollbarY, ZoomDragsAcrossChangeTheZoomAndAlongThePosition) {
    ZoomRig rig;
    rig.frame->injectMouseDown(CPoint(5, 50), kLButton);
    // 20 pixels across give 20 / 200 = 0.1 of zoom.
    rig.frame->injectMouseMoved(CPoint(25, 50), kLButton); // across: zoom + 0.1
    EXPECT_FLOAT_EQ(rig.zoom, 0.6f);
    EXPECT_EQ(rig.listener.values.size(), 1u);
    rig.frame->injectMouseMoved(CPoint(25, 50), kLButton); // nothing changes: no report
    EXPECT_EQ(rig.listener.values.size(), 1u);
    rig.frame->injectMouseMoved(CPoint(25, 70), kLButton); // along: 20 of trunc(96 x 0.4) + 5 = 43 -> 58 travel
    // The travel is what 43 leaves of the 101 rows a full thumb takes, 96 + 5.
    EXPECT_FLOAT_EQ(rig.position, 20.0f / 58.0f);
    EXPECT_EQ(rig.listener.values.size(), 2u);
    rig.frame->injectMouseUp(CPoint(25, 70), 0);
}

TEST(KxScrollbarY, AZoomBarWithAFullThumbStillZoomsButKeepsItsPosition) {
    ZoomRig rig;
    // At zoom 0 the thumb takes all 101 rows, so there is no travel and a drag along the bar
    // neither moves nor reports.
    rig.zoom = 0.0f;
    rig.position = 0.3f;
    rig.frame->injectMouseDown(CPoint(5, 50), kLButton);
    rig.frame->injectMouseMoved(CPoint(5, 80), kLButton);
    EXPECT_FLOAT_EQ(rig.position, 0.3f);
    EXPECT_TRUE(rig.listener.values.empty());
    // Only the 40 pixels across since the last move count: 40 / 200 = 0.2.
    rig.frame->injectMouseMoved(CPoint(45, 80), kLButton);
    EXPECT_FLOAT_EQ(rig.zoom, 0.2f);
}

TEST(KxScrollbarX, ZoomModeDrawsTheThumbInsideAOnePixelMargin) {
    kxmac::ManualClock clock;
    auto frame = kxtest::frameOf(120, 30);
    float zoom = 0.5f, position = 1.0f;
    auto* bar = new KxScrollbarX(CRect(0, 0, 100, 20), nullptr, 1, frame.get(), zoom, position);
    // In zoom mode the thumb is painted in backColor and the frame in fontColor. Two distinct
    // colours keep them apart.
    bar->backColor = kxtest::stripColour(7);
    bar->fontColor = kxtest::stripColour(8);
    frame->addView(bar);
    frame->CFrame::redrawAll();
    // Usable 98: thumb trunc(93 x 0.5 + 5) = 51 wide, at 1 + 47 .. 1 + 98.
    long first = -1, last = -1;
    for (long x = 0; x < 100; ++x)
        if (frame->getBackBuffer()->getPoint(CPoint(x, 10)) == kxtest::stripColour(7)) {
            if (first < 0) first = x;
            last = x;
        }
    // The travel is 98 - 51 = 47, so at position 1 the thumb starts at 1 + 47 and ends just inside
    // the frame line at 99.
    EXPECT_EQ(first, 48);
    EXPECT_EQ(last, 98);
    EXPECT_EQ(frame->getBackBuffer()->getPoint(CPoint(99, 10)), kxtest::stripColour(8)) << "the frame";
    EXPECT_EQ(frame->getBackBuffer()->getPoint(CPoint(50, 0)), kxtest::stripColour(8));
}

TEST(KxScrollbarY, BoundFloatsThatAreNoNumbersDrawInsideTheBar) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Comparisons with NaN are false, so a plain clamp can let it through, and converting NaN or
    // 1e30 to an integer is undefined. The values have to be brought into range before they become
    // pixels.
    for (float v : {nan, std::numeric_limits<float>::infinity(), -1e30f, 1e30f}) {
        ZoomRig rig;
        rig.zoom = v;
        rig.position = v;
        const long rows = rig.rowsIn({kWhiteCColor});
        // 5 rows is the thumb at full zoom and 101 the thumb at zoom 0, so any zoom held to 0..1
        // lands between them.
        EXPECT_GE(rows, 5) << v;
        EXPECT_LE(rows, 101) << v;
        ScrollRig<KxScrollbarY> scroll(200);
        scroll.position = v;
        scroll.frame->idle();
        EXPECT_GE(scroll.bar->lastThumbTop, 0) << v;
        EXPECT_LE(scroll.bar->lastThumbBottom, 100) << v;
    }
}

} // namespace

namespace {

// Each part 6 x 8: its normal frame (rows 0-3) in one colour, its pressed frame (rows 4-7) in another.
std::unique_ptr<CBitmap, void (*)(CBitmap*)> twoFramePart(int normal, int pressed) {
    return kxtest::blockBitmap(6, 8, {{CRect(0, 0, 6, 4), kxtest::stripColour(normal)},
                                      {CRect(0, 4, 6, 8), kxtest::stripColour(pressed)}});
}

TEST(KxScrollbarX, ThreePartThumbsTileTheMiddleAndShowThePressedFramesWhileDragged) {
    // Declared before the rigs, so the bitmaps outlive the bars that hold plain pointers to them.
    auto top = twoFramePart(10, 11), middle = twoFramePart(20, 21), bottom = twoFramePart(30, 31);
    ScrollRig<KxScrollbarY> rigY(200);
    ScrollRig<KxScrollbarX> rigX(200);
    rigY.bar->thumbTopBitmap = rigX.bar->thumbTopBitmap = top.get();
    rigY.bar->thumbMiddleBitmap = rigX.bar->thumbMiddleBitmap = middle.get();
    rigY.bar->thumbBottomBitmap = rigX.bar->thumbBottomBitmap = bottom.get();
    rigY.bar->pressedFrames = rigX.bar->pressedFrames = true;
    rigY.position = rigX.position = 0.5f;
    rigX.frame->idle(); // the thumb is hit where it was last drawn
    // X while dragged: every part 4 high from the pressed half.
    rigX.frame->injectMouseDown(CPoint(5, 50), kLButton);
    ASSERT_TRUE(rigX.bar->dragging);
    rigX.frame->injectMouseMoved(CPoint(5, 50), kLButton); // the first move redraws it pressed
    rigX.frame->idle();
    // The Y bar is not dragged, so its golden shows the normal frames while the X bar's shows the
    // pressed ones.
    rigY.frame->idle();
    EXPECT_TRUE(kxtest::matchesGolden(rigX.frame->getBackBuffer()->getSurface(), "widgets", "scrollbar_x_pressed",
                                      kxtest::exactWithin(0)));
    EXPECT_TRUE(kxtest::matchesGolden(rigY.frame->getBackBuffer()->getSurface(), "widgets", "scrollbar_y_parts",
                                      kxtest::exactWithin(0)));
    // X: thumb 25 rows from 37: top part 37-40, bottom part 58-61 of the pressed frames.
    EXPECT_EQ(rigX.frame->getBackBuffer()->getPoint(CPoint(5, 37)), kxtest::stripColour(11));
    EXPECT_EQ(rigX.frame->getBackBuffer()->getPoint(CPoint(5, 61)), kxtest::stripColour(31));
    // The middle fills rows 41 to 57, which is 17 rows: four whole tiles of 4 and one row of a
    // fifth. Row 45 starts the second tile, so it shows that the part repeats.
    EXPECT_EQ(rigX.frame->getBackBuffer()->getPoint(CPoint(5, 45)), kxtest::stripColour(21));
}

} // namespace
