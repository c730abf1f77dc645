// The waveform view's drawing: the three column shapes, the shown window, the
// play marker without a peak rebuild, and what draws nothing but the background.
#include "KxAudioViewFixture.h"

#include "KxSamplerPlusData.h"

#include <cstdint>
#include <functional>

namespace {

using kxtest::AudioViewTest;

// Differs from the white canvas and from the yellow, green and magenta drawn over it, so one pixel
// tells "background painted" from "not touched".
const CColor kBack{20, 30, 40, 255};

// A plain 100 x 60 view at (10, 10) drawn onto a white canvas.
struct Canvas {
    // The view ends at (110, 70), which leaves a ten pixel margin on every side for checks that
    // drawing stays inside.
    CDrawContext context{120, 80};
    Canvas() {
        context.setFillColor(kWhiteCColor);
        context.fillRect(CRect(0, 0, 120, 80));
    }
    CColor at(CCoord x, CCoord y) { return context.getPoint(CPoint(x, y)); }
};

class KxAudioViewDraw : public AudioViewTest {
protected:
    // The rig's frame owns the view, so tests that make one per pass take it out again with
    // removeView.
    KxAudioView* plainView() {
        KxAudioView* v = addView(CRect(10, 10, 110, 70), true);
        v->backColor = kBack;
        return v;
    }
};

TEST_F(KxAudioViewDraw, ColumnShapesFollowTheSamplesPerColumn)
{
    struct Case {
        std::size_t frames;
        const char* golden;
        CCoord centreLineAt; // a column away from the wave that only a centre line colours, or -1
    };
    // Over 100 columns these lengths give 10, 100 and 10000 samples a column, one for each drawing
    // shape.
    for (const Case c : {Case{1000, "audio-view-line-and-centre", 10}, Case{10000, "audio-view-to-centre", -1},
                         Case{1000000, "audio-view-mirrored", -1}}) {
        // The view is given the address of this local, so the removeView at the end of the pass
        // has to come before s goes out of scope.
        KxSampleData s;
        kxtest::fillSample(s, kxtest::fallingSine(c.frames, 5.0));
        KxAudioView* v = plainView();
        v->setData(&s);
        Canvas canvas;
        v->draw(&canvas.context);
        EXPECT_TRUE(kxtest::matchesGolden(canvas.context.getSurface(), "widgets", c.golden, kxtest::exactWithin(0)))
            << c.golden;
        // Every column's extreme (from the peaks kept) is reached by its line.
        for (int i = 5; i < 100; i += 10) {
            // Five periods over 100 columns make 20 columns a period, so the columns 5, 15, 25 and
            // so on sit at the crests and troughs.
            const float peak = v->columnPeaks[static_cast<std::size_t>(i)];
            // Maps a level of -1 to 1 onto 0 to 60 pixels above the bottom edge. A peak of 0.5
            // gives 60 * 0.75 = 45, so row 70 - 45 = 25, and its mirror is row 10 + 45 = 55. A
            // peak of -1 would give row 70, one past the view, hence the limit of 69.
            const auto h = static_cast<CCoord>(std::trunc(60.0f * (peak * 0.5f + 0.5f)));
            EXPECT_EQ(canvas.at(10 + i, std::min<CCoord>(70 - h, 69)), kYellowCColor) << c.golden << " column " << i;
            if (c.frames == 1000000) {
                EXPECT_EQ(canvas.at(10 + i, std::min<CCoord>(10 + h, 69)), kYellowCColor) << "mirrored " << i;
            }
        }
        if (c.centreLineAt >= 0) {
            EXPECT_EQ(canvas.at(10 + c.centreLineAt, 40), kYellowCColor);
        }
        rig->frame->removeView(v);
    }
}

TEST_F(KxAudioViewDraw, TheLoopRegionIsDrawnInTheLoopColourWithALineAtEachLoopPoint)
{
    kxtest::fillSample(sample, kxtest::fallingSine(1000, 3.0));
    // Neither point is a multiple of ten, so the rounding shows: the start goes up to 310, column
    // 31 at x = 41, and the end goes down to 690, column 69 at x = 79.
    sample.loopStart = 305;
    sample.loopEnd = 695;
    KxAudioView* v = plainView();
    v->setData(&sample);
    v->loopColor = CColor{255, 0, 255, 255};
    for (bool shown : {false, true}) {
        v->showLoop = shown;
        // A fresh canvas for each pass, so nothing from the pass before can satisfy a check.
        Canvas canvas;
        v->draw(&canvas.context);
        // Ten samples a column: the columns starting at 310 and 690 hold the loop points.
        for (CCoord x : {41, 79})
            for (CCoord y = 10; y < 70; y += 7)
                EXPECT_EQ(canvas.at(x, y) == v->loopColor, shown) << x << "," << y;
        // Column 50 is inside the loop, but the sine crosses zero there and stays near row 40. Row
        // 12 must therefore keep the background: the region itself is not filled.
        EXPECT_EQ(canvas.at(60, 12), kBack);
        // The wave's own line takes the loop colour inside the loop only.
        bool loopColoured = false;
        for (CCoord y = 10; y < 70; ++y) loopColoured = loopColoured || canvas.at(60, y) == v->loopColor;
        EXPECT_EQ(loopColoured, shown);
        // x = 25 is column 15, samples 150 to 159, which lie before the loop start in both passes.
        for (CCoord y = 10; y < 70; ++y) ASSERT_NE(canvas.at(25, y), v->loopColor);
    }
}

TEST_F(KxAudioViewDraw, HalfZoomAtTheEndShowsTheSecondHalf)
{
    // The first half is silent, the second a steady half level.
    std::vector<short> data(2000, 0);
    // 16384 is half of 32768, so the level is exactly 0.5 as a float and can be compared with
    // EXPECT_EQ.
    std::fill(data.begin() + 1000, data.end(), static_cast<short>(16384));
    kxtest::fillSample(sample, data);
    KxAudioView* v = plainView();
    v->setData(&sample);
    Canvas canvas;
    v->draw(&canvas.context);
    // At full width a column holds 20 samples: column 10 starts at sample 200 in the silence,
    // column 90 at 1800 in the steady part.
    EXPECT_EQ(v->columnPeaks[10], 0.0f);
    EXPECT_EQ(v->columnPeaks[90], 0.5f);
    // Half zoom shows 1000 of the 2000 samples, and position 1 pushes that window to the end,
    // samples 1000 to 1999.
    v->horizontalZoom = 0.5f;
    v->horizontalPosition = 1.0f;
    // The zoom and position fields are written directly here, so the test has to ask for new peaks
    // itself.
    v->recomputePeaks = true;
    v->draw(&canvas.context);
    for (float p : v->columnPeaks) ASSERT_EQ(p, 0.5f);
}

TEST_F(KxAudioViewDraw, MovingOnlyThePlayPositionRedrawsTheMarkerWithoutRebuildingPeaks)
{
    kxtest::fillSample(sample, kxtest::fallingSine(1000, 3.0));
    KxAudioView* v = plainView();
    v->setData(&sample);
    // Lets the first draw and its peak build finish, so that the counts below measure the position
    // change alone.
    rig->idle(2);
    ASSERT_EQ(v->peakBuilds, 1u);
    const std::uint64_t draws = v->drawCount.load();
    sample.setPlayPosition(500.0f);
    rig->idle();
    EXPECT_EQ(v->drawCount.load(), draws + 1);
    EXPECT_EQ(v->peakBuilds, 1u);
    // Ten samples per column: the last column within ten samples of 500 starts at 510.
    EXPECT_EQ(rig->pixel(CPoint(10 + 51, 20)), kGreenCColor);
    // 490 is also ten samples from 500, but the marker belongs to the last matching column, so
    // this one must not be green.
    EXPECT_NE(rig->pixel(CPoint(10 + 49, 20)), kGreenCColor);
    rig->idle(3);
    EXPECT_EQ(v->drawCount.load(), draws + 1) << "nothing changed since";
}

TEST_F(KxAudioViewDraw, WithoutAnythingToShowOnlyTheBackgroundIsDrawn)
{
    kxtest::fillSample(sample, kxtest::fallingSine(1000, 3.0));
    KxSampleData empty;
    KxSamplerPlusData emptyAnalysed;
    // The view gets a pointer to this offset, so it has to outlive the draw below.
    int negative = -5;
    struct Case {
        const char* what;
        std::function<void(KxAudioView&)> setUp;
    };
    const std::vector<Case> cases = {
        {"no source", [](KxAudioView&) {}},
        {"an empty sample", [&](KxAudioView& v) { v.setData(&empty); }},
        {"an analysed sample without data", [&](KxAudioView& v) { v.setData(&emptyAnalysed); }},
        {"a graph of no width",
         [&](KxAudioView& v) {
             v.setData(&sample);
             // Collapsed after the sample is set, so there is valid data but no column to put it
             // in.
             v.graphRect.right = v.graphRect.left;
         }},
        {"a negative offset",
         [&](KxAudioView& v) {
             // The offset goes in through the buffer form of setData, here without a buffer; the
             // sample follows so that the offset is the sole obstacle.
             v.setData(nullptr, 0, nullptr, &negative);
             v.setData(&sample);
         }},
    };
    for (const Case& c : cases) {
        KxAudioView* v = plainView();
        c.setUp(*v);
        Canvas canvas;
        v->draw(&canvas.context);
        for (CCoord y = 10; y < 70; y += 3)
            for (CCoord x = 10; x < 110; x += 3) ASSERT_EQ(canvas.at(x, y), kBack) << c.what << " " << x << "," << y;
        EXPECT_EQ(canvas.at(5, 5), kWhiteCColor) << c.what;
        // drawCount stays at 0 although the background was painted, so it counts waveform drawings
        // and not calls of draw.
        EXPECT_EQ(v->drawCount.load(), 0u) << c.what;
        rig->frame->removeView(v);
    }
}

TEST_F(KxAudioViewDraw, AFloatBufferIsDrawnOverItsOwnLengthOnly)
{
    kxtest::fillSample(sample, kxtest::fallingSine(100000, 3.0));
    std::vector<float> buffer(50, 0.25f);
    KxAudioView* v = plainView();
    v->setData(&sample);
    // Fifty samples over 100 columns put two columns on each sample. The longer sample set before
    // must not lend its length, and reading it would break the steady 0.25.
    v->setData(buffer.data(), static_cast<int>(buffer.size()), nullptr, nullptr);
    Canvas canvas;
    v->draw(&canvas.context);
    EXPECT_EQ(v->sampleCount, 50u);
    for (float p : v->columnPeaks) ASSERT_EQ(p, 0.25f);
}

TEST_F(KxAudioViewDraw, NothingIsDrawnWhileTheProgramLoaderRunsAndTheBusyFlagIsLoweredAfter)
{
    kxtest::fillSample(sample, kxtest::fallingSine(1000, 3.0));
    KxAudioView* v = plainView();
    v->setData(&sample);
    Canvas canvas;
    rig->plugin.programLoaderRunning.store(1);
    v->draw(&canvas.context);
    EXPECT_EQ(v->drawCount.load(), 0u);
    // Still white, not kBack: during a load even the background is left out, unlike the cases with
    // nothing to show.
    EXPECT_EQ(canvas.at(50, 40), kWhiteCColor);
    // The early return must lower the flag too, because a loader that waits for guiBusy to reach 0
    // would otherwise wait forever.
    EXPECT_EQ(rig->plugin.guiBusy.load(), 0);
    rig->plugin.programLoaderRunning.store(0);
    // The refused draw leaves nothing behind: once the loader flag is down, the same view draws as
    // usual.
    v->draw(&canvas.context);
    EXPECT_EQ(v->drawCount.load(), 1u);
    EXPECT_EQ(rig->plugin.guiBusy.load(), 0);
}

} // namespace
