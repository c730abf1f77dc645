/*
 * Tests three widgets by what they draw and report: an image, a mouse area and a level meter. Each
 * has a rig that puts one widget into a frame on a manual clock. A test changes a bound float or
 * injects mouse input, calls the frame's idle where the widget has to poll, and then reads
 * back-buffer pixels, recorded rectangles or listener reports. Widgets are created with new and
 * handed to the frame by addView, while the bitmaps stay owned by the rig or the test.
 */
#include "KxControlTestKit.h"
#include "KxImage.h"
#include "KxLevelMeterPic.h"
#include "KxMouseArea.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using kxtest::RecordingListener;

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// The bounds of the pixels of colour c in the frame's back buffer (empty when none).
CRect areaOf(KxFrame& frame, const CColor& c) {
    // Brings the back buffer up to date first, so the scan sees the result of the redraws asked
    // for so far.
    frame.updateWindow();
    // Starts inside out, so the first matching pixel sets all four edges. Right and bottom are
    // exclusive: pixels 46 to 75 give left 46 and right 76.
    CRect found(1000, 1000, -1, -1);
    for (long y = 0; y < frame.getHeight(); ++y)
        for (long x = 0; x < frame.getWidth(); ++x)
            if (frame.getBackBuffer()->getPoint(CPoint(x, y)) == c) {
                found.left = std::min<CCoord>(found.left, x);
                found.top = std::min<CCoord>(found.top, y);
                found.right = std::max<CCoord>(found.right, x + 1);
                found.bottom = std::max<CCoord>(found.bottom, y + 1);
            }
    // Without a match the rectangle is still inside out and counts as empty; a plain CRect() lets
    // callers compare against one value.
    return found.isEmpty() ? CRect() : found;
}

// The bitmap is twice as wide as the default view, so only colour 1 shows until a test widens the
// view or shifts the source. The image keeps plain pointers to the floats a test binds.
struct ImageRig {
    kxmac::ManualClock clock;
    std::unique_ptr<KxFrame> frame = kxtest::frameOf(200, 100);
    // Two blocks side by side: colour 1 on the left 30 pixels, colour 2 on the right 30.
    std::unique_ptr<CBitmap, void (*)(CBitmap*)> bitmap =
        kxtest::blockBitmap(60, 20, {{CRect(0, 0, 30, 20), kxtest::stripColour(1)},
                                     {CRect(30, 0, 60, 20), kxtest::stripColour(2)}});
    KxImage* image;
    ImageRig(CRect r = CRect(10, 10, 40, 30)) {
        frame->setBackgroundColor(kWhiteCColor);
        image = new KxImage(r, nullptr, 0, frame.get(), bitmap.get(), nullptr);
        frame->addView(image);
        frame->idle();
        frame->CFrame::redrawAll();
        // Drops the records made by setting up, so a test sees only the redraws it causes itself.
        frame->clearRecords();
    }
};

TEST(KxImage, AnOffsetMovesItAndRedrawsTheOldAndNewAreaGrownByOnePixel) {
    ImageRig rig;
    float dx = 36.0f;
    rig.image->offsetXPtr = &dx;
    rig.frame->idle();
    EXPECT_EQ(rig.image->getViewSize(), CRect(46, 10, 76, 30));
    ASSERT_FALSE(rig.frame->invalidatedRects().empty());
    // One rectangle covers both places: the old (10, 10, 40, 30) and the new (46, 10, 76, 30) join
    // to (10, 10, 76, 30), and one pixel on each side makes (9, 9, 77, 31). Without the old part
    // the image would leave a copy of itself behind.
    EXPECT_EQ(rig.frame->invalidatedRects().front(), CRect(9, 9, 77, 31));
    EXPECT_EQ(areaOf(*rig.frame, kxtest::stripColour(1)), CRect(46, 10, 76, 30));
    EXPECT_EQ(rig.frame->getBackBuffer()->getPoint(CPoint(20, 20)), kWhiteCColor) << "the old place is cleared";
    rig.frame->clearRecords();
    rig.frame->idle();
    EXPECT_TRUE(rig.frame->invalidatedRects().empty()) << "unchanged: nothing to redraw";
}

