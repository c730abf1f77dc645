// The library looper: its lengths in samples per mode, the audio of a loop switched
// in forwards and backwards, its speeds, the fade of a length change and its texts,
// run through the effect catalog's owner (recording pass before every block, the
// loop switched in where the gate opens).
#include "KxEffectCatalog.h"
#include "KxEffectMeasures.h"
#include "KxSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace kxtest;

namespace {

KxLoop& buildLoop(KxEffectDriver& d, const char* entryName = "Looper") {
    return buildLibraryEffect<KxLoop>(d, entryName);
}

// Both channels the same, in host blocks of 64; the left output.
Signal run(KxEffectDriver& d, const Signal& in) { return render(d, in, in, 64).left; }

} // namespace

TEST(KxLoop, IsBuiltWithItsNameParametersAndBarLongBuffers) {
    KxEffectDriver d;
    const size_t registered = d.memory.entries.size();
    KxLoop loop(1, d.info);
    EXPECT_STREQ(loop.name, "Looper");
    const char* names[] = {"Size", "Direction", "XFade"};
    for (unsigned i = 0; i < 3; ++i) {
        EXPECT_STREQ(loop.getParameterName(i), names[i]);
        EXPECT_EQ(loop.getDefaultValue(static_cast<int>(i)), 0.5f);
        EXPECT_EQ(loop.values[i].load(), 0.0f);
    }
    EXPECT_EQ(loop.barLength, 88200u);
    EXPECT_EQ(loop.backwardPlayL.size, 2u * 88200u);
    EXPECT_EQ(loop.backwardRingR.size, 2u * 88200u);
    EXPECT_EQ(loop.forwardPlayL.size, 88200u);
    EXPECT_EQ(loop.forwardRingR.size, 88200u);
    EXPECT_EQ(loop.loopLength, 0);
    EXPECT_EQ(loop.direction, 1);
    EXPECT_EQ(loop.failed, 0);
    // The buffers leave the memory registry as soon as they are cleared.
    EXPECT_EQ(d.memory.entries.size(), registered);
    EXPECT_TRUE(d.tempoListeners.isInside(&loop));
    KxLoop withTable(2, libraryNoteTable(), d.info);
    EXPECT_FALSE(d.tempoListeners.isInside(&withTable));
    EXPECT_FALSE(loop.needsClock());
    EXPECT_TRUE(loop.getBipolarDisplay(1));
    EXPECT_FALSE(loop.getBipolarDisplay(0));
}

TEST(KxLoop, TakesItsLengthInSamplesFromSizeInEachMode) {
    // 120 BPM at 44.1 kHz: a bar N of 88200 samples.
    struct Case {
        int mode;
        float size;
        int32_t length;
    };
    const Case cases[] = {
        {KxLoop::kFree, 0.0f, 128},      {KxLoop::kFree, 0.03f, 128},    {KxLoop::kFree, 0.1f, 882},
        {KxLoop::kFree, 0.25f, 5513},    {KxLoop::kFree, 0.5f, 22050},   {KxLoop::kFree, 0.75f, 49612},
        {KxLoop::kFree, 1.0f, 88199},
        // Synced rows k = trunc(14 v + 0.5): 1/128 of a bar upwards, odd rows 1.5 times the row below.
        {KxLoop::kSynced, 0.0f, 689},    {KxLoop::kSynced, 1 / 14.0f, 1033},  {KxLoop::kSynced, 2 / 14.0f, 1378},
        {KxLoop::kSynced, 3 / 14.0f, 2067}, {KxLoop::kSynced, 4 / 14.0f, 2756}, {KxLoop::kSynced, 5 / 14.0f, 4134},
        {KxLoop::kSynced, 6 / 14.0f, 5512}, {KxLoop::kSynced, 7 / 14.0f, 8268}, {KxLoop::kSynced, 8 / 14.0f, 11025},
        {KxLoop::kSynced, 9 / 14.0f, 16537}, {KxLoop::kSynced, 10 / 14.0f, 22050},
        {KxLoop::kSynced, 11 / 14.0f, 33075}, {KxLoop::kSynced, 12 / 14.0f, 44100},
        {KxLoop::kSynced, 13 / 14.0f, 66150}, {KxLoop::kSynced, 1.0f, 88199},
        // The period of note trunc(127 v + 1): A4 (440 Hz) and A#4.
        {KxLoop::kNotePeriod, 68.5f / 127.0f, 100}, {KxLoop::kNotePeriod, 69.5f / 127.0f, 94},
    };
    for (const Case& c : cases) {
        KxEffectDriver d;
        KxLoop loop(1, libraryNoteTable(), d.info);
        loop.setAttribute(0, c.mode);
        loop.setParameter(KxLoop::kSize, c.size);
        EXPECT_EQ(loop.loopLength, c.length) << c.mode << " " << c.size;
    }
}

