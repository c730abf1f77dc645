// The Loop effect: loop lengths from Size, their adoption, decay, the seam, and
// the loop heard as a repetition of what followed the gate.
#include "BufferLanes.h"
#include "KxSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

using namespace fx3;

namespace {
class LooperX : public BufferEffectTest {};

// The sixteen Size choices at 120 BPM and 44.1 kHz: entry i at v = 1 - i / 15.
// The knob value that selects entry i of a 16-entry list taken in reverse.
float sizeFor(int i) { return 1.0f - static_cast<float>(i) / 15.0f; }

const int kLengths120[16] = {88200, 58799, 44100, 29399, 22050, 14699, 11025, 7349,
                             5512,  3674,  2756,  1837,  1378,  918,   689,   459};
} // namespace

TEST_F(LooperX, SizePicksTheSyncLengthWithKnobOneTheLongest) {
    KxEffectDriver d;
    KxLooperX& fx = addLoop(d);
    const char* names[16] = {"bar",   "1/1T",  "1/2",  "1/2T",  "1/4",  "1/4T",  "1/8",   "1/8T",
                             "1/16", "1/16T", "1/32", "1/32T", "1/64", "1/64T", "1/128", "1/128T"};
    for (int i = 0; i < 16; ++i) {
        const float v = 1.0f - static_cast<float>(i) / 15.0f;
        fx.loopLength = 0;
        fx.setParameter(KxLooperX::kSize, v);
        EXPECT_EQ(fx.pendingLoopLength, kLengths120[i]) << "entry " << i;
        char text[KxEffect::kTextSize];
        fx.getParameterValueString(KxLooperX::kSize, v, text);
        EXPECT_STREQ(text, names[i]);
    }
    std::vector<std::string> menu;
    fx.fillParamMenu(KxLooperX::kSize, menu);
    ASSERT_EQ(menu.size(), 16u);
    EXPECT_EQ(menu.front(), "1/128T");  // shortest first, matching the knob
    EXPECT_EQ(menu.back(), "bar");
    EXPECT_EQ(fx.getNumSteps(KxLooperX::kSize, 0), 16.0f);
    EXPECT_EQ(fx.getNumSteps(KxLooperX::kXFade, 0), 0.0f);
}

TEST_F(LooperX, LengthsFollowTempoAndSampleRate) {
    struct Case {
        float rate;
        double bpm;
        float size;
        int length;
    };
    const Case cases[] = {
        {44100.0f, 120.0, sizeFor(0), 88200}, {44100.0f, 90.0, sizeFor(4), 29400},  // 1/4 at 90: one beat
        {48000.0f, 120.0, sizeFor(4), 24000}, {96000.0f, 140.0, sizeFor(6), 20571},  // 1/8 at 140: 41142.857 / 2
        {44100.0f, 60.0, sizeFor(15), 918},   {192000.0f, 120.0, sizeFor(0), 384000},
    };
    for (const Case& c : cases) {
        KxEffectDriver d(c.rate, c.bpm);
        KxLooperX& fx = addLoop(d);
        d.setParameter(KxLooperX::kSize, c.size);
        EXPECT_EQ(fx.pendingLoopLength, c.length) << c.rate << " Hz " << c.bpm << " BPM";
        EXPECT_EQ(fx.fourBeats, static_cast<int>(d.info.samplesPerBeat * 4.0f));
    }
}

TEST_F(LooperX, APendingLengthChangesOnlyFrom33SamplesOnAndOnlyAtALoopPass) {
    KxEffectDriver d;
    KxLooperX& fx = addLoop(d);
    fx.loopLength = 22050 - 32;
    fx.pendingLoopLength = 7;
    fx.setParameter(KxLooperX::kSize, sizeFor(4));  // 22050: 32 away
    EXPECT_EQ(fx.pendingLoopLength, 7);
    fx.loopLength = 22050 - 33;
    fx.setParameter(KxLooperX::kSize, sizeFor(4));  // 33 away
    EXPECT_EQ(fx.pendingLoopLength, 22050);

    // A running loop adopts a new length when its read position wraps.
    KxEffectDriver run;
    KxLooperX& loop = addLoop(run);
    run.setParameter(KxLooperX::kSize, sizeFor(4));  // 22050
    run.setParameter(KxLooperX::kXFade, 0.0f);
    run.openGate();
    runTicks(run, 10);
    EXPECT_EQ(loop.loopLength, 22050);
    run.setParameter(KxLooperX::kSize, sizeFor(6));  // 11025
    EXPECT_EQ(loop.pendingLoopLength, 11025);
    runTicks(run, 22050 / 64 - 10);  // 22016 samples: still in the first pass
    EXPECT_EQ(loop.loopLength, 22050);
    runTicks(run, 1);
    EXPECT_EQ(loop.loopLength, 11025);
    EXPECT_FLOAT_EQ(loop.readPosition, 22080.0f - 22050.0f);
}