TEST(KxImage, SizeAndSourceFollowTheirFloats) {
    ImageRig rig;
    float extraWidth = 30.0f, sourceX = 30.0f;
    rig.image->widthPtr = &extraWidth;
    rig.frame->idle();
    // The bound width is added to the placed width, not used in its place: 30 + 30 = 60, so the
    // right edge goes from 40 to 70. Colour 2 starts 30 pixels into the bitmap and so appears at
    // 10 + 30 = 40.
    EXPECT_EQ(rig.image->getViewSize(), CRect(10, 10, 70, 30));
    EXPECT_EQ(areaOf(*rig.frame, kxtest::stripColour(2)), CRect(40, 10, 70, 30));
    // Back to the 30-pixel view, so that a source start of 30 shows colour 2 alone, now at the
    // view's left edge.
    extraWidth = 0.0f;
    rig.image->sourceXPtr = &sourceX;
    rig.frame->idle();
    EXPECT_EQ(rig.image->sourceX, 30);
    EXPECT_EQ(areaOf(*rig.frame, kxtest::stripColour(2)), CRect(10, 10, 40, 30));
    EXPECT_EQ(areaOf(*rig.frame, kxtest::stripColour(1)), CRect());
}

TEST(KxImage, ANegativeSourceHidesIt) {
    // Covers a whole number, a fraction and infinity; a fresh rig for each keeps the earlier
    // source from having any influence.
    for (float source : {-1.0f, -1.5f, -kInf}) {
        ImageRig rig;
        float sy = source;
        rig.image->sourceYPtr = &sy;
        rig.frame->idle();
        rig.frame->CFrame::redrawAll();
        EXPECT_EQ(areaOf(*rig.frame, kxtest::stripColour(1)), CRect()) << source;
    }
}

TEST(KxImage, ATiledImageRepeatsTheSourceInCellsCutAtTheRightEdge) {
    // A 100-pixel image tiled by 30: cells at 0, 30, 60 and a last one of 10 pixels.
    kxmac::ManualClock clock;
    auto frame = kxtest::frameOf(120, 20);
    auto tile = kxtest::blockBitmap(30, 10, {{CRect(0, 0, 5, 10), kxtest::stripColour(3)},
                                             {CRect(5, 0, 30, 10), kxtest::stripColour(4)}});
    auto* image = new KxImage(CRect(0, 0, 100, 10), nullptr, 0, frame.get(), tile.get(), nullptr);
    image->tileWidth = 30;
    frame->addView(image);
    frame->CFrame::redrawAll();
    std::vector<long> cellStarts;
    // A cell starts where a colour 3 pixel has no colour 3 pixel to its left. The test for x == 0
    // comes first so that the pixel at -1 is not read.
    for (long x = 0; x < 120; ++x)
        if (frame->getBackBuffer()->getPoint(CPoint(x, 5)) == kxtest::stripColour(3) &&
            (x == 0 || !(frame->getBackBuffer()->getPoint(CPoint(x - 1, 5)) == kxtest::stripColour(3))))
            cellStarts.push_back(x);
    EXPECT_EQ(cellStarts, (std::vector<long>{0, 30, 60, 90}));
    // The cut cell still begins at the tile's own left edge: 90 to 94 are colour 3 and 95 to 99
    // are colour 4.
    EXPECT_EQ(frame->getBackBuffer()->getPoint(CPoint(99, 5)), kxtest::stripColour(4));
    EXPECT_EQ(frame->getBackBuffer()->getPoint(CPoint(100, 5)), kBlackCColor) << "the last cell ends at 100";
}

TEST(KxImage, BoundFloatsThatAreNoNumbersOrHugeKeepTheImageDrawable) {
    // The same bad value goes into the offset, the height and the alpha at once. Converting such a
    // float to an integer directly is undefined in C++, so the image has to limit it first; the
    // checks below accept edges up to two million either way.
    for (float v : {kNaN, kInf, -kInf, 1e30f, -1e30f}) {
        ImageRig rig;
        float a = v, b = v;
        rig.image->offsetXPtr = &a;
        rig.image->heightPtr = &b;
        rig.image->alphaPtr = &a;
        rig.image->alphaDraw = true;
        rig.frame->idle();
        rig.frame->CFrame::redrawAll();
        const CRect r = rig.image->getViewSize();
        EXPECT_LE(std::abs(r.left), 2e6) << v;
        EXPECT_LE(std::abs(r.bottom), 2e6) << v;
    }
}

