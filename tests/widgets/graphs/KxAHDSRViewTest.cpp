// The envelope-shape displays on the widget rig: the shape of their five bound
// values column by column, rebuilding only on change, bad values kept inside
// the buffer, presses, and the envelope display's wait for its first draw.
#include "KxAHDSRView.h"
#include "KxEnvelopeView.h"
#include "KxWidgetRig.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <vector>

namespace {

// A value the tests never expect in a column, so a column still holding it has not been written.
constexpr float kSentinel = -7.0f;

// The views keep pointers to these floats and read them again on later ticks. A bound Values must
// therefore stay where it is; changing a member is how a test changes what the view shows.
struct Values {
    float a = 0, h = 0, d = 0, s = 0, r = 0;
    template <class View>
    void bind(View& v) {
        v.attack = &a;
        v.hold = &h;
        v.decay = &d;
        v.sustain = &s;
        v.release = &r;
    }
    void all(float x) { a = h = d = s = r = x; }
};

// Both displays, 100 x 40, on one rig, each over its own five values.
struct BothViews {
    // The rig and the rectangle come first because both views are constructed from them. The views
    // hold addresses inside v and w, so a BothViews must not be copied.
    kxtest::WidgetRig rig{120, 60};
    CRect r{0, 0, 100, 40};
    KxAHDSRView* view = new KxAHDSRView(r, &rig.listener, 1, rig.frame.get(), false);
    KxEnvelopeView* env = new KxEnvelopeView(r, &rig.listener, 2, rig.frame.get());
    Values v, w;
    BothViews() {
        rig.frame->addView(view);
        rig.frame->addView(env);
        v.bind(*view);
        w.bind(*env);
    }
};

// Returns a copy, so a later rebuild does not alter what was read. The graph must have at least n
// columns.
std::vector<float> columns(const KxBufferDraw& g, long n) { return std::vector<float>(g.values, g.values + n); }

// Twenty attack columns 0 .. 0.95, sixty at 1.0 (hold, flat decay, sustain),
// then the release from 1.0 down by 1/20 per column.
std::vector<float> allOnesShape() {
    // Five equal values share the 100 columns, 20 to each part.
    std::vector<float> v;
    for (int i = 0; i < 20; ++i) v.push_back(static_cast<float>(i) / 20.0f);
    for (int i = 0; i < 60; ++i) v.push_back(1.0f);
    // The release starts at 1.0 and ends at 1 - 19/20 = 0.05, not at 0. The comparison is exact,
    // so the step is multiplied as written here: k / 20 could round differently in the last bit.
    for (int k = 0; k < 20; ++k) v.push_back(1.0f - static_cast<float>(k) * (1.0f / 20.0f));
    return v;
}

TEST(KxAHDSRView, AllValuesAtOneGiveFiveFifthsOfTheWidth) {
    BothViews b;
    b.v.all(1.0f);
    b.w.all(1.0f);
    b.rig.idle(2); // the envelope's first draw makes its memory, the next tick builds
    EXPECT_EQ(columns(b.view->graph, 100), allOnesShape());
    std::vector<float> expected = allOnesShape();
    // The envelope display forces its last column to 0 where the plain graph still has 0.05. Its
    // first column needs no change, as the attack already starts at 0.
    expected[99] = 0.0f;
    EXPECT_EQ(columns(b.env->graph, 100), expected);
}

TEST(KxAHDSRView, OnlySustainFillsTheWholeGraphAndTheEnvelopeClosesAtBothEnds) {
    BothViews b;
    // The other four values stay 0 and take no columns, which leaves all 100 to the sustain level.
    b.v.s = b.w.s = 0.5f;
    b.rig.idle(2);
    EXPECT_EQ(columns(b.view->graph, 100), std::vector<float>(100, 0.5f));
    std::vector<float> expected(100, 0.5f);
    expected[0] = expected[99] = 0.0f;
    EXPECT_EQ(columns(b.env->graph, 100), expected);
}

// A sentinel in a column shows whether a tick rebuilt the shape.
template <class View>
int rebuildsOver(kxtest::WidgetRig& rig, View& view, const std::vector<std::function<void()>>& changes) {
    int rebuilds = 0;
    for (const auto& change : changes) {
        // The sentinel goes in before each change, so every tick is judged alone. The comparison
        // yields 0 or 1, and the sum is the number of ticks that rebuilt.
        view.graph.values[10] = kSentinel;
        change();
        rig.idle();
        rebuilds += view.graph.values[10] != kSentinel;
    }
    return rebuilds;
}

TEST(KxAHDSRView, OnlyAChangedValueRebuildsTheShape) {
    BothViews b;
    auto& [rig, r, view, env, v, w] = b;
    (void)r;
    v.all(0.3f);
    w.all(0.3f);
    // Lets both displays finish their first build, so the ticks counted below answer only to the
    // listed changes.
    rig.idle(2);
    const auto nothing = [] {};
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The three rebuilds come from v.s, v.r and v.a. The empty step after the NaN matters: NaN is
    // unequal to itself, so a plain comparison with the last value would rebuild there again and
    // give 4.
    EXPECT_EQ(rebuildsOver(rig, *view, {nothing, [&] { v.s = 0.6f; }, nothing, nothing, [&] { v.r = nan; }, nothing,
                                        [&] { v.a = 0.31f; }}),
              3);
    EXPECT_EQ(rebuildsOver(rig, *env, {nothing, [&] { w.s = 0.6f; }, nothing, nothing, [&] { w.r = nan; }, nothing,
                                       [&] { w.h = 0.0f; }}),
              3);
    // A hidden view leaves its columns alone.
    view->setVisible(false);
    EXPECT_EQ(rebuildsOver(rig, *view, {[&] { v.s = 0.1f; }}), 0);
}

TEST(KxAHDSRView, AnUndrawnEnvelopeViewIgnoresChanges) {
    kxtest::WidgetRig rig(120, 60);
    auto* env = new KxEnvelopeView(CRect(0, 0, 100, 40), &rig.listener, 2, rig.frame.get());
    Values w;
    w.bind(*env);
    w.s = 0.5f;
    // Updates are called by hand, as the view is not in the frame. Before the first draw there is
    // no pixel memory, and the bound 0.5 leaves no trace in the columns.
    env->update(nullptr);
    EXPECT_EQ(env->graph.blit->pixels, nullptr);
    EXPECT_EQ(columns(env->graph, 100), std::vector<float>(100, 0.0f));
    EXPECT_FALSE(env->isDirty());
    CDrawContext screen(120, 60);
    env->draw(&screen);
    ASSERT_NE(env->graph.blit->pixels, nullptr);
    // Nothing has changed since the first update, yet this one builds the shape: the value passed
    // over earlier must not count as already shown.
    env->update(nullptr);
    EXPECT_EQ(env->graph.values[50], 0.5f);
    EXPECT_TRUE(env->isDirty());
}

TEST(KxAHDSRView, BadValuesNeverWritePastTheColumns) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // A part takes value * width / 5 columns. At width 20, a value of 2 takes 8, so the third part
    // is cut after 4, and a value of 9 would take 36, more than the whole buffer.
    const float cases[][5] = {{2.0f, 2.0f, 2.0f, 0.5f, 2.0f}, {9.0f, 0.0f, 0.0f, 0.5f, 0.0f},
                              {-1.0f, -1.0f, -1.0f, -1.0f, -1.0f}, {nan, nan, nan, nan, nan},
                              {0.0f, 0.0f, 1e30f, 0.2f, -1e30f}, {inf, -inf, inf, inf, -inf},
                              {0.0f, 0.0f, 0.0f, 0.5f, -3.0f}};
    for (const auto& c : cases) {
        for (KxAHDSRStyle style : {KxAHDSRStyle::kGraph, KxAHDSRStyle::kEnvelope}) {
            // Ten guard columns on each side of the twenty handed over show a write beyond either
            // end.
            std::vector<float> buffer(40, kSentinel);
            kxAHDSRShape(buffer.data() + 10, 20, c, style);
            for (int i = 0; i < 10; ++i) EXPECT_EQ(buffer[i], kSentinel);
            for (int i = 30; i < 40; ++i) EXPECT_EQ(buffer[i], kSentinel);
            // A NaN also differs from the sentinel, so this proves the column was written, not
            // that its value is a number.
            for (int i = 10; i < 30; ++i) EXPECT_NE(buffer[i], kSentinel) << i; // every column written
        }
    }
    // Through the views, with a view grown past its construction size.
    kxtest::WidgetRig rig(300, 60);
    CRect r(0, 0, 50, 40);
    auto* view = new KxAHDSRView(r, &rig.listener, 1, rig.frame.get(), false);
    rig.frame->addView(view);
    Values v;
    v.bind(*view);
    // 5 * 50 / 5 = 50 columns, so the attack alone fills the view at its first size.
    v.a = 5.0f;
    v.s = 0.5f;
    rig.idle();
    view->setViewSize(CRect(0, 0, 250, 40));
    // At width 250 each part now takes 2 * 250 / 5 = 100 columns. Column 50 is halfway up the
    // attack, and from 200 on the decay climbs from 1 towards the sustain level of 2.
    v.all(2.0f);
    rig.idle(2);
    EXPECT_EQ(view->graph.rect, CRect(0, 0, 250, 40));
    // A 100-column attack, a 100-column hold, and the decay cut at the width.
    EXPECT_EQ(view->graph.values[50], 0.5f);
    EXPECT_EQ(view->graph.values[150], 1.0f);
    EXPECT_GT(view->graph.values[249], 1.0f);
}