TEST_F(LooperX, DecayLowersTheLevelFromOneToZeroInOneAndAHalfTimesDSeconds) {
    struct Case {
        float v;
        double ms;  // 0: never falls
    };
    // 1.5 d seconds: Decay 0 gives d = 0.03 and 45 ms (1985 samples at 44.1 kHz).
    const Case cases[] = {{0.0f, 45.0}, {0.5f, 772.5}, {0.98f, 1470.9}, {0.99f, 0.0}, {1.0f, 0.0}};
    for (const Case& c : cases) {
        KxEffectDriver d;
        KxLooperX& fx = addLoop(d);
        d.setParameter(KxLooperX::kDecay, c.v);
        EXPECT_FLOAT_EQ(fx.decayFactor, 0.97f * c.v + 0.03f);
        d.openGate();
        runTicks(d, 1);
        int silentAt = -1;
        for (int n = 64; n < 70000 && silentAt < 0; n += 64) {
            if (fx.level == 0.0f) silentAt = n;
            runTicks(d, 1);
        }
        if (c.ms == 0.0) {
            EXPECT_EQ(silentAt, -1) << c.v;
            EXPECT_EQ(fx.levelStep, 0.0f);
        } else {
            // Found to the tick; the running sum drifts a little over long decays.
            const double samples = c.ms * 44.1;
            EXPECT_NEAR(silentAt - 32, samples, 32 + samples * 0.002) << c.v;
        }
    }
}

TEST_F(LooperX, DecayZeroSilencesTheLoopAfter1985Samples) {
    KxEffectDriver d;
    KxLooperX& fx = addLoop(d);
    d.setParameter(KxLooperX::kDecay, 0.0f);
    d.openGate();
    std::vector<float> l(1985, 0.5f), r(1985, 0.5f);
    d.process(l.data(), r.data(), 1984);
    EXPECT_GT(fx.level, 0.0f);
    d.process(l.data(), r.data(), 1);
    EXPECT_EQ(fx.level, 0.0f);
}

TEST_F(LooperX, ALoopedClickTrainRepeatsAtTheLoopLength) {
    struct Case {
        float rate;
        double bpm;
        float size;
        int length;
    };
    const Case cases[] = {{44100.0f, 120.0, sizeFor(4), 22050},
                          {48000.0f, 100.0, sizeFor(6), 14400},
                          {96000.0f, 150.0, sizeFor(8), 9600}};
    for (const Case& c : cases) {
        KxEffectDriver d(c.rate, c.bpm);
        KxLooperX& fx = addLoop(d);
        d.setParameter(KxLooperX::kSize, c.size);
        d.setParameter(KxLooperX::kXFade, 0.0f);
        d.setParameter(KxLooperX::kDecay, 1.0f);
        runTicks(d, 20, 0.3f);  // recorded before the gate
        d.openGate();
        // Clicks every 1000 samples for one loop length, then silence.
        std::vector<float> in(4 * c.length, 0.0f);
        for (int i = 0; i < c.length; i += 1000) in[i] = 1.0f;
        const std::vector<float> out = render(d, in);
        EXPECT_EQ(fx.loopLength, c.length);
        // From the second pass on, the output repeats with the loop length.
        for (int i = 2 * c.length; i < 3 * c.length; ++i)
            ASSERT_NEAR(out[i], out[i + c.length], 1e-4f) << c.rate << " sample " << i;
        // ... and nearly so against any other period close to it.
        std::vector<float> pass2(out.begin() + c.length, out.begin() + 2 * c.length);
        std::vector<float> pass3(out.begin() + 2 * c.length, out.begin() + 3 * c.length + 200);
        EXPECT_EQ(kxtest::estimateDelay(pass2, pass3, 200), 0);
        EXPECT_GT(kxtest::peak(pass2), 0.5f);
    }
}

TEST_F(LooperX, AtDirectionOneTheFirstPassReadsWhatEachBlockJustWrote) {
    KxEffectDriver d;
    KxLooperX& fx = addLoop(d);
    d.setParameter(KxLooperX::kXFade, 0.0f);
    runTicks(d, 4);
    d.openGate();
    const std::vector<float> in = kxtest::noise(3000, 5, 0.5f);
    const std::vector<float> out = render(d, in);
    // Wet and dry both equal the input before the filter; f = 1 gives a known
    // filter, so the output equals the input through that filter once fully wet.
    KxDampedLowpass reference;
    for (int i = 0; i < 3000; ++i) {
        const float y = reference.process(in[i], 1.0f);
        if (i >= 128) {
            ASSERT_NEAR(out[i], y, 1e-5f) << i;
        }
    }
    EXPECT_EQ(fx.capturePosition, 3000);
}

TEST_F(LooperX, DirectionZeroFreezesOnTheFirstCapturedSample) {
    KxEffectDriver d;
    KxLooperX& fx = addLoop(d);
    d.setParameter(KxLooperX::kDirection, 0.0f);
    d.openGate();
    std::vector<float> in = kxtest::noise(20000, 9, 0.5f);
    render(d, in);
    EXPECT_EQ(fx.readPosition, 0.0f);
    // The filter (coefficient 0.1) has settled on capture[0].
    const std::vector<float> out = render(d, kxtest::noise(512, 10, 0.5f));
    EXPECT_NEAR(out.back(), in[0], 1e-4f);
}