TEST(KxImage, ClicksNeedClickableAndNotifyTheTarget) {
    struct Target : CBaseObject {
        CMessageResult notify(CBaseObject*, const char* message) override {
            messages.push_back(message);
            return kMessageNotified;
        }
        std::vector<std::string> messages;
    } target;
    // Declared after the target, so the rig and its image are destroyed first and notifyTarget
    // does not outlive what it points to.
    ImageRig rig;
    rig.image->notifyTarget = &target;
    rig.image->setMouseEnabled(true);
    // Enabling the mouse is not enough: with clickable unset the press stays unhandled and no
    // message is sent, as the single message at the end confirms.
    EXPECT_EQ(rig.frame->injectMouseDown(CPoint(20, 20), kLButton), kMouseEventNotHandled);
    rig.image->clickable = true;
    // The right and bottom edges belong to the hit area: the view ends at (40, 30), so that point
    // hits and x = 41 misses.
    EXPECT_TRUE(rig.image->hitTest(CPoint(40, 30)));
    EXPECT_FALSE(rig.image->hitTest(CPoint(41, 30)));
    EXPECT_EQ(rig.frame->injectMouseDown(CPoint(20, 20), kLButton), kMouseEventHandled);
    EXPECT_EQ(target.messages, (std::vector<std::string>{"mousedown"}));
}

TEST(KxImage, HoverShowsTheHoverBitmapAndANormalBitmapDefaultsToIt) {
    kxmac::ManualClock clock;
    auto frame = kxtest::frameOf(50, 50);
    auto normal = kxtest::solidBitmap(20, 20, kxtest::stripColour(5));
    auto hover = kxtest::solidBitmap(20, 20, kxtest::stripColour(6));
    auto* image = new KxImage(CRect(0, 0, 20, 20), nullptr, 0, frame.get(), normal.get(), hover.get());
    frame->addView(image);
    CPoint p(5, 5);
    EXPECT_EQ(kxtest::shownAt(*frame, p), kxtest::stripColour(5));
    // Entering and leaving are sent straight to the image, without moving a pointer over the
    // frame. The idle call that follows gives the image its chance to redraw before the pixel is
    // read.
    image->onMouseEntered(p, 0);
    frame->idle();
    EXPECT_EQ(kxtest::shownAt(*frame, p), kxtest::stripColour(6));
    image->onMouseExited(p, 0);
    frame->idle();
    EXPECT_EQ(kxtest::shownAt(*frame, p), kxtest::stripColour(5));
    // This one is never added to a frame, so it can live on the stack. With no normal bitmap the
    // hover bitmap fills both places.
    KxImage onlyHover(CRect(0, 0, 20, 20), nullptr, 0, nullptr, nullptr, hover.get());
    EXPECT_EQ(onlyHover.normalBitmap, hover.get());
    // An unbound offset points to a shared zero instead of null. Writing through that pointer
    // would therefore change the value for other images that use it.
    EXPECT_EQ(KxImage::getZeroFloat(), onlyHover.offsetXPtr);
    EXPECT_EQ(*KxImage::getZeroFloat(), 0.0f);
}

TEST(KxImage, SetViewAndMouseSizeMovesThePlacementRectangle) {
    ImageRig rig;
    float dy = 5.0f;
    rig.image->offsetYPtr = &dy;
    rig.image->setViewAndMouseSize(CRect(100, 50, 130, 70));
    EXPECT_EQ(rig.image->placementRect, CRect(100, 50, 130, 70));
    // The placement stays free of the offset, and the view is placement plus offset: 50 + 5 = 55
    // and 70 + 5 = 75. It is correct straight after the call, without an idle pass.
    EXPECT_EQ(rig.image->getViewSize(), CRect(100, 55, 130, 75));
    EXPECT_EQ(*rig.image->getPlacementRect(), CRect(100, 50, 130, 70));
}

// ---- mouse area ----

