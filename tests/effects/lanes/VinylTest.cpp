// The Vinyl wobble: sweep rate from the tempo, delay depth and curve, the wet
// law, the gate that restarts the sweep, and the delay measured in the audio.
#include "BufferLanes.h"
#include "KxSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace fx3;

namespace {
class Vinyl : public BufferEffectTest {};
// Turns a table entry from 0 to 15 into the knob value that selects it, in steps of 1/15, so entry
// 4 is 0.2667.
float speedFor(int i) { return static_cast<float>(i) / 15.0f; }

} // namespace

TEST_F(Vinyl, ParametersMapToSweepRateDepthAndCurve) {
    KxEffectDriver d;
    KxVinyl& fx = addVinyl(d);
    struct Case {
        int entry;
        float hz;  // one sweep per entry length at 120 BPM
    };
    // At 120 BPM a beat lasts 0.5 s, so entry 4 at 2 Hz sweeps once per beat, entry 0 at 0.5 Hz
    // once in four beats, and entry 15 at 96 Hz 48 times a beat.
    const Case cases[] = {{0, 0.5f}, {4, 2.0f}, {6, 4.0f}, {15, 96.0f}};
    for (const Case& c : cases) {
        fx.setParameter(KxVinyl::kSpeed, speedFor(c.entry));
        EXPECT_NEAR(fx.rate, c.hz, c.hz * 1e-6f) << c.entry;
    }
    fx.setParameter(KxVinyl::kSize, 1.0f);
    EXPECT_FLOAT_EQ(fx.sizeTarget, 0.175f * 44100.0f);  // up to 175 ms
    fx.setParameter(KxVinyl::kSlope, 0.0f);
    EXPECT_EQ(fx.slopeTarget, 0.5f);
    fx.setParameter(KxVinyl::kSlope, 1.0f);
    EXPECT_EQ(fx.slopeTarget, 4.0f);
    // The deepest delay, 0.175 x 44100 = 7717.5 samples, fits inside this line of 8000. A longer
    // maximum size would need a longer line too.
    EXPECT_EQ(fx.delayLength, 8000);
    fx.setdrywet(1.0f);
    EXPECT_FLOAT_EQ(fx.wetGain, 0.99f);
    EXPECT_STREQ(fx.name, "vinyl");
    char text[KxEffect::kTextSize];
    fx.getParameterValueString(1, 0.3f, text);
    EXPECT_STREQ(text, "todo");

    KxEffectDriver fast(96000.0f);
    KxVinyl& wide = addVinyl(fast);
    EXPECT_EQ(wide.delayLength, static_cast<int32_t>(8000.0f * fast.info.rateFactor));
    EXPECT_FLOAT_EQ(wide.sizeScale, 0.175f * 96000.0f);
}

TEST_F(Vinyl, SizeZeroDelaysByOneSampleUnderTheWetLaw) {
    KxEffectDriver d;
    addVinyl(d);
    d.setParameter(KxVinyl::kSize, 0.0f);
    d.openGate();
    // The delay and the wet gain glide to their targets, so the exact comparison below holds only
    // after these ticks.
    runTicks(d, 40);
    const std::vector<float> in = kxtest::noise(4000, 21);
    // With a delay of one sample, out[0] mixes in a sample from before this block, which is why
    // the check starts at index 1.
    const std::vector<float> out = render(d, in);
    // A wet target of 1 gives 0.99 wet and 0.01 dry.
    for (size_t i = 1; i < in.size(); ++i) ASSERT_NEAR(out[i], 0.01f * in[i] + 0.99f * in[i - 1], 1e-6f) << i;
}

