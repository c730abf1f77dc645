// The library's reverse delay: segment lengths per Size, tempo and rate, its buffers,
// each previous segment played back time-mirrored with the gain dip at its end, the
// output switch gliding to the reversed signal, and its parameter intake.
#include "KxEffectDriver.h"
#include "KxNoticeRecorder.h"
#include "KxReverseDelay.h"
#include "KxEffectMeasures.h"
#include "KxSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace kxtest;

namespace {

KxReverseDelay& build(KxEffectDriver& d) { return d.emplace<KxReverseDelay>(KxLaneCalls(), 1, d.info); }

// Both channels the same, in host blocks of 512; the left output.
Signal run(KxEffectDriver& d, const Signal& in) { return render(d, in, in, 512).left; }

} // namespace

TEST(KxReverseDelay, IsBuiltWithFourBuffersOfItsRateAndSizeOne) {
    KxEffectDriver d;
    KxReverseDelay fx(1, d.info);
    EXPECT_STREQ(fx.name, "KxEffect unspecified");
    EXPECT_STREQ(fx.getParameterName(0), "no name set");
    EXPECT_EQ(fx.getDefaultValue(0), 0.5f);
    EXPECT_EQ(fx.values[0].load(), 1.0f);
    EXPECT_EQ(fx.segmentLength, 88200.0f);
    for (const auto& table : fx.tables) {
        EXPECT_EQ(table->size, 192000u);
        EXPECT_EQ(table->flags.load(), 0x60088u);
        EXPECT_EQ(table->min, -1.0f);
        EXPECT_EQ(table->max, 1.0f);
    }
    EXPECT_TRUE(d.tempoListeners.isInside(&fx));
    EXPECT_FALSE(fx.needsClock());
    EXPECT_TRUE(fx.prepare());
    const float dips[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1};
    for (int k = 0; k < KxReverseDelay::kDipLength; ++k) EXPECT_EQ(fx.dipTable[k], dips[k]) << k;
}

TEST(KxReverseDelay, SizesItsBuffersByTheRateAndItsSegmentsBySizeAndTempo) {
    struct Case {
        float rate;
        double bpm;
        float size;
        unsigned long steps;
        int samples;
    };
    const Case cases[] = {
        {44100.0f, 120.0, 0.25f, 192000, 22050}, {44100.0f, 120.0, 1.0f, 192000, 88200},
        {44100.0f, 120.0, 1.5f, 192000, 88200},  {44100.0f, 120.0, -0.5f, 192000, 0},
        {44100.0f, 120.0, NAN, 192000, 44100},   {44100.0f, 60.0, 1.0f, 192000, 176400},
        // Below about 55 BPM four beats outgrow the buffers: the segment stops one short of their end.
        {44100.0f, 45.0, 1.0f, 192000, 191999},  {44100.0f, 20.0, 0.5f, 192000, 191999},
        {48000.0f, 50.0, 1.0f, 208979, 208978},  {96000.0f, 120.0, 0.5f, 417959, 96000},
        {192000.0f, 120.0, 1.0f, 835918, 384000}, {22050.0f, 40.0, 1.0f, 96000, 95999},
    };
    for (const Case& c : cases) {
        KxEffectDriver d(c.rate, c.bpm);
        KxReverseDelay& fx = build(d);
        d.setParameter(0, c.size);
        EXPECT_EQ(fx.tables[3]->size, c.steps) << c.rate;
        EXPECT_EQ(fx.segmentSamples, c.samples) << c.rate << " " << c.bpm << " " << c.size;
        EXPECT_EQ(fx.dipStart, c.samples - 32);
    }
}

TEST(KxReverseDelay, FollowsTheTempoWithTheSizeItHas) {
    KxEffectDriver d;
    KxReverseDelay& fx = build(d);
    d.setParameter(0, 0.25f);
    d.setTempo(90.0);
    EXPECT_EQ(fx.segmentSamples, 29400);
    d.setTempo(30.0);
    EXPECT_EQ(fx.segmentSamples, 88200);
}

