// The waveform and curve views on the widget rig: which table a wave type
// draws, how often it repeats by shape, the random table and its wrap,
// re-rendering only on change; the curve's sampling, resizing and absence.
#include "KxLIB.h"
#include "KxRandStart.h"
#include "KxTableFlexView.h"
#include "KxWaveFormView.h"
#include "KxWaveTables.h"
#include "KxWidgetRig.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Columns hold table value * 0.5 + 0.5, so a table entry would have to be -15 to produce this.
// Finding it after a tick means the column was not written.
constexpr float kSentinel = -7.0f;

// The view reads shape and type through pointers to these members. A test sets them and then idles
// the rig to let the view notice; the constructor's own idle has already rendered the sine at
// shape 0.
struct Wave {
    kxtest::WidgetRig rig{140, 60};
    float shape = 0.0f, type = 0.0f;
    KxWaveFormView* view;
    explicit Wave(long width = 100) {
        view = new KxWaveFormView(CRect(0, 0, width, 40), &rig.listener, 1, rig.frame.get());
        view->shapeSource = &shape;
        view->typeSource = &type;
        rig.frame->addView(view);
        rig.idle();
    }
    std::vector<float> columns() const {
        // Copies one value per column of the renderer's current width, so the result follows a
        // resize and can be kept to compare with a later render.
        return std::vector<float>(view->graph.values, view->graph.values + static_cast<long>(view->graph.rect.width()));
    }
};

// The columns a table gives on W columns at a shape, stepping as the view does.
std::vector<float> expectedColumns(const float* table, float length, float shape, long W) {
    std::vector<float> v;
    // One cycle covers 0.95 of the width at shape 0 and 0.05 at shape 1. On 100 columns that is 95
    // columns (about 10.8 entries a step) or 5 columns (204.8 entries a step). Results are
    // compared exactly, so the order of the float operations matters.
    const float increment = length / ((0.95f - 0.9f * shape) * static_cast<float>(W));
    float phase = 0.0f;
    for (long x = 0; x < W; ++x) {
        v.push_back(table[static_cast<int>(phase)] * 0.5f + 0.5f);
        phase += increment;
        // One subtraction is enough as long as a step is no longer than the table, which at shape
        // 1 needs at least 20 columns.
        if (phase >= length) phase -= length;
    }
    return v;
}

TEST(KxWaveFormView, TheWholePartOfTheTypeChoosesTheTableAndOtherTypesDrawNothingNew) {
    Wave w;
    const struct {
        float type;
        const float* table;
    } cases[] = {{0.0f, getSineTable()}, {1.5f, getPureSquare()}, {2.7f, getSawTable()}, {3.99f, getTriTable()}};
    // The fraction is cut off, not rounded: 2.7 still picks the saw and 3.99 the triangle. The
    // triangle comes last, so its columns and pixels are what the unknown types below must leave
    // untouched.
    for (const auto& c : cases) {
        w.type = c.type;
        w.shape = 0.25f;
        w.rig.idle();
        EXPECT_EQ(w.columns(), expectedColumns(c.table, 1024.0f, 0.25f, 100)) << c.type;
        EXPECT_EQ(w.view->shownType, c.type);
    }
    const std::vector<float> tri = w.columns();
    std::vector<uint32_t> pixels(w.view->graph.blit->pixels, w.view->graph.blit->pixels + w.view->graph.blit->pixelCount);
    for (float other : {-1.0f, 5.0f, 1e9f}) {
        w.type = other;
        w.rig.idle();
        // The unknown type is still recorded as shown, although values and pixels stay those of
        // the triangle.
        EXPECT_EQ(w.view->shownType, other);
        EXPECT_EQ(w.columns(), tri) << other;
        EXPECT_EQ(pixels, std::vector<uint32_t>(w.view->graph.blit->pixels,
                                                w.view->graph.blit->pixels + w.view->graph.blit->pixelCount));
    }
}

// Strict on the left and not on the right, so a flat top counts once, at its first column: 0, 1,
// 1, 0 gives 1. The first and last columns are not counted.
int localMaxima(const std::vector<float>& v) {
    int n = 0;
    for (size_t x = 1; x + 1 < v.size(); ++x) n += v[x] > v[x - 1] && v[x] >= v[x + 1];
    return n;
}