struct AreaRig {
    kxmac::ManualClock clock;
    kxtest::UndoPluginWithManager plugin;
    std::unique_ptr<KxFrame> frame = kxtest::frameOf(200, 100, &plugin);
    RecordingListener listener;
    KxMouseArea* area;
    std::vector<std::vector<float>> reports; // left, right, x, y, shift, command, wheel, double
    AreaRig() {
        area = new KxMouseArea(CRect(100, 0, 200, 50), &listener, 500, frame.get());
        frame->addView(area);
        // Copies the fields while the listener is being called. The wheel distance and the
        // double-click flag are back at zero once the report is over, so reading them afterwards
        // would miss them.
        listener.onChange = [this](CControl*) {
            reports.push_back({area->leftButton, area->rightButton, area->x, area->y, area->shiftKey,
                               area->commandKey, area->wheelDistance, area->doubleClick});
        };
    }
};

TEST(KxMouseArea, PositionsAreFractionsWithTheRightEdgeAtOne) {
    AreaRig rig;
    // The area runs from x = 100 to 200 and is 50 high, so x = 200 gives (200 - 100) / 100 = 1.0
    // and y = 25 gives 0.5. A press exactly on the right edge still belongs to the area.
    EXPECT_EQ(rig.frame->injectMouseDown(CPoint(200, 25), kLButton | kShift), kMouseEventHandled);
    ASSERT_EQ(rig.reports.size(), 1u);
    EXPECT_EQ(rig.reports[0], (std::vector<float>{1, 0, 1.0f, 0.5f, 1, 0, 0, 0}));
    EXPECT_FLOAT_EQ(rig.area->getValue(), 1.0f);
    EXPECT_EQ(rig.listener.events.front(), "begin");
}

TEST(KxMouseArea, DragsBeyondTheAreaAreClampedOrNot) {
    for (bool clamp : {true, false}) {
        AreaRig rig;
        rig.area->clampToArea = clamp;
        rig.frame->injectMouseDown(CPoint(150, 25), kLButton);
        // Unclamped, x is (250 - 100) / 100 = 1.5 and y is -25 / 50 = -0.5; clamping limits both
        // to 0 and 1. The control key is what arrives as the command flag.
        rig.frame->injectMouseMoved(CPoint(250, -25), kLButton | kControl);
        ASSERT_EQ(rig.reports.size(), 2u);
        EXPECT_FLOAT_EQ(rig.reports[1][2], clamp ? 1.0f : 1.5f);
        EXPECT_FLOAT_EQ(rig.reports[1][3], clamp ? 0.0f : -0.5f);
        EXPECT_FLOAT_EQ(rig.reports[1][5], 1.0f) << "command";
        EXPECT_FLOAT_EQ(rig.area->getValue(), rig.area->x);
    }
}

TEST(KxMouseArea, TheReleaseReportsAllButtonsZeroAndEndsTheEdit) {
    AreaRig rig;
    rig.frame->injectMouseDown(CPoint(150, 25), kRButton | kShift | kControl);
    rig.frame->injectMouseMoved(CPoint(175, 25), kRButton | kShift | kControl);
    rig.frame->injectMouseUp(CPoint(180, 25), 0);
    ASSERT_EQ(rig.reports.size(), 3u);
    // The position is that of the last move, (175 - 100) / 100 = 0.75, and not that of the release
    // at 180. The modifiers go to zero together with the buttons.
    EXPECT_EQ(rig.reports[2], (std::vector<float>{0, 0, 0.75f, 0.5f, 0, 0, 0, 0}));
    EXPECT_FALSE(rig.area->pressed);
    EXPECT_EQ(rig.listener.events.back(), "end");
    EXPECT_EQ(rig.listener.count("begin"), 1);
}

