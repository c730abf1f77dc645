// The slice sampler's overview strip driven through a frame: the handles, the
// middle drag and the wheel move the window, which always stays inside the file.
#include "CDragContainer.h"
#include "KxAudioZoomView.h"
#include "KxGoldenImage.h"
#include "KxSliceViewRig.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using kxtest::SliceViewTest;

// A 524 x 31 strip (inner area 500 pixels wide from x 12) over 100,000 frames:
// sample p lies at x = 12 + p / 200.
class ZoomViewTest : public SliceViewTest {
protected:
    void SetUp() override
    {
        SliceViewTest::SetUp();
        frame = kxtest::frameOf(524, 31);
        view = new KxAudioZoomView(CRect(0, 0, 524, 31), &listener, 0, frame.get(), sampler.get());
        frame->addView(view);
        // The view is lent these bitmaps; the fixture's smart pointers go on owning them.
        view->startHandleBitmap = start.get();
        view->endHandleBitmap = end.get();
        view->markerBitmap = marker.get();
    }
    // One pixel is 200 samples, so the tests use multiples of 200 to land on whole pixels: 35000
    // lies at x 187.
    static CCoord xOf(uint64_t p) { return 12 + static_cast<CCoord>(p) / 200; }
    void press(CCoord x) { frame->injectMouseDown(CPoint(x, 20), kLButton); }
    void drag(CCoord x) { frame->injectMouseMoved(CPoint(x, 20), kLButton); }
    void release(CCoord x) { frame->injectMouseUp(CPoint(x, 20), 0); }
    uint64_t startOf() const { return sampler->slotStart[0]; }
    uint64_t endOf() const { return sampler->slotEnd[0]; }

    kxtest::RecordingListener listener;
    KxAudioZoomView* view = nullptr;
    // decltype does not run the call; it only names the smart pointer type that solidBitmap
    // returns, deleter included.
    decltype(kxtest::solidBitmap(1, 1, CColor{})) start = kxtest::solidBitmap(5, 23, CColor{0, 200, 0, 255});
    decltype(kxtest::solidBitmap(1, 1, CColor{})) end = kxtest::solidBitmap(5, 23, CColor{200, 0, 0, 255});
    decltype(kxtest::solidBitmap(1, 1, CColor{})) marker = kxtest::solidBitmap(3, 12, CColor{250, 220, 0, 255});
};

TEST_F(ZoomViewTest, WheelUpByOneMovesTheWindowRightByFourStripWidthsWorth)
{
    loadSample(100000);
    setWindow(10000, 30000);
    EXPECT_TRUE(frame->injectWheel(CPoint(262, 20), 1.0f));
    // Both ends move by 800 samples, 4 pixels at 200 samples each, so the length stays 20,000.
    EXPECT_EQ(startOf(), 10800u);
    EXPECT_EQ(endOf(), 30800u);
    EXPECT_EQ(listener.count("changed"), 1);
}

TEST_F(ZoomViewTest, MiddleThirdDragMovesTheWindowKeepingItsLength)
{
    loadSample(100000);
    setWindow(20000, 50000);
    // The window's thirds are 10,000 samples long, so 35000 falls in the middle one, 30000 to
    // 40000, and grabs the whole window.
    press(xOf(35000));
    drag(xOf(35000) + 50); // 10,000 samples right
    EXPECT_EQ(startOf(), 30000u);
    EXPECT_EQ(endOf(), 60000u);
    drag(xOf(99000)); // into the file's end: the end stops there
    // Unlimited, the drag of 64,000 samples from the press would put the end at 114,000.
    EXPECT_EQ(endOf(), 100000u);
    release(xOf(99000));
    EXPECT_EQ(view->mouseMode, 0);
}

TEST_F(ZoomViewTest, StartHandleStaysTwoThousandSamplesFromTheEndAndLeftOfTheStripGivesZero)
{
    loadSample(100000);
    setWindow(20000, 50000);
    // 21000 lies in the first third of the window, which grabs the start: mode 1.
    press(xOf(21000));
    EXPECT_EQ(view->mouseMode, 1);
    EXPECT_EQ(startOf(), 21000u); // the press already moves the start
    drag(xOf(47000));
    EXPECT_EQ(startOf(), 47000u);
    drag(xOf(48600)); // 1,400 from the end: refused
    // A refused move leaves the start where it was; it is not pulled to the nearest allowed place,
    // 48000.
    EXPECT_EQ(startOf(), 47000u);
    EXPECT_GE(endOf() - startOf(), 2000u);
    // This is 10 pixels left of the inner area, or -2,000 samples, which must become 0 and not
    // wrap round in the unsigned position.
    drag(2); // left of the strip's inner area
    EXPECT_EQ(startOf(), 0u);
    EXPECT_EQ(endOf(), 50000u);
}

TEST_F(ZoomViewTest, EndHandleStaysTwoThousandSamplesFromTheStart)
{
    loadSample(100000);
    setWindow(20000, 50000);
    // The last third, from 40000, grabs the end: mode 2.
    press(xOf(49000));
    EXPECT_EQ(view->mouseMode, 2);
    EXPECT_EQ(endOf(), 49000u);
    drag(xOf(21000));
    // 21000 is only 1,000 from the start, so the end is not moved at all.
    EXPECT_EQ(endOf(), 49000u);
    drag(520); // right of the inner area
    EXPECT_EQ(endOf(), 100000u);
}

