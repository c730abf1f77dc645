/*
 * Tests an animated picture whose dots are moved by randomly built modulators. The view takes its
 * random numbers from one shared generator, so most tests replay that generator on a copy of its
 * state, in the same order as the view, and compare the results as well as the final state; an
 * added, dropped or reordered draw shows up at once. The step counter and the next reshuffle are
 * static members shared by the views, so the fixture sets them, and the generator, before a view
 * is built.
 */
#include "KxAIView.h"
#include "KxBufferAlphaView.h"
#include "KxAlphaTestKit.h"
#include "KxRandStart.h"
#include "KxWidgetRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace kxtest::alpha;

constexpr int kFirstState = 64523; // the shared generator's state at load

// The shared generator replayed on a copy of its state.
struct Replay {
    int state;
    // The new state is itself the number drawn, a signed int.
    int draw() { return state = kxNextRandStart(state); }
    float unit() { return kxUnitDraw(draw()); }
    unsigned char colour() {
        // The factor maps the int range to about -127 to 127, so the result lies between 0 and 254
        // and the cast to a byte cannot wrap.
        return static_cast<unsigned char>(static_cast<int>(static_cast<float>(draw()) * 5.9138983e-8f + 127.0f));
    }
};

bool triggers(const KxGenericModulator& m) { return dynamic_cast<const KxRunModulator2*>(&m) != nullptr; }

float rateOf(const KxGenericModulator& m) {
    if (const auto* r2 = dynamic_cast<const KxRunModulator2*>(&m)) return r2->rate;
    // A modulator of neither kind makes this reference cast throw, so an unknown kind cannot pass
    // unnoticed.
    return dynamic_cast<const KxRunModulator&>(m).rate;
}

// What a trigger does to a rate, replayed.
float triggered(float rate, Replay& g) {
    // The draw adds between about -0.005 and 0.005, so together with the constant the rate grows
    // by 0 to 0.01.
    const float r = rate + 0.005f + static_cast<float>(g.draw()) * 2.3283064e-12f;
    // The test is written as a negation so that a NaN, for which comparisons are false, ends up at
    // 0.001 too.
    float out = !(r >= 0.001f) ? 0.001f : (r > 0.01f ? 0.01f : r);
    // The sign takes a second draw, which must come after the one for the size. Results above 0.6
    // turn the dot round.
    if (g.unit() > 0.6f) out = -out;
    return out;
}

// Every test starts from the process's first animation step with the
// generator at its load state, and leaves the generator as it found it.
class KxAIViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved = KxLIB::randStart.load();
        KxAIView::count = 0;
        KxAIView::nexttrig = 50;
        KxLIB::randStart = kFirstState;
    }
    void TearDown() override {
        KxAIView::count = 0;
        KxAIView::nexttrig = 50;
        KxLIB::randStart = saved;
    }
    // Building the view already draws from the generator, so a replay has to start from a state
    // taken either before this call or after it.
    KxAIView* makeView(CRect size) {
        auto* view = new KxAIView(size, &rig.listener, 3, rig.frame.get());
        rig.frame->addView(view);
        return view;
    }
    int saved = 0;
    kxtest::WidgetRig rig{300, 200};
};

