// The X-Loop effect: repetition lengths, the shape of each repetition, and how
// pitch and length drift from one repetition to the next.
#include "BufferLanes.h"
#include "KxSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace fx3;

namespace {
class LooperX2 : public BufferEffectTest {};
float sizeFor(int i) { return 1.0f - static_cast<float>(i) / 15.0f; }

// The effect is armed at construction: open and close the gate once, at full
// wet, so that the next opening is a fresh capture.
void disarm(KxEffectDriver& d) {
    d.openGate();
    runTicks(d, 2);
    d.closeGate();
    runTicks(d, 1);
}

// Processes one sample at a time (ticks still every 64 samples).
std::vector<float> renderBySample(KxEffectDriver& d, const std::vector<float>& in) {
    std::vector<float> out(in.size());
    for (size_t i = 0; i < in.size(); ++i) {
        float l = in[i], r = in[i];
        d.process(&l, &r, 1);
        out[i] = l;
    }
    return out;
}
} // namespace

TEST_F(LooperX2, ParameterValuesMapAsStated) {
    KxEffectDriver d;
    KxLooperX2& fx = addXLoop(d);
    struct Case {
        unsigned index;
        float v;
        float internal;
    };
    const Case cases[] = {
        {KxLooperX2::kEnv, 0.0f, 0.1f},           {KxLooperX2::kEnv, 1.0f, 0.999999f},
        {KxLooperX2::kSizeChange, 0.505f, 1.0f},  {KxLooperX2::kSizeChange, 0.495f, 1.0f},
        {KxLooperX2::kSizeChange, 0.52f, 1.02f},  {KxLooperX2::kSizeChange, 0.0f, 0.5f},
        {KxLooperX2::kSizeChange, 1.0f, 1.5f},    {KxLooperX2::kPitchChange, 0.5f, 1.0f},
        {KxLooperX2::kPitchChange, 1.0f, 1.15f},  {KxLooperX2::kPitchChange, 0.0f, 0.85f},
    };
    for (const Case& c : cases) {
        fx.setParameter(c.index, c.v);
        const float got = c.index == KxLooperX2::kEnv ? fx.envFactor
                          : c.index == KxLooperX2::kSizeChange ? fx.sizeChange
                                                               : fx.pitchChange;
        EXPECT_FLOAT_EQ(got, c.internal) << c.index << " " << c.v;
    }
    fx.setParameter(KxLooperX2::kSizeChange, 0.505f);
    EXPECT_EQ(fx.sizeChange, 1.0f);  // exactly
    // The plug-in passes Size x 0.6: entries 6 ("1/8") to 15 ("1/128T").
    fx.setParameter(KxLooperX2::kSize, 1.0f * 0.6f);
    EXPECT_EQ(fx.requestedLength, 11025u);
    fx.setParameter(KxLooperX2::kSize, 0.0f);
    EXPECT_EQ(fx.requestedLength, 459u);
}

TEST_F(LooperX2, RepetitionLengthsStayBetween322SamplesAndFourBeats) {
    struct Case {
        uint32_t requested;
        uint32_t played;
    };
    const Case cases[] = {{11025, 11025}, {2756, 2756}, {459, 459}, {100, 322}, {100000, 88200}};
    for (const Case& c : cases) {
        KxEffectDriver d;
        KxLooperX2& fx = addXLoop(d);
        disarm(d);
        fx.requestedLength = c.requested;
        d.openGate();
        runTicks(d, 1);
        EXPECT_EQ(fx.loopLength, c.played) << c.requested;
    }
    KxEffectDriver d;
    KxLooperX2& fx = addXLoop(d);
    for (int i = 6; i < 16; ++i) {
        fx.setParameter(KxLooperX2::kSize, sizeFor(i));
        const uint32_t lengths[16] = {0, 0, 0, 0, 0, 0, 11025, 7349, 5512, 3674, 2756, 1837, 1378, 918, 689, 459};
        EXPECT_EQ(fx.requestedLength, lengths[i]) << i;
    }
}