TEST_F(ZoomViewTest, EveryMouseAndWheelInputKeepsTheWindowInsideTheFile)
{
    loadSample(100000);
    setWindow(40000, 60000);
    // The fixed seed repeats the same inputs on each run with one standard library, so a failing
    // step number can be reached again.
    std::mt19937 random(49);
    // Kinds 3 and 4 both turn the wheel. As the order is random, moves and releases also come
    // without a press before them.
    std::uniform_int_distribution<int> kind(0, 4);
    // Presses and drags may fall outside the 524-pixel strip on both sides; the wheel's x is
    // brought back inside it.
    std::uniform_int_distribution<int> xs(-40, 570);
    std::uniform_real_distribution<float> wheel(-40.0f, 40.0f);
    for (int i = 0; i < 600; ++i) {
        const int k = kind(random);
        const CCoord x = xs(random);
        if (k == 0)
            frame->injectMouseDown(CPoint(x, 20), kLButton);
        else if (k == 1)
            frame->injectMouseMoved(CPoint(x, 20), kLButton);
        else if (k == 2)
            frame->injectMouseUp(CPoint(x, 20), 0);
        else
            frame->injectWheel(CPoint(std::max<CCoord>(x, 0) > 523 ? 300 : std::max<CCoord>(x, 0), 20),
                               wheel(random));
        // Stops at the first broken window, since later inputs would start from a bad state.
        ASSERT_LT(startOf(), endOf()) << "input " << i;
        ASSERT_LE(endOf(), sampler->slotLength[0]) << "input " << i;
    }
}

TEST_F(ZoomViewTest, WheelPastEitherEndStopsAtTheFile)
{
    loadSample(100000);
    setWindow(40000, 60000);
    frame->injectWheel(CPoint(300, 20), 100.0f);
    EXPECT_EQ(endOf(), 100000u);
    // Stopping at the file's end must not squeeze the window to nothing.
    EXPECT_LT(startOf(), endOf());
    frame->injectWheel(CPoint(300, 20), -1000.0f);
    EXPECT_EQ(startOf(), 0u);
    EXPECT_GE(endOf(), 2000u);
}

TEST_F(ZoomViewTest, WithoutAudioNothingIsHandled)
{
    // No sample has been loaded here, so there is no length to map a pixel to.
    CPoint p(100, 20);
    EXPECT_EQ(view->onMouseDown(p, kLButton, 0), kMouseEventNotHandled);
    EXPECT_FALSE(frame->injectWheel(CPoint(100, 20), 1.0f));
}

TEST_F(ZoomViewTest, StripShowsWaveformWindowMarkersAndHandles)
{
    loadSample(100000);
    setWindow(20000, 60000);
    setMarkers({0, 30000, 45000, 80000});
    // The counter is raised by hand and idle() run before drawing, so that the view can notice the
    // new window and markers.
    sampler->changeCounter++;
    frame->idle();
    frame->CFrame::redrawAll();
    frame->updateWindow();
    // The window's start, 20000, lies at x 112, where its handle begins.
    EXPECT_EQ(frame->getBackBuffer()->getPoint(CPoint(12 + 100 - 1 + 1, 20)), (CColor{0, 200, 0, 255}));
    // The end, 60000, lies at x 312 and its handle covers pixels to the left of it, so 310 is
    // read.
    EXPECT_EQ(frame->getBackBuffer()->getPoint(CPoint(12 + 300 - 2, 20)), (CColor{200, 0, 0, 255}));
    EXPECT_TRUE(kxtest::matchesGolden(frame->getBackBuffer()->getSurface(), "widgets", "zoom-strip",
                                      kxtest::exactWithin(0)));
}

TEST_F(ZoomViewTest, DroppedFileIsLoadedIntoTheCurrentSlot)
{
    loadSample(50000);
    const std::string other = homeFile("samples/other.wav");
    ASSERT_TRUE(kxtest::writeFloatAudio(other, kxtest::sliceViewSignal(70000), 44100));
    CDragContainer drag({{CDragContainer::kFile, other}});
    EXPECT_TRUE(frame->onDrop(&drag, CPoint(100, 20)));
    EXPECT_EQ(sampler->slotLength[0], 70000u);
    EXPECT_EQ(listener.count("changed"), 1);
}

TEST_F(ZoomViewTest, HostileWindowsAndMarkersNeverReadOutsideTheAudio)
{
    loadSample(30000);
    struct Case {
        uint64_t start, end;
    };
    // Empty, reversed, ending past the file, wholly past it, and starting at the largest 64-bit
    // value.
    for (const Case& c : {Case{5000, 5000}, Case{9000, 100}, Case{0, 900000}, Case{800000, 900000},
                          Case{~0ull, 7}}) {
        setWindow(c.start, c.end);
        // The markers are unsorted on purpose, and two of them lie far beyond the 30,000 frames.
        setMarkers({29000, 5, ~0ull, 500000, 12});
        sampler->changeCounter++;
        frame->idle();
        frame->CFrame::redrawAll();
        press(300);
        drag(-100);
        drag(600);
        release(600);
        frame->injectWheel(CPoint(300, 20), -3.0f);
        // Whatever window the case began with, the mouse and wheel input must leave one that is in
        // order and inside the file.
        EXPECT_LT(startOf(), endOf());
        EXPECT_LE(endOf(), 30000u);
    }
}

} // namespace
