#include "KxAmp.h"
#include "KxBtest.h"
#include "KxEffectDriver.h"
#include "KxOutputHash.h"
#include "KxSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

using namespace kxtest;

namespace {

const float kRates[] = {44100.0f, 48000.0f, 96000.0f};

// An amp fully wet at centre pan, so that its factor is about 2 x gain x gate level
// (the centred pan gain, `full`).
struct AmpBench {
    explicit AmpBench(float rate) : d(rate), amp(5, level, d.info) {
        amp.setdrywet(1.0f);
        amp.clock();
        full = amp.gainL;
    }
    // One sample of a unit input per entry.
    std::vector<float> run(int frames) {
        std::vector<float> left(static_cast<size_t>(frames), 1.0f), right(static_cast<size_t>(frames), 1.0f);
        amp.blockprocess(left.data(), right.data(), frames);
        return left;
    }
    float level = 95.0f;
    KxEffectDriver d;
    KxAmp amp;
    float full = 0.0f;
};

} // namespace

TEST(KxAmp, IsBuiltAsAfterAReset) {
    KxEffectDriver d;
    KxAmp amp(5, d.info);
    EXPECT_STREQ(amp.name, "Amp");
    EXPECT_STREQ(amp.getParameterName(0u), "Amp");
    EXPECT_STREQ(amp.getParameterName(1u), "Pan");
    EXPECT_STREQ(amp.getParameterName(2u), "Gate");
    EXPECT_EQ(amp.levelSource, &_eflevel);
    EXPECT_EQ(amp.gain, 0.0f);
    EXPECT_EQ(amp.pan, 0.5f);
    EXPECT_EQ(amp.gateLevel, 1.0f);
    EXPECT_EQ(amp.gateOpen, 1);
    EXPECT_EQ(amp.envelope, 1.0f);
    EXPECT_TRUE(amp.needsClock());
    EXPECT_FALSE(amp.getBipolarDisplay(0));
    EXPECT_TRUE(amp.getBipolarDisplay(1));
    EXPECT_FALSE(amp.getBipolarDisplay(2));
}

TEST(KxAmp, ShowsLevelPanAndGateTexts) {
    struct Case {
        unsigned index;
        float value;
        const char* text;
    };
    const Case cases[] = {
        {0, 0.5f, "0.00 db"}, {0, 1.0f, "6.00 db"}, {0, 0.0f, "-96.00 db"}, {0, 0.25f, "-48.00 db"},
        {0, 0.75f, "3.00 db"}, {1, 0.495f, "Center"}, {1, 0.2f, "L60"},      {1, 1.0f, "R100"},
        {1, 0.0f, "L100"},    {1, 0.51f, "Center"},  {1, 0.6f, "R20"},       {2, 0.5f, "50.00"},
        {3, 0.5f, "untouched"},
    };
    KxEffectDriver d;
    KxAmp amp(5, d.info);
    for (const Case& c : cases) {
        char text[KxEffect::kTextSize] = "untouched";
        amp.getParameterValueString(c.index, c.value, text);
        EXPECT_STREQ(text, c.text) << c.index << " " << c.value;
    }
}

TEST(KxAmp, PanMovesHalfWayAndSetsEqualPowerGains) {
    KxEffectDriver d;
    KxAmp amp(5, d.info);
    amp.setParameter(1, 1.0f);
    EXPECT_FLOAT_EQ(amp.pan, 0.75f);
    amp.setdrywet(1.0f);
    amp.clock();
    EXPECT_FLOAT_EQ(amp.gainL, std::sqrt(0.25f) * 2.828426f);
    EXPECT_FLOAT_EQ(amp.gainR, std::sqrt(0.75f) * 2.828426f);
    amp.reset();
    amp.clock();
    // 2.828426 is 2 sqrt 2 to seven figures: a centred channel gets just below 2.
    EXPECT_EQ(amp.gainL, std::sqrt(0.5f) * 2.828426f);
    EXPECT_NEAR(amp.gainR, 2.0f, 2e-6f);
}

