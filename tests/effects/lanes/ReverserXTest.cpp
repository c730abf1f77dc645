// The Reverse effect: segment lengths, where playback starts, the fade window,
// decay and restarts, and the reversed audio as the mirror of what was recorded.
#include "BufferLanes.h"
#include "KxNoticeRecorder.h"
#include "KxSignals.h"

#include <gtest/gtest.h>

#include <vector>

using namespace fx3;

namespace {
// Adds nothing to the shared fixture; it gives these tests a suite name of their own.
class ReverserX : public BufferEffectTest {};
// The knob position of entry i among 16, counted from the longest length down: entry 0 is Size 1
// ("bar"), entry 15 is Size 0 ("1/128T").
float sizeFor(int i) { return 1.0f - static_cast<float>(i) / 15.0f; }
// 29952 samples, more than the longest segment played after it (22050), so the first reversed
// segment finds recorded input all the way back.
constexpr int kBefore = 468 * 64;  // recorded before the trigger, ending on a tick

// Records kBefore samples, then triggers and renders `after` samples of `in`
// (whose first kBefore samples went in before the trigger).
std::vector<float> triggerAndRender(KxEffectDriver& d, const std::vector<float>& in) {
    // `in` must hold at least kBefore samples. Sample 0 of the result is the first one after the
    // trigger, so it lines up with in[kBefore].
    std::vector<float> first(in.begin(), in.begin() + kBefore);
    render(d, first);
    d.openGate();
    return render(d, std::vector<float>(in.begin() + kBefore, in.end()));
}
} // namespace

TEST_F(ReverserX, SizeGivesTheSegmentLengthAndTheRingHoldsFourBeats) {
    KxEffectDriver d;
    KxReverserX& fx = addReverse(d);
    EXPECT_EQ(fx.ringLength, 88200u);
    EXPECT_GE(fx.ringLeft.capacity, 88201u);
    EXPECT_EQ(fx.pendingLength, 459);  // the constructor's Size 0: "1/128T"
    // At 120 bpm and 44100 Hz a bar is 88200 samples. Fractions are dropped, so 5512.5 gives 5512,
    // and a triplet can land one below its exact value: two thirds of 88200 is held as 58799, not
    // 58800.
    const int lengths[16] = {88200, 58799, 44100, 29399, 22050, 14699, 11025, 7349,
                             5512,  3674,  2756,  1837,  1378,  918,   689,   459};
    for (int i = 0; i < 16; ++i) {
        fx.setParameter(KxReverserX::kSize, sizeFor(i));
        EXPECT_EQ(fx.pendingLength, lengths[i]) << i;
    }
    char text[KxEffect::kTextSize];
    fx.getParameterValueString(KxReverserX::kXFade, 0.25f, text);
    EXPECT_STREQ(text, "25.00 %");
    fx.getParameterValueString(KxReverserX::kSize, 1.0f, text);
    EXPECT_STREQ(text, "bar");
    EXPECT_STREQ(fx.name, "Reverser");
    EXPECT_STREQ(fx.getParameterName(3), "trig");
}

TEST_F(ReverserX, PlaybackStartsTwoSamplesBehindTheWritePositionOfTheTrigger) {
    KxEffectDriver d;
    KxReverserX& fx = addReverse(d);
    fx.setParameter(KxReverserX::kTrigger, 1.0f);
    EXPECT_EQ(fx.readPosition, 88199u);  // write position 0: N - 1
    // Back to 0 first, so that the next 1 is a fresh start; a new trigger value during playback
    // would leave the read position where it is.
    fx.setParameter(KxReverserX::kTrigger, 0.0f);
    runTicks(d, 10);
    fx.setParameter(KxReverserX::kTrigger, 1.0f);
    // Ten ticks of 64 samples put the write position at 640, and the trigger stores 640 - 1. The
    // first sample heard lies one further back, which is the in[kBefore - 2] of the mirror test
    // below.
    EXPECT_EQ(fx.readPosition, 639u);
    EXPECT_EQ(fx.segmentLength, 459);
}