TEST_F(KxAIViewTest, EveryModulatorTakesTwoDrawsItsKindThenItsRate) {
    KxAIView* view = makeView(CRect(0, 0, 120, 80));
    Replay g{kFirstState};
    for (const KxBrush& brush : view->brushes) {
        ASSERT_EQ(brush.xModulators.size(), 1u);
        ASSERT_EQ(brush.yModulators.size(), 1u);
        for (const auto* list : {&brush.xModulators, &brush.yModulators}) {
            const bool expectTrigger = g.unit() <= 0.5f;
            // The draw contributes at most 0.0005 either way, which puts the rate between 0.002
            // and 0.003.
            const float rate = static_cast<float>(g.draw()) * 2.3283065e-13f + 0.0025f;
            const KxGenericModulator& m = *list->front();
            EXPECT_EQ(triggers(m), expectTrigger);
            EXPECT_EQ(rateOf(m), rate);
            EXPECT_GE(rate, 0.002f);
            EXPECT_LE(rate, 0.003f);
        }
        EXPECT_EQ(brush.x, 0.0f);
        EXPECT_EQ(brush.color, (CColor{0, 0, 0, 0}));
    }
    // Equal end states prove that the construction drew nothing beyond the two numbers for each
    // modulator.
    EXPECT_EQ(KxLIB::randStart.load(), g.state);
    // A cleared picture, the fill settings, no mouse.
    EXPECT_EQ(kxtest::bytesOf(*view->buffer), std::vector<unsigned char>(120 * 80 * 4, 0));
    EXPECT_EQ(view->buffer->fillColor, (CColor{kBrightBlue.red, kBrightBlue.green, kBrightBlue.blue, 50}));
    EXPECT_EQ(view->buffer->fillType, 1);
    EXPECT_FALSE(view->getMouseEnabled());
    EXPECT_EQ(rig.press(CPoint(10, 10)), kMouseEventNotHandled);
}

TEST_F(KxAIViewTest, TheDotsAreReshuffledAtStepFiftyWithTheNextModulusInFortyToSeventy) {
    KxAIView* view = makeView(CRect(0, 0, 120, 80));
    Replay g{KxLIB::randStart.load()};
    for (int i = 0; i < 49; ++i) view->tick();
    // Until then nothing is drawn from the generator; the dots drift from (0, 0).
    EXPECT_EQ(KxLIB::randStart.load(), g.state);
    float x = 0.0f;
    // Adding the rates one at a time repeats the roundings of the view's own steps. At no more
    // than 0.003 a step the sum stays below 0.15, far from the clamp at 1.
    for (int i = 0; i < 49; ++i) x += view->brushes[0].xModulators.front()->tick();
    EXPECT_FLOAT_EQ(view->brushes[0].x, x);
    EXPECT_EQ(view->brushes[5].color, (CColor{0, 0, 0, 0}));
    view->tick();
    EXPECT_EQ(KxAIView::count, 50);
    // The factor spreads the draw over -15 to 15 around 55.
    const int next = static_cast<int>(static_cast<float>(g.draw()) * 6.9849193e-9f + 55.0f);
    EXPECT_EQ(KxAIView::nexttrig, next);
    EXPECT_GE(next, 40);
    EXPECT_LE(next, 70);
    for (const KxBrush& brush : view->brushes) {
        // The declarators are evaluated from left to right, so red takes the earlier draw. As two
        // function arguments their order would not be fixed.
        const unsigned char red = g.colour(), green = g.colour();
        EXPECT_EQ(brush.color, (CColor{red, green, 0, 0}));
        EXPECT_EQ(brush.x, g.unit());
        EXPECT_EQ(brush.y, g.unit());
    }
    EXPECT_EQ(KxLIB::randStart.load(), g.state);
}

TEST_F(KxAIViewTest, Step213GivesBlueAndTriggersTheXModulators) {
    KxAIView* view = makeView(CRect(0, 0, 120, 80));
    // Two ticks lead to step 213, and the first of them shows that step 212 leaves the generator
    // alone.
    KxAIView::count = 211;
    KxAIView::nexttrig = 1000; // no reshuffle in between
    std::vector<float> xRates, yRates;
    for (const KxBrush& b : view->brushes) {
        xRates.push_back(rateOf(*b.xModulators.front()));
        yRates.push_back(rateOf(*b.yModulators.front()));
    }
    const int before = KxLIB::randStart.load();
    view->tick(); // 212: nothing drawn
    EXPECT_EQ(KxLIB::randStart.load(), before);
    view->tick();
    Replay g{before};
    for (int i = 0; i < KxAIView::kBrushes; ++i) {
        const KxBrush& b = view->brushes[i];
        EXPECT_EQ(b.color.blue, g.colour()) << i;
        const KxGenericModulator& xm = *b.xModulators.front();
        // A plain modulator takes no draws when triggered, so the replay must skip it as well or
        // the numbers for the dots after it would be shifted.
        EXPECT_EQ(rateOf(xm), triggers(xm) ? triggered(xRates[i], g) : xRates[i]) << i;
        EXPECT_EQ(rateOf(*b.yModulators.front()), yRates[i]) << i;
    }
    EXPECT_EQ(KxLIB::randStart.load(), g.state);
}

