// The Stretch effect: grain sizes per sample rate, its identity at Amount 1, the
// time stretch at smaller amounts, and the restart crossfade.
#include "BufferLanes.h"
#include "KxNoticeRecorder.h"
#include "KxSignals.h"

#include <gtest/gtest.h>

#include <vector>

using namespace fx3;

namespace {
class BeatStretcher : public BufferEffectTest {};

std::vector<float> ramp(size_t n, float scale = 1e-6f) {
    std::vector<float> x(n);
    for (size_t i = 0; i < n; ++i) x[i] = static_cast<float>(i) * scale;
    return x;
}

// The rate set-up leaves the effect open; close it so that the next gate is a
// fresh start without a crossfade.
void closeAfterSetUp(KxEffectDriver& d, KxBeatStretcher& fx) {
    runTicks(d, 2);
    fx.unprepare();
}
} // namespace

TEST_F(BeatStretcher, GrainsizeSpansTheShortestGrainToTheRateScaledMaximum) {
    struct Case {
        float rate;
        uint64_t max;      // M = trunc(5512 x rate / 44100)
        uint32_t g0, g05, g1;  // grain lengths at Grainsize 0, 0.5 and 1
    };
    const Case cases[] = {
        {44100.0f, 5512, 1760, 3636, 5512},
        {48000.0f, 5999, 1760, 3879, 5999},
        {96000.0f, 11998, 1760, 6879, 11998},
        {11050.0f, 1381, 1381, 1381, 1381},  // the maximum is below 1760: it wins
    };
    for (const Case& c : cases) {
        KxEffectDriver d(c.rate);
        KxBeatStretcher& fx = addStretch(d);
        EXPECT_EQ(fx.grainMax, c.max) << c.rate;
        EXPECT_EQ(fx.captureLength, static_cast<int32_t>(8.0f * d.info.samplesPerBeat));
        const float values[3] = {0.0f, 0.5f, 1.0f};
        const uint32_t lengths[3] = {c.g0, c.g05, c.g1};
        for (int i = 0; i < 3; ++i) {
            fx.setParameter(KxBeatStretcher::kGrainsize, values[i]);
            EXPECT_EQ(fx.grainLength, lengths[i]) << c.rate << " " << values[i];
        }
    }
}

TEST_F(BeatStretcher, TheFadeCoversItsShareOfTheGrainAndNeverNothing) {
    KxEffectDriver d;
    KxBeatStretcher& fx = addStretch(d);
    struct Case {
        float grainsize, xfade;
        int32_t fade;  // trunc((G - 4) x (0.9 v + 0.1) + 3)
    };
    const Case cases[] = {{1.0f, 0.2f, 1545}, {1.0f, 0.0f, 553}, {0.0f, 0.0f, 178}, {1.0f, 1.0f, 5511}};
    for (const Case& c : cases) {
        fx.setParameter(KxBeatStretcher::kGrainsize, c.grainsize);
        fx.setParameter(KxBeatStretcher::kXFade, c.xfade);
        fx.internalprepare();
        EXPECT_EQ(fx.reader.fadeLength, c.fade) << c.grainsize << " " << c.xfade;
    }
}

TEST_F(BeatStretcher, AtAmountOneTheGrainStreamIsTheInputOfTheSameSample) {
    for (float grainsize : {0.0f, 0.7f, 1.0f}) {
        KxEffectDriver d;
        KxBeatStretcher& fx = addStretch(d);
        d.setParameter(KxBeatStretcher::kAmount, 1.0f);
        d.setParameter(KxBeatStretcher::kGrainsize, grainsize);
        d.setParameter(KxBeatStretcher::kXFade, 0.6f);
        closeAfterSetUp(d, fx);
        d.openGate();
        const std::vector<float> in = kxtest::noise(40000, 12, 0.5f);
        const std::vector<float> out = render(d, in);
        for (size_t i = 0; i < in.size(); ++i) ASSERT_NEAR(out[i], in[i], 1e-6f) << grainsize << " sample " << i;
    }
}