TEST_F(ReverserX, ReversedAudioIsTheTimeMirrorOfTheRecording) {
    struct Case {
        float rate;
        double bpm;
        int size;
        int length;
    };
    // Entry 4 is one beat, 6 half a beat and 8 a quarter: at 48000 Hz and 90 bpm a beat is 32000
    // samples, so entry 6 gives 16000.
    const Case cases[] = {{44100.0f, 120.0, 4, 22050}, {48000.0f, 90.0, 6, 16000}, {96000.0f, 128.0, 8, 11250}};
    for (const Case& c : cases) {
        KxEffectDriver d(c.rate, c.bpm);
        KxReverserX& fx = addReverse(d);
        d.setParameter(KxReverserX::kSize, sizeFor(c.size));
        d.setParameter(KxReverserX::kXFade, 0.0f);
        d.setParameter(KxReverserX::kDecay, 1.0f);
        const int ls = c.length;
        const std::vector<float> in = kxtest::noise(kBefore + 3 * ls, 17);
        const std::vector<float> out = triggerAndRender(d, in);
        EXPECT_EQ(fx.segmentLength, ls);
        // Segment m plays, backwards, the segment before it: the first one what was
        // recorded before the trigger.
        for (int j = 64; j < 3 * ls; ++j) {
            const int m = j / ls;
            // While the head runs back by ls the recording moves on by ls, so each new segment
            // starts 2 * ls later in the input. Sample ls plays in[kBefore + ls - 2], and sample 2
            // * ls - 1 plays in[kBefore - 1]. With no fade and no decay the copies are exact.
            ASSERT_EQ(out[j], in[kBefore + 2 * m * ls - 2 - j]) << c.rate << " sample " << j;
        }
    }
}

TEST_F(ReverserX, XFadeShapesEachSegmentWithItsWindow) {
    struct Case {
        float xfade;
        std::vector<std::pair<int, float>> window;  // (sample of the segment, gain)
    };
    const int ls = 22050;
    // Each ramp takes XFade times half the segment. At XFade 1 that is 11025 samples, so sample
    // 5512 has the gain 5512 / 11025 = 0.49995 and the window is a triangle; at 0.5 the ramps are
    // half as long, with full gain between them.
    const Case cases[] = {
        {0.0f, {{0, 1.0f}, {100, 1.0f}, {22049, 1.0f}}},
        {1.0f, {{0, 0.0f}, {5512, 0.49995f}, {11025, 1.0f}, {16537, 0.50005f}, {22049, 2.0f / 22050.0f}}},
        {0.5f, {{0, 0.0f}, {2756, 0.49995f}, {5512, 1.0f}, {16537, 1.0f}, {19293, 0.50005f}, {22049, 1.0f / 11025.0f}}},
    };
    for (const Case& c : cases) {
        KxEffectDriver d;
        addReverse(d);
        d.setParameter(KxReverserX::kSize, sizeFor(4));
        d.setParameter(KxReverserX::kXFade, c.xfade);
        d.setParameter(KxReverserX::kDecay, 1.0f);
        // A constant input of 1 makes the output the gain itself, whichever samples are being
        // read.
        const std::vector<float> out = triggerAndRender(d, std::vector<float>(kBefore + 2 * ls, 1.0f));
        for (auto [k, gain] : c.window) EXPECT_NEAR(out[ls + k], gain, 1e-4f) << c.xfade << " at " << k;
    }
}