TEST(KxAHDSRView, APressIsRememberedOnlyWithTheAttackBound) {
    kxtest::WidgetRig rig(120, 60);
    CRect r(10, 10, 110, 50);
    auto* view = new KxAHDSRView(r, &rig.listener, 1, rig.frame.get(), false);
    rig.frame->addView(view);
    CPoint p(30, 20);
    EXPECT_EQ(view->onMouseDown(p, kLButton, 0), kMouseEventNotHandled);
    float a = 0.2f;
    view->attack = &a;
    // The right and bottom edges still count as inside: (110, 50) is taken, while one pixel
    // further right is refused.
    CPoint edge(110, 50), outside(111, 20);
    EXPECT_EQ(view->onMouseDown(outside, kLButton, 0), kMouseEventNotHandled);
    EXPECT_EQ(view->onMouseDown(edge, kLButton, 0), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_EQ(view->pressPoint, edge);
    EXPECT_EQ(rig.press(CPoint(40, 30)), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_EQ(view->pressPoint, CPoint(40, 30));
    view->setVisible(false);
    EXPECT_EQ(view->onMouseDown(p, kLButton, 0), kMouseEventNotHandled);
    view->setVisible(true);
    // The tick comes before the move so that a redraw still owed from showing the view is not
    // mistaken for the move's own.
    rig.idle();
    EXPECT_EQ(view->onMouseMoved(p, kLButton, 0), kMouseEventHandled);
    EXPECT_TRUE(view->isDirty());
    view->createOffScreen();
    ASSERT_NE(view->offScreen, nullptr);
    // The width is that of the view, 110 - 10, without its offset in the frame.
    EXPECT_EQ(view->offScreen->getWidth(), 100);
}

TEST(KxAHDSRView, ADisplayWithoutItsValuesShowsNothing) {
    kxtest::WidgetRig rig(120, 60);
    CRect r(0, 0, 100, 40);
    auto* view = new KxAHDSRView(r, &rig.listener, 1, rig.frame.get(), false);
    auto* env = new KxEnvelopeView(CRect(0, 0, 100, 40), &rig.listener, 2, rig.frame.get());
    float s = 0.5f;
    // Only the sustain is bound and the other four pointers stay null, so a display has to check
    // all five before it reads them.
    view->sustain = &s;
    env->sustain = &s;
    const CColor white{255, 255, 255, 255};
    CDrawContext screen(120, 60);
    screen.setFillColor(white);
    screen.fillRect(CRect(0, 0, 120, 60));
    // One round would not be enough: the envelope display gets its memory in the first draw and
    // could build a shape only in the update after it.
    for (int i = 0; i < 3; ++i) {
        view->update(nullptr);
        env->update(nullptr);
        view->draw(&screen);
        env->draw(&screen);
    }
    EXPECT_NE(view->graph.blit->pixels, nullptr);
    EXPECT_NE(env->graph.blit->pixels, nullptr);
    // With a sustain of 0.5 a drawn shape would cover the lower half, so (50, 35) would be the
    // first to lose its white.
    for (CPoint p : {CPoint(0, 0), CPoint(50, 35), CPoint(99, 39)}) EXPECT_EQ(screen.getPoint(p), white);
}

} // namespace
