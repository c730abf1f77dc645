// The scope on the widget rig: which samples of the ring it picks behind the
// writer, what it shows for samples outside 0..1, rendering once per copy to
// the screen, and what it does without enough data.
#include "KxScopeView.h"
#include "KxWidgetRig.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace {

// Neither the ramp nor a rejected sample, which shows as 0, can give this value. A column that
// still holds it was not rendered.
constexpr float kSentinel = -7.0f;

// A 256-column scope over a ring of 1024 samples, sample i = i / 1024.
struct Scope {
    kxtest::WidgetRig rig{300, 80};
    std::vector<float> ring = std::vector<float>(1024);
    // The renderer keeps raw pointers to this index and to the ring's storage, so tests change the
    // values in place. Resizing the ring or copying the struct would leave those pointers aimed at
    // the wrong memory.
    unsigned writeIndex = 100;
    KxScopeView* view;
    Scope() {
        for (size_t i = 0; i < ring.size(); ++i) ring[i] = static_cast<float>(i) / 1024.0f;
        view = new KxScopeView(CRect(0, 0, 256, 60), &rig.listener, 1, rig.frame.get());
        view->renderer.data = ring.data();
        view->renderer.writeIndex = &writeIndex;
        view->renderer.length = 1024;
        rig.frame->addView(view);
        rig.idle();
    }
    // The sample index each column shows.
    std::vector<long> shown() const {
        std::vector<long> v;
        // Dividing by 1024 is exact in a float, so multiplying by 1024 gives back the whole sample
        // index without rounding.
        for (long x = 0; x < 256; ++x) v.push_back(static_cast<long>(view->renderer.renderer.values[x] * 1024.0f));
        return v;
    }
};

// 230 entries from 104 to 1020 and 26 from 0 to 100 make one index for each of the 256 columns.
std::vector<long> from104ThenWrapped() {
    std::vector<long> v;
    for (long i = 104; i <= 1020; i += 4) v.push_back(i);
    for (long i = 0; i <= 100; i += 4) v.push_back(i);
    return v;
}

TEST(KxScopeView, ColumnsStartBehindTheWriterOnWholeStepsAndWrap) {
    Scope s;
    EXPECT_EQ(from104ThenWrapped().size(), 256u);
    // The writer's position is rounded down to a multiple of the 4-sample step and one step is
    // added: 100 to 103 all give 104, and 104 gives 108. The picture thus holds still while the
    // writer moves within a step, and starts at the oldest samples.
    for (unsigned index : {100u, 101u, 102u, 103u}) {
        s.writeIndex = index;
        s.rig.idle();
        EXPECT_EQ(s.shown(), from104ThenWrapped()) << index;
    }
    s.writeIndex = 104;
    s.rig.idle();
    EXPECT_EQ(s.shown()[0], 108);
}

// With the writer at 100, samples 104, 108, 112, 116 and 120 land in columns 0 to 4. Both bounds
// are exercised from outside, NaN and infinity count as outside too, and 1.0 itself is still
// accepted.
TEST(KxScopeView, SamplesOutsideZeroToOneShowAsZero) {
    Scope s;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    s.ring[104] = -0.25f;
    s.ring[108] = 1.5f;
    s.ring[112] = nan;
    s.ring[116] = std::numeric_limits<float>::infinity();
    s.ring[120] = 1.0f;
    s.rig.idle();
    const float* v = s.view->renderer.renderer.values;
    EXPECT_EQ(v[0], 0.0f);
    EXPECT_EQ(v[1], 0.0f);
    EXPECT_EQ(v[2], 0.0f);
    EXPECT_EQ(v[3], 0.0f);
    EXPECT_EQ(v[4], 1.0f);
}