TEST_F(ReverserX, DecayFadesEachStartAndARetriggerRestoresTheLevelAtTheNextSegment) {
    KxEffectDriver d;
    KxReverserX& fx = addReverse(d);
    d.setParameter(KxReverserX::kSize, sizeFor(6));  // 11025
    d.setParameter(KxReverserX::kXFade, 0.0f);
    d.setParameter(KxReverserX::kDecay, 0.0f);       // 45 ms
    std::vector<float> out = triggerAndRender(d, std::vector<float>(kBefore + 5000, 1.0f));
    EXPECT_GT(out[1900], 0.0f);
    EXPECT_EQ(out[2000], 0.0f);  // silent within 45 ms (1985 samples)
    EXPECT_EQ(fx.level, 0.0f);
    // 1 then 2 while playing: the read position stays, the level returns at the boundary.
    const uint32_t read = fx.readPosition;
    d.openGate();
    // The new gate value goes straight to the effect, so the flag can be checked before another
    // sample is rendered.
    fx.setParameter(KxReverserX::kTrigger, d.gate);
    EXPECT_TRUE(fx.retrigger);
    EXPECT_EQ(fx.readPosition, read);
    EXPECT_EQ(fx.level, 0.0f);
    // This brings the count since the trigger to 11024, one short of the segment. The two samples
    // after it cross the boundary, where the level returns to 1 and has barely begun to decay.
    render(d, std::vector<float>(11025 - 5000 - 1, 1.0f));
    EXPECT_EQ(fx.level, 0.0f);
    render(d, std::vector<float>(2, 1.0f));
    EXPECT_FALSE(fx.retrigger);
    EXPECT_GT(fx.level, 0.99f);
    // The same trigger value again changes nothing.
    fx.setParameter(KxReverserX::kTrigger, d.gate);
    EXPECT_FALSE(fx.retrigger);
}

TEST_F(ReverserX, ALengthAlreadyPendingStaysWhenSizeReturnsToTheLengthInUse) {
    KxEffectDriver d;
    KxReverserX& fx = addReverse(d);
    d.setParameter(KxReverserX::kSize, sizeFor(4));
    d.openGate();
    // The trigger has to be taken first, so that 22050 is the length in use and the sizes set
    // below can only be pending.
    runTicks(d, 2);
    EXPECT_EQ(fx.segmentLength, 22050);
    d.setParameter(KxReverserX::kSize, sizeFor(6));
    EXPECT_TRUE(fx.lengthChange);
    d.setParameter(KxReverserX::kSize, sizeFor(4));
    // Asking for the length already in use does not withdraw the pending one, so the change to
    // 11025 still stands.
    EXPECT_EQ(fx.pendingLength, 11025);
    EXPECT_TRUE(fx.lengthChange);
}

TEST_F(ReverserX, IdleTheOutputIsTheInputAndAnUnknownIndexIsReported) {
    KxEffectDriver d;
    KxReverserX& fx = addReverse(d);
    const std::vector<float> in = kxtest::noise(5000, 2);
    EXPECT_EQ(render(d, in), in);
    kxtest::NoticeRecorder notices;
    // The trigger is index 3, so 4 is the first index past the parameters.
    fx.setParameter(4, 1.0f);
    EXPECT_EQ(notices.texts(), std::vector<std::string>{"unknown parameter called in KxReverserX"});
}

TEST_F(ReverserX, ATempoChangeResizesTheRingAndRestartsPositionsBeyondIt) {
    KxEffectDriver d;
    KxReverserX& fx = addReverse(d);
    d.setParameter(KxReverserX::kSize, sizeFor(2));
    d.openGate();
    runTicks(d, 1300);  // write position 83200
    d.setTempo(130.0);
    // The beat is cut to whole samples before it is multiplied: 20353.85 gives 4 * 20353 = 81412.
    // That is below the old write position of 83200, which therefore has to restart inside the
    // smaller ring.
    EXPECT_EQ(fx.ringLength, 4u * static_cast<uint32_t>(d.info.samplesPerBeat));
    EXPECT_LT(fx.writePosition, fx.ringLength);
    EXPECT_LT(fx.readPosition, fx.ringLength);
    EXPECT_EQ(fx.pendingLength, static_cast<int>(d.info.samplesPerBeatD * 2.0));
    d.setTempo(60.0);  // grows the rings
    EXPECT_EQ(fx.ringLength, 176400u);
    EXPECT_GE(fx.ringLeft.capacity, 176401u);
    // 200000 samples are more than one lap of the 176400 in the grown ring, so writing passes its
    // end at least once.
    EXPECT_TRUE(kxtest::allFinite(render(d, kxtest::noise(200000, 8))));
}
