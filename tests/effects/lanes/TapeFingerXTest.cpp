// The tape stop: its length in control ticks, its curve, the pitch that falls
// to silence over that time, and the crossfade of a restart.
#include "BufferLanes.h"
#include "KxSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace fx3;

namespace {
class TapeFingerX : public BufferEffectTest {};
float timeFor(int i) { return static_cast<float>(i) / 15.0f; }
} // namespace

TEST_F(TapeFingerX, TimeGivesTheStopLengthInControlTicks) {
    struct Case {
        float rate;
        double bpm;
        int entry;
        float ticks;
    };
    // samples / samples per ms x ticks per ms
    const Case cases[] = {
        {44100.0f, 120.0, 0, 1378.125f},      // "bar": 2 s
        {44100.0f, 120.0, 4, 344.53125f},     // "1/4"
        {44100.0f, 90.0, 0, 1837.5f},
        {48000.0f, 120.0, 0, 1500.0f},
        {44100.0f, 120.0, 15, 7.1777344f},    // "1/128T": 459.375 samples
    };
    for (const Case& c : cases) {
        KxEffectDriver d(c.rate, c.bpm);
        KxTapeFingerX& fx = addTapeStop(d);
        d.setParameter(KxTapeFingerX::kTime, timeFor(c.entry));
        EXPECT_NEAR(fx.stopLength, c.ticks, c.ticks * 2e-6f) << c.rate << " " << c.bpm << " " << c.entry;
    }
}

TEST_F(TapeFingerX, SlopeSetsTheExponentOfTheCurve) {
    KxEffectDriver d;
    KxTapeFingerX& fx = addTapeStop(d);
    const float slopes[3] = {0.0f, 0.5f, 1.0f};
    const float exponents[3] = {0.3f, 0.9996f, 2.5f};
    for (int i = 0; i < 3; ++i) {
        fx.setParameter(KxTapeFingerX::kSlope, slopes[i]);
        EXPECT_FLOAT_EQ(fx.exponent, exponents[i]);
    }
    EXPECT_EQ(fx.ringLength, 16u * 58800u + 1u);
    EXPECT_STREQ(fx.name, "Tapefinger");
    EXPECT_STREQ(fx.getParameterName(2), "no name set");
    EXPECT_EQ(fx.getAttribute(0), 0);
    fx.setAttribute(0, 3);
    EXPECT_EQ(fx.getAttribute(0), 1);
    EXPECT_EQ(fx.getAttribute(1), -1);
    std::vector<std::string> menu;
    fx.fillParamMenu(KxTapeFingerX::kTime, menu);
    ASSERT_EQ(menu.size(), 16u);
    EXPECT_EQ(menu.front(), "bar");  // in the order of the knob: Time 0 is "bar"
    char text[KxEffect::kTextSize];
    fx.getParameterValueString(KxTapeFingerX::kTime, 0.0f, text);
    EXPECT_STREQ(text, "bar");
}

TEST_F(TapeFingerX, ThePitchFallsToSilenceOverTheStopLength) {
    KxEffectDriver d;
    KxTapeFingerX& fx = addTapeStop(d);
    d.setParameter(KxTapeFingerX::kTime, 0.0f);   // 2 s, 1378.125 ticks
    d.setParameter(KxTapeFingerX::kSlope, 0.5f);  // nearly linear
    d.openGate();
    runTicks(d, 1);
    const std::vector<float> out = render(d, kxtest::sine(100000, 1000.0, 44100.0, 0.5f));
    // Right after the start the tape runs at full speed.
    const auto frequencyAt = [&](double fraction) {
        const size_t centre = static_cast<size_t>(fraction * 88200.0);
        return kxtest::dominantFrequency(std::vector<float>(out.begin() + static_cast<long>(centre - 2048),
                                                            out.begin() + static_cast<long>(centre + 2048)),
                                         44100.0);
    };
    EXPECT_NEAR(frequencyAt(0.05), 950.0, 30.0);
    EXPECT_NEAR(frequencyAt(0.25), 750.0, 25.0);
    EXPECT_NEAR(frequencyAt(0.5), 500.0, 20.0);
    EXPECT_NEAR(frequencyAt(0.75), 250.0, 15.0);
    // In the last third the level follows 3 (1 - curve) down to nothing.
    const double early = kxtest::rms(out.data() + 20000, 4096);
    const double late = kxtest::rms(out.data() + 80000, 4096);
    EXPECT_LT(late, early * 0.5);
    // The curve ends at the first tick at or beyond 1378.125: 1379 ticks in.
    EXPECT_TRUE(fx.finished);
    const size_t end = 1379 * 64 - 64;
    EXPECT_LT(kxtest::peak(out.data() + end + 64, 100000 - end - 64), 1e-6f);
}