TEST_F(LooperX2, EachRepetitionIsAFadeInABodyAFadeOutAndAGap) {
    // Env 0 (factor 0.1) with a 2756-sample loop, on a constant input at full wet.
    KxEffectDriver d;
    KxLooperX2& fx = addXLoop(d);
    d.setParameter(KxLooperX2::kSize, sizeFor(10));
    d.setParameter(KxLooperX2::kEnv, 0.0f);
    disarm(d);
    runTicks(d, 3, 1.0f);
    d.openGate();
    const std::vector<float> out = renderBySample(d, std::vector<float>(3 * 2756 + 200, 1.0f));
    EXPECT_EQ(fx.loopLength, 2756u);
    // After the fresh capture: sound length trunc(2716 x 0.1) + 40 = 311, so the
    // body plays until the counter reaches 271, then 40 samples fade out.
    for (int k = 0; k < 271; ++k) ASSERT_NEAR(out[k], 1.0f, 1e-6f) << k;
    EXPECT_NEAR(out[271], 0.999f, 1e-6f);
    EXPECT_NEAR(out[310], 0.999f - 39 * 0.025f, 1e-5f);
    for (int k = 311; k < 2756; ++k) ASSERT_EQ(out[k], 0.0f) << k;
    // The gap ends when the counter reaches the loop length: the next repetition
    // starts at that sample with a fade-in of 41 samples (0, 0.025, .. just under 1).
    const int second = 2755;
    EXPECT_EQ(out[second], 0.0f);
    EXPECT_NEAR(out[second + 1], 0.025f, 1e-6f);
    EXPECT_NEAR(out[second + 40], 1.0f, 1e-5f);
    EXPECT_LT(out[second + 40], 1.0f);
    // Later repetitions: sound length trunc(2715 x 0.1) + 80 = 351, their fade-in
    // counting as 40: body to counter 311, fade-out to 351, a period of 2756.
    EXPECT_EQ(fx.soundLength, 351);
    for (int k = second + 41; k < second + 312; ++k) ASSERT_NEAR(out[k], 1.0f, 1e-6f) << k;
    EXPECT_NEAR(out[second + 312], 0.999f, 1e-6f);
    for (int k = second + 352; k < second + 2756; ++k) ASSERT_EQ(out[k], 0.0f) << k;
    EXPECT_NEAR(out[second + 2757], 0.025f, 1e-6f);  // the third repetition, 2756 later
}

TEST_F(LooperX2, PitchChangesByPChngFromTheSecondRepetitionOnWithinItsLimits) {
    struct Case {
        float v;
        float first;
        float limit;
        size_t limitAt;  // the multiplication that reaches the limit
    };
    const Case cases[] = {{1.0f, 1.15f, 4.0f, 10}, {0.0f, 0.85f, 0.1f, 15}};
    for (const Case& c : cases) {
        KxEffectDriver d;
        KxLooperX2& fx = addXLoop(d);
        d.setParameter(KxLooperX2::kSize, sizeFor(15));  // 459: short repetitions
        d.setParameter(KxLooperX2::kPitchChange, c.v);
        disarm(d);
        d.openGate();
        runTicks(d, 1);
        EXPECT_EQ(fx.rate, 1.0f);
        std::vector<float> rates;
        for (int t = 0; t < 5000 && rates.size() < c.limitAt + 2; ++t) {
            const float before = fx.rate;
            runTicks(d, 1);
            if (fx.rate != before) rates.push_back(fx.rate);
        }
        ASSERT_EQ(rates.size(), c.limitAt) << c.v;  // nothing changes once at the limit
        EXPECT_FLOAT_EQ(rates[0], c.first) << c.v;
        EXPECT_EQ(rates[c.limitAt - 1], c.limit) << c.v;
        EXPECT_GT(std::fabs(rates[c.limitAt - 2] - c.limit), 0.002f) << c.v;
    }
    // P.Chng 0.5: a constant rate.
    KxEffectDriver d;
    KxLooperX2& fx = addXLoop(d);
    d.setParameter(KxLooperX2::kSize, sizeFor(15));
    disarm(d);
    d.openGate();
    runTicks(d, 200);
    EXPECT_EQ(fx.rate, 1.0f);
}

TEST_F(LooperX2, TheSecondRepetitionSoundsAtTheChangedPitch) {
    KxEffectDriver d;
    KxLooperX2& fx = addXLoop(d);
    d.setParameter(KxLooperX2::kSize, sizeFor(6));  // 11025
    d.setParameter(KxLooperX2::kPitchChange, 1.0f);                            // x 1.15
    disarm(d);
    d.openGate();
    const std::vector<float> in = kxtest::sine(2 * 11025 + 500, 441.0, 44100.0, 0.5f);
    const std::vector<float> out = render(d, in);
    EXPECT_FLOAT_EQ(fx.rate, 1.15f * 1.15f);  // the third repetition has begun
    // The first repetition sounds like the input; the second replays it 1.15 faster.
    const std::vector<float> first(out.begin() + 1000, out.begin() + 9192);
    const std::vector<float> second(out.begin() + 11025 + 1000, out.begin() + 11025 + 9192);
    EXPECT_NEAR(kxtest::dominantFrequency(first, 44100.0), 441.0, 2.0);
    EXPECT_NEAR(kxtest::dominantFrequency(second, 44100.0), 441.0 * 1.15, 2.0);
}