TEST(KxAmp, TheAmpRampEndsOnItsTarget) {
    for (float rate : kRates) {
        AmpBench b(rate);
        const int tick = b.d.info.tickLengthInt;
        b.amp.setParameter(0, 0.5f);
        std::vector<float> out = b.run(3 * tick);
        // Output factor full x gain: up by 0.5/tick a sample, then it stays on 0.5.
        for (int k = 0; k < tick; ++k)
            EXPECT_NEAR(out[static_cast<size_t>(k)], b.full * 0.5f * k / tick, 1e-6f) << k;
        for (int k = tick; k < 3 * tick; ++k) {
            EXPECT_EQ(out[static_cast<size_t>(k)], b.full * 0.5f) << rate << " " << k;
            EXPECT_EQ(out[static_cast<size_t>(k)], out[static_cast<size_t>(tick)]) << rate << " " << k;
        }
        EXPECT_EQ(b.amp.gain, 0.5f);
        EXPECT_EQ(b.amp.step, 0.0f);
        b.amp.setParameter(0, 0.25f);
        out = b.run(5 * tick);
        EXPECT_EQ(out.back(), b.full * 0.25f);
        for (float v : out) EXPECT_GE(v, out.back());
        EXPECT_EQ(b.amp.gain, 0.25f);
    }
}

TEST(KxAmp, AmpZeroAtALowGainSilencesTheWetPartAtOnceAndTheDryStillPasses) {
    KxEffectDriver d;
    float level = 95.0f;
    KxAmp amp(5, level, d.info);
    amp.setParameter(0, 0.000001f * 64);
    std::vector<float> left(4, 1.0f), right(4, 1.0f);
    amp.blockprocess(left.data(), right.data(), 4);
    ASSERT_GT(amp.gain, 0.0f);
    ASSERT_LT(amp.gain, 1e-4f);
    amp.setdrywet(0.36f);  // dry 0.8
    amp.clock();
    amp.setParameter(0, 0.0f);
    std::vector<float> l2(8, 1.0f), r2(8, 1.0f);
    amp.blockprocess(l2.data(), r2.data(), 8);
    EXPECT_EQ(amp.gain, 0.0f);
    EXPECT_EQ(amp.step, 0.0f);
    for (float v : l2) EXPECT_FLOAT_EQ(v, 0.8f);
}

TEST(KxAmp, AnOpeningGateReachesFullLevelIn20SamplesAndStaysThere) {
    for (float rate : kRates) {
        AmpBench b(rate);
        b.amp.setParameter(0, 1.0f);
        b.run(2 * b.d.info.tickLengthInt);
        // The level falls away: the gate closes after its hold and decays below 0.001.
        b.level = 0.0f;
        int ticks = 0;
        while (b.amp.gateLevel >= 0.001f || b.amp.gateOpen) {
            b.amp.setParameter(2, 0.5f);
            b.run(b.d.info.tickLengthInt);
            ASSERT_LT(++ticks, 100);
        }
        EXPECT_LT(b.run(4).back(), 0.01f);
        // The level returns: one gate step opens it at 0.005.
        b.level = 95.0f;
        for (int k = 0; k < 8 && b.amp.gateLevel < 0.004f; ++k) b.amp.setParameter(2, 0.5f);
        ASSERT_EQ(b.amp.gateOpen, 1);
        EXPECT_FLOAT_EQ(b.amp.gateLevel, 0.005f);
        const std::vector<float> out = b.run(40);
        for (int k = 0; k < 20; ++k)
            EXPECT_NEAR(out[static_cast<size_t>(k)], b.full * (0.005f + 0.05f * k), 1e-5f) << k;
        for (int k = 20; k < 40; ++k) EXPECT_EQ(out[static_cast<size_t>(k)], b.full) << k;
    }
}

