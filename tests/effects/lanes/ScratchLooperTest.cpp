// The Scratch effect: the captured stretch, the speeds and curves of the two
// directions, the movement the read head makes, and its re-arm crossfade.
#include "BufferLanes.h"
#include "KxNoticeRecorder.h"
#include "KxSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

using namespace fx3;

namespace {
class ScratchLooper : public BufferEffectTest {};
float sizeFor(int i) { return 1.0f - static_cast<float>(i) / 9.0f; }
constexpr float kHalfPi = 1.5707964f;

// A rising ramp: each recorded sample tells when it was recorded.
std::vector<float> ramp(size_t from, size_t n) {
    std::vector<float> x(n);
    for (size_t i = 0; i < n; ++i) x[i] = static_cast<float>(from + i) * 1e-5f;
    return x;
}
} // namespace

TEST_F(ScratchLooper, SizeChoosesAStretchWithinTheTwoBeatRing) {
    KxEffectDriver d;
    KxScratchLooper& fx = addScratch(d);
    EXPECT_EQ(fx.ringLength, 44100);
    const int lengths[10] = {44100, 29399, 22050, 14699, 11025, 7349, 5512, 3674, 2756, 1837};
    const char* names[10] = {"1/2", "1/2T", "1/4", "1/4T", "1/8", "1/8T", "1/16", "1/16T", "1/32", "1/32T"};
    for (int i = 0; i < 10; ++i) {
        fx.setParameter(KxScratchLooper::kSize, sizeFor(i));
        EXPECT_EQ(fx.pendingLoopLength, lengths[i]) << i;
        char text[KxEffect::kTextSize];
        fx.getParameterValueString(KxScratchLooper::kSize, sizeFor(i), text);
        EXPECT_STREQ(text, names[i]);
    }
    EXPECT_EQ(fx.getNumSteps(KxScratchLooper::kSize, 0), 10.0f);
    // Two beats shorter than 1024 samples keep the ring as it was.
    d.info.samplesPerBeat = 400.0f;
    fx.onBPMChange();
    EXPECT_EQ(fx.ringLength, 44100);
    d.setTempo(60.0);
    EXPECT_EQ(fx.ringLength, 88200);
    EXPECT_GE(fx.ringLeft.capacity, 88202u);
}

TEST_F(ScratchLooper, SpinSetsThePhaseStepOfEachDirection) {
    KxEffectDriver d;
    KxScratchLooper& fx = addScratch(d);
    fx.unprepare();
    const float q = kHalfPi / 22050.0f;
    struct Case {
        float spin;
        float capture;  // factor of q at a fresh capture
        float rearm;    // and at a re-arm
    };
    const Case cases[] = {{0.5f, 1.0f, 1.0f}, {0.0f, 0.5f, 0.5f}, {0.51f, 0.51f * 3.75f + 0.5f, 0.51f * 3.0f + 0.5f},
                          {1.0f, 4.25f, 3.5f}};
    for (const Case& c : cases) {
        fx.setParameter(KxScratchLooper::kFwdSpin, c.spin);
        fx.setParameter(KxScratchLooper::kBwdSpin, 0.5f);
        fx.unprepare();
        fx.internalprepare();
        EXPECT_FLOAT_EQ(fx.forwardStep, q * c.capture) << c.spin;
        EXPECT_FLOAT_EQ(fx.backwardStep, q);
        EXPECT_FALSE(fx.rearmRequest.load());
        EXPECT_EQ(fx.phase, kHalfPi);
        fx.setParameter(KxScratchLooper::kFwdSpin, c.spin == 0.0f ? 0.001f : 0.0f);
        fx.setParameter(KxScratchLooper::kFwdSpin, c.spin);
        runTicks(d, 1);
        EXPECT_FLOAT_EQ(fx.forwardStep, q * c.rearm) << c.spin;
        runTicks(d, 20);
    }
}

TEST_F(ScratchLooper, TheHeadRunsBackOverTheNewestStretchAndForwardAgain) {
    // Spin 0.5 and Slope 0.5 in both directions: constant speed, one stretch
    // length per direction.
    KxEffectDriver d;
    KxScratchLooper& fx = addScratch(d);
    d.setParameter(KxScratchLooper::kSize, sizeFor(2));  // 22050
    const size_t before = 782 * 64;  // ends on a tick: the gate opens at its first sample
    render(d, ramp(0, before));
    fx.unprepare();
    d.openGate();
    const std::vector<float> out = render(d, ramp(before, 3 * 22050));
    EXPECT_EQ(fx.loopLength, 22050);
    // The ring held the 44100 samples before the gate; the stretch is its newest
    // 22050: position p reads the sample recorded at (before - 22050) + p.
    auto positionAt = [&](size_t k) { return out[k] / 1e-5f - static_cast<float>(before - 22050); };
    // The phase adds a small step to a float many times; its rounding drifts by
    // well under a thousandth of the way travelled.
    for (size_t k = 1000; k < 21000; k += 500)
        EXPECT_NEAR(positionAt(k), 22050.0f - static_cast<float>(k), 2.0f + 1e-3f * k) << k;
    for (size_t k = 23000; k < 43000; k += 500)
        EXPECT_NEAR(positionAt(k), static_cast<float>(k) - 22050.0f, 2.0f + 1e-3f * k) << k;
    // The turns: the oldest end fades in over 512 samples, the newest end fades out.
    float quietest = 1.0f;
    for (size_t k = 21800; k < 22300; ++k) quietest = std::min(quietest, std::fabs(out[k]));
    EXPECT_LT(quietest, 1e-3f);
    EXPECT_LT(std::fabs(out[0]), 0.01f);
}