TEST(KxWaveFormView, ShapeZeroShowsJustOverOneSineCycleAndShapeOneTwenty) {
    Wave w;
    std::vector<float> v = w.columns();
    EXPECT_EQ(v[0], 0.5f);
    // The second cycle is still rising at the last column, which localMaxima leaves out, so only
    // the first crest counts.
    EXPECT_EQ(localMaxima(v), 1);
    // The second cycle starts at column 1024 / (1024 / 95) = 95 (the summed
    // phase lands a hair below or on it) and rises to 99.
    EXPECT_LT(v[94], 0.5f);
    EXPECT_GT(v[96], 0.5f);
    EXPECT_GT(v[99], v[96]);
    w.shape = 1.0f;
    w.rig.idle();
    v = w.columns();
    EXPECT_EQ(localMaxima(v), 20);
    // The summed phase may fall one table entry to either side after a cycle. One entry of the
    // sine changes a column by about 0.003 at most, which 0.01 covers.
    for (long x = 0; x + 5 < 100; ++x) EXPECT_NEAR(v[x + 5], v[x], 0.01f) << x; // five columns a cycle
}

TEST(KxWaveFormView, TheRandomTableIsDrawnFromTheSharedGeneratorAndWrapsBeforeSixteen) {
    // The seed has to be stored before the view is built, because its construction takes the
    // sixteen random entries. The loop repeats those steps, and the generator's final state shows
    // that exactly sixteen were taken.
    KxLIB::randStart.store(12345);
    int state = 12345;
    std::vector<float> expected;
    for (int i = 0; i < 16; ++i) {
        // The factor is about 1 / 2^31, which brings the int state into -1 .. 1.
        state = kxNextRandStart(state);
        expected.push_back(static_cast<float>(state) * 4.656613e-10f);
    }
    Wave w(32);
    EXPECT_EQ(KxLIB::randStart.load(), state);
    EXPECT_EQ(std::vector<float>(w.view->randomTable, w.view->randomTable + 16), expected);
    // Shape 0.5 on 32 columns steps one entry per column: the phase reaches
    // 16 exactly at column 16 and starts over there.
    w.type = 4.0f;
    w.shape = 0.5f;
    w.rig.idle();
    const std::vector<float> v = w.columns();
    // Column 16 must read entry 0 again. If the phase wrapped only after passing 16, that column
    // would read one entry beyond the sixteen.
    for (long x = 0; x < 32; ++x) EXPECT_EQ(v[x], expected[x % 16] * 0.5f + 0.5f) << x;
}

TEST(KxWaveFormView, OnlyAChangedSourceRendersAgain) {
    Wave w;
    int renders = 0;
    // Plants the sentinel before the change and counts a render if the tick replaced it. Only
    // column 3 is watched, which is enough because a render rewrites every column.
    const auto tick = [&](auto change) {
        w.view->graph.values[3] = kSentinel;
        change();
        w.rig.idle();
        renders += w.view->graph.values[3] != kSentinel;
    };
    const auto nothing = [] {};
    tick(nothing);
    tick([&] { w.shape = 0.4f; });
    tick(nothing);
    tick([&] { w.type = 2.0f; });
    tick(nothing);
    tick(nothing);
    // The two renders are the shape change and the type change; the four idle ticks add none.
    EXPECT_EQ(renders, 2);
    // Unbound sources: no rendering, no crash, and nothing reaches the screen.
    w.view->typeSource = nullptr;
    // One missing source is enough to stop rendering: the shape is still bound, yet its change to
    // 0.9 is neither drawn nor recorded, and shownShape stays at 0.4.
    w.view->updateGraphBuffer();
    tick([&] { w.shape = 0.9f; });
    EXPECT_EQ(renders, 2);
    EXPECT_EQ(w.view->shownShape, 0.4f);
}

TEST(KxWaveFormView, ResizingTakesTheRendererAlong) {
    Wave w;
    w.view->setViewSize(CRect(0, 0, 50, 20));
    EXPECT_EQ(w.view->graph.rect, CRect(0, 0, 50, 20));
    // The resize drops the old pixels, so nothing may read them until the next draw has made
    // memory of the new size. That is why the frame is invalidated before idling.
    EXPECT_EQ(w.view->graph.blit->pixels, nullptr);
    w.rig.frame->invalid();
    w.rig.idle();
    ASSERT_NE(w.view->graph.blit->pixels, nullptr);
    EXPECT_EQ(w.columns(), expectedColumns(getSineTable(), 1024.0f, 0.0f, 50));
}

TEST(KxWaveFormView, AnUpdateRectangleCopiesOnlyItsOwnPart) {
    Wave w;
    w.view->setViewSize(CRect(10, 5, 110, 45));
    w.view->setColors(CColor{250, 220, 40, 255}, CColor{20, 30, 60, 255}, CColor{40, 140, 90, 255});
    w.view->updateGraphBuffer(); // new colours show at the next render
    const CColor white{255, 255, 255, 255};
    CDrawContext whole(140, 60), part(140, 60);
    for (CDrawContext* c : {&whole, &part}) {
        c->setFillColor(white);
        c->fillRect(CRect(0, 0, 140, 60));
    }
    w.view->draw(&whole);
    // This is column 41, row 1 of the view. The sine there is about 0.71, well below the top edge,
    // so the background colour shows and proves that the new colours were rendered.
    EXPECT_EQ(whole.getPoint(CPoint(51, 6)), (CColor{20, 30, 60, 255}));
    w.view->drawRect(&part, CRect(50, 0, 70, 20));
    for (CCoord y = 0; y < 60; y += 3) {
        for (CCoord x = 0; x < 140; x += 3) {
            // The view covers x 10 .. 109 and y 5 .. 44, and the update rectangle x 50 .. 69 and y
            // 0 .. 19. Only their overlap may be copied, at the same place as in the full draw;
            // everything else stays white.
            const bool inside = x >= 50 && x < 70 && y >= 5 && y < 20;
            EXPECT_EQ(part.getPoint(CPoint(x, y)), inside ? whole.getPoint(CPoint(x, y)) : white) << x << ", " << y;
        }
    }
}