TEST(KxAmp, GateZeroStaysOpenForAnyLevelAboveAboutTenToTheMinusEight) {
    AmpBench b(44100.0f);
    b.amp.setParameter(0, 1.0f);
    b.run(64);
    b.level = 2e-6f;  // the envelope settles near 2.1e-8
    for (int k = 0; k < 200; ++k) {
        b.amp.setParameter(2, 0.0f);
        EXPECT_EQ(b.run(64).back(), b.full) << k;
    }
    EXPECT_EQ(b.amp.gateOpen, 1);
    b.level = 0.0f;
    for (int k = 0; k < 200; ++k) {
        b.amp.setParameter(2, 0.0f);
        b.run(64);
    }
    EXPECT_EQ(b.amp.gateOpen, 0);
    EXPECT_LT(b.run(64).back(), 1e-3f);
}

TEST(KxBtest, KeepsValuesAndLeavesTheAudioAlone) {
    KxEffectDriver d;
    float ignored = 3.0f;
    KxBtest fx(9, &ignored, d.info);
    EXPECT_STREQ(fx.name, "KxEffect unspecified");
    EXPECT_EQ(fx.parameterCount, 3);
    for (unsigned i = 0; i < 3; ++i) {
        EXPECT_STREQ(fx.getParameterName(i), "no name set");
        EXPECT_EQ(fx.getDefaultValue(static_cast<int>(i)), 0.5f);
    }
    fx.setParameter(1, 0.3f);
    EXPECT_EQ(fx.values[1].load(), 0.3f);
    fx.setAttribute(0, 1);
    fx.reset();
    EXPECT_EQ(fx.values[1].load(), 0.3f);
    const Signal in = noise(512, 1);
    Signal left = in, right = in;
    fx.blockprocess(left.data(), right.data(), 512);
    fx.blockprocessWet(left.data(), right.data(), 512);
    EXPECT_EQ(left, in);
    EXPECT_EQ(right, in);
}

// The amp gives, to the bit, what it gave when this hash was taken: noise, silence and
// clicks in ticks of 64 while its level ramps up and down, its pan and wet level move and
// its gate closes and opens again with the level it follows.
TEST(KxAmp, KeepsItsOutputToTheBit) {
    AmpBench b(48000.0f);
    Signal left = noiseAndClicks(240000, 48000.0, 95), right = noiseAndClicks(240000, 48000.0, 96);
    KxHashRandom r(8);
    for (size_t at = 0; at < left.size(); at += 64) {
        if (at % 6400 == 0) {
            b.amp.setParameter(0, r.unit());
            b.amp.setParameter(1, r.unit());
            b.amp.setdrywet(r.unit());
            b.level = r.below(3) == 0 ? 0.0f : 95.0f;
        }
        b.amp.setParameter(2, 0.5f);
        b.amp.clock();
        const int n = static_cast<int>(std::min<size_t>(64, left.size() - at));
        b.amp.blockprocess(left.data() + at, right.data() + at, n);
    }
    KxAudioHash hash;
    hash.add(left);
    hash.add(right);
    EXPECT_EQ(hash.value(), 0xa911853d1b0ee89dull) << std::hex << hash.value();
}

// A mono owner hands the amp one buffer as both channels: a settled block scales it by
// the left factor and then the right, as two passes over it would.
TEST(KxAmp, OneBufferAsBothChannelsTakesBothFactors) {
    AmpBench b(48000.0f);
    b.amp.setParameter(0, 0.5f);
    b.amp.setParameter(1, 0.9f);
    b.amp.setParameter(2, 0.5f);
    b.amp.clock();
    b.run(256); // the level ramp ends and the gate opens fully
    b.amp.setParameter(2, 0.5f);
    ASSERT_NE(b.amp.gainL, b.amp.gainR);
    const float factorL = b.amp.gain * b.amp.gainL + b.amp.dryGain;
    const float factorR = b.amp.gain * b.amp.gainR + b.amp.dryGain;
    std::vector<float> mono(100, 0.25f);
    b.amp.blockprocess(mono.data(), mono.data(), 100);
    for (float x : mono) ASSERT_EQ(x, 0.25f * factorL * factorR);
}