TEST_F(ScratchLooper, SlopeShapesTheSpeedWithinEachDirection) {
    // Slope 0 moves like a sine: slow at the turns, fast in the middle.
    struct Case {
        float slope;
        float middleSpeed;  // samples of stretch per sample at the middle of a half
    };
    const Case cases[] = {{0.5f, 1.0f}, {0.0f, 1.5708f}, {1.0f, 0.43f}};
    for (const Case& c : cases) {
        KxEffectDriver d;
        KxScratchLooper& fx = addScratch(d);
        d.setParameter(KxScratchLooper::kSize, sizeFor(2));
        d.setParameter(KxScratchLooper::kBwdSlope, c.slope);
        render(d, ramp(0, 782 * 64));
        fx.unprepare();
        d.openGate();
        const std::vector<float> out = render(d, ramp(782 * 64, 22050));
        const float speed = (out[11025 - 100] - out[11025 + 100]) / 1e-5f / 200.0f;
        EXPECT_NEAR(speed, c.middleSpeed, 0.05f) << c.slope;
    }
}

TEST_F(ScratchLooper, AParameterChangeWhilePlayingCrossfadesOver1024Samples) {
    KxEffectDriver d;
    KxScratchLooper& fx = addScratch(d);
    // Whole ticks: a re-arm is latched where a control tick begins.
    render(d, kxtest::sine(64 * 781, 200.0, 44100.0, 0.5f));
    fx.unprepare();
    d.openGate();
    render(d, kxtest::sine(64 * 78, 200.0, 44100.0, 0.5f));
    d.setParameter(KxScratchLooper::kFwdSpin, 0.7f);
    EXPECT_TRUE(fx.rearmRequest.load());
    runTicks(d, 1);
    EXPECT_FALSE(fx.rearmRequest.load());
    EXPECT_EQ(fx.crossfadeCountdown, 1024 - 64);
    // A second change waits for the crossfade to finish.
    d.setParameter(KxScratchLooper::kBwdSpin, 0.2f);
    runTicks(d, 14);
    EXPECT_TRUE(fx.rearmRequest.load());
    EXPECT_EQ(fx.crossfadeCountdown, 64);
    runTicks(d, 1);
    EXPECT_EQ(fx.crossfadeCountdown, 0);
    runTicks(d, 1);
    EXPECT_FALSE(fx.rearmRequest.load());
    EXPECT_EQ(fx.crossfadeCountdown, 1024 - 64);
    EXPECT_EQ(fx.bwdSpin, 0.2f);
}

TEST_F(ScratchLooper, UnknownParametersShowANoticeAndChangeNothing) {
    KxEffectDriver d;
    KxScratchLooper& fx = addScratch(d);
    kxtest::NoticeRecorder notices;
    fx.setParameter(6, 0.3f);
    EXPECT_EQ(notices.texts(), std::vector<std::string>{"unknown parameter called in KxScratchLooper::setParameter"});
    char text[KxEffect::kTextSize];
    fx.getParameterValueString(KxScratchLooper::kGate, 1.0f, text);
    EXPECT_STREQ(text, "TODO");
    fx.getParameterValueString(KxScratchLooper::kFwdSpin, 1.0f, text);
    EXPECT_STREQ(text, "100 %");
    fx.getParameterValueString(KxScratchLooper::kFwdSlope, 0.5f, text);
    EXPECT_STREQ(text, "50.0 %");
    EXPECT_TRUE(fx.getBipolarDisplay(1));
    EXPECT_TRUE(fx.getBipolarDisplay(3));
    EXPECT_FALSE(fx.getBipolarDisplay(2));
    EXPECT_STREQ(fx.name, "ScratchLooper");
    EXPECT_EQ(fx.patternRow, KxScratchLooper::amp[0]);
    EXPECT_EQ(std::accumulate(KxScratchLooper::amp[4], KxScratchLooper::amp[4] + 17, 0.0f), 9.0f);
}