TEST_F(LooperX2, SizeChangeGrowsOrShrinksEachRepetitionFromTheLast) {
    struct Case {
        float v;
        std::vector<uint32_t> lengths;  // from the second repetition on
    };
    const Case cases[] = {
        {1.0f, {4134, 6201, 9301, 13951, 20926, 31389, 47083, 70624, 88200}},  // S 1.5 from 2756
        {0.0f, {1378, 1033, 774, 580, 435, 326, 322}},  // halves, then shrinks to 3/4 below 1932
    };
    for (const Case& c : cases) {
        KxEffectDriver d;
        KxLooperX2& fx = addXLoop(d);
        d.setParameter(KxLooperX2::kSize, sizeFor(10));  // 2756
        d.setParameter(KxLooperX2::kSizeChange, c.v);
        d.setParameter(KxLooperX2::kEnv, 0.0f);
        disarm(d);
        d.openGate();
        runTicks(d, 1);
        EXPECT_EQ(fx.loopLength, 2756u);
        std::vector<uint32_t> seen;
        for (int t = 0; t < 20000 && seen.size() < c.lengths.size(); ++t) {
            const uint32_t before = fx.loopLength;
            runTicks(d, 1);
            if (fx.loopLength != before) seen.push_back(fx.loopLength);
        }
        const std::vector<uint32_t>& expected = c.lengths;
        EXPECT_EQ(seen, expected) << c.v;
    }
}

TEST_F(LooperX2, ARetriggerInTheGapStartsAtOnceAndInTheBodyFadesOutFirst) {
    KxEffectDriver d;
    KxLooperX2& fx = addXLoop(d);
    d.setParameter(KxLooperX2::kSize, sizeFor(10));
    d.setParameter(KxLooperX2::kEnv, 0.0f);
    disarm(d);
    d.openGate();
    runTicks(d, 10);  // 640 samples: in the gap
    ASSERT_EQ(fx.phase, KxLooperX2::Phase::gap);
    d.openGate();  // the engine's next value, sent here at once
    fx.setParameter(KxLooperX2::kGate, d.gate);
    EXPECT_EQ(fx.phase, KxLooperX2::Phase::fadeIn);
    EXPECT_EQ(fx.fadeInLevel, 0.0f);
    EXPECT_EQ(fx.playPosition, 0.0f);
    EXPECT_EQ(fx.recordPosition, 0u);
    EXPECT_FALSE(fx.retriggerPending);

    runTicks(d, 2);
    ASSERT_EQ(fx.phase, KxLooperX2::Phase::body);
    d.openGate();
    fx.setParameter(KxLooperX2::kGate, d.gate);
    EXPECT_EQ(fx.phase, KxLooperX2::Phase::fadeOut);
    EXPECT_TRUE(fx.retriggerPending);
    const uint32_t triggeredAt = fx.counter;
    EXPECT_EQ(fx.triggerCounter, triggeredAt);
    runTicks(d, 1);
    // After 40 samples of fade-out the new loop fades in from the point of the new
    // recording that matches the time since the trigger (40, then 24 more reads).
    EXPECT_FALSE(fx.retriggerPending);
    EXPECT_EQ(fx.phase, KxLooperX2::Phase::fadeIn);
    EXPECT_FLOAT_EQ(fx.playPosition, 40.0f + 24.0f);
    EXPECT_EQ(fx.recordPosition, 64u);
}

TEST_F(LooperX2, TheFirstGateAfterConstructionFadesOutTheArmedLoop) {
    KxEffectDriver d;
    KxLooperX2& fx = addXLoop(d);
    EXPECT_TRUE(fx.playing);
    EXPECT_EQ(fx.phase, KxLooperX2::Phase::body);
    d.openGate();
    fx.setParameter(KxLooperX2::kGate, d.gate);
    EXPECT_TRUE(fx.retriggerPending);
    EXPECT_EQ(fx.phase, KxLooperX2::Phase::fadeOut);
    EXPECT_EQ(fx.fadeOutLevel, 0.999f);
    runTicks(d, 1);  // 40 samples of fade-out, then the new loop fades in
    EXPECT_FALSE(fx.retriggerPending);
    EXPECT_EQ(fx.phase, KxLooperX2::Phase::fadeIn);
    EXPECT_FLOAT_EQ(fx.playPosition, 40.0f + 24.0f);
}

TEST_F(LooperX2, WithoutWetNothingIsRecordedAndTheBlockIsUntouched) {
    KxEffectDriver d;
    KxLooperX2& fx = addXLoop(d);
    d.setLevel(0.0f);
    disarm(d);
    d.openGate();
    const std::vector<float> in = kxtest::noise(1000, 3);
    EXPECT_EQ(render(d, in), in);
    EXPECT_EQ(fx.recordPosition, 0u);
}