// A curve that answers a ramp and records every position it is asked for.
struct RecordingCurve : KxTableFlexCurve {
    std::uint32_t points = 9;
    std::vector<float> asked;
    std::uint32_t getPointCount() override { return points; }
    float getValueAt(float index) override {
        // Positions are appended in the order of the calls, so each tick adds one block with an
        // entry per column.
        asked.push_back(index);
        return index / 8.0f;
    }
};

// Nine points have eight intervals, and 8 / 128 = 0.0625 is exact in a float, so the positions can
// be compared for equality. The last column asks for 7.9375; point 8 itself is not reached.
TEST(KxTableFlexView, NinePointsOn128ColumnsAreSampledInSixteenthsAtEveryTick) {
    kxtest::WidgetRig rig(140, 60);
    auto* view = new KxTableFlexView(CRect(0, 0, 128, 40), &rig.listener, 1, rig.frame.get());
    RecordingCurve curve;
    view->curve = &curve;
    rig.frame->addView(view);
    rig.idle(3);
    // Three ticks give three full passes although nothing changed: unlike the waveform, the curve
    // is sampled again at each update. Offset 256 below is the start of the third pass.
    ASSERT_EQ(curve.asked.size(), 3u * 128u);
    for (size_t x = 0; x < 128; ++x) {
        EXPECT_EQ(curve.asked[x], static_cast<float>(x) * 0.0625f) << x;
        EXPECT_EQ(curve.asked[256 + x], curve.asked[x]);
    }
    EXPECT_EQ(curve.asked[127], 7.9375f);
}

TEST(KxTableFlexView, NoCurveOrAnEmptyOneDrawsNothing) {
    kxtest::WidgetRig rig(140, 60);
    auto* view = new KxTableFlexView(CRect(0, 0, 128, 40), &rig.listener, 1, rig.frame.get());
    const CColor white{255, 255, 255, 255};
    CDrawContext screen(140, 60);
    screen.setFillColor(white);
    screen.fillRect(CRect(0, 0, 140, 60));
    view->graph.values[5] = kSentinel;
    for (int i = 0; i < 2; ++i) {
        view->update(nullptr);
        view->draw(&screen);
        view->drawRect(&screen, CRect(0, 0, 140, 60));
    }
    EXPECT_EQ(view->graph.values[5], kSentinel);
    EXPECT_EQ(screen.getPoint(CPoint(5, 39)), white);
    RecordingCurve empty;
    // The count is unsigned, so taking one from 0 would wrap to a huge number of intervals. The
    // empty record shows that the curve is not asked for a single value.
    empty.points = 0;
    view->curve = &empty;
    view->update(nullptr);
    EXPECT_EQ(view->graph.values[5], kSentinel);
    EXPECT_TRUE(empty.asked.empty());
    CPoint p(5, 5);
    EXPECT_EQ(view->onMouseDown(p, kLButton, 0), kMouseEventNotHandled);
    delete view;
}

TEST(KxTableFlexView, EitherResizeReachesTheRenderer) {
    kxtest::WidgetRig rig(140, 60);
    auto* view = new KxTableFlexView(CRect(0, 0, 128, 40), &rig.listener, 1, rig.frame.get());
    RecordingCurve curve;
    view->curve = &curve;
    view->setViewSize(CRect(0, 0, 64, 30));
    EXPECT_EQ(view->graph.rect, CRect(0, 0, 64, 30));
    // Resizes through the base class, the way code that knows only a KxControl would. The renderer
    // has to follow this call as well as the one on the view's own type.
    static_cast<KxControl*>(view)->setViewSize(CRect(0, 0, 32, 20));
    EXPECT_EQ(view->graph.rect, CRect(0, 0, 32, 20));
    view->update(nullptr);
    // The update samples at the last size set: 32 columns, each 8 / 32 = 0.25 of a point apart.
    EXPECT_EQ(curve.asked.size(), 32u);
    EXPECT_EQ(curve.asked[1], 0.25f);
    delete view;
}

} // namespace