TEST_F(LooperX, SeamLengthIsTheLoopLengthMinusOneTimesXFade) {
    KxEffectDriver d;
    KxLooperX& fx = addLoop(d);
    d.setParameter(KxLooperX::kSize, sizeFor(4));
    d.setParameter(KxLooperX::kXFade, 0.5f);
    d.openGate();
    runTicks(d, 1);
    EXPECT_FLOAT_EQ(fx.seamLength, 22049.0f * 0.5f);
    d.closeGate();
    d.setParameter(KxLooperX::kXFade, 0.0f);
    runTicks(d, 1);
    d.openGate();
    runTicks(d, 1);
    EXPECT_EQ(fx.seamLength, 0.0f);
}

TEST_F(LooperX, TheSeamBlendsTheLoopEndIntoTheAudioBeforeTheGate) {
    KxEffectDriver d;
    KxLooperX& fx = addLoop(d);
    d.setParameter(KxLooperX::kSize, sizeFor(6));  // 11025
    d.setParameter(KxLooperX::kXFade, 1.0f);
    runTicks(d, 400, 0.25f);  // pre-roll: a constant 0.25
    d.openGate();
    const std::vector<float> in(11025, 1.0f);  // the loop: a constant 1
    const std::vector<float> out = render(d, in);
    // The seam spans the whole loop: the blend falls linearly from the capture
    // (1) toward the pre-roll (0.25) as the pass goes on.
    EXPECT_NEAR(out[2000], 1.0f - 0.75f * (2000.0f - 0.0f) / 11024.0f, 0.01f);
    EXPECT_NEAR(out[8000], 1.0f - 0.75f * 8000.0f / 11024.0f, 0.01f);
    EXPECT_GT(out[10000], 0.25f);
    EXPECT_EQ(fx.loopLength, 11025);
}

TEST_F(LooperX, ATempoRiseCutsTheLoopAndKeepsReadingInsideIt) {
    KxEffectDriver d;
    KxLooperX& fx = addLoop(d);
    d.setParameter(KxLooperX::kSize, 1.0f);  // 88200: four beats
    d.setParameter(KxLooperX::kXFade, 0.0f);
    d.openGate();
    runTicks(d, 1300);  // read position 83200
    d.setTempo(130.0);
    const int l = static_cast<int>(d.info.samplesPerBeat * 4.0f);
    EXPECT_EQ(fx.fourBeats, l);
    EXPECT_EQ(fx.loopLength, l - 1);
    EXPECT_LT(fx.readPosition, static_cast<float>(fx.loopLength));
    EXPECT_LE(fx.pendingLoopLength, l);
    // XFade 0 leaves no seam; no 0/0 reaches the filter.
    const std::vector<float> out = render(d, kxtest::noise(3 * l, 4, 0.5f));
    EXPECT_TRUE(kxtest::allFinite(out));
}

TEST_F(LooperX, ABlockOfNothingChangesNothing) {
    KxEffectDriver d;
    KxLooperX& fx = addLoop(d);
    d.openGate();
    runTicks(d, 3);
    const size_t ring = fx.ringPosition;
    const int capture = fx.capturePosition;
    float l = 0.5f, r = 0.5f;
    fx.blockprocess(&l, &r, 0);
    fx.blockprocess(&l, &r, -5);
    EXPECT_EQ(fx.ringPosition, ring);
    EXPECT_EQ(fx.capturePosition, capture);
    EXPECT_EQ(l, 0.5f);
}

TEST_F(LooperX, NamesAndTexts) {
    KxEffectDriver d;
    KxLooperX& fx = addLoop(d);
    EXPECT_STREQ(fx.name, "Looper");
    const char* names[5] = {"Size", "Direction", "XFade", "Decay", "Gate"};
    for (unsigned i = 0; i < 5; ++i) EXPECT_STREQ(fx.getParameterName(i), names[i]);
    EXPECT_EQ(fx.getDefaultValue(0), 0.6f);
    EXPECT_EQ(fx.getDefaultValue(1), 1.0f);
    EXPECT_EQ(fx.getDefaultValue(2), 0.2f);
    EXPECT_EQ(fx.getDefaultValue(3), 0.5f);
    EXPECT_TRUE(fx.getBipolarDisplay(1));
    EXPECT_FALSE(fx.getBipolarDisplay(0));
    EXPECT_TRUE(fx.needsClock());
    char text[KxEffect::kTextSize];
    fx.getParameterValueString(1, 0.0f, text);
    EXPECT_STREQ(text, "-100 %");
    fx.getParameterValueString(2, 0.2f, text);
    EXPECT_STREQ(text, "20.0 %");
    std::strcpy(text, "kept");
    fx.getParameterValueString(3, 0.5f, text);
    EXPECT_STREQ(text, "kept");
}