TEST(KxLoop, IgnoresLengthChangesUnder33SamplesExceptForNotePeriods) {
    KxEffectDriver d;
    KxLoop loop(1, libraryNoteTable(), d.info);
    loop.setParameter(KxLoop::kSize, 0.5f);
    ASSERT_EQ(loop.loopLength, 22050);
    loop.setParameter(KxLoop::kSize, 0.5003577f);  // 22082: 32 samples longer
    EXPECT_EQ(loop.loopLength, 22050);
    loop.setParameter(KxLoop::kSize, 0.5003688f);  // 22083: 33 samples longer
    EXPECT_EQ(loop.loopLength, 22083);
    loop.setAttribute(0, KxLoop::kSynced);
    loop.setParameter(KxLoop::kSize, 10 / 14.0f);  // 22050: 33 shorter
    EXPECT_EQ(loop.loopLength, 22050);
    // Note periods take every change.
    loop.setAttribute(0, KxLoop::kNotePeriod);
    loop.setParameter(KxLoop::kSize, 68.5f / 127.0f);
    loop.setParameter(KxLoop::kSize, 69.5f / 127.0f);
    EXPECT_EQ(loop.loopLength, 94);
}

TEST(KxLoop, WithoutANoteTableTheNotePeriodModeKeepsTheLength) {
    KxEffectDriver d;
    KxLoop loop(1, d.info);
    loop.setParameter(KxLoop::kSize, 0.5f);
    loop.setAttribute(0, KxLoop::kNotePeriod);
    for (float v : {0.0f, 0.3f, 1.0f}) {
        loop.setParameter(KxLoop::kSize, v);
        EXPECT_EQ(loop.loopLength, 22050);
    }
}

TEST(KxLoop, DirectionSetsTheSpeedFromTheSideOfTheLastTrigger) {
    struct Case {
        float triggerDirection;  // Direction when the loop is switched in
        float direction;         // Direction afterwards
        float speed;
    };
    const Case cases[] = {
        {1.0f, 1.0f, 1.0f},  {1.0f, 0.5f, 0.0f},  {1.0f, 0.0f, -1.0f}, {1.0f, 0.75f, 0.5f},
        {0.0f, 0.0f, 1.0f},  {0.0f, 0.5f, 0.0f},  {0.0f, 1.0f, -1.0f}, {0.0f, 0.25f, 0.5f},
        {0.5f, 0.5f, 0.0f},  {0.5f, 1.0f, -1.0f},
    };
    for (const Case& c : cases) {
        KxEffectDriver d;
        KxLoop& loop = buildLoop(d);
        d.setParameter(KxLoop::kDirection, c.triggerDirection);
        d.openGate();
        run(d, Signal(64, 0.0f));
        d.setParameter(KxLoop::kDirection, c.direction);
        EXPECT_EQ(loop.speed, c.speed) << c.triggerDirection << " " << c.direction;
    }
}