// An update that renders sets pending, and further updates are skipped until draw or drawRect
// clears it. The sentinel in column 0 tells a skipped update from one that rendered the same
// values again.
TEST(KxScopeView, TwoTicksWithoutACopyRenderOnce) {
    Scope s;
    s.view->update(nullptr);
    ASSERT_TRUE(s.view->pending);
    float* v = s.view->renderer.renderer.values;
    v[0] = kSentinel;
    s.view->update(nullptr); // still waiting for the screen
    EXPECT_EQ(v[0], kSentinel);
    CDrawContext screen(300, 80);
    s.view->draw(&screen);
    EXPECT_FALSE(s.view->pending);
    s.view->update(nullptr);
    EXPECT_NE(v[0], kSentinel);
    EXPECT_TRUE(s.view->pending);
    // A partial copy is enough to clear pending, even though it covers only a small part of the
    // scope.
    s.view->drawRect(&screen, CRect(10, 10, 20, 20));
    EXPECT_FALSE(s.view->pending);
}

// 255 samples is one fewer than the 256 columns, the largest length that is refused. The other
// cases cover an empty ring, a missing ring and a missing write index.
TEST(KxScopeView, ARingShorterThanTheWidthOrNoRingDrawsNothing) {
    Scope s;
    const struct {
        float* data;
        unsigned* index;
        unsigned length;
    } cases[] = {{s.ring.data(), &s.writeIndex, 255}, {s.ring.data(), &s.writeIndex, 0},
                 {nullptr, &s.writeIndex, 1024}, {s.ring.data(), nullptr, 1024}};
    const CColor white{255, 255, 255, 255};
    for (const auto& c : cases) {
        s.view->renderer.data = c.data;
        s.view->renderer.writeIndex = c.index;
        s.view->renderer.length = c.length;
        // Cleared by hand, since a pending copy would make update return early and the case would
        // pass without testing the missing data.
        s.view->pending = false;
        s.view->renderer.renderer.values[7] = kSentinel;
        s.view->update(nullptr);
        EXPECT_FALSE(s.view->pending);
        EXPECT_EQ(s.view->renderer.renderer.values[7], kSentinel);
        CDrawContext screen(300, 80);
        screen.setFillColor(white);
        screen.fillRect(CRect(0, 0, 300, 80));
        s.view->draw(&screen);
        s.view->drawRect(&screen, CRect(0, 0, 300, 80));
        EXPECT_EQ(screen.getPoint(CPoint(7, 58)), white);
    }
    // A fresh scope has no data at all.
    auto* fresh = new KxScopeView(CRect(0, 0, 64, 20), &s.rig.listener, 2, s.rig.frame.get());
    // This scope is not added to the frame, so the test deletes it itself. Drawing and updating it
    // before any data is bound must leave pending false.
    EXPECT_EQ(fresh->renderer.data, nullptr);
    EXPECT_EQ(fresh->renderer.length, 0u);
    EXPECT_EQ(fresh->fillMode, 0);
    CDrawContext screen(300, 80);
    fresh->draw(&screen);
    fresh->update(nullptr);
    EXPECT_FALSE(fresh->pending);
    CPoint p(3, 3);
    EXPECT_EQ(fresh->onMouseDown(p, kLButton, 0), kMouseEventNotHandled);
    delete fresh;
}

TEST(KxScopeView, AResizedScopeRendersAtItsNewWidth) {
    // At 128 columns the step is 1024 / 128 = 8 samples. The writer at 100 rounds down to 96, and
    // one step on is 104, so columns 0 and 1 show samples 104 and 112.
    Scope s;
    s.view->setViewSize(CRect(0, 0, 128, 30));
    EXPECT_EQ(s.view->renderer.renderer.rect, CRect(0, 0, 128, 30));
    s.rig.frame->invalid();
    s.rig.idle(2);
    ASSERT_NE(s.view->renderer.renderer.blit->pixels, nullptr);
    // Eight samples a column now, from 104 on.
    EXPECT_EQ(static_cast<long>(s.view->renderer.renderer.values[0] * 1024.0f), 104);
    EXPECT_EQ(static_cast<long>(s.view->renderer.renderer.values[1] * 1024.0f), 112);
}

} // namespace