TEST_F(BeatStretcher, SmallerAmountsStretchTimeAtTheSamePitch) {
    KxEffectDriver d;
    KxBeatStretcher& fx = addStretch(d);
    d.setParameter(KxBeatStretcher::kAmount, 0.5f);
    closeAfterSetUp(d, fx);
    d.openGate();
    const std::vector<float> out = render(d, ramp(40000));
    // Each grain starts half a grain (2756 samples) after the one before.
    ASSERT_EQ(fx.grainLength, 5512u);
    for (int n = 1; n < 6; ++n) EXPECT_NEAR(out[n * 5512], static_cast<float>(n * 2756) * 1e-6f, 1e-9f) << n;

    KxEffectDriver tone;
    KxBeatStretcher& stretch = addStretch(tone);
    tone.setParameter(KxBeatStretcher::kAmount, 0.5f);
    closeAfterSetUp(tone, stretch);
    tone.openGate();
    const std::vector<float> sung = render(tone, kxtest::sine(40000, 441.0, 44100.0, 0.5f));
    // Grain seams smear the spectrum a little; a slowed tape would sound at 220.5 Hz.
    EXPECT_NEAR(kxtest::dominantFrequency(std::vector<float>(sung.begin() + 8000, sung.end()), 44100.0), 441.0, 6.0);
}

TEST_F(BeatStretcher, ANewGateValueWhileOpenRestartsWithA100SampleCrossfade) {
    KxEffectDriver d;
    KxBeatStretcher& fx = addStretch(d);
    closeAfterSetUp(d, fx);
    d.openGate();
    render(d, kxtest::sine(6400, 300.0, 44100.0, 0.5f));
    const float last = fx.lastGrainLeft;
    d.openGate();
    fx.setParameter(KxBeatStretcher::kGate, d.gate);
    EXPECT_EQ(fx.retriggerFade, 100);
    EXPECT_EQ(fx.capturePosition, static_cast<int32_t>(fx.grainMax));
    std::vector<float> l(64, 0.0f), r(64, 0.0f);
    d.process(l.data(), r.data(), 64);
    // Starts at 0.99 of the last grain sample (the new grains read silence here).
    EXPECT_NEAR(l[0], 0.99f * last, 1e-4f);
    EXPECT_EQ(fx.retriggerFade, 36);
    EXPECT_EQ(fx.lastGrainLeft, last);  // not updated while the crossfade runs
    d.process(l.data(), r.data(), 64);
    EXPECT_EQ(fx.retriggerFade, 0);
    // The same gate value again changes nothing.
    fx.setParameter(KxBeatStretcher::kGate, d.gate);
    EXPECT_EQ(fx.retriggerFade, 0);
}

TEST_F(BeatStretcher, ClosedTheOutputIsTheInputAndUnknownIndicesAreReported) {
    KxEffectDriver d;
    KxBeatStretcher& fx = addStretch(d);
    closeAfterSetUp(d, fx);
    const std::vector<float> in = kxtest::noise(3000, 4);
    EXPECT_EQ(render(d, in), in);
    kxtest::NoticeRecorder notices;
    fx.setParameter(7, 0.1f);
    EXPECT_EQ(notices.texts(), std::vector<std::string>{"unknown parameter called in KxBeatStretcher"});
    EXPECT_STREQ(fx.name, "Stretcher");
    char text[KxEffect::kTextSize];
    fx.getParameterValueString(KxBeatStretcher::kGrainsize, 0.75f, text);
    EXPECT_STREQ(text, "50.0 %");
    fx.getParameterValueString(KxBeatStretcher::kAmount, 0.6f, text);
    EXPECT_STREQ(text, "60.0 %");
}

TEST_F(BeatStretcher, TheCaptureFillsTheWholeRegionTheReaderReads) {
    KxEffectDriver d;
    KxBeatStretcher& fx = addStretch(d);
    d.setParameter(KxBeatStretcher::kAmount, 1.0f);
    closeAfterSetUp(d, fx);
    d.openGate();
    const int lr = fx.captureLength;
    const std::vector<float> in = kxtest::noise(static_cast<size_t>(lr) + 5000, 6, 0.5f);
    const std::vector<float> out = render(d, in);
    EXPECT_EQ(fx.capturing, 0);
    // The last sample of the region is the last one captured; then the reader
    // starts over at the region's start.
    EXPECT_NEAR(out[lr - 1], in[lr - 1], 1e-6f);
    EXPECT_NEAR(out[lr], in[0], 1e-6f);
    EXPECT_NEAR(out[lr + 100], in[100], 1e-6f);
}