TEST(KxLoop, AForwardTriggerReproducesTheInputOnTheFirstPassAndRepeatsItAfterwards) {
    for (float rate : {44100.0f, 48000.0f, 96000.0f}) {
        KxEffectDriver d(rate);
        KxLoop& loop = buildLoop(d);
        d.setParameter(KxLoop::kSize, 0.0f);  // 128 samples
        d.setParameter(KxLoop::kDirection, 1.0f);
        d.setParameter(KxLoop::kXFade, 0.0f);
        run(d, noise(64 * 100, 1));
        d.openGate();
        const Signal in = noise(2048, 2);
        const Signal out = run(d, in);
        ASSERT_EQ(loop.loopLength, 128);
        for (size_t k = 0; k < out.size(); ++k) ASSERT_EQ(out[k], in[k % 128]) << rate << " sample " << k;
    }
}

TEST(KxLoop, ABackwardTriggerPlaysTheBarBeforeItReversed) {
    KxEffectDriver d;
    KxLoop& loop = buildLoop(d);
    d.setParameter(KxLoop::kSize, 1.0f);  // N - 1 samples
    d.setParameter(KxLoop::kDirection, 0.0f);
    d.setParameter(KxLoop::kXFade, 0.0f);
    const Signal before = noise(64 * 2000, 3);  // more than a bar
    run(d, before);
    d.openGate();
    const Signal out = run(d, noise(64 * 1500, 4));
    const int32_t length = loop.loopLength;
    ASSERT_EQ(length, 88199);
    // Sample k (from 1) is the k-th sample before the trigger, also on the next pass.
    for (size_t k = 1; k < static_cast<size_t>(length); ++k)
        ASSERT_EQ(out[k], before[before.size() - k]) << k;
    for (size_t k = 1; k + static_cast<size_t>(length) < out.size(); ++k)
        ASSERT_EQ(out[k + static_cast<size_t>(length)], out[k]) << k;
}

TEST(KxLoop, DirectionHalfStopsAndTheEndsPlayAtNormalSpeed) {
    KxEffectDriver d;
    buildLoop(d);
    d.setParameter(KxLoop::kSize, 0.0f);
    d.setParameter(KxLoop::kDirection, 1.0f);
    d.setParameter(KxLoop::kXFade, 0.0f);
    run(d, noise(6400, 5));
    d.openGate();
    const Signal in = noise(256, 6);
    run(d, in);  // two passes: the loop is in[0 .. 128)
    // Backwards at normal speed: one loop sample per output sample, going down.
    d.setParameter(KxLoop::kDirection, 0.0f);
    const Signal back = run(d, Signal(256, 0.0f));
    for (size_t k = 0; k < back.size(); ++k) ASSERT_EQ(back[k], in[(128 * 4 - k) % 128]) << k;
    // Stopped: the sample at the position stays.
    d.setParameter(KxLoop::kDirection, 0.5f);
    const Signal held = run(d, Signal(192, 0.0f));
    for (float x : held) ASSERT_EQ(x, in[0]);
}

TEST(KxLoop, ASyncedLengthChangeMovesFromTheHeldSampleToTheNewLoopOver100Samples) {
    KxEffectDriver d;
    KxLoop& loop = buildLoop(d, "LooperSynced");
    d.setParameter(KxLoop::kSize, 1.0f);  // a bar
    d.setParameter(KxLoop::kDirection, 1.0f);
    d.setParameter(KxLoop::kXFade, 0.0f);
    d.openGate();
    // Silence for the first 2048 samples of the loop, then 1.0.
    Signal in(64 * 64, 1.0f);
    std::fill(in.begin(), in.begin() + 2048, 0.0f);
    const Signal first = run(d, in);
    ASSERT_EQ(first.back(), 1.0f);
    // The shortest row: 689 samples of the silent start. The position returns to 0.
    d.setParameter(KxLoop::kSize, 0.0f);
    ASSERT_EQ(loop.loopLength, 689);
    const Signal out = run(d, Signal(640, 0.0f));
    EXPECT_NEAR(out[0], 0.99f, 1e-6f);
    for (size_t k = 1; k < 99; ++k) {
        EXPECT_LT(out[k], out[k - 1]) << k;
        EXPECT_GT(out[k], 0.0f) << k;
    }
    // The hundredth sample is the new loop's own.
    for (size_t k = 99; k < out.size(); ++k) ASSERT_EQ(out[k], 0.0f) << k;
}

