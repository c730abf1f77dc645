// The library's repeater: its parameters, the loop length taken when the gate opens,
// the recording pass, a gate value that repeats, and the silence of a gate held on
// while nothing sets its repeat count and gated dry gain.
#include "KxEffectCatalog.h"
#include "KxEffectMeasures.h"
#include "KxSignals.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kxtest;

namespace {

KxRepeater& build(KxEffectDriver& d) { return buildLibraryEffect<KxRepeater>(d, "Repeater"); }

// Both channels the same, in host blocks of 512; the left output.
Signal run(KxEffectDriver& d, const Signal& in) { return render(d, in, in, 512).left; }

} // namespace

TEST(KxRepeater, IsBuiltWithItsParametersAndFourBeatBuffers) {
    KxEffectDriver d;
    const size_t registered = d.memory.entries.size();
    {
        KxRepeater fx(1, d.info, nullptr);
        EXPECT_STREQ(fx.name, "KxRepeater");
        const char* names[] = {"Size", "Repeats", "Feedback", "Dry", "Gate"};
        const float defaults[] = {0.6f, 1.0f, 0.2f, 0.5f, 0.5f};
        const float values[] = {0.6f, 1.0f, 0.2f, 0.0f, 0.0f};
        for (unsigned i = 0; i < 5; ++i) {
            EXPECT_STREQ(fx.getParameterName(i), names[i]);
            EXPECT_EQ(fx.getDefaultValue(static_cast<int>(i)), defaults[i]);
            EXPECT_EQ(fx.values[i].load(), values[i]);
        }
        EXPECT_EQ(fx.loopLeft.size, 88200u);
        EXPECT_EQ(fx.loopRight.size, 88200u);
        EXPECT_EQ(d.memory.entries.size(), registered + 2);
        EXPECT_TRUE(d.tempoListeners.isInside(&fx));
        EXPECT_TRUE(fx.needsClock());
        EXPECT_FALSE(fx.getBipolarDisplay(0));
        EXPECT_TRUE(fx.getBipolarDisplay(1));
        EXPECT_EQ(fx.getNumSteps(0, 0), 0.0f);
        std::vector<std::string> menu;
        fx.fillParamMenu(0, menu);
        EXPECT_TRUE(menu.empty());
        char text[KxEffect::kTextSize] = "untouched";
        fx.getParameterValueString(0, 0.5f, text);
        EXPECT_STREQ(text, "untouched");
        EXPECT_FALSE(fx.gated);
        EXPECT_EQ(fx.repeatCount, 0);
        EXPECT_EQ(fx.gatedDryGain, 0.0f);
    }
    EXPECT_EQ(d.memory.entries.size(), registered);
}

TEST(KxRepeater, SizeZeroSelectsTheFirstSyncEntryAndOneTheLast) {
    // The default list: "bar" first (four beats, the whole buffer) down to "1/128T".
    struct Case {
        double bpm;
        float size;
        uint32_t length;
    };
    const Case cases[] = {{120.0, 0.0f, 88200}, {120.0, 1.0f, 459}, {120.0, 0.6f, 3674}, {120.0, 4.0f / 15.0f, 22050},
                          {120.0, -3.0f, 88200}, {120.0, NAN, 3674}, {90.0, 0.0f, 117600}, {90.0, 1.0f, 612}};
    for (const Case& c : cases) {
        KxEffectDriver d(44100.0f, c.bpm);
        KxRepeater& fx = build(d);
        d.setParameter(KxRepeater::kSize, c.size);
        d.openGate();
        run(d, Signal(64, 0.0f));
        EXPECT_EQ(fx.loopLength, c.length) << c.bpm << " " << c.size;
    }
}

TEST(KxRepeater, RecordsOneLoopFromTheGateWhileTheInputIsScaledByItsGatedDryGain) {
    KxEffectDriver d;
    KxRepeater& fx = build(d);
    d.setParameter(KxRepeater::kSize, 1.0f);  // 459 samples
    const Signal before = noise(64 * 10, 40);
    EXPECT_EQ(run(d, before), before);  // idle: untouched
    d.openGate();
    const Signal in = noise(64 * 20, 41);
    const Signal out = run(d, in);
    EXPECT_FALSE(fx.recording);
    EXPECT_EQ(fx.recordPosition, 459u);
    for (size_t k = 0; k < 459; ++k) ASSERT_EQ(fx.loopLeft[k], in[k]) << k;
    EXPECT_EQ(fx.loopLeft[459], 0.0f);
    // Nothing sets the gated dry gain or the repeat count: the gate silences.
    EXPECT_EQ(peak(out), 0.0f);
    d.closeGate();
    const Signal after = noise(64 * 10, 42);
    EXPECT_EQ(run(d, after), after);
}

TEST(KxRepeater, AGateValueThatRepeatsDoesNotRestartTheRecording) {
    KxEffectDriver d;
    KxRepeater& fx = build(d);
    d.setParameter(KxRepeater::kSize, 8.0f / 15.0f);  // 5512 samples
    const Signal in = noise(64 * 100, 43);
    d.openGate();  // 1, sent each tick
    run(d, Signal(in.begin(), in.begin() + 64 * 40));
    fx.loopAmplitude = 0.25f;
    fx.setParameter(KxRepeater::kGate, 1.0f);  // the same value: nothing
    EXPECT_EQ(fx.loopAmplitude, 0.25f);
    EXPECT_EQ(fx.recordPosition, 64u * 40u);
    d.openGate();  // 2: re-opened while gated, the amplitude only
    fx.setParameter(KxRepeater::kGate, d.gate);
    EXPECT_EQ(fx.loopAmplitude, 1.0f);
    EXPECT_TRUE(fx.recording);
    EXPECT_EQ(fx.recordPosition, 64u * 40u);
    run(d, Signal(in.begin() + 64 * 40, in.end()));
    ASSERT_EQ(fx.loopLength, 5512u);
    EXPECT_FALSE(fx.recording);
    for (size_t k = 0; k < fx.loopLength; ++k) ASSERT_EQ(fx.loopLeft[k], in[k]) << k;
    // Closed and opened again: a new loop from then on.
    d.closeGate();
    run(d, Signal(64, 0.0f));
    d.openGate();
    const Signal next = noise(64, 46);
    run(d, next);
    EXPECT_TRUE(fx.recording);
    EXPECT_EQ(fx.recordPosition, 64u);
    EXPECT_EQ(fx.loopLeft[0], next[0]);
}

TEST(KxRepeater, ATempoChangeResizesTheBuffersAndKeepsTheRunningLoop) {
    KxEffectDriver d;
    KxRepeater& fx = build(d);
    d.setParameter(KxRepeater::kSize, 0.0f);
    d.openGate();
    run(d, noise(64 * 10, 44));
    d.setTempo(240.0);
    EXPECT_EQ(fx.loopLeft.size, 44100u);
    EXPECT_EQ(fx.loopLength, 88200u);
    run(d, noise(88200 * 2, 45));  // the loop records on into the storage it has
    EXPECT_FALSE(fx.recording);
    d.setTempo(60.0);
    EXPECT_EQ(fx.loopRight.size, 176400u);
}