TEST(KxReverseDelay, PlaysEachPreviousSegmentTimeMirrored) {
    for (float rate : {44100.0f, 48000.0f}) {
        KxEffectDriver d(rate);
        KxReverseDelay& fx = build(d);
        d.setParameter(0, 0.25f);  // half a second at 120 BPM
        const int length = fx.segmentSamples;
        const Signal in = noise(static_cast<size_t>(length) * 4, 21, 0.5f);
        const Signal out = run(d, in);
        // Sample i sits at place A = (i + 1) mod length of its segment and plays the
        // previous segment's place length - A: input sample i - 2A. Once the segment
        // cross-fade has settled, nothing else is heard (its one-pole settles within
        // 3e-5 of 1 in single precision).
        int checked = 0;
        for (size_t i = static_cast<size_t>(length) * 2; i < out.size(); ++i) {
            const int a = static_cast<int>((i + 1) % static_cast<size_t>(length));
            if (a < 6000 || a >= length - 40) continue;
            ASSERT_NEAR(out[i], in[i - 2 * static_cast<size_t>(a)], 5e-5f) << rate << " sample " << i;
            ++checked;
        }
        EXPECT_GT(checked, 2 * (length - 6100));
    }
}

TEST(KxReverseDelay, DipsToHalfLevelInTheMiddleOfTheSegmentsLast31Samples) {
    KxEffectDriver d;
    KxReverseDelay& fx = build(d);
    d.setParameter(0, 0.25f);
    ASSERT_EQ(fx.segmentSamples, 22050);
    const Signal out = run(d, Signal(22050 * 4, 0.5f));
    // The third segment: A = (i + 1) mod 22050.
    const size_t start = 22050 * 3 - 1;  // A = 0
    struct Case {
        size_t place;
        float gain;
    };
    const Case cases[] = {{22017, 1.0f},           {22018, 31.0f / 32.0f}, {22025, 24.0f / 32.0f},
                          {22033, 0.5f},           {22040, 23.0f / 32.0f}, {22048, 31.0f / 32.0f},
                          {22049, 1.0f},           {11000, 1.0f}};
    for (const Case& c : cases) EXPECT_NEAR(out[start + c.place] / 0.5f, c.gain, 1e-5f) << c.place;
    int dipped = 0;
    for (size_t a = 6000; a < 22050; ++a) dipped += out[start + a] < 0.5f * (1.0f - 1e-4f);
    EXPECT_EQ(dipped, 31);
}

TEST(KxReverseDelay, TheOutputSwitchGlidesToTheReversedSignalAt24Hz) {
    for (float rate : {44100.0f, 96000.0f, 192000.0f}) {
        KxEffectDriver d(rate);
        KxReverseDelay& fx = build(d);
        // One time constant of a 24 Hz one-pole.
        const int tau = static_cast<int>(rate / (2.0f * 3.1415927f * 24.0f));
        run(d, Signal(static_cast<size_t>(tau), 0.0f));
        EXPECT_NEAR(fx.switchControl, 1.0f - std::exp(-1.0f), 0.01f) << rate;
        run(d, Signal(static_cast<size_t>(rate / 2.0f), 0.0f));
        EXPECT_NEAR(fx.switchControl, 1.0f, 1e-5f) << rate;
    }
}

TEST(KxReverseDelay, WithWetGainZeroTheBlockIsUntouched) {
    KxEffectDriver d;
    build(d);
    d.setLevel(0.0f);
    const Signal in = noise(4096, 22);
    EXPECT_EQ(run(d, in), in);
}

TEST(KxReverseDelay, ANegativeSizeTogglesTheSegmentEverySample) {
    KxEffectDriver d;
    KxReverseDelay& fx = build(d);
    d.setParameter(0, -1.0f);
    float l = 0.25f, r = 0.25f;
    for (int k = 0; k < 6; ++k) {
        fx.blockprocess(&l, &r, 1);
        EXPECT_EQ(fx.counterA, 0.0f);
        EXPECT_EQ(fx.counterB, k % 2 == 0 ? 1.0f : 0.0f) << k;
    }
}

TEST(KxReverseDelay, AcceptsIndicesOneToFourAndReportsOthers) {
    KxEffectDriver d;
    KxReverseDelay& fx = build(d);
    d.setParameter(0, 0.25f);
    NoticeRecorder notices;
    for (unsigned index : {1u, 2u, 3u, 4u}) fx.setParameter(index, 0.9f);
    EXPECT_TRUE(notices.texts().empty());
    EXPECT_EQ(fx.segmentSamples, 22050);
    fx.setParameter(7, 0.9f);
    EXPECT_EQ(notices.texts(), std::vector<std::string>{"unknown parameter called in KxEffect unspecified"});
    EXPECT_EQ(fx.segmentSamples, 22050);
    EXPECT_EQ(fx.values[0].load(), 0.25f);
}
