// The library's second reverser: its lengths, the silent first segment, each later
// segment the preceding one reversed at a constant lag, fades, decay, and triggers
// that change nothing while it plays.
#include "KxEffectCatalog.h"
#include "KxNoticeRecorder.h"
#include "KxEffectMeasures.h"
#include "KxSignals.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kxtest;

namespace {

KxReverserX2& build(KxEffectDriver& d) { return buildLibraryEffect<KxReverserX2>(d, "ReverserX2"); }

// Both channels the same, in host blocks of 512; the left output.
Signal run(KxEffectDriver& d, const Signal& in) { return render(d, in, in, 512).left; }

// Size for entry i of the sixteen of the default list (knob 1 is entry 0).
float sizeFor(int i) { return 1.0f - static_cast<float>(i) / 15.0f; }
constexpr int kOneBeat = 4;  // entry "1/4": 22050 samples at 120 BPM

// Fully wet: records the first `before` samples of `in` (whole ticks), triggers and
// renders the rest. While the effect is idle its wet level stands still, so the first
// tick after the trigger still fades the input out.
Signal triggered(KxEffectDriver& d, size_t before, const Signal& in) {
    run(d, Signal(in.begin(), in.begin() + static_cast<long>(before)));
    d.openGate();
    return run(d, Signal(in.begin() + static_cast<long>(before), in.end()));
}

} // namespace

TEST(KxReverserX2, IsBuiltWithAFourBeatRingAndTheLibraryNames) {
    KxEffectDriver d;
    KxReverserX2 fx(1, d.info, nullptr);
    EXPECT_STREQ(fx.name, "Reverser");
    const char* names[] = {"Size", "XFade", "dec", "trig"};
    for (unsigned i = 0; i < 4; ++i) EXPECT_STREQ(fx.getParameterName(i), names[i]);
    EXPECT_EQ(fx.ringLength, 88200u);
    EXPECT_EQ(fx.ringLeft.size, 88201u);
    EXPECT_EQ(fx.failed, 0);
    EXPECT_TRUE(fx.needsClock());
    EXPECT_FALSE(fx.playing);
    EXPECT_TRUE(d.tempoListeners.isInside(&fx));
    d.setTempo(60.0);
    EXPECT_EQ(fx.ringLength, 176400u);
    EXPECT_EQ(fx.ringRight.size, 176401u);
    EXPECT_EQ(fx.failed, 0);
}

TEST(KxReverserX2, SizeOneSelectsTheFirstSyncEntryAndZeroTheLast) {
    KxEffectDriver d;
    KxReverserX2& fx = build(d);
    const KxSyncList& list = *fx.currentSyncList();
    ASSERT_EQ(list.count, 16u);
    struct Case {
        float size;
        int length;
        const char* text;
    };
    const Case cases[] = {{1.0f, 88200, "bar"}, {sizeFor(kOneBeat), 22050, list.entries[kOneBeat].name},
                          {0.0f, 459, list.entries[15].name}, {5.0f, 88200, nullptr}, {NAN, 5512, nullptr}};
    for (const Case& c : cases) {
        d.setParameter(KxReverserX::kSize, c.size);
        EXPECT_EQ(fx.pendingLength, c.length) << c.size;
        if (!c.text) continue;
        char text[KxEffect::kTextSize] = "";
        fx.getParameterValueString(KxReverserX::kSize, c.size, text);
        EXPECT_STREQ(text, c.text) << c.size;
    }
    std::vector<std::string> menu;
    fx.fillParamMenu(0, menu);
    ASSERT_EQ(menu.size(), 16u);
    EXPECT_EQ(menu.front(), list.entries[15].name);
    EXPECT_EQ(menu.back(), "bar");
    EXPECT_EQ(fx.getNumSteps(0, 0), 16.0f);
    EXPECT_EQ(fx.getNumSteps(1, 0), 0.0f);
    char text[KxEffect::kTextSize] = "";
    fx.getParameterValueString(KxReverserX::kXFade, 0.25f, text);
    EXPECT_STREQ(text, "25.00 %");
}

TEST(KxReverserX2, PlaysThePrecedingSegmentReversedAtAConstantLagAfterASilentFirstSegment) {
    for (float rate : {44100.0f, 48000.0f}) {
        KxEffectDriver d(rate);
        KxReverserX2& fx = build(d);
        d.setParameter(KxReverserX::kSize, sizeFor(kOneBeat));
        d.setParameter(KxReverserX::kXFade, 0.0f);
        d.setParameter(KxReverserX::kDecay, 1.0f);
        const size_t before = 64 * 600;
        const Signal in = noise(static_cast<size_t>(rate) * 3, 31, 0.5f);
        const Signal out = triggered(d, before, in);
        const auto length = static_cast<size_t>(fx.segmentLength.load());
        ASSERT_EQ(length, static_cast<size_t>(rate / 2.0f));
        for (size_t m = KxEffectDriver::kTick; m < length; ++m) ASSERT_EQ(out[m], 0.0f) << m;
        // Segment k >= 1 starts at S = k x length after the trigger: its sample S + m
        // plays the input two samples before S, then further back.
        for (size_t i = length; i < out.size(); ++i) {
            const size_t start = i - i % length;
            ASSERT_EQ(out[i], in[before + start - 2 - (i - start)]) << rate << " sample " << i;
        }
    }
}

