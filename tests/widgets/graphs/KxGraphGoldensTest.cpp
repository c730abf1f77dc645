// The pictures of the column-rendered displays as the rig's window shows them:
// each display once, the scope in its three fill modes, and the waveform
// inside a fading frame three pixels wide. Exact bytes (tolerance 0).
#include "KxAHDSRView.h"
#include "KxEnvelopeView.h"
#include "KxRawBlit.h"
#include "KxScopeView.h"
#include "KxTableFlexView.h"
#include "KxWaveFormView.h"
#include "KxWidgetRig.h"
#include "KxXYDraw.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Passed to setColors in the order line, background, fill, the same in each of these tests. The
// goldens are compared at tolerance 0, so changing any channel here changes the stored pictures.
const CColor kLine{250, 220, 40, 255};
const CColor kBack{20, 30, 60, 255};
const CColor kFill{40, 140, 90, 255};

// Invalidates the whole frame first, so that updateWindow repaints it and the back buffer holds
// the current state of the views rather than leftovers of the last partial update.
bool windowMatches(kxtest::WidgetRig& rig, const char* name) {
    rig.frame->invalid();
    rig.frame->updateWindow();
    return kxtest::matchesGolden(rig.frame->getBackBuffer()->getSurface(), "widgets", name, kxtest::exactWithin(0));
}

TEST(KxGraphGoldens, EnvelopeShapes) {
    kxtest::WidgetRig rig(220, 110);
    CRect r(10, 5, 210, 50);
    auto* graph = new KxAHDSRView(r, &rig.listener, 1, rig.frame.get(), false);
    auto* env = new KxEnvelopeView(CRect(10, 60, 210, 105), &rig.listener, 2, rig.frame.get());
    env->setColors(kLine, kBack, kFill);
    float a = 0.5f, h = 0.3f, d = 0.8f, s = 0.6f, rel = 1.0f;
    // Each loop points both views at the same local, so the two pictures come from identical
    // settings. The views read through these pointers, so the floats have to stay in scope for
    // every tick and redraw below.
    for (float** p : {&graph->attack, &env->attack}) *p = &a;
    for (float** p : {&graph->hold, &env->hold}) *p = &h;
    for (float** p : {&graph->decay, &env->decay}) *p = &d;
    for (float** p : {&graph->sustain, &env->sustain}) *p = &s;
    for (float** p : {&graph->release, &env->release}) *p = &rel;
    rig.frame->addView(graph);
    rig.frame->addView(env);
    rig.idle(3);
    EXPECT_TRUE(windowMatches(rig, "graphs-envelope-shapes"));
}

TEST(KxGraphGoldens, FadingTrail) {
    kxtest::WidgetRig rig(100, 100);
    KxRawBlit trail(96, 96);
    float amount = 0.7f;
    auto* view = new KxXYDraw(CRect(2, 2, 98, 98), &rig.listener, 1, rig.frame.get());
    view->initalize(&trail, nullptr, &amount, false);
    rig.frame->addView(view);
    rig.idle();
    // The buffer gets its pixels through the view's first draw, so one idle has to come before the
    // loop below draws lines into it.
    ASSERT_NE(trail.pixels, nullptr);
    // A point circling the middle, one segment per fade: older segments are darker.
    for (int k = 0; k < 12; ++k) {
        // Each segment spans 0.5 radians on a radius of 36. For k = 0 it runs from (84, 48) to
        // (80, 65), and the twelve together cover 6.0 radians, just short of a full circle.
        const float a0 = static_cast<float>(k) * 0.5f, a1 = a0 + 0.5f;
        CPoint p0(48 + std::lround(36.0f * std::cos(a0)), 48 + std::lround(36.0f * std::sin(a0)));
        CPoint p1(48 + std::lround(36.0f * std::cos(a1)), 48 + std::lround(36.0f * std::sin(a1)));
        trail.drawLine(p0, p1, CColor{255, 200, 80, 255});
        // A tick of 260 ms is longer than the 250 ms between fades, so each segment is followed by
        // one fade: the first has been faded twelve times at the end, the last once.
        rig.idle(1, 260.0);
    }
    EXPECT_TRUE(windowMatches(rig, "graphs-xy-trail"));
}

TEST(KxGraphGoldens, WaveformInAFadingFrameAndCurve) {
    kxtest::WidgetRig rig(220, 110);
    auto* wave = new KxWaveFormView(CRect(10, 5, 210, 50), &rig.listener, 1, rig.frame.get());
    wave->setColors(kLine, kBack, kFill);
    wave->frameWidth = 3;
    wave->frameColour = CColor{255, 255, 255, 255};
    float shape = 0.8f, type = 0.0f;
    wave->shapeSource = &shape;
    wave->typeSource = &type;
    auto* flex = new KxTableFlexView(CRect(10, 60, 210, 105), &rig.listener, 2, rig.frame.get());
    flex->graph.setColors(kLine, kBack, kFill);
    // The factor flips sign at 6, which puts a jump into the curve: just below 6 it gives about
    // 0.90, at 6 about 0.26. Values stay within 0.1 .. 0.9.
    struct Bumps : KxTableFlexCurve {
        std::uint32_t getPointCount() override { return 9; }
        float getValueAt(float i) override { return 0.5f + 0.4f * std::sin(i * 1.3f) * (i < 6.0f ? 1.0f : -0.6f); }
    } bumps;
    flex->curve = &bumps;
    rig.frame->addView(wave);
    rig.frame->addView(flex);
    rig.idle(3);
    EXPECT_TRUE(windowMatches(rig, "graphs-waveform-frame3-and-curve"));
}

TEST(KxGraphGoldens, ScopeFillModes) {
    // The two sines add up to at most 0.45 around 0.5, so samples stay within 0.05 .. 0.95 and
    // none is shown as zero for being out of range.
    std::vector<float> ring(1024);
    for (size_t i = 0; i < ring.size(); ++i)
        ring[i] = 0.5f + 0.35f * std::sin(static_cast<float>(i) * 0.03f) + 0.1f * std::sin(static_cast<float>(i) * 0.21f);
    // With 1024 samples on 256 columns a column steps 4 samples. The picture therefore starts at
    // sample 304 and wraps to sample 0 at column 180, so the seam of the ring is part of the
    // golden.
    unsigned writeIndex = 300;
    const char* names[] = {"graphs-scope-fill0", "graphs-scope-fill1", "graphs-scope-fill2"};
    // A new rig for each mode keeps pixels of one fill mode out of the next picture.
    for (int mode = 0; mode < 3; ++mode) {
        kxtest::WidgetRig rig(260, 84);
        auto* scope = new KxScopeView(CRect(2, 2, 258, 82), &rig.listener, 1, rig.frame.get());
        scope->setColors(kLine, kBack, kFill);
        scope->fillMode = mode;
        scope->renderer.data = ring.data();
        scope->renderer.writeIndex = &writeIndex;
        scope->renderer.length = 1024;
        rig.frame->addView(scope);
        rig.idle(2);
        EXPECT_TRUE(windowMatches(rig, names[mode])) << mode;
    }
}

} // namespace