TEST_F(Vinyl, TheDelaySweepsOncePerTempoDivisionFromTheGateOn) {
    struct Case {
        float slope;
        float exponent;
    };
    // The knob spans exponents 0.5 to 4, so 0.5 + 3.5 x 1/7 = 1 gives the plain sine and 1 gives
    // its fourth power.
    const Case cases[] = {{1.0f / 7.0f, 1.0f}, {1.0f, 4.0f}};
    for (const Case& c : cases) {
        KxEffectDriver d;
        KxVinyl& fx = addVinyl(d);
        d.setParameter(KxVinyl::kSpeed, speedFor(4));  // "1/4": one sweep per beat
        d.setParameter(KxVinyl::kSize, 0.1f);          // up to 771.75 samples
        d.setParameter(KxVinyl::kSlope, c.slope);
        d.openGate();
        // On a rising ramp the output tells the delay of every sample.
        const size_t settle = 200 * 64;  // glides and followers settle
        // Two beats of 22050 samples, so the second sweep also shows that the phase wraps without
        // drift.
        const size_t n = 2 * 22050;
        std::vector<float> in(settle + n);
        for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<float>(i) * 1e-5f + 1.0f;
        render(d, std::vector<float>(in.begin(), in.begin() + settle));
        fx.setParameter(KxVinyl::kGate, 0.0f);  // closed, then the engine's 1 again
        in.erase(in.begin(), in.begin() + settle);
        const std::vector<float> out = render(d, in);
        for (size_t k = 0; k < n; k += 441) {
            // The ramp climbs 1e-5 per sample, so a delay of D lowers the output by 0.99 x D x
            // 1e-5. Dividing by that slope gives D back in samples.
            const float measured = (in[k] - out[k]) / (0.99f * 1e-5f);
            // A restart puts the phase at 0.25, the top of the sine, so the sweep begins at the
            // longest delay. Half a beat later the phase is 0.75, the shape is 0 and the floor of
            // one sample applies.
            const double phase = 0.25 + static_cast<double>(k + 1) / 22050.0;
            const double shape = std::pow(0.5 * std::sin(2.0 * 3.141592653589793 * phase) + 0.5, c.exponent);
            const double expected = std::max(771.75 * shape, 1.0);
            ASSERT_NEAR(measured, expected, 1.5) << c.exponent << " sample " << k;
        }
    }
}

TEST_F(Vinyl, OnlyAGateAfterAClosedOrLowOneRestartsTheSweep) {
    KxEffectDriver d;
    KxVinyl& fx = addVinyl(d);
    EXPECT_EQ(fx.gateState, 1.0f);  // from the constructor, without touching the phase
    struct Step {
        float gate;
        bool restarts;
    };
    // What decides is the previous gate, not a rise: a gate above 0 restarts the sweep when the
    // one before it was 0, 0.3 or 0.5. That is why the second 0.5 restarts and the first, coming
    // after 2, does not. The order of the steps is part of the test.
    const Step steps[] = {{2.0f, false}, {0.0f, false}, {1.0f, true}, {2.0f, false}, {0.5f, false},
                          {0.5f, true},  {0.3f, true},  {1.0f, true}, {1.0f, false}};
    for (const Step& s : steps) {
        // Any value other than 0.25 works here. It makes a restart visible and wipes out the
        // result of the step before.
        fx.phase = 0.7f;
        fx.setParameter(KxVinyl::kGate, s.gate);
        EXPECT_EQ(fx.phase == 0.25f, s.restarts) << s.gate;
    }
}

TEST_F(Vinyl, IdleInputFillsTheLineAndPassesUntouched) {
    KxEffectDriver d;
    KxVinyl& fx = addVinyl(d);
    d.setLevel(0.0f);
    const std::vector<float> in = kxtest::noise(1000, 5);
    EXPECT_EQ(render(d, in), in);
    // The line keeps recording while the effect is idle, so a later sweep finds recent input in it
    // and not old audio.
    EXPECT_EQ(fx.writePosition, 1000u);
    EXPECT_EQ(fx.lineLeft.data[999], in[999]);
}

TEST_F(Vinyl, ARisingExponentCreepsUpWhileAFallingOneSnaps) {
    KxEffectDriver d;
    KxVinyl& fx = addVinyl(d);
    d.openGate();
    runTicks(d, 200);
    EXPECT_LE(fx.slopeFollow, fx.slopeTarget);
    // Placing the follower by hand just below the glide's value tests the sign of the gap alone,
    // since the case after it uses the same distance from above.
    fx.slopeFollow = fx.slopeGlide.value - 1e-6f;  // step 1.6e-8 upward: no snap
    d.tick();
    EXPECT_GT(fx.slopeFollowStep, 0.0f);
    fx.slopeFollow = fx.slopeGlide.value + 1e-6f;  // downward inside the window: snaps
    d.tick();
    EXPECT_EQ(fx.slopeFollowStep, 0.0f);
    EXPECT_EQ(fx.slopeFollow, fx.slopeTarget);
}

TEST_F(Vinyl, ARateDropKeepsTheGlidingDelayInsideTheShorterLine) {
    KxEffectDriver d(96000.0f);
    KxVinyl& fx = addVinyl(d);
    d.setParameter(KxVinyl::kSize, 1.0f);  // 16800 samples at 96 kHz
    d.openGate();
    render(d, kxtest::noise(96000, 3));
    EXPECT_GT(fx.sizeFollow, 16000.0f);
    // The follower still holds more than 16000 samples while the new line has only 8000. The
    // render below starts from that old delay, so it must be brought inside the line before
    // anything is read.
    d.setSampleRate(44100.0f);
    EXPECT_EQ(fx.delayLength, 8000);
    EXPECT_TRUE(kxtest::allFinite(render(d, kxtest::noise(20000, 4))));
}