// The three outcomes of the jump decision, by the fifth and sixth of its draws.
enum class Jump { kTriggerOnly, kOnePoint, kTwoGroups };

// Predicts the outcome for a generator state. The first four draws are the coordinates of two
// points, which are drawn even when they go unused.
Jump jumpOf(int state) {
    Replay g{state};
    float u[6];
    for (float& v : u) v = g.unit();
    if (u[4] <= 0.4f) return Jump::kTriggerOnly;
    return u[5] <= 0.7f ? Jump::kOnePoint : Jump::kTwoGroups;
}

TEST_F(KxAIViewTest, Step77TriggersTheYModulatorsOrMovesAllDotsToOneOrTwoPoints) {
    for (const Jump outcome : {Jump::kTriggerOnly, Jump::kOnePoint, Jump::kTwoGroups}) {
        SCOPED_TRACE(static_cast<int>(outcome));
        // Looks for the first seed that leads to the wanted outcome, so no seed has to be written
        // down for each case.
        int seed = 1;
        while (jumpOf(seed) != outcome) ++seed;
        KxAIView::count = 0;
        KxAIView::nexttrig = 50;
        KxLIB::randStart = kFirstState;
        KxAIView* view = makeView(CRect(0, 0, 120, 80));
        KxAIView::count = 76;
        KxAIView::nexttrig = 1000;
        std::vector<float> yRates;
        for (const KxBrush& b : view->brushes) yRates.push_back(rateOf(*b.yModulators.front()));
        // Set after the view is built, because the construction would use up the first numbers.
        KxLIB::randStart = seed;
        view->tick();
        Replay g{seed};
        int d[6];
        for (int& v : d) v = g.draw();
        int nexttrig = 1000;
        for (int i = 0; i < KxAIView::kBrushes; ++i) {
            const KxBrush& b = view->brushes[i];
            const KxGenericModulator& ym = *b.yModulators.front();
            EXPECT_EQ(rateOf(ym), triggers(ym) ? triggered(yRates[i], g) : yRates[i]) << i;
            if (outcome == Jump::kTriggerOnly) continue;
            // The draw gives 0 to 150, so the next reshuffle lies between 177 and 327. It is drawn
            // anew for each dot, and the last dot's value stays in force.
            nexttrig = 77 + static_cast<int>(static_cast<float>(g.draw()) * 3.4924597e-8f + 75.0f) + 100;
            // In the one-point case all dots go to the second point; with two groups the odd dots
            // go there and the even ones to the first.
            const bool second = outcome == Jump::kOnePoint || i % 2 == 1;
            EXPECT_EQ(b.x, kxUnitDraw(second ? d[2] : d[0])) << i;
            EXPECT_EQ(b.y, kxUnitDraw(second ? d[3] : d[1])) << i;
        }
        EXPECT_EQ(KxAIView::nexttrig, nexttrig);
        EXPECT_EQ(KxLIB::randStart.load(), g.state);
        if (outcome == Jump::kTriggerOnly) {
            EXPECT_LT(view->brushes[0].x, 0.5f); // still drifting from the corner
        }
        rig.frame->removeView(view, true);
    }
}