TEST_F(TapeFingerX, RightAfterAStartTheWetSignalIsTheFilteredInputAtFullGain) {
    KxEffectDriver d;
    addTapeStop(d);
    d.openGate();
    runTicks(d, 2);  // the wet level has arrived
    d.closeGate();
    runTicks(d, 1);
    d.openGate();  // a fresh start: nothing held to fade from
    const std::vector<float> in = kxtest::noise(64, 8, 0.5f);
    std::vector<float> l = in, r = in;
    d.process(l.data(), r.data(), 64);
    // The curve of the first tick sets the read rate and the filter coefficient.
    const float curve = std::pow(1.0f / 1378.125f, 0.9996f);
    const float rate = 1.0f - curve;
    const float f = 0.9f * rate * rate + 0.1f;
    KxDampedLowpass reference;
    for (int i = 0; i < 16; ++i) {
        const float p = static_cast<float>(i) * rate;  // the tape lags by a fraction of a sample
        const int i0 = static_cast<int>(p);
        const float x = in[i0] + (in[i0 + 1] - in[i0]) * (p - static_cast<float>(i0));
        EXPECT_NEAR(l[i], reference.process(x, f), 1e-4f) << i;
    }
}

TEST_F(TapeFingerX, ARestartWhileRunningCrossfadesFromTheHeldOutputOver256Samples) {
    KxEffectDriver d;
    KxTapeFingerX& fx = addTapeStop(d);
    d.openGate();
    render(d, kxtest::sine(10000, 200.0, 44100.0, 0.5f));
    const float held = fx.heldLeft;
    d.openGate();
    fx.setParameter(KxTapeFingerX::kTrigger, d.gate);
    EXPECT_EQ(fx.fade, 1.0f);
    EXPECT_FLOAT_EQ(fx.fadeStep, -1.0f / 256.0f);
    EXPECT_EQ(fx.heldLeft, held);
    EXPECT_EQ(fx.tickCounter, 0u);
    const std::vector<float> out = render(d, std::vector<float>(512, 0.0f));
    // Silence follows the restart, so the output is the held output alone, blended
    // anew each sample with a weight falling by 1/256: out[n] = out[n - 1] x k[n].
    EXPECT_NEAR(out[0], held * (1.0f - 1.0f / 256.0f), 1e-6f);
    for (int n = 1; n < 64; ++n) ASSERT_NEAR(out[n], out[n - 1] * (1.0f - static_cast<float>(n + 1) / 256.0f), 1e-6f) << n;
    EXPECT_EQ(fx.fade, 0.0f);  // after four ticks
    // The same value twice changes nothing.
    fx.setParameter(KxTapeFingerX::kTrigger, d.gate);
    EXPECT_EQ(fx.fade, 0.0f);
}

TEST_F(TapeFingerX, AfterTheStopTheWetPartIsSilentOrTheBlockPassesByMode) {
    for (int mode : {0, 1}) {
        KxEffectDriver d;
        KxTapeFingerX& fx = addTapeStop(d);
        fx.setAttribute(0, mode);
        d.setParameter(KxTapeFingerX::kTime, 1.0f);  // 7.18 ticks
        d.openGate();
        runTicks(d, 20);
        ASSERT_TRUE(fx.finished);
        d.setLevel(0.5f);
        runTicks(d, 3);
        const std::vector<float> in = kxtest::noise(640, 2);
        const std::vector<float> out = render(d, in);
        for (size_t i = 0; i < in.size(); ++i)
            ASSERT_FLOAT_EQ(out[i], mode == 0 ? in[i] * (1.0f - 0.5f) : in[i]) << mode << " " << i;
    }
}

TEST_F(TapeFingerX, ClosingTheGateLetsTheStopRunOnAndNoWetTouchesNothing) {
    KxEffectDriver d;
    KxTapeFingerX& fx = addTapeStop(d);
    d.openGate();
    runTicks(d, 10);
    d.closeGate();
    runTicks(d, 10);
    EXPECT_FALSE(fx.active);
    EXPECT_EQ(fx.tickCounter, 20u);
    d.setLevel(0.0f);
    runTicks(d, 2);
    const size_t written = fx.writePosition;
    const std::vector<float> in = kxtest::noise(640, 6);
    EXPECT_EQ(render(d, in), in);
    EXPECT_EQ(fx.writePosition, written);
}