TEST(KxMouseArea, ADoubleClickReportsOnceWithNoDragAfter) {
    AreaRig rig;
    // The answer tells the frame to send no moves or release for this press, so the area has to
    // end its edit before it returns.
    EXPECT_EQ(rig.frame->injectMouseDown(CPoint(150, 25), kLButton | kDoubleClick),
              kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    ASSERT_EQ(rig.reports.size(), 1u);
    EXPECT_FLOAT_EQ(rig.reports[0][7], 1.0f) << "doubleClick";
    EXPECT_FLOAT_EQ(rig.reports[0][0], 0.0f) << "leftButton";
    EXPECT_FLOAT_EQ(rig.area->doubleClick, 0.0f);
    rig.frame->injectMouseMoved(CPoint(160, 25), kLButton);
    rig.frame->injectMouseUp(CPoint(160, 25), 0);
    EXPECT_EQ(rig.reports.size(), 1u);
    EXPECT_FALSE(rig.area->pressed);
    EXPECT_EQ(rig.listener.count("begin"), rig.listener.count("end")) << "the host's edit is closed";
}

TEST(KxMouseArea, UndoStepsPerPressUnlessLeftOnlyAndNoneForTheWheel) {
    struct Case {
        bool leftOnly;
        long buttons;
        size_t steps;
    } cases[] = {{false, kLButton, 1}, {false, kRButton, 1}, {true, kLButton, 1}, {true, kRButton, 0}};
    for (const auto& c : cases) {
        AreaRig rig;
        rig.area->undoMode = undoWholeState;
        rig.area->undoOnLeftOnly = c.leftOnly;
        rig.frame->injectMouseDown(CPoint(150, 25), c.buttons);
        // The release ends the press before the wheel turns, so a step added by the wheel would
        // show up in the second check.
        rig.frame->injectMouseUp(CPoint(150, 25), 0);
        EXPECT_EQ(rig.plugin.steps(), c.steps);
        rig.frame->injectWheel(CPoint(150, 25), 1.0f);
        EXPECT_EQ(rig.plugin.steps(), c.steps);
    }
}

TEST(KxMouseArea, WheelReportsItsDistanceOnlyWhileReporting) {
    AreaRig rig;
    EXPECT_TRUE(rig.frame->injectWheel(CPoint(125, 10), -2.0f, kShift));
    ASSERT_EQ(rig.reports.size(), 1u);
    // The position comes from the wheel event itself: (125 - 100) / 100 = 0.25 and 10 / 50 = 0.2.
    // The distance keeps its sign and is not scaled.
    EXPECT_EQ(rig.reports[0], (std::vector<float>{0, 0, 0.25f, 0.2f, 1, 0, -2.0f, 0}));
    EXPECT_FLOAT_EQ(rig.area->wheelDistance, 0.0f);
    EXPECT_EQ(rig.listener.count("begin"), 0);
    rig.area->wheelEnabled = false;
    CPoint p(125, 10);
    // Asks the area directly, so the refusal is its own answer and not the frame's.
    EXPECT_FALSE(rig.area->onWheel(p, 1.0f, 0));
    EXPECT_EQ(rig.reports.size(), 1u);
}

TEST(KxMouseArea, HoverReportsWhileInsideAndOnceAfterLeaving) {
    AreaRig rig;
    rig.area->trackHover = true;
    // Hovering is polled: the test only sets the pointer location, and the next idle call makes
    // the area look at it.
    rig.frame->setCurrentMouseLocation(CPoint(150, 10), kShift);
    rig.frame->idle();
    ASSERT_EQ(rig.reports.size(), 1u);
    EXPECT_EQ(rig.reports[0], (std::vector<float>{0, 0, 0.5f, 0.2f, 1, 0, 0, 0}));
    EXPECT_TRUE(rig.area->inside);
    rig.frame->setCurrentMouseLocation(CPoint(50, 10), 0);
    rig.frame->idle();
    ASSERT_EQ(rig.reports.size(), 2u) << "the check that finds the pointer gone still reports";
    // The pointer is at (50 - 100) / 100 = -0.5, which is clamped to 0. That pass also ends the
    // hover, so the following idle call reports nothing.
    EXPECT_FLOAT_EQ(rig.reports[1][2], 0.0f) << "clamped";
    rig.frame->idle();
    EXPECT_EQ(rig.reports.size(), 2u);
    EXPECT_FALSE(rig.area->isDirty());
}

// ---- level meter ----

struct MeterRig {
    kxmac::ManualClock clock;
    std::unique_ptr<KxFrame> frame = kxtest::frameOf(50, 50);
    std::unique_ptr<CBitmap, void (*)(CBitmap*)> strip = kxtest::stripBitmap(35, 10, 20);
    float level = 0.0f;
    KxLevelMeterPic* meter;
    MeterRig() {
        // The meter gets the address of level and writes zero back through it after reading, so
        // the float works as a mailbox between the source and the meter.
        meter = new KxLevelMeterPic(CRect(0, 0, 10, 20), nullptr, 333, frame.get(), strip.get(), 35, &level);
        meter->unitySegment = 31;
        frame->addView(meter);
    }
    // One tick is a level written, one idle pass, and the colour of the middle pixel turned back
    // into a strip frame number. The level must be written each time, since the meter clears it.
    int tick(float l) {
        level = l;
        frame->idle();
        return kxtest::stripFrameOf(frame->getBackBuffer()->getPoint(CPoint(5, 10)), 35);
    }
};

TEST(KxLevelMeterPic, UnityLightsItsSegmentAndLevelTwoTheLast) {
    MeterRig rig;
    EXPECT_EQ(rig.tick(1.0f), 31);
    EXPECT_FLOAT_EQ(rig.level, 0.0f) << "the source is reset once read";
    // A new rig for each level, because the peak falls slowly and an earlier level would still
    // show in the next reading.
    MeterRig loud;
    EXPECT_EQ(loud.tick(2.0f), 34);
    // The expected peak is 1.414, the ceiling of the scale, and not the 1.41421 that the square
    // root of 2 gives. A level of 1e30 ends at the same last segment.
    EXPECT_FLOAT_EQ(loud.meter->peak, 1.414f);
    MeterRig louder;
    EXPECT_EQ(louder.tick(1e30f), 34);
}

TEST(KxLevelMeterPic, FallsByItsStepEachTickAfterTheLevelDrops) {
    MeterRig rig;
    ASSERT_EQ(rig.tick(1.0f), 31);
    float expected = 1.0f;
    int ticks = 0;
    // The limit of 40 ends the loop even if the meter never gets dark; the tick count checked
    // below would then fail.
    for (; ticks < 40 && rig.meter->lastSegment != 0; ++ticks) {
        const int shown = rig.tick(0.0f);
        // Subtracts step by step as the meter does, so rounding builds up alike. The first tick
        // gives 0.945, and 0.945 x 31 = 29.3 shows segment 29.
        expected = std::max(expected - 0.055f, 0.0f);
        EXPECT_FLOAT_EQ(rig.meter->peak, expected) << "tick " << ticks + 1;
        EXPECT_EQ(shown, static_cast<int>(expected * 31.0f)) << "tick " << ticks + 1;
    }
    // The last lit segment goes out at the 18th tick (peak 0.01): about 19 steps of 0.055 from 1 to 0.
    EXPECT_EQ(ticks, 18);
    rig.frame->clearRecords();
    rig.tick(0.0f);
    // The peak still drops from 0.01 to 0 here, but the segment stays 0, and only a changed
    // segment is worth a redraw.
    EXPECT_TRUE(rig.frame->drawnRects().empty()) << "no change: no redraw";
}

TEST(KxLevelMeterPic, LevelsThatAreNoNumbersOrNegativeShowNothingLit) {
    // The last value is too small for a normal float, and it must count as silence just like the
    // others.
    for (float l : {kNaN, -1.0f, -kInf, 1e-40f}) {
        MeterRig rig;
        EXPECT_EQ(rig.tick(l), 0) << l;
        EXPECT_FLOAT_EQ(rig.meter->current, 0.0f);
    }
    MeterRig rig;
    // Positive infinity is the exception: it counts as very loud and lights the last segment.
    EXPECT_EQ(rig.tick(kInf), 34);
}

TEST(KxLevelMeterPic, AHiddenMeterStillReadsItsSource) {
    MeterRig rig;
    rig.meter->setVisible(false);
    rig.level = 0.25f;
    rig.frame->idle();
    // The meter works with the square root of the level: 0.25 becomes 0.5, and 0.5 x 31 = 15.5 is
    // cut to segment 15. The source is cleared although nothing is drawn, so no old level waits
    // for the meter to be shown again.
    EXPECT_FLOAT_EQ(rig.meter->current, 0.5f);
    EXPECT_EQ(rig.meter->lastSegment, 15u);
    EXPECT_FLOAT_EQ(rig.level, 0.0f);
    MeterRig sideways;
    sideways.meter->horizontal = true;
    sideways.tick(1.0f);
    // A horizontal strip has its frames side by side, so the offset runs along x: segment 31 times
    // the meter's width of 10.
    EXPECT_EQ(sideways.meter->stripOffset, CPoint(310, 0));
}

} // namespace