TEST_F(KxAIViewTest, ATriggerKeepsTheRateBetweenAThousandthAndAHundredth) {
    // A rate of -0.01, plus 0.005, plus a draw of nearly -0.005 is clamped up.
    KxRunModulator2 m(-0.01f);
    KxLIB::randStart = 409512875; // its next draw is -2147483646
    Replay g{409512875};
    EXPECT_EQ(g.draw(), -2147483646);
    m.trigger();
    EXPECT_EQ(std::fabs(m.rate), 0.001f);
    EXPECT_EQ(m.rate < 0.0f, g.unit() > 0.6f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Starts below, above and inside the limits, and a NaN, which the first trigger has to turn
    // into a usable rate.
    for (const float start : {-0.01f, 0.0f, 0.01f, 0.02f, -1.0f, nan}) {
        SCOPED_TRACE(start);
        KxRunModulator2 r(start);
        int negative = 0;
        for (int i = 0; i < 300; ++i) {
            r.trigger();
            EXPECT_GE(std::fabs(r.rate), 0.001f);
            EXPECT_LE(std::fabs(r.rate), 0.01f);
            EXPECT_EQ(r.tick(), r.rate);
            negative += r.rate < 0.0f;
        }
        // 0.4 of 300 triggers is 120; the bounds leave 60 on either side.
        EXPECT_GT(negative, 60); // about four in ten go backwards
        EXPECT_LT(negative, 180);
    }
}

TEST_F(KxAIViewTest, ABrushStaysInsideTheUnitSquare) {
    const struct {
        float from, rate, expected;
    } cases[] = {{0.999f, 0.003f, 1.0f}, {0.001f, -0.003f, 0.0f}, {0.5f, 0.25f, 0.75f},
                 {0.5f, std::numeric_limits<float>::quiet_NaN(), 0.0f}};
    for (const auto& c : cases) {
        KxBrush b;
        b.x = b.y = c.from;
        b.xModulators.push_back(std::make_unique<KxRunModulator>(c.rate));
        b.yModulators.push_back(std::make_unique<KxRunModulator>(c.rate));
        // A second modulator with a rate of 0 shows that the contributions are added up and the
        // last one does not replace the others.
        b.yModulators.push_back(std::make_unique<KxRunModulator>(0.0f));
        b.tick();
        EXPECT_EQ(b.x, c.expected) << c.from;
        EXPECT_EQ(b.y, c.expected) << c.from;
    }
}

TEST_F(KxAIViewTest, EveryIdleTickRunsFiveStepsWithoutMarkingTheView) {
    KxAIView* view = makeView(CRect(0, 0, 60, 40));
    rig.idle(3);
    // Three idle ticks of five steps each; the direct update below adds another five.
    EXPECT_EQ(KxAIView::count, 15);
    view->update(nullptr);
    EXPECT_EQ(KxAIView::count, 20);
    EXPECT_FALSE(view->isDirty());
    // The dots have left their marks in the top-left corner.
    EXPECT_GT(pixelOf(*view->buffer, 0, 0)[3], 0);
}

TEST_F(KxAIViewTest, APictureNarrowerThanTheViewIsDarkenedOnlyInItsOwnColumns) {
    KxAIView* view = makeView(CRect(0, 0, 100, 40));
    view->setViewSize(CRect(0, 0, 40, 30));
    // The resize changes the size of the picture alone, so the dots still spread over a view 100
    // wide while the picture has 40 columns.
    EXPECT_EQ(view->getViewSize(), CRect(0, 0, 100, 40)); // the control keeps its rectangle
    KxBufferAlpha& b = *view->buffer;
    ASSERT_EQ(b.width, 40);
    ASSERT_EQ(b.height, 30);
    EXPECT_EQ(kxtest::bytesOf(b), std::vector<unsigned char>(40 * 30 * 4, 0));
    // Dots from column 0 to column 95 of the view, all on its top rows.
    for (KxBrush& brush : view->brushes) {
        brush.x = 0.5f;
        brush.y = 0.0f;
    }
    view->brushes[0].x = 0.0f;
    view->brushes[1].x = 0.95f;
    // Row 25 is far below the dots on the top rows, so just the darkening can change these two
    // pixels.
    setPixel(b, 39, 25, Rgba{200, 200, 200, 128});
    setPixel(b, 0, 25, Rgba{200, 200, 200, 0});
    view->tick();
    EXPECT_EQ(pixelOf(b, 39, 25), (Rgba{100, 100, 100, 128}));
    EXPECT_EQ(pixelOf(b, 0, 25), (Rgba{200, 200, 200, 0})); // no alpha, not darkened
    // A picture as wide as the view again covers the stamps' whole range.
    view->setViewSize(CRect(0, 0, 100, 41));
    EXPECT_EQ(b.width, 100);
    // The dot at 0.95 now lands near column 95 inside the picture, where the stamp was outside it
    // before.
    view->tick();
}

TEST_F(KxAIViewTest, EmptyAndInvertedSizesDrawNothingAndKeepRunning) {
    KxAIView* brushes = makeView(CRect(5, 5, 5, 5));
    auto* graph = new KxBufferAlphaView(CRect(5, 5, 5, 5), &rig.listener, 4, rig.frame.get());
    rig.frame->addView(graph);
    float values[] = {0.5f, 0.7f}, gain = 2.0f;
    graph->setExternBuffer(values, 2);
    graph->gainSource = &gain;
    CDrawContext screen(20, 20);
    // An empty rectangle, an inverted one and a single pixel.
    for (const CRect& size : {CRect(5, 5, 5, 5), CRect(9, 9, 2, 3), CRect(0, 0, 1, 1)}) {
        brushes->setViewSize(size);
        graph->setViewSize(size);
        rig.idle(2);
        // Changes the gain between rounds, so the graph meets a new value at the next size.
        gain = gain == 2.0f ? 1.0f : 2.0f;
        brushes->draw(&screen);
        graph->draw(&screen);
    }
    // Three sizes, two idle ticks each, five steps a tick: the animation goes on even when there
    // is nothing to draw on.
    EXPECT_EQ(KxAIView::count, 30);
    EXPECT_EQ(graph->buffer->width, 1);
}

TEST_F(KxAIViewTest, ThreeHundredStepsFromTheFirstStateMatchTheirGolden) {
    KxAIView* view = makeView(CRect(20, 10, 140, 90));
    // 60 updates of five steps. The fixture's fixed generator state makes the picture repeatable
    // enough for an exact golden.
    for (int i = 0; i < 60; ++i) view->update(nullptr);
    ASSERT_EQ(KxAIView::count, 300);
    // As it shows over black: unmirrored, the dots starting from the top-left corner.
    CDrawContext black(160, 100);
    black.setFillColor(CColor{0, 0, 0, 255});
    black.fillRect(CRect(0, 0, 160, 100));
    view->draw(&black);
    EXPECT_TRUE(kxtest::matchesGolden(black.getSurface(), "widgets", "alpha-brush-view-300-steps",
                                      kxtest::exactWithin(0)));
    // Onto a transparent screen the picture's own alphas arrive, its first row at the top.
    CDrawContext screen(160, 100);
    view->draw(&screen);
    for (int y : {0, 40, 79})
        for (int x = 0; x < 120; ++x)
            ASSERT_EQ(screen.getPoint(CPoint(20 + x, 10 + y)).alpha, pixelOf(*view->buffer, x, y)[3]) << x << "," << y;
    // A partial redraw takes its part from the same place.
    CDrawContext part(160, 100);
    // The point at (55, 35) lies inside the requested part. The one at (45, 35) belongs to the
    // view but not to the part, so it must stay transparent.
    view->drawRect(&part, CRect(50, 30, 70, 60));
    EXPECT_EQ(part.getPoint(CPoint(55, 35)), screen.getPoint(CPoint(55, 35)));
    EXPECT_EQ(part.getPoint(CPoint(45, 35)).alpha, 0);
}

} // namespace