TEST(KxReverserX2, DecayAtZeroSilencesASegmentWithin45MsAndAbove099DoesNotDecay) {
    struct Case {
        float dec;
        bool decays;
    };
    for (const Case c : {Case{0.0f, true}, Case{0.99f, false}, Case{1.0f, false}}) {
        KxEffectDriver d;
        build(d);
        d.setParameter(KxReverserX::kSize, sizeFor(kOneBeat));
        d.setParameter(KxReverserX::kXFade, 0.0f);
        d.setParameter(KxReverserX::kDecay, c.dec);
        const Signal out = triggered(d, 64 * 700, Signal(64 * 700 + 22050 * 4, 0.5f));
        for (size_t segment = 1; segment < 4; ++segment) {
            for (size_t m = 0; m < 22050; ++m) {
                const float x = out[segment * 22050 + m];
                if (!c.decays) {
                    // XFade 0: no fade at either end.
                    ASSERT_EQ(x, 0.5f) << c.dec << " " << m;
                } else if (m >= 1985) {  // 45 ms
                    ASSERT_EQ(x, 0.0f) << m;
                } else if (m < 1900) {
                    ASSERT_GT(x, 0.0f) << m;
                }
            }
        }
    }
}

TEST(KxReverserX2, FadesEachEndOverHalfTheCrossFadeShare) {
    KxEffectDriver d;
    build(d);
    d.setParameter(KxReverserX::kSize, sizeFor(kOneBeat));
    d.setParameter(KxReverserX::kXFade, 0.2f);  // 4410 samples: 2205 at each end
    d.setParameter(KxReverserX::kDecay, 1.0f);
    const Signal out = triggered(d, 64 * 700, Signal(64 * 700 + 22050 * 3, 0.5f));
    const size_t s = 22050;
    EXPECT_EQ(out[s], 0.0f);
    EXPECT_NEAR(out[s + 1102], 0.5f * 1102.0f / 2205.0f, 1e-5f);
    EXPECT_EQ(out[s + 2205], 0.5f);
    EXPECT_EQ(out[s + 11000], 0.5f);
    EXPECT_NEAR(out[s + 22049], 0.5f / 2205.0f, 1e-6f);
}

TEST(KxReverserX2, ATriggerWhilePlayingChangesNothing) {
    const Signal in = noise(22050 * 4, 32, 0.5f);
    Signal reference;
    for (int variant = 0; variant < 3; ++variant) {
        KxEffectDriver d;
        KxReverserX2& fx = build(d);
        d.setParameter(KxReverserX::kSize, sizeFor(kOneBeat));
        d.setParameter(KxReverserX::kXFade, 0.3f);
        d.setParameter(KxReverserX::kDecay, 0.5f);
        run(d, noise(64 * 300, 33, 0.5f));
        d.openGate();
        Signal out = run(d, Signal(in.begin(), in.begin() + 64 * 500));
        if (variant == 1) d.openGate();  // a new value: 2
        if (variant == 2) fx.setParameter(KxReverserX::kTrigger, d.gate);  // the same value again
        const Signal rest = run(d, Signal(in.begin() + 64 * 500, in.end()));
        out.insert(out.end(), rest.begin(), rest.end());
        if (variant == 0)
            reference = out;
        else
            EXPECT_EQ(out, reference) << variant;
        EXPECT_TRUE(fx.playing);
    }
}

TEST(KxReverserX2, ATriggerOfZeroStopsAndTheInputPassesUnchanged) {
    KxEffectDriver d;
    KxReverserX2& fx = build(d);
    d.openGate();
    run(d, noise(64 * 10, 34));
    d.closeGate();
    const Signal in = noise(64 * 20, 35);
    EXPECT_EQ(run(d, in), in);
    EXPECT_FALSE(fx.playing);
}

TEST(KxReverserX2, ReportsAnUnknownParameterWithoutWaiting) {
    KxEffectDriver d;
    KxReverserX2& fx = build(d);
    NoticeRecorder notices(macos::NoticeAnswer::Safe);
    fx.setParameter(4, 1.0f);
    EXPECT_EQ(notices.texts(), std::vector<std::string>{"unknown parameter called in KxReverserX"});
    EXPECT_FALSE(fx.playing);
}