TEST(KxLoop, WithWetGainZeroTheBlockIsUntouchedWhileTheRecordingGoesOn) {
    KxEffectDriver d;
    KxLoop& loop = buildLoop(d);
    d.setParameter(KxLoop::kSize, 0.0f);
    d.setParameter(KxLoop::kDirection, 1.0f);
    d.setParameter(KxLoop::kXFade, 0.0f);
    d.setLevel(0.0f);
    const Signal in = noise(64 * 20, 7);
    const Signal out = run(d, in);
    EXPECT_EQ(out, in);
    EXPECT_EQ(loop.forwardWrite, 64 * 20);
    EXPECT_EQ(loop.forwardRingL[100], in[100]);
    EXPECT_EQ(loop.backwardRingL[2 * 88200 - 100], in[100]);
}

TEST(KxLoop, ATempoChangeKeepsTheLoopInsideTheNewBar) {
    KxEffectDriver d;
    KxLoop& loop = buildLoop(d);
    d.setParameter(KxLoop::kSize, 1.0f);
    d.setParameter(KxLoop::kXFade, 1.0f);
    d.setParameter(KxLoop::kDirection, 1.0f);
    d.openGate();
    run(d, noise(80000, 8));  // inside the seam of the bar-long loop
    d.setTempo(240.0);
    EXPECT_EQ(loop.barLength, 44100u);
    EXPECT_EQ(loop.loopLength, 44099);
    EXPECT_EQ(loop.crossFadeLength, 44099.0f);
    EXPECT_EQ(loop.failed, 0);
    EXPECT_LT(loop.playPosition, 44099.0f);
    const Signal out = run(d, noise(100000, 9));
    EXPECT_TRUE(allFinite(out));
    // The recording restarted from silence, so what the loop holds is silent.
    EXPECT_EQ(peak(out), 0.0f);
}

TEST(KxLoop, ShowsItsValueTextsPerMode) {
    struct Case {
        int mode;
        unsigned index;
        float value;
        const char* text;
    };
    const Case cases[] = {
        {KxLoop::kSynced, 0, 0.0f, "1/128"},   {KxLoop::kSynced, 0, 1 / 14.0f, "1/64 T"},
        {KxLoop::kSynced, 0, 0.5f, "1/8 T"},     {KxLoop::kSynced, 0, 13 / 14.0f, "1/1"},
        {KxLoop::kSynced, 0, 1.0f, "1/1"},     {KxLoop::kSynced, 0, 7.0f, "1/1"},
        {KxLoop::kSynced, 0, NAN, "1/8 T"},      {KxLoop::kFree, 0, 0.25f, "25.00"},
        {KxLoop::kNotePeriod, 0, 68.5f / 127.0f, "A3"}, {KxLoop::kNotePeriod, 0, 0.0f, "C#-2"},
        {KxLoop::kNotePeriod, 0, 1.0f, "G#8"}, {KxLoop::kFree, 1, 0.0f, " -100.00"},
        {KxLoop::kFree, 1, 0.75f, "   50.00"}, {KxLoop::kFree, 2, 0.5f, "50.00"},
    };
    for (const Case& c : cases) {
        KxEffectDriver d;
        KxLoop loop(1, libraryNoteTable(), d.info);
        loop.setAttribute(0, c.mode);
        char text[KxEffect::kTextSize] = "untouched";
        loop.getParameterValueString(c.index, c.value, text);
        EXPECT_STREQ(text, c.text) << c.mode << " " << c.index << " " << c.value;
    }
    KxEffectDriver d;
    KxLoop loop(1, d.info);
    char text[KxEffect::kTextSize] = "untouched";
    loop.getParameterValueString(3, 0.5f, text);
    EXPECT_STREQ(text, "untouched");
}
